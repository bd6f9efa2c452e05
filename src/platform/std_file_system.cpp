#include "platform/std_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "forms/failure.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

unsigned char lower(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

// Iterative wildcard match with one backtrack point: linear in practice.
bool globMatch(std::string_view s, std::string_view p) {
    std::size_t si = 0, pi = 0;
    std::size_t starP = std::string_view::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && lower(p[pi]) == lower(s[si])))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starS = si;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') {
        ++pi;
    }
    return pi == p.size();
}

// A folder's entries straight from getdents64 into a large buffer: no path object per
// entry, and the names of one system call come out together. A name whose kind the
// entry does not say (a link, or a file system that gives DT_UNKNOWN) needs a stat of its
// own, a call that may not return on a mount that stops answering, so a batch ends
// before it: what was read is handed over first.
class StdDirEnumeration : public DirEnumeration {
  public:
    StdDirEnumeration(const std::string& folder, std::string pattern)
        : pattern_(std::move(pattern)) {
        fd_ = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~StdDirEnumeration() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    StdDirEnumeration(const StdDirEnumeration&) = delete;
    StdDirEnumeration& operator=(const StdDirEnumeration&) = delete;

    std::optional<std::string> next() override {
        if (given_ == pending_.size()) {
            pending_.clear();
            given_ = 0;
            if (nextBatch(pending_) == 0) {
                return std::nullopt;
            }
        }
        return std::string(pending_[given_++]);
    }

    std::size_t nextBatch(NameBatch& names) override {
        const std::size_t before = names.size();
        if (given_ < pending_.size()) {
            // What next() read and has not given yet comes first, and alone.
            names.add(pending_, given_, pending_.size() - given_);
            pending_.clear();
            given_ = 0;
            return names.size() - before;
        }
        while (fd_ >= 0) {
            if (at_ == filled_) {
                if (names.size() > before) {
                    break;  // hand these over before a call that may not return
                }
                if (!fill()) {
                    break;
                }
            }
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer_.get() + at_);
            const char* name = entry->d_name;
            if (name[0] == '.' || !matchesPattern(name, pattern_)) {
                at_ += entry->d_reclen;
                continue;
            }
            bool regular = entry->d_type == DT_REG;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                if (names.size() > before) {
                    break;  // the stat waits for the next batch
                }
                struct stat status {};
                regular = ::fstatat(fd_, name, &status, 0) == 0 && S_ISREG(status.st_mode);
            }
            at_ += entry->d_reclen;
            if (regular) {
                names.add(name);
            }
        }
        return names.size() - before;
    }

  private:
    // Reads the next entries; false at the end of the folder or when it fails midway,
    // which ends the enumeration with what was found.
    bool fill() {
        if (!buffer_) {
            buffer_ = std::make_unique<char[]>(kBufferBytes);
        }
        ssize_t got;
        do {
            got = ::getdents64(fd_, buffer_.get(), kBufferBytes);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        at_ = 0;
        filled_ = static_cast<std::size_t>(got);
        return true;
    }

    static constexpr std::size_t kBufferBytes = 128 * 1024;
    std::string pattern_;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    NameBatch pending_;  // a batch being given out by next()
    std::size_t given_ = 0;
};

}  // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*") {
        return true;
    }
    return globMatch(name, pattern);
}

std::string StdFileSystem::currentDirectory() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    if (ec) {
        throw forms::Failure("current directory: " + ec.message());
    }
    return p.native();
}

void StdFileSystem::setCurrentDirectory(const std::string& path) {
    std::error_code ec;
    fs::current_path(path, ec);
    if (ec) {
        throw forms::Failure("cannot enter " + path + ": " + ec.message());
    }
}

std::unique_ptr<DirEnumeration> StdFileSystem::enumerate(const std::string& spec) {
    std::size_t slash = spec.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : spec.substr(0, slash);
    std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
    return std::make_unique<StdDirEnumeration>(folder, pattern);
}

bool StdFileSystem::isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && !ec;
}

bool StdFileSystem::isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && !ec;
}

namespace {

RemovalRefusal refusalOf(const std::error_code& ec) {
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
        ec == std::errc::read_only_file_system || ec == std::errc::device_or_resource_busy ||
        ec == std::errc::text_file_busy) {
        return RemovalRefusal::NotAllowed;
    }
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
        return RemovalRefusal::Missing;
    }
    if (ec == std::errc::filename_too_long) {
        return RemovalRefusal::NameTooLong;
    }
    return RemovalRefusal::Other;
}

}  // namespace

void StdFileSystem::deleteFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::is_regular_file(status) && !fs::is_symlink(status)) {
        // Gone, or something else has taken the name: only a file is ever deleted.
        throw RemovalFailure(ec ? refusalOf(ec) : RemovalRefusal::Missing, "not a file: " + path);
    }
    if (!fs::remove(path, ec) || ec) {
        throw RemovalFailure(ec ? refusalOf(ec) : RemovalRefusal::Missing,
                             "cannot delete " + path + ": " + ec.message());
    }
}

}  // namespace platform
