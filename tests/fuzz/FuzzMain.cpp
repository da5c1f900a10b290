// The libFuzzer entry point of one fuzz program: compiled once per target, with
// TABULIX_FUZZ_NAME naming the registered target it runs. Not a *Target.cpp, so
// the test suite, which has its own main, leaves it out.
#include "FuzzTargets.h"

#ifndef TABULIX_FUZZ_NAME
#error "TABULIX_FUZZ_NAME must name the fuzz target of this program"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tabulix::fuzz::FuzzFunction target =
        tabulix::fuzz::Targets().at(TABULIX_FUZZ_NAME);
    return target(data, size);
}
