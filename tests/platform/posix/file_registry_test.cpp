// SPDX-License-Identifier: MIT
#include "platform/posix/file_registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "settings/get_ini.h"
#include "fakes/temp_folder.h"

namespace velmora::posix {
namespace {

using test::listFolder;
using test::permissions;
using test::withPermissionsBinding;
using test::readFile;
using test::ScopedEnv;
using test::TempFolder;
using test::writeFile;

// Drives FileRegistry against real files in a temporary folder and compares what it returns with
// the bytes, modes and listings left on disk. The constructor takes the machine file's path first
// and the user's second; an empty path means that root has no file. The tests go from first
// creation over foreign, unwritable, linked and changing files to the paths taken from the
// environment and the INI lookup built on top.
constexpr RegistryRoot kLm = RegistryRoot::LocalMachine;
constexpr RegistryRoot kCu = RegistryRoot::CurrentUser;
constexpr std::string_view kKey = "SOFTWARE\\velmora\\Zuruzod";

TEST(FileRegistry, WritesCreateFoldersAndFilesAndKeepOtherKeys) {
    TempFolder tmp;
    FileRegistry reg({tmp / "etc/velmora/registry", tmp / "home/.config/velmora/registry"});
    EXPECT_FALSE(reg.keyExists(kCu, kKey));
    EXPECT_EQ(reg.readString(kCu, kKey, "INIFile"), "");

    ASSERT_TRUE(reg.writeString(kCu, kKey, "INIFile", "/home/ana/.config/velmora/Zuruzod.ini"));
    ASSERT_TRUE(reg.writeString(kCu, "Control Panel\\Desktop", "Wallpaper", "C:\\x \"y\".bmp"));
    // Same value name in another case: it must overwrite INIFile instead of adding a second value,
    // and the file keeps the spelling of the first write.
    ASSERT_TRUE(reg.writeString(kCu, kKey, "inifile", "/srv/Zuruzod.ini"));

    EXPECT_TRUE(reg.keyExists(kCu, "software\\velmora"));
    EXPECT_FALSE(reg.keyExists(kLm, kKey));
    EXPECT_EQ(reg.readString(kCu, kKey, "INIFile"), "/srv/Zuruzod.ini");
    EXPECT_EQ(reg.readString(kCu, "control panel\\desktop", "wallpaper"), "C:\\x \"y\".bmp");

    // Keys stand in the order of their first write, with a blank line before each. Backslashes and
    // quotes are escaped in values, so C:\x "y".bmp is stored as C:\\x \"y\".bmp, while key names
    // in brackets keep single backslashes.
    EXPECT_EQ(readFile(tmp / "home/.config/velmora/registry"),
              "; velmora registry\n"
              "\n[SOFTWARE\\velmora\\Zuruzod]\n\"INIFile\"=\"/srv/Zuruzod.ini\"\n"
              "\n[Control Panel\\Desktop]\n\"Wallpaper\"=\"C:\\\\x \\\"y\\\".bmp\"\n");
    EXPECT_EQ(permissions(tmp / "home/.config/velmora"), 0700u);
    EXPECT_EQ(permissions(tmp / "home/.config/velmora/registry"), 0600u);
    EXPECT_EQ(listFolder(tmp / "home/.config/velmora"), std::vector<std::string>{"registry"});  // no temp file left
}

TEST(FileRegistry, ReadsHandWrittenFilesAndKeepsTheirValuesOnWrite) {
    TempFolder tmp;
    writeFile(tmp / "user",
              "[Control Panel\\Desktop]\r\n"
              "\"ScreenSaveUsePassword\"=dword:00000001\r\n"
              "\"Pattern\"=hex:01,02\r\n"
              "\x00\x01 binary junk \xff\r\n"
              "\"Cut\"=\"no end\r\n");
    ::chmod((tmp / "user").c_str(), 0640);
    FileRegistry reg({"", tmp / "user"});
    // A value answers to the reader for its type: dword:00000001 gives 1 as an integer but an
    // empty string as text, and the hex value gives no integer.
    EXPECT_EQ(reg.readInt32(kCu, "Control Panel\\Desktop", "ScreenSaveUsePassword"), 1);
    EXPECT_EQ(reg.readString(kCu, "Control Panel\\Desktop", "ScreenSaveUsePassword"), "");
    EXPECT_EQ(reg.readInt32(kCu, "Control Panel\\Desktop", "Pattern"), std::nullopt);
    EXPECT_EQ(reg.readString(kCu, "Control Panel\\Desktop", "Cut"), "");

    ASSERT_TRUE(reg.writeString(kCu, kKey, "INIFile", "/x.ini"));
    EXPECT_EQ(reg.readInt32(kCu, "Control Panel\\Desktop", "ScreenSaveUsePassword"), 1);
    // The input line ended in CR LF; finding 02 directly followed by LF shows that the rewritten
    // file uses plain line feeds.
    EXPECT_NE(readFile(tmp / "user")->find("\"Pattern\"=hex:01,02\n"), std::string::npos);
    EXPECT_EQ(permissions(tmp / "user"), 0640u);  // an existing file keeps its mode
}

TEST(FileRegistry, UnwritableRootsFailCleanly) {
    TempFolder tmp;
    withPermissionsBinding(tmp, [&] {
        writeFile(tmp / "plain-file", "not a folder");
        ::mkdir((tmp / "a-folder").c_str(), 0755);
        writeFile(tmp / "unreadable", "[K]\n\"v\"=\"keep\"\n");
        ::chmod((tmp / "unreadable").c_str(), 0);
        const struct {
            const char* name;
            std::string path;
        } cases[] = {
            {"no file configured", ""},
            {"folder under a regular file", tmp / "plain-file/velmora/registry"},
            {"the path is a folder", tmp / "a-folder"},
            {"existing file unreadable", tmp / "unreadable"},
        };
        for (const auto& c : cases) {
            // The path under test serves the machine root and the user root has none, so the
            // second write must fail in each round whatever the first one meets.
            FileRegistry reg({c.path, ""});
            EXPECT_FALSE(reg.writeString(kLm, kKey, "INIFile", "/x")) << c.name;
            EXPECT_FALSE(reg.writeString(kCu, kKey, "INIFile", "/x")) << c.name;
            EXPECT_FALSE(reg.keyExists(kLm, kKey)) << c.name;
        }
        ::chmod((tmp / "unreadable").c_str(), 0600);
        // The mode is back at 0600 so that the test itself can read the file; unchanged text shows
        // the refused write neither truncated nor replaced it.
        EXPECT_EQ(readFile(tmp / "unreadable"), "[K]\n\"v\"=\"keep\"\n");
        EXPECT_EQ(readFile(tmp / "plain-file"), "not a folder");
    });
}

TEST(FileRegistry, ReadOnlyFolderOrFileIsNotWritten) {
    TempFolder tmp;
    withPermissionsBinding(tmp, [&] {
        ::mkdir((tmp / "etc").c_str(), 0755);
        // The file goes in before its folder turns read-only, as it could not be created
        // afterwards.
        writeFile(tmp / "etc/registry", "[K]\n\"v\"=\"machine\"\n");
        ::chmod((tmp / "etc").c_str(), 0555);
        writeFile(tmp / "ro-file", "[K]\n\"v\"=\"user\"\n");
        ::chmod((tmp / "ro-file").c_str(), 0444);
        // The roots cover opposite cases: a read-only folder, and a read-only file in a writable
        // folder. In the second a rename over the file would succeed, because the system checks
        // the folder's mode for that, so the file's own mode has to be honoured.
        FileRegistry reg({tmp / "etc/registry", tmp / "ro-file"});
        EXPECT_FALSE(reg.writeString(kLm, "K", "v", "changed"));
        EXPECT_FALSE(reg.writeString(kCu, "K", "v", "changed"));
        EXPECT_EQ(reg.readString(kLm, "K", "v"), "machine");
        EXPECT_EQ(reg.readString(kCu, "K", "v"), "user");
        EXPECT_EQ(listFolder(tmp / "etc"), std::vector<std::string>{"registry"});
    });
}

TEST(FileRegistry, AWriteThroughALinkUpdatesItsTarget) {
    TempFolder tmp;
    ::mkdir((tmp / "real").c_str(), 0700);
    writeFile(tmp / "real/registry", "[K]\n\"a\"=\"1\"\n");
    ASSERT_EQ(::symlink((tmp / "real/registry").c_str(), (tmp / "link").c_str()), 0);
    FileRegistry reg({"", tmp / "link"});
    ASSERT_TRUE(reg.writeString(kCu, "K", "b", "2"));
    struct stat st {};
    // lstat looks at the link itself where stat would follow it. A rename onto the link's own path
    // would have left a regular file here.
    ASSERT_EQ(::lstat((tmp / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(reg.readString(kCu, "K", "a"), "1");
    EXPECT_EQ(reg.readString(kCu, "K", "b"), "2");
}

// The parsed file is kept between lookups, yet every change another process makes is seen:
// a replaced file, a file written in place with the same size in the same clock tick, a
// removed one.
TEST(FileRegistry, KeptCopyFollowsChangesByOthers) {
    TempFolder tmp;
    const std::string path = tmp / "user";
    // Made before the file exists and kept to the end, so each lookup below has to notice the
    // change just before it.
    FileRegistry reg({"", path});
    writeFile(path, "[K]\n\"v\"=\"1\"\n");
    EXPECT_EQ(reg.readString(kCu, "K", "v"), "1");
    writeFile(path, "[K]\n\"v\"=\"2\"\n");
    EXPECT_EQ(reg.readString(kCu, "K", "v"), "2");
    writeFile(tmp / "other", "[K]\n\"v\"=\"replaced\"\n");
    ASSERT_EQ(::rename((tmp / "other").c_str(), path.c_str()), 0);
    EXPECT_EQ(reg.readString(kCu, "K", "v"), "replaced");
    ASSERT_TRUE(reg.writeString(kCu, "K", "w", "ours"));
    EXPECT_EQ(reg.readString(kCu, "K", "w"), "ours");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_FALSE(reg.keyExists(kCu, "K"));
}

// A file beyond the document's limits is no registry of ours: nothing is read from it and it
// is never replaced.
TEST(FileRegistry, AFileBeyondTheLimitsIsIgnoredAndKept) {
    TempFolder tmp;
    // The wanted key comes first, so a parser that kept what it had read up to the limit would
    // find it. With kMaxKeys further sections the file holds one too many, and the whole of it
    // must be rejected.
    std::string text = "[SOFTWARE\\velmora\\Zuruzod]\n\"INIFile\"=\"/z.ini\"\n";
    for (std::size_t i = 0; i < RegistryDocument::kMaxKeys; ++i) text += "[F\\" + std::to_string(i) + "]\n";
    writeFile(tmp / "user", text);
    FileRegistry reg({"", tmp / "user"});
    EXPECT_FALSE(reg.keyExists(kCu, kKey));
    EXPECT_EQ(reg.readString(kCu, kKey, "INIFile"), "");
    EXPECT_FALSE(reg.writeString(kCu, kKey, "INIFile", "/other.ini"));
    EXPECT_EQ(readFile(tmp / "user"), text);
}

TEST(FileRegistry, DefaultPathsFollowTheEnvironment) {
    struct Case {
        const char* hklm;
        const char* hkcu;
        const char* xdg;
        const char* home;
        std::string wantLm;
        std::string wantCu;
    };
    // The registry variables win when set, and an empty one counts as unset. Without them the user
    // path comes from XDG_CONFIG_HOME if that is absolute, else from .config under HOME, where a
    // trailing slash is not doubled.
    const Case cases[] = {
        {"/t/lm", "/t/cu", "/x", "/home/ana", "/t/lm", "/t/cu"},
        {nullptr, nullptr, "/x/config", "/home/ana", "/etc/velmora/registry", "/x/config/velmora/registry"},
        {"", "", nullptr, "/home/ana", "/etc/velmora/registry", "/home/ana/.config/velmora/registry"},
        {nullptr, nullptr, "relative/config", "/home/ana/", "/etc/velmora/registry", "/home/ana/.config/velmora/registry"},
    };
    for (const Case& c : cases) {
        ScopedEnv lm("VELMORA_REGISTRY_HKLM", c.hklm);
        ScopedEnv cu("VELMORA_REGISTRY_HKCU", c.hkcu);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        const FileRegistryPaths p = FileRegistry::defaultPaths();
        EXPECT_EQ(p.localMachine, c.wantLm);
        EXPECT_EQ(p.currentUser, c.wantCu);
    }
}

// The whole lookup on real files: the machine file cannot be made, so the path lands in the
// user's file and is found there next time.
TEST(FileRegistry, GetIniStoresForTheUserWhenTheMachineFileCannotBeWritten) {
    TempFolder tmp;
    writeFile(tmp / "plain-file", "");
    ScopedEnv lm("VELMORA_REGISTRY_HKLM", (tmp / "plain-file/registry").c_str());
    ScopedEnv cu("VELMORA_REGISTRY_HKCU", (tmp / "config/velmora/registry").c_str());
    // Built after the variables are set, because without arguments the paths come from the
    // environment.
    FileRegistry reg;
    IniDefaults defaults;
    defaults.programFolder = "/srv/velmora/";
    defaults.userConfigFolder = tmp / "config/velmora/";
    defaults.programFolderWritable = true;
    // The program folder is marked writable, so the INI path is chosen there; recording it fails
    // for the machine, whose parent is a regular file, and falls back to the user.
    EXPECT_EQ(get_ini(reg, defaults), "/srv/velmora/Zuruzod.ini");
    EXPECT_EQ(reg.readString(kCu, kKey, "INIFile"), "/srv/velmora/Zuruzod.ini");
    // A new object has no kept copy, and a fresh choice would now give /elsewhere/Zuruzod.ini, so
    // the old path has to come from the file.
    FileRegistry later;
    defaults.programFolder = "/elsewhere/";
    EXPECT_EQ(get_ini(later, defaults), "/srv/velmora/Zuruzod.ini");
}

}  // namespace
}  // namespace velmora::posix
