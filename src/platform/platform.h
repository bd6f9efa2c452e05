#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/failure.h"
#include "forms/item_list.h"

namespace forms {
class Timer;
class Window;
}  // namespace forms

// The outside world as the program sees it. The Qt layer implements these for the
// desktop; tests implement them with doubles.
namespace platform {

// Names read together, held as one block of bytes: a folder's names cost no allocation
// each on their way to the list that keeps them.
class NameBatch {
  public:
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_).substr(begin, ends_[index] - begin);
    }
    void add(std::string_view name) {
        bytes_.append(name);
        ends_.push_back(bytes_.size());
    }
    // Adds `count` names of `other`, from its `first`.
    void add(const NameBatch& other, std::size_t first, std::size_t count) {
        if (count == 0) {
            return;
        }
        const std::size_t begin = first == 0 ? 0 : other.ends_[first - 1];
        const std::size_t end = other.ends_[first + count - 1];
        const std::size_t shift = bytes_.size() - begin;
        bytes_.append(other.bytes_, begin, end - begin);
        for (std::size_t k = first; k < first + count; ++k) {
            ends_.push_back(other.ends_[k] + shift);
        }
    }
    void clear() {
        bytes_.clear();
        ends_.clear();
    }
    void swap(NameBatch& other) noexcept {
        bytes_.swap(other.bytes_);
        ends_.swap(other.ends_);
    }

  private:
    std::string bytes_;
    std::vector<std::size_t> ends_;  // where each name ends in bytes_
};

// A whole folder's names as a list will keep them, made beside whatever reads them (see
// DirEnumeration::takePrepared): `names` holds those chosen, bare and in the list's order,
// and `read` counts every name the folder had, chosen or not.
struct PreparedNames {
    std::unique_ptr<forms::ItemList> names;
    std::size_t read = 0;
};
using NamePreparer = std::function<PreparedNames(const NameBatch& all)>;

// One pass over a folder's entries. next() gives one bare file name at a time and
// nothing once the folder is exhausted, also when the system fails midway.
class DirEnumeration {
  public:
    virtual ~DirEnumeration() = default;
    virtual std::optional<std::string> next() = 0;
    // An enumeration made with a preparer, whose folder was read to its end before anything
    // was taken from it, gives what the preparer made of all its names, and is over. Any
    // other gives nothing and goes on as if it had not been asked.
    virtual std::optional<PreparedNames> takePrepared() { return std::nullopt; }
    // The same names, as many at a time as come without another call to the system
    // that may not return: adds them to `names` and returns how many, 0 once the folder
    // is exhausted. The two may be mixed; each name comes once.
    virtual std::size_t nextBatch(NameBatch& names) {
        std::optional<std::string> name = next();
        if (!name) {
            return 0;
        }
        names.add(*name);
        return 1;
    }
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual std::string currentDirectory() = 0;
    // Fails (forms::Failure) when the folder cannot be entered.
    virtual void setCurrentDirectory(const std::string& path) = 0;
    // spec is folder + "/" + pattern, e.g. "/home/anna/Foto/*.jpg"; an empty folder
    // part is the root. Lists the regular files of the folder (a link to a regular
    // file counts) whose names match the pattern case-insensitively, dot-files left
    // out; "*.*" matches every name. A missing folder gives an empty enumeration.
    virtual std::unique_ptr<DirEnumeration> enumerate(const std::string& spec) = 0;
    virtual bool isRegularFile(const std::string& path) = 0;
    // A folder, or a link to one, that exists now.
    virtual bool isDirectory(const std::string& path) = 0;
    // Removes the file at once; fails (RemovalFailure) when the system refuses.
    virtual void deleteFile(const std::string& path) = 0;
    // The names enumerate(spec) gives, at most `limit` of them, all at once. Fails
    // (forms::Failure) where the folder does not answer in time.
    virtual std::vector<std::string> listNames(const std::string& spec, std::size_t limit) {
        std::vector<std::string> names;
        std::unique_ptr<DirEnumeration> entries = enumerate(spec);
        while (names.size() < limit) {
            std::optional<std::string> name = entries->next();
            if (!name) {
                break;
            }
            names.push_back(std::move(*name));
        }
        return names;
    }
};

// Why a file could not be removed, so the user can be told in the program's words.
enum class RemovalRefusal {
    NoTrash,      // this place has no trash, or its trash refuses the file
    NotAllowed,   // the folder or the file may not be changed (permissions, immutable)
    Missing,      // the file is no longer there
    NameTooLong,  // the name is too long for where it would have to go
    NoAnswer,     // the file system did not answer in time
    Other,
};

