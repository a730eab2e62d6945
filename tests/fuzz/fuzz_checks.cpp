// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_checks.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "scene/bitmap_font.h"
#include "platform/image_decoder.h"
#include "scene/materials.h"
#include "scene/stars.h"
#include "settings/ascii_text.h"
#include "settings/get_ini.h"
#include "settings/ini_document.h"
#include "platform/null/memory_registry.h"
#include "settings/path_text.h"
#include "settings/utf16_text.h"
#include "settings/registry_document.h"
#include "settings/settings_file.h"

namespace velmora::fuzz {

namespace {

// Feeds arbitrary bytes to the parsers for fonts, star catalogues, pictures, INI texts and
// registry texts, and checks rules that must hold whatever the bytes are. Input that a parser
// refuses is a valid outcome; what it accepts is examined through require, which reports to one
// shared failure handler. The INI and registry checks first let splitEdit carve an edit out of the
// input, then parse, write back, edit and parse again, comparing the stages. INI lookups are also
// compared with referenceFind, a separate line-by-line reading of the same rules.
void abortOnFailure(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Shared by all the checks here. A replacement stays in force until setFailureHandler is called
// again, so one caller's handler also serves the next.
FailureHandler gFail = abortOnFailure;

void require(bool ok, const char* what) {
    if (!ok) gFail(what);
}

std::string_view asText(Bytes b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// The fields are views into the fuzz input. While given is false, a, b and c are empty and
// document is the whole input, and callers put their own defaults in place of the fields.
struct Edit {
    std::string_view a, b, c;
    Bytes document;
    bool given = false;
};

// Cuts at the first three zero bytes. For a, 0, b, 0, c, 0, xyz the zeros lie at 1, 3 and 5, so
// the fields are a, b and c and the document is xyz.
Edit splitEdit(Bytes bytes) {
    Edit e;
    e.document = bytes;
    std::size_t fields[3], found = 0;
    for (std::size_t i = 0; i < bytes.size() && found < 3; ++i)
        if (bytes[i] == std::byte{0}) fields[found++] = i;
    if (found < 3) return e;
    const std::string_view t = asText(bytes);
    e.a = t.substr(0, fields[0]);
    e.b = t.substr(fields[0] + 1, fields[1] - fields[0] - 1);
    e.c = t.substr(fields[1] + 1, fields[2] - fields[1] - 1);
    e.document = bytes.subspan(fields[2] + 1);
    e.given = true;
    return e;
}

// A number the input decides, spread over the whole 32-bit range.
std::int32_t numberFrom(Bytes bytes) {
    // The same input gives the same number, so a failure can be replayed. Unsigned arithmetic
    // wraps by definition; empty input keeps the start value, which turns negative as a signed
    // number.
    std::uint32_t h = 2166136261u;
    for (std::byte b : bytes) h = (h ^ static_cast<std::uint8_t>(b)) * 16777619u;
    return static_cast<std::int32_t>(h);
}

bool finite(float v) { return std::isfinite(v); }

// Texts of the HUD that fonts draw: the banner with its LF CR break, a clock, a wrapped
// description, and every byte value, so each code path of the layout runs.
std::vector<std::string> sampleTexts() {
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    return {
        "The Velmora of the World as chosen by over 100 million votes\n\rhttps://velmora.example/",
        "12:34:56",
        "FIRST LINE\n\rsecond line\r\nthird\r\r",
        all,
        all + "\r" + all,
        "",
    };
}

// The profile rules spelled out line by line: the reference the document's in-place scan
// must agree with.
std::optional<std::string> referenceFind(std::string_view bytes, std::string_view section, std::string_view key) {
    // Declared before the view because text points into it after decoding; a narrower scope would
    // leave text dangling.
    std::string decoded;
    std::string_view text = bytes;
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        const bool big = text[0] == '\xFE';
        text.remove_prefix(2);
        decoded = utf16ToUtf8(text.substr(0, text.size() / 2 * 2), big);
        text = decoded;
    } else if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    bool inSection = false;
    while (!text.empty()) {
        // CR LF, LF and a lone CR each end a line.
        const std::size_t nl = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, nl);
        // With CR LF at offset 1 the break length is 2, so three bytes go. A lone CR at the very
        // end compares as a single character and counts as 1.
        const std::size_t breakLength = nl == std::string_view::npos ? 0 : text.compare(nl, 2, "\r\n") == 0 ? 2 : 1;
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + breakLength);
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // The last bracket closes the name, so [a]b] names the section a]b. A header without
            // one leaves the current section in force.
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos)
                inSection = equalsIgnoreCase(trimBlanks(line.substr(1, close - 1)), trimBlanks(section));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || trimBlanks(line.substr(0, eq)).empty()) continue;
        // The first match wins: a repeated key further down, or in a second section of the same
        // name, is not reached. A section that appears again is resumed.
        if (!inSection || !equalsIgnoreCase(trimBlanks(line.substr(0, eq)), trimBlanks(key))) continue;
        std::string_view v = trimBlanks(line.substr(eq + 1));
        // One matching pair of quotes comes off, and blanks inside it stay. The length test keeps
        // a lone quote from counting as both ends.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return std::string(v.substr(0, IniDocument::kMaxValueLength));
    }
    return std::nullopt;
}

}  // namespace

