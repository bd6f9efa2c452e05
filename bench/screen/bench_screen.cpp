// How fast pictures reach the screen, measured from outside the viewer.
//
//   make build && ./build/bench/screen/bench_screen [options]
//
// Starts its own Xvfb (1920 x 1080) with openbox, generates a folder of 6000 x 4000 JPEGs
// with ImageMagick (once; kept in the corpus folder), and runs the real program on it,
// and feh in the same run when it is installed. Keys go in through XTEST; a probe reads
// the screen's pixels every millisecond and notes when the next picture is there. Each
// picture is one colour of its own under a heavy grain, so it decodes like a photograph
// and the probe can tell which picture is on screen whatever the viewer's scaling.
//
// Measured for every viewer, each round from a fresh start of the viewer:
// - first picture: from starting `viewer FILE` to that picture on screen, and what the
//   screen showed there before it (a black or white flash);
// - steps: key press to the next picture on screen, keys back to back (the next key as
//   soon as the picture is there) and after a pause, in windowed and full-screen mode;
// - first picture in a folder of 20,000 files (links to the generated pictures);
// - peak RSS over the steps through the whole folder (VmHWM), RSS at rest;
// - at rest with a picture shown and the show paused: wake-ups per second (context
//   switches of all the viewer's threads) and CPU time.
// It prints the medians of each round and the ratio of this program to feh.
//
// Options: --pictures N (40), --rounds N (2), --pause-steps N (8), --pause-ms MS (2000),
// --big N (20000, 0 leaves it out), --corpus DIR (/tmp/quadrivo-bench-screen),
// --program PATH (the quadrivo next to the build's bench folder), --no-feh,
// --only-feh, --log FILE (the viewers' output, /dev/null by default).
//
// Needs the Debian packages xvfb, openbox and imagemagick, and feh for the comparison.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kPictureWidth = 6000;
constexpr int kPictureHeight = 4000;
constexpr int kBlock = 16;
// A block's mean is the picture's colour within this, per channel; picture colours lie
// 60 apart, so no two pictures are taken for each other.
constexpr int kTolerance = 24;
constexpr int kFirstPictureTimeoutMs = 30000;
constexpr int kStepTimeoutMs = 10000;
constexpr int kIdleMs = 4000;
// The desktop's colour: not black, white or any picture, so a flash is told from it.
constexpr unsigned long kRootColour = 0xff00ff;
const char* const kCorpusVersion = "grain-0.35-q90-v1";

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void sleepMs(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

const Rgb kRootRgb{(kRootColour >> 16) & 0xff, (kRootColour >> 8) & 0xff, kRootColour & 0xff};

bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance &&
           std::abs(a.b - b.b) <= kTolerance;
}

// The colours of the pictures: a 4-level grid without its greys, taken with a stride so
// that neighbours in the folder differ a lot.
std::vector<Rgb> pictureColours(int count) {
    std::vector<Rgb> grid;
    const int levels[] = {30, 90, 150, 210};
    for (int r : levels) {
        for (int g : levels) {
            for (int b : levels) {
                if (!(r == g && g == b)) {
                    grid.push_back({r, g, b});
                }
            }
        }
    }
    std::vector<Rgb> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(grid[static_cast<std::size_t>(i * 23) % grid.size()]);
    }
    return out;
}

// ---- child processes

std::vector<pid_t> g_children;
std::string g_log = "/dev/null";

