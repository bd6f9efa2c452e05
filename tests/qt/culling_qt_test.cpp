// The thumbnail strip and culling on real widgets: F2 shows the folder's thumbnails, a
// click on one shows its picture, A and Z take pictures out of the show and the strip
// follows; and the strip's rendering copy that keeps a page of many pictures fast.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/failure.h"
#include "mainwindow/form1.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/line_blocks.h"
#include "qt/patient_deletion.h"
#include "qt/patient_enumeration.h"
#include "qt/qt_services.h"
#include "qt/qt_window_system.h"
#include "qt_test_support.h"
#include "support/doubles.h"

namespace {

namespace fs = std::filesystem;
using qt_test::saveShot;
using testing_support::TempDir;

// One colour per picture, far apart, so a screenshot tells the thumbnails apart.
const std::vector<QColor> kColours = {QColor(220, 30, 30),  QColor(30, 190, 40),
                                      QColor(30, 60, 220),  QColor(230, 200, 20),
                                      QColor(200, 40, 200), QColor(20, 200, 210)};

// Every channel less than 40 away.
bool near(const QColor& a, const QColor& b) {
    return qt_test::near(a, b, 39);
}

// Where a colour covers a whole thumbnail's middle in the shot, nothing when it does not.
std::optional<QPoint> findThumbnail(const QImage& shot, const QColor& colour) {
    for (int y = 10; y + 10 < shot.height(); y += 2) {
        for (int x = 10; x + 10 < shot.width(); x += 2) {
            if (near(shot.pixelColor(x, y), colour) &&
                near(shot.pixelColor(x - 8, y - 8), colour) &&
                near(shot.pixelColor(x + 8, y + 8), colour)) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

class CullingQtTest : public qt_test::ProgramTest<> {
  protected:
    void SetUp() override {
        for (std::size_t i = 0; i < kColours.size(); ++i) {
            QImage image(400, 300, QImage::Format_RGB32);
            image.fill(kColours[i]);
            ASSERT_TRUE(image.save(QString::fromStdString(path(int(i) + 1)), "JPG", 95));
        }
    }

    std::string path(int position) const {
        return dir.path() + "/foto" + std::to_string(position) + ".jpg";
    }
    void start(int position) {
        form1 = std::make_unique<quadrivo::Form1>(p.platform);
        form1->start(path(position));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form1->showList.ShowTot() == static_cast<long long>(kColours.size()); },
            5000));
        // The menu shortcuts act in the active window.
        binding().topLevel()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(binding().topLevel()));
    }
    QWidget& stripViewport() {
        return *qobject_cast<QAbstractScrollArea*>(binding().widgetFor(form1->WebBrwT))->viewport();
    }
    // The strip painted with the page of the show as it is (not the page before, which
    // the view keeps on screen while the new one's pictures decode), every thumbnail in
    // view drawn in its picture's colour.
    bool stripShows(const std::vector<int>& positions, QImage* shot = nullptr) {
        auto* strip = dynamic_cast<qtui::BrowserWidget*>(form1->WebBrwT.engine());
        return strip != nullptr &&
               QTest::qWaitFor(
                   [&] {
                       if (form1->thumbStrip.HDocBrwT->activeElement().innerHTML() !=
                               form1->ThumbsList.text() ||
                           !strip->settled()) {
                           return false;
                       }
                       QImage image = stripViewport().grab().toImage();
                       for (int position : positions) {
                           if (!findThumbnail(image, kColours[std::size_t(position) - 1])) {
                               return false;
                           }
                       }
                       if (shot != nullptr) {
                           *shot = image;
                       }
                       return true;
                   },
                   5000);
    }
    // The image view painted with the picture at the position.
    bool viewShows(int position) {
        return QTest::qWaitFor(
            [&] {
                const QImage view = binding().widgetFor(form1->WebBrwI)->grab().toImage();
                return findThumbnail(view, kColours[std::size_t(position) - 1]).has_value();
            },
            5000);
    }
};

