#include "qt/gio_trash.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/trash_record.h"
#include "qt/patiently.h"

namespace qtui {

namespace fs = std::filesystem;

namespace {

// A record is a file of the trash: read no more of it than a record can need.
constexpr std::size_t kRecordLimit = 64 * 1024;

// GIO is opened at the first file trashed, not linked: with what it brings (GObject,
// libmount, libblkid, libselinux, libffi) it costs every start of the program 1.5 ms of
// loading, and most starts trash nothing. GLib itself is the toolkit's already.
struct Gio {
    GQuark (*ioErrorQuark)();
    GFile* (*fileNewForPath)(const char*);
    gboolean (*fileTrash)(GFile*, GCancellable*, GError**);
    void (*objectUnref)(gpointer);
};

template <typename F>
bool resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// The library, or nothing with the reason in `why` when it cannot be had. Opened once,
// by whichever thread asks first; never closed.
const Gio* gio(std::string* why) {
    static std::string failure;
    static const Gio* const loaded = []() -> const Gio* {
        void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* error = dlerror();
            failure = error != nullptr ? error : "libgio-2.0.so.0 could not be opened";
            return nullptr;
        }
        static Gio functions;
        if (!resolve(library, "g_io_error_quark", functions.ioErrorQuark) ||
            !resolve(library, "g_file_new_for_path", functions.fileNewForPath) ||
            !resolve(library, "g_file_trash", functions.fileTrash) ||
            !resolve(library, "g_object_unref", functions.objectUnref)) {
            failure = "libgio-2.0.so.0 lacks a function of the trash";
            return nullptr;
        }
        return &functions;
    }();
    if (loaded == nullptr && why != nullptr) {
        *why = failure;
    }
    return loaded;
}

platform::RemovalRefusal refusalOf(const Gio& library, const GError* error) {
    using platform::RemovalRefusal;
    if (error == nullptr || error->domain != library.ioErrorQuark()) {
        return RemovalRefusal::Other;
    }
    switch (error->code) {
        case G_IO_ERROR_NOT_SUPPORTED:
            // No trash on this mount (a tmpfs, a system mount) or none could be made.
            return RemovalRefusal::NoTrash;
        case G_IO_ERROR_PERMISSION_DENIED:
        case G_IO_ERROR_READ_ONLY:
        case G_IO_ERROR_BUSY:
            return RemovalRefusal::NotAllowed;
        case G_IO_ERROR_NOT_FOUND:
        case G_IO_ERROR_IS_DIRECTORY:
            return RemovalRefusal::Missing;
        case G_IO_ERROR_FILENAME_TOO_LONG:
        case G_IO_ERROR_INVALID_FILENAME:
            return RemovalRefusal::NameTooLong;
        default:
            return RemovalRefusal::Other;
    }
}

bool lexists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> readRecord(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st;
    std::optional<std::string> text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string content(kRecordLimit, '\0');
        std::size_t got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
            if (got == content.size()) {
                break;
            }
        }
        content.resize(got);
        text = std::move(content);
    }
    ::close(fd);
    return text;
}

// One trash folder GIO may put a file of this path into, with the folder its records'
// relative paths start from (empty for the home trash, whose records hold absolute paths).
struct TrashFolder {
    std::string root;
    std::string top;
};

// The folder of the mount the path lies on: its highest ancestor on the same device.
std::string topDirOf(const std::string& path) {
    fs::path dir = fs::path(path).parent_path();
    struct stat st;
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0) {
        return {};
    }
    const dev_t device = st.st_dev;
    while (dir.has_parent_path() && dir.parent_path() != dir) {
        struct stat up;
        if (::stat(dir.parent_path().c_str(), &up) != 0 || up.st_dev != device) {
            break;
        }
        dir = dir.parent_path();
    }
    return dir.string();
}

