#include "platform/Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabulix::platform {
namespace {

constexpr std::ptrdiff_t kStep = 16;

// The length of the well-formed sequence that starts with the byte at p (which is
// not ASCII), or 0 when there is none. The second byte's range depends on the lead
// byte, which rules out overlong forms, surrogates and values past U+10FFFF.
std::ptrdiff_t SequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = *p;
    const std::ptrdiff_t left = end - p;
    // Two bytes: every accented Latin letter, so tried first.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
    }
    std::ptrdiff_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xE0 && lead <= 0xEF) {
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
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high) {
        return 0;
    }
    for (std::ptrdiff_t i = 2; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

#if defined(__SSE2__)
// Passes over steps of kStep bytes that hold only ASCII and well-formed two-byte
// sequences (U+0080 to U+07FF: every accented Latin letter), which is nearly all
// of a Spanish CSV file. Returns where the first other step starts, at the start
// of a sequence; a sequence may cross from one step into the next.
const unsigned char* SkipSimpleSteps(const unsigned char* p, const unsigned char* end) {
    // Shifted by 0x80, the bytes of interest compare as small signed numbers:
    // continuation bytes 0x80..0xBF become 0..63, lead bytes 0xC2..0xDF 66..95.
    const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i belowContinuation = _mm_set1_epi8(-1);
    const __m128i pastContinuation = _mm_set1_epi8(64);
    const __m128i belowLead = _mm_set1_epi8(65);
    const __m128i pastLead = _mm_set1_epi8(96);
    unsigned pendingLead = 0; // 1 when the last step ended in a lead byte
    for (; end - p >= kStep; p += kStep) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto nonAscii = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        if ((nonAscii | pendingLead) == 0) {
            continue;
        }
        const __m128i shifted = _mm_xor_si128(bytes, shift);
        const auto continuations = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(shifted, belowContinuation),
                                            _mm_cmplt_epi8(shifted, pastContinuation))));
        const auto leads = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(shifted, belowLead), _mm_cmplt_epi8(shifted, pastLead))));
        // Every byte that is not ASCII is a lead or a continuation, and the
        // continuations are exactly the bytes right after a lead.
        const unsigned expectedContinuations = ((leads << 1) | pendingLead) & 0xFFFF;
        if ((leads | continuations) != nonAscii || continuations != expectedContinuations) {
            break;
        }
        pendingLead = leads >> 15;
    }
    return p - pendingLead;
}
#else
const unsigned char* SkipSimpleSteps(const unsigned char* p, const unsigned char* end) {
    // Whole ASCII steps only, a word at a time.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    for (; end - p >= kStep; p += kStep) {
        std::uint64_t first;
        std::uint64_t second;
        std::memcpy(&first, p, 8);
        std::memcpy(&second, p + 8, 8);
        if ((first | second) & kHighBits) {
            break;
        }
    }
    return p;
}
#endif

} // namespace

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    for (;;) {
        p = SkipSimpleSteps(p, end);
        // The step the fast pass could not take (or the short rest of the text),
        // byte by byte up to the first sequence boundary past it.
        const auto* const stepEnd = end - p > kStep ? p + kStep : end;
        while (p < stepEnd) {
            if (*p < 0x80) {
                ++p;
                continue;
            }
            const std::ptrdiff_t length = SequenceLength(p, end);
            if (length == 0) {
                return false;
            }
            p += length;
        }
        if (p == end) {
            return true;
        }
    }
}

} // namespace tabulix::platform