pid_t spawn(const std::vector<std::string>& argv, int keepFd = -1) {
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (pid == 0) {
        setpgid(0, 0);
        int in = open("/dev/null", O_RDONLY);
        int out = open(g_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in >= 0) {
            dup2(in, 0);
        }
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        for (int fd = 3; fd < 256; ++fd) {
            if (fd != keepFd) {
                close(fd);
            }
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);
    g_children.push_back(pid);
    return pid;
}

void stopChild(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    kill(-pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            g_children.erase(std::remove(g_children.begin(), g_children.end(), pid),
                             g_children.end());
            return;
        }
        sleepMs(10);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    g_children.erase(std::remove(g_children.begin(), g_children.end(), pid), g_children.end());
}

bool alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

void stopAll() {
    // Newest first: the viewers, then the window manager, then the server.
    while (!g_children.empty()) {
        stopChild(g_children.back());
    }
}

void onSignal(int) {
    for (pid_t pid : g_children) {
        kill(-pid, SIGKILL);
    }
    _exit(130);
}

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (access((fs::path(dir) / tool).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// ---- /proc

long statusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
            return std::atol(line.c_str() + n + 1);
        }
    }
    return -1;
}

struct TaskCounts {
    long long switches = 0;
    long long cpuNs = 0;
};

// Context switches and CPU time of each thread of the process, by thread id.
std::map<std::string, TaskCounts> taskCounts(pid_t pid) {
    std::map<std::string, TaskCounts> tasks;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr) {
        return tasks;
    }
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        TaskCounts& t = tasks[e->d_name];
        std::ifstream status(base + "/" + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                t.switches += std::atoll(line.c_str() + line.find(':') + 1);
            }
        }
        std::ifstream sched(base + "/" + e->d_name + "/schedstat");
        sched >> t.cpuNs;
    }
    closedir(dir);
    return tasks;
}

// What the threads did between two readings. A thread that ended meanwhile (a pool's
// idle worker expiring) woke at least once to do so; one that began counts whole.
TaskCounts taskDelta(const std::map<std::string, TaskCounts>& a,
                     const std::map<std::string, TaskCounts>& b) {
    TaskCounts d;
    for (const auto& [tid, after] : b) {
        auto before = a.find(tid);
        d.switches += after.switches - (before == a.end() ? 0 : before->second.switches);
        d.cpuNs += after.cpuNs - (before == a.end() ? 0 : before->second.cpuNs);
    }
    for (const auto& [tid, before] : a) {
        if (b.find(tid) == b.end()) {
            d.switches += 1;
        }
    }
    return d;
}

// ---- the screen

class ScreenProbe {
  public:
    explicit ScreenProbe(Display* display) : dpy_(display), root_(DefaultRootWindow(display)) {}

    Rgb block(int x, int y) const {
        XImage* image = XGetImage(dpy_, root_, x, y, kBlock, kBlock, AllPlanes, ZPixmap);
        Rgb mean;
        if (image == nullptr) {
            return mean;
        }
        long r = 0, g = 0, b = 0;
        for (int j = 0; j < kBlock; ++j) {
            for (int i = 0; i < kBlock; ++i) {
                unsigned long p = XGetPixel(image, i, j);
                r += static_cast<long>((p >> 16) & 0xff);
                g += static_cast<long>((p >> 8) & 0xff);
                b += static_cast<long>(p & 0xff);
            }
        }
        XDestroyImage(image);
        const long n = kBlock * kBlock;
        mean.r = static_cast<int>(r / n);
        mean.g = static_cast<int>(g / n);
        mean.b = static_cast<int>(b / n);
        return mean;
    }

    // Three places across the middle of the screen: inside the picture in every mode.
    bool shows(const Rgb& colour) const {
        static const int points[3][2] = {{kScreenWidth / 2, kScreenHeight / 2},
                                         {kScreenWidth / 3, kScreenHeight / 3},
                                         {2 * kScreenWidth / 3, 2 * kScreenHeight / 3}};
        for (const auto& p : points) {
            if (!near(block(p[0] - kBlock / 2, p[1] - kBlock / 2), colour)) {
                return false;
            }
        }
        return true;
    }

    Rgb centre() const {
        return block(kScreenWidth / 2 - kBlock / 2, kScreenHeight / 2 - kBlock / 2);
    }

