// SPDX-License-Identifier: MIT
#include "settings/get_ini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/memory_registry.h"

namespace velmora {
namespace {

constexpr RegistryRoot kLm = RegistryRoot::LocalMachine;
constexpr RegistryRoot kCu = RegistryRoot::CurrentUser;
const std::string kProgramPath = "/opt/velmora/Zuruzod.ini";
const std::string kUserPath = "/home/ana/.config/velmora/Zuruzod.ini";

struct RootSetup {
    bool key = false;
    std::optional<std::string> value;  // "INIFile" as a string
    bool dwordValue = false;           // "INIFile" as a dword instead
    bool writable = true;
};

struct Expect {
    std::string path;
    std::optional<std::string> lmAfter;  // "INIFile" under each root afterwards; nullopt: no string value
    std::optional<std::string> cuAfter;
    bool cuConsulted = true;
};

struct Case {
    const char* name;
    RootSetup lm;
    RootSetup cu;
    bool programWritable;
    Expect want;
};

void setUp(MemoryRegistry& reg, RegistryRoot root, const RootSetup& s) {
    RegistryDocument& doc = reg.document(root);
    if (s.value) {
        doc.setString(kSettingsRegistryKey, kSettingsPathValue, *s.value);
    } else if (s.dwordValue) {
        doc.setDword(kSettingsRegistryKey, kSettingsPathValue, 1);
    } else if (s.key) {
        doc.setDword(kSettingsRegistryKey, "SomethingElse", 0);  // the key without the path value
    }
    reg.setWritable(root, s.writable);
}

std::optional<std::string> storedPath(MemoryRegistry& reg, RegistryRoot root) {
    const RegistryValue* v = reg.document(root).findValue(kSettingsRegistryKey, kSettingsPathValue);
    if (!v || v->type != RegistryValue::Type::String) return std::nullopt;
    return v->text;
}

RootSetup keyOnly() { return RootSetup{true, std::nullopt, false, true}; }
RootSetup withValue(std::string v) { return RootSetup{true, std::move(v), false, true}; }
RootSetup withDword() { return RootSetup{true, std::nullopt, true, true}; }
RootSetup readOnly(RootSetup s) {
    s.writable = false;
    return s;
}

TEST(GetIni, FindsOrStoresTheSettingsPath) {
    const std::nullopt_t none = std::nullopt;
    const Case cases[] = {
        {"machine value wins and the user root is never read", withValue("/srv/z.ini"), withValue("/u/z.ini"), true,
         {"/srv/z.ini", "/srv/z.ini", "/u/z.ini", false}},
        {"machine key without value hides the user value", keyOnly(), withValue("/u/z.ini"), true,
         {kProgramPath, kProgramPath, "/u/z.ini", false}},
        {"machine key without value, machine read-only: stored for the user each time", readOnly(keyOnly()),
         withValue("/u/z.ini"), true, {kProgramPath, none, kProgramPath, false}},
        {"machine value empty counts as none", withValue(""), {}, true, {kProgramPath, kProgramPath, none, false}},
        {"machine value not a string counts as none", withDword(), {}, true, {kProgramPath, kProgramPath, none, false}},
        {"user value when the machine key is absent", {}, withValue("/u/z.ini"), true, {"/u/z.ini", none, "/u/z.ini"}},
        {"user value not a string counts as none", {}, withDword(), true, {kProgramPath, kProgramPath, none}},
        {"nothing: stored machine-wide", {}, {}, true, {kProgramPath, kProgramPath, none}},
        {"nothing, machine read-only: stored for the user", readOnly({}), {}, true, {kProgramPath, none, kProgramPath}},
        {"nothing, both read-only: stored nowhere", readOnly({}), readOnly({}), true, {kProgramPath, none, none}},
        {"read-only program folder: the user's folder, stored for the user only", {}, {}, false,
         {kUserPath, none, kUserPath}},
        {"read-only program folder and user root: stored nowhere", {}, readOnly({}), false, {kUserPath, none, none}},
        {"a registry path is used as it stands", withValue(kProgramPath), {}, false,
         {kProgramPath, kProgramPath, none, false}},
    };
    const IniDefaults writable{"/opt/velmora/", "/home/ana/.config/velmora/", true};
    const IniDefaults readOnly{"/opt/velmora/", "/home/ana/.config/velmora/", false};
    for (const Case& c : cases) {
        MemoryRegistry reg;
        setUp(reg, kLm, c.lm);
        setUp(reg, kCu, c.cu);
        EXPECT_EQ(get_ini(reg, c.programWritable ? writable : readOnly), c.want.path) << c.name;
        EXPECT_EQ(storedPath(reg, kLm), c.want.lmAfter) << c.name;
        EXPECT_EQ(storedPath(reg, kCu), c.want.cuAfter) << c.name;
        if (!c.want.cuConsulted) {
            EXPECT_EQ(reg.readCount(kCu), 0) << c.name;
        }
    }
}

TEST(GetIni, AStoredPathIsFoundAtTheNextLookup) {
    const IniDefaults defaults{"/opt/velmora/", "/home/ana/.config/velmora/", true};
    for (bool machineWritable : {true, false}) {
        MemoryRegistry reg;
        reg.setWritable(kLm, machineWritable);
        const std::string first = get_ini(reg, defaults);
        // The program moves; the stored path keeps pointing where the file was made.
        const std::string second = get_ini(reg, IniDefaults{"/usr/lib/velmora/", "/x/", true});
        EXPECT_EQ(first, kProgramPath);
        EXPECT_EQ(second, first) << "machine writable: " << machineWritable;
    }
}

TEST(GetIni, KeyAndValueNamesMatchRegardlessOfCase) {
    MemoryRegistry reg;
    reg.document(kLm).setString("software\\VELMORA\\zuruzod", "inifile", "/srv/z.ini");
    EXPECT_EQ(get_ini(reg, IniDefaults{"/opt/velmora/", "/u/", true}), "/srv/z.ini");
}

TEST(GetIni, WithoutAUserFolderTheProgramFolderIsTheFallback) {
    MemoryRegistry reg;
    EXPECT_EQ(get_ini(reg, IniDefaults{"/opt/velmora/", "", false}), kProgramPath);
}

TEST(MemoryRegistry, ReadOnlyRootsRefuseWritesAndChangeNothing) {
    MemoryRegistry reg;
    reg.setWritable(kLm, false);
    EXPECT_FALSE(reg.writeString(kLm, "A\\B", "v", "x"));
    EXPECT_FALSE(reg.keyExists(kLm, "A\\B"));
    EXPECT_TRUE(reg.writeString(kCu, "A\\B", "v", "x"));
    EXPECT_TRUE(reg.keyExists(kCu, "a\\b"));
    EXPECT_EQ(reg.readString(kCu, "A\\B", "V"), "x");
    EXPECT_EQ(reg.readInt32(kCu, "A\\B", "v"), std::nullopt);
}

}  // namespace
}  // namespace velmora
