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
// - peak RSS over the steps through the whole folder (VmHWM), RSS at rest;
// - at rest with a picture shown and the show paused: wake-ups per second (context
//   switches of all the viewer's threads) and CPU time;
// - large folders (--big): 640 x 480 JPEGs of their own colours, hard-linked under
//   sorted names into folders of each size given; from starting the viewer on the
//   folder's first file to that picture on screen, the RSS (VmRSS) then and 5 s later,
//   and then steps back to back through the next pictures. The viewers show these small
//   pictures where they place their window, so the probe reads the middle of the
//   viewer's window there instead of the middle of the screen;
// - a single photo (--single): a folder holding one 6000 x 4000 JPEG, from the start to
//   the picture on screen, windowed.
// It prints the medians of each round and the ratio of this program to feh.
//
// Options: --pictures N (40), --rounds N (2), --pause-steps N (8), --pause-ms MS (2000),
// --big N[,N...] (20000; 0 leaves it out), --big-steps N (10), --timeout-ms MS (60000,
// for the large folders), --single, --no-steps (leaves out the steps through the 40
// pictures and the rest), --corpus DIR (/tmp/quadrivo-bench-screen), --program PATH
// (the quadrivo next to the build's bench folder), --no-feh, --only-feh, --log FILE (the
// viewers' output, /dev/null by default), --summary FILE (the medians, one per line:
// figure, viewer and text separated by tabs, for scripts), --make-corpus (makes the
// pictures and folders the other options ask for, and ends).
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
// The pictures of the large folders, and how far from the middle of the viewer's window
// the probe looks for them: well inside a picture of that size centred there, with room
// for a view that is not quite centred in its window.
constexpr int kSmallWidth = 640;
constexpr int kSmallHeight = 480;
constexpr int kSmallCount = 40;
constexpr int kSmallReach[2] = {120, 90};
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

    // Three places across the middle of the screen: inside the picture in every mode. While
    // a viewer's window is followed, three places across the middle of that window, close
    // enough to it to lie inside a 640 x 480 picture shown there at its size; nothing is
    // shown until the window is there.
    bool shows(const Rgb& colour) {
        int points[3][2] = {{kScreenWidth / 2, kScreenHeight / 2},
                            {kScreenWidth / 3, kScreenHeight / 3},
                            {2 * kScreenWidth / 3, 2 * kScreenHeight / 3}};
        if (followed_ > 0) {
            std::optional<std::pair<int, int>> middle = windowMiddle();
            if (!middle) {
                return false;
            }
            const auto [x, y] = *middle;
            const int dx = kSmallReach[0], dy = kSmallReach[1];
            const int around[3][2] = {{x, y}, {x - dx, y - dy}, {x + dx, y + dy}};
            std::memcpy(points, around, sizeof points);
        }
        for (const auto& p : points) {
            const int x = std::clamp(p[0] - kBlock / 2, 0, kScreenWidth - kBlock);
            const int y = std::clamp(p[1] - kBlock / 2, 0, kScreenHeight - kBlock);
            if (!near(block(x, y), colour)) {
                return false;
            }
        }
        return true;
    }

    Rgb centre() {
        int x = kScreenWidth / 2, y = kScreenHeight / 2;
        if (followed_ > 0) {
            if (std::optional<std::pair<int, int>> middle = windowMiddle()) {
                x = std::clamp(middle->first, kBlock / 2, kScreenWidth - kBlock / 2);
                y = std::clamp(middle->second, kBlock / 2, kScreenHeight - kBlock / 2);
            }
        }
        return block(x - kBlock / 2, y - kBlock / 2);
    }

    void follow(pid_t pid) {
        followed_ = pid;
        window_ = None;
    }

    void unfollow() { follow(0); }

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
    // The middle of the followed viewer's window on the screen, looked up anew each time:
    // the window manager may still move it or change its size (a maximised start).
    std::optional<std::pair<int, int>> windowMiddle() {
        if (window_ == None) {
            window_ = clientOf(followed_);
            if (window_ == None) {
                return std::nullopt;
            }
        }
        XWindowAttributes a{};
        Window child = None;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(dpy_, window_, &a) || a.map_state != IsViewable ||
            !XTranslateCoordinates(dpy_, window_, root_, 0, 0, &x, &y, &child)) {
            window_ = None;
            return std::nullopt;
        }
        return std::make_pair(x + a.width / 2, y + a.height / 2);
    }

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
    pid_t followed_ = 0;
    Window window_ = None;
};

