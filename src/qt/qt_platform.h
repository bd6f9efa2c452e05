#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"
#include "qt/caret_blink.h"
#include "qt/gio_trash.h"
#include "qt/patient_deletion.h"
#include "qt/qt_services.h"
#include "qt/qt_window_system.h"

namespace qtui {

// The desktop program's outside world: Qt for windows, dialogs, timers and events, the
// standard library for files and the clock, GIO for the trash. Trashing and deleting a
// picture run off the user-interface thread.
class QtPlatform {
  public:
    QtPlatform() = default;
    ~QtPlatform() { shutdown(); }
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    platform::Platform& get() { return platform_; }

    // A folder read ahead, before the platform exists, as its file system reads folders;
    // adopted, its first enumeration of that spec takes it, prepared if it can be.
    static FolderAhead readFolderAhead(const std::string& spec,
                                       platform::NamePreparer prepare = nullptr) {
        return PatientDeletion::readAhead(enumerateFolder, spec, kFilesPatience,
                                          std::move(prepare));
    }
    void adoptFolderAhead(FolderAhead ahead) { files_.adopt(std::move(ahead)); }
    void dropFolderAhead() { files_.dropAhead(); }
    QtWindowSystem& windowSystem() { return windows_; }
    PicturePipeline& pictures() { return pictures_; }

    // Lets go of the program's windows and timers; call before they are destroyed.
    void shutdown() {
        windows_.detachAll();
        scheduler_.detachAll();
    }

  private:
    static constexpr std::chrono::milliseconds kFilesPatience{2000};
    static std::unique_ptr<platform::DirEnumeration> enumerateFolder(const std::string& spec) {
        return platform::StdFileSystem().enumerate(spec);
    }

    // Made first, gone last: the windows' views and image boxes draw from it.
    PicturePipeline pictures_;
    QtWindowSystem windows_{&pictures_};
    platform::StdFileSystem standardFiles_;
    // The deletion makes a file system of its own on its thread: one that outlives this.
    PatientDeletion files_{
        standardFiles_, [](const std::string& path) { platform::StdFileSystem().deleteFile(path); },
        kFilesPatience,
        [](const std::string& spec, std::size_t limit) {
            return platform::StdFileSystem().listNames(spec, limit);
        },
        enumerateFolder};
    GioTrash trash_;
    QtFileDialog fileDialog_{windows_};
    QtMessageBox messages_{windows_};
    QtEventPump events_;
    platform::SteadyClock clock_;
    QtScheduler scheduler_;
    QtScreen screen_;
    QtLocale locale_;
    CaretBlink caretBlink_;
    platform::Platform platform_{files_, trash_,     fileDialog_, messages_, events_,
                                 clock_, scheduler_, screen_,     locale_,   windows_};
};

}  // namespace qtui