std::vector<TrashFolder> trashFoldersFor(const std::string& path) {
    std::vector<TrashFolder> folders;
    folders.push_back({std::string(g_get_user_data_dir()) + "/Trash", {}});
    const std::string top = topDirOf(path);
    if (!top.empty()) {
        const std::string base = top == "/" ? std::string() : top;
        const std::string uid = std::to_string(::getuid());
        folders.push_back({base + "/.Trash/" + uid, top});
        folders.push_back({base + "/.Trash-" + uid, top});
    }
    return folders;
}

// The name GIO gives the id-th try of a trashed file's entry: the name itself first,
// then "stem.2.rest", "stem.3.rest", ...
std::string entryName(const std::string& base, int id) {
    if (id == 1) {
        return base;
    }
    const std::size_t dot = base.find('.');
    if (dot == std::string::npos) {
        return base + "." + std::to_string(id);
    }
    return base.substr(0, dot) + "." + std::to_string(id) + base.substr(dot);
}

// The first free entry name of each trash folder, before the file goes: where GIO will
// write its record there.
constexpr int kTries = 1000;

std::vector<std::string> freeEntryNames(const std::vector<TrashFolder>& folders,
                                        const std::string& base) {
    std::vector<std::string> names;
    for (const TrashFolder& folder : folders) {
        std::string free;
        for (int id = 1; id <= kTries; ++id) {
            const std::string name = entryName(base, id);
            if (!lexists(folder.root + "/info/" + name + ".trashinfo")) {
                free = name;
                break;
            }
        }
        names.push_back(free);
    }
    return names;
}

std::string lexicallyNormal(const std::string& path) {
    return fs::path(path).lexically_normal().string();
}

// The record's path made absolute, when it names `original`.
std::optional<std::string> recordedPath(const TrashFolder& folder, const std::string& infoPath) {
    const std::optional<std::string> record = readRecord(infoPath);
    if (!record) {
        return std::nullopt;
    }
    std::optional<std::string> path = platform::trashInfoPath(*record);
    if (!path) {
        return std::nullopt;
    }
    if (path->front() != '/') {
        if (folder.top.empty()) {
            return std::nullopt;  // the home trash records absolute paths only
        }
        *path = (folder.top == "/" ? std::string() : folder.top) + "/" + *path;
    }
    return lexicallyNormal(*path);
}

platform::TrashedFile entryAt(const TrashFolder& folder, const std::string& name,
                              const std::string& original) {
    platform::TrashedFile file;
    file.originalPath = original;
    file.filePath = folder.root + "/files/" + name;
    file.infoPath = folder.root + "/info/" + name + ".trashinfo";
    return file;
}

// Where GIO put the file: the free name each folder had, or else the newest record of
// the folders that names the path.
platform::TrashedFile findEntry(const std::vector<TrashFolder>& folders,
                                const std::vector<std::string>& freeNames,
                                const std::string& original) {
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (freeNames[i].empty()) {
            continue;
        }
        platform::TrashedFile file = entryAt(folders[i], freeNames[i], original);
        if (recordedPath(folders[i], file.infoPath) == original && lexists(file.filePath)) {
            return file;
        }
    }
    platform::TrashedFile newest;
    struct timespec newestTime {};
    for (const TrashFolder& folder : folders) {
        const std::string infoDir = folder.root + "/info";
        DIR* dir = ::opendir(infoDir.c_str());
        if (dir == nullptr) {
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const std::string suffix = ".trashinfo";
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            const std::string infoPath = infoDir + "/" + name;
            struct stat st;
            if (::lstat(infoPath.c_str(), &st) != 0 ||
                (st.st_mtim.tv_sec < newestTime.tv_sec ||
                 (st.st_mtim.tv_sec == newestTime.tv_sec &&
                  st.st_mtim.tv_nsec <= newestTime.tv_nsec))) {
                continue;
            }
            if (recordedPath(folder, infoPath) != original) {
                continue;
            }
            platform::TrashedFile file =
                entryAt(folder, name.substr(0, name.size() - suffix.size()), original);
            if (lexists(file.filePath)) {
                newest = file;
                newestTime = st.st_mtim;
            }
        }
        ::closedir(dir);
    }
    return newest;
}

}  // namespace

