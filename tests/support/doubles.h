#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browserview/browser_view.h"
#include "forms/controls.h"
#include "forms/window.h"
#include "platform/platform.h"
#include "platform/std_file_system.h"

namespace testing_support {

// Pending window events: tasks run when the program (or the test) lets events run.
class FakeEventLoop : public platform::EventPump {
  public:
    void post(std::function<void()> task) { tasks_.push_back(std::move(task)); }
    // Runs what was pending when called; what those tasks post waits for the next call.
    void processEvents() override;
    // Runs until nothing is pending (bounded, so a loop that keeps posting ends the test).
    void runAll(int maxRounds = 1000);
    std::size_t pending() const { return tasks_.size(); }
    int processCalls() const { return processCalls_; }

  private:
    std::deque<std::function<void()>> tasks_;
    int processCalls_ = 0;
};

// A clock the test moves; autoStepMs advances it at every reading, for loops that time
// themselves.
class ManualClock : public platform::Clock {
  public:
    std::int64_t nowMs() override {
        std::int64_t t = now_;
        now_ += autoStepMs;
        return t;
    }
    void advance(std::int64_t ms) { now_ += ms; }
    std::int64_t autoStepMs = 0;

  private:
    std::int64_t now_ = 0;
};

// Ticks attached timers as the test advances time.
class ManualScheduler : public platform::Scheduler, private forms::ControlObserver {
  public:
    void attach(forms::Timer& timer) override;
    void detach(forms::Timer& timer) override;
    // Moves time on; every running timer ticks once per full interval that elapses.
    void advance(int ms);

  private:
    void controlChanged(forms::Control& control, forms::Property what) override;
    struct Entry {
        forms::Timer* timer;
        std::int64_t dueAt;
    };
    std::vector<Entry> timers_;
    std::int64_t now_ = 0;
};

class ScriptedFileDialog : public platform::FileDialog {
  public:
    platform::FileDialogResult openFile(const platform::FileDialogRequest& request) override;
    // What the next dialog answers: accepted with a path and type, or cancelled.
    void willChoose(std::string path, int typeIndex) {
        answers_.push_back({true, std::move(path), typeIndex});
    }
    void willCancel(int typeIndex) { answers_.push_back({false, {}, typeIndex}); }
    std::vector<platform::FileDialogRequest> requests;

  private:
    std::deque<platform::FileDialogResult> answers_;
};

class ScriptedMessageBox : public platform::MessageBox {
  public:
    platform::MessageAnswer show(const platform::MessageRequest& request) override;
    std::vector<platform::MessageRequest> shown;
    std::deque<platform::MessageAnswer> answers;  // Ok when empty
};

class FakeScreen : public platform::Screen {
  public:
    int widthTwips() override { return widthTwips_; }
    int heightTwips() override { return heightTwips_; }
    int widthTwips_ = 1280 * 15;
    int heightTwips_ = 1024 * 15;
};

class FakeLocale : public platform::Locale {
  public:
    std::string decimalSeparator() override { return separator; }
    std::string separator = ",";
};

// A trash that records what it was given and moves nothing; files named in `refuse` are
// refused with the reason given there, and stay. Its entries are "trash:" + path, and
// give back what `refuseRestore` does not refuse.
class NoTrash : public platform::Trash {
  public:
    platform::TrashedFile recycle(const std::string& path) override {
        auto it = refuse.find(path);
        if (it != refuse.end()) {
            refused.push_back(path);
            throw platform::RemovalFailure(it->second, "refused: " + path);
        }
        recycled.push_back(path);
        return {path, "trash:" + path, "trash:" + path + ".trashinfo"};
    }
    void restore(const platform::TrashedFile& file) override {
        auto it = refuseRestore.find(file.originalPath);
        if (it != refuseRestore.end()) {
            throw platform::RestoreFailure(it->second, "refused: " + file.originalPath);
        }
        restored.push_back(file.originalPath);
    }
    std::vector<std::string> recycled;
    std::vector<std::string> refused;
    std::vector<std::string> restored;
    std::map<std::string, platform::RemovalRefusal> refuse;
    std::map<std::string, platform::RestoreRefusal> refuseRestore;
};

// A browser view double: records every navigation, holds the markup as written, reports
// completion when the test lets events run, and gives the image sizes the test sets.
class FakeBrowserEngine : public browserview::Engine, public browserview::Document {
  public:
    FakeBrowserEngine(browserview::BrowserView& view, FakeEventLoop& loop,
                      const std::map<std::string, std::pair<int, int>>& imageSizes);
    ~FakeBrowserEngine() override;

    void navigate(const std::string& address) override;
    int readyState() override { return readyState_; }
    browserview::Document& document() override { return *this; }

