/*
 * Moves a file into a desktop trash folder by renaming it, so the chosen trash has to lie on the
 * file's own device. moveToTrash compares device numbers to pick either the home trash or one at
 * the top of the file's volume, then gives moveInto that folder and the path to record. The record
 * under info is written before the file moves into files, and it is removed again if the rename
 * fails. No state is kept between calls.
 */
#include "platform/freedesktop_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/percent_encoding.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::optional<dev_t> deviceOf(const std::string& path) {
    // lstat examines a symbolic link itself, so a link counts as being on the device that holds
    // it, not on its target's.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return st.st_dev;
}

std::string homeTrash() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An unset, empty or relative value falls through to the path under HOME.
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::string(dataHome) + "/Trash";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/Trash";
}

// The nearest existing folder at or above path: the home trash may not exist yet.
std::string existingAncestor(std::string path) {
    std::error_code ec;
    while (!path.empty() && !fs::exists(path, ec)) {
        std::size_t slash = path.rfind('/');
        // Drops the last component on each pass: /home/u/.local/share/Trash becomes
        // /home/u/.local/share, and so on. A slash at index 0, or none, gives "/", which exists
        // and ends the loop.
        path = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    }
    return path.empty() ? "/" : path;
}

// The mount point of the file system holding path: the last ancestor on its device.
std::string topDirOf(const std::string& path, dev_t device) {
    std::string top = path;
    for (;;) {
        std::size_t slash = top.rfind('/');
        std::string parent = slash == 0 ? "/" : top.substr(0, slash);
        auto parentDevice = deviceOf(parent);
        // A parent that cannot be examined ends the climb just as another device does. With a
        // volume mounted at /media/usb, /media/usb/a/b.txt climbs to /media/usb and stops, because
        // /media has a different device number.
        if (!parentDevice || *parentDevice != device || parent == top) {
            return top;
        }
        top = parent;
        if (top == "/") {
            return top;
        }
    }
}

bool makeDir(const std::string& path) {
    std::error_code ec;
    // An existing folder keeps its permissions; the 0700 below is set only on the last component
    // of a path created here.
    if (fs::is_directory(path, ec)) {
        return true;
    }
    fs::create_directories(path, ec);
    if (ec) {
        return false;
    }
    ::chmod(path.c_str(), 0700);
    return true;
}

// A trash folder of a volume: $topdir/.Trash/$uid when the administrator provides a
// sticky, non-link .Trash, otherwise $topdir/.Trash-$uid.
std::optional<std::string> volumeTrash(const std::string& top) {
    // The root becomes an empty string, so appending gives /.Trash and not //.Trash.
    const std::string base = top == "/" ? std::string() : top;
    const std::string uid = std::to_string(::getuid());
    struct stat st {};
    const std::string shared = base + "/.Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
        std::string mine = shared + "/" + uid;
        if (makeDir(mine)) {
            return mine;
        }
    }
    std::string own = base + "/.Trash-" + uid;
    if (makeDir(own)) {
        return own;
    }
    return std::nullopt;
}

std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return buffer;
}

// Claims a name in trash/info with O_EXCL, so two programs trashing at once never share
// a record, and writes the record. Returns the name used.
std::optional<std::string> writeRecord(const std::string& trash, const std::string& name,
                                       const std::string& recordedPath) {
    const std::string record = "[Trash Info]\nPath=" + percentEncodePath(recordedPath) +
                               "\nDeletionDate=" + deletionDate() + "\n";
    for (int n = 1; n < 10000; ++n) {
        std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        std::string info = trash + "/info/" + candidate + ".trashinfo";
        std::error_code ec;
        // rename would silently replace an existing file, so a name already present in files is
        // skipped even when it has no record. symlink_status makes a dangling link count as
        // present too.
        if (fs::exists(fs::symlink_status(trash + "/files/" + candidate, ec))) {
            continue;
        }
        int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            // A taken record name moves on to the next suffix: a.txt, then a.txt.2, then a.txt.3.
            // Other errors end the search.
            if (errno == EEXIST) {
                continue;
            }
            return std::nullopt;
        }
        bool ok = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        // close stands left of && so that the descriptor is released even after a failed write.
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(info.c_str());
            return std::nullopt;
        }
        return candidate;
    }
    return std::nullopt;
}

bool moveInto(const std::string& trash, const std::string& path, const std::string& recordedPath) {
    if (!makeDir(trash + "/files") || !makeDir(trash + "/info")) {
        return false;
    }
    std::string name = path.substr(path.rfind('/') + 1);
    auto claimed = writeRecord(trash, name, recordedPath);
    if (!claimed) {
        return false;
    }
    if (::rename(path.c_str(), (trash + "/files/" + *claimed).c_str()) != 0) {
        ::unlink((trash + "/info/" + *claimed + ".trashinfo").c_str());
        return false;
    }
    return true;
}

}  // namespace

void FreedesktopTrash::recycle(const std::string& path) {
    (void)moveToTrash(path);
}

bool FreedesktopTrash::moveToTrash(const std::string& given) {
    std::error_code ec;
    std::string path = fs::absolute(given, ec).lexically_normal().string();
    // Normalising keeps a trailing slash, so "/" and "dir/" are refused here; moveInto would take
    // an empty name from them.
    if (ec || path.empty() || path.back() == '/') {
        return false;
    }
    auto device = deviceOf(path);
    if (!device) {
        return false;
    }
    const std::string home = homeTrash();
    auto homeDevice = deviceOf(existingAncestor(home));
    if (homeDevice && *homeDevice == *device) {
        return moveInto(home, path, path);
    }
    // Another volume: its own trash, with the path recorded relative to its top.
    std::string top = topDirOf(path, *device);
    auto trash = volumeTrash(top);
    if (!trash) {
        return false;
    }
    // The extra 1 skips the separator: with top /media/usb, /media/usb/a/b.txt is recorded as
    // a/b.txt.
    std::string relative = top == "/" ? path.substr(1) : path.substr(top.size() + 1);
    return moveInto(*trash, path, relative);
}

}  // namespace platform
