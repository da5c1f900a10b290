#pragma once

#include <QStringView>
#include <string_view>

namespace tabulix::platform {

// Blanks are spaces and tabs only, in Config.ini as in a CSV value: a line break, a
// no-break space or other white space is part of the text.
constexpr bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t';
}

// A byte of UTF-8 text: a blank is one byte there, never part of a longer character.
constexpr bool IsBlankByte(char c) {
    return IsBlank(char32_t(static_cast<unsigned char>(c)));
}

// The text without the blanks at either end, as UTF-16 text or as UTF-8 bytes.
inline QStringView TrimBlanks(QStringView text) {
    while (!text.isEmpty() && IsBlank(text.front().unicode()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsBlank(text.back().unicode()))
        text.chop(1);
    return text;
}

inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlankByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankByte(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace tabulix::platform
