// Typed values of the engine's YAML documents (configuration and observation files).
//
// Scalars are typed by the YAML 1.2 core schema: a plain scalar is an integer, a real, a boolean
// (true/false only), null, or else text; a quoted scalar is always text. So `none`, `yes` and
// `no` are texts. Maps keep the document's key order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

class ConfigValue {
public:
    enum class Kind { Null, Boolean, Integer, Real, Text, List, Map };
    using Entry = std::pair<std::string, ConfigValue>;

    ConfigValue() = default;
    static ConfigValue boolean(bool v);
    static ConfigValue integer(std::int64_t v);
    static ConfigValue real(double v);
    static ConfigValue text(std::string v);
    static ConfigValue list(std::vector<ConfigValue> items);
    static ConfigValue map(std::vector<Entry> entries);

    Kind kind() const { return kind_; }

    // The engine's type words: an integer is a YAML integer or a boolean (true as 1); a number is
    // an integer or a real; a real is a YAML real only; a text is a string; a list a sequence.
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_boolean() const { return kind_ == Kind::Boolean; }
    bool is_integer() const { return kind_ == Kind::Integer || kind_ == Kind::Boolean; }
    bool is_real() const { return kind_ == Kind::Real; }
    bool is_number() const { return is_integer() || is_real(); }
    bool is_text() const { return kind_ == Kind::Text; }
    bool is_list() const { return kind_ == Kind::List; }
    bool is_map() const { return kind_ == Kind::Map; }

    std::int64_t as_integer() const;  // integer or boolean
    double as_number() const;         // integer, boolean or real
    bool as_boolean() const;
    const std::string& as_text() const;
    const std::vector<ConfigValue>& items() const;  // list items
    const std::vector<Entry>& entries() const;      // map entries in document order

    // Map look-up by exact key; nullptr when absent or not a map.
    const ConfigValue* find(std::string_view key) const;
    ConfigValue* find(std::string_view key);

    // Map editing in place (the editor's groups of keys): set replaces the value of key where it
    // stands, or appends the key at the end; remove drops it and says whether it was there. Both
    // throw std::logic_error on a value that is not a map.
    void set(std::string_view key, ConfigValue value);
    bool remove(std::string_view key);

private:
    // A value of `kind` whose `member` holds v.
    template <class T>
    static ConfigValue holding(Kind kind, T ConfigValue::*member, T v);

    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    double real_ = 0.0;
    std::string text_;
    std::vector<ConfigValue> items_;
    std::vector<Entry> entries_;
};

}  // namespace korvane
