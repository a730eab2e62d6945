// SPDX-License-Identifier: MIT
#include "settings/screen_saver_password.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/null/memory_registry.h"

namespace velmora {
namespace {

// Checks when screenSaveUsePassword says yes: each case fills a new in-memory registry through its
// setUp and compares the answer. A dword other than zero under the current user's desktop key is
// what counts; a missing key or value, zero, a string, raw bytes and the machine root all give no.
TEST(ScreenSaveUsePassword, OnlyANonZeroUserIntegerAsksForThePassword) {
    constexpr const char* kDesktop = "Control Panel\\Desktop";
    constexpr const char* kValue = "ScreenSaveUsePassword";
    struct Case {
        const char* name;
        std::function<void(MemoryRegistry&)> setUp;
        bool want;
    };
    // "all bits" is -1 when read as a signed integer, so the test must be for non-zero, not for
    // greater than zero.
    const Case cases[] = {
        {"no key", [](MemoryRegistry&) {}, false},
        {"key without the value",
         [&](MemoryRegistry& r) { r.document(RegistryRoot::CurrentUser).setDword(kDesktop, "Other", 1); }, false},
        {"zero", [&](MemoryRegistry& r) { r.document(RegistryRoot::CurrentUser).setDword(kDesktop, kValue, 0); }, false},
        {"one", [&](MemoryRegistry& r) { r.document(RegistryRoot::CurrentUser).setDword(kDesktop, kValue, 1); }, true},
        {"all bits", [&](MemoryRegistry& r) { r.document(RegistryRoot::CurrentUser).setDword(kDesktop, kValue, ~0u); },
         true},
        {"names in another case",
         [&](MemoryRegistry& r) {
             r.document(RegistryRoot::CurrentUser).setDword("control panel\\DESKTOP", "screensaveusepassword", 1);
         },
         true},
        {"a string is not an integer",
         [&](MemoryRegistry& r) { r.document(RegistryRoot::CurrentUser).setString(kDesktop, kValue, "1"); }, false},
        {"binary is not an integer",
         [&](MemoryRegistry& r) {
             // These bytes spell 1 in little-endian order, yet a Raw value is not converted to an
             // integer.
             RegistryValue v;
             v.type = RegistryValue::Type::Raw;
             v.text = "hex:01,00,00,00";
             r.document(RegistryRoot::CurrentUser).setValue(kDesktop, kValue, v);
         },
         false},
        {"the machine root does not count",
         [&](MemoryRegistry& r) { r.document(RegistryRoot::LocalMachine).setDword(kDesktop, kValue, 1); }, false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so a value set by an earlier row cannot decide a later one.
        MemoryRegistry reg;
        c.setUp(reg);
        EXPECT_EQ(screenSaveUsePassword(reg), c.want) << c.name;
    }
}

}  // namespace
}  // namespace velmora
