// Pictures prepared ahead by the real browser view: decoded once, at the size and in the
// part their pages draw, within the memory kept for pictures, following the hint; and on
// the whole program, steps onto them complete, count and show exactly as any step does,
// and the window first appears with its first picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_view_fixture.h"
#include "browserview/browser_view.h"
#include "browserview/file_url.h"
#include "forms/controls.h"
#include "mainwindow/form1.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/picture_store.h"
#include "qt/browser/picture_workers.h"
#include "qt/browser/qt_browser_view.h"
#include "qt/qt_services.h"
#include "qt/qt_window_system.h"
#include "qt_test_support.h"
#include "support/doubles.h"

namespace {

std::string toPath(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

// A picture of one grey, so that a screenshot tells which one is drawn, and its memory
// and encoding stay small even at many megapixels.
std::string writeGrey(const QString& path, QSize size, int grey) {
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(QColor(grey, grey, grey));
    EXPECT_TRUE(image.save(path, "JPG", 90)) << path.toStdString();
    return toPath(path);
}

// Inside the picture however it is drawn: it lies at the page's top left.
int greyInPicture(const QImage& shot) {
    return qGray(shot.pixel(100, 100));
}

// The rule of the tests' pages: a picture drawn at its natural size, or fitted into a box.
browserview::PageForecast forecastFor(std::optional<QSize> fitted) {
    return
        [fitted](const std::string& tag, long long w, long long h) -> std::optional<std::string> {
            if (fitted) {
                w = fitted->width();
                h = fitted->height();
            }
            return tag.substr(0, tag.size() - 1) + "WIDTH=" + std::to_string(w) +
                   " HEIGHT=" + std::to_string(h) + ">";
        };
}

class PrefetchViewTest : public qt_test::BrowserViewFixture {
  protected:
    void SetUp() override {
        BrowserViewFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // As the program does: the completed page is rewritten by the same rule the hint
        // forecasts with.
        control.onDocumentComplete = [this](const std::string& url) {
            completions.push_back(url);
            if (url == "about:blank") {
                return;
            }
            browserview::Document& doc = control.GetDocument();
            browserview::ImageElement* image = doc.image(0);
            ASSERT_NE(image, nullptr);
            std::optional<std::string> page =
                forecast(doc.activeElement().innerHTML(), image->width(), image->height());
            ASSERT_TRUE(page.has_value());
            doc.activeElement().setInnerHTML(*page);
        };
    }

    // Navigates, lets the page complete and waits until it is painted.
    void show(const std::string& path) {
        const std::size_t before = completions.size();
        control.Navigate2(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return completions.size() > before; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view().settled(); }, 10000));
    }

