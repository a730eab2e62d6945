// SPDX-License-Identifier: MIT
#include "settings/registry_document.h"

#include <optional>

#include "settings/ascii_text.h"
#include "platform/registry.h"

namespace velmora {

// Skipping a backslash at the start or after another one leaves at most one at the end, which the
// last step removes: "\A\\B\" becomes "a\b". A path of nothing but backslashes becomes empty.
std::string normalizeRegistryKey(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out.push_back(asciiLower(c));
    }
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

namespace {

// The stored spelling keeps the caller's letter case but drops stray backslashes.
std::string cleanKeyPath(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

bool isControl(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the "< 0x20" test, so
    // UTF-8 text would count as control characters without the cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

bool hasControl(std::string_view s) {
    for (char c : s)
        if (isControl(c)) return true;
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes s so that takeQuoted gives back the same bytes. A line break inside a value must become
// an escape, because the parser splits the text at '\n' before it looks at quotes. Byte 0x1f comes
// out as \x1f: high half 1, low half 15.
void appendQuoted(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (isControl(c)) {
                    const auto u = static_cast<unsigned char>(c);
                    out += "\\x";
                    out.push_back(kHex[u >> 4]);
                    out.push_back(kHex[u & 15]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

// Reads a quoted string at the start of s and advances s past it; nullopt when it does not
// close on this line.
std::optional<std::string> takeQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    std::size_t i = 1;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            // s moves only on success; on every nullopt path the caller's view is unchanged.
            s.remove_prefix(i + 1);
            return out;
        }
        if (c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the string counts as
        // unclosed.
        if (i + 1 >= s.size()) return std::nullopt;
        const char e = s[i + 1];
        i += 2;
        switch (e) {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'x':
                // Exactly two hex digits are taken, so "\x1fa" is byte 31 followed by a plain 'a'.
                // With fewer than two, the 'x' stands for itself and the following characters are
                // read normally.
                if (i + 1 < s.size() && hexDigit(s[i]) >= 0 && hexDigit(s[i + 1]) >= 0) {
                    out.push_back(static_cast<char>(hexDigit(s[i]) * 16 + hexDigit(s[i + 1])));
                    i += 2;
                } else {
                    out.push_back('x');
                }
                break;
            default: out.push_back(e); break;  // \\ and \" and anything unknown: the byte itself
        }
    }
    return std::nullopt;
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// The first characters pick the type: a quote means String, "dword:" in any case means Dword, and
// another alphanumeric prefix before a colon means Raw. Nullopt tells parse to drop the line and
// setValue to refuse a Raw text.
std::optional<RegistryValue> parseValueText(std::string_view s) {
    RegistryValue v;
    if (!s.empty() && s.front() == '"') {
        auto str = takeQuoted(s);
        // Text after the closing quote, as in "a" b, makes the whole value invalid instead of
        // being cut off.
        if (!str || !trimBlanks(s).empty()) return std::nullopt;
        v.type = RegistryValue::Type::String;
        v.text = std::move(*str);
        return v;
    }
    s = trimBlanks(s);
    if (startsWithIgnoreCase(s, "dword:")) {
        const std::string_view digits = s.substr(6);
        // Always eight digits, so a file cut short inside a number drops it instead of
        // reading a smaller one.
        if (digits.size() != 8) return std::nullopt;
        // Eight hex digits are exactly 32 bits, so n cannot overflow.
        std::uint32_t n = 0;
        for (char c : digits) {
            const int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            n = n * 16 + static_cast<std::uint32_t>(d);
        }
        v.type = RegistryValue::Type::Dword;
        v.dword = n;
        return v;
    }
    // Other typed forms ("hex:..", "hex(2):..", "qword:..") are kept verbatim.
    std::size_t colon = 0;
    while (colon < s.size() && s[colon] != ':') {
        const char c = s[colon];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '(' || c == ')';
        if (!ok) return std::nullopt;
        ++colon;
    }
    // Needs a non-empty prefix and a colon: "hex(2):00" stops at index 6 and passes, while ":00"
    // and "hex" fail. Control characters are refused because Raw text is written without escapes.
    if (colon == 0 || colon == s.size() || hasControl(s)) return std::nullopt;
    v.type = RegistryValue::Type::Raw;
    v.text = std::string(s);
    return v;
}

std::string lowerName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = asciiLower(c);
    return out;
}

}  // namespace

RegistryDocument RegistryDocument::parse(std::span<const std::byte> bytes, std::string* error) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

RegistryDocument RegistryDocument::parse(std::string_view text, std::string* error) {
    // Discards what was read so far and returns an empty document, so a caller never gets a partly
    // loaded one. The error text is set only here; lines that are merely skipped leave it
    // untouched.
    auto refuse = [error](const char* what, std::size_t limit) {
        if (error)
            *error = "more than " + std::to_string(limit) + " " + what +
                     ", far more than a registry file of this program ever holds";
        return RegistryDocument{};
    };
    RegistryDocument doc;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Key* current = nullptr;
    // A value only ever joins the key whose header it follows; after a damaged header the
    // values below it are dropped rather than filed under the wrong key.
    bool inBrokenKey = true;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Without a final '\n' the rest of the text is the last line, and emptying the view ends
        // the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;

        if (line.front() == '[') {
            // The last ']' closes the header, so a path may contain one itself: "[a]b]" names the
            // key "a]b". This matches serialize, which writes paths unescaped.
            const std::size_t close = line.rfind(']');
            const std::string_view path = close == std::string_view::npos ? std::string_view{} : line.substr(1, close - 1);
            if (close == std::string_view::npos || hasControl(path)) {
                current = nullptr;
                inBrokenKey = true;
                continue;
            }
            // A header that repeats an earlier key, in any letter case, continues that key instead
            // of adding a second one.
            current = doc.findKey(path);
            if (!current) {
                if (doc.keys_.size() >= kMaxKeys) return refuse("keys", kMaxKeys);
                current = doc.addKey(path);
            }
            inBrokenKey = false;
            continue;
        }
        if (inBrokenKey || !current) continue;

        std::string name;
        // '@' stands for the value with the empty name; serialize writes it back the same way.
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            // takeQuoted moves line past the closing quote, so an '=' inside the name is not
            // mistaken for the separator.
            auto quoted = takeQuoted(line);
            if (!quoted) continue;
            name = std::move(*quoted);
        }
        line = trimBlanks(line);
        if (line.empty() || line.front() != '=') continue;
        line.remove_prefix(1);
        auto value = parseValueText(trimBlanks(line));
        if (!value) continue;
        // A name given twice: the later line wins, as a re-import would.
        if (!current->set(name, std::move(*value), doc.valueCount_)) return refuse("values", kMaxValues);
    }
    return doc;
}

std::string RegistryDocument::serialize() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "; velmora registry\n";
    for (const Key& key : keys_) {
        out += "\n[";
        out += key.path;
        out += "]\n";
        for (const Entry& e : key.values) {
            if (e.name.empty())
                out.push_back('@');
            else
                appendQuoted(out, e.name);
            out.push_back('=');
            switch (e.value.type) {
                case RegistryValue::Type::String: appendQuoted(out, e.value.text); break;
                case RegistryValue::Type::Dword:
                    out += "dword:";
                    // Goes from the top four bits to the lowest and keeps leading zeros, as
                    // parseValueText demands eight digits: 26 is written as 0000001a.
                    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kHex[(e.value.dword >> shift) & 15]);
                    break;
                case RegistryValue::Type::Raw: out += e.value.text; break;
            }
            out.push_back('\n');
        }
    }
    return out;
}

// The index entry is made first, with the position the new value will get from push_back. For a
// name already present only the value is replaced: the first spelling and its place stay, and it
// works even at the limit because the count does not grow.
bool RegistryDocument::Key::set(std::string_view name, RegistryValue value, std::size_t& valueCount) {
    auto [it, added] = byName.try_emplace(lowerName(name), values.size());
    if (!added) {
        values[it->second].value = std::move(value);
        return true;
    }
    if (valueCount >= kMaxValues) {
        // Takes the entry out again, since it points at a position that was never filled.
        byName.erase(it);
        return false;
    }
    values.push_back(Entry{std::string(name), std::move(value)});
    ++valueCount;
    return true;
}

RegistryDocument::Key* RegistryDocument::findKey(std::string_view key) {
    const auto it = byPath_.find(normalizeRegistryKey(key));
    return it == byPath_.end() ? nullptr : &keys_[it->second];
}

const RegistryDocument::Key* RegistryDocument::findKey(std::string_view key) const {
    return const_cast<RegistryDocument*>(this)->findKey(key);
}

// The caller must have found the key absent and checked kMaxKeys. The position is recorded before
// push_back, while keys_.size() is still the new key's index.
RegistryDocument::Key* RegistryDocument::addKey(std::string_view key) {
    Key k;
    k.path = cleanKeyPath(key);
    k.normalized = normalizeRegistryKey(key);
    byPath_.emplace(k.normalized, keys_.size());
    keys_.push_back(std::move(k));
    return &keys_.back();
}

bool RegistryDocument::hasKey(std::string_view key) const {
    const std::string n = normalizeRegistryKey(key);
    if (n.empty()) return true;  // the root itself always opens
    if (byPath_.contains(n)) return true;
    // An ancestor only: one pass over the keys, which a lookup does once per start.
    for (const Key& k : keys_) {
        // The backslash test keeps the match on whole path parts: with "software\velmora\zuruzod"
        // stored, "software\velmora" exists but "software\velm" does not.
        if (k.normalized.size() > n.size() && k.normalized.starts_with(n) && k.normalized[n.size()] == '\\')
            return true;
    }
    return false;
}

const RegistryValue* RegistryDocument::findValue(std::string_view key, std::string_view name) const {
    const Key* k = findKey(key);
    if (!k) return nullptr;
    const auto it = k->byName.find(lowerName(name));
    return it == k->byName.end() ? nullptr : &k->values[it->second].value;
}

std::string RegistryDocument::stringValue(std::string_view key, std::string_view name) const {
    const RegistryValue* v = findValue(key, name);
    return v && v->type == RegistryValue::Type::String ? v->text : std::string{};
}

std::optional<std::int32_t> RegistryDocument::int32Value(std::string_view key, std::string_view name) const {
    const RegistryValue* v = findValue(key, name);
    if (!v || v->type != RegistryValue::Type::Dword) return std::nullopt;
    // Keeps the bit pattern, so dword:ffffffff reads as -1.
    return static_cast<std::int32_t>(v->dword);
}

bool RegistryDocument::setValue(std::string_view key, std::string_view name, RegistryValue value) {
    // Paths are written unescaped and parse rejects a header with control characters, so such a
    // key would be lost on reloading. Value names need no such check because appendQuoted escapes
    // them.
    if (hasControl(key)) return false;
    if (value.type == RegistryValue::Type::Raw) {
        // Raw text must read back as the same raw text, or the file would change its meaning.
        const auto reparsed = parseValueText(value.text);
        if (!reparsed || reparsed->type != RegistryValue::Type::Raw || reparsed->text != value.text) return false;
    }
    Key* k = findKey(key);
    if (!k) {
        // A new key always gets a new value: check both limits before adding it.
        if (keys_.size() >= kMaxKeys || valueCount_ >= kMaxValues) return false;
        k = addKey(key);
    }
    // Can fail only for a new name in an existing key once the value limit is reached; a key just
    // added has had its room checked above, so no empty key is left behind.
    return k->set(name, std::move(value), valueCount_);
}

bool RegistryDocument::setString(std::string_view key, std::string_view name, std::string_view value) {
    RegistryValue v;
    v.type = RegistryValue::Type::String;
    v.text = std::string(value);
    return setValue(key, name, std::move(v));
}

bool RegistryDocument::setDword(std::string_view key, std::string_view name, std::uint32_t value) {
    RegistryValue v;
    v.type = RegistryValue::Type::Dword;
    v.dword = value;
    return setValue(key, name, std::move(v));
}

}  // namespace velmora
