// SPDX-License-Identifier: MIT
#include "settings/ini_document.h"

#include "settings/ascii_text.h"
#include "settings/utf16_text.h"

namespace velmora {

namespace {

// The name and value are views into the classified line, so they last no longer than the text
// behind it.
struct ParsedLine {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::string_view name;
    std::string_view value;    // raw, blanks trimmed, quotes not yet stripped
    std::size_t valueOffset = 0;  // where the value starts in the line (after '=' and blanks)
};

// Sorts one line, given without its break, into section, key or other. Blank lines, comments, an
// unclosed '[' and lines without a name before '=' all count as other and are skipped by lookups.
ParsedLine classify(std::string_view line) {
    ParsedLine p;
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    const std::string_view t = line.substr(start);
    if (t.empty() || t.front() == ';') return p;
    if (t.front() == '[') {
        // The last ']' closes the header, so "[a]b] x" names the section "a]b" and the rest of the
        // line is ignored.
        const std::size_t close = t.rfind(']');
        if (close == std::string_view::npos) return p;
        p.kind = ParsedLine::Kind::Section;
        p.name = trimBlanks(t.substr(1, close - 1));
        return p;
    }
    // Splitting at the first '=' lets a value contain more of them: "a=b=c" is the key "a" with
    // the value "b=c".
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return p;
    const std::string_view name = trimBlanks(t.substr(0, eq));
    if (name.empty()) return p;
    // eq counts from the first non-blank character, so start is added to get an offset in the
    // whole line. In "  a = b" that is 2 + 2 + 1 = 5, and skipping the blank gives 6.
    std::size_t v = start + eq + 1;
    while (v < line.size() && isBlank(line[v])) ++v;
    p.kind = ParsedLine::Kind::Key;
    p.name = name;
    p.valueOffset = v;
    p.value = trimBlanks(line.substr(v));
    return p;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

std::string readValue(std::string_view raw) {
    // Only one matching pair is removed, and blanks inside it survive. The size check keeps a lone
    // quote from counting as both ends.
    if (raw.size() >= 2 && isQuote(raw.front()) && raw.back() == raw.front()) raw = raw.substr(1, raw.size() - 2);
    // The limit applies after the quotes are gone, so they don't use up any of it.
    if (raw.size() > IniDocument::kMaxValueLength) raw = raw.substr(0, IniDocument::kMaxValueLength);
    return std::string(raw);
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

constexpr std::string_view kUtf16LEMark = "\xFF\xFE", kUtf16BEMark = "\xFE\xFF";

}  // namespace

// Accepts an optional sign, then decimal digits or hexadecimal ones after '$' or "0x": "-$10" is
// -16. The whole text must be a number, so "12px", "- 5" and a bare sign or prefix give nullopt.
std::optional<std::int32_t> parseProfileInt(std::string_view text) {
    std::string_view s = trimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    unsigned base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    // Magnitudes up to 2^31 fit once the sign is applied; anything larger is not a 32-bit value.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
    std::uint64_t magnitude = 0;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        magnitude = magnitude * base + d;
        // Checking after each digit keeps the sum far below the 64-bit range, however many digits
        // follow.
        if (magnitude > kLimit) return std::nullopt;
    }
    // Negating in 64 bits lets 2^31 become the smallest 32-bit value, which has no positive
    // counterpart.
    if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    // Without a minus sign 2147483648 is one too large; 2147483647 is the highest accepted.
    if (magnitude == kLimit) return std::nullopt;
    return static_cast<std::int32_t>(magnitude);
}

IniDocument IniDocument::parse(std::span<const std::byte> bytes) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    if (text.starts_with(kUtf16LEMark) || text.starts_with(kUtf16BEMark)) {
        doc.encoding_ = text.starts_with(kUtf16LEMark) ? Encoding::Utf16LE : Encoding::Utf16BE;
        text.remove_prefix(2);
        if (text.size() % 2) {
            doc.oddByte_ = std::string(text.substr(text.size() - 1));
            text.remove_suffix(1);
        }
        doc.text_ = utf16ToUtf8(text, doc.encoding_ == Encoding::Utf16BE);
        return doc;
    }
    doc.text_ = std::string(text);
    // A byte-order mark would otherwise glue itself to the first section's name.
    if (text.starts_with("\xEF\xBB\xBF")) doc.body_ = 3;
    return doc;
}

std::string IniDocument::serialize() const {
    if (encoding_ == Encoding::Bytes) return text_;
    const bool big = encoding_ == Encoding::Utf16BE;
    return std::string(big ? kUtf16BEMark : kUtf16LEMark) + utf8ToUtf16(text_, big) + oddByte_;
}

template <typename Visit>
void IniDocument::forEachLine(Visit visit) const {
    const std::string_view all(text_);
    std::size_t pos = body_;
    while (pos < all.size()) {
        const std::size_t nl = all.find_first_of("\r\n", pos);
        LineView line;
        line.start = pos;
        if (nl == std::string_view::npos) {
            line.text = all.substr(pos);
            line.end = all.size();
        } else {
            line.text = all.substr(pos, nl - pos);
            line.end = nl + (all.compare(nl, 2, "\r\n") == 0 ? 2 : 1);
        }
        pos = line.end;
        if (!visit(line)) return;
    }
}

std::string IniDocument::newline() const {
    // New lines follow the text's own convention; a new text uses plain line feeds.
    const std::size_t nl = text_.find_first_of("\r\n", body_);
    if (nl == std::string::npos || text_[nl] == '\n') return "\n";
    return text_.compare(nl, 2, "\r\n") == 0 ? "\r\n" : "\r";
}

// Finds the first matching key, ignoring ASCII case. A section that appears twice is searched in
// both places, and keys ahead of the first header are not found.
std::optional<IniDocument::LineView> IniDocument::findKeyLine(std::string_view section, std::string_view key) const {
    const std::string_view wantSection = trimBlanks(section);
    const std::string_view wantKey = trimBlanks(key);
    bool inSection = false;
    std::optional<LineView> found;
    forEachLine([&](const LineView& line) {
        const ParsedLine p = classify(line.text);
        if (p.kind == ParsedLine::Kind::Section) {
            inSection = equalsIgnoreCase(p.name, wantSection);
        } else if (inSection && p.kind == ParsedLine::Kind::Key && equalsIgnoreCase(p.name, wantKey)) {
            found = line;
            return false;
        }
        return true;
    });
    return found;
}

std::optional<std::string> IniDocument::find(std::string_view section, std::string_view key) const {
    const std::optional<LineView> line = findKeyLine(section, key);
    if (!line) return std::nullopt;
    return readValue(classify(line->text).value);
}

std::string IniDocument::getString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = find(section, key);
    return v ? std::move(*v) : std::string(def);
}

