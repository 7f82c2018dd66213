/*
 * Holds one parsed configuration value as a tag plus a payload: kind_ says which member holds the
 * payload, and the factories set the two together. Each accessor throws std::logic_error when
 * asked for a kind the value does not hold. A map keeps its entries in insertion order in a
 * vector, searched linearly, and set keeps one entry per key.
 */
#include "engine/config_value.h"

#include <stdexcept>
#include <utility>

namespace korvane {

// Writes through a pointer to member, so all the factories share one path that sets kind_ and
// moves the payload in.
template <class T>
ConfigValue ConfigValue::holding(Kind kind, T ConfigValue::*member, T v) {
    ConfigValue value;
    value.kind_ = kind;
    value.*member = std::move(v);
    return value;
}

ConfigValue ConfigValue::boolean(bool v) { return holding(Kind::Boolean, &ConfigValue::boolean_, v); }
ConfigValue ConfigValue::integer(std::int64_t v) { return holding(Kind::Integer, &ConfigValue::integer_, v); }
ConfigValue ConfigValue::real(double v) { return holding(Kind::Real, &ConfigValue::real_, v); }
ConfigValue ConfigValue::text(std::string v) {
    return holding(Kind::Text, &ConfigValue::text_, std::move(v));
}
ConfigValue ConfigValue::list(std::vector<ConfigValue> items) {
    return holding(Kind::List, &ConfigValue::items_, std::move(items));
}
ConfigValue ConfigValue::map(std::vector<Entry> entries) {
    return holding(Kind::Map, &ConfigValue::entries_, std::move(entries));
}

// A boolean also reads as an integer: true as 1 and false as 0.
std::int64_t ConfigValue::as_integer() const {
    if (kind_ == Kind::Integer) return integer_;
    if (kind_ == Kind::Boolean) return boolean_ ? 1 : 0;
    throw std::logic_error("configuration value is not an integer");
}

// A real returns as it is; anything else goes through as_integer, so as_number of true is 1.0 and
// as_number of a text throws.
double ConfigValue::as_number() const {
    if (kind_ == Kind::Real) return real_;
    return static_cast<double>(as_integer());
}

bool ConfigValue::as_boolean() const {
    if (kind_ != Kind::Boolean) throw std::logic_error("configuration value is not a boolean");
    return boolean_;
}

const std::string& ConfigValue::as_text() const {
    if (kind_ != Kind::Text) throw std::logic_error("configuration value is not a text");
    return text_;
}

const std::vector<ConfigValue>& ConfigValue::items() const {
    if (kind_ != Kind::List) throw std::logic_error("configuration value is not a list");
    return items_;
}

const std::vector<ConfigValue::Entry>& ConfigValue::entries() const {
    if (kind_ != Kind::Map) throw std::logic_error("configuration value is not a map");
    return entries_;
}

// A non-map finds nothing instead of throwing, and the first entry with the key wins.
const ConfigValue* ConfigValue::find(std::string_view key) const {
    if (kind_ != Kind::Map) return nullptr;
    for (const Entry& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

ConfigValue* ConfigValue::find(std::string_view key) {
    // Reuses the const search and casts away const, which is valid because *this is not const
    // here.
    return const_cast<ConfigValue*>(static_cast<const ConfigValue&>(*this).find(key));
}

void ConfigValue::set(std::string_view key, ConfigValue value) {
    if (kind_ != Kind::Map) throw std::logic_error("configuration value is not a map");
    // An existing key is overwritten in place and keeps its position; a new key goes to the end.
    if (ConfigValue* present = find(key)) {
        *present = std::move(value);
        return;
    }
    entries_.emplace_back(std::string(key), std::move(value));
}

bool ConfigValue::remove(std::string_view key) {
    if (kind_ != Kind::Map) throw std::logic_error("configuration value is not a map");
    // Only the first matching entry is erased, and the loop returns at once because erase
    // invalidates the iterator.
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->first == key) {
            entries_.erase(entry);
            return true;
        }
    }
    return false;
}

}  // namespace korvane
