/*
 * Tests the text form of journal records from both sides: bytes to field and back, record to line
 * and back, and content to fingerprint. Escaping comes first because the record tests rely on it:
 * a path holding tabs, line feeds or malformed UTF-8 must still fit in one field of one line.
 * Round trips show that encoder and decoder agree with each other, while the literal lines and
 * known hash values fix what they agree on. The remaining tests hand the decoder input that it
 * must refuse, with a reason, up to the exact limit of a line's length.
 */
#include "journal/journal_format.h"

#include <gtest/gtest.h>

#include "platform/unicode.h"

#include <span>
#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not end.
// The result is 256 bytes long and begins with a zero byte, so callers must take its length from
// the string and not look for a terminator.
std::string allBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// What a journal line may hold in a field: well-formed UTF-8 without control characters.
bool isValidUtf8WithoutControls(std::string_view text) {
    // Empty text passes, as an empty field is valid. Only controls below 0x20 and 0x7F are
    // refused; code points 0x80 to 0x9F get through.
    while (!text.empty()) {
        char32_t point = 0;
        const std::size_t length = platform::decodeUtf8Sequence(text, point);
        // Length 0 is taken as malformed and has to return here: removing a prefix of 0 bytes
        // would repeat the loop forever.
        if (length == 0 || point < 0x20 || point == 0x7F) return false;
        text.remove_prefix(length);
    }
    return true;
}

TEST(JournalFormat, EscapeRoundTripsEveryByteAlone) {
    for (int b = 0; b < 256; ++b) {
        // The count-and-character constructor keeps byte 0 as a string of length 1.
        const std::string one(1, static_cast<char>(b));
        const std::string escaped = journal::escapeField(one);
        EXPECT_TRUE(isValidUtf8WithoutControls(escaped)) << b;
        auto back = journal::unescapeField(escaped);
        // ASSERT leaves the test before the next line dereferences a result that holds an error.
        ASSERT_TRUE(back.has_value()) << b << ": " << back.error();
        EXPECT_EQ(*back, one) << b;
    }
    // In ascending order no lead byte is followed by a continuation byte: 0x80 to 0xBF come after
    // 0x7F, and 0xC2 is followed by 0xC3. No two neighbours therefore form a valid sequence, and
    // the bytes from 0x80 up are malformed here just as they are alone.
    const std::string all = allBytes();
    auto back = journal::unescapeField(journal::escapeField(all));
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, all);
}

