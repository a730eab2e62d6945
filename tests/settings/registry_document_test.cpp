// SPDX-License-Identifier: MIT
#include "settings/registry_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/random.h"

namespace velmora {
namespace {

// Exercises the text form of a registry: documents are filled through the setters, written by
// serialize, read back by parse and compared through findValue and the typed reads. The tests pin
// the escaping round trip, which damaged lines are dropped, how key names match, the limits on
// keys and values, and what truncated or random input may do. Since parse skips what it cannot
// read, a fault in it shows up as a missing or misfiled value under a key such as this one.
constexpr std::string_view kKey = "SOFTWARE\\velmora\\Zuruzod";

TEST(RegistryDocument, SerializesReadablyAndRoundTripsEveryByte) {
    RegistryDocument doc;
    std::string allBytes;
    // Starts at 1, so NUL is left out; the other 255 values cover control bytes, the quote, the
    // backslash and bytes above 0x7f. The counter is an int because an unsigned char would wrap
    // before reaching 256 and the loop would not end.
    for (int b = 1; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
    ASSERT_TRUE(doc.setString(kKey, "INIFile", "C:\\Program Files\\velmora\\Zuruzod.ini"));
    ASSERT_TRUE(doc.setString(kKey, "Quote \"and\" \\slash", "line\nbreak\r\ttab \"q\""));
    ASSERT_TRUE(doc.setString(kKey, "All", allBytes));
    // An empty name is the key's default value, which the text writes as @ instead of a quoted
    // name.
    ASSERT_TRUE(doc.setString(kKey, "", "default value"));
    ASSERT_TRUE(doc.setDword("Control Panel\\Desktop", "ScreenSaveUsePassword", 1));
    // Above the largest int32, so the signed read below wraps it: 4294967294 - 4294967296 = -2.
    ASSERT_TRUE(doc.setDword("Control Panel\\Desktop", "Big", 0xfffffffeu));

    const std::string text = doc.serialize();
    // Inside a quoted string each backslash is doubled, while the bracketed header keeps single
    // ones; the C++ literal then doubles both once more, hence four in the path and two in the
    // header.
    EXPECT_NE(text.find("[SOFTWARE\\velmora\\Zuruzod]\n\"INIFile\"=\"C:\\\\Program Files\\\\velmora\\\\Zuruzod.ini\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"ScreenSaveUsePassword\"=dword:00000001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@=\"default value\"\n"), std::string::npos) << text;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and fail the
    // comparison. Newline is the one control byte allowed, so the carriage return, tab and the
    // rest of "All" must come out escaped.
    for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "control byte in file";

    // parse also accepts a span of bytes, as the random test uses; the explicit view picks the
    // text form.
    const RegistryDocument back = RegistryDocument::parse(std::string_view(text));
    EXPECT_EQ(back.stringValue(kKey, "INIFile"), "C:\\Program Files\\velmora\\Zuruzod.ini");
    EXPECT_EQ(back.stringValue(kKey, "Quote \"and\" \\slash"), "line\nbreak\r\ttab \"q\"");
    EXPECT_EQ(back.stringValue(kKey, "All"), allBytes);
    EXPECT_EQ(back.stringValue(kKey, ""), "default value");
    EXPECT_EQ(back.int32Value("Control Panel\\Desktop", "ScreenSaveUsePassword"), 1);
    EXPECT_EQ(back.int32Value("Control Panel\\Desktop", "Big"), -2);
    // Comparing the whole text also covers the order and spelling of keys and names, which the
    // lookups above do not.
    EXPECT_EQ(back.serialize(), text);
}

TEST(RegistryDocument, ParsesWhatIsIntactAndDropsTheRest) {
    // "Orphan" has no key above it, and "[Broken" closes the current key without opening another,
    // so "Lost" must not land in the key before it. The first header is accepted despite blanks
    // and a carriage return, and the last one names the same key in other case, so "Merged" joins
    // the earlier values.
    const std::string_view text =
        "\"Orphan\"=\"before any key\"\n"
        "; comment\n"
        "# comment\n"
        "  [SOFTWARE\\velmora\\Zuruzod]  \r\n"
        "\"INIFile\"=\"/etc/z.ini\"\r\n"
        "\"Cut\"=\"no closing quote\n"
        "\"BadEscape\"=\"a\\qb\\x4\"\n"
        "\"Word\"=dword:0000000A\n"
        "\"ShortWord\"=dword:1\n"
        "\"LongWord\"=dword:123456789\n"
        "\"NotHex\"=dword:0000000g\n"
        "\"Binary\"=hex:01,02,ff\n"
        "\"Expand\"=hex(2):41,00\n"
        "\"Garbage\"=what is this\n"
        "\"Trailing\"=\"x\" junk\n"
        "NoQuotes=\"x\"\n"
        "\"Dup\"=\"first\"\n"
        "\"dup\"=\"second\"\n"
        "[Broken\n"
        "\"Lost\"=\"under a broken header\"\n"
        "[software\\VELMORA\\zuruzod]\n"
        "\"Merged\"=\"same key again\"\n";
    const RegistryDocument doc = RegistryDocument::parse(text);

    // For a String, str is the unescaped text; for Raw it is everything after the equals sign, as
    // written. The dword field is compared only in Dword rows.
    struct Case {
        const char* name;
        std::optional<RegistryValue::Type> type;  // nullopt: absent
        std::string str;
        std::uint32_t dword = 0;
    };
    // An unknown escape loses its backslash and keeps its character, and \x with a single hex
    // digit counts as unknown, so a\qb\x4 reads as aqbx4. A dword needs exactly eight hex digits:
    // 0000000A gives 10, while 1 and 123456789 are dropped rather than padded or cut.
    const Case cases[] = {
        {"INIFile", RegistryValue::Type::String, "/etc/z.ini"},
        {"inifile", RegistryValue::Type::String, "/etc/z.ini"},
        {"Cut", std::nullopt, ""},
        {"BadEscape", RegistryValue::Type::String, "aqbx4"},
        {"Word", RegistryValue::Type::Dword, "", 10},
        {"ShortWord", std::nullopt, ""},
        {"LongWord", std::nullopt, ""},
        {"NotHex", std::nullopt, ""},
        {"Binary", RegistryValue::Type::Raw, "hex:01,02,ff"},
        {"Expand", RegistryValue::Type::Raw, "hex(2):41,00"},
        {"Garbage", std::nullopt, ""},
        {"Trailing", std::nullopt, ""},
        {"NoQuotes", std::nullopt, ""},
        {"Dup", RegistryValue::Type::String, "second"},
        {"Merged", RegistryValue::Type::String, "same key again"},
        {"Lost", std::nullopt, ""},
        {"Orphan", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const RegistryValue* v = doc.findValue(kKey, c.name);
        if (!c.type) {
            EXPECT_EQ(v, nullptr) << c.name;
            continue;
        }
        // Fatal on purpose: the checks below dereference v.
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->type, *c.type) << c.name;
        if (v->type == RegistryValue::Type::Dword)
            EXPECT_EQ(v->dword, c.dword) << c.name;
        else
            EXPECT_EQ(v->text, c.str) << c.name;
    }
    EXPECT_FALSE(doc.hasKey("Broken"));

    // Typed reads treat another type as absent.
    EXPECT_EQ(doc.stringValue(kKey, "Word"), "");
    EXPECT_EQ(doc.stringValue(kKey, "Binary"), "");
    // int32Value can report absence, whereas stringValue gives an empty string both for a missing
    // value and for one of another type; telling those apart takes findValue.
    EXPECT_EQ(doc.int32Value(kKey, "INIFile"), std::nullopt);

    // Raw values survive a rewrite unchanged.
    const RegistryDocument again = RegistryDocument::parse(std::string_view(doc.serialize()));
    EXPECT_EQ(again.findValue(kKey, "Expand")->text, "hex(2):41,00");
}

TEST(RegistryDocument, KeysMatchCaseInsensitivelyAndAncestorsExist) {
    RegistryDocument doc;
    // Leading, trailing and doubled backslashes vanish, so this names the same key as kKey.
    ASSERT_TRUE(doc.setString("\\SOFTWARE\\\\velmora\\Zuruzod\\", "INIFile", "x"));
    struct Case {
        const char* key;
        bool exists;
    };
    // Setting a value in the deepest key makes its ancestors exist, up to the root, which is the
    // empty path. "SOFTWARE\vel" is a prefix in characters but not in whole components, so it is
    // absent.
    const Case cases[] = {
        {"SOFTWARE\\velmora\\Zuruzod", true}, {"software\\VELMORA\\zuruzod", true}, {"SOFTWARE\\velmora", true},
        {"SOFTWARE", true},                   {"", true},                           {"SOFTWARE\\vel", false},
        {"SOFTWARE\\velmora\\Zuruzod\\Sub", false}, {"Control Panel\\Desktop", false},
    };
    for (const Case& c : cases) EXPECT_EQ(doc.hasKey(c.key), c.exists) << c.key;
    EXPECT_NE(doc.serialize().find("[SOFTWARE\\velmora\\Zuruzod]\n"), std::string::npos) << doc.serialize();

    // A second spelling of the same key updates it rather than adding a twin.
    ASSERT_TRUE(doc.setString("software\\velmora\\zuruzod", "inifile", "y"));
    EXPECT_EQ(doc.stringValue(kKey, "INIFile"), "y");
    // The search is case-sensitive, so it would find the lower-case spelling had the second call
    // added a header or renamed the first.
    EXPECT_EQ(doc.serialize().find("zuruzod"), std::string::npos);
}

// Files of many keys, or many values under one key, parse in one pass; beyond the limits the
// whole file is refused, with the reason, rather than held.
TEST(RegistryDocument, ManyKeysAndValuesParseUpToTheLimits) {
    // Gives n filler headers plus the real key. With n = kMaxKeys - 1 that is exactly kMaxKeys and
    // still accepted, so implied ancestors such as "Filler" do not count. With repeatOne the same
    // header recurs, which leaves two distinct keys however large n is.
    auto headers = [](std::size_t n, bool repeatOne) {
        std::string t;
        for (std::size_t i = 0; i < n; ++i) t += "[Filler\\key" + std::to_string(repeatOne ? 0 : i) + "]\n";
        return t + "[SOFTWARE\\velmora\\Zuruzod]\n\"INIFile\"=\"/z.ini\"\n";
    };
    // Gives n dwords plus INIFile, so n = kMaxValues - 1 fills the key exactly. The closing "v0"
    // matches "V0" and replaces it, string for dword, without counting as another value.
    auto values = [](std::size_t n) {
        std::string t = "[SOFTWARE\\velmora\\Zuruzod]\n";
        for (std::size_t i = 0; i < n; ++i) t += "\"V" + std::to_string(i) + "\"=dword:00000001\n";
        return t + "\"INIFile\"=\"/z.ini\"\n\"v0\"=\"later wins\"\n";
    };
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"keys up to the limit", headers(RegistryDocument::kMaxKeys - 1, false), true},
        {"one header repeated far beyond the limit", headers(3 * RegistryDocument::kMaxKeys, true), true},
        {"one key too many", headers(RegistryDocument::kMaxKeys, false), false},
        {"values up to the limit", values(RegistryDocument::kMaxValues - 1), true},
        {"one value too many", values(RegistryDocument::kMaxValues), false},
    };
    for (const Case& c : cases) {
        std::string error;
        const RegistryDocument doc = RegistryDocument::parse(std::string_view(c.text), &error);
        // INIFile stands after the fillers, so finding it shows that parsing got past them all; a
        // refused file yields an empty document instead of its first part.
        EXPECT_EQ(doc.stringValue(kKey, "INIFile"), c.accepted ? "/z.ini" : "") << c.name;
        EXPECT_EQ(error.empty(), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_NE(error.find("more than 100000"), std::string::npos) << error;
        } else if (c.text.find("later wins") != std::string::npos) {
            EXPECT_EQ(doc.stringValue(kKey, "V0"), "later wins");
        }
    }

