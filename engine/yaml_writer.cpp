/*
 * Turns a ConfigValue tree into block-style YAML text. block_yaml writes a lone scalar as one
 * line, or hands a non-empty list or map to write_block. write_block emits one line per key or
 * item and passes each value to write_after_marker, which either puts a scalar on the same line or
 * recurses into write_block one level deeper. Texts and keys go through needs_quotes, and quoted
 * picks single or double quotes. Reals go through real_text so that they read back as reals.
 */
#include "engine/yaml_writer.h"

#include <cmath>
#include <string>

#include "engine/configuration.h"
#include "toolkit/number_text.h"

namespace korvane {

namespace {

// A real as YAML 1.1 reads a real back: it needs a decimal point (1.0e-05, not 1e-05).
std::string real_text(double value) {
    // NaN and the infinities take YAML's own special spellings and never reach float_text.
    if (std::isnan(value)) return ".nan";
    if (std::isinf(value)) return value < 0 ? "-.inf" : ".inf";
    std::string text = korvane_util::float_text(value);
    // With no point, ".0" goes before the exponent or at the end: "1e-05" becomes "1.0e-05" and
    // "2" becomes "2.0".
    if (text.find('.') == std::string::npos) {
        const std::size_t exponent = text.find('e');
        text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
    }
    return text;
}

bool needs_quotes(const std::string& text) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ' || text.back() == ':') return true;
    // The text is parsed again under the YAML 1.1 rules. If it would come back as another kind,
    // such as a number, or as a different text, it must be quoted.
    const ConfigValue read_back = plain_scalar(text, ScalarRules::yaml11);
    if (!read_back.is_text() || read_back.as_text() != text) return true;
    static const std::string kIndicators = "?:,[]{}#&*!|>'\"%@`";
    // A leading indicator character would start a flow collection, alias, tag, comment or other
    // construct instead of a plain text.
    if (kIndicators.find(text.front()) != std::string::npos) return true;
    // A lone "-" or a leading "- " would read as a list item.
    if (text.front() == '-' && (text.size() == 1 || text[1] == ' ')) return true;
    // Inside the text, ": " would split it into a key and a value, and " #" would start a comment.
    if (text.find(": ") != std::string::npos || text.find(" #") != std::string::npos) return true;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

std::string quoted(const std::string& text) {
    // Single quotes cannot escape control characters, so any control byte forces the double-quoted
    // form.
    bool control = false;
    for (unsigned char c : text) control = control || c < 0x20 || c == 0x7f;
    if (!control) {
        std::string out = "'";
        // Inside single quotes the only escape is a doubled quote: it's becomes 'it''s'.
        for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }
    static const char* hex = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            // Other control bytes become two lower-case hex digits, so byte 0x1b is written \x1b.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string scalar_text(const ConfigValue& value) {
    switch (value.kind()) {
        case ConfigValue::Kind::Null:
            return "null";
        case ConfigValue::Kind::Boolean:
            return value.as_boolean() ? "true" : "false";
        case ConfigValue::Kind::Integer:
            return std::to_string(value.as_integer());
        case ConfigValue::Kind::Real:
            return real_text(value.as_number());
        case ConfigValue::Kind::Text:
            return needs_quotes(value.as_text()) ? quoted(value.as_text()) : value.as_text();
        // Only empty lists and maps get here, because is_block sends non-empty ones to
        // write_block.
        case ConfigValue::Kind::List:
            return "[]";
        case ConfigValue::Kind::Map:
            return "{}";
    }
    // Reached only for a kind outside the enumerators handled above.
    return "null";
}

// Empty containers stay inline as [] or {}, so they are not block values.
bool is_block(const ConfigValue& value) {
    return (value.is_list() && !value.items().empty()) || (value.is_map() && !value.entries().empty());
}

void write_block(const ConfigValue& value, const std::string& indent, std::string& out);

// A value after "key:" or "- ": on the same line when it is a scalar, below otherwise.
void write_after_marker(const ConfigValue& value, const std::string& child_indent, std::string& out,
                        bool in_list) {
    if (!is_block(value)) {
        out += ' ';
        out += scalar_text(value);
        out += '\n';
        return;
    }
    // A block value starts on the line after its marker.
    out += "\n";
    // A list under a map key keeps the key's indentation; anything under a list item is indented.
    write_block(value, value.is_list() && !in_list ? child_indent.substr(2) : child_indent, out);
}

void write_block(const ConfigValue& value, const std::string& indent, std::string& out) {
    if (value.is_map()) {
        for (const auto& [key, item] : value.entries()) {
            // Keys follow the same quoting rule as text values.
            out += indent + (needs_quotes(key) ? quoted(key) : key) + ":";
            write_after_marker(item, indent + "  ", out, false);
        }
    } else {
        for (const ConfigValue& item : value.items()) {
            out += indent + "-";
            write_after_marker(item, indent + "  ", out, true);
        }
    }
}

}  // namespace

std::string block_yaml(const ConfigValue& value) {
    std::string out;
    // A top-level scalar becomes one line that ends in a line feed.
    if (is_block(value))
        write_block(value, "", out);
    else
        out = scalar_text(value) + "\n";
    return out;
}

}  // namespace korvane
