#include "platform/std_file_system.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "forms/failure.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

unsigned char lower(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

// Iterative wildcard match with one backtrack point: linear in practice.
bool globMatch(const std::string& s, const std::string& p) {
    std::size_t si = 0, pi = 0;
    std::size_t starP = std::string::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && lower(p[pi]) == lower(s[si])))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starS = si;
        } else if (starP != std::string::npos) {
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

class StdDirEnumeration : public DirEnumeration {
  public:
    StdDirEnumeration(const std::string& folder, std::string pattern)
        : pattern_(std::move(pattern)) {
        std::error_code ec;
        it_ = fs::directory_iterator(folder.empty() ? std::string("/") : folder, ec);
        if (ec) {
            it_ = fs::directory_iterator();
        }
    }

    std::optional<std::string> next() override {
        std::error_code ec;
        while (it_ != fs::directory_iterator()) {
            const fs::directory_entry& entry = *it_;
            std::string name = entry.path().filename().native();
            bool regular = entry.is_regular_file(ec) && !ec;
            it_.increment(ec);
            if (ec) {
                // A folder that fails midway ends the enumeration; what was found stays.
                it_ = fs::directory_iterator();
            }
            if (regular && !name.empty() && name[0] != '.' && matchesPattern(name, pattern_)) {
                return name;
            }
        }
        return std::nullopt;
    }

  private:
    std::string pattern_;
    fs::directory_iterator it_;
};

}  // namespace

bool matchesPattern(const std::string& name, const std::string& pattern) {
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
