#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/failure.h"
#include "platform/freedesktop_trash.h"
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

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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
    EXPECT_THROW(files.deleteFile(file), forms::Failure);
    EXPECT_THROW(files.deleteFile(dir.path()), forms::Failure);
    EXPECT_THROW(files.setCurrentDirectory(dir.path() + "/nothere"), forms::Failure);
    files.setCurrentDirectory(dir.path());
    EXPECT_EQ(files.currentDirectory(), dir.path());
}

class TrashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        saved = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_DATA_HOME", (data.path() + "/share").c_str(), 1);
    }
    void TearDown() override {
        if (saved) {
            setenv("XDG_DATA_HOME", saved->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }
    TempDir data;
    TempDir pictures;
    std::optional<std::string> saved;
};

TEST_F(TrashTest, MovesTheFileWithARecordAFileManagerCanRestoreFrom) {
    platform::FreedesktopTrash trash;
    std::string first = pictures.touch("al mare.jpg");
    std::string second = pictures.touch("sub/al mare.jpg");
    ASSERT_TRUE(trash.moveToTrash(first));
    ASSERT_TRUE(trash.moveToTrash(second));

    const std::string t = data.path() + "/share/Trash";
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(t + "/files/al mare.jpg"));
    EXPECT_TRUE(fs::exists(t + "/files/al mare.jpg.2"));  // a second file of the same name
    std::string info = readFile(t + "/info/al mare.jpg.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    std::string encoded = first;
    encoded.replace(encoded.find(' '), 1, "%20");
    EXPECT_NE(info.find("Path=" + encoded + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
    EXPECT_NE(readFile(t + "/info/al mare.jpg.2.trashinfo").find("/sub/al%20mare.jpg"),
              std::string::npos);
}

TEST_F(TrashTest, AFileThatCannotBeMovedLeavesNoRecordAndNothingIsThrown) {
    platform::FreedesktopTrash trash;
    EXPECT_FALSE(trash.moveToTrash(pictures.path() + "/missing.jpg"));
    trash.recycle(pictures.path() + "/missing.jpg");
    const std::string info = data.path() + "/share/Trash/info";
    EXPECT_TRUE(!fs::exists(info) || fs::is_empty(info));
}