int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// ---- the corpus

std::string pictureName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "pic_%02d.jpg", i + 1);
    return name;
}

std::string smallName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "small_%02d.jpg", i + 1);
    return name;
}

std::string bigFolderName(int big) {
    return "files-" + std::to_string(big);
}

// Sorted by name as by number, up to 9,999,999 files.
std::string bigFileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%07d.jpg", i + 1);
    return name;
}

const char* const kSingleFolder = "single";

// Makes the pictures of `names` not there yet in `dir`, picture i of colour i, grained.
// A picture is named only once it is complete.
void generate(const fs::path& dir, const std::vector<std::string>& names, int width, int height) {
    const std::vector<Rgb> colours = pictureColours(static_cast<int>(names.size()));
    std::vector<int> missing;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        if (!fs::exists(dir / names[static_cast<std::size_t>(i)])) {
            missing.push_back(i);
        }
    }
    if (missing.empty()) {
        return;
    }
    std::printf("Generating %zu pictures of %d x %d in %s ...\n", missing.size(), width, height,
                dir.c_str());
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
            const std::string& name = names[static_cast<std::size_t>(i)];
            fs::rename(dir / (name + ".part"), dir / name);
        }
        running.clear();
    };
    for (int i : missing) {
        const Rgb& c = colours[static_cast<std::size_t>(i)];
        char colour[40];
        std::snprintf(colour, sizeof colour, "xc:rgb(%d,%d,%d)", c.r, c.g, c.b);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string& name = names[static_cast<std::size_t>(i)];
        running.emplace_back(
            spawn({"convert", "-size", size, colour, "-seed", std::to_string(i + 1), "-attenuate",
                   "0.35", "+noise", "Gaussian", "-quality", "90",
                   "jpg:" + (dir / (name + ".part")).string()}),
            i);
        if (running.size() >= parallel) {
            finish();
        }
    }
    finish();
}

// A large folder holds hard links, so a million files take the room of the small
// pictures: file i is small picture i modulo their count, and shows its colour. Its
// stamp lies beside it, so that the folder holds nothing but pictures.
void makeBigFolder(const fs::path& dir, int big) {
    const fs::path bigDir = dir / bigFolderName(big);
    const fs::path stamp = dir / (bigFolderName(big) + ".done");
    if (fs::exists(stamp)) {
        return;
    }
    std::printf("Linking %d files in %s ...\n", big, bigDir.c_str());
    std::fflush(stdout);
    fs::remove_all(bigDir);
    fs::create_directories(bigDir);
    for (int i = 0; i < big; ++i) {
        const fs::path from = dir / "small" / smallName(i % kSmallCount);
        const fs::path to = bigDir / bigFileName(i);
        if (link(from.c_str(), to.c_str()) != 0) {
            std::fprintf(stderr, "cannot link %s: %s\n", to.c_str(), std::strerror(errno));
            std::exit(2);
        }
    }
    std::ofstream(stamp) << big << "\n";
}

