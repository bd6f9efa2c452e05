#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace qtui {

// A folder's enumeration begun before anyone asks for it (the folder of the picture the
// program starts on, read while the toolkit starts): the file system it is given to hands
// it to its first enumeration when that is of the same spec, and lets it go otherwise.
struct FolderAhead {
    std::string spec;
    std::unique_ptr<platform::DirEnumeration> names;
};

// The program's file system with the immediate deletion, the listing of a few names
// that goes with a removal, and a folder's enumeration run on threads of their own: a
// file on a slow or hung mount keeps the window waiting at most `patience`, and then the
// deletion counts as refused, so the picture stays in the show, and the enumeration ends
// with what it found. The deletion itself may still finish later; the user asked for it.
class PatientDeletion : public platform::FileSystem {
  public:
    using Deleter = std::function<void(const std::string& path)>;
    using Lister =
        std::function<std::vector<std::string>(const std::string& spec, std::size_t limit)>;
    using Enumerator =
        std::function<std::unique_ptr<platform::DirEnumeration>(const std::string& spec)>;

    // Everything but the deletion, the listing and the enumeration goes to `files`; the
    // deletion runs `deleter`, the listing `lister` and the enumeration `enumerator` (each
    // of the last two on `files` on the caller's thread when there is none), which must
    // own what they use, as they can outlive this object on their thread.
    PatientDeletion(platform::FileSystem& files, Deleter deleter,
                    std::chrono::milliseconds patience, Lister lister = nullptr,
                    Enumerator enumerator = nullptr);

    std::string currentDirectory() override { return files_.currentDirectory(); }
    void setCurrentDirectory(const std::string& path) override { files_.setCurrentDirectory(path); }
    std::unique_ptr<platform::DirEnumeration> enumerate(const std::string& spec) override;
    // `spec` read now on its own thread, as enumerate(spec) would read it.
    // With a preparer, a folder read to its end before the enumeration is asked for comes
    // prepared (see PatientEnumeration).
    static FolderAhead readAhead(const Enumerator& enumerator, const std::string& spec,
                                 std::chrono::milliseconds patience,
                                 platform::NamePreparer prepare = nullptr);
    // Kept for the next enumeration, whatever its spec; an earlier one not taken goes.
    void adopt(FolderAhead ahead) { ahead_ = std::move(ahead); }
    void dropAhead() { ahead_ = {}; }
    bool isRegularFile(const std::string& path) override { return files_.isRegularFile(path); }
    bool isDirectory(const std::string& path) override { return files_.isDirectory(path); }
    // Fails (forms::Failure) when the system refuses or does not answer in time.
    void deleteFile(const std::string& path) override;
    // Fails (forms::Failure) when the folder does not answer in time.
    std::vector<std::string> listNames(const std::string& spec, std::size_t limit) override;

  private:
    platform::FileSystem& files_;
    Deleter deleter_;
    Lister lister_;
    Enumerator enumerator_;
    std::chrono::milliseconds patience_;
    FolderAhead ahead_;
};

}  // namespace qtui
