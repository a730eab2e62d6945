// SPDX-License-Identifier: MIT
#include "app/json_text.h"

#include <cstdint>
#include <cstdio>

#include "core/windows_1252.h"

namespace velmora {

// Builds JSON by appending to a caller's string. The writer's value calls and open() first go
// through member(), which places the comma and the key, and then append their own text. open() and
// end() keep a stack of closing brackets, beside a flag per level that tells whether a comma is
// due. Show texts pass through appendJsonString, which turns Windows-1252 bytes into escaped
// UTF-8.
void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        const std::uint32_t cp = windows1252CodePoint(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
            out += buf;
        } else {
            appendUtf8(out, cp);
        }
    }
    out += '"';
}

void JsonWriter::member(std::string_view key) {
    // At depth 0 there is no container to separate members in, so no comma is written.
    if (depth_ > 0) {
        if (!empty_[depth_ - 1]) out_ += ',';
        empty_[depth_ - 1] = false;
    }
    if (key.empty()) return;
    out_ += '"';
    out_ += key;
    out_ += "\":";
}

JsonWriter& JsonWriter::open(std::string_view key, char bracket) {
    member(key);
    out_ += bracket;
    if (depth_ == kDepth) {
        // The bracket is out but no level was pushed, so the next end() closes the outer
        // container; broken_ is not reset, and complete() stays false.
        broken_ = true;
        return *this;
    }
    closers_[depth_] = bracket == '{' ? '}' : ']';
    empty_[depth_] = true;
    ++depth_;
    return *this;
}

JsonWriter& JsonWriter::end() {
    if (depth_ == 0) {
        broken_ = true;
        return *this;
    }
    out_ += closers_[--depth_];
    return *this;
}

JsonWriter& JsonWriter::number(std::string_view key, double v) {
    member(key);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    out_ += buf;
    return *this;
}

JsonWriter& JsonWriter::integer(std::string_view key, long long v) {
    member(key);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", v);
    out_ += buf;
    return *this;
}

JsonWriter& JsonWriter::boolean(std::string_view key, bool v) {
    member(key);
    out_ += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null(std::string_view key) {
    member(key);
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::text(std::string_view key, std::string_view windows1252) {
    member(key);
    appendJsonString(out_, windows1252);
    return *this;
}

}  // namespace velmora