    void setRootColour() {
        XSetWindowBackground(dpy_, root_, kRootColour);
        XClearWindow(dpy_, root_);
        XSync(dpy_, False);
    }

    void key(KeySym sym) {
        KeyCode code = XKeysymToKeycode(dpy_, sym);
        XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
        XFlush(dpy_);
    }

    // The viewer's top-level window, by its _NET_WM_PID, or the only client there is.
    Window clientOf(pid_t pid) {
        std::vector<Window> clients = windowList(root_, "_NET_CLIENT_LIST");
        Atom pidAtom = XInternAtom(dpy_, "_NET_WM_PID", False);
        for (Window w : clients) {
            std::vector<unsigned long> v = cardinals(w, pidAtom, XA_CARDINAL);
            if (!v.empty() && static_cast<pid_t>(v[0]) == pid) {
                return w;
            }
        }
        return clients.size() == 1 ? clients[0] : None;
    }

    bool fullScreen(Window w) {
        if (w == None) {
            return false;
        }
        Atom state = XInternAtom(dpy_, "_NET_WM_STATE", False);
        Atom full = XInternAtom(dpy_, "_NET_WM_STATE_FULLSCREEN", False);
        for (unsigned long a : cardinals(w, state, XA_ATOM)) {
            if (a == full) {
                return true;
            }
        }
        return false;
    }

    bool windowManagerRunning() {
        Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
        return !cardinals(root_, check, XA_WINDOW).empty();
    }

  private:
    std::vector<unsigned long> cardinals(Window w, Atom property, Atom type) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(dpy_, w, property, 0, 1024, False, type, &actual, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            if (format == 32) {
                auto* values = reinterpret_cast<unsigned long*>(data);
                out.assign(values, values + count);
            }
            XFree(data);
        }
        return out;
    }

    std::vector<Window> windowList(Window w, const char* name) {
        std::vector<Window> out;
        for (unsigned long v : cardinals(w, XInternAtom(dpy_, name, False), XA_WINDOW)) {
            out.push_back(static_cast<Window>(v));
        }
        return out;
    }

    Display* dpy_;
    Window root_;
};

int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// ---- the corpus

std::string bigFolderName(int big, int count) {
    return "big" + std::to_string(big) + "-of-" + std::to_string(count);
}

std::string pictureName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "pic_%02d.jpg", i + 1);
    return name;
}

// Picture i is the same whatever the folder's size: only the missing ones are made, and a
// picture is named only once it is complete.
void makeCorpus(const fs::path& dir, int count, int big) {
    fs::create_directories(dir);
    const fs::path stamp = dir / "corpus.txt";
    std::string have;
    {
        std::ifstream in(stamp);
        std::getline(in, have);
    }
    if (have != kCorpusVersion) {
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() == ".jpg") {
                fs::remove(e.path());
            }
        }
        std::ofstream(stamp) << kCorpusVersion << "\n";
    }
    std::vector<Rgb> colours = pictureColours(count);
    std::vector<int> missing;
    for (int i = 0; i < count; ++i) {
        if (!fs::exists(dir / pictureName(i))) {
            missing.push_back(i);
        }
    }
    if (!missing.empty()) {
        std::printf("Generating %zu pictures of %d x %d in %s ...\n", missing.size(), kPictureWidth,
                    kPictureHeight, dir.c_str());
        std::fflush(stdout);
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t parallel = std::clamp<unsigned>(cores / 2, 1u, 6u);
        std::vector<std::pair<pid_t, int>> running;
        auto finish = [&] {
            for (const auto& [pid, i] : running) {
                int status = 0;
                waitpid(pid, &status, 0);
                g_children.erase(std::remove(g_children.begin(), g_children.end(), pid),
                                 g_children.end());
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    std::fprintf(stderr, "convert failed (is imagemagick installed?)\n");
                    std::exit(2);
                }
                fs::rename(dir / (pictureName(i) + ".part"), dir / pictureName(i));
            }
            running.clear();
        };
        for (int i : missing) {
            char colour[40];
            std::snprintf(colour, sizeof colour, "xc:rgb(%d,%d,%d)", colours[i].r, colours[i].g,
                          colours[i].b);
            const std::string size =
                std::to_string(kPictureWidth) + "x" + std::to_string(kPictureHeight);
            running.emplace_back(
                spawn({"convert", "-size", size, colour, "-seed", std::to_string(i + 1),
                       "-attenuate", "0.35", "+noise", "Gaussian", "-quality", "90",
                       "jpg:" + (dir / (pictureName(i) + ".part")).string()}),
                i);
            if (running.size() >= parallel) {
                finish();
            }
        }
        finish();
    }
    if (big > 0) {
        const fs::path bigDir = dir / bigFolderName(big, count);
        if (!fs::exists(bigDir / "done")) {
            fs::remove_all(bigDir);
            fs::create_directories(bigDir);
            for (int i = 0; i < big; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "b%05d.jpg", i + 1);
                fs::create_symlink(fs::path("..") / pictureName(i % count), bigDir / name);
            }
            std::ofstream(bigDir / "done") << "\n";
        }
    }
}