    // Edits respect the same limits, and a refused one changes nothing.
    RegistryDocument full = RegistryDocument::parse(std::string_view(headers(RegistryDocument::kMaxKeys - 1, false)));
    const std::string before = full.serialize();
    // The document already holds kMaxKeys keys, so a new key is refused, while the last check adds
    // a value to an existing key and needs no room for another.
    EXPECT_FALSE(full.setString("Another\\Key", "v", "x"));
    EXPECT_EQ(full.serialize(), before);
    EXPECT_TRUE(full.setString(kKey, "Second", "x"));
}

TEST(RegistryDocument, RefusesWhatNoLineCouldHold) {
    RegistryDocument doc;
    EXPECT_FALSE(doc.setString("Bad\nKey", "v", "x"));
    RegistryValue raw;
    raw.type = RegistryValue::Type::Raw;
    // Raw text must be of the hex kind: a quoted string or a dword would change type on the next
    // parse, and a newline would split the value over two lines.
    for (const char* text : {"not a typed value", "\"looks like a string\"", "dword:00000001", "hex:01\n02"}) {
        raw.text = text;
        EXPECT_FALSE(doc.setValue(kKey, "Raw", raw)) << text;
    }
    EXPECT_TRUE(doc.empty());
}

// A file cut short anywhere never yields a value the whole file does not hold.
TEST(RegistryDocument, TruncatedFilesKeepOnlyIntactValues) {
    RegistryDocument full;
    full.setString(kKey, "INIFile", "/home/ana/.config/velmora/Zuruzod.ini");
    // Eight distinct digits, so a cut such as dword:1234 would show as a wrong number if short
    // dwords were accepted.
    full.setDword(kKey, "Speed", 0x12345678);
    // The escaped quotes test cuts right after \", which must not pass for the closing quote.
    full.setString("Control Panel\\Desktop", "Name", "a \"quoted\" \\ value");
    full.setDword("Control Panel\\Desktop", "ScreenSaveUsePassword", 16);
    const std::string text = full.serialize();
    const std::pair<std::string_view, std::string_view> values[] = {
        {kKey, "INIFile"}, {kKey, "Speed"}, {"Control Panel\\Desktop", "Name"},
        {"Control Panel\\Desktop", "ScreenSaveUsePassword"}};
    // Runs from the empty text to the whole file, both included.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const RegistryDocument part = RegistryDocument::parse(std::string_view(text).substr(0, cut));
        for (const auto& [key, name] : values) {
            const RegistryValue* got = part.findValue(key, name);
            // Losing a value to the cut is fine; only values that are still found must equal the
            // full document's.
            if (!got) continue;
            const RegistryValue* want = full.findValue(key, name);
            EXPECT_EQ(got->type, want->type) << "cut at " << cut;
            EXPECT_EQ(got->text, want->text) << "cut at " << cut << " " << name;
            EXPECT_EQ(got->dword, want->dword) << "cut at " << cut << " " << name;
        }
    }
}

TEST(RegistryDocument, RandomBytesParseAndRewriteStably) {
    // Made mostly of syntax characters so that random strings often form headers, names, escapes
    // and dwords. The embedded NUL is why the index uses sizeof minus the terminator; strlen would
    // stop short.
    static constexpr char kAlphabet[] = "[]\"\\=@:;#\r\n xdword0123456789abcfhex(),SOFTWARE\x00\x01\xff";
    ProcessRandom rng;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        // With next() in [0, 1) the length runs from 0 to 119 and the index below stays inside the
        // alphabet.
        const int length = static_cast<int>(rng.next() * 120);
        for (int i = 0; i < length; ++i)
            bytes.push_back(kAlphabet[static_cast<int>(rng.next() * (sizeof kAlphabet - 1))]);
        const RegistryDocument doc =
            RegistryDocument::parse(std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
        const std::string once = doc.serialize();
        // The rewrite is compared with the first serialization, not with the input, because parse
        // drops damaged lines; what is left must then survive unchanged.
        EXPECT_EQ(RegistryDocument::parse(std::string_view(once)).serialize(), once)
            << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace velmora