void setFailureHandler(FailureHandler handler) { gFail = handler ? handler : abortOnFailure; }

// Judges only fonts the parser accepts, then drives layout with them: each sample text goes
// through all nine pairs of alignment and layout, since sizes that parse well may still yield bad
// corners.
void checkStoredFont(Bytes bytes) {
    const std::optional<BitmapFont> font = parseStoredFont(bytes);
    if (!font) return;
    const BitmapFont& f = *font;
    require(f.loadedFromFile, "a parsed font is marked as loaded from a file");
    require(f.charWidth >= 1 && f.charHeight >= 1, "character cell of at least one pixel");
    require(f.glyphs.width > 0 && f.glyphs.height > 0, "glyph picture has pixels");
    require(f.glyphs.coverage.size() ==
                static_cast<std::size_t>(f.glyphs.width) * static_cast<std::size_t>(f.glyphs.height),
            "coverage holds one byte per pixel");
    for (int w : f.widths) require(w >= 0, "character widths are not negative");
    for (const GlyphRect& r : f.rects)
        require(finite(r.left) && finite(r.top) && finite(r.right) && finite(r.bottom), "glyph rectangles are finite");

    std::vector<GlyphQuad> quads;
    for (const std::string& text : sampleTexts()) {
        const int width = measureLine(f, text);
        // The bound is -hSpace and not 0: with a spacing of 2, a width of -2 passes and -3 fails.
        require(width >= -f.hSpace, "a measured line is not negative");
        for (TextAlignment a : {TextAlignment::Left, TextAlignment::Right, TextAlignment::Center})
            for (TextLayout l : {TextLayout::Top, TextLayout::Center, TextLayout::Bottom}) {
                // One vector serves all the calls, so the count below holds only if layoutText
                // discards the earlier quads; the empty sample allows none at all.
                layoutText(f, text, a, l, quads);
                require(quads.size() <= text.size(), "at most one quad per character");
                for (const GlyphQuad& q : quads) {
                    require(finite(q.x0) && finite(q.y0) && finite(q.x1) && finite(q.y1), "quad corners are finite");
                    // y falls going down the screen, so the second corner has the smaller y. Equal
                    // corners, which make a quad without area, are allowed.
                    require(q.x1 >= q.x0 && q.y1 <= q.y0, "quads run right and down");
                }
            }
    }
}