    QImage shot() { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    void hint(const std::vector<std::string>& paths) { control.Prefetch({paths, forecast}); }

    // Waits until `count` pictures of the hint are ready.
    bool prepared(int count) {
        return QTest::qWaitFor([&] { return view().preparedAhead().size() >= count; }, 20000);
    }

    std::vector<std::string> completions;
    browserview::PageForecast forecast = forecastFor(std::nullopt);
};

TEST_F(PrefetchViewTest, PicturesAheadAreDecodedOnceAndShownWithoutDecodingAgain) {
    struct Case {
        const char* what;
        std::optional<QSize> fitted;
    };
    // 3000 x 2800 at its natural size is past the size decoded whole: only the part on
    // screen is decoded, and prepared.
    const Case cases[] = {{"natural size, the part on screen", std::nullopt},
                          {"fitted into a box", QSize(300, 280)}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forecast = forecastFor(c.fitted);
        const int greys[] = {60, 130, 200};
        std::vector<std::string> paths;
        for (int grey : greys) {
            paths.push_back(
                writeGrey(dir.filePath(QString("p%1.jpg").arg(n++)), {3000, 2800}, grey));
        }
        show(paths[0]);
        hint({paths[1], paths[2]});
        ASSERT_TRUE(prepared(2));
        for (std::size_t i = 1; i < paths.size(); ++i) {
            const long long decodes = qtui::decodesFinished();
            const std::size_t before = completions.size();
            show(paths[i]);
            EXPECT_EQ(qtui::decodesFinished(), decodes) << "step " << i;
            EXPECT_EQ(
                std::vector<std::string>(completions.begin() + long(before), completions.end()),
                std::vector<std::string>{paths[i]});
            EXPECT_NEAR(greyInPicture(shot()), greys[i], 12);
        }
    }
}

TEST_F(PrefetchViewTest, WhatIsPreparedFollowsTheHintAndIgnoresWhatNamesNoPicture) {
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(
            writeGrey(dir.filePath(QString("q%1.jpg").arg(i)), {400, 300}, 40 + 50 * i));
    }
    const std::string missing = toPath(dir.filePath("manca.jpg"));
    QFile junk(dir.filePath("rotta.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    show(paths[0]);

    hint({missing, toPath(junk.fileName()), paths[1], paths[2]});
    ASSERT_TRUE(prepared(2));
    const QList<QByteArray> first = view().preparedAhead();
    ASSERT_EQ(first.size(), 2);

    // The next hint keeps what is still ahead and adds the new picture: one decode more.
    const long long decodes = qtui::decodesFinished();
    hint({paths[2], paths[3]});
    ASSERT_TRUE(prepared(2));
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    EXPECT_EQ(qtui::decodesFinished(), decodes + 1);
    EXPECT_EQ(view().preparedAhead().front(), first.back());

    // None of it showed anything or completed a navigation.
    EXPECT_EQ(completions, std::vector<std::string>{paths[0]});
    EXPECT_NEAR(greyInPicture(shot()), 40, 12);
}

TEST_F(PrefetchViewTest, ThePicturesPreparedStayWithinTheMemoryKeptMostLikelyFirst) {
    // Fitted at 1500 x 1400, each takes 8.4 MB: the hint names more than are kept.
    forecast = forecastFor(QSize(1500, 1400));
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(writeGrey(dir.filePath(QString("r%1.jpg").arg(i)), {1500, 1400}, 20 * i));
    }
    show(paths[0]);
    hint(std::vector<std::string>(paths.begin() + 1, paths.end()));
    ASSERT_TRUE(prepared(1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            qtui::waitForPictureWorkers(1000);
            return view().preparedAhead().size() == 7;
        },
        20000));
    const qint64 bytes = 4LL * 1500 * 1400;
    EXPECT_LE(view().preparedAhead().size() * bytes, qtui::kKeptPictures);
    EXPECT_LE(pictures.cache().used(), qtui::kPictureBudget);

    // The ones kept are the first of the hint: the next picture shows without a decode.
    const long long decodes = qtui::decodesFinished();
    show(paths[1]);
    EXPECT_EQ(qtui::decodesFinished(), decodes);
}

