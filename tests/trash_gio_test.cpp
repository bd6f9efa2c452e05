// The desktop trash through GIO, on real files in a home of the test's own. GIO reads
// HOME and XDG_DATA_HOME once per process, so each case trashes in a child process that
// gets a fresh home before its first use of GIO; this process only looks at the result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "browserview/file_url.h"
#include "mainwindow/form1.h"
#include "qt/gio_trash.h"
#include "support/doubles.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

// A home of the test's own: home/ exists and is empty, as on a fresh account, so
// home/.local/share does not exist yet; pictures/ lies on the same file system; cwd/ is
// the children's current directory.
class FreshHome : public ::testing::Test {
  protected:
    void SetUp() override {
        home = root.path() + "/home";
        dataHome = home + "/.local/share";
        pictures = root.path() + "/pictures";
        cwd = root.path() + "/cwd";
        fs::create_directories(home);
        fs::create_directories(pictures);
        fs::create_directories(cwd);
    }

    // Runs body in a child process whose HOME (and XDG_DATA_HOME, unless empty) point
    // into the test's home; the child's exit code is body's answer.
    int inChild(const std::function<int()>& body, const std::string& xdgDataHome) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("HOME", home.c_str(), 1);
            if (xdgDataHome.empty()) {
                ::unsetenv("XDG_DATA_HOME");
            } else {
                ::setenv("XDG_DATA_HOME", xdgDataHome.c_str(), 1);
            }
            int rc = ::chdir(cwd.c_str()) == 0 ? body() : 100;
            ::_exit(rc);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
    }

    std::string picture(const std::string& name, const std::string& content = "jpeg") {
        const std::string path = pictures + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        writeFile(path, content);
        return path;
    }

    // What trash-list (trash-cli, which reads the trash folders itself) lists for the
    // test's home.
    std::string trashList() {
        const std::string command =
            "HOME='" + home + "' XDG_DATA_HOME='" + dataHome + "' trash-list 2>/dev/null";
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) {
                out.append(buffer, n);
            }
            ::pclose(p);
        }
        return out;
    }

    testing_support::TempDir root;
    std::string home, dataHome, pictures, cwd;
};

TEST_F(FreshHome, FilesLandInTheHomeTrashWithTheirRecords) {
    ASSERT_FALSE(fs::exists(home + "/.local"));
    const std::vector<std::string> names = {"al mare.jpg", "100%.jpg", "\xe9t\xe9.jpg"};
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back(picture(name, "content of " + name));
    }
    // The same name from another folder gets a name of its own in the trash.
    paths.push_back(picture("altra/al mare.jpg", "the other one"));

    ASSERT_EQ(inChild(
                  [&] {
                      qtui::GioTrash trash;
                      for (const std::string& p : paths) {
                          trash.recycle(p);
                      }
                      return 0;
                  },
                  dataHome),
              0);

    const std::string trash = dataHome + "/Trash";
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::regex date(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)");
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_FALSE(fs::exists(paths[i]));
        EXPECT_EQ(readFile(trash + "/files/" + names[i]), "content of " + names[i]);
        const std::string info = readFile(trash + "/info/" + names[i] + ".trashinfo");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(
            info, m, std::regex("\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=([^\n]*)\n")))
            << info;
        // The recorded path, escapes decoded, is the file's path byte for byte.
        EXPECT_EQ(browserview::pathFromFileUrl("file://" + m[1].str()), paths[i]);
        EXPECT_TRUE(std::regex_match(m[2].str(), date)) << m[2].str();
    }
    EXPECT_FALSE(fs::exists(paths[3]));
    EXPECT_EQ(entriesOf(trash + "/files").size(), 4u);
    EXPECT_EQ(entriesOf(trash + "/info").size(), 4u);
    // Nothing appears where the program happens to stand.
    EXPECT_TRUE(entriesOf(cwd).empty());

    const std::string listed = trashList();
    ASSERT_FALSE(listed.empty()) << "trash-list (trash-cli) is needed: scripts/setup-deps.sh";
    EXPECT_NE(listed.find(" " + paths[0] + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(" " + paths[3] + "\n"), std::string::npos) << listed;
}

