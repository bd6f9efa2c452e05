/*
 * Checks the conversion between paths and file URLs, and the markup escaping beside it, mostly by
 * sending awkward text through one function and back through its partner.
 */
#include "browserview/file_url.h"

#include <gtest/gtest.h>

#include <string>

using browserview::fileUrl;
using browserview::pathFromFileUrl;

TEST(FileUrl, EveryPathComesBackExactly) {
    // Covers characters with a meaning in a URL, a literal %20 that must not turn into a space,
    // and bytes that are not valid UTF-8.
    const std::string paths[] = {
        "/home/anna/Foto/al mare.jpg",
        "/tmp/100%.jpg",
        "/tmp/%20 literal.jpg",
        "/tmp/#1?.jpg",
        "/tmp/perch\xC3\xA9 Citt\xC3\xA0.jpg",
        "/tmp/quote\"and<tag>&amp.jpg",
        "/tmp/not-utf8-\xFF\xFE.jpg",
        "/a.jpg",
    };
    for (const std::string& p : paths) {
        std::string url = fileUrl(p);
        EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
        EXPECT_EQ(url.find(' '), std::string::npos) << url;
        EXPECT_EQ(url.find('"'), std::string::npos) << url;
        EXPECT_EQ(pathFromFileUrl(url), p);
    }
    EXPECT_EQ(fileUrl("/home/a b.jpg"), "file:///home/a%20b.jpg");
}

TEST(FileUrl, DecodingIsLenientWithBrokenEscapesAndRejectsOtherSchemes) {
    // An escape with one digit, or with letters that are not hexadecimal, stays in the path as
    // written.
    EXPECT_EQ(pathFromFileUrl("file:///a%2"), "/a%2");
    EXPECT_EQ(pathFromFileUrl("file:///a%zz.jpg"), "/a%zz.jpg");
    EXPECT_EQ(pathFromFileUrl("file:///a%C3%A0.jpg"), "/a\xC3\xA0.jpg");
    EXPECT_EQ(pathFromFileUrl("http://example.com/a.jpg"), "");
    EXPECT_EQ(pathFromFileUrl("file:"), "");
}

TEST(Markup, EscapingRoundTripsAndNeutralisesTheFourCharacters) {
    const std::string raw = "/f/\"><script>x&y.jpg";
    std::string safe = browserview::escapeMarkup(raw);
    EXPECT_EQ(safe, "/f/&quot;&gt;&lt;script&gt;x&amp;y.jpg");
    EXPECT_EQ(browserview::unescapeMarkup(safe), raw);
    // Decimal 233 and hexadecimal E9 give the same two UTF-8 bytes; an unknown entity and a lone
    // ampersand are kept.
    EXPECT_EQ(browserview::unescapeMarkup("&#233;&#xE9;&bogus;&"), "\xC3\xA9\xC3\xA9&bogus;&");
}
