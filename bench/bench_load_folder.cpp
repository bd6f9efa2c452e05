// Loads folders of 32,767 and 100,000 empty files named like pictures through
// LoadFolder on the real file system, and prints the time and the peak memory.
//
//   make build && ./build/bench/bench_load_folder [count ...]
//
// The folders are created under $TMPDIR (or /tmp) and removed afterwards; creating them
// is not part of the measured time.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mainwindow/form1.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"

namespace {

// The smallest outside world LoadFolder runs in: nothing is drawn, events are not pumped
// anywhere but here.
struct QuietMessages : platform::MessageBox {
    platform::MessageAnswer show(const platform::MessageRequest& r) override {
        std::fprintf(stderr, "message: %s\n", r.text.c_str());
        return platform::MessageAnswer::Ok;
    }
};
struct CountingPump : platform::EventPump {
    void processEvents() override { ++calls; }
    long calls = 0;
};
struct NoDialog : platform::FileDialog {
    platform::FileDialogResult openFile(const platform::FileDialogRequest&) override { return {}; }
};
struct NoTrash : platform::Trash {
    void recycle(const std::string&) override {}
};
struct NoScheduler : platform::Scheduler {
    void attach(forms::Timer&) override {}
    void detach(forms::Timer&) override {}
};
struct FixedScreen : platform::Screen {
    int widthTwips() override { return 1920 * 15; }
    int heightTwips() override { return 1080 * 15; }
};
struct DotLocale : platform::Locale {
    std::string decimalSeparator() override { return "."; }
};
struct BlankEngine : browserview::Engine, browserview::Document {
    struct Body : browserview::Element {
        std::string html;
        std::string innerHTML() const override { return html; }
        void setInnerHTML(const std::string& h) override { html = h; }
        std::optional<std::string> value() const override { return std::nullopt; }
    } body;
    void navigate(const std::string&) override {}
    int readyState() override { return browserview::kReadyStateComplete; }
    browserview::Document& document() override { return *this; }
    browserview::Element& activeElement() override { return body; }
    browserview::ImageElement* image(int) override { return nullptr; }
    long long bodyScrollHeight() override { return 0; }
    void setBodyContentEditable(bool) override {}
    void scrollTo(int, int) override {}
    std::string bgColor() override { return {}; }
    void setBgColor(const std::string&) override {}
};
struct HeadlessWindows : platform::WindowSystem {
    std::vector<std::unique_ptr<BlankEngine>> engines;
    void attach(forms::Window& w) override {
        for (forms::Control* c : w.controls()) {
            if (c->kind() == forms::Kind::BrowserView) {
                engines.push_back(std::make_unique<BlankEngine>());
                static_cast<browserview::BrowserView*>(c)->setEngine(engines.back().get());
            }
        }
        w.hostResized(1920, 1040);
    }
    void detach(forms::Window&) override {}
    void quit() override {}
};

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void run(long count) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("quadrivo-bench-" + std::to_string(count));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (long i = 0; i < count; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "IMG_%06ld.%s", i, i % 10 == 0 ? "JPG" : "jpg");
        std::ofstream(folder / name).flush();
    }

    platform::StdFileSystem files;
    NoTrash trash;
    NoDialog dialog;
    QuietMessages messages;
    CountingPump pump;
    platform::SteadyClock clock;
    NoScheduler scheduler;
    FixedScreen screen;
    DotLocale locale;
    HeadlessWindows windows;
    platform::Platform p{files, trash,     dialog, messages, pump,
                         clock, scheduler, screen, locale,   windows};

    quadrivo::Form1 form(p);
    form.start();
    const long rssBefore = peakRssKb();
    const std::string target = (folder / "IMG_000001.jpg").string();
    form.FolderPath = folder.string();
    form.FilePattern = "/*.*";
    form.TargetPath = target;
    form.DoveShow.setText(target);

    auto t0 = std::chrono::steady_clock::now();
    form.LoadFolder();
    auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();

    std::printf(
        "%7ld files: LoadFolder %8.1f ms  Tot=%lld Att=%lld  page %zu bytes  "
        "events let run %ld times  peak RSS %ld MB (+%ld MB during the load)\n",
        count, ms, static_cast<long long>(form.ShowTot), static_cast<long long>(form.ShowAtt),
        form.ThumbsList.text().size(), pump.calls, peakRssKb() / 1024,
        (peakRssKb() - rssBefore) / 1024);
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(std::atol(argv[i]));
    }
    if (counts.empty()) {
        counts = {32767, 100000};
    }
    for (long c : counts) {
        run(c);
    }
    return 0;
}
