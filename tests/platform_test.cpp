#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "forms/failure.h"
#include "platform/std_file_system.h"
#include "support/doubles.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {
std::vector<std::string> enumerateAll(platform::FileSystem& files, const std::string& spec) {
    std::vector<std::string> names;
    auto e = files.enumerate(spec);
    while (auto n = e->next()) {
        names.push_back(*n);
    }
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST(StdFileSystem, EnumeratesRegularFilesMatchingCaseInsensitively) {
    TempDir dir;
    for (const char* n : {"a.jpg", "X.JPG", "b.JpG", "c.gif", "noext", ".hidden.jpg", "d.jpeg"}) {
        dir.touch(n);
    }
    dir.mkdir("folder.jpg");
    fs::create_symlink(dir.path() + "/a.jpg", dir.path() + "/link.jpg");
    fs::create_symlink(dir.path() + "/missing", dir.path() + "/dangling.jpg");
    fs::create_symlink(dir.path() + "/folder.jpg", dir.path() + "/tofolder.jpg");
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe.jpg").c_str(), 0600), 0);
    platform::StdFileSystem files;

    EXPECT_EQ(enumerateAll(files, dir.path() + "/*.jpg"),
              (std::vector<std::string>{"X.JPG", "a.jpg", "b.JpG", "link.jpg"}));
    EXPECT_EQ(enumerateAll(files, dir.path() + "/*.*"),
              (std::vector<std::string>{"X.JPG", "a.jpg", "b.JpG", "c.gif", "d.jpeg", "link.jpg",
                                        "noext"}));
    EXPECT_TRUE(enumerateAll(files, dir.path() + "/nothere/*.*").empty());
}

TEST(StdFileSystem, PatternsAndFileOperations) {
    EXPECT_TRUE(platform::matchesPattern("IMG_0001.JPG", "*.jpg"));
    EXPECT_TRUE(platform::matchesPattern("a.b.gif", "*.gif"));
    EXPECT_FALSE(platform::matchesPattern("a.jpeg", "*.jpg"));
    EXPECT_TRUE(platform::matchesPattern("x", "?"));
    EXPECT_FALSE(platform::matchesPattern("xy", "?"));

    TempDir dir;
    platform::StdFileSystem files;
    std::string file = dir.touch("gone.jpg");
    EXPECT_TRUE(files.isRegularFile(file));
    EXPECT_FALSE(files.isRegularFile(dir.path()));
    files.deleteFile(file);
    EXPECT_FALSE(fs::exists(file));
    // A refusal says why, for the message that tells the user.
    for (const std::string& refused : {file, dir.path()}) {
        SCOPED_TRACE(refused);
        try {
            files.deleteFile(refused);
            ADD_FAILURE() << "deleted";
        } catch (const platform::RemovalFailure& failure) {
            EXPECT_EQ(failure.reason(), platform::RemovalRefusal::Missing);
        }
    }
    EXPECT_TRUE(fs::is_directory(dir.path()));
    EXPECT_THROW(files.setCurrentDirectory(dir.path() + "/nothere"), forms::Failure);
    files.setCurrentDirectory(dir.path());
    EXPECT_EQ(files.currentDirectory(), dir.path());
}
