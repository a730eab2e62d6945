// SPDX-License-Identifier: MIT
#include "settings/ini_document.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/random.h"
#include "settings/ascii_text.h"

namespace velmora {
namespace {

// After outer blanks are dropped, the whole text must be a number: an optional sign, then an
// optional 0x or $ prefix, then at least one digit. Trailing characters make it no number at all
// instead of ending it early.
TEST(ParseProfileInt, AcceptsDecimalSignsAndBothHexPrefixes) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> want;
    };
    // The sign comes before the prefix, so "-$10" is -(1 * 16 + 0) = -16 and "0x-1" is refused. A
    // leading zero does not mean octal: "020" is 20. Hex gets no wrap-around either: "0x80000000"
    // is 2147483648, one above the largest int32, and gives nullopt, whereas "-2147483648" just
    // fits.
    const Case cases[] = {
        {"0", 0},
        {"15", 15},
        {"020", 20},
        {"+7", 7},
        {"-3", -3},
        {"  42  ", 42},
        {"0x2", 2},
        {"0X1f", 31},
        {"$2", 2},
        {"$fF", 255},
        {"-$10", -16},
        {"-0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0x7fffffff", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"0x80000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"yes", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"1.5", std::nullopt},
        {"12abc", std::nullopt},
        {"- 5", std::nullopt},
        {"--1", std::nullopt},
        {"0x-1", std::nullopt},
        {"1 2", std::nullopt},
        {"$g", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseProfileInt(c.text), c.want) << '"' << c.text << '"';
}

TEST(IniDocument, ReadsValuesAsTheProfileFunctionsDo) {
    // Mixes LF and CRLF endings, blanks around names and a section that occurs twice under
    // different case, so one text covers the rules for finding a line as well as those for reading
    // its value.
    const IniDocument doc = IniDocument::parse(std::string_view(
        "Stray=before any section\n"
        "; Comment=not a key\n"
        "[Misc]\n"
        "ShowFPS=yes\n"
        "[ main ]\r\n"
        "  showseconds =  15  \r\n"
        "CAMERASPEED=0x2\n"
        "Quoted=\"  spaced  \"\n"
        "Single='x'\n"
        "Mismatch=\"x'\n"
        "LoneQuote=\"\n"
        "Empty=\n"
        "NoEquals\n"
        "=nameless\n"
        "Dup=first\n"
        "Dup=second\n"
        "[Main]\n"
        "Later=in a repeated section\n"
        "Dup=third\n"));
    struct Case {
        const char* section;
        const char* key;
        // nullopt means no such key; an empty string means the key is there with nothing after the
        // equals sign.
        std::optional<std::string> want;
    };
    // One matching pair of outer quotes is removed and the blanks inside it are kept; a mismatched
    // pair or a lone quote stays. A repeated section continues the earlier one, so Later is found
    // there, but for Dup the first line in the text wins. Lines before any section cannot be
    // reached by an empty section name, nor "=nameless" by an empty key.
    const Case cases[] = {
        {"Misc", "ShowFPS", "yes"},
        {"MISC", "showfps", "yes"},
        {"Main", "ShowSeconds", "15"},
        {" Main ", " ShowSeconds ", "15"},
        {"main", "CameraSpeed", "0x2"},
        {"Main", "Quoted", "  spaced  "},
        {"Main", "Single", "x"},
        {"Main", "Mismatch", "\"x'"},
        {"Main", "LoneQuote", "\""},
        {"Main", "Empty", ""},
        {"Main", "NoEquals", std::nullopt},
        {"Main", "", std::nullopt},
        {"Main", "Dup", "first"},
        {"Main", "Later", "in a repeated section"},
        {"Misc", "ShowSeconds", std::nullopt},
        {"", "Stray", std::nullopt},
        {"Misc", "; Comment", std::nullopt},
        {"Other", "ShowFPS", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(doc.find(c.section, c.key), c.want) << c.section << '/' << c.key;
    EXPECT_EQ(doc.getString("Main", "Missing", "dflt"), "dflt");
    EXPECT_EQ(doc.getString("Main", "Empty", "dflt"), "");  // present but empty is not absent
}

// A boolean is an integer compared with zero, so 2 and -1 are true. Words are not numbers: "true"
// read with default false gives false.
TEST(IniDocument, IntegersAndBooleansFallBackToTheDefaultForNonNumbers) {
    struct Case {
        const char* value;  // nullptr: key absent
        std::int32_t wantInt;  // with default 7
        // Reading with both defaults tells a real value from a fallback: "0" gives false twice,
        // while "yes" gives back whichever default was passed.
        bool wantBoolFromFalse;
        bool wantBoolFromTrue;
    };
    // 4294967296 is 2 to the 32nd power; cut to 32 bits it would read as 0, so the expected 7
    // shows that overflow leads to the default. "'3'" shows that quotes are removed before the
    // number is parsed.
    const Case cases[] = {
        {"yes", 7, false, true},  {"2", 2, true, true},    {"0", 0, false, false}, {"1", 1, true, true},
        {"0x2", 2, true, true},   {"$2", 2, true, true},   {"15", 15, true, true}, {"-1", -1, true, true},
        {"'3'", 3, true, true},   {"", 7, false, true},    {"true", 7, false, true},
        {"4294967296", 7, false, true}, {nullptr, 7, false, true},
    };
    for (const Case& c : cases) {
        const std::string text = c.value ? std::string("[S]\nK=") + c.value + "\n" : std::string("[S]\n");
        const IniDocument doc = IniDocument::parse(std::string_view(text));
        const char* shown = c.value ? c.value : "(absent)";
        EXPECT_EQ(doc.getInt("s", "k", 7), c.wantInt) << shown;
        EXPECT_EQ(doc.getBool("S", "K", false), c.wantBoolFromFalse) << shown;
        EXPECT_EQ(doc.getBool("S", "K", true), c.wantBoolFromTrue) << shown;
    }
}

TEST(IniDocument, ValuesAreCutAtTheProfileBufferLength) {
    // Must be longer than kMaxValueLength, or nothing would be cut and the comparison below could
    // not hold.
    const std::string longValue(3000, 'v');
    const IniDocument doc = IniDocument::parse(std::string_view("[S]\nK=" + longValue + "\n"));
    EXPECT_EQ(doc.getString("S", "K", ""), std::string(IniDocument::kMaxValueLength, 'v'));
}

// An edit replaces only the value's characters, so indentation, spacing and line ending of that
// line survive. A new key goes after the last non-blank line of its section, and a missing section
// is appended at the end of the text.
TEST(IniDocument, WritesEditInPlaceAndAppendWhereTheProfileFunctionsWould) {
    struct Write {
        const char* section;
        const char* key;
        const char* value;
    };
    struct Case {
        const char* name;
        const char* before;
        // Applied in this order to the same document, so a later write sees the sections that
        // earlier ones created.
        std::vector<Write> writes;
        const char* after;
    };
    // New lines follow the text's line ending, and a last line without one gets it before anything
    // is appended; a bare CR already counts as an ending. Values with outer blanks or quotes are
    // wrapped in double quotes, since reading strips one outer pair: 'a' is written as "'a'" and
    // comes back whole. "[S" lacks its closing bracket and is no section, so a proper [S] is added
    // after it.
    const Case cases[] = {
        {"new file in write order", "",
         {{"Misc", "ShowFPS", "1"}, {"Main", "ShowSeconds", "10"}, {"Main", "CameraSpeed", "1"}},
         "[Misc]\nShowFPS=1\n[Main]\nShowSeconds=10\nCameraSpeed=1\n"},
        {"edit keeps spacing, other lines and CRLF",
         "; settings\r\n[main]\r\n  ShowSeconds = 15\r\nUnknown=a\r\n[Extra]\r\ny=1",
         {{"Main", "showseconds", "20"}},
         "; settings\r\n[main]\r\n  ShowSeconds = 20\r\nUnknown=a\r\n[Extra]\r\ny=1"},
        {"edit replaces quoted value", "[S]\nK = \"old value\"\n", {{"S", "K", "new"}}, "[S]\nK = new\n"},
        {"edit of empty value", "[S]\nK=\nL=2\n", {{"S", "K", "1"}}, "[S]\nK=1\nL=2\n"},
        {"new key goes before the blank lines of its section", "[Main]\nA=1\n\n[Misc]\nB=2\n",
         {{"Main", "C", "3"}}, "[Main]\nA=1\nC=3\n\n[Misc]\nB=2\n"},
        {"new key after a trailing comment of the section", "[Main]\nA=1\n; note\n[Misc]\n", {{"main", "C", "3"}},
         "[Main]\nA=1\n; note\nC=3\n[Misc]\n"},
        {"new key into an empty section", "[Main]\n[Misc]\nB=2\n", {{"Main", "C", "3"}},
         "[Main]\nC=3\n[Misc]\nB=2\n"},
        {"last line without newline, key into it", "[Main]\nA=1", {{"Main", "B", "2"}}, "[Main]\nA=1\nB=2\n"},
        {"last line without newline, new section", "[Main]\nA=1", {{"X", "B", "2"}}, "[Main]\nA=1\n[X]\nB=2\n"},
        {"new section follows CRLF", "[A]\r\nk=v\r\n", {{"B", "x", "1"}}, "[A]\r\nk=v\r\n[B]\r\nx=1\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[Misc]\nShowFPS=0\n", {{"misc", "showfps", "1"}},
         "\xEF\xBB\xBF[Misc]\nShowFPS=1\n"},
        {"first of duplicate keys is the one edited", "[S]\nK=1\nK=2\n", {{"S", "K", "3"}}, "[S]\nK=3\nK=2\n"},
        {"outer blanks are quoted", "", {{"S", "K", " a "}}, "[S]\nK=\" a \"\n"},
        {"outer quotes are quoted", "", {{"S", "K", "'a'"}}, "[S]\nK=\"'a'\"\n"},
        {"names are written trimmed", "", {{" S ", " K ", "v"}}, "[S]\nK=v\n"},
        {"byte-order mark alone", "\xEF\xBB\xBF", {{"S", "K", "v"}}, "\xEF\xBB\xBF[S]\nK=v\n"},
        {"a bare CR ends the last line", "[S]\nA=1\r", {{"S", "B", "2"}}, "[S]\nA=1\rB=2\n"},
        {"junk lines survive", "\x01\x02junk\n[S\n]]]\n=x\n", {{"S", "K", "v"}},
         "\x01\x02junk\n[S\n]]]\n=x\n[S]\nK=v\n"},
    };
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::parse(std::string_view(c.before));
        for (const Write& w : c.writes) {
            ASSERT_TRUE(doc.setString(w.section, w.key, w.value)) << c.name;
            // Reads back at once what was written, through the same unquoting as any lookup. The
            // default cannot be mistaken for a written value, so a lost key is visible.
            EXPECT_EQ(doc.getString(w.section, w.key, "<absent>"), w.value) << c.name;
        }
        EXPECT_EQ(doc.serialize(), c.after) << c.name;
    }
}

// A UTF-16 text is text, whatever it holds: a character outside the BMP, a surrogate without
// its partner or an odd last byte come back as they were; an edit UTF-16 cannot hold is refused.
TEST(IniDocument, Utf16TextsComeBackExactlyAroundAnEdit) {
    // The lengths are spelled out because the literals contain zero bytes, at which a plain
    // conversion would stop. The first 24 bytes are the two-byte mark, nine units of text and a
    // surrogate pair; the second part has an odd length on purpose.
    const std::string damaged = std::string("\xFF\xFE[\0S\0]\0\n\0K\0=\0\x01\0\n\0;\0\x3C\xD8\x0D\xDF", 24) +
                                std::string("\x00\xD8\n\0Z", 5);  // a pair, a lone high surrogate, an odd byte
    IniDocument doc = IniDocument::parse(std::string_view(damaged));
    EXPECT_EQ(doc.serialize(), damaged);
    EXPECT_EQ(doc.getString("S", "K", ""), "\x01");
    ASSERT_TRUE(doc.setString("S", "K", "\xC3\xA9t\xC3\xA9"));  // UTF-8 in, UTF-16 out
    const std::string edited = doc.serialize();
    // The value grows from one UTF-16 unit to three, so the first part is 24 - 2 + 6 = 28 bytes
    // long. The damaged tail must follow unchanged.
    EXPECT_EQ(edited, std::string("\xFF\xFE[\0S\0]\0\n\0K\0=\0\xE9\0t\0\xE9\0\n\0;\0\x3C\xD8\x0D\xDF", 28) +
                          std::string("\x00\xD8\n\0Z", 5));
    EXPECT_EQ(IniDocument::parse(std::string_view(edited)).getString("S", "K", ""), "\xC3\xA9t\xC3\xA9");
    EXPECT_FALSE(doc.setString("S", "K", "\xE9"));  // an 8-bit byte is no UTF-8 character
    EXPECT_FALSE(doc.setString("S", "\xFF", "1"));
    // Both refused writes must leave the text as it was, without a half-finished edit.
    EXPECT_EQ(doc.serialize(), edited);
}

// The text is looked at in place: millions of empty lines are read and edited like any text.
TEST(IniDocument, MillionsOfEmptyLinesAreJustBytes) {
    const std::string blank(4000000, '\n');
    // The large gap belongs to [Main], and the last line has no ending, so the two writes below
    // touch the text at both ends of the gap.
    IniDocument doc = IniDocument::parse("[Main]\nShowSeconds=20\n" + blank + "[Misc]\r\nShowFPS=1");
    EXPECT_EQ(doc.getInt("Main", "ShowSeconds", 10), 20);
    EXPECT_TRUE(doc.getBool("Misc", "ShowFPS", false));
    ASSERT_TRUE(doc.setString("Misc", "ShowFPS", "0"));
    // The new key has to land directly after ShowSeconds, which means stepping back over the four
    // million blank lines at the end of the section.
    ASSERT_TRUE(doc.setString("Main", "CameraSpeed", "2"));
    EXPECT_EQ(doc.serialize(), "[Main]\nShowSeconds=20\nCameraSpeed=2\n" + blank + "[Misc]\r\nShowFPS=0");
}

// A line break in any part would split the written line: the value "a\nB=injected" would add a key
// B. A key "a=b" would be read back as key a with the value "b=v", and a key of blanks is empty
// once trimmed.
TEST(IniDocument, RefusesWritesNoLineCouldHold) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"S", "K", "a\nB=injected"}, {"S", "K", "a\rb"}, {"S\n[T]", "K", "v"}, {"S", "K\nX", "v"},
        {"S", "", "v"},              {"S", "  ", "v"},   {"S", "a=b", "v"},    {"S", "[x", "v"},
        {"S", ";x", "v"},
    };
    const std::string before = "[S]\nK=old\n";
    for (const Case& c : cases) {
        IniDocument doc = IniDocument::parse(std::string_view(before));
        EXPECT_FALSE(doc.setString(c.section, c.key, c.value)) << c.section << '/' << c.key << '/' << c.value;
        // A refusal must change nothing, including the old value of an existing key.
        EXPECT_EQ(doc.serialize(), before);
    }
}

