#pragma once

#include <cstddef>
#include <cstdint>

// An invariant that fails is a finding: stop at once so the fuzzer keeps the input.
#define VR_FUZZ_CHECK(condition)                                                                                       \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            __builtin_trap();                                                                                          \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