void checkStarFile(Bytes bytes) {
    // The list is appended to, never emptied; a loader that clears or reorders it is wrong.
    std::vector<Star> stars(3);
    // 1000 to 1002 lie outside the 0 to 360 allowed for added entries, so a new star cannot pass
    // for one of these.
    for (std::size_t i = 0; i < stars.size(); ++i) stars[i].rightAscension = static_cast<float>(i + 1000);
    const std::size_t added = appendCatalogueStars(bytes, stars);
    require(stars.size() == 3 + added, "the count returned is the count appended");
    // A record takes six bytes, so 17 bytes allow at most two stars; fewer also pass.
    require(added <= bytes.size() / 6, "no more stars than whole records");
    for (std::size_t i = 0; i < 3; ++i)
        require(stars[i].rightAscension == static_cast<float>(i + 1000), "stars already in the list are kept");
    for (std::size_t i = 3; i < stars.size(); ++i) {
        const Star& s = stars[i];
        require(finite(s.rightAscension) && finite(s.declination) && finite(s.magnitude), "star fields are finite");
        require(s.rightAscension >= 0 && s.rightAscension < 360, "right ascension within 0..360");
        require(s.declination >= -90 && s.declination <= 90, "declination within -90..90");
        require(s.magnitude >= 0 && s.magnitude <= 25.5f, "magnitude within the byte's range");
        const float size = starPointSize(s.magnitude);
        require(size >= 1.5f && size <= 4.5f, "point size within 1.5..4.5 pixels");
        const Vec3 d = starDirection(s);
        require(std::fabs(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) - 1.0) < 1e-6, "direction is a unit vector");
    }
}

void checkJpeg(Bytes bytes) {
    const std::optional<RgbImage> img = decodeJpeg(bytes);
    if (!img) return;
    require(img->width > 0 && img->height > 0 && img->width <= 8192 && img->height <= 8192, "picture size is sane");
    require(img->pixels.size() == static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height) * 3,
            "three bytes per pixel");
    // The renderer's upload: every channel through the night map's gamma, alpha 255.
    unsigned sum = 0;
    for (unsigned char v : img->pixels) sum += applyImageGamma(v, 0.65);
    require(sum <= img->pixels.size() * 255u, "gamma keeps channels within a byte");
}

namespace {

// The kinds of line break a text holds, as bits: CR LF 1, LF 2, a lone CR 4.
int breakKinds(std::string_view text) {
    int kinds = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF is tested first and both its characters are skipped, so it does not also count as
        // a lone CR and an LF. A text with both CR LF and LF gives 1 + 2 = 3.
        if (text.compare(i, 2, "\r\n") == 0) kinds |= 1, ++i;
        else if (text[i] == '\n') kinds |= 2;
        else if (text[i] == '\r') kinds |= 4;
    }
    return kinds;
}

// A text's lines as the document reads them: UTF-16 with a mark decoded, a UTF-8 mark left out.
std::string decodedBody(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return utf16ToUtf8(bytes.substr(2, (bytes.size() - 2) / 2 * 2), bytes[0] == '\xFE');
    return std::string(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
}

void checkIniDocument(std::string_view document, std::string_view section, std::string_view key,
                      const std::string& value, std::int32_t n);

}  // namespace

// Runs one edit against four forms of the document: as given, UTF-16 in both byte orders, and with
// CR line ends. Section, key, value and number stay the same, so a failure in one form alone
// points to decoding or line handling.
void checkIni(Bytes bytes) {
    const Edit e = splitEdit(bytes);
    const std::string_view section = e.given ? e.a : kShowSecondsSetting.section;
    const std::string_view key = e.given ? e.b : kShowSecondsSetting.key;
    const std::string value = e.given ? std::string(e.c) : std::to_string(numberFrom(bytes));
    const std::string_view document = asText(e.document);
    checkIniDocument(document, section, key, value, numberFrom(bytes));
    // The same text in the shapes Windows users' files come in: UTF-16 (either byte order,
    // with its mark) and classic Mac line ends.
    checkIniDocument("\xFF\xFE" + utf8ToUtf16(document, false), section, key, value, numberFrom(bytes));
    checkIniDocument("\xFE\xFF" + utf8ToUtf16(document, true), section, key, value, numberFrom(bytes));
    std::string crOnly(document);
    // The LF goes out of each pair before lone LFs are turned into CR; the other order would make
    // two line ends out of one.
    for (std::size_t i = 0; (i = crOnly.find("\r\n", i)) != std::string::npos;) crOnly.erase(i + 1, 1);
    for (char& c : crOnly)
        if (c == '\n') c = '\r';
    checkIniDocument(crOnly, section, key, value, numberFrom(bytes));
}

