#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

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

} // namespace tabulix::fuzz

#define TABULIX_FUZZ_TARGET(name, function)                                                        \
    static const tabulix::fuzz::Registrar tabulixFuzzRegistrar_##name(#name, function)
