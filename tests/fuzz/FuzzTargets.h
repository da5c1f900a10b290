#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Fuzz entry points register themselves by name, so that one libFuzzer program
// per target can be built and the test suite can replay each target's saved
// corpus (tests/fuzz/corpus/<name>/) through the very same function.
namespace tabulix::fuzz {

using FuzzFunction = int (*)(const uint8_t* data, size_t size);

inline std::map<std::string, FuzzFunction>& Targets() {
    static std::map<std::string, FuzzFunction> targets;
    return targets;
}

struct Registrar {
    Registrar(const char* name, FuzzFunction function) { Targets()[name] = function; }
};

// A broken invariant. A fuzz program must crash for libFuzzer to keep the input,
// so by default a failed check aborts; the corpus replay asks for this exception
// instead, to name the input file and go on with the next one.
struct CheckFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline bool& ThrowOnCheckFailure() {
    static bool enabled = false;
    return enabled;
}

[[noreturn]] inline void FailCheck(const char* file, int line, const std::string& what) {
    const std::string message = std::string(file) + ":" + std::to_string(line) + ": " + what;
    if (ThrowOnCheckFailure()) {
        throw CheckFailure(message);
    }
    std::fprintf(stderr, "Fuzz check failed at %s\n", message.c_str());
    std::abort();
}

// Values in failure messages: bytes outside printable ASCII as \xNN, so that a
// broken line end or a stray byte shows.
inline std::string Describe(std::string_view bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            text += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text + "\"";
}

template <typename Number>
std::enable_if_t<std::is_arithmetic_v<Number>, std::string> Describe(Number value) {
    return std::to_string(value);
}

inline std::string Describe(bool value) {
    return value ? "true" : "false";
}

// Declared first so that each can describe the other's elements.
template <typename T> std::string Describe(const std::optional<T>& value);
template <typename T> std::string Describe(const std::vector<T>& values);

template <typename T> std::string Describe(const std::optional<T>& value) {
    return value ? Describe(*value) : std::string("(none)");
}

template <typename T> std::string Describe(const std::vector<T>& values) {
    std::string text = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i ? ", " : "") + Describe(values[i]);
    }
    return text + "}";
}

} // namespace tabulix::fuzz

#define TABULIX_FUZZ_TARGET(name, function)                                                        \
    static const tabulix::fuzz::Registrar tabulixFuzzRegistrar_##name(#name, function)

#define TABULIX_FUZZ_CHECK(condition)                                                              \
    ((condition)                                                                                   \
         ? void()                                                                                  \
         : ::tabulix::fuzz::FailCheck(__FILE__, __LINE__, "TABULIX_FUZZ_CHECK(" #condition ")"))

// Like EXPECT_EQ: a failure prints both sides.
#define TABULIX_FUZZ_CHECK_EQ(actual, expected)                                                    \
    do {                                                                                           \
        const auto& tabulixFuzzActual = (actual);                                                  \
        const auto& tabulixFuzzExpected = (expected);                                              \
        if (!(tabulixFuzzActual == tabulixFuzzExpected)) {                                         \
            ::tabulix::fuzz::FailCheck(                                                            \
                __FILE__, __LINE__,                                                                \
                #actual " == " #expected "\n  actual:   " +                                        \
                    ::tabulix::fuzz::Describe(tabulixFuzzActual) +                                 \
                    "\n  expected: " + ::tabulix::fuzz::Describe(tabulixFuzzExpected));            \
        }                                                                                          \
    } while (false)
