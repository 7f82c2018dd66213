// A small streaming JSON writer for truth.json: objects, arrays, numbers at full precision.
#pragma once

#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane_sim {

class JsonWriter {
public:
    JsonWriter& begin_object(std::string_view key = {});
    JsonWriter& end_object();
    JsonWriter& begin_array(std::string_view key = {});
    JsonWriter& end_array();
    JsonWriter& value(std::string_view key, double number);
    JsonWriter& value(std::string_view key, long long number);
    JsonWriter& value(std::string_view key, int number) { return value(key, static_cast<long long>(number)); }
    JsonWriter& value(std::string_view key, bool flag);
    JsonWriter& value(std::string_view key, std::string_view text);
    JsonWriter& value(std::string_view key, const char* text) { return value(key, std::string_view(text)); }
    JsonWriter& numbers(std::string_view key, std::span<const double> values);
    JsonWriter& texts(std::string_view key, const std::vector<std::string>& values);
    std::string text() const { return out_.str() + "\n"; }

private:
    void next(std::string_view key);
    JsonWriter& open(std::string_view key, char bracket);
    JsonWriter& close(char bracket);
    std::ostringstream out_;
    std::vector<bool> first_;  // one per open object or array: nothing written in it yet
};

// Shortest text that reads back as the same double.
std::string number_text(double value);

}  // namespace korvane_sim
