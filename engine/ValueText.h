#pragma once

#include "platform/Blanks.h"

#include <string_view>

namespace tabulix {

// The characters that the typing of a CSV value looks at, on its UTF-8 bytes. Blanks
// around a value (platform::IsBlankByte) do not count when it is typed.

inline bool IsValueDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace tabulix
