/*
 * Typed lookups and edits over the header's card vector. Every lookup goes through find, and each
 * getter then checks which alternative the variant holds, giving an empty optional for a missing
 * key or a value of another kind. set edits the first card of a key in place or appends a new one,
 * and remove erases every duplicate.
 */
#include "toolkit/fits_header.h"

#include <algorithm>
#include <cmath>

namespace korvane_util {

// A linear scan where the first match wins, so with repeated keys such as COMMENT or HISTORY the
// later cards are never returned.
const FitsCard* FitsHeader::find(std::string_view key) const {
    for (const FitsCard& card : cards_)
        if (card.key == key) return &card;
    return nullptr;
}

std::optional<std::int64_t> FitsHeader::get_int(std::string_view key) const {
    const FitsCard* card = find(key);
    if (!card) return std::nullopt;
    if (auto v = std::get_if<std::int64_t>(&card->value)) return *v;
    // A real is accepted only when finite and integral: 4.0 gives 4, while 4.5, infinity or NaN
    // give nothing.
    if (auto v = std::get_if<double>(&card->value); v && std::isfinite(*v) && std::floor(*v) == *v)
        return static_cast<std::int64_t>(*v);
    return std::nullopt;
}

std::optional<double> FitsHeader::get_real(std::string_view key) const {
    const FitsCard* card = find(key);
    if (!card) return std::nullopt;
    if (auto v = std::get_if<double>(&card->value)) return *v;
    if (auto v = std::get_if<std::int64_t>(&card->value)) return static_cast<double>(*v);
    return std::nullopt;
}

std::optional<std::string> FitsHeader::get_text(std::string_view key) const {
    const FitsCard* card = find(key);
    if (!card) return std::nullopt;
    if (auto v = std::get_if<std::string>(&card->value)) return *v;
    return std::nullopt;
}

std::optional<bool> FitsHeader::get_logical(std::string_view key) const {
    const FitsCard* card = find(key);
    if (!card) return std::nullopt;
    if (auto v = std::get_if<bool>(&card->value)) return *v;
    return std::nullopt;
}

void FitsHeader::set(std::string_view key, FitsValue value, std::string_view comment) {
    for (FitsCard& card : cards_) {
        if (card.key != key) continue;
        card.value = std::move(value);
        // Clearing the file text makes the writer format the new value instead of writing back the
        // text read from the file.
        card.text.clear();
        // An empty comment leaves the card's existing comment as it was.
        if (!comment.empty()) card.comment = std::string(comment);
        return;
    }
    cards_.push_back(FitsCard{std::string(key), std::move(value), std::string(comment), {}});
}

void FitsHeader::remove(std::string_view key) {
    std::erase_if(cards_, [&](const FitsCard& card) { return card.key == key; });
}

}  // namespace korvane_util