TEST_F(CullingQtTest, F2ShowsTheFolderThumbnailsAndAClickShowsThatPicture) {
    start(1);
    QTest::keyClick(mainWindow().windowHandle(), Qt::Key_F2);
    ASSERT_TRUE(form1->menuThumb.checked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stripViewport().isVisible(); }, 2000));
    QImage shot;
    ASSERT_TRUE(stripShows({1, 2, 3, 4}, &shot));
    saveShot(mainWindow().grab().toImage(), "strip.png");

    const std::optional<QPoint> third = findThumbnail(shot, kColours[2]);
    ASSERT_TRUE(third);
    QTest::mouseClick(&stripViewport(), Qt::LeftButton, {}, *third);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form1->showList.ShowAtt() == 3; }, 2000));
    EXPECT_EQ(form1->DoveShow.text(), path(3));
    EXPECT_EQ(form1->Slab[2].caption(), "Att=3");
    EXPECT_EQ(form1->Slab[3].caption(), "Pausa");
    EXPECT_TRUE(viewShows(3));
}

TEST_F(CullingQtTest, AAndZTakePicturesOutOfTheShowAndTheStripFollows) {
    start(2);
    QTest::keyClick(mainWindow().windowHandle(), Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stripViewport().isVisible(); }, 2000));
    ASSERT_TRUE(stripShows({1, 2, 3}));

    QTest::keyClick(&mainWindow(), Qt::Key_A);  // foto2 set aside
    EXPECT_EQ(form1->showList.ShowTot(), 5);
    EXPECT_EQ(form1->DoveShow.text(), path(3));
    EXPECT_EQ(form1->form2().ListNO.items().items(), std::vector<std::string>{"foto2.jpg"});
    QImage shot;
    ASSERT_TRUE(stripShows({1, 3, 4}, &shot));
    EXPECT_FALSE(findThumbnail(shot, kColours[1]));
    EXPECT_TRUE(fs::exists(path(2)));

    // Deleting at once, answered Yes: the file goes, and so does its thumbnail.
    form1->menuNobin_Click();
    p.messages.answers = {platform::MessageAnswer::Yes};
    QTest::keyClick(&mainWindow(), Qt::Key_Z, Qt::ShiftModifier);  // foto3 deleted
    EXPECT_FALSE(fs::exists(path(3)));
    EXPECT_EQ(form1->showList.ShowTot(), 4);
    EXPECT_EQ(form1->DoveShow.text(), path(4));
    ASSERT_TRUE(stripShows({1, 4, 5}, &shot));
    EXPECT_FALSE(findThumbnail(shot, kColours[2]));
    EXPECT_TRUE(viewShows(4));
    saveShot(mainWindow().grab().toImage(), "strip_after_culling.png");
}

// Letters typed into the path box's edit field (reached by Tab) and into the ratio box
// go through the real key preview and stay letters: under either deletion rule no
// picture leaves the show or the disk and nothing is asked. From the focus keeper the
// same keys still cull.
TEST_F(CullingQtTest, AAndZTypedIntoTheTextFieldsCullNothing) {
    start(2);
    // Typed on the focus keeper, A is the culling key.
    QWidget* keeper = binding().widgetFor(form1->Tastiera);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keeper->hasFocus(); }, 2000));
    QTest::keyClicks(keeper, "a");
    ASSERT_EQ(form1->showList.ShowTot(), 5);
    const std::vector<std::string> setAside{"foto2.jpg"};
    ASSERT_EQ(form1->form2().ListNO.items().items(), setAside);

    auto* pathBox = widget<QComboBox>(form1->DoveShow);
    ASSERT_TRUE(pathBox != nullptr && pathBox->lineEdit() != nullptr);
    QWidget* ratioBox = binding().widgetFor(form1->RisoAltro);
    form1->menuRisoluzione_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ratioBox->isVisible(); }, 2000));
    for (bool toTrash : {true, false}) {
        form1->menuBin.setChecked(toTrash);
        form1->menuNobin.setChecked(!toTrash);
        for (QWidget* field : {static_cast<QWidget*>(pathBox->lineEdit()), ratioBox}) {
            for (const char* typed : {"z", "a", "Z", "A"}) {
                SCOPED_TRACE(std::string(toTrash ? "trash " : "at once ") +
                             field->metaObject()->className() + " " + typed);
                field->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
                QTest::keyClicks(field, typed);
                EXPECT_EQ(form1->showList.ShowTot(), 5);
                EXPECT_EQ(form1->showList.ShowAtt(), 2);
                EXPECT_EQ(form1->form2().ListNO.items().items(), setAside);
                EXPECT_TRUE(fs::exists(path(3)));
                EXPECT_TRUE(p.trash.recycled.empty());
                EXPECT_TRUE(p.messages.shown.empty());
            }
        }
    }
    // They went into the fields as text.
    EXPECT_NE(form1->RisoAltro.text().find("zaZA"), std::string::npos) << form1->RisoAltro.text();
    EXPECT_NE(form1->DoveShow.text().find("zaZA"), std::string::npos) << form1->DoveShow.text();

    // A whole word typed into the path box stays in it, the zoom keys and the 0 included:
    // the focus does not leave the field after its first letter, so no later A or Z culls.
    QWidget* edit = pathBox->lineEdit();
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
    QTest::keyClicks(edit, "pizza-0+zebra.jpg");
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_NE(form1->DoveShow.text().find("pizza-0+zebra.jpg"), std::string::npos)
        << form1->DoveShow.text();
    EXPECT_EQ(form1->showList.ShowTot(), 5);
    EXPECT_EQ(form1->form2().ListNO.items().items(), setAside);
    EXPECT_TRUE(p.trash.recycled.empty());
    EXPECT_TRUE(p.messages.shown.empty());
}