// ---- the viewers

struct Viewer {
    std::string name;
    // The command that opens `file`, the folder's first picture, with its folder as the show.
    std::function<std::vector<std::string>(const fs::path& file)> command;
    KeySym next;
    KeySym previous;
    KeySym fullScreen;
};

struct Launch {
    pid_t pid = -1;
    std::optional<double> firstMs;
    std::string before;  // what the screen's middle showed before the picture
};

std::string describe(const Rgb& c, const std::vector<Rgb>& colours) {
    if (near(c, kRootRgb)) {
        return "desktop";
    }
    for (const Rgb& p : colours) {
        if (near(c, p)) {
            return "picture";
        }
    }
    if (c.r < 24 && c.g < 24 && c.b < 24) {
        return "black";
    }
    if (c.r > 231 && c.g > 231 && c.b > 231) {
        return "white";
    }
    char text[40];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// The server takes a moment to drop a stopped viewer's window: until the desktop shows
// again, the next start would find the last picture still there.
void waitForDesktop(ScreenProbe& screen) {
    const double t0 = nowMs();
    while (!screen.shows(kRootRgb) && nowMs() - t0 < 5000) {
        sleepMs(5);
    }
}

Launch launch(ScreenProbe& screen, const Viewer& viewer, const fs::path& file, const Rgb& colour,
              const std::vector<Rgb>& colours) {
    waitForDesktop(screen);
    Launch l;
    const double t0 = nowMs();
    l.pid = spawn(viewer.command(file));
    // What the middle of the screen shows until the picture, and for how long.
    std::vector<std::pair<std::string, double>> seen;
    while (nowMs() - t0 < kFirstPictureTimeoutMs && alive(l.pid)) {
        const double t = nowMs();
        if (screen.shows(colour)) {
            l.firstMs = t - t0;
            break;
        }
        std::string what = describe(screen.centre(), colours);
        if (seen.empty() || seen.back().first != what) {
            seen.emplace_back(what, t - t0);
        }
        sleepMs(1);
    }
    const double end = l.firstMs.value_or(nowMs() - t0);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].first == "desktop" || seen[i].first == "picture") {
            continue;
        }
        const double until = i + 1 < seen.size() ? seen[i + 1].second : end;
        char part[64];
        std::snprintf(part, sizeof part, "%s%s %.0f ms", l.before.empty() ? "" : ", ",
                      seen[i].first.c_str(), until - seen[i].second);
        l.before += part;
    }
    return l;
}

std::optional<double> waitFor(ScreenProbe& screen, const Rgb& colour, double since, int timeoutMs) {
    while (nowMs() - since < timeoutMs) {
        const double t = nowMs();
        if (screen.shows(colour)) {
            return t - since;
        }
        sleepMs(1);
    }
    return std::nullopt;
}