    browserview::Element& activeElement() override;
    browserview::ImageElement* image(int index) override;
    long long bodyScrollHeight() override { return scrollHeight; }
    void setBodyContentEditable(bool editable) override { contentEditable = editable; }
    void scrollTo(int x, int y) override { scrolls.emplace_back(x, y); }
    std::string bgColor() override { return bgColor_; }
    void setBgColor(const std::string& color) override { bgColor_ = color; }

    void prefetch(const browserview::PrefetchHint& hint) override { hints.push_back(hint); }

    // A click on a link of the page: the link becomes the active element, then onclick.
    bool clickLink(const std::string& address);

    // Every hint of what comes next, oldest first.
    std::vector<browserview::PrefetchHint> hints;

    std::vector<std::string> navigations;
    std::vector<std::pair<int, int>> scrolls;
    long long scrollHeight = 0;
    bool contentEditable = true;
    std::string body;  // the page body markup

  private:
    class Body;
    class Link;
    class Image;
    browserview::BrowserView& view_;
    FakeEventLoop& loop_;
    const std::map<std::string, std::pair<int, int>>& imageSizes_;
    int readyState_ = browserview::kReadyStateComplete;
    std::string bgColor_ = "#ffffff";
    std::string currentImage_;
    std::unique_ptr<Body> bodyElement_;
    std::unique_ptr<Link> linkElement_;
    std::unique_ptr<Image> imageElement_;
    bool linkActive_ = false;
    std::uint64_t generation_ = 0;
};

// Builds windows with doubles: every browser view gets a FakeBrowserEngine, and a window
// that is maximised or made full screen takes the inner size the test set for it.
class FakeWindowSystem : public platform::WindowSystem, private forms::ControlObserver {
  public:
    FakeWindowSystem(FakeEventLoop& loop) : loop_(loop) {}
    void attach(forms::Window& window) override;
    void detach(forms::Window& window) override;
    void quit() override { ++quitCalls; }

    FakeBrowserEngine& engine(const browserview::BrowserView& view);

    int maximisedInnerWidth = 1280;
    int maximisedInnerHeight = 960;
    int fullScreenInnerWidth = 1280;
    int fullScreenInnerHeight = 1024;
    // path -> width, height, for the views' pages and for the image boxes. An image box
    // reads a path not listed here as a file that is no picture.
    std::map<std::string, std::pair<int, int>> imageSizes;
    // Every picture an image box was given, in order: the box's name and the path.
    std::vector<std::pair<std::string, std::string>> pictureLoads;
    std::vector<forms::Window*> attached;
    int quitCalls = 0;
    int detachCalls = 0;

  private:
    void controlChanged(forms::Control& control, forms::Property what) override;
    FakeEventLoop& loop_;
    std::map<const browserview::BrowserView*, std::unique_ptr<FakeBrowserEngine>> engines_;
    std::set<forms::ImageBox*> imageBoxes_;
};

// The real file system with its root moved into a folder the test controls: an
// enumeration under "/" lists that folder instead, so loading the root never reads the
// machine's own. Every spec asked for is kept.
class RerootedFileSystem : public platform::StdFileSystem {
  public:
    explicit RerootedFileSystem(std::string root) : root_(std::move(root)) {}
    std::unique_ptr<platform::DirEnumeration> enumerate(const std::string& spec) override {
        specs.push_back(spec);
        return StdFileSystem::enumerate(root_ + spec);
    }
    std::vector<std::string> specs;

  private:
    std::string root_;
};

// The real file system, whose enumerations, while `prepare` is set, read their folder whole
// when they are made and, asked before anything is taken, give it prepared, as a folder
// read ahead of its load does.
class PreparingFileSystem : public platform::StdFileSystem {
  public:
    std::unique_ptr<platform::DirEnumeration> enumerate(const std::string& spec) override;
    platform::NamePreparer prepare;
    int preparedTaken = 0;  // enumerations that gave their folder prepared
};

// Every double in one place, with the real file system over temporary folders.
struct TestPlatform {
    PreparingFileSystem files;
    NoTrash trash;
    ScriptedFileDialog fileDialog;
    ScriptedMessageBox messages;
    FakeEventLoop loop;
    ManualClock clock;
    ManualScheduler scheduler;
    FakeScreen screen;
    FakeLocale locale;
    FakeWindowSystem windows{loop};
    platform::Platform platform{files, trash,     fileDialog, messages, loop,
                                clock, scheduler, screen,     locale,   windows};
};

// A temporary folder removed with everything in it when the test ends; the process's
// current directory is restored too.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Creates an empty file (or folder) under the temporary folder; returns its path.
    std::string touch(const std::string& relative);
    std::string mkdir(const std::string& relative);

  private:
    std::string root_;
    std::string path_;
    std::filesystem::path savedCwd_;
};

}  // namespace testing_support