TEST(LinesAsBlocks, APageOfPictureLinesBecomesABlockPerPictureAndOthersStayAsTheyAre) {
    const std::string head = "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY>";
    const std::string strip =
        head +
        "<br><a href=\"qvlink:0\"><img src=\"qvimg:0\" width=\"50\" height=\"50\"><br>"
        "<br></a><a href=\"qvlink:1\"><img src=\"qvimg:1\" width=\"50\" height=\"50\"><br>"
        "</BODY></HTML>";
    EXPECT_EQ(qtui::linesAsBlocks(strip),
              head +
                  "<div><br><a href=\"qvlink:0\"><img src=\"qvimg:0\" width=\"50\" "
                  "height=\"50\"></a></div>"
                  "<div><br><a href=\"qvlink:1\"><img src=\"qvimg:1\" width=\"50\" "
                  "height=\"50\"></a></div><div></div></BODY></HTML>");

    // Block elements (the picture page, the instructions), breaks inside elements, and
    // pages without a picture line keep their markup.
    for (const std::string& same :
         {std::string("<br><br><center><img src=\"qvimg:0\" width=\"400\"></center>"),
          std::string("<font color=red><img src=\"qvimg:0\"><br>x</font>"),
          std::string("a<br>b<br>"), std::string(), head + "</BODY></HTML>",
          std::string("<img src=\"qvimg:0\"<br")}) {
        EXPECT_EQ(qtui::linesAsBlocks(same), same);
    }
}

}  // namespace

TEST(PatientDeletion, ADeletionThatDoesNotAnswerCountsAsRefusedAndTheWindowGoesOn) {
    platform::StdFileSystem files;
    TempDir dir;
    const std::string kept = dir.touch("kept.jpg");

    // Done, refused, and stuck on a mount that does not answer.
    std::vector<std::string> deleted;
    qtui::PatientDeletion done(
        files, [&](const std::string& path) { deleted.push_back(path); },
        std::chrono::milliseconds(5000));
    done.deleteFile("/f/a.jpg");
    EXPECT_EQ(deleted, std::vector<std::string>{"/f/a.jpg"});
    EXPECT_EQ(done.currentDirectory(), files.currentDirectory());
    EXPECT_TRUE(done.isRegularFile(kept));

    qtui::PatientDeletion refused(
        files, [](const std::string& path) { platform::StdFileSystem().deleteFile(path); },
        std::chrono::milliseconds(5000));
    // The reason of a refusal crosses the thread, for the message that tells the user.
    auto reasonOf = [](qtui::PatientDeletion& files, const std::string& path) {
        try {
            files.deleteFile(path);
        } catch (const platform::RemovalFailure& failure) {
            return std::optional<platform::RemovalRefusal>(failure.reason());
        }
        return std::optional<platform::RemovalRefusal>();
    };
    EXPECT_EQ(reasonOf(refused, dir.path() + "/missing.jpg"), platform::RemovalRefusal::Missing);

    auto release = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    qtui::PatientDeletion stuck(
        files,
        [released, finished](const std::string&) {
            released.wait();
            finished->set_value();
        },
        std::chrono::milliseconds(50));
    EXPECT_EQ(reasonOf(stuck, kept), platform::RemovalRefusal::NoAnswer);
    EXPECT_TRUE(fs::exists(kept));
    // The mount answers at last: the stuck deletion ends on its own thread.
    std::future<void> ended = finished->get_future();
    release->set_value();
    ended.wait();
}

