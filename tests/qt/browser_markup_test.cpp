// How the view reads the markup the program writes: which pictures and links a page has.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browserview/file_url.h"
#include "qt/browser/line_blocks.h"
#include "qt/browser/page_markup.h"

namespace {

using qtui::localPathOfSource;
using qtui::prepareMarkup;

TEST(BrowserMarkup, FindsPicturesAndLinksAsTheProgramWritesThem) {
    // The image markup: WIDTH follows the closing quote without a blank.
    auto image = prepareMarkup(
        "<br><br><center><IMG src=\"file:///home/a/x%20y.jpg\"WIDTH=400 HEIGHT=300></center>");
    ASSERT_EQ(image.images.size(), 1u);
    EXPECT_EQ(image.images[0].source, "file:///home/a/x%20y.jpg");
    EXPECT_EQ(image.images[0].width, 400);
    EXPECT_EQ(image.images[0].height, 300);
    EXPECT_EQ(image.html,
              "<br><br><center><img src=\"qvimg:0\" width=\"400\" height=\"300\"></center>");

    // The thumbnail page: raw paths with entities, links never closed.
    auto strip = prepareMarkup(
        "<HTML><BODY><br><A HREF=\"/f/a &amp; b &quot;c&quot; &lt;d&gt;.jpg\" >"
        "<IMG src=\"/f/a &amp; b &quot;c&quot; &lt;d&gt;.jpg\" WIDTH=50 HEIGHT=50><br>"
        "<br><A HREF=\"/f/100% #1.jpg\" ><IMG src=\"/f/100% #1.jpg\" WIDTH=50 HEIGHT=50><br>"
        "</BODY></HTML>");
    ASSERT_EQ(strip.images.size(), 2u);
    ASSERT_EQ(strip.links.size(), 2u);
    EXPECT_EQ(strip.links[0], "/f/a & b \"c\" <d>.jpg");
    EXPECT_EQ(strip.images[0].source, "/f/a & b \"c\" <d>.jpg");
    EXPECT_EQ(strip.links[1], "/f/100% #1.jpg");
    EXPECT_NE(strip.html.find("<br></a><a href=\"qvlink:1\">"), std::string::npos)
        << "a new link ends the one left open: " << strip.html;

    struct Case {
        const char* markup;
        std::size_t images;
        std::optional<int> width, height;
        const char* source;
    } cases[] = {
        {"<img SRC='a>b.jpg' width = \"64\" height=-3>", 1, 64, std::nullopt, "a>b.jpg"},
        {"<IMG src=\"/x.jpg\" src=\"/y.jpg\" WIDTH=5px>", 1, 5, std::nullopt, "/x.jpg"},
        {"<!-- <IMG src=\"/hidden.jpg\"> --><b>a < b</b>", 0, {}, {}, ""},
        {"<p>unclosed <IMG src=\"/x.jpg\"", 0, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        auto page = prepareMarkup(c.markup);
        ASSERT_EQ(page.images.size(), c.images);
        if (c.images > 0) {
            EXPECT_EQ(page.images[0].source, c.source);
            EXPECT_EQ(page.images[0].width, c.width);
            EXPECT_EQ(page.images[0].height, c.height);
        }
    }
}

TEST(BrowserMarkup, SourcesNameLocalFilesOnlyAndLinksReportFileUrls) {
    struct Case {
        const char* source;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///home/a/al%20mare.jpg", "/home/a/al mare.jpg"},
        {"FILE:///x/perch%C3%A9.jpg", "/x/perch\xc3\xa9.jpg"},
        {"file://localhost/x%23y%25.jpg", "/x#y%.jpg"},
        {"/plain/100% vero #1.jpg", "/plain/100% vero #1.jpg"},
        {"http://example.invalid/x.jpg", std::nullopt},
        {"x.jpg", std::nullopt},
        {"", std::nullopt},
        // Paths no file has: they are never opened.
        {"file:///tmp/a.jpg%00.png", std::nullopt},
        {"file:///tmp/dir%2Fa.jpg", std::nullopt},
        {"file:///tmp/dir%2fa.jpg", std::nullopt},
        {"file://other-host/a.jpg", std::nullopt},
        {"file:///tmp/%2E%2E/a.jpg", "/tmp/../a.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localPathOfSource(c.source), c.path) << c.source;
    }
    const std::string impossible[] = {"/" + std::string(256, 'n') + ".jpg",
                                      std::string(2100, '/') + std::string(2100, 'p'),
                                      std::string("/tmp/a\0b.jpg", 12)};
    for (const std::string& path : impossible) {
        EXPECT_EQ(localPathOfSource(path), std::nullopt) << path.size();
        EXPECT_EQ(localPathOfSource(browserview::fileUrl(path)), std::nullopt) << path.size();
    }
    EXPECT_EQ(qtui::linkAddress("/f/al mare #1.jpg"), "file:///f/al%20mare%20%231.jpg");
    EXPECT_EQ(qtui::linkAddress("file:///f/x%20y.jpg"), "file:///f/x%20y.jpg");
}

// Found by fuzzing: a "<" that starts no tag, on a page cut into blocks, was closed into a
// picture by the markup of the block after it.
TEST(BrowserMarkup, TextThatStartsNoTagStaysTextInTheBlocks) {
    const std::string page = qtui::prepareMarkup("<img><br><img").html;
    const std::string blocks = qtui::linesAsBlocks(page);
    EXPECT_NE(blocks, page);  // cut into blocks
    EXPECT_EQ(qtui::prepareMarkup(blocks).images.size(), 1u);
    EXPECT_NE(blocks.find("&lt;img"), std::string::npos);

    // Nor is a BODY inside a quoted value the body: a tag holding it stays one tag.
    const std::string quoted = "<y\"<img><br></body\">";
    EXPECT_EQ(qtui::prepareMarkup(qtui::linesAsBlocks(quoted)).images.size(), 0u);
    const std::string head = "<I\"<body><img><br>\"";
    const std::string prepared = qtui::prepareMarkup(head).html;
    EXPECT_EQ(qtui::prepareMarkup(qtui::linesAsBlocks(prepared)).images.size(),
              qtui::prepareMarkup(prepared).images.size());
}

// The names that make a page not flat, and those that open nothing, read by length and
// letter: any of them missed or one too many changes how every page is cut.
TEST(BrowserMarkup, BlockAndVoidElementsAreKnownByTheirWholeNameInAnyCase) {
    const std::string lines = "<img><br><img><br>";
    for (const char* name : {"p",  "div",   "center",     "h1",  "h3",     "h6", "ul", "ol",
                             "li", "table", "blockquote", "pre", "hr",     "dl", "dt", "dd",
                             "tr", "td",    "th",         "DIV", "Center", "H2", "TD", "Hr"}) {
        const std::string page = lines + "<" + name + ">" + lines;
        EXPECT_EQ(qtui::linesAsBlocks(page), page) << name << " is a block";
    }
    // A void element opens nothing, so the break after it still ends a line at the top;
    // any other element is left open by these pages, and nothing is cut after it.
    for (const char* name : {"br", "img", "input", "meta", "link", "wbr", "col", "area", "base",
                             "param", "source", "BR", "Meta", "SOURCE"}) {
        const std::string page = std::string("<") + name + ">" + lines;
        EXPECT_NE(qtui::linesAsBlocks(page), page) << name << " is void";
    }
    for (const char* name : {"h7", "h0", "hh", "dx", "tx", "ux", "lx", "ox", "px", "divx", "prex",
                             "sourc", "inputs", "b", "span", "font"}) {
        const std::string open = std::string("<") + name + ">" + lines;
        EXPECT_EQ(qtui::linesAsBlocks(open), open) << name << " opens an element";
        const std::string closed = open + "</" + name + ">" + lines;
        EXPECT_NE(qtui::linesAsBlocks(closed), closed) << name << " is no block";
    }
}

// A long page is laid out in pieces of these blocks, each read on its own: every block is
// whole elements and holds the pictures counted for it, whatever the lines hold.
TEST(BrowserMarkup, BlocksAreWholeElementsWithThePicturesCountedForThem) {
    const std::string head = "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY>";
    const std::string pages[] = {
        head +
            "<br><A HREF=\"/f/a &amp; b.jpg\" ><IMG src=\"/f/a &amp; b.jpg\" WIDTH=50 "
            "HEIGHT=50><br><br><A HREF=\"/f/<c>.jpg\" ><IMG src='/f/x>y.jpg' WIDTH=50 "
            "HEIGHT=50><br></BODY></HTML>",
        // A link left open over lines of text, pictures side by side, a comment holding a
        // break, a closing IMG and text with a "<" that starts no tag.
        head +
            "testo<br><a href=x><img src=1><img src=2><br>resto</a> e <b>grassetto</b><br>"
            "<!-- <img src=3><br> --><IMG SRC=4></img><br>1 < 2<br><img src=5>",
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        qtui::LineBlocks found;
        const std::string blocks = qtui::linesAsBlocks(page, &found);
        ASSERT_GE(found.bounds.size(), 3u);
        ASSERT_EQ(found.pictures.size(), found.bounds.size() - 1);
        const std::string before = blocks.substr(0, found.bounds.front());
        EXPECT_TRUE(qtui::headShowsNothing(before));
        std::size_t pictures = 0;
        for (std::size_t k = 0; k + 1 < found.bounds.size(); ++k) {
            const std::string block =
                blocks.substr(found.bounds[k], found.bounds[k + 1] - found.bounds[k]);
            EXPECT_EQ(block.rfind("<div>", 0), 0u) << block;
            EXPECT_EQ(block.substr(block.size() - 6), "</div>") << block;
            EXPECT_EQ(qtui::prepareMarkup(before + block).images.size(), found.pictures[k])
                << block;
            // Written alone from the page itself, as a piece is, the block is the same.
            const bool ends = k + 2 == found.bounds.size();
            EXPECT_EQ(qtui::blockLines(page, found.sources[k], found.sources[k + 1], ends), block);
            pictures += found.pictures[k];
        }
        EXPECT_EQ(pictures, qtui::prepareMarkup(page).images.size());
        // The blocks found without the copy are the same, and a run of them is written as
        // the whole writes it.
        qtui::LineBlocks scanned;
        ASSERT_TRUE(qtui::findLineBlocks(page, &scanned));
        EXPECT_EQ(scanned.sources, found.sources);
        EXPECT_EQ(scanned.pictures, found.pictures);
        EXPECT_TRUE(scanned.bounds.empty());
        EXPECT_EQ(qtui::blockLines(page, found.sources[1], found.sources.back(), true),
                  blocks.substr(found.bounds[1], found.bounds.back() - found.bounds[1]));
    }

    // What comes before the body's content shows nothing, or the page stays whole.
    for (const auto& [part, nothing] : std::initializer_list<std::pair<const char*, bool>>{
             {"<HTML><HEAD><TITLE>Un &amp; titolo</TITLE></HEAD><BODY bgcolor=\"#fff\">", true},
             {" <html>\n<meta charset=utf-8><body>", true},
             {"", true},
             {"<HTML>testo<BODY>", false},
             {"<HTML><HEAD><STYLE>img{}</STYLE></HEAD><BODY>", false},
             {"<HTML><IMG src=x><BODY>", false},
             {"<HTML><TITLE>aperto<BODY>", false},
             {"&lt;<BODY>", false},
         }) {
        EXPECT_EQ(qtui::headShowsNothing(part), nothing) << part;
    }
}

}  // namespace