TEST_F(PrefetchViewTest, TheFirstPictureDecodedWhileTheWindowIsBuiltIsNotDecodedAgain) {
    struct Case {
        const char* what;
        QSize size;
        QSize screen;
        int decodes;
    };
    // The view is 640 x 480. A part decoded for a smaller screen than the view does not
    // cover what it shows: the view decodes its own, and shows the picture all the same.
    const Case cases[] = {
        {"large: the part a screen shows", {3000, 2800}, {800, 600}, 1},
        {"small: whole", {400, 300}, {800, 600}, 1},
        {"large, on a screen smaller than the view", {3000, 2800}, {300, 200}, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int grey = 60 + 60 * n;
        const std::string path = writeGrey(dir.filePath(QString("s%1.jpg").arg(n++)), c.size, grey);
        ASSERT_TRUE(qtui::waitForPictureWorkers());
        const long long decodes = qtui::decodesFinished();
        pictures.jobs().decodeFirstPicture(path, 1.0, c.screen);
        // The navigation comes while that decode is under way, or after it.
        show(path);
        ASSERT_TRUE(qtui::waitForPictureWorkers());
        EXPECT_EQ(qtui::decodesFinished(), decodes + c.decodes);
        EXPECT_FALSE(pictures.jobs().firstPicturePending(path));
        EXPECT_NEAR(greyInPicture(shot()), grey, 12);
    }
}

TEST_F(PrefetchViewTest, TheFirstPictureNamedRelativelyIsTheOneTheViewIsSentTo) {
    // As `quadrivo folder/picture.jpg` names it: the program sends the view to the path
    // in the folder as the system spells it once it is the current directory.
    ASSERT_TRUE(QDir(dir.path()).mkdir("cartella"));
    writeGrey(dir.filePath("cartella/rel.jpg"), {400, 300}, 70);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    const long long decodes = qtui::decodesFinished();
    pictures.requestFirstPicture("cartella/rel.jpg");
    QDir::setCurrent(before);
    const std::string canonical =
        toPath(QDir(dir.filePath("cartella")).canonicalPath()) + "/rel.jpg";
    EXPECT_TRUE(pictures.jobs().firstPicturePending(canonical));
    show(canonical);
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    EXPECT_EQ(qtui::decodesFinished(), decodes + 1) << "decoded once, not again by the view";
    EXPECT_NEAR(greyInPicture(shot()), 70, 12);
}

TEST_F(PrefetchViewTest, TheFramesOfAnAnimationCountAgainstTheBudgetWhileHeld) {
    const QString gif = dir.filePath("moving.gif");
    QFile out(gif);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const std::vector<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    out.write(qt_test::animatedGif(200, 150, colours, 50));
    out.close();
    const std::string still = writeGrey(dir.filePath("still.jpg"), {200, 150}, 100);
    const qint64 frame = 4LL * 200 * 150;
    const qint64 further = frame * qint64(colours.size() - 1);

    show(still);
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    const qint64 before = pictures.cache().used();
    show(toPath(gif));
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    // The first frame as the picture kept, and the others as held by the page.
    EXPECT_GE(pictures.cache().used(), before + frame + further);

    // Let go once no page holds it.
    show(still);
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pictures.cache().used() < before + frame + further; }, 5000));
    EXPECT_LE(pictures.cache().used(), before + frame);
}

// A 24-bit BMP of one colour, stored top-down (a negative height).
std::string writeTopDownBmp(const QString& path, int w, int h) {
    auto le = [](QByteArray& out, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out += char((v >> (8 * i)) & 0xFF);
        }
    };
    const quint32 row = quint32((w * 3 + 3) / 4 * 4);
    QByteArray head = "BM";
    le(head, 54 + row * quint32(h), 4);
    le(head, 0, 4);
    le(head, 54, 4);
    le(head, 40, 4);
    le(head, quint32(w), 4);
    le(head, quint32(-h), 4);
    le(head, 1, 2);
    le(head, 24, 2);
    for (int i = 0; i < 6; ++i) {
        le(head, 0, 4);
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(head);
    const QByteArray line(qsizetype(row), char(0x50));
    for (int y = 0; y < h; ++y) {
        file.write(line);
    }
    return toPath(path);
}

TEST_F(PrefetchViewTest, ADecodeNeedingMostOfTheBudgetWaitsForThePageItReplacesToLetGo) {
    // An animation held on screen (its frames fill what the budget leaves them), then a
    // picture whose decode needs most of the budget: both at once would not fit.
    forecast = forecastFor(QSize(1000, 1000));
    const QString gif = dir.filePath("moving.gif");
    QFile out(gif);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    std::vector<QColor> colours;
    for (int i = 0; i < 12; ++i) {
        colours.push_back(QColor::fromHsv(i * 30, 200, 200));
    }
    out.write(qt_test::animatedGif(1000, 1000, colours, 10));
    out.close();
    const std::string bmp = writeTopDownBmp(dir.filePath("large.bmp"), 6000, 5600);

    show(toPath(gif));
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    ASSERT_GT(pictures.cache().used(), 30LL * 1024 * 1024);

    qint64 most = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const qtui::PictureCache& cache = pictures.cache();
        most = std::max(most, cache.used() + cache.reserved());
    });
    sample.start(1);
    show(bmp);
    sample.stop();
    EXPECT_LE(most, qtui::kPictureBudget);
    EXPECT_NEAR(greyInPicture(shot()), 0x50, 12) << "the picture is shown all the same";
}

// ---- the whole program

using QtTestPlatform = qt_test::ProgramPlatform<>;