TEST(JournalFormat, EscapesOnlyWhatTheFormatNeeds) {
    struct Case {
        std::string bytes, escaped;
    };
    // The `s` suffix matters where a zero byte occurs: from a plain literal the string would end
    // before it. In the `\0x` case the zero byte becomes `\x00` and the letter x follows as
    // itself, so a hex escape takes exactly two digits. The bytes `\x41` get their backslash
    // doubled, otherwise they would read back as the letter A.
    const std::vector<Case> cases{
        {"/fonts/a.ttf", "/fonts/a.ttf"},
        {"/字体/霞鹜文楷.ttf", "/字体/霞鹜文楷.ttf"},
        {"C:\\Fonts\\a.ttf", "C:\\\\Fonts\\\\a.ttf"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"\x01\x1f\x7f"s, "\\x01\\x1f\\x7f"},
        {"\0x"s, "\\x00x"},
        {"\xff\xfe"s, "\\xff\\xfe"},
        // A cut sequence, an overlong form and a lone surrogate in WTF-8 are no UTF-8.
        {"\xe5\xad"s, "\\xe5\\xad"},
        {"\xc0\xaf"s, "\\xc0\\xaf"},
        {"\xed\xa0\x80"s, "\\xed\\xa0\\x80"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\\x41", "\\\\x41"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(journal::escapeField(c.bytes), c.escaped);
        auto back = journal::unescapeField(c.escaped);
        ASSERT_TRUE(back.has_value()) << c.escaped << ": " << back.error();
        EXPECT_EQ(*back, c.bytes);
        EXPECT_TRUE(isValidUtf8WithoutControls(c.escaped)) << c.escaped;
    }
}

TEST(JournalFormat, RefusesBadEscapes) {
    // The groups are a backslash with nothing after it, unknown letters, hex escapes cut short or
    // with a wrong digit, and raw bytes that should have been escaped. `\xAB` is refused for its
    // capitals alone, since the escaper writes lower case.
    for (std::string field : {"\\"s, "a\\"s, "\\q"s, "\\x"s, "\\x4"s, "\\x4G"s, "\\xAB"s, "\\N"s,
                              "tab\there"s, "\x01"s, "\xff"s, "\xe5\xad"s}) {
        EXPECT_FALSE(journal::unescapeField(field).has_value()) << field;
    }
}

// These values sit at the edges of their fields: 18446744073709551615 is the largest unsigned
// 64-bit number, 9223372036854775807 the largest signed one, and times before 1970 are negative.
// `odd` puts a line feed, a tab, a backslash, a stray 0xFF and a lone surrogate into one path.
// Kinds with an optional fingerprint appear both with and without it.
std::vector<journal::Record> sampleRecords() {
    const std::string odd = "/f/\n\t\\\xff\xed\xa0\x80 字.ttf"s;
    return {
        journal::Start{"2026-12-16 09:05:07", "/home/me/字体\n", "1.0"},
        journal::Rename{odd, "/f/霞鹜文楷.ttf", {"803:1a2b", 123456, -1700000000123456789}},
        journal::Rename{
            "C:\\a.ttf",
            "C:\\b.ttf",
            {"0:00112233445566778899aabbccddeeff", 18446744073709551615ull, 9223372036854775807}},
        journal::PreviewOpened{odd + ".jpg", false},
        journal::PreviewOpened{"/f/b.ttf.jpg", true},
        journal::PreviewWritten{"/f/b.ttf.jpg", {"1:2", 0, 0}},
        journal::End{"2026-12-16 09:05:09"},
        journal::Undone{"2026-12-17 00:00:00"},
        journal::Origin{1797331507, "803:1a2b"},
        journal::Origin{-1, ""},
        journal::PreviewOpened{"/f/c.ttf.jpg", true, journal::Fingerprint{0, 0xef46db3751d8e999}},
        journal::PreviewWritten{"/f/c.ttf.jpg", {"1:2", 9, 3}, journal::Fingerprint{9, 1}},
        journal::FontContent{odd, {18446744073709551615ull, 18446744073709551615ull}},
        journal::FontContent{"/f/d.ttf", {5, 0x123, journal::Hash::xxh3}},
        journal::StepDone{3},
        journal::UndoRun{"2026-12-17 00:00:01", 2},
        journal::Number{18446744073709551615ull},
    };
}

TEST(JournalFormat, EveryRecordKindRoundTrips) {
    for (const journal::Record& record : sampleRecords()) {
        const std::string line = journal::encode(record);
        // back() on an empty string is undefined, so emptiness has to stop the test here.
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        // The first line feed found must also be the last character. The start folder and `odd`
        // both contain one, which would split the record in two if it were written raw.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        // decode takes the line without its line feed, as a reader that splits the file at line
        // feeds would pass it.
        auto back = journal::decode(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(back.has_value()) << line << ": " << back.error();
        EXPECT_EQ(*back, record) << line;
    }
}

// Literal text catches what a round trip cannot: a field order or spelling changed in encode and
// decode together would still round-trip, yet journals already on disk would no longer read back.
TEST(JournalFormat, WritesTheDocumentedLines) {
    EXPECT_EQ(journal::encode(journal::Start{"2026-12-16 09:05:07", "/f", "1.0"}),
              "start\t2026-12-16 09:05:07\t/f\t1.0\n");
    EXPECT_EQ(journal::encode(journal::Rename{"/f/a b.ttf", "/f/c.ttf", {"8:9", 10, -11}}),
              "rename\t/f/a b.ttf\t/f/c.ttf\t8:9\t10\t-11\n");
    EXPECT_EQ(journal::encode(journal::PreviewOpened{"/f/c.ttf.jpg", false}),
              "preview\t/f/c.ttf.jpg\tnew\n");
    EXPECT_EQ(journal::encode(journal::PreviewOpened{"/f/c.ttf.jpg", true}),
              "preview\t/f/c.ttf.jpg\texisted\n");
    EXPECT_EQ(journal::encode(journal::PreviewWritten{"/f/c.ttf.jpg", {"8:a", 7, 5}}),
              "written\t/f/c.ttf.jpg\t8:a\t7\t5\n");
    EXPECT_EQ(journal::encode(journal::End{"2026-12-16 09:05:09"}), "end\t2026-12-16 09:05:09\n");
    EXPECT_EQ(journal::encode(journal::Undone{"2026-12-16 09:06:00"}),
              "undone\t2026-12-16 09:06:00\n");
    EXPECT_EQ(journal::encode(journal::Origin{1797331507, "803:1a2b"}),
              "origin\t1797331507\t803:1a2b\n");
    // An empty identity is written as `-`, because the decoder refuses an origin line whose last
    // field is empty.
    EXPECT_EQ(journal::encode(journal::Origin{1797331507, ""}), "origin\t1797331507\t-\n");
    // A fingerprint adds two fields, the size in decimal and the hash padded to 16 lower-case hex
    // digits: 0xabc becomes 0000000000000abc. The decoder refuses the unpadded form.
    EXPECT_EQ(journal::encode(journal::PreviewOpened{"/f/c.ttf.jpg", true, {{3, 0xabc}}}),
              "preview\t/f/c.ttf.jpg\texisted\t3\t0000000000000abc\n");
    EXPECT_EQ(journal::encode(journal::PreviewWritten{"/f/c.ttf.jpg", {"8:a", 7, 5}, {{7, 1}}}),
              "written\t/f/c.ttf.jpg\t8:a\t7\t5\t7\t0000000000000001\n");
    EXPECT_EQ(journal::encode(journal::FontContent{"/f/c.ttf", {4, 0xffffffffffffffff}}),
              "font\t/f/c.ttf\t4\tffffffffffffffff\n");
    // Only the algorithm that is not the default adds a fifth field; the line above, with the
    // default, ends at its hash.
    EXPECT_EQ(journal::encode(journal::FontContent{"/f/c.ttf", {4, 0xabc, journal::Hash::xxh3}}),
              "font\t/f/c.ttf\t4\t0000000000000abc\txxh3\n");
    EXPECT_EQ(journal::encode(journal::StepDone{12}), "done\t12\n");
    EXPECT_EQ(journal::encode(journal::UndoRun{"2026-12-16 09:06:00", 0}),
              "undo\t2026-12-16 09:06:00\t0\n");
}

// XXH64 with seed 0, as published with the algorithm; pieces of any size give the same.
TEST(JournalFormat, FingerprintIsXxh64OfTheWholeContent) {
    const std::vector<std::pair<std::string, std::uint64_t>> known{
        {"", 0xef46db3751d8e999},
        {"a", 0xd24ec4f1a98c6e5b},
        {"abc", 0x44bc2cf5ad770999},
        {"xxhash", 0x32dd38952c4bc720},
        // Past one 32-byte stripe, through the word reads of the long-input path.
        {"Nobody inspects the spammish repetition", 0xfbcea83c8a378bf1},
    };
    for (const auto& [text, hash] : known) {
        const auto print = journal::fingerprintOf(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        EXPECT_EQ(print.hash, hash) << text;
        EXPECT_EQ(print.size, text.size());
    }
    std::vector<std::uint8_t> bytes(1000);
    // 131 is odd, so the low byte runs through all 256 values before it repeats: 7, 138, 13 and so
    // on.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    const journal::Fingerprint whole = journal::fingerprintOf(bytes);
    EXPECT_EQ(whole.hash, 0x0bf0bdbcc82eb373u);  // the reference implementation's value
    // The sizes fall below, on and just past the 32-byte stripe, so input left over from one add
    // must be joined to the next.
    for (std::size_t piece : {1u, 3u, 31u, 32u, 33u, 500u}) {
        journal::Fingerprinter inPieces;
        // 1000 is not a multiple of most of these sizes: pieces of 33 leave 10 bytes at the end.
        // min shortens the last piece, as subspan may not reach past the end.
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            inPieces.add(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
        EXPECT_EQ(inPieces.result(), whole) << piece;
    }
    // 31 stripes cover 992 bytes, so byte 999 lies in the remainder. The size stays equal, which
    // leaves the hash alone to show the change.
    bytes[999] ^= 1;
    EXPECT_NE(journal::fingerprintOf(bytes), whole);
    // Nothing at all, as an empty preview file gives it: no bytes and no address of any.
    EXPECT_EQ(journal::fingerprintOf(std::span<const std::uint8_t>{}),
              (journal::Fingerprint{0, 0xef46db3751d8e999}));
}

// A renamed font's hash is XXH3: the version for AVX2, where the processor runs it, gives what
// the baseline gives at every length (each of the hash's size classes and the edges of its
// stripes and blocks), at every alignment.
TEST(JournalFormat, FontFingerprintIsXxh3InEveryVersion) {
    EXPECT_EQ(journal::fontFingerprintOf(std::span<const std::uint8_t>{}),
              (journal::Fingerprint{0, 0x2d06800538d394c2, journal::Hash::xxh3}));  // published
    // The 64 spare bytes leave room for the shifted starts: the longest piece ends at 7 + 5000 =
    // 5007.
    std::vector<std::uint8_t> bytes(5000 + 64);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 11);
    // The number of versions depends on the processor, so only the first is fixed, and the list
    // must not be empty before it is read.
    const auto versions = journal::xxh3Versions();
    ASSERT_FALSE(versions.empty());
    EXPECT_STREQ(versions[0].name, "baseline");
    for (const std::size_t size :
         {0u, 1u, 3u, 4u, 8u, 9u, 16u, 17u, 128u, 129u, 240u, 241u, 1024u, 1025u, 5000u})
        for (const std::size_t at : {0u, 1u, 7u}) {
            const std::span<const std::uint8_t> piece(bytes.data() + at, size);
            // The baseline's answer is the measure for the other versions and for the two library
            // calls below.
            const std::uint64_t expected = versions[0].hash(piece.data(), size);
            for (const journal::Xxh3Version& version : versions)
                EXPECT_EQ(version.hash(piece.data(), size), expected)
                    << version.name << ", " << size << " bytes at " << at;
            EXPECT_EQ(journal::fontFingerprintOf(piece),
                      (journal::Fingerprint{size, expected, journal::Hash::xxh3}));
            EXPECT_EQ(journal::fingerprintOf(piece, journal::Hash::xxh3),
                      journal::fontFingerprintOf(piece));
            EXPECT_EQ(journal::fingerprintOf(piece, journal::Hash::xxh64),
                      journal::fingerprintOf(piece));
        }
    // Distinct contents, distinct hashes.
    const auto whole = journal::fontFingerprintOf(bytes);
    bytes[4321] ^= 0x10;
    EXPECT_NE(journal::fontFingerprintOf(bytes), whole);
}

TEST(JournalFormat, RefusesBadRecordsWithAReason) {
    // Several entries miss validity by one step: 18446744073709551616 is one past the largest size
    // and 9223372036854775808 one past the largest time. A trailing tab counts as one more, empty
    // field, which is why `end` with its time and a tab fails. Fingerprints fail when the hash is
    // missing, has the wrong length or uses capitals.
    const std::vector<std::string> bad{
        "",
        "typorin-journal 1",
        "move\t/a\t/b",
        "rename\t/a\t/b\t1:2\t3",
        "rename\t/a\t/b\t1:2\t3\t4\t5",
        "end",
        "end\t2026-12-16 09:05:09\t",
        "rename\t/a\\q\t/b\t1:2\t3\t4",
        "rename\t/a\t/b\\x\t1:2\t3\t4",
        "rename\t/a\t/b\t1:2\tx\t4",
        "rename\t/a\t/b\t1:2\t-3\t4",
        "rename\t/a\t/b\t1:2\t18446744073709551616\t4",
        "rename\t/a\t/b\t1:2\t3\t9223372036854775808",
        "rename\t/a\t/b\t1:2\t3\t-",
        "rename\t/a\t/b\t1:2\t+3\t4",
        "rename\t/a\t/b\t1:2\t3 \t4",
        "rename\t/a\t/b\t1:2\t\t4",
        "rename\t/a\t/b\t1:X\t3\t4",
        "rename\t/a\t/b\t\t3\t4",
        "rename\t\t/b\t1:2\t3\t4",
        "preview\t/a.jpg\tmaybe",
        "written\t/a.jpg\t1:2\t3",
        "start\t2026-12-16\t/f\t1.0",
        "start\t2026-12-16 09:05:07\t\t1.0",
        "undone\tyesterday",
        "preview\t/a.jpg\texisted\t3",
        "preview\t/a.jpg\texisted\t3\tabc",
        "preview\t/a.jpg\texisted\t3\t0000000000000ABC",
        "written\t/a.jpg\t1:2\t3\t4\t3\t00000000000000000",
        "origin\tnow\t1:2",
        "origin\t1\t1:Z",
        "origin\t1\t",
        "font\t\t3\t0000000000000abc",
        "font\t/a\t3\t0000000000000abc\t",
        "font\t/a\t3\t0000000000000abc\tXXH3",
        "font\t/a\t3\t0000000000000abc\txxh3\t",
        "done\t-1",
        "done\t",
        "undo\t2026-12-16 09:06:00",
        "undo\t2026-12-16 09:06:00\tall",
    };
    for (const std::string& line : bad) {
        auto record = journal::decode(line);
        // error() may be read only when there is no value, so a line accepted by mistake must end
        // the test here.
        ASSERT_FALSE(record.has_value()) << line;
        EXPECT_FALSE(record.error().empty()) << line;
    }
}

TEST(JournalFormat, NamesTheReasonOfABadRecord) {
    EXPECT_NE(journal::decode("move\t/a").error().find("move"), std::string::npos);
    EXPECT_NE(journal::decode("end").error().find("2"), std::string::npos);
    EXPECT_NE(journal::decode("rename\t/a\t/b\t1:2\tx\t4").error().find("x"), std::string::npos);
    // The reason is shown to the user as it is: whole words.
    EXPECT_EQ(journal::decode("rename\t/a\t/b\t1:2\tx\t4").error(), "大小“x”不是有效的数字");
    // The same kind of mistake in another field gives another message: the reason names the field
    // and quotes the text found there.
    EXPECT_EQ(journal::decode("rename\t/a\t/b\t1:2\t3\t-").error(), "修改时间“-”不是有效的数字");
    EXPECT_EQ(journal::decode("font\t/a\t3\t0000000000000abc\tmd5").error(),
              "内容指纹的算法“md5”未知");
}

TEST(JournalFormat, RefusesALineOverItsBound) {
    const std::string head = "rename\t/f/";
    const std::string tail = ".ttf\t/f/b.ttf\t1:2\t3\t4";
    // The fixed parts take 10 and 21 bytes, so with a bound of 65536 the path is filled with 65505
    // letters. The bound is inclusive: that line is read, and one letter more is refused.
    const std::size_t fill = journal::maxLineBytes - head.size() - tail.size();
    const std::string at = head + std::string(fill, 'a') + tail;
    ASSERT_EQ(at.size(), journal::maxLineBytes);
    EXPECT_TRUE(journal::decode(at).has_value());
    const std::string over = head + std::string(fill + 1, 'a') + tail;
    auto record = journal::decode(over);
    ASSERT_FALSE(record.has_value());
    EXPECT_NE(record.error().find("65536"), std::string::npos) << record.error();
    // A megabyte of tabs would split into 1048577 empty fields, far over the bound, and must be
    // refused as well.
    EXPECT_FALSE(journal::decode(std::string(1 << 20, '\t')).has_value());
}

}  // namespace
