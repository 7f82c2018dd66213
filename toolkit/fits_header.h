// A FITS header: the ordered list of cards of a primary unit.
//
// Cards keep their file order. A card read from a file keeps the text of its value as written
// (`text`), so that an untouched card is written back exactly; setting a value clears that text
// and the writer formats the new value. Keys are compared exactly (FITS keys are upper case).
// COMMENT, HISTORY and blank cards have no value and may repeat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane_util {

// No value (COMMENT/HISTORY/blank or undefined), logical, integer, real or text.
using FitsValue = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

struct FitsCard {
    std::string key;
    FitsValue value;
    std::string comment;
    std::string text;  // value as written in the file; empty when set in memory
};

class FitsHeader {
public:
    const std::vector<FitsCard>& cards() const { return cards_; }
    bool empty() const { return cards_.empty(); }

    bool has(std::string_view key) const { return find(key) != nullptr; }
    const FitsCard* find(std::string_view key) const;

    // Typed access; empty when the key is absent or its value has another kind. get_real also
    // accepts an integer value; get_int accepts a real with an integral value.
    std::optional<std::int64_t> get_int(std::string_view key) const;
    std::optional<double> get_real(std::string_view key) const;
    std::optional<std::string> get_text(std::string_view key) const;
    std::optional<bool> get_logical(std::string_view key) const;

    // Replaces the value (and the comment when one is given) of the first card of that key in
    // place, or appends a new card at the end.
    void set(std::string_view key, FitsValue value, std::string_view comment = {});
    // Removes every card of that key.
    void remove(std::string_view key);
    // Appends a card as it is (used by the reader and for COMMENT/HISTORY).
    void append(FitsCard card) { cards_.push_back(std::move(card)); }

private:
    std::vector<FitsCard> cards_;
};

}  // namespace korvane_util
