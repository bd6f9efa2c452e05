// Loads folders of 32,767 and 100,000 empty files named like pictures through
// LoadFolder on the real file system, and prints the time and the peak memory.
//
//   make build && ./build/bench/bench_load_folder [--long-names] [--rounds N] [count ...]
//
// --long-names: names as phones write them (PXL_20240101_000000001.jpg, 26 bytes), longer
// than a string holds without an allocation of its own; otherwise IMG_000001.jpg.
// --rounds N (1): loads of each folder, one after the other, in fresh windows.
//
// The folders are created under $TMPDIR (or /tmp) and removed afterwards; creating them
// is not part of the measured time.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mainwindow/form1.h"
#include "platform/steady_clock.h"
#include "support/doubles.h"

namespace {

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

bool longNames = false;

void run(long count, int rounds) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("quadrivo-bench-" + std::to_string(count));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (long i = 0; i < count; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, longNames ? "PXL_20240101_%09ld.%s" : "IMG_%06ld.%s", i,
                      i % 10 == 0 ? "JPG" : "jpg");
        std::ofstream(folder / name).flush();
    }

    for (int round = 0; round < rounds; ++round) {
        // The test doubles stand in for the windows, views and dialogs; the file system and
        // the clock are the real ones.
        testing_support::TestPlatform tp;
        platform::SteadyClock clock;
        platform::Platform p{tp.files, tp.trash,     tp.fileDialog, tp.messages, tp.loop,
                             clock,    tp.scheduler, tp.screen,     tp.locale,   tp.windows};

        quadrivo::Form1 form(p);
        form.start();
        const long rssBefore = peakRssKb();
        char first[40];
        std::snprintf(first, sizeof first, longNames ? "PXL_20240101_%09d.jpg" : "IMG_%06d.jpg", 1);
        const std::string target = (folder / first).string();
        form.showList.FolderPath = folder.string();
        form.showList.FilePattern = "/*.*";
        form.showList.TargetPath = target;
        form.DoveShow.setText(target);

        auto t0 = std::chrono::steady_clock::now();
        form.showList.LoadFolder();
        auto t1 = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const long rssLoaded = peakRssKb();

        // The strip's page text is made when first read (the strip shown): timed apart.
        auto t2 = std::chrono::steady_clock::now();
        const std::size_t pageBytes = form.ThumbsList.text().size();
        auto t3 = std::chrono::steady_clock::now();
        const double pageMs = std::chrono::duration<double, std::milli>(t3 - t2).count();

        std::printf(
            "%7ld files: LoadFolder %8.1f ms  Tot=%lld Att=%lld  events let run %ld times  "
            "peak RSS %ld MB (+%ld MB during the load)\n"
            "               strip page made on first read: %zu bytes in %.1f ms, peak RSS %ld MB\n",
            count, ms, static_cast<long long>(form.showList.ShowTot()),
            static_cast<long long>(form.showList.ShowAtt()),
            static_cast<long>(tp.loop.processCalls()), rssLoaded / 1024,
            (rssLoaded - rssBefore) / 1024, pageBytes, pageMs, peakRssKb() / 1024);
    }
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    int rounds = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--long-names") {
            longNames = true;
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            counts.push_back(std::atol(argv[i]));
        }
    }
    if (counts.empty()) {
        counts = {32767, 100000};
    }
    for (long c : counts) {
        run(c, rounds);
    }
    return 0;
}
