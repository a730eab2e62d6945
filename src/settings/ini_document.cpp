#include "settings/ini_document.h"

#include "settings/ascii_text.h"

namespace velmora {

namespace {

struct ParsedLine {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::string_view name;
    std::string_view value;    // raw, blanks trimmed, quotes not yet stripped
    std::size_t valueOffset = 0;  // where the value starts in the line (after '=' and blanks)
};

ParsedLine classify(std::string_view line) {
    ParsedLine p;
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    const std::string_view t = line.substr(start);
    if (t.empty() || t.front() == ';') return p;
    if (t.front() == '[') {
        const std::size_t close = t.rfind(']');
        if (close == std::string_view::npos) return p;
        p.kind = ParsedLine::Kind::Section;
        p.name = trimBlanks(t.substr(1, close - 1));
        return p;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return p;
    const std::string_view name = trimBlanks(t.substr(0, eq));
    if (name.empty()) return p;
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
    if (raw.size() >= 2 && isQuote(raw.front()) && raw.back() == raw.front()) raw = raw.substr(1, raw.size() - 2);
    if (raw.size() > IniDocument::kMaxValueLength) raw = raw.substr(0, IniDocument::kMaxValueLength);
    return std::string(raw);
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The break for a last line that has none. A text ending in CR needs a full CRLF: a lone LF
// would pair with that CR into one break and take the CR out of the line's value.
std::string breakAfter(std::string_view text, const std::string& newline) {
    return !text.empty() && text.back() == '\r' ? "\r\n" : newline;
}

}  // namespace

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
        if (magnitude > kLimit) return std::nullopt;
    }
    if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    if (magnitude == kLimit) return std::nullopt;
    return static_cast<std::int32_t>(magnitude);
}

IniDocument IniDocument::parse(std::span<const std::byte> bytes) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    // A byte-order mark would otherwise glue itself to the first section's name.
    if (text.starts_with("\xEF\xBB\xBF")) {
        doc.bom_ = "\xEF\xBB\xBF";
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        Line line;
        if (nl == std::string_view::npos) {
            line.text = std::string(text);
            text = {};
        } else {
            std::string_view body = text.substr(0, nl);
            if (!body.empty() && body.back() == '\r') {
                body.remove_suffix(1);
                line.eol = "\r\n";
            } else {
                line.eol = "\n";
            }
            line.text = std::string(body);
            text.remove_prefix(nl + 1);
        }
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

std::string IniDocument::serialize() const {
    std::string out = bom_;
    for (const Line& l : lines_) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

const std::string& IniDocument::newline() const {
    // New lines follow the text's own convention; a new text uses plain line feeds.
    static const std::string kLf = "\n";
    for (const Line& l : lines_)
        if (!l.eol.empty()) return l.eol;
    return kLf;
}

std::ptrdiff_t IniDocument::findKeyLine(std::string_view section, std::string_view key) const {
    const std::string_view wantSection = trimBlanks(section);
    const std::string_view wantKey = trimBlanks(key);
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine p = classify(lines_[i].text);
        if (p.kind == ParsedLine::Kind::Section)
            inSection = equalsIgnoreCase(p.name, wantSection);
        else if (inSection && p.kind == ParsedLine::Kind::Key && equalsIgnoreCase(p.name, wantKey))
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

std::optional<std::string> IniDocument::find(std::string_view section, std::string_view key) const {
    const std::ptrdiff_t i = findKeyLine(section, key);
    if (i < 0) return std::nullopt;
    return readValue(classify(lines_[static_cast<std::size_t>(i)].text).value);
}

std::string IniDocument::getString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = find(section, key);
    return v ? std::move(*v) : std::string(def);
}

std::int32_t IniDocument::getInt(std::string_view section, std::string_view key, std::int32_t def) const {
    const auto v = find(section, key);
    if (!v) return def;
    return parseProfileInt(*v).value_or(def);
}

bool IniDocument::getBool(std::string_view section, std::string_view key, bool def) const {
    return getInt(section, key, def ? 1 : 0) != 0;
}

bool IniDocument::setString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view sec = trimBlanks(section);
    const std::string_view k = trimBlanks(key);
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
    if (k.empty() || k.find('=') != std::string_view::npos || k.front() == '[' || k.front() == ';') return false;

    std::string stored(value);
    const bool needsQuotes = !value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                                                (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front()));
    if (needsQuotes) stored = "\"" + stored + "\"";

    const std::ptrdiff_t found = findKeyLine(sec, k);
    if (found >= 0) {
        Line& line = lines_[static_cast<std::size_t>(found)];
        line.text = line.text.substr(0, classify(line.text).valueOffset) + stored;
        return true;
    }

    const std::string nl = newline();
    Line entry{std::string(k) + "=" + stored, nl};

    // Into the first section of that name, after its last non-blank line, so blank lines that
    // separate it from the next section stay where they are.
    std::ptrdiff_t sectionLine = -1;
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine p = classify(lines_[i].text);
        if (p.kind == ParsedLine::Kind::Section) {
            if (sectionLine >= 0) break;
            if (equalsIgnoreCase(p.name, sec)) {
                sectionLine = static_cast<std::ptrdiff_t>(i);
                insertAt = i + 1;
            }
        } else if (sectionLine >= 0 && !trimBlanks(lines_[i].text).empty()) {
            insertAt = i + 1;
        }
    }
    if (sectionLine >= 0) {
        Line& before = lines_[insertAt - 1];
        if (before.eol.empty()) before.eol = breakAfter(before.text, nl);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
        return true;
    }

    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = breakAfter(lines_.back().text, nl);
    std::string header = "[";
    header.append(sec).append("]");
    lines_.push_back(Line{std::move(header), nl});
    lines_.push_back(std::move(entry));
    return true;
}

}  // namespace velmora
