// SPDX-License-Identifier: MIT
// libFuzzer entry point; the build compiles it once per check (VELMORA_FUZZ_CHECK names it).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmora::fuzz::VELMORA_FUZZ_CHECK({reinterpret_cast<const std::byte*>(data), size});
    return 0;
}