namespace {

// Works in three stages: the parsed text must serialize to itself and agree with the reference, an
// edit must survive writing and reading, and a number must come back as written. doc stays
// untouched as the baseline, with the edits made on copies.
void checkIniDocument(std::string_view document, std::string_view section, std::string_view key,
                      const std::string& value, std::int32_t n) {
    const IniDocument doc = IniDocument::parse(document);
    require(doc.serialize() == document, "parse and serialize give back every byte");

    auto sameKey = [](std::string_view s1, std::string_view k1, std::string_view s2, std::string_view k2) {
        return equalsIgnoreCase(trimBlanks(s1), trimBlanks(s2)) && equalsIgnoreCase(trimBlanks(k1), trimBlanks(k2));
    };
    require(doc.find(section, key) == referenceFind(document, section, key),
            "a lookup agrees with reading the text line by line");
    for (const SettingKey& k : kSettingKeys) {
        const std::optional<std::string> v = doc.find(k.section, k.key);
        require(v == referenceFind(document, k.section, k.key),
                "a lookup agrees with reading the text line by line");
        require(!v || v->size() <= IniDocument::kMaxValueLength, "values read at most 2047 characters");
        const std::int32_t n = doc.getInt(k.section, k.key, k.def);
        require(n == (v ? parseProfileInt(*v).value_or(k.def) : k.def), "getInt reads the value or the default");
        require(doc.getBool(k.section, k.key, false) == (doc.getInt(k.section, k.key, 0) != 0), "getBool is getInt != 0");
        if (v && parseProfileInt(*v))
            require(parseProfileInt(std::to_string(*parseProfileInt(*v))) == parseProfileInt(*v),
                    "a number read prints and reads back the same");
    }

    IniDocument edited = doc;
    // setString may refuse, and that is accepted as long as no byte changed. The number check at
    // the end is then skipped too.
    if (!edited.setString(section, key, value)) {
        require(edited.serialize() == doc.serialize(), "a refused edit changes nothing");
        return;
    }
    const std::string text = edited.serialize();
    const IniDocument reread = IniDocument::parse(text);
    require(reread.serialize() == text, "an edited text round-trips");
    // Saved in its own encoding, and with its own line ends where it had one kind.
    const bool utf16 = document.starts_with("\xFF\xFE") || document.starts_with("\xFE\xFF");
    require(!utf16 || text.substr(0, 2) == document.substr(0, 2), "a UTF-16 text stays UTF-16");
    const int before = breakKinds(decodedBody(document));
    // Only a single kind is held to this. A text without breaks gives 0 and a mixed one, for
    // example, 3, and neither says which break a new line should use.
    if (before == 1 || before == 2 || before == 4)
        require(breakKinds(decodedBody(text)) == before, "an edit keeps the text's line ends");
    const std::optional<std::string> got = reread.find(section, key);
    require(got.has_value(), "an edited key is found");
    require(got == referenceFind(text, section, key), "an edited text reads line by line as the document reads it");
    // A longer value is cut on reading: 3000 characters come back as the first 2047.
    require(*got == std::string_view(value).substr(0, IniDocument::kMaxValueLength), "an edited key reads back its value");
    // Sections and keys are matched without case or outer blanks, so the edited setting is left
    // out however it is spelled.
    for (const SettingKey& k : kSettingKeys)
        if (!sameKey(k.section, k.key, section, key))
            require(reread.find(k.section, k.key) == doc.find(k.section, k.key), "an edit leaves other keys alone");

    // Writing a number and reading it as an integer gives the number.
    IniDocument numbered = doc;
    // The default passed to getInt differs from n, being 1 for 0 and 0 otherwise, so a missing key
    // cannot pass for a right answer.
    if (numbered.setString(section, key, std::to_string(n)))
        require(IniDocument::parse(numbered.serialize()).getInt(section, key, n == 0 ? 1 : 0) == n,
                "a number written reads back");
}

}  // namespace