namespace {

// A folder's names as a file system gives them, `batch` at a time (0: one at a time, as
// an enumeration that reads no batches gives them), then, when `hang` is given, a system
// call that does not return until it is released. Says when it is gone.
class NamesThenHang : public platform::DirEnumeration {
  public:
    NamesThenHang(std::vector<std::string> names, std::optional<std::shared_future<void>> hang,
                  std::shared_ptr<std::promise<void>> gone, std::size_t batch = 0)
        : names_(std::move(names)), hang_(std::move(hang)), gone_(std::move(gone)), batch_(batch) {}
    ~NamesThenHang() override { gone_->set_value(); }
    std::optional<std::string> next() override {
        if (at_ < names_.size()) {
            return names_[at_++];
        }
        if (hang_) {
            hang_->wait();
        }
        return std::nullopt;
    }
    std::size_t nextBatch(platform::NameBatch& names) override {
        if (batch_ == 0 || at_ == names_.size()) {
            return DirEnumeration::nextBatch(names);
        }
        const std::size_t count = std::min(batch_, names_.size() - at_);
        for (std::size_t k = 0; k < count; ++k) {
            names.add(names_[at_++]);
        }
        return count;
    }

  private:
    std::vector<std::string> names_;
    std::size_t at_ = 0;
    std::optional<std::shared_future<void>> hang_;
    std::shared_ptr<std::promise<void>> gone_;
    std::size_t batch_;
};

std::vector<std::string> numberedNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("IMG_" + std::to_string(i) + ".jpg");
    }
    return names;
}

// A folder of `count` numbered names for a reader of NamesThenHang, which, when `hangs`,
// hangs after them until released, and says when it is gone.
struct NumberedFolder {
    NumberedFolder(int count, bool hangs) : names(numberedNames(count)) {
        if (hangs) {
            hang = released;
        }
    }
    // The mount answers at last: the reader, nobody waiting for it, lets its folder go.
    void releaseAndWaitForTheReader() {
        release->set_value();
        readerDone.wait();
    }
    std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    std::shared_ptr<std::promise<void>> gone = std::make_shared<std::promise<void>>();
    std::future<void> readerDone = gone->get_future();
    std::vector<std::string> names;
    std::optional<std::shared_future<void>> hang;
};

}  // namespace

TEST(PatientEnumeration, AFolderThatStopsAnsweringEndsWithWhatItGaveAndTheReaderStops) {
    // A folder of names, read one at a time or in batches; then, for all but the first,
    // a call that hangs: after the names (right after a batch), and before any name. One
    // batch holds more names than the reader may hold ahead, so it goes over in parts.
    // The patience is long enough that a reader merely slow on a loaded machine is not
    // taken for a hung one.
    constexpr int kMoreThanAhead = static_cast<int>(qtui::PatientEnumeration::kAheadNames) * 2 + 7;
    struct Case {
        int names;
        bool hangs;
        std::size_t batch;
    };
    for (const Case& c : {Case{1300, false, 0}, Case{1300, true, 0}, Case{0, true, 0},
                          Case{1300, true, 500}, Case{kMoreThanAhead, true, 1u << 20}}) {
        SCOPED_TRACE(testing::Message()
                     << c.names << " names, batches of " << c.batch << ", hangs " << c.hangs);
        NumberedFolder folder(c.names, c.hangs);
        const std::vector<std::string>& names = folder.names;
        std::vector<std::string> got;
        {
            qtui::PatientEnumeration entries(
                [names, hang = folder.hang, gone = folder.gone, batch = c.batch] {
                    return std::make_unique<NamesThenHang>(names, hang, gone, batch);
                },
                std::chrono::milliseconds(c.hangs ? 1000 : 5000));
            while (std::optional<std::string> name = entries.next()) {
                got.push_back(*name);
            }
            // Ended stays ended.
            EXPECT_FALSE(entries.next().has_value());
        }
        // Every name found is given, in the folder's order, hung or not.
        EXPECT_EQ(got, names);
        folder.releaseAndWaitForTheReader();
    }
}

