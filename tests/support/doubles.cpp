/*
 * Supplies the doubles behind the platform interfaces, which a test drives by hand. Work that
 * finishes later in a real toolkit, such as completing a page or reading a picture, is posted to
 * the FakeEventLoop and happens only when events are run. The window system gives each browser
 * view its own engine, and engines and image boxes look sizes up in the same imageSizes map at the
 * moment of use, so a test may change it between loads. Timers are apart from this: they tick
 * through ManualScheduler::advance, which does not itself run the loop.
 */
#include "support/doubles.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "browserview/file_url.h"

namespace testing_support {

// ---- FakeEventLoop

void FakeEventLoop::processEvents() {
    ++processCalls_;
    // The count is fixed before the first task runs, so with two tasks pending, a third posted by
    // the first waits for the next call. The empty check is still needed, because a task may call
    // processEvents itself and use up the rest.
    std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n && !tasks_.empty(); ++i) {
        // Taken off the queue before it runs; otherwise a task that lets events run would find
        // itself at the front and run again.
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        task();
    }
}

// Each link of a chain of tasks that post one another takes one round. What is left after
// maxRounds stays pending.
void FakeEventLoop::runAll(int maxRounds) {
    for (int round = 0; round < maxRounds && !tasks_.empty(); ++round) {
        processEvents();
    }
}

// ---- ManualScheduler

void ManualScheduler::attach(forms::Timer& timer) {
    // Observing the timer is what lets controlChanged restart its count. The first due time is set
    // even if the timer is not running yet.
    timer.setObserver(this);
    timers_.push_back({&timer, now_ + timer.interval()});
}

void ManualScheduler::detach(forms::Timer& timer) {
    std::erase_if(timers_, [&](const Entry& e) { return e.timer == &timer; });
}

void ManualScheduler::controlChanged(forms::Control& control, forms::Property) {
    // Enabling or changing the interval restarts the count, as a real timer does.
    for (Entry& e : timers_) {
        if (e.timer == &control) {
            e.dueAt = now_ + e.timer->interval();
        }
    }
}

// Repeatedly takes the earliest running timer due by the end, moves the time to that moment and
// ticks it; timers due together tick in the order attached. From 0 with an interval of 1000,
// advance(2500) ticks at 1000 and 2000, then leaves the time at 2500 and the next tick due at
// 3000.
void ManualScheduler::advance(int ms) {
    std::int64_t end = now_ + ms;
    for (;;) {
        Entry* next = nullptr;
        for (Entry& e : timers_) {
            if (e.timer->running() && e.dueAt <= end &&
                (next == nullptr || e.dueAt < next->dueAt)) {
                next = &e;
            }
        }
        if (next == nullptr) {
            break;
        }
        now_ = next->dueAt;
        // Set before the tick, so that if the handler changes the interval or restarts the timer,
        // the due time from controlChanged stands. The handler may also attach or detach timers,
        // so next is not used after the tick and the search starts afresh.
        next->dueAt = now_ + next->timer->interval();
        next->timer->tick();
    }
    // The rest of the span counts towards the next tick: advance(999) followed by advance(1) gives
    // a tick at 1000.
    now_ = end;
}

// ---- ScriptedFileDialog, ScriptedMessageBox

platform::FileDialogResult ScriptedFileDialog::openFile(
    const platform::FileDialogRequest& request) {
    // Recorded before the check for an answer, so the request can be seen even when the call
    // throws.
    requests.push_back(request);
    if (answers_.empty()) {
        throw std::logic_error("file dialog opened without a scripted answer");
    }
    platform::FileDialogResult r = answers_.front();
    answers_.pop_front();
    return r;
}

platform::MessageAnswer ScriptedMessageBox::show(const platform::MessageRequest& request) {
    shown.push_back(request);
    if (answers.empty()) {
        return platform::MessageAnswer::Ok;
    }
    platform::MessageAnswer a = answers.front();
    answers.pop_front();
    return a;
}

// ---- FakeBrowserEngine

class FakeBrowserEngine::Body : public browserview::Element {
  public:
    // Reads and writes go straight to the engine's public body string, so markup set through the
    // element is what a test finds there.
    explicit Body(FakeBrowserEngine& e) : e_(e) {}
    std::string innerHTML() const override { return e_.body; }
    void setInnerHTML(const std::string& html) override { e_.body = html; }
    std::optional<std::string> value() const override { return std::nullopt; }

  private:
    FakeBrowserEngine& e_;
};

