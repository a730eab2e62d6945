// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Appends a show text (Windows-1252) as a JSON string in UTF-8: quotes and backslashes
// escaped, control codes and the code page's undefined bytes as \u escapes, every other
// character as itself.
void appendJsonString(std::string& out, std::string_view windows1252);

// Writes one JSON value into a string, placing the commas and brackets itself. Numbers are
// written with nine significant digits (a float's value survives the round trip), whole
// numbers exactly. Keys are plain ASCII names. Containers nest up to kDepth levels; deeper ones
// are a caller's fault, caught by end() not matching.
class JsonWriter {
public:
    static constexpr std::size_t kDepth = 8;
    explicit JsonWriter(std::string& out) : out_(out) {}

    JsonWriter& beginObject(std::string_view key = {}) { return open(key, '{'); }
    JsonWriter& beginArray(std::string_view key = {}) { return open(key, '['); }
    JsonWriter& end();
    JsonWriter& number(std::string_view key, double v);
    JsonWriter& number(double v) { return number({}, v); }
    JsonWriter& integer(std::string_view key, long long v);
    JsonWriter& integer(long long v) { return integer({}, v); }
    JsonWriter& boolean(std::string_view key, bool v);
    JsonWriter& null(std::string_view key = {});
    JsonWriter& text(std::string_view key, std::string_view windows1252);
    // True when every container begun has ended.
    bool complete() const { return depth_ == 0 && !broken_; }

private:
    JsonWriter& open(std::string_view key, char bracket);
    void member(std::string_view key);
    std::string& out_;
    std::array<char, kDepth> closers_{};
    std::array<bool, kDepth> empty_{};
    std::size_t depth_ = 0;
    bool broken_ = false;
};

}  // namespace velmora