struct Result {
    std::vector<double> first;
    std::vector<double> bigFirst;
    std::vector<double> steps[4];  // windowed back to back, windowed after a pause, full screen
    long peakKb = -1;
    long restKb = -1;
    double wakeups = -1;
    double idleCpuMs = -1;
    std::string flash;
    std::string bigFlash;  // the same, starting on the large folder
    std::vector<std::string> notes;
};

enum Phase { kWindowedBackToBack, kWindowedPaused, kFullBackToBack, kFullPaused };

struct Settings {
    int pictures = 40;
    int rounds = 2;
    int pauseSteps = 8;
    int pauseMs = 2000;
    int big = 20000;
    fs::path corpus = "/tmp/quadrivo-bench-screen";
};

// Nothing when the viewer is in full-screen mode with its picture shown; otherwise what
// went wrong.
std::optional<std::string> enterFullScreen(ScreenProbe& screen, const Viewer& viewer, pid_t pid,
                                           const Rgb& colour) {
    screen.key(viewer.fullScreen);
    const double t0 = nowMs();
    while (nowMs() - t0 < 3000) {
        if (screen.fullScreen(screen.clientOf(pid))) {
            // The picture fitted anew, and a moment for the window to settle.
            if (!waitFor(screen, colour, nowMs(), kStepTimeoutMs)) {
                return "in full-screen mode the picture did not show";
            }
            sleepMs(500);
            return std::nullopt;
        }
        sleepMs(10);
    }
    return "no full-screen mode on its key";
}

void idle(ScreenProbe& screen, const Viewer& viewer, pid_t pid, const std::vector<Rgb>& colours,
          int at, Result& result) {
    // Step back: it pauses a running show, and leaves a picture on screen. Without a step
    // the first picture is there, and the show has not started.
    if (at > 0) {
        screen.key(viewer.previous);
        if (!waitFor(screen, colours[static_cast<std::size_t>(at - 1)], nowMs(), kStepTimeoutMs)) {
            result.notes.push_back("the step back did not show the previous picture");
            return;
        }
    }
    sleepMs(1000);
    const auto a = taskCounts(pid);
    const double t0 = nowMs();
    sleepMs(kIdleMs);
    const auto b = taskCounts(pid);
    const double seconds = (nowMs() - t0) / 1000.0;
    const TaskCounts d = taskDelta(a, b);
    result.wakeups = static_cast<double>(d.switches) / seconds;
    result.idleCpuMs = static_cast<double>(d.cpuNs) / 1e6 / seconds;
    result.restKb = statusKb(pid, "VmRSS");
}

void runPhase(ScreenProbe& screen, const Viewer& viewer, const Settings& s,
              const std::vector<Rgb>& colours, Phase phase, Result& result) {
    const fs::path first = s.corpus / pictureName(0);
    Launch l = launch(screen, viewer, first, colours[0], colours);
    if (!l.firstMs) {
        result.notes.push_back("the first picture never showed");
        stopChild(l.pid);
        return;
    }
    result.first.push_back(*l.firstMs);
    if (phase == kWindowedBackToBack) {
        result.flash = l.before.empty() ? "none" : l.before;
    }
    // A moment for the start to settle, the same for every viewer and phase.
    sleepMs(1000);
    const bool full = phase == kFullBackToBack || phase == kFullPaused;
    if (full) {
        if (std::optional<std::string> failed =
                enterFullScreen(screen, viewer, l.pid, colours[0])) {
            result.notes.push_back(*failed);
            stopChild(l.pid);
            return;
        }
    }
    const bool paused = phase == kWindowedPaused || phase == kFullPaused;
    const int steps = paused ? std::min(s.pauseSteps, s.pictures - 1) : s.pictures - 1;
    int at = 0;
    for (int k = 1; k <= steps; ++k) {
        if (paused) {
            sleepMs(s.pauseMs);
        }
        const double t0 = nowMs();
        screen.key(viewer.next);
        std::optional<double> ms =
            waitFor(screen, colours[static_cast<std::size_t>(k)], t0, kStepTimeoutMs);
        if (!ms) {
            static const char* const names[] = {"windowed steps", "windowed steps after a pause",
                                                "full-screen steps",
                                                "full-screen steps after a pause"};
            result.notes.push_back(std::string(names[phase]) + ": picture " +
                                   std::to_string(k + 1) + " did not show after its key");
            break;
        }
        result.steps[phase].push_back(*ms);
        at = k;
    }
    if (!paused && at == steps) {
        result.peakKb = std::max(result.peakKb, statusKb(l.pid, "VmHWM"));
    }
    if (phase == kWindowedBackToBack) {
        idle(screen, viewer, l.pid, colours, at, result);
    }
    stopChild(l.pid);
}