std::int32_t IniDocument::getInt(std::string_view section, std::string_view key, std::int32_t def) const {
    const auto v = find(section, key);
    if (!v) return def;
    // A value that is present but not a valid number gives the default too, just as a missing key
    // does.
    return parseProfileInt(*v).value_or(def);
}

bool IniDocument::getBool(std::string_view section, std::string_view key, bool def) const {
    // Any non-zero number is true. Words such as "true" or "yes" are not numbers and so give the
    // default.
    return getInt(section, key, def ? 1 : 0) != 0;
}

bool IniDocument::setString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view sec = trimBlanks(section);
    const std::string_view k = trimBlanks(key);
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
    // UTF-16 holds characters, not bytes: an edit it cannot hold exactly is refused.
    if (encoding_ != Encoding::Bytes && !(isValidUtf8(section) && isValidUtf8(key) && isValidUtf8(value)))
        return false;
    if (k.empty() || k.find('=') != std::string_view::npos || k.front() == '[' || k.front() == ';') return false;

    std::string stored(value);
    const bool needsQuotes = !value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                                                (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front()));
    if (needsQuotes) stored = "\"" + stored + "\"";

    if (const std::optional<LineView> found = findKeyLine(sec, k)) {
        const std::size_t valueAt = found->start + classify(found->text).valueOffset;
        text_.replace(valueAt, found->start + found->text.size() - valueAt, stored);
        return true;
    }

    const std::string nl = newline();
    const std::string entry = std::string(k) + "=" + stored + nl;

    // Into the first section of that name, after its last non-blank line, so blank lines that
    // separate it from the next section stay where they are.
    std::optional<LineView> last;  // the section's header, then its last non-blank line
    forEachLine([&](const LineView& line) {
        const ParsedLine p = classify(line.text);
        if (p.kind == ParsedLine::Kind::Section) {
            if (last) return false;
            if (equalsIgnoreCase(p.name, sec)) last = line;
        } else if (last && !trimBlanks(line.text).empty()) {
            last = line;
        }
        return true;
    });
    if (last) {
        const std::string before = last->hasBreak() ? std::string() : nl;
        text_.insert(last->end, before + entry);
        return true;
    }

    if (text_.size() > body_ && text_.back() != '\n' && text_.back() != '\r') text_ += nl;
    text_.append("[").append(sec).append("]").append(nl).append(entry);
    return true;
}

}  // namespace velmora