class PrefetchProgramTest : public ::testing::Test {
  protected:
    void TearDown() override {
        p.windows.detachAll();
        p.scheduler.detachAll();
        form1.reset();
        qtui::waitForPictureWorkers();
    }

    qtui::BrowserWidget& view() {
        return *dynamic_cast<qtui::BrowserWidget*>(form1->WebBrwI.engine());
    }

    // Presses a key and waits until the view shows the page of `path`, painted.
    void key(int code, const std::string& path) {
        form1->hostKeyDown(code, 0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return form1->WebBrwI.ReadyState() == browserview::kReadyStateComplete &&
                       view().settled() &&
                       form1->WebBrwI.GetDocument().activeElement().innerHTML().find(
                           browserview::fileUrl(path) + "\"WIDTH=") != std::string::npos;
            },
            10000));
    }

    // Waits until the picture at path is ready ahead; its key.
    QByteArray preparedAhead(const std::string& path) {
        QByteArray found;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                qtui::waitForPictureWorkers(1000);
                for (const QByteArray& key : view().preparedAhead()) {
                    if (key.endsWith(QByteArray::fromStdString(path))) {
                        found = key;
                        return true;
                    }
                }
                return false;
            },
            20000));
        return found;
    }

    QString file(const QString& name) const {
        return QString::fromStdString(dir.path()) + "/" + name;
    }

    int greyInView() {
        QImage shot = view().grab().toImage().convertToFormat(QImage::Format_RGB32);
        return qGray(shot.pixel(shot.width() / 2, shot.height() / 2));
    }

    // The program makes the folder it shows the current directory; this one gives the
    // previous one back when it goes.
    testing_support::TempDir dir;
    QtTestPlatform p;
    std::unique_ptr<quadrivo::Form1> form1;
};

TEST_F(PrefetchProgramTest, StepsOntoPreparedPicturesCompleteCountAndShowAsEveryStep) {
    std::vector<std::string> paths;
    std::vector<int> greys;
    for (int i = 0; i < 5; ++i) {
        greys.push_back(30 + 45 * i);
        paths.push_back(writeGrey(file(QString("f%1.jpg").arg(i)), {900, 700}, greys.back()));
    }
    form1 = std::make_unique<quadrivo::Form1>(p.platform);
    std::vector<std::string> completions;
    auto program = form1->WebBrwI.onDocumentComplete;
    form1->WebBrwI.onDocumentComplete = [&](const std::string& url) {
        completions.push_back(url);
        program(url);
    };
    form1->start(paths[0]);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view().settled() && form1->showList.ShowAtt() == 1; }, 10000));

    struct Step {
        const char* what;
        int key;
        int to;
        const char* position;
    };
    const Step steps[] = {
        {"Enter", forms::keys::kEnter, 1, "Att=2"},
        {"Enter", forms::keys::kEnter, 2, "Att=3"},
        {"Backspace onto the one behind", forms::keys::kBackspace, 1, "Att=2"},
        {"full screen, the same picture fitted", forms::keys::kEscape, 1, "Att=2"},
        {"Enter in full screen, prepared fitted", forms::keys::kEnter, 2, "Att=3"},
        {"Enter", forms::keys::kEnter, 3, "Att=4"},
        {"Enter onto the last", forms::keys::kEnter, 4, "FINE"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::string& to = paths[static_cast<std::size_t>(s.to)];
        // Full screen draws the picture shown anew, without a navigation.
        const bool moves = s.key != forms::keys::kEscape;
        QByteArray prepared;
        qint64 pixels = 0;
        if (moves) {
            prepared = preparedAhead(to);
            ASSERT_FALSE(prepared.isEmpty());
            pixels = p.windows.pictures().cache().find(prepared).cacheKey();
        }
        const std::string before = form1->WebBrwI.GetDocument().activeElement().innerHTML();
        completions.clear();
        key(s.key, to);
        if (!moves) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return view().settled() &&
                           form1->WebBrwI.GetDocument().activeElement().innerHTML() != before;
                },
                10000));
        }
        EXPECT_EQ(completions, moves ? std::vector<std::string>{to} : std::vector<std::string>{});
        EXPECT_EQ(form1->showList.ShowAtt(), s.to + 1);
        EXPECT_EQ(form1->Slab[2].caption(), s.position);
        EXPECT_EQ(form1->DoveShow.text(), to);
        if (moves) {
            // Drawn from the very pixels prepared ahead: nothing was decoded for the step.
            EXPECT_TRUE(view().drawnKeys().contains(prepared));
            EXPECT_EQ(p.windows.pictures().cache().find(prepared).cacheKey(), pixels);
        }
        EXPECT_NEAR(greyInView(), greys[static_cast<std::size_t>(s.to)], 12);
    }
}

