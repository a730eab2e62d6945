// SPDX-License-Identifier: MIT
#include "settings/path_text.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

constexpr PathStyle kPosix = PathStyle::Posix;
constexpr PathStyle kWin = PathStyle::Windows;

// The result is meant for comparing, not for opening: the Windows style also lowers the case and
// turns slashes into backslashes, while Posix keeps both.
TEST(PathText, ComparableSpelling) {
    struct Case {
        PathStyle style;
        const char* in;
        const char* out;
    };
    // In "/srv/../usr/lib/" the ".." removes srv, giving "/usr/lib". At a root ".." has no effect,
    // but at the start of a relative path it is kept. A network path's server and share act as the
    // root, so ".." does not remove them.
    const Case cases[] = {
        {kPosix, "/usr//bin/./x", "/usr/bin/x"},
        {kPosix, "/srv/../usr/lib/", "/usr/lib"},
        {kPosix, "/../../etc", "/etc"},
        {kPosix, "/", "/"},
        {kPosix, "/USR/Bin", "/USR/Bin"},
        {kPosix, "a\\b/../c", "c"},
        {kPosix, "../x/./y", "../x/y"},
        {kWin, "C:/Windows\\System32\\", "c:\\windows\\system32"},
        {kWin, "c:\\Program Files\\..\\Users\\Ana", "c:\\users\\ana"},
        {kWin, "C:\\", "c:\\"},
        {kWin, "\\\\?\\C:\\Windows\\x", "c:\\windows\\x"},
        {kWin, "\\\\?\\UNC\\Server\\Share\\Dir", "\\\\server\\share\\dir"},
        {kWin, "//Server/Share/../Dir", "\\\\server\\share\\dir"},
        {kWin, "C:\\..\\..\\x", "c:\\x"},
        {kWin, "\\\\?\\\\\\?\\C:\\x", "c:\\x"},
        {kWin, "\\\\?\\\\\\Server\\Share\\x", "\\\\server\\share\\x"},
        {kWin, "\\\\?", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comparablePath(c.in, c.style), c.out) << c.in;
        // Normalising twice must change nothing, or two spellings of one path could still differ.
        EXPECT_EQ(comparablePath(c.out, c.style), c.out) << c.out << " is its own spelling";
    }
}

TEST(PathText, InsideFolder) {
    struct Case {
        PathStyle style;
        const char* path;
        const char* folder;
        bool inside;
    };
    // Whole names are compared, so "/usrdata/x" is not in "/usr/". A folder is inside itself, and
    // an empty folder contains nothing.
    const Case cases[] = {
        {kPosix, "/usr/bin/velmora3d", "/usr/", true},
        {kPosix, "/usr", "/usr/", true},
        {kPosix, "/usrdata/x", "/usr/", false},
        {kPosix, "/lib64/x", "/lib/", false},
        {kPosix, "/srv/../etc/x", "/etc", true},
        {kPosix, "/anything", "/", true},
        {kPosix, "/usr/x", "", false},
        {kPosix, "/Usr/x", "/usr/", false},
        {kWin, "C:\\WINDOWS\\system32\\Zuruzod.ini", "c:\\windows\\", true},
        {kWin, "C:\\WindowsApps\\x", "C:\\Windows\\", false},
        {kWin, "D:\\Windows\\x", "C:\\Windows\\", false},
        {kWin, "C:\\x", "C:\\", true},
        {kWin, "\\\\?\\c:\\program files\\v\\z.ini", "C:\\Program Files\\", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isInsideFolder(c.path, c.folder, c.style), c.inside) << c.path << " in " << c.folder;
}

// Keeps the caller's spelling and the final separator, so a file name can be appended directly.
// Without a separator the result is empty, except that "C:Zuruzod.ini" keeps its drive.
TEST(PathText, ParentFolder) {
    EXPECT_EQ(parentFolder("/home/ana/Zuruzod.ini", kPosix), "/home/ana/");
    EXPECT_EQ(parentFolder("/Zuruzod.ini", kPosix), "/");
    EXPECT_EQ(parentFolder("Zuruzod.ini", kPosix), "");
    EXPECT_EQ(parentFolder("a\\b", kPosix), "");
    EXPECT_EQ(parentFolder("C:\\velmora\\Zuruzod.ini", kWin), "C:\\velmora\\");
    EXPECT_EQ(parentFolder("C:/velmora/Zuruzod.ini", kWin), "C:/velmora/");
    EXPECT_EQ(parentFolder("C:Zuruzod.ini", kWin), "C:");
}

}  // namespace
}  // namespace velmora