// Unlike Body it has a value, the address clicked, which is how code asking for the active element
// learns the target.
class FakeBrowserEngine::Link : public browserview::Element {
  public:
    std::string innerHTML() const override { return {}; }
    void setInnerHTML(const std::string&) override {}
    std::optional<std::string> value() const override { return address; }
    std::string address;
};

// One object serves every page: image() overwrites its sizes on each successful call, so a pointer
// kept from an earlier call shows the newer ones.
class FakeBrowserEngine::Image : public browserview::ImageElement {
  public:
    long long width() const override { return w; }
    long long height() const override { return h; }
    long long w = 0;
    long long h = 0;
};

FakeBrowserEngine::FakeBrowserEngine(browserview::BrowserView& view, FakeEventLoop& loop,
                                     const std::map<std::string, std::pair<int, int>>& imageSizes)
    : view_(view),
      loop_(loop),
      imageSizes_(imageSizes),
      bodyElement_(std::make_unique<Body>(*this)),
      linkElement_(std::make_unique<Link>()),
      imageElement_(std::make_unique<Image>()) {}

// Defined here because the unique_ptr members need Body, Link and Image to be complete types when
// they are destroyed.
FakeBrowserEngine::~FakeBrowserEngine() = default;

void FakeBrowserEngine::navigate(const std::string& address) {
    navigations.push_back(address);
    readyState_ = browserview::kReadyStateLoading;
    // Only the newest navigation finishes. After two calls with no events run between them, the
    // first task holds 1 while generation_ is 2 and returns, so one page completes although
    // navigations lists both.
    std::uint64_t generation = ++generation_;
    loop_.post([this, address, generation] {
        if (generation != generation_) {
            return;  // a later navigation replaced this one
        }
        linkActive_ = false;
        bgColor_ = "#ffffff";  // a fresh page
        if (address == "about:blank") {
            body.clear();
            currentImage_.clear();
        } else {
            body = "<IMG src=\"" + browserview::fileUrl(address) + "\">";
            currentImage_ = address;
        }
        // Content and state are in place before completion is raised, because a handler may read
        // the page or navigate again, and the loading state set by that must not be overwritten
        // afterwards.
        readyState_ = browserview::kReadyStateComplete;
        view_.raiseDocumentComplete(address);
    });
}

browserview::Element& FakeBrowserEngine::activeElement() {
    if (linkActive_) {
        return *linkElement_;
    }
    return *bodyElement_;
}

// Returns null for an index other than 0, for a blank page and for a path without a size. The
// current image changes when the load completes, so until events run this still answers for the
// previous page.
browserview::ImageElement* FakeBrowserEngine::image(int index) {
    if (index != 0 || currentImage_.empty()) {
        return nullptr;
    }
    auto it = imageSizes_.find(currentImage_);
    if (it == imageSizes_.end()) {
        return nullptr;
    }
    imageElement_->w = it->second.first;
    imageElement_->h = it->second.second;
    return imageElement_.get();
}

// The link stays active until a navigation completes. The result is the handler's, or true when
// none is set.
bool FakeBrowserEngine::clickLink(const std::string& address) {
    linkElement_->address = address;
    linkActive_ = true;
    return onclick ? onclick() : true;
}

// ---- FakeWindowSystem

void FakeWindowSystem::attach(forms::Window& window) {
    attached.push_back(&window);
    window.setObserver(this);
    for (forms::Control* c : window.controls()) {
        if (c->kind() == forms::Kind::BrowserView) {
            auto* view = static_cast<browserview::BrowserView*>(c);
            auto engine = std::make_unique<FakeBrowserEngine>(*view, loop_, imageSizes);
            // The view is given a bare pointer; engines_ keeps the engine alive until detach.
            view->setEngine(engine.get());
            engines_[view] = std::move(engine);
        } else if (c->kind() == forms::Kind::ImageBox) {
            c->setObserver(this);
            imageBoxes_.insert(static_cast<forms::ImageBox*>(c));
        }
    }
}

void FakeWindowSystem::detach(forms::Window& window) {
    std::erase(attached, &window);
    for (forms::Control* c : window.controls()) {
        if (c->kind() == forms::Kind::BrowserView) {
            auto* view = static_cast<browserview::BrowserView*>(c);
            // The view lets go of its engine before the erase below destroys it.
            view->setEngine(nullptr);
            engines_.erase(view);
        } else if (c->kind() == forms::Kind::ImageBox) {
            c->setObserver(nullptr);
            imageBoxes_.erase(static_cast<forms::ImageBox*>(c));
        }
    }
    ++detachCalls;
}