TEST_F(PrefetchProgramTest, AnAnimatedGifPreparedAheadAnimatesFromItsFirstFrameOnceShown) {
    const std::string first = writeGrey(file("a.jpg"), {300, 200}, 90);
    const std::string gif = dir.path() + "/b.gif";
    const QColor red(255, 0, 0), green(0, 255, 0);
    std::ofstream(gif, std::ios::binary)
        << qt_test::animatedGif(120, 90, {red, green}, 10).toStdString();
    form1 = std::make_unique<quadrivo::Form1>(p.platform);
    form1->start(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().settled(); }, 10000));
    const QByteArray prepared = preparedAhead(gif);
    ASSERT_FALSE(prepared.isEmpty());

    key(forms::keys::kEnter, gif);
    EXPECT_TRUE(view().drawnKeys().contains(prepared));
    auto showing = [&](const QColor& c) {
        QImage shot = view().grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < shot.height(); y += 4) {
            for (int x = 0; x < shot.width(); x += 4) {
                n += QColor(shot.pixel(x, y)) == c ? 1 : 0;
            }
        }
        return n > 400;  // most of its 120 x 90 at one sample in 4 x 4
    };
    // Its first frame (0.1 s long) first, however long ago it was decoded.
    EXPECT_TRUE(showing(red));
    auto shows = [&](const QColor& c) { return QTest::qWaitFor([&] { return showing(c); }, 5000); };
    // Each frame shows, again and again: it was not left still by being decoded ahead.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(shows(red)) << round;
        EXPECT_TRUE(shows(green)) << round;
    }
}

// Records whether the image view still waited for its first picture when the window got
// its first event of a type (shown, painted).
class FirstEventWatch : public QObject {
  public:
    FirstEventWatch(QEvent::Type type, std::function<bool()> awaiting)
        : type_(type), awaiting_(std::move(awaiting)) {}
    std::optional<bool> awaitingAt;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_ && !awaitingAt) {
            awaitingAt = awaiting_();
        }
        return false;
    }

  private:
    QEvent::Type type_;
    std::function<bool()> awaiting_;
};

TEST_F(PrefetchProgramTest, TheWindowFirstAppearsWithItsPictureNeverWithAnEmptyPage) {
    const std::string first = writeGrey(file("a.jpg"), {3000, 2800}, 90);
    writeGrey(file("b.jpg"), {300, 200}, 200);
    form1 = std::make_unique<quadrivo::Form1>(p.platform);
    form1->start(first);
    QWidget* top = p.windows.binding(*form1)->topLevel();
    FirstEventWatch watch(QEvent::Show, [&] { return view().awaitingFirstPicture(); });
    top->installEventFilter(&watch);
    // Visible for the program at once; on screen once its picture is decoded.
    EXPECT_TRUE(form1->visible());
    EXPECT_FALSE(top->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->isVisible(); }, 10000));
    ASSERT_TRUE(watch.awaitingAt.has_value());
    EXPECT_FALSE(*watch.awaitingAt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().settled(); }, 10000));
    EXPECT_NEAR(greyInView(), 90, 12);
    top->removeEventFilter(&watch);
}