void makeCorpus(const fs::path& dir, int count, const std::vector<int>& bigs, bool single) {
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
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(pictureName(i));
    }
    generate(dir, names, kPictureWidth, kPictureHeight);
    if (!bigs.empty()) {
        std::vector<std::string> small;
        for (int i = 0; i < kSmallCount; ++i) {
            small.push_back(smallName(i));
        }
        fs::create_directories(dir / "small");
        generate(dir / "small", small, kSmallWidth, kSmallHeight);
        for (int big : bigs) {
            makeBigFolder(dir, big);
        }
    }
    if (single) {
        const fs::path one = dir / kSingleFolder / pictureName(0);
        if (!fs::exists(one)) {
            fs::create_directories(one.parent_path());
            fs::create_hard_link(dir / pictureName(0), one);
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

// With `inWindow` the probe follows the viewer's window (see ScreenProbe::shows); the
// caller ends that once it is done with the viewer.
Launch launch(ScreenProbe& screen, const Viewer& viewer, const fs::path& file, const Rgb& colour,
              const std::vector<Rgb>& colours, bool inWindow = false,
              int timeoutMs = kFirstPictureTimeoutMs) {
    screen.unfollow();
    waitForDesktop(screen);
    Launch l;
    const double t0 = nowMs();
    l.pid = spawn(viewer.command(file));
    if (inWindow) {
        screen.follow(l.pid);
    }
    // What the middle of the screen shows until the picture, and for how long.
    std::vector<std::pair<std::string, double>> seen;
    while (nowMs() - t0 < timeoutMs && alive(l.pid)) {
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

// One start of a viewer on a large folder's first file.
struct BigRun {
    std::optional<double> firstMs;
    long firstKb = -1;  // VmRSS at the first picture
    long laterKb = -1;  // and 5 s later
    long peakKb = -1;   // VmHWM after the steps
    std::vector<double> steps;
};

struct Result {
    std::vector<double> first;
    std::vector<double> steps[4];  // windowed back to back, windowed after a pause, full screen
    long peakKb = -1;
    long restKb = -1;
    double wakeups = -1;
    double idleCpuMs = -1;
    std::string flash;
    std::map<int, BigRun> big;  // by the folder's size
    std::optional<double> singleMs;
    std::vector<std::string> notes;
};

enum Phase { kWindowedBackToBack, kWindowedPaused, kFullBackToBack, kFullPaused };

struct Settings {
    int pictures = 40;
    int rounds = 2;
    int pauseSteps = 8;
    int pauseMs = 2000;
    std::vector<int> bigs = {20000};
    int bigSteps = 10;
    int timeoutMs = 60000;
    bool single = false;
    bool steps = true;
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

void runBig(ScreenProbe& screen, const Viewer& viewer, const Settings& s, int big, Result& result) {
    const std::vector<Rgb> colours = pictureColours(kSmallCount);
    const fs::path folder = s.corpus / bigFolderName(big);
    const std::string what = "the folder of " + std::to_string(big) + " files";
    BigRun& run = result.big[big];
    Launch l =
        launch(screen, viewer, folder / bigFileName(0), colours[0], colours, true, s.timeoutMs);
    if (!l.firstMs) {
        result.notes.push_back(what + ": the first picture did not show within " +
                               std::to_string(s.timeoutMs / 1000) + " s" +
                               (alive(l.pid) ? "" : " (the viewer ended)"));
        stopChild(l.pid);
        screen.unfollow();
        return;
    }
    run.firstMs = l.firstMs;
    run.firstKb = statusKb(l.pid, "VmRSS");
    if (!l.before.empty()) {
        result.notes.push_back(what + ": before the first picture " + l.before);
    }
    sleepMs(5000);
    run.laterKb = statusKb(l.pid, "VmRSS");
    const int steps = std::min(s.bigSteps, big - 1);
    for (int k = 1; k <= steps; ++k) {
        const double t0 = nowMs();
        screen.key(viewer.next);
        std::optional<double> ms =
            waitFor(screen, colours[static_cast<std::size_t>(k % kSmallCount)], t0, kStepTimeoutMs);
        if (!ms) {
            result.notes.push_back(what + ": file " + std::to_string(k + 1) +
                                   " did not show after its key");
            break;
        }
        run.steps.push_back(*ms);
    }
    run.peakKb = statusKb(l.pid, "VmHWM");
    stopChild(l.pid);
    screen.unfollow();
}

void runSingle(ScreenProbe& screen, const Viewer& viewer, const Settings& s,
               const std::vector<Rgb>& colours, Result& result) {
    Launch l =
        launch(screen, viewer, s.corpus / kSingleFolder / pictureName(0), colours[0], colours);
    if (l.firstMs) {
        result.singleMs = l.firstMs;
    } else {
        result.notes.push_back("the single photo never showed");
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
    const std::string pause = number(s.pauseMs / 1000.0, "%.0f s");
    const std::vector<Column> columns = {
        {"first picture", times(first), first},
        {"step, windowed, back to back", times(steps0), steps0},
        {"step, windowed, after " + pause, times(steps1), steps1},
        {"step, full screen, back to back", times(steps2), steps2},
        {"step, full screen, after " + pause, times(steps3), steps3},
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
    std::printf("\nBefore the first picture (middle of the screen, round by round):\n");
    for (const Viewer& v : viewers) {
        std::printf("  %s:", v.name.c_str());
        for (const Result& r : results.at(v.name)) {
            std::printf(" [%s]", r.flash.empty() ? "–" : r.flash.c_str());
        }
        std::printf("\n");
    }
}

void printNotes(const std::vector<Viewer>& viewers,
                const std::map<std::string, std::vector<Result>>& results) {
    for (const Viewer& v : viewers) {
        for (const Result& r : results.at(v.name)) {
            for (const std::string& n : r.notes) {
                std::printf("  %s: %s\n", v.name.c_str(), n.c_str());
            }
        }
    }
}

std::string mb(const std::vector<long>& kb) {
    std::vector<double> v;
    for (long k : kb) {
        if (k >= 0) {
            v.push_back(static_cast<double>(k) / 1024.0);
        }
    }
    return number(median(v), "%.0f");
}

// One figure for one viewer: the median over the rounds, and the range when there is one.
std::string spread(const std::vector<double>& v) {
    if (v.empty()) {
        return "–";
    }
    const double lo = *std::min_element(v.begin(), v.end());
    const double hi = *std::max_element(v.begin(), v.end());
    std::string out = ms(median(v)) + " ms";
    if (v.size() > 1) {
        out += " (" + ms(lo) + "–" + ms(hi) + ")";
    }
    return out;
}

// The large folders and the single photo: one row per figure and viewer, medians over the
// rounds. The same figures go to the summary file, when there is one, as
// "figure <tab> viewer <tab> text" lines.
void printFolders(const std::vector<Viewer>& viewers,
                  const std::map<std::string, std::vector<Result>>& results, const Settings& s,
                  const std::string& summaryPath) {
    std::ofstream summary;
    if (!summaryPath.empty()) {
        summary.open(summaryPath);
    }
    auto put = [&](const std::string& figure, const std::string& viewer, const std::string& text) {
        if (summary.is_open()) {
            summary << figure << '\t' << viewer << '\t' << text << '\n';
        }
    };
    std::map<std::string, std::map<std::string, double>> medians;  // figure, viewer
    if (!s.bigs.empty() || s.single) {
        std::printf(
            "\n| viewer | folder | exec → first picture | RSS at first picture / 5 s later | "
            "peak RSS | steps (median, max) | starts that showed |\n|---|---|---|---|---|---|---|"
            "\n");
    }
    for (const Viewer& v : viewers) {
        const std::vector<Result>& rounds = results.at(v.name);
        for (int big : s.bigs) {
            std::vector<double> first, steps;
            std::vector<long> firstKb, laterKb, peakKb;
            for (const Result& r : rounds) {
                auto it = r.big.find(big);
                if (it == r.big.end()) {
                    continue;
                }
                const BigRun& b = it->second;
                if (b.firstMs) {
                    first.push_back(*b.firstMs);
                }
                firstKb.push_back(b.firstKb);
                laterKb.push_back(b.laterKb);
                peakKb.push_back(b.peakKb);
                steps.insert(steps.end(), b.steps.begin(), b.steps.end());
            }
            const std::string n = std::to_string(big);
            const std::string rss = mb(firstKb) + " / " + mb(laterKb) + " MB";
            const std::string stepText =
                steps.empty() ? "–"
                              : ms(median(steps)) + " ms, " +
                                    ms(*std::max_element(steps.begin(), steps.end())) + " ms";
            const std::string shown =
                std::to_string(first.size()) + " of " + std::to_string(rounds.size());
            std::printf("| %s | %s files | %s | %s | %s MB | %s | %s |\n", v.name.c_str(),
                        n.c_str(), spread(first).c_str(), rss.c_str(), mb(peakKb).c_str(),
                        stepText.c_str(), shown.c_str());
            put("first " + n, v.name, first.empty() ? "none in " + shown : spread(first));
            put("rss " + n, v.name, rss);
            put("steps " + n, v.name, stepText);
            medians["first " + n][v.name] = median(first);
        }
        if (s.single) {
            std::vector<double> single;
            for (const Result& r : rounds) {
                if (r.singleMs) {
                    single.push_back(*r.singleMs);
                }
            }
            std::printf("| %s | one photo of %d x %d | %s | | | | %zu of %zu |\n", v.name.c_str(),
                        kPictureWidth, kPictureHeight, spread(single).c_str(), single.size(),
                        rounds.size());
            put("single", v.name, spread(single));
            medians["single"][v.name] = median(single);
        }
    }
    if (viewers.size() >= 2) {
        for (const auto& [figure, byViewer] : medians) {
            auto a = byViewer.find(viewers[0].name);
            auto b = byViewer.find(viewers[1].name);
            if (a != byViewer.end() && b != byViewer.end()) {
                const std::string ratio = number(a->second / b->second, "%.2f");
                std::printf("%s ÷ %s, %s: %s\n", viewers[0].name.c_str(), viewers[1].name.c_str(),
                            figure.c_str(), ratio.c_str());
                put("ratio " + figure, viewers[0].name, ratio);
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

// Starts a server that writes where to reach it, one line, to the descriptor it is given
// (its last argument, appended to the last of `argv`); that line, or it ends the bench.
std::string startAndReadLine(std::vector<std::string> argv, const char* what) {
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    argv.back() += std::to_string(fds[1]);
    spawn(argv, fds[1]);
    close(fds[1]);
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(fds[0]);
    if (line.empty()) {
        std::fprintf(stderr, "%s did not start (is it installed?)\n", what);
        stopAll();
        std::exit(2);
    }
    return line;
}

// A session bus of its own, for every viewer started after: its address goes into the
// environment they inherit.
void startSessionBus() {
    const std::string address = startAndReadLine(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address="},
        "dbus-daemon");
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

int startServer() {
    const std::string number = startAndReadLine(
        {"Xvfb", "-screen", "0",
         std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten",
         "tcp", "-noreset", "-displayfd", ""},
        "Xvfb");
    return std::atoi(number.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    fs::path program = defaultProgram();
    bool withFeh = true;
    bool withProgram = true;
    std::string summary;
    bool corpusOnly = false;
    bool sessionBus = false;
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
            s.bigs.clear();
            std::stringstream list(value());
            std::string n;
            while (std::getline(list, n, ',')) {
                const int big = std::atoi(n.c_str());
                if (big > 9999999) {
                    std::fprintf(stderr, "--big: at most 9,999,999 files\n");
                    return 2;
                }
                if (big > 0) {
                    s.bigs.push_back(big);
                }
            }
        } else if (a == "--big-steps") {
            s.bigSteps = std::max(0, std::atoi(value().c_str()));
        } else if (a == "--timeout-ms") {
            s.timeoutMs = std::max(1000, std::atoi(value().c_str()));
        } else if (a == "--single") {
            s.single = true;
        } else if (a == "--no-steps") {
            s.steps = false;
        } else if (a == "--make-corpus") {
            corpusOnly = true;
        } else if (a == "--summary") {
            summary = value();
        } else if (a == "--corpus") {
            s.corpus = value();
        } else if (a == "--program") {
            program = value();
        } else if (a == "--log") {
            g_log = value();
        } else if (a == "--session-bus") {
            sessionBus = true;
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

    makeCorpus(s.corpus, s.pictures, s.bigs, s.single);
    if (corpusOnly) {
        return 0;
    }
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
    if (sessionBus) {
        startSessionBus();
    }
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
    std::printf("D-Bus session bus: %s.\n",
                sessionBus ? "the bench's own"
                : std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr ? "the one this runs in"
                                                                     : "none");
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
            if (s.steps) {
                for (Phase p :
                     {kWindowedBackToBack, kWindowedPaused, kFullBackToBack, kFullPaused}) {
                    runPhase(screen, v, s, colours, p, r);
                }
                printRound(v.name, r);
            }
            if (s.single) {
                runSingle(screen, v, s, colours, r);
            }
            for (int big : s.bigs) {
                runBig(screen, v, s, big, r);
                const BigRun& b = r.big[big];
                std::string steps;
                for (double t : b.steps) {
                    steps += (steps.empty() ? "" : " ") + ms(t);
                }
                std::printf("  %-10s %d files: first picture %s, RSS %s / %s MB, steps [%s] ms\n",
                            v.name.c_str(), big, b.firstMs ? (ms(*b.firstMs) + " ms").c_str() : "–",
                            mb({b.firstKb}).c_str(), mb({b.laterKb}).c_str(), steps.c_str());
                std::fflush(stdout);
            }
            results[v.name].push_back(std::move(r));
        }
    }
    if (s.steps) {
        printTable(viewers, results, s);
    }
    printFolders(viewers, results, s, summary);
    std::printf("\n");
    printNotes(viewers, results);
    XCloseDisplay(dpy);
    stopAll();
    return 0;
}