TEST(PatientEnumeration, LeftBeforeItsEndTheReaderStopsAndTheProgramsEnumerationReadsAFolder) {
    // More names than the reader may hold ahead, one at a time, in batches, and in one
    // batch: left after one name, it stops waiting for room and ends.
    const std::vector<std::string> names = numberedNames(200000);
    for (std::size_t batch : {std::size_t{0}, std::size_t{3000}, names.size()}) {
        SCOPED_TRACE(testing::Message() << "batches of " << batch);
        auto gone = std::make_shared<std::promise<void>>();
        std::future<void> readerDone = gone->get_future();
        {
            qtui::PatientEnumeration entries(
                [names, gone, batch] {
                    return std::make_unique<NamesThenHang>(names, std::nullopt, gone, batch);
                },
                std::chrono::milliseconds(5000));
            EXPECT_EQ(entries.next(), std::optional<std::string>("IMG_0.jpg"));
        }
        readerDone.wait();
    }

    // The program's own file system enumerates through it.
    platform::StdFileSystem files;
    TempDir dir;
    dir.touch("a.jpg");
    dir.touch("b.gif");
    qtui::PatientDeletion patient(
        files, [](const std::string&) {}, std::chrono::milliseconds(5000), nullptr,
        [](const std::string& spec) { return platform::StdFileSystem().enumerate(spec); });
    std::vector<std::string> found;
    std::unique_ptr<platform::DirEnumeration> entries = patient.enumerate(dir.path() + "/*.jpg");
    while (std::optional<std::string> name = entries->next()) {
        found.push_back(*name);
    }
    EXPECT_EQ(found, std::vector<std::string>{"a.jpg"});
}

