#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

TEST(StdFileSystem, ABigFolderComesInBatchesEachNameOnceAndALinkOnlyAtTheStartOfOne) {
    // More entries than one read of the folder takes, long names and names that are not
    // UTF-8 among them, and links, whose kind takes a call of its own that may not return:
    // what was read before such a call is handed over first, so a link starts its batch.
    TempDir dir;
    std::set<std::string> expected;
    std::vector<std::string> files;
    for (int i = 0; i < 6000; ++i) {
        std::string name = "IMG_" + std::to_string(i) + (i % 7 == 0 ? ".JPG" : ".jpg");
        if (i % 500 == 0) {
            name = std::string(200, 'x') + std::to_string(i) + ".jpg";
        }
        expected.insert(name);
        files.push_back(dir.touch(name));
    }
    for (const std::string& name : {std::string("\xff\xfe.jpg"), std::string("caf\xe9.jpg")}) {
        expected.insert(name);
        dir.touch(name);
    }
    std::set<std::string> links;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "link" + std::to_string(i) + ".jpg";
        fs::create_symlink(files[static_cast<std::size_t>(i) + 1], dir.path() + "/" + name);
        links.insert(name);
        expected.insert(name);
    }
    dir.touch("other.gif");
    dir.touch(".hidden.jpg");

    std::unique_ptr<platform::DirEnumeration> entries =
        platform::StdFileSystem().enumerate(dir.path() + "/*.jpg");
    std::multiset<std::string> got;
    // next() and batches mixed: a name next() has read but not given comes in the next batch.
    for (int i = 0; i < 3; ++i) {
        std::optional<std::string> name = entries->next();
        ASSERT_TRUE(name.has_value());
        got.insert(*name);
    }
    std::size_t batches = 0;
    platform::NameBatch batch;
    while (entries->nextBatch(batch) > 0) {
        ++batches;
        for (std::size_t k = 0; k < batch.size(); ++k) {
            const std::string name(batch[k]);
            EXPECT_TRUE(k == 0 || links.count(name) == 0) << name << " inside a batch";
            got.insert(name);
        }
        batch.clear();
    }
    EXPECT_FALSE(entries->next().has_value());
    EXPECT_EQ(entries->nextBatch(batch), 0u);
    EXPECT_EQ(got, std::multiset<std::string>(expected.begin(), expected.end()));
    // Some batches hold many names: the folder is not handed over one name at a time.
    EXPECT_LT(batches, got.size() / 20);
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
