#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace forms {
class Timer;
class Window;
}  // namespace forms

// The outside world as the program sees it. The Qt layer implements these for the
// desktop; tests implement them with doubles.
namespace platform {

// One pass over a folder's entries. next() gives one bare file name at a time and
// nothing once the folder is exhausted, also when the system fails midway.
class DirEnumeration {
  public:
    virtual ~DirEnumeration() = default;
    virtual std::optional<std::string> next() = 0;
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
    // Removes the file at once; fails when the system refuses.
    virtual void deleteFile(const std::string& path) = 0;
};

// Moves a file to the desktop trash. Never reports failure to its caller.
class Trash {
  public:
    virtual ~Trash() = default;
    virtual void recycle(const std::string& path) = 0;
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