// Given a preparer, a folder the reader reads to its end before anything is taken from it
// comes prepared, and then the enumeration is over; a folder taken name by name first, one
// asked for before its end (still being read, hung, or more than the reader holds ahead),
// or one whose preparation fails or makes no list, comes name by name, every name of it,
// and is prepared for nobody.
TEST(PatientEnumeration, OnlyAFolderReadWholeBeforeAnyNameIsTakenComesPrepared) {
    constexpr int kMoreThanAhead = static_cast<int>(qtui::PatientEnumeration::kAheadNames) + 9;
    enum class Ask { PreparedAtTheEnd, NameFirst, BeforeTheEnd };
    enum class Make { List, Failure, Nothing };
    struct Case {
        const char* what;
        int names;
        bool hangs;
        Ask ask;
        Make makes;
        bool prepared;
    };
    // A folder that hangs after its names, or holds more than the reader may hold ahead,
    // keeps the reader from its end until the test lets it go: what is asked before is
    // asked before the end, whatever the machine's speed.
    const std::vector<Case> cases = {
        {"read whole", 300, false, Ask::PreparedAtTheEnd, Make::List, true},
        {"an empty folder", 0, false, Ask::PreparedAtTheEnd, Make::List, true},
        {"a name taken first", 300, true, Ask::NameFirst, Make::List, false},
        {"hung after its names", 300, true, Ask::BeforeTheEnd, Make::List, false},
        {"more than held ahead", kMoreThanAhead, false, Ask::BeforeTheEnd, Make::List, false},
        {"a preparation that fails", 300, false, Ask::PreparedAtTheEnd, Make::Failure, false},
        {"a preparation without a list", 300, false, Ask::PreparedAtTheEnd, Make::Nothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NumberedFolder folder(c.names, c.hangs);
        const std::vector<std::string>& names = folder.names;
        auto called = std::make_shared<std::promise<void>>();
        std::future<void> preparerCalled = called->get_future();
        auto calls = std::make_shared<std::atomic<int>>(0);
        platform::NamePreparer prepare = [called, calls,
                                          makes = c.makes](const platform::NameBatch& all) {
            if (calls->fetch_add(1) == 0) {
                called->set_value();
            }
            if (makes == Make::Failure) {
                throw std::runtime_error("no room");
            }
            platform::PreparedNames made;
            made.read = all.size();
            if (makes == Make::Nothing) {
                return made;
            }
            made.names = std::make_unique<forms::ItemList>(false);
            for (std::size_t k = 0; k < all.size(); k += 2) {
                made.names->add(all[k]);
            }
            return made;
        };
        {
            qtui::PatientEnumeration entries(
                [names, hang = folder.hang, gone = folder.gone] {
                    return std::make_unique<NamesThenHang>(names, hang, gone);
                },
                std::chrono::milliseconds(c.hangs ? 1000 : 5000), prepare);
            std::vector<std::string> got;
            if (c.ask == Ask::NameFirst) {
                got.push_back(entries.next().value());
            }
            if (c.ask == Ask::PreparedAtTheEnd) {
                ASSERT_EQ(preparerCalled.wait_for(std::chrono::seconds(20)),
                          std::future_status::ready);
            }
            std::optional<platform::PreparedNames> prepared = entries.takePrepared();
            ASSERT_EQ(prepared.has_value(), c.prepared);
            if (prepared) {
                EXPECT_EQ(prepared->read, names.size());
                std::vector<std::string> every;
                for (std::size_t k = 0; k < names.size(); k += 2) {
                    every.push_back(names[k]);
                }
                EXPECT_EQ(prepared->names->items(), every);
                EXPECT_FALSE(entries.next().has_value());
            } else {
                while (std::optional<std::string> name = entries.next()) {
                    got.push_back(*name);
                }
                EXPECT_EQ(got, names);
                EXPECT_FALSE(entries.takePrepared().has_value());
            }
        }
        folder.releaseAndWaitForTheReader();
        // A folder not read whole, or taken from, is never prepared, not even after.
        EXPECT_EQ(calls->load(), c.ask == Ask::PreparedAtTheEnd ? 1 : 0);
    }
}

TEST(PatientDeletion, AFolderReadAheadGoesToTheFirstEnumerationOfItsSpecAndToNoOther) {
    // The program's file system reads "later" names; a folder read ahead reads "ahead".
    platform::StdFileSystem standard;
    auto readAhead = [](const std::string& spec) {
        return qtui::PatientDeletion::readAhead(
            [](const std::string& s) {
                return std::make_unique<NamesThenHang>(std::vector<std::string>{"ahead" + s},
                                                       std::nullopt,
                                                       std::make_shared<std::promise<void>>());
            },
            spec, std::chrono::milliseconds(5000));
    };
    auto firstName = [](qtui::PatientDeletion& files, const std::string& spec) {
        return files.enumerate(spec)->next();
    };

    struct Case {
        const char* what;
        const char* aheadSpec;  // nullptr: none adopted
        bool droppedFirst;
        std::vector<std::pair<const char*, const char*>> enumerations;  // spec, first name
        int calls;                                                      // of the file system
    };
    const std::vector<Case> cases = {
        {"taken by its own spec, once",
         "/f/*.*",
         false,
         {{"/f/*.*", "ahead/f/*.*"}, {"/f/*.*", "later/f/*.*"}},
         1},
        {"let go by another spec",
         "/f/*.*",
         false,
         {{"/g/*.*", "later/g/*.*"}, {"/f/*.*", "later/f/*.*"}},
         2},
        {"let go when dropped", "/f/*.*", true, {{"/f/*.*", "later/f/*.*"}}, 1},
        {"none", nullptr, false, {{"/f/*.*", "later/f/*.*"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        qtui::PatientDeletion files(
            standard, [](const std::string&) {}, std::chrono::milliseconds(5000), nullptr,
            [&calls](const std::string& spec) {
                ++calls;
                return std::make_unique<NamesThenHang>(std::vector<std::string>{"later" + spec},
                                                       std::nullopt,
                                                       std::make_shared<std::promise<void>>());
            });
        if (c.aheadSpec != nullptr) {
            files.adopt(readAhead(c.aheadSpec));
        }
        if (c.droppedFirst) {
            files.dropAhead();
        }
        for (const auto& [spec, first] : c.enumerations) {
            EXPECT_EQ(firstName(files, spec), std::optional<std::string>(first)) << spec;
        }
        EXPECT_EQ(calls, c.calls);
    }
}