GioTrash::Outcome GioTrash::trashNow(const std::string& path) {
    Outcome outcome;
    if (path.empty()) {
        outcome.reason = platform::RemovalRefusal::Missing;
        return outcome;
    }
    const Gio* library = gio(&outcome.message);
    if (library == nullptr) {
        // Not trashed, and so left where it is.
        return outcome;
    }
    std::error_code ec;
    const std::string original = lexicallyNormal(fs::absolute(path, ec).string());
    const std::vector<TrashFolder> folders = trashFoldersFor(original);
    const std::vector<std::string> freeNames =
        freeEntryNames(folders, fs::path(original).filename().string());

    // The path's bytes as the file system has them, UTF-8 or not.
    GFile* file = library->fileNewForPath(path.c_str());
    GError* error = nullptr;
    outcome.trashed = library->fileTrash(file, nullptr, &error) != FALSE;
    if (error != nullptr) {
        outcome.reason = refusalOf(*library, error);
        outcome.message = error->message != nullptr ? error->message : "";
        g_error_free(error);
    }
    library->objectUnref(file);
    if (outcome.trashed) {
        outcome.where = findEntry(folders, freeNames, original);
    }
    return outcome;
}

void GioTrash::restoreNow(const platform::TrashedFile& file) {
    using platform::RestoreFailure;
    using platform::RestoreRefusal;
    const std::string what = "cannot restore " + file.originalPath;
    // The record is read again: it says where the file goes back to.
    const std::optional<std::string> record = readRecord(file.infoPath);
    const std::optional<std::string> recorded =
        record ? platform::trashInfoPath(*record) : std::nullopt;
    if (!file.known() || !recorded || !lexists(file.filePath)) {
        throw RestoreFailure(RestoreRefusal::NotInTrash, what);
    }
    const std::string target = file.originalPath;
    struct stat folder;
    const std::string parent = fs::path(target).parent_path().string();
    if (::stat(parent.empty() ? "/" : parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        throw RestoreFailure(RestoreRefusal::FolderMissing, what);
    }

    auto refusalOfErrno = [](int e) {
        switch (e) {
            case EEXIST:
            case ENOTEMPTY:
                return RestoreRefusal::Occupied;
            case EACCES:
            case EPERM:
            case EROFS:
            case EBUSY:
                return RestoreRefusal::NotAllowed;
            case ENOENT:
                return RestoreRefusal::NotInTrash;
            default:
                return RestoreRefusal::Other;
        }
    };
    // Never over anything that has taken the name: the kernel refuses the rename when the
    // name is taken, or, where the file system cannot say so, a hard link does.
    if (::renameat2(AT_FDCWD, file.filePath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) !=
        0) {
        const int renameError = errno;
        if (renameError != EINVAL && renameError != ENOSYS) {
            throw RestoreFailure(refusalOfErrno(renameError), what);
        }
        if (::link(file.filePath.c_str(), target.c_str()) != 0) {
            throw RestoreFailure(refusalOfErrno(errno), what);
        }
        ::unlink(file.filePath.c_str());
    }
    // The file is back; a record left behind would only list a file that is not there.
    ::unlink(file.infoPath.c_str());
}

platform::TrashedFile GioTrash::recycle(const std::string& path) {
    const Outcome outcome = patiently<Outcome>([path] { return trashNow(path); }, patience_,
                                               [&] {
                                                   throw platform::RemovalFailure(
                                                       platform::RemovalRefusal::NoAnswer,
                                                       "the file system did not answer: " + path);
                                               });
    if (!outcome.trashed) {
        throw platform::RemovalFailure(outcome.reason,
                                       "cannot trash " + path + ": " + outcome.message);
    }
    return outcome.where;
}

void GioTrash::restore(const platform::TrashedFile& file) {
    // A refusal crosses the thread through the future and is thrown here.
    patiently<void>([file] { restoreNow(file); }, patience_,
                    [&] {
                        throw platform::RestoreFailure(
                            platform::RestoreRefusal::NoAnswer,
                            "the file system did not answer: " + file.filePath);
                    });
}

}  // namespace qtui