void runBig(ScreenProbe& screen, const Viewer& viewer, const Settings& s,
            const std::vector<Rgb>& colours, Result& result) {
    if (s.big <= 0) {
        return;
    }
    const fs::path file = s.corpus / bigFolderName(s.big, s.pictures) / "b00001.jpg";
    Launch l = launch(screen, viewer, file, colours[0], colours);
    if (l.firstMs) {
        result.bigFirst.push_back(*l.firstMs);
        result.bigFlash = l.before.empty() ? "none" : l.before;
    } else {
        result.notes.push_back("the first picture of the large folder never showed");
    }
    stopChild(l.pid);
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return NAN;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

std::string ms(double v) {
    if (std::isnan(v)) {
        return "–";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

// One column of the table: its title, the text of one round's cell, and for times the
// values whose median over all rounds goes into the ratio row.
struct Column {
    std::string title;
    std::function<std::string(const Result&)> cell;
    const std::vector<double>& (*times)(const Result&) = nullptr;
};

std::string number(double v, const char* format) {
    if (std::isnan(v) || v < 0) {
        return "–";
    }
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

void printTable(const std::vector<Viewer>& viewers,
                const std::map<std::string, std::vector<Result>>& results, const Settings& s) {
    auto times = [](const std::vector<double>& (*pick)(const Result&)) {
        return [pick](const Result& r) { return number(median(pick(r)), "%.0f ms"); };
    };
    using Pick = const std::vector<double>& (*)(const Result&);
    const Pick first = [](const Result& r) -> const std::vector<double>& { return r.first; };
    const Pick steps0 = [](const Result& r) -> const std::vector<double>& { return r.steps[0]; };
    const Pick steps1 = [](const Result& r) -> const std::vector<double>& { return r.steps[1]; };
    const Pick steps2 = [](const Result& r) -> const std::vector<double>& { return r.steps[2]; };
    const Pick steps3 = [](const Result& r) -> const std::vector<double>& { return r.steps[3]; };
    const Pick big = [](const Result& r) -> const std::vector<double>& { return r.bigFirst; };
    const std::string pause = number(s.pauseMs / 1000.0, "%.0f s");
    const std::vector<Column> columns = {
        {"first picture", times(first), first},
        {"step, windowed, back to back", times(steps0), steps0},
        {"step, windowed, after " + pause, times(steps1), steps1},
        {"step, full screen, back to back", times(steps2), steps2},
        {"step, full screen, after " + pause, times(steps3), steps3},
        {"first picture, " + std::to_string(s.big) + " files", times(big), big},
        {"peak RSS", [](const Result& r) { return number(r.peakKb / 1024.0, "%.0f MB"); }},
        {"RSS at rest", [](const Result& r) { return number(r.restKb / 1024.0, "%.0f MB"); }},
        {"wake-ups at rest", [](const Result& r) { return number(r.wakeups, "%.1f/s"); }},
        {"CPU at rest", [](const Result& r) { return number(r.idleCpuMs, "%.1f ms/s"); }},
    };
    std::printf("\n| viewer |");
    for (const Column& c : columns) {
        std::printf(" %s |", c.title.c_str());
    }
    std::printf("\n|---|");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::printf("---|");
    }
    std::printf("\n");
    for (const Viewer& v : viewers) {
        std::printf("| %s |", v.name.c_str());
        const std::vector<Result>& rounds = results.at(v.name);
        for (const Column& c : columns) {
            std::string cell;
            for (std::size_t i = 0; i < rounds.size(); ++i) {
                cell += (i ? " / " : "") + c.cell(rounds[i]);
            }
            std::printf(" %s |", cell.c_str());
        }
        std::printf("\n");
    }
    if (viewers.size() >= 2) {
        const std::vector<Result>& a = results.at(viewers[0].name);
        const std::vector<Result>& b = results.at(viewers[1].name);
        std::printf("| %s ÷ %s |", viewers[0].name.c_str(), viewers[1].name.c_str());
        for (const Column& c : columns) {
            if (c.times == nullptr) {
                std::printf(" |");
                continue;
            }
            std::vector<double> x, y;
            for (const Result& r : a) {
                x.insert(x.end(), c.times(r).begin(), c.times(r).end());
            }
            for (const Result& r : b) {
                y.insert(y.end(), c.times(r).begin(), c.times(r).end());
            }
            std::printf(" %s |", number(median(x) / median(y), "%.2f").c_str());
        }
        std::printf("\n");
    }
    std::printf(
        "\nBefore the first picture (middle of the screen, round by round; then in the "
        "large folder):\n");
    for (const Viewer& v : viewers) {
        std::printf("  %s:", v.name.c_str());
        for (const Result& r : results.at(v.name)) {
            std::printf(" [%s]", r.flash.empty() ? "–" : r.flash.c_str());
        }
        std::printf(";");
        for (const Result& r : results.at(v.name)) {
            std::printf(" [%s]", r.bigFlash.empty() ? "–" : r.bigFlash.c_str());
        }
        std::printf("\n");
        for (const Result& r : results.at(v.name)) {
            for (const std::string& n : r.notes) {
                std::printf("  %s: %s\n", v.name.c_str(), n.c_str());
            }
        }
    }
}

void printRound(const std::string& name, const Result& r) {
    auto range = [](const std::vector<double>& v) {
        if (v.empty()) {
            return std::string("–");
        }
        std::string out = ms(median(v)) + " (" + ms(*std::min_element(v.begin(), v.end())) + "–" +
                          ms(*std::max_element(v.begin(), v.end())) + ", " +
                          std::to_string(v.size()) + ")";
        return out;
    };
    std::printf(
        "  %-10s first %s; windowed %s, after a pause %s; full screen %s, after a pause "
        "%s  [median (min–max, count), ms]\n",
        name.c_str(), range(r.first).c_str(), range(r.steps[0]).c_str(), range(r.steps[1]).c_str(),
        range(r.steps[2]).c_str(), range(r.steps[3]).c_str());
    std::fflush(stdout);
}

fs::path defaultProgram() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // build/bench/screen/bench_screen -> build/quadrivo
    return self.parent_path().parent_path().parent_path() / "quadrivo";
}

int startServer() {
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
           std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten",
           "tcp", "-noreset"},
          fds[1]);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "Xvfb did not start (is xvfb installed?)\n");
        stopAll();
        std::exit(2);
    }
    return std::atoi(number.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    fs::path program = defaultProgram();
    bool withFeh = true;
    bool withProgram = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--pictures") {
            s.pictures = std::clamp(std::atoi(value().c_str()), 2, 60);
        } else if (a == "--rounds") {
            s.rounds = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--pause-steps") {
            s.pauseSteps = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--pause-ms") {
            s.pauseMs = std::max(0, std::atoi(value().c_str()));
        } else if (a == "--big") {
            s.big = std::max(0, std::atoi(value().c_str()));
        } else if (a == "--corpus") {
            s.corpus = value();
        } else if (a == "--program") {
            program = value();
        } else if (a == "--log") {
            g_log = value();
        } else if (a == "--no-feh") {
            withFeh = false;
        } else if (a == "--only-feh") {
            withProgram = false;
        } else {
            std::fprintf(stderr, "unknown option %s (see the head of bench_screen.cpp)\n",
                         a.c_str());
            return 2;
        }
    }
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    s.corpus = fs::absolute(s.corpus);

    std::vector<Viewer> viewers;
    if (withProgram) {
        if (access(program.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "no program at %s (build it, or give --program)\n",
                         program.c_str());
            return 2;
        }
        viewers.push_back({"quadrivo",
                           [program](const fs::path& file) {
                               return std::vector<std::string>{program.string(), file.string()};
                           },
                           XK_Return, XK_BackSpace, XK_Escape});
    }
    if (withFeh && onPath("feh")) {
        viewers.push_back({"feh",
                           [](const fs::path& file) {
                               return std::vector<std::string>{
                                   "feh",        "--sort",      "filename",
                                   "--start-at", file.string(), file.parent_path().string()};
                           },
                           XK_Right, XK_Left, XK_f});
    }
    if (viewers.empty()) {
        std::fprintf(stderr, "no viewer to measure\n");
        return 2;
    }
    for (const char* tool : {"Xvfb", "openbox", "convert"}) {
        if (!onPath(tool)) {
            std::fprintf(stderr, "%s is missing: apt-get install xvfb openbox imagemagick\n", tool);
            return 2;
        }
    }

    makeCorpus(s.corpus, s.pictures, s.big);
    const std::vector<Rgb> colours = pictureColours(s.pictures);

    const int display = startServer();
    const std::string name = ":" + std::to_string(display);
    setenv("DISPLAY", name.c_str(), 1);
    // The viewers run on this server as on a desktop.
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    Display* dpy = XOpenDisplay(name.c_str());
    if (dpy == nullptr) {
        std::fprintf(stderr, "cannot open display %s\n", name.c_str());
        stopAll();
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "the server has no XTEST\n");
        stopAll();
        return 2;
    }
    ScreenProbe screen(dpy);
    spawn({"openbox", "--sm-disable"});
    for (int i = 0; i < 500 && !screen.windowManagerRunning(); ++i) {
        sleepMs(10);
    }
    screen.setRootColour();

    std::printf(
        "Screen benchmark: %d pictures of %d x %d (JPEG quality 90, about %.0f MB "
        "each), %d x %d Xvfb with openbox, %d round(s), viewers in alternating order.\n",
        s.pictures, kPictureWidth, kPictureHeight,
        static_cast<double>(fs::file_size(s.corpus / pictureName(0))) / 1e6, kScreenWidth,
        kScreenHeight, s.rounds);
    std::printf(
        "Times: from the key (or the start) to the picture on screen, medians in ms, "
        "round by round.\n");
    std::fflush(stdout);

    std::map<std::string, std::vector<Result>> results;
    for (int round = 0; round < s.rounds; ++round) {
        std::vector<Viewer> order = viewers;
        if (round % 2 == 1) {
            std::reverse(order.begin(), order.end());
        }
        std::printf("Round %d:\n", round + 1);
        for (const Viewer& v : order) {
            Result r;
            for (Phase p : {kWindowedBackToBack, kWindowedPaused, kFullBackToBack, kFullPaused}) {
                runPhase(screen, v, s, colours, p, r);
            }
            runBig(screen, v, s, colours, r);
            printRound(v.name, r);
            results[v.name].push_back(std::move(r));
        }
    }
    printTable(viewers, results, s);
    XCloseDisplay(dpy);
    stopAll();
    return 0;
}