// Takes a registry text through the same stages as the INI check, then uses the edited result in a
// path lookup. Output is compared from the first rewrite on, not with the input, so the writer is
// free to use its own layout.
void checkRegistry(Bytes bytes) {
    const Edit e = splitEdit(bytes);
    const std::string_view key = e.given ? e.a : kSettingsRegistryKey;
    const std::string_view name = e.given ? e.b : kSettingsPathValue;
    const std::string_view value = e.given ? e.c : std::string_view("/home/user/.config/velmora/Zuruzod.ini");

    std::string error;
    const RegistryDocument doc = RegistryDocument::parse(e.document, &error);
    // An error message and contents must not occur together, which rules out a half-read registry.
    if (!error.empty()) require(doc.empty(), "a refused registry holds nothing");
    const std::string once = doc.serialize();
    const RegistryDocument reread = RegistryDocument::parse(once);
    require(reread.serialize() == once, "a serialized registry reads back to the same text");

    auto sameValue = [](const RegistryValue* a, const RegistryValue* b) {
        if (!a || !b) return a == b;
        return a->type == b->type && a->text == b->text && a->dword == b->dword;
    };
    for (std::string_view k : {kSettingsRegistryKey, key}) {
        require(doc.hasKey(k) == reread.hasKey(k), "keys survive a rewrite");
        for (std::string_view n : {kSettingsPathValue, name})
            require(sameValue(doc.findValue(k, n), reread.findValue(k, n)), "values survive a rewrite");
    }

    RegistryDocument edited = doc;
    if (!edited.setString(key, name, value)) {
        require(edited.serialize() == once, "a refused edit changes nothing");
        return;
    }
    const std::string text = edited.serialize();
    const RegistryDocument after = RegistryDocument::parse(text);
    require(after.serialize() == text, "an edited registry round-trips");
    require(after.hasKey(key), "an edited key exists");
    require(after.stringValue(key, name) == value, "an edited value reads back");
    // Skipped when the edit hit the settings path itself. Keys are compared in normalized form and
    // names without case, so a different spelling still counts as the same value.
    if (normalizeRegistryKey(key) != normalizeRegistryKey(kSettingsRegistryKey) ||
        !equalsIgnoreCase(name, kSettingsPathValue))
        require(sameValue(after.findValue(kSettingsRegistryKey, kSettingsPathValue),
                          doc.findValue(kSettingsRegistryKey, kSettingsPathValue)),
                "an edit leaves other values alone");

    // A stored path is outside input: the lookup judges it in either style, writing nothing, and
    // ends at the stored path or a default.
    for (PathStyle style : {PathStyle::Posix, PathStyle::Windows}) {
        const std::string c = comparablePath(value, style);
        require(comparablePath(c, style) == c, "a comparable spelling is its own");
        IniDefaults d;
        d.programFolder = style == PathStyle::Posix ? "/usr/bin/" : "C:\\Windows\\System32\\";
        d.userConfigFolder = style == PathStyle::Posix ? "/home/u/.config/velmora/" : "C:\\Users\\u\\velmora\\";
        d.style = style;
        d.systemFolders = {d.programFolder, style == PathStyle::Posix ? "/etc/" : "C:\\Program Files\\"};
        // A made-up answer from the length of the name, so both outcomes can occur, repeat on a
        // rerun and need no disk.
        d.folderExists = [](const std::string& f) { return f.size() % 2 == 0; };
        MemoryRegistry reg;
        reg.document(RegistryRoot::LocalMachine) = after;
        reg.document(RegistryRoot::CurrentUser) = after;
        const IniLocation loc = findIni(reg, d);
        require(reg.document(RegistryRoot::LocalMachine).serialize() == text &&
                    reg.document(RegistryRoot::CurrentUser).serialize() == text,
                "a lookup writes nothing");
        require(loc.path == after.stringValue(kSettingsRegistryKey, kSettingsPathValue) ||
                    loc.path == d.userConfigFolder + std::string(kSettingsFileName),
                "a lookup ends at the stored path or the user's default");
    }

    RegistryDocument numbered = doc;
    const std::int32_t n = numberFrom(bytes);
    // The cast to unsigned and back keeps the bits: -1 is stored as 4294967295 and must read as
    // -1.
    if (numbered.setDword(key, name, static_cast<std::uint32_t>(n)))
        require(RegistryDocument::parse(numbered.serialize()).int32Value(key, name) == n, "a dword written reads back");
}

}  // namespace velmora::fuzz