FakeBrowserEngine& FakeWindowSystem::engine(const browserview::BrowserView& view) {
    // Throws std::out_of_range for a view that is not attached, including one already detached.
    return *engines_.at(&view);
}

void FakeWindowSystem::controlChanged(forms::Control& control, forms::Property what) {
    if (control.kind() == forms::Kind::ImageBox) {
        if (what != forms::Property::Picture) {
            return;
        }
        // The picture is read later, from the event loop, as the toolkit reads it.
        auto* box = static_cast<forms::ImageBox*>(&control);
        const std::string path = box->picture();
        // Recorded before the empty check, so clearing a box shows up in pictureLoads as well.
        pictureLoads.emplace_back(box->name(), path);
        if (path.empty()) {
            return;
        }
        // The path is captured by value and handed back with the size, since the box may hold
        // another picture by the time this runs. Membership in imageBoxes_ is tested by address
        // alone, before the box is touched, as it may no longer exist.
        loop_.post([this, box, path] {
            if (imageBoxes_.count(box) == 0) {
                return;  // the window has gone
            }
            auto it = imageSizes.find(path);
            if (it == imageSizes.end()) {
                box->hostPictureRead(path, 0, 0);
            } else {
                box->hostPictureRead(path, it->second.first, it->second.second);
            }
        });
        return;
    }
    if (what != forms::Property::WindowState) {
        return;
    }
    auto& window = static_cast<forms::Window&>(control);
    // Other states, such as a return to normal, leave the inner size as it was.
    if (window.windowState() == forms::WindowState::Maximized) {
        window.hostResized(maximisedInnerWidth, maximisedInnerHeight);
    } else if (window.windowState() == forms::WindowState::FullScreen) {
        window.hostResized(fullScreenInnerWidth, fullScreenInnerHeight);
    }
}

// ---- TempDir

TempDir::TempDir() : savedCwd_(std::filesystem::current_path()) {
    // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds
    // the real name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quadrivo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    // Named through the current directory's view of it, as the program sees folders.
    root_ = std::filesystem::canonical(pattern).string();
    // The tests work one level down, in a folder of a fixed name: the random name could
    // end in "jpg" or "gif", and the program takes such a folder for a picture and loads
    // its parent instead.
    path_ = root_ + "/cartella";
    std::filesystem::create_directory(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Goes back first, since the test may have moved into the folder about to be removed. The
    // error_code forms are used because a destructor must not throw.
    std::filesystem::current_path(savedCwd_, ec);
    std::filesystem::remove_all(root_, ec);
}

// Missing parent folders are created, so "a/b.jpg" works at once. Opening truncates, so touching
// an existing file empties it.
std::string TempDir::touch(const std::string& relative) {
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream file(p.string());
    if (!file) {
        throw std::runtime_error("cannot create " + p.string());
    }
    return p.string();
}

std::string TempDir::mkdir(const std::string& relative) {
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p);
    return p.string();
}

// ---- PreparingFileSystem

namespace {

class WholeFolder : public platform::DirEnumeration {
  public:
    WholeFolder(platform::DirEnumeration& entries, platform::NamePreparer prepare, int& taken)
        : prepare_(std::move(prepare)), taken_(taken) {
        // Reads until a batch comes back empty, after which the source enumeration is no longer
        // needed.
        while (entries.nextBatch(all_) > 0) {
        }
    }
    std::optional<std::string> next() override {
        if (at_ == all_.size()) {
            return std::nullopt;
        }
        return std::string(all_[at_++]);
    }
    std::optional<platform::PreparedNames> takePrepared() override {
        // The prepared form is given once, and only before next has handed out a name. Moving at_
        // to the end makes next report the end, so no name is delivered twice. over_ covers the
        // empty folder, where at_ is still 0 afterwards.
        if (at_ != 0 || over_) {
            return std::nullopt;
        }
        over_ = true;
        at_ = all_.size();
        ++taken_;
        return prepare_(all_);
    }

  private:
    platform::NamePreparer prepare_;
    int& taken_;
    platform::NameBatch all_;
    std::size_t at_ = 0;
    bool over_ = false;
};

}  // namespace

std::unique_ptr<platform::DirEnumeration> PreparingFileSystem::enumerate(const std::string& spec) {
    std::unique_ptr<platform::DirEnumeration> entries = StdFileSystem::enumerate(spec);
    if (!prepare) {
        return entries;
    }
    // entries is destroyed on return, which works because WholeFolder reads it to the end in its
    // constructor and keeps no reference to it.
    return std::make_unique<WholeFolder>(*entries, prepare, preparedTaken);
}

}  // namespace testing_support