TEST_F(PrefetchProgramTest, AWindowWhosePictureCameBeforeItIsMappedAtOnceAndFirstPaintsWithIt) {
    const std::string first = writeGrey(file("a.jpg"), {3000, 2800}, 90);
    writeGrey(file("b.jpg"), {300, 200}, 200);
    // As the program starts on a picture: its decode begun before the toolkit, for a
    // screen that holds the real one, and over by the time the window is built.
    const qtui::FirstPictureStart early = qtui::FirstPictureStart::begin(
        qtui::pictureWorkersExecutor(), first, [] { return std::optional<QSize>(QSize(4096, 4096)); });
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    p.windows.pictures().requestFirstPicture(first, early);
    ASSERT_TRUE(p.windows.pictures().jobs().firstPictureReady());
    form1 = std::make_unique<quadrivo::Form1>(p.platform);
    FirstEventWatch watch(QEvent::Paint, [&] { return view().awaitingFirstPicture(); });
    form1->start(first);
    QWidget* top = p.windows.binding(*form1)->topLevel();
    top->installEventFilter(&watch);
    // On screen before events run, while the program still loads; painted only once its
    // view has the picture.
    EXPECT_TRUE(top->isVisible());
    EXPECT_FALSE(top->updatesEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.awaitingAt.has_value(); }, 10000));
    EXPECT_FALSE(*watch.awaitingAt);
    EXPECT_TRUE(top->updatesEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().settled(); }, 10000));
    EXPECT_NEAR(greyInView(), 90, 12);
    top->removeEventFilter(&watch);
}

TEST_F(PrefetchProgramTest, TheWindowWaitsForThePictureDecodedWhileItWasBuiltThroughALongLoad) {
    const std::string first = writeGrey(file("a.jpg"), {3000, 2800}, 150);
    // As the program starts on a picture: its decode starts before the window is built.
    p.windows.pictures().jobs().decodeFirstPicture(first, 1.0, QSize(1920, 1200));
    form1 = std::make_unique<quadrivo::Form1>(p.platform);
    form1->start();
    QWidget* top = p.windows.binding(*form1)->topLevel();
    FirstEventWatch watch(QEvent::Show, [&] { return view().awaitingFirstPicture(); });
    top->installEventFilter(&watch);
    // The folder is still loading (events run, no view has been sent to the picture yet):
    // the window does not come with an empty page meanwhile.
    QCoreApplication::processEvents();
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    EXPECT_FALSE(top->isVisible());
    form1->openFromCommandLine(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->isVisible(); }, 10000));
    ASSERT_TRUE(watch.awaitingAt.has_value());
    EXPECT_FALSE(*watch.awaitingAt);
    EXPECT_FALSE(p.windows.pictures().jobs().firstPictureExpected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().settled(); }, 10000));
    EXPECT_NEAR(greyInView(), 150, 12);
    top->removeEventFilter(&watch);
}

TEST_F(PrefetchProgramTest, AFirstPictureThatDoesNotComeDoesNotKeepTheWindowAway) {
    const std::string first = writeGrey(file("hang.jpg"), {300, 200}, 90);
    // Its file does not answer, as on a mount that stopped answering: the stand-in holds
    // each worker that opens it in the kernel, on a fifo, until the test writes to it.
    const std::string fifo = toPath(file("stuck.fifo"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto entered = std::make_shared<std::atomic<int>>(0);
    qtui::PictureWorkers::setFileSystemStandIn([fifo, entered](const std::string& path) {
        if (path.find("hang") != std::string::npos) {
            ++*entered;
            const int fd = ::open(fifo.c_str(), O_RDONLY);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    });

    form1 = std::make_unique<quadrivo::Form1>(p.platform);
    form1->start(first);
    QWidget* top = p.windows.binding(*form1)->topLevel();
    FirstEventWatch watch(QEvent::Show, [&] { return view().awaitingFirstPicture(); });
    top->installEventFilter(&watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->isVisible(); }, 10000));
    ASSERT_TRUE(watch.awaitingAt.has_value());
    EXPECT_TRUE(*watch.awaitingAt) << "shown after the wait, without its picture";
    EXPECT_GE(*entered, 1);
    top->removeEventFilter(&watch);

    qtui::PictureWorkers::setFileSystemStandIn(nullptr);
    int writer = -1;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (writer < 0) {
                writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            }
            return writer >= 0 && qtui::waitForPictureWorkers(100) &&
                   qtui::PictureWorkers::instance().stuck() == 0;
        },
        10000));
    if (writer >= 0) {
        ::close(writer);
    }
}

}  // namespace
