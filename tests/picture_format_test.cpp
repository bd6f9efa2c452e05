// The picture header parsers and the orientation map, on bytes built here: what each
// format's rules say, and what the decoders accept beyond them.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictureformat/orientation.h"
#include "pictureformat/picture_header.h"
#include "support/picture_bytes.h"

namespace {

using pictureformat::Edges;
using pictureformat::PictureFormat;
using pictureformat::PictureHeader;
using pictureformat::Pixel;
using pictureformat::PlaneMap;
using namespace testing_support;

// An empty result means the header was refused. The tests go through this so that a case is just a
// byte string, with no file behind it.
std::optional<PictureHeader> parse(const Bytes& b) {
    pictureformat::MemorySource in(b.data(), b.size());
    return pictureformat::readHeader(in);
}

// A JPEG header up to its first scan: 40 x 30, three components, no pixel data (the
// parser stops at the scan).
Bytes jpeg(const Bytes& before) {
    // The frame body opens with the sample precision, then the height before the width, so 30 is
    // written ahead of 40. Three triples follow the component count: an identifier, the sampling
    // factors and a quantisation table.
    Bytes sof{8};
    put16(sof, 30);
    put16(sof, 40);
    sof.insert(sof.end(), {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    Bytes sos{3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0};
    // The extra segments go directly after the start marker, ahead of the frame, so a case that
    // derails the parser also loses the 40 x 30 that the tests expect.
    return Bytes{0xFF, 0xD8} + before + segment(0xC0, sof) + segment(0xDA, sos);
}

TEST(PictureFormat, JpegOrientationFollowsTheExifRules) {
    // An entry that states no orientation. Put first in the big-endian cases, it makes the parser
    // walk on to the second entry; alone in IFD0, it leaves the orientation at its default of 1.
    const ExifEntry other = makeTag();
    struct Case {
        const char* name;
        Bytes before;
        int orientation;
    };
    std::vector<Case> cases;
    // Orientation 1 is also the answer when nothing is stated, so the values 2 to 8 are what prove
    // that the tag was read.
    for (int o = 1; o <= 8; ++o) {
        cases.push_back({"IFD0, little-endian", segment(0xE1, exifBody({orientationTag(o)})), o});
        cases.push_back({"IFD0, big-endian",
                         segment(0xE1, exifBody({other, orientationTag(o)}, {}, false)), o});
        // IFD1 describes the thumbnail, not the picture.
        cases.push_back({"IFD1 only", segment(0xE1, exifBody({other}, {orientationTag(o)})), 1});
    }
    const Bytes xmp = xmpBody();
    // The malformed entries mostly carry 6, a valid orientation, and expect 1. A parser that
    // ignored the count, the type or the segment's end would therefore answer 6 and fail, instead
    // of agreeing by chance.
    cases.insert(
        cases.end(),
        {
            {"XMP before EXIF", segment(0xE1, xmp) + segment(0xE1, exifBody({orientationTag(6)})),
             6},
            {"a second EXIF segment is not read",
             segment(0xE1, exifBody({orientationTag(3)})) +
                 segment(0xE1, exifBody({orientationTag(6)})),
             3},
            {"count 0", segment(0xE1, exifBody({orientationTag(6, 3, 0)})), 1},
            {"count 2", segment(0xE1, exifBody({orientationTag(6, 3, 2)})), 1},
            {"count 9", segment(0xE1, exifBody({orientationTag(6, 3, 9)})), 1},
            {"type LONG", segment(0xE1, exifBody({orientationTag(6, 4)})), 1},
            {"value 9", segment(0xE1, exifBody({orientationTag(9)})), 1},
            {"value 0", segment(0xE1, exifBody({orientationTag(0)})), 1},
            // The segment ends inside the entry: it states nothing.
            {"entry cut short", segment(0xE1, exifBody({orientationTag(6)}, {}, true, 6)), 1},
            {"IFD beyond the segment", segment(0xE1, exifBody({orientationTag(6)}, {}, true, 18)),
             1},
        });
    // The names repeat for the eight orientations, so the trace adds the expected number. The size
    // is checked along with it: a bad EXIF entry costs the orientation, not the whole header.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.orientation));
        auto h = parse(jpeg(c.before));
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->format, PictureFormat::Jpeg);
        EXPECT_EQ(h->width, 40);
        EXPECT_EQ(h->height, 30);
        EXPECT_EQ(h->orientation, c.orientation);
    }
}

TEST(PictureFormat, JpegTellsItsEmbeddedThumbnailAsARangeInsideTheExifSegment) {
    // What stands for the thumbnail's bytes: recognisable wherever the range lands.
    Bytes small{0xFF, 0xD8};
    for (int i = 0; i < 40; ++i) {
        small.push_back(static_cast<unsigned char>(0x40 + i));
    }
    small = small + Bytes{0xFF, 0xD9};
    // 2 marker bytes, 40 filler bytes and 2 closing bytes make 44. The tags below state this
    // length, so it has to be taken after the closing marker is appended.
    const auto length = std::uint32_t(small.size());
    const std::vector<ExifEntry> ifd0{orientationTag(6)};
    // The thumbnail is appended directly after the EXIF body, so its offset depends on how many
    // entries IFD0 holds. The cases index these tags by position: 0 is the compression, 1 the
    // offset and 2 the length.
    const std::vector<ExifEntry> sound = thumbnailTags(ifd0.size(), length);
    // Changes one value in a copy, which leaves the sound tags intact for the other rows and gives
    // a refused row a single thing wrong.
    auto with = [&](std::size_t index, std::uint32_t value) {
        std::vector<ExifEntry> tags = sound;
        tags[index].value = value;
        return tags;
    };
    struct Case {
        const char* name;
        Bytes body;
        bool found;
    };
    // Without the Compression entry, IFD1 ends 12 bytes earlier, and so the thumbnail.
    std::vector<ExifEntry> uncompressedTagless{sound[1], sound[2]};
    uncompressedTagless[0].value -= 12;
    const Case cases[] = {
        {"little-endian", exifBody(ifd0, sound) + small, true},
        {"big-endian", exifBody(ifd0, sound, false) + small, true},
        {"no Compression tag", exifBody(ifd0, uncompressedTagless) + small, true},
        {"IFD1 also states an orientation",
         exifBody(ifd0,
                  [&] {
                      auto tags = sound;
                      tags.push_back(orientationTag(3));
                      // A fourth entry lengthens IFD1 by 12 bytes and pushes the thumbnail back as
                      // far, so the offset has to grow with it. The orientation 3 added here must
                      // not replace the 6 from IFD0.
                      tags[1].value += 12;
                      return tags;
                  }()) +
             small,
         true},
        {"Compression 1 (raw strips)", exifBody(ifd0, with(0, 1)) + small, false},
        {"no length", exifBody(ifd0, {sound[0], sound[1]}) + small, false},
        {"no offset", exifBody(ifd0, {sound[0], sound[2]}) + small, false},
        {"length beyond the segment", exifBody(ifd0, with(2, length + 1)) + small, false},
        {"offset beyond the segment", exifBody(ifd0, with(1, 60000)) + small, false},
        {"offset and length wrap around", exifBody(ifd0, with(1, 0xFFFFFFF0u)) + small, false},
        {"offset inside the TIFF header", exifBody(ifd0, with(1, 2)) + small, false},
        {"length 0", exifBody(ifd0, with(2, 0)) + small, false},
        {"in IFD0 only",
         exifBody([&] {
             // The same three tags, placed beside the orientation in IFD0 with no IFD1 after it.
             // They do not count as a thumbnail there.
             auto tags = ifd0;
             tags.insert(tags.end(), sound.begin(), sound.end());
             return tags;
         }()) +
             small,
         false},
        {"IFD1 cut short", exifBody(ifd0, sound, true, 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = jpeg(segment(0xE1, c.body));
        auto h = parse(file);
        ASSERT_TRUE(h.has_value());
        // The thumbnail's tags say nothing about the picture.
        EXPECT_EQ(h->orientation, 6);
        EXPECT_EQ(h->width, 40);
        const auto r = h->exifThumbnail;
        // A length of 0 is how the header says there is no thumbnail. A broken thumbnail does not
        // make the header fail: the checks above still want its size and orientation.
        if (!c.found) {
            EXPECT_EQ(r.length, 0);
            continue;
        }
        ASSERT_EQ(r.length, std::int64_t(small.size()));
        ASSERT_GE(r.offset, 0);
        ASSERT_LE(std::size_t(r.offset + r.length), file.size());
        // The range counts from the first byte of the file, whereas the tag's offset counts from
        // the TIFF header inside the segment. Comparing the bytes catches a range with the right
        // length but the wrong base. The assertions before this keep the iterators within the
        // file.
        EXPECT_EQ(Bytes(file.begin() + r.offset, file.begin() + r.offset + r.length), small);
    }
    // The segment bounds what readHeader meets; on its own the parser bounds the length.
    Bytes large{0xFF, 0xD8};
    // One byte over the limit, with tags that describe it correctly, so the size is the one reason
    // to refuse it. The 44-byte thumbnail below goes through the same direct call and is accepted.
    large.resize(std::size_t(pictureformat::kMaxExifThumbnailBytes) + 1, 0);
    const Bytes body =
        exifBody(ifd0, thumbnailTags(ifd0.size(), std::uint32_t(large.size()))) + large;
    EXPECT_EQ(pictureformat::exifThumbnail(body.data(), body.size()).length, 0);
    const Bytes fits = exifBody(ifd0, thumbnailTags(ifd0.size(), length)) + small;
    EXPECT_EQ(pictureformat::exifThumbnail(fits.data(), fits.size()).length, length);
    // A second EXIF segment's thumbnail is not read, as its orientation is not.
    auto h =
        parse(jpeg(segment(0xE1, exifBody(ifd0)) + segment(0xE1, exifBody(ifd0, sound) + small)));
    ASSERT_TRUE(h.has_value());
    // The first segment has an orientation and no thumbnail, the second a sound thumbnail. Even
    // so, the parser does not go on to the second to fill the gap.
    EXPECT_EQ(h->exifThumbnail.length, 0);
}

TEST(PictureFormat, JpegAcceptsWhatTheDecoderSkipsBetweenSegments) {
    // The explicit length of 14 keeps the zero bytes inside the string; built from the bare
    // literal, it would end after JFIF.
    const Bytes app0 = segment(0xE0, bytesOf(std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
    // A segment's length counts its own two bytes, so 0 and 1 are impossible values. They are
    // tolerated on application and comment segments but refused on a quantisation table. The
    // lossless frame is refused although a baseline frame follows it.
    struct Case {
        const char* name;
        Bytes before;
        bool read;
    } cases[] = {
        {"zero-length APP segment", Bytes{0xFF, 0xE2, 0x00, 0x00} + app0, true},
        {"length 1 comment", Bytes{0xFF, 0xFE, 0x00, 0x01}, true},
        {"empty APP segment", segment(0xED, {}), true},
        {"FF00 between segments", app0 + Bytes{0xFF, 0x00} + app0, true},
        {"fill bytes", app0 + Bytes{0xFF, 0xFF, 0xFF}, true},
        {"stray bytes", app0 + Bytes{0x12, 0x34}, true},
        {"zero-length table", Bytes{0xFF, 0xDB, 0x00, 0x00}, false},
        {"lossless frame", segment(0xC3, Bytes(15, 1)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = parse(jpeg(c.before));
        ASSERT_EQ(h.has_value(), c.read);
        if (h) {
            EXPECT_EQ(h->width, 40);
            EXPECT_EQ(h->height, 30);
        }
    }
    // Cut anywhere before its first scan, a header is refused, never guessed.
    const Bytes whole = jpeg(segment(0xE1, exifBody({orientationTag(6)})));
    // The scan segment takes 14 bytes: marker 2, length 2, body 10. The longest cut tried leaves
    // off the last 10, so even a scan whose marker and length are present is refused without its
    // body. Adding 10 to n, not subtracting it from the size, avoids unsigned wrap-around.
    for (std::size_t n = 0; n + 10 <= whole.size(); ++n) {
        EXPECT_FALSE(parse(cut(whole, n)).has_value()) << n;
    }
}

// A CMYK JPEG header: 40 x 30, four components, `before` ahead of the frame and `after`
// between the frame and the scan.
Bytes cmykJpeg(const Bytes& before, const Bytes& after = {}) {
    Bytes sof{8};
    put16(sof, 30);
    put16(sof, 40);
    sof.insert(sof.end(), {4, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0, 4, 0x11, 0});
    Bytes sos{4, 1, 0, 2, 0, 3, 0, 4, 0, 0, 63, 0};
    // Segments given as the second argument come after the frame has been parsed, which shows that
    // the parser reads on to the scan and does not stop once it knows the size.
    return Bytes{0xFF, 0xD8} + before + segment(0xC0, sof) + after + segment(0xDA, sos);
}

TEST(PictureFormat, JpegTellsItsComponentsAndTheAdobeSegmentAsTheDecoderSeesThem) {
    // Adobe's APP14 body: the name, version, two flag words, then the transform.
    auto adobe = [](unsigned transform) {
        // 5 letters, 2 version bytes and two 2-byte flag words make 11, and the transform is the
        // twelfth byte. The length is explicit because the string contains zero bytes.
        return segment(0xEE, bytesOf(std::string("Adobe\0\x64\0\0\0\0", 11)) +
                                 Bytes{static_cast<unsigned char>(transform)});
    };
    // A transform of -1 stands for no Adobe segment, which differs from a segment that states
    // transform 0. The APP13 row starts with the same five letters, so the marker has to match as
    // well as the name.
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t components;
        int transform;
    } cases[] = {
        {"three components, no segment", jpeg({}), 3, -1},
        {"CMYK, no segment", cmykJpeg({}), 4, -1},
        {"CMYK, Adobe, no transform", cmykJpeg(adobe(0)), 4, 0},
        {"CMYK, Adobe YCCK", cmykJpeg(adobe(2)), 4, 2},
        {"three components, Adobe YCbCr", jpeg(adobe(1)), 3, 1},
        {"after the frame", cmykJpeg({}, adobe(2)), 4, 2},
        {"the last one counts", cmykJpeg(adobe(2) + adobe(0)), 4, 0},
        // Shorter than the decoder's 12 bytes, or another name: no Adobe segment.
        {"too short", cmykJpeg(segment(0xEE, bytesOf(std::string("Adobe\0\x64\0\0\0\0", 11)))), 4,
         -1},
        {"another name",
         cmykJpeg(segment(0xEE, bytesOf(std::string("Adoby\0\x64\0\0\0\0\x02", 12)))), 4, -1},
        {"APP13 named Adobe", cmykJpeg(segment(0xED, bytesOf("Adobe_Photoshop2.5:"))), 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = parse(c.bytes);
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->components.size(), c.components);
        EXPECT_EQ(h->adobeTransform, c.transform);
        // Presence is what counts here: a segment with transform 0 still makes this true.
        EXPECT_EQ(h->adobe(), c.transform >= 0);
    }
}

// A GIF: screen w x h, an optional global colour table, a comment before the first frame.
Bytes gif(unsigned sw, unsigned sh, unsigned left, unsigned top, unsigned fw, unsigned fh,
          bool frame = true) {
    Bytes b = bytesOf("GIF89a");
    put16(b, sw, true);
    put16(b, sh, true);
    // In 0x81 the top bit announces the table and the low three bits, here 1, give its size as 2
    // to the power 1 + 1, so 4 entries. At 3 bytes an entry that is the 12 bytes written next; the
    // two must agree or the parser lands in the wrong place.
    b.insert(b.end(), {0x81, 0, 0});                       // a colour table of 4 entries
    b.insert(b.end(), 12, 0x7F);                           // the table
    b.insert(b.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});  // a comment
    if (frame) {
        // The frame descriptor holds position and size and ends with a flag byte of 0, so no local
        // colour table. No image data follows: the header can be told without it.
        b.push_back(0x2C);
        put16(b, left, true);
        put16(b, top, true);
        put16(b, fw, true);
        put16(b, fh, true);
        b.push_back(0);
    }
    b.push_back(0x3B);
    return b;
}

Bytes png(std::uint32_t w, std::uint32_t h) {
    Bytes b = bytesOf("\x89PNG\r\n\x1a\n");
    // PNG numbers are big-endian, hence the false. The 13 covers the two sides, 4 bytes each, and
    // the 5 bytes after them. No checksum is appended, and the parser accepts the header without
    // one.
    put32(b, 13, false);
    b = b + bytesOf("IHDR");
    put32(b, w, false);
    put32(b, h, false);
    b.insert(b.end(), {8, 6, 0, 0, 0});
    return b;
}

TEST(PictureFormat, GifBmpAndPngSidesAsTheDecodersReadThem) {
    // An empty format means the bytes must be refused, and the remaining columns then go unread.
    // With a 0 x 0 screen the frame's far corner gives the size: 3 + 10 = 13 by 2 + 7 = 9. A zero
    // side is replaced on its own, so 20 x 0 becomes 20 x 9. The PNG cut to 20 bytes ends right
    // after its width.
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<PictureFormat> format;
        std::int64_t width, height;
        bool topDown;
    } cases[] = {
        {"GIF", gif(20, 10, 0, 0, 20, 10), PictureFormat::Gif, 20, 10, false},
        // A screen of no size takes the first frame's extent, as the decoder does.
        {"GIF screen 0x0", gif(0, 0, 3, 2, 10, 7), PictureFormat::Gif, 13, 9, false},
        {"GIF screen 0 high", gif(20, 0, 3, 2, 10, 7), PictureFormat::Gif, 20, 9, false},
        {"GIF screen 0x0, no frame", gif(0, 0, 0, 0, 0, 0, false), std::nullopt, 0, 0, false},
        {"GIF screen 0x0, empty frame", gif(0, 0, 0, 0, 0, 0), std::nullopt, 0, 0, false},
        {"BMP", bmpHeader(false, 30, 20), PictureFormat::Bmp, 30, 20, false},
        {"BMP top-down", bmpHeader(false, 30, -20), PictureFormat::Bmp, 30, 20, true},
        {"BMP large", bmpHeader(false, 40000, -40000), PictureFormat::Bmp, 40000, 40000, true},
        {"BMP negative width", bmpHeader(false, -30, 20), std::nullopt, 0, 0, false},
        {"BMP zero width", bmpHeader(false, 0, 20), std::nullopt, 0, 0, false},
        {"BMP zero height", bmpHeader(false, 30, 0), std::nullopt, 0, 0, false},
        {"BMP INT32_MIN height", bmpHeader(false, 30, INT32_MIN), std::nullopt, 0, 0, false},
        {"BMP 7 bits", bmpHeader(false, 30, 20, 7), std::nullopt, 0, 0, false},
        {"OS/2 BMP", bmpHeader(true, 30, 20), PictureFormat::Bmp, 30, 20, false},
        // 16-bit signed sides: 40000 is -25536, a picture stored top-down.
        {"OS/2 BMP 3x40000", bmpHeader(true, 3, 40000), PictureFormat::Bmp, 3, 25536, true},
        {"OS/2 BMP 32768 high", bmpHeader(true, 3, 32768), PictureFormat::Bmp, 3, 32768, true},
        {"OS/2 BMP 40000 wide", bmpHeader(true, 40000, 3), std::nullopt, 0, 0, false},
        {"PNG", png(300, 200), PictureFormat::Png, 300, 200, false},
        {"PNG of no width", png(0, 200), std::nullopt, 0, 0, false},
        {"PNG beyond 2^31", png(0x80000000u, 2), std::nullopt, 0, 0, false},
        {"PNG cut short", cut(png(300, 200), 20), std::nullopt, 0, 0, false},
        {"text", bytesOf("not a picture"), std::nullopt, 0, 0, false},
        {"nothing", {}, std::nullopt, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = parse(c.bytes);
        ASSERT_EQ(h.has_value(), c.format.has_value());
        if (h) {
            EXPECT_EQ(h->format, *c.format);
            EXPECT_EQ(h->width, c.width);
            EXPECT_EQ(h->height, c.height);
            // A negative BMP height is reported as a positive height plus this flag, so -20 gives
            // 20 and true.
            EXPECT_EQ(h->topDown, c.topDown);
            EXPECT_EQ(h->orientation, 1);
        }
    }
}

TEST(PictureFormat, OrientationMapTurnsThePictureAsExifDefinesIt) {
    // Stored 3 x 2. Where the first pixel of the stored first row lands, and where its
    // neighbour in that row does, in the shown picture (W x H).
    struct Case {
        // Two neighbouring pixels settle the whole map: the first gives the corner, the second the
        // direction of the row, and the columns can then run just one way inside the picture. For
        // orientation 6 the row starts at (1,0) and continues at (1,1), down the right-hand side.
        int orientation;
        Pixel first, next;
    } cases[] = {
        {1, {0, 0}, {1, 0}}, {2, {2, 0}, {1, 0}}, {3, {2, 1}, {1, 1}}, {4, {0, 1}, {1, 1}},
        {5, {0, 0}, {0, 1}}, {6, {1, 0}, {1, 1}}, {7, {1, 2}, {1, 1}}, {8, {0, 2}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const PlaneMap m = PlaneMap::fromOrientation(c.orientation, 3, 2);
        // Orientations 5 to 8 swap the sides, so the stored 3 x 2 is shown as 2 x 3.
        const bool sideways = c.orientation >= 5;
        EXPECT_EQ(m.width(), sideways ? 2 : 3);
        EXPECT_EQ(m.height(), sideways ? 3 : 2);
        EXPECT_EQ(m.map(Pixel{0, 0}), c.first);
        EXPECT_EQ(m.map(Pixel{1, 0}), c.next);
        // Every pixel lands on its own place, and the inverse brings each back.
        const PlaneMap back = m.inverse();
        std::vector<bool> hit(6, false);
        for (std::int64_t y = 0; y < 2; ++y) {
            for (std::int64_t x = 0; x < 3; ++x) {
                const Pixel p = m.map(Pixel{x, y});
                // This has to stop the test before the index below is used, since a pixel outside
                // the picture could reach past the six flags. Six pixels that stay inside and
                // never meet fill the shown picture completely.
                ASSERT_TRUE(p.x >= 0 && p.x < m.width() && p.y >= 0 && p.y < m.height());
                EXPECT_FALSE(hit[std::size_t(p.y * m.width() + p.x)]);
                hit[std::size_t(p.y * m.width() + p.x)] = true;
                EXPECT_EQ(back.map(p), (Pixel{x, y}));
            }
        }
        EXPECT_EQ(back.inverse(), m);
        // A rectangle maps as its pixels do: a part of the shown picture is the stored
        // part that holds exactly those pixels.
        const Edges part{1, 0, 3, 1};  // stored pixels (1,0) and (2,0)
        const Edges shown = m.map(part);
        EXPECT_EQ(shown.width() * shown.height(), 2);
        // A turn can reverse the order of the two pixels, hence the minimum and maximum below, and
        // the + 1 turns the last pixel into an exclusive edge. Orientation 6 sends them to (1,1)
        // and (1,2), which gives the edges 1, 1, 2, 3.
        const Pixel a = m.map(Pixel{1, 0}), b = m.map(Pixel{2, 0});
        EXPECT_EQ(shown, (Edges{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1,
                                std::max(a.y, b.y) + 1}));
        EXPECT_EQ(back.map(shown), part);
    }
}

}  // namespace