TEST_F(FreshHome, WithoutXdgDataHomeTheTrashIsUnderTheHome) {
    const std::string path = picture("mare.jpg");
    ASSERT_EQ(inChild([&] { return qtui::GioTrash::trashNow(path).trashed ? 0 : 1; }, ""), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/files/mare.jpg"));
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/info/mare.jpg.trashinfo"));
    EXPECT_TRUE(entriesOf(cwd).empty());
}

TEST_F(FreshHome, AFileThatCannotBeTrashedStaysAndTheRefusalSaysWhy) {
    // A trash that cannot be made (its parent is a file) and a file that is not there:
    // each fails towards the caller, and nothing is deleted instead.
    const std::string blocker = root.path() + "/not-a-folder";
    writeFile(blocker, "x");
    const std::string kept = picture("kept.jpg", "still here");
    const std::string missing = pictures + "/missing.jpg";
    ASSERT_EQ(
        inChild(
            [&] {
                qtui::GioTrash trash;
                int refused = 0;
                for (const std::string& p : {kept, missing, std::string()}) {
                    try {
                        trash.recycle(p);
                    } catch (const platform::RemovalFailure& failure) {
                        ++refused;
                        if (p == missing && failure.reason() != platform::RemovalRefusal::Missing) {
                            return 2;
                        }
                    }
                }
                return refused == 3 ? 0 : 1;
            },
            blocker + "/share"),
        0);
    EXPECT_EQ(readFile(kept), "still here");
    EXPECT_EQ(readFile(blocker), "x");
    EXPECT_TRUE(entriesOf(cwd).empty());
    EXPECT_FALSE(fs::exists(home + "/.local"));
}

// The program of a test's child on the real trash and file system, with the doubles'
// dialogs and message boxes.
struct DesktopProgram {
    testing_support::TestPlatform tp;
    qtui::GioTrash trash;
    platform::Platform desktop{tp.files, trash,        tp.fileDialog, tp.messages, tp.loop,
                               tp.clock, tp.scheduler, tp.screen,     tp.locale,   tp.windows};
    quadrivo::Form1 form{desktop};

    explicit DesktopProgram(const std::string& chosen) {
        form.start();
        tp.loop.runAll();
        tp.fileDialog.willChoose(chosen, 1);
        form.menuFileScegli_Click();
        tp.loop.runAll();
    }
    void key(char k) {
        form.hostKeyDown(k, 0);
        tp.loop.runAll();
    }
    void undo() {
        form.menuAnnulla.userClick();
        tp.loop.runAll();
    }
    std::vector<std::string> show() const { return form.DoveShow.items().items(); }
    std::vector<std::string> names() { return form.form2().ListSI.items().items(); }
};

TEST_F(FreshHome, ZUnderTheTrashRuleTrashesTheCurrentPictureOfTheProgram) {
    const std::string first = picture("al mare.jpg");
    const std::string second = picture("bosco.jpg");
    ASSERT_EQ(
        inChild(
            [&] {
                DesktopProgram p(first);
                quadrivo::Form1& form = p.form;
                testing_support::TestPlatform& tp = p.tp;
                if (form.showList.ShowTot() != 2 || !form.menuBin.checked()) {
                    return 3;
                }
                form.hostKeyDown('Z', 0);
                const bool asked = !tp.messages.shown.empty();
                return form.showList.ShowTot() == 1 && form.DoveShow.text() == second && !asked ? 0
                                                                                                : 4;
            },
            dataHome),
        0);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/files/al mare.jpg"));
    EXPECT_NE(readFile(dataHome + "/Trash/info/al mare.jpg.trashinfo").find("\nDeletionDate="),
              std::string::npos);
    EXPECT_TRUE(entriesOf(cwd).empty());
    // The program stood in the pictures' folder: nothing was made there either.
    EXPECT_EQ(entriesOf(pictures), std::vector<std::string>{"bosco.jpg"});
    EXPECT_NE(trashList().find(" " + first + "\n"), std::string::npos);
}

// Places where GIO refuses to trash, tried with Z from a show of the program: the refusal
// is told, naming the file and why, and the picture stays in the show at its place.
TEST_F(FreshHome, ZOnAPictureTheTrashRefusesTellsWhyAndKeepsIt) {
    struct Place {
        std::string what;
        std::string folder;
        std::string name;
        std::string reason;
        bool immutable = false;
    };
    std::vector<Place> places;
    // A tmpfs of the system: GIO has no trash there.
    if (fs::is_directory("/dev/shm")) {
        places.push_back({"tmpfs", "", "al mare.jpg",
                          "questo posto non ha un Cestino, o il Cestino lo rifiuta"});
    }
    // A name of 255 bytes: its trash record's name would be longer than any name can be.
    places.push_back({"255-byte name", pictures + "/lungo", std::string(251, 'n') + ".jpg",
                      "il nome è troppo lungo"});
    // A folder made immutable: not even the super-user may take a file out of it.
    places.push_back({"immutable folder", pictures + "/fisso", "al mare.jpg",
                      "non si possono modificare", true});

    for (Place& place : places) {
        SCOPED_TRACE(place.what);
        std::unique_ptr<testing_support::TempDir> shm;
        if (place.folder.empty()) {
            char pattern[] = "/dev/shm/quadrivo-test-XXXXXX";
            ASSERT_NE(::mkdtemp(pattern), nullptr);
            place.folder = std::string(pattern) + "/cartella";
        }
        fs::create_directories(place.folder);
        const std::string first = place.folder + "/" + place.name;
        const std::string second = place.folder + "/zz.jpg";
        writeFile(first, "the picture");
        writeFile(second, "the next one");
        if (place.immutable &&
            std::system(("chattr +i '" + place.folder + "' 2>/dev/null").c_str()) != 0) {
            std::cout << "chattr +i is not available here: the immutable folder is left out\n";
            continue;
        }
        const int rc = inChild(
            [&] {
                DesktopProgram p(first);
                quadrivo::Form1& form = p.form;
                testing_support::TestPlatform& tp = p.tp;
                if (form.showList.ShowTot() != 2 || form.DoveShow.text() != first) {
                    return 3;
                }
                p.key('Z');
                if (tp.messages.shown.size() != 1) {
                    return 4;
                }
                const platform::MessageRequest& box = tp.messages.shown[0];
                if (box.title != "Errore" ||
                    box.text.rfind("Impossibile mettere nel Cestino il file\n" + first + "\n", 0) !=
                        0 ||
                    box.text.find(place.reason) == std::string::npos) {
                    return 5;
                }
                const bool kept = form.showList.ShowTot() == 2 && form.showList.ShowAtt() == 1 &&
                                  form.DoveShow.text() == first && form.DoveShow.list(0) == first &&
                                  form.form2().ListSI.list(0) == place.name &&
                                  !form.TempoSlide.timerEnabled();
                return kept ? 0 : 6;
            },
            dataHome);
        if (place.immutable) {
            std::system(("chattr -i '" + place.folder + "'").c_str());
        }
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(readFile(first), "the picture");
        EXPECT_EQ(readFile(second), "the next one");
        EXPECT_EQ(entriesOf(place.folder).size(), 2u);
        const std::string trashFiles = dataHome + "/Trash/files";
        EXPECT_TRUE(!fs::exists(trashFiles) || fs::is_empty(trashFiles));
        if (place.folder.rfind("/dev/shm/", 0) == 0) {
            fs::remove_all(fs::path(place.folder).parent_path());
        }
    }
}

// Bytes no text file would hold, so "byte for byte" means it.
std::string pictureBytes(const std::string& tag) {
    std::string bytes = "\xff\xd8\xff\xe0";
    bytes += std::string("\0\r\n\x80", 4) + tag;
    return bytes;
}

TEST_F(FreshHome, UndoBringsTheLastTrashedPictureBackToItsPathAndItsPlace) {
    const std::vector<std::string> names = {"a.jpg", "al mare.jpg", "c.jpg", "d.jpg"};
    std::vector<std::string> paths;
    for (const std::string& n : names) {
        paths.push_back(picture(n, pictureBytes(n)));
    }
    // A file of the same name from another folder is in the trash already: the picture's
    // entry gets another name there, and undo must take the picture's own.
    const std::string other = picture("altra/al mare.jpg", "the other one");
    ASSERT_EQ(inChild([&] { return qtui::GioTrash::trashNow(other).trashed ? 0 : 1; }, dataHome),
              0);

    ASSERT_EQ(inChild(
                  [&] {
                      DesktopProgram p(paths[1]);
                      if (p.form.menuAnnulla.enabled() || p.show() != paths) {
                          return 2;
                      }
                      p.key('Z');  // "al mare.jpg" goes, c.jpg is shown
                      p.key('Z');  // c.jpg goes, d.jpg is shown
                      if (p.form.DoveShow.text() != paths[3] || !p.form.menuAnnulla.enabled()) {
                          return 3;
                      }
                      // Last first: c.jpg comes back, before the current picture.
                      p.undo();
                      if (p.show() != std::vector<std::string>{paths[0], paths[2], paths[3]} ||
                          p.form.showList.ShowAtt() != 3 || p.form.DoveShow.text() != paths[3] ||
                          !p.form.menuAnnulla.enabled()) {
                          return 4;
                      }
                      p.undo();
                      const bool atPlace =
                          p.show() == paths && p.names() == names &&
                          p.form.showList.ShowTot() == 4 && p.form.showList.ShowAtt() == 4 &&
                          p.form.Slab[1].caption() == "Tot=4" && p.form.DoveShow.text() == paths[3];
                      // The strip lists it again.
                      const bool inStrip = p.form.ThumbsList.text().find("\"" + paths[1] + "\"") !=
                                           std::string::npos;
                      if (!atPlace || !inStrip) {
                          return 5;
                      }
                      // Nothing more to undo: the item says so.
                      return !p.form.menuAnnulla.enabled() && p.tp.messages.shown.empty() ? 0 : 6;
                  },
                  dataHome),
              0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(readFile(paths[i]), pictureBytes(names[i])) << names[i];
    }
    // Only the other folder's file is still in the trash, with its record.
    const std::string trash = dataHome + "/Trash";
    EXPECT_EQ(entriesOf(trash + "/files"), std::vector<std::string>{"al mare.jpg"});
    EXPECT_EQ(readFile(trash + "/files/al mare.jpg"), "the other one");
    EXPECT_EQ(entriesOf(trash + "/info"), std::vector<std::string>{"al mare.jpg.trashinfo"});
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(FreshHome, UndoNeverPutsAPictureBackOverAFileThatTookItsName) {
    const std::string first = picture("a.jpg", pictureBytes("a"));
    const std::string second = picture("b.jpg", pictureBytes("b"));
    ASSERT_EQ(inChild(
                  [&] {
                      DesktopProgram p(first);
                      p.key('Z');
                      writeFile(first, "a newcomer");
                      p.undo();
                      if (p.tp.messages.shown.size() != 1) {
                          return 2;
                      }
                      const platform::MessageRequest& box = p.tp.messages.shown[0];
                      const bool told =
                          box.title == "Errore" && box.icon == platform::MessageIcon::Critical &&
                          box.text == "Impossibile rimettere al suo posto il file\n" + first +
                                          "\n\nMotivo: al suo posto c'è già un file con lo "
                                          "stesso nome.\nIl file resta nel Cestino.";
                      // The show does not take the newcomer for the picture; the undo is spent.
                      const bool showAsBefore = p.show() == std::vector<std::string>{second} &&
                                                p.form.showList.ShowTot() == 1 &&
                                                !p.form.menuAnnulla.enabled();
                      return told && showAsBefore ? 0 : 3;
                  },
                  dataHome),
              0);
    EXPECT_EQ(readFile(first), "a newcomer");
    EXPECT_EQ(readFile(dataHome + "/Trash/files/a.jpg"), pictureBytes("a"));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/info/a.jpg.trashinfo"));
}

TEST_F(FreshHome, TwinsGoToTheTrashAsEntriesOfTheirOwnAndComeBackTogether) {
    const std::vector<std::string> twins = {"IMG_0001.CR2", "IMG_0001.JPG.xmp", "IMG_0001.dng",
                                            "IMG_0001.xmp"};
    // Near misses: another stem, another extension, a longer one.
    const std::vector<std::string> others = {"IMG_0001B.CR2", "IMG_0002.CR2", "IMG_0001.txt",
                                             "IMG_0001.cr2.bak", "IMG_0002.JPG"};
    const std::string jpeg = picture("IMG_0001.JPG", pictureBytes("jpeg"));
    for (const std::string& n : twins) {
        picture(n, pictureBytes(n));
    }
    for (const std::string& n : others) {
        picture(n, "other " + n);
    }
    std::vector<std::string> trashedAfterZ;
    ASSERT_EQ(inChild(
                  [&] {
                      DesktopProgram p(jpeg);
                      p.form.menuGemelli.userClick();
                      if (!p.form.menuGemelli.checked()) {
                          return 2;
                      }
                      p.key('Z');
                      std::vector<std::string> inTrash = entriesOf(dataHome + "/Trash/files");
                      std::sort(inTrash.begin(), inTrash.end());
                      std::vector<std::string> expected = twins;
                      expected.push_back("IMG_0001.JPG");
                      std::sort(expected.begin(), expected.end());
                      if (inTrash != expected || entriesOf(dataHome + "/Trash/info").size() != 5) {
                          return 3;
                      }
                      p.undo();
                      return p.show() == std::vector<std::string>{jpeg, pictures + "/IMG_0002.JPG"}
                                 ? 0
                                 : 4;
                  },
                  dataHome),
              0);
    EXPECT_EQ(readFile(jpeg), pictureBytes("jpeg"));
    for (const std::string& n : twins) {
        EXPECT_EQ(readFile(pictures + "/" + n), pictureBytes(n)) << n;
    }
    for (const std::string& n : others) {
        EXPECT_EQ(readFile(pictures + "/" + n), "other " + n) << n;
    }
    EXPECT_EQ(entriesOf(pictures).size(), 1 + twins.size() + others.size());
    EXPECT_TRUE(entriesOf(dataHome + "/Trash/files").empty());
    EXPECT_TRUE(entriesOf(dataHome + "/Trash/info").empty());
}

}  // namespace
