/*
 * Builds JSON text in a string stream while the caller opens and closes objects and arrays. A
 * stack holds one flag per open container, telling whether anything has been written in it yet.
 * Every value or container first calls next, which writes the separator, the indent and the key.
 * Calls must nest properly.
 */
#include "tools/simulator/json_writer.h"

#include <charconv>
#include <cmath>

namespace korvane_sim {

namespace {

// Only double quotes and backslashes get a backslash before them; every other byte is copied
// unchanged.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Non-finite values have no JSON number form, so they become null. std::to_chars without a format
// gives the shortest round-trip text.
std::string number_text(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void JsonWriter::next(std::string_view key) {
    // With no container open, the top-level value needs no separator.
    if (first_.empty()) return;
    if (!first_.back()) out_ << ",";
    first_.back() = false;
    // The indent is two spaces per open level, so a member of an object nested in the outer object
    // gets four spaces.
    out_ << "\n" << std::string(2 * first_.size(), ' ');
    if (!key.empty()) out_ << quoted(key) << ": ";
}

JsonWriter& JsonWriter::open(std::string_view key, char bracket) {
    next(key);
    out_ << bracket;
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
    // A container with nothing in it closes on the same line, as {} or [].
    const bool was_empty = first_.back();
    first_.pop_back();
    if (!was_empty) out_ << "\n" << std::string(2 * first_.size(), ' ');
    out_ << bracket;
    return *this;
}

JsonWriter& JsonWriter::begin_object(std::string_view key) { return open(key, '{'); }
JsonWriter& JsonWriter::end_object() { return close('}'); }
JsonWriter& JsonWriter::begin_array(std::string_view key) { return open(key, '['); }
JsonWriter& JsonWriter::end_array() { return close(']'); }

JsonWriter& JsonWriter::value(std::string_view key, double number) {
    next(key);
    out_ << number_text(number);
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view key, long long number) {
    next(key);
    out_ << number;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view key, bool flag) {
    next(key);
    out_ << (flag ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view key, std::string_view text) {
    next(key);
    out_ << quoted(text);
    return *this;
}

// The elements stay on one line, separated by ", ", instead of getting next's newline each.
JsonWriter& JsonWriter::numbers(std::string_view key, std::span<const double> values) {
    next(key);
    out_ << "[";
    for (std::size_t k = 0; k < values.size(); ++k) out_ << (k ? ", " : "") << number_text(values[k]);
    out_ << "]";
    return *this;
}

JsonWriter& JsonWriter::texts(std::string_view key, const std::vector<std::string>& values) {
    next(key);
    out_ << "[";
    for (std::size_t k = 0; k < values.size(); ++k) out_ << (k ? ", " : "") << quoted(values[k]);
    out_ << "]";
    return *this;
}

}  // namespace korvane_sim
