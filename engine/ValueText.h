#pragma once

#include <string_view>

namespace tabulix {

// The characters that the typing of a CSV value looks at, on its UTF-8 bytes.

// Blanks around a value (spaces, tabs) do not count when it is typed.
inline bool IsValueBlank(char c) {
    return c == ' ' || c == '\t';
}

inline bool IsValueDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value without the blanks around it.
inline std::string_view TrimValueBlanks(std::string_view text) {
    while (!text.empty() && IsValueBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsValueBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace tabulix