// A removal the system refused: the file stays where it was.
class RemovalFailure : public forms::Failure {
  public:
    RemovalFailure(RemovalRefusal reason, const std::string& what)
        : forms::Failure(what), reason_(reason) {}
    RemovalRefusal reason() const { return reason_; }

  private:
    RemovalRefusal reason_;
};

// Where the trash keeps a file it took, as its .trashinfo record says: what it takes to
// put the file back.
struct TrashedFile {
    std::string originalPath;  // where the file came from
    std::string filePath;      // the file in the trash's files/ folder
    std::string infoPath;      // its record in the trash's info/ folder
    // Whether the trash's entry was found; a file whose entry is not known cannot come back.
    bool known() const { return !filePath.empty() && !infoPath.empty(); }
};

// Why a file could not come back from the trash.
enum class RestoreRefusal {
    Occupied,       // a file (or anything) now has its name in its folder
    NotInTrash,     // the trash no longer holds it (emptied, restored elsewhere)
    FolderMissing,  // its folder is gone
    NotAllowed,     // its folder may not be changed
    NoAnswer,       // the file system did not answer in time
    Other,
};

// A file the trash could not give back: it stays in the trash.
class RestoreFailure : public forms::Failure {
  public:
    RestoreFailure(RestoreRefusal reason, const std::string& what)
        : forms::Failure(what), reason_(reason) {}
    RestoreRefusal reason() const { return reason_; }

  private:
    RestoreRefusal reason_;
};

// The desktop trash.
class Trash {
  public:
    virtual ~Trash() = default;
    // Returns once the file is in the trash, with where the trash keeps it (not known()
    // when its entry could not be found); fails (RemovalFailure) when it did not get
    // there, and then the file stays where it was: nothing is ever deleted instead.
    virtual TrashedFile recycle(const std::string& path) = 0;
    // Moves the file back to its original path and removes its record. Never over
    // anything that has taken that name: fails (RestoreFailure) then, and whenever the
    // file does not come back, and the file stays in the trash.
    virtual void restore(const TrashedFile& file) = 0;
};

struct FileType {
    std::string description;            // "File *.gif"
    std::vector<std::string> patterns;  // "*.gif"
};

struct FileDialogRequest {
    forms::Window* owner = nullptr;
    std::string title;
    std::string initialDir;
    std::vector<FileType> types;
    int typeIndex = 0;  // 1-based type to preselect; 0 selects the first
    bool mustExist = true;
};

struct FileDialogResult {
    bool accepted = false;
    std::string path;   // full path of the chosen file when accepted
    int typeIndex = 0;  // 1-based type selected when the dialog closed
};

class FileDialog {
  public:
    virtual ~FileDialog() = default;
    virtual FileDialogResult openFile(const FileDialogRequest& request) = 0;
};

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Critical };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
    forms::Window* owner = nullptr;
    std::string text;
    std::string title;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    MessageAnswer defaultButton = MessageAnswer::Ok;
    // What a Yes/No box answers when it is dismissed without a button (Esc, its close
    // box): the answer that does nothing irreversible.
    MessageAnswer escapeAnswer = MessageAnswer::No;
};

class MessageBox {
  public:
    virtual ~MessageBox() = default;
    virtual MessageAnswer show(const MessageRequest& request) = 0;
};

// Lets pending window events run inside a handler.
class EventPump {
  public:
    virtual ~EventPump() = default;
    virtual void processEvents() = 0;
};

// Milliseconds of a monotonic clock.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() = 0;
};

// Drives the model's timers: watches their Enabled and Interval and ticks them.
class Scheduler {
  public:
    virtual ~Scheduler() = default;
    virtual void attach(forms::Timer& timer) = 0;
    // The timer is going away: it must never be ticked again.
    virtual void detach(forms::Timer& timer) = 0;
};

class Screen {
  public:
    virtual ~Screen() = default;
    virtual int widthTwips() = 0;
    virtual int heightTwips() = 0;
};

class Locale {
  public:
    virtual ~Locale() = default;
    virtual std::string decimalSeparator() = 0;
};

// Shows the program's windows: attach() is called once per window, right after the
// window has been built and before its load handler runs.
class WindowSystem {
  public:
    virtual ~WindowSystem() = default;
    virtual void attach(forms::Window& window) = 0;
    // The window is going away: its widgets go first, while its controls still exist.
    virtual void detach(forms::Window& window) = 0;
    virtual void quit() = 0;  // ends the program
};

struct Platform {
    FileSystem& files;
    Trash& trash;
    FileDialog& fileDialog;
    MessageBox& messages;
    EventPump& events;
    Clock& clock;
    Scheduler& scheduler;
    Screen& screen;
    Locale& locale;
    WindowSystem& windows;
};

}  // namespace platform
