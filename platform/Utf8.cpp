#include "platform/Utf8.h"

#include <cstdint>
#include <cstring>

namespace tabulix::platform {

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        // CSV text is mostly ASCII: pass over it a word at a time.
        while (end - p >= 16) {
            std::uint64_t first;
            std::uint64_t second;
            std::memcpy(&first, p, 8);
            std::memcpy(&second, p + 8, 8);
            if ((first | second) & 0x8080808080808080ull) {
                break;
            }
            p += 16;
        }
        if (p == end) {
            break;
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // The ranges of well-formed sequences: the second byte's range depends on
        // the lead byte, which rules out overlong forms, surrogates and values past U+10FFFF.
        std::ptrdiff_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) {
                low = 0xA0;
            } else if (lead == 0xED) {
                high = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high) {
            return false;
        }
        for (std::ptrdiff_t i = 2; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
        }
        p += length;
    }
    return true;
}

} // namespace tabulix::platform