using Probe = std::pair<const char*, const char*>;

// Matches the way the document compares names. The pair's own == would compare the char pointers,
// not the text.
bool equalsProbe(const Probe& a, const Probe& b) {
    return equalsIgnoreCase(a.first, b.first) && equalsIgnoreCase(a.second, b.second);
}

// Random texts built from the characters that matter to the format: every text must come back
// byte for byte, and a write must change the one key and no other.
TEST(IniDocument, RandomTextsRoundTripAndWritesTouchOnlyTheirKey) {
    // Without the byte 0xFE no UTF-16 mark can arise, so the texts stay 8-bit and the write below
    // is not refused for its encoding.
    static constexpr char kAlphabet[] = "[]=;\r\n \t\"'abAB\x01\xff";
    // No two probes name the same key, even regardless of case, so one write may change exactly
    // one of them. The empty section name is included because a random "[]" is a section; the keys
    // are not empty, since such a write would be refused.
    const std::array<Probe, 6> probes{{
        {"a", "a"}, {"a", "b"}, {"b", "a"}, {"B", "ab"}, {"", "a"}, {"ab", "b"}}};
    ProcessRandom rng;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(rng.next() * 80);
        // Relies on next() staying below 1. With 16 characters a draw of 0.5 picks index 8, the
        // double quote; sizeof minus 1 keeps the literal's terminating zero out of the choice.
        for (int i = 0; i < length; ++i) text.push_back(kAlphabet[static_cast<int>(rng.next() * (sizeof kAlphabet - 1))]);

        IniDocument doc = IniDocument::parse(std::string_view(text));
        ASSERT_EQ(doc.serialize(), text);

        std::array<std::optional<std::string>, probes.size()> before;
        // All probes are recorded before the write, as the document is changed in place and the
        // old answers could not be obtained from it afterwards.
        for (std::size_t i = 0; i < probes.size(); ++i) before[i] = doc.find(probes[i].first, probes[i].second);
        const auto& target = probes[static_cast<std::size_t>(rng.next() * probes.size())];
        // Neither v nor 1 occurs in kAlphabet, so finding this value later proves that it came
        // from this write and not from the random text.
        ASSERT_TRUE(doc.setString(target.first, target.second, "v'1"));

        // Parses the serialized bytes afresh instead of asking doc, so a write that looks right in
        // memory but produces a misread line is caught.
        const IniDocument reread = IniDocument::parse(std::string_view(doc.serialize()));
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const bool same = equalsProbe(probes[i], target);
            EXPECT_EQ(reread.find(probes[i].first, probes[i].second), same ? std::optional<std::string>("v'1") : before[i])
                << "text: " << testing::PrintToString(text) << " probe " << i;
        }
    }
}

}  // namespace
}  // namespace velmora
