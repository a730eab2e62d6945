// SPDX-License-Identifier: MIT
#include "platform/posix/file_profile_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_paths.h"
#include "settings/settings_dialog_model.h"
#include "settings/settings_file.h"
#include "fakes/temp_folder.h"

namespace velmora::posix {
namespace {

using test::listFolder;
using test::permissions;
using test::withPermissionsBinding;
using test::readFile;
using test::TempFolder;
using test::writeFile;

// Tests the settings store on real files in temporary folders, both through its own string calls
// and through saveDialogModel and readSettings, which work on top of it. Reading is lenient about
// how a file is written, and a missing file simply yields the default. Writing changes only the
// keys concerned and keeps the rest of the text, its encoding, its line ends and the file's mode.
// A save that fails leaves the old contents in place and no extra file behind, which is why
// several tests list the folder afterwards.
TEST(FileProfileStore, ReadsWithTheProfileRules) {
    TempFolder tmp;
    FileProfileStore store;
    EXPECT_EQ(store.readString(tmp / "missing.ini", "Main", "ShowSeconds", "10"), "10");
    // Section and key match without regard to case or surrounding spaces, and the quotes round the
    // value are removed, so this reads as 20.
    writeFile(tmp / "z.ini", "[ MAIN ]\r\n showseconds = '20' \r\n");
    EXPECT_EQ(store.readString(tmp / "z.ini", "Main", "ShowSeconds", "10"), "20");
    EXPECT_EQ(store.readString(tmp / "z.ini", "Main", "CameraSpeed", "1"), "1");
    EXPECT_EQ(store.readString(tmp.path(), "Main", "ShowSeconds", "10"), "10");  // a folder reads as no file
}

// UTF-16 (as Windows users' editors save) and classic Mac line ends: read as text and saved
// back in the file's own encoding and line ends, never as a mix.
TEST(FileProfileStore, SaveKeepsTheFilesEncodingAndLineEnds) {
    // Writes the byte order mark and then each ASCII character with its zero byte second, so M
    // becomes 4D 00. The big-endian version below puts the zero first.
    auto utf16le = [](std::string_view ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    auto utf16be = [](std::string_view ascii) {
        std::string out = "\xFE\xFF";
        for (char c : ascii) out += std::string{'\0', c};
        return out;
    };
    auto same = [](std::string_view text) { return std::string(text); };
    struct Case {
        const char* name;
        std::string (*encode)(std::string_view);
        const char* before;
        const char* after;
    };
    // The unary plus turns a lambda without captures into the plain function pointer that the
    // struct holds. A new key goes at the end of its section, not of the file: in the CR case
    // CameraSpeed lands before [Other]. That file's last line has no line end, so one is added
    // before [Misc] follows.
    const Case cases[] = {
        {"UTF-16 LE, CRLF", +utf16le, "[Main]\r\nShowSeconds=30\r\n; note\r\n",
         "[Main]\r\nShowSeconds=20\r\n; note\r\nCameraSpeed=3\r\n[Misc]\r\nShowFPS=1\r\n"},
        {"UTF-16 BE, LF", +utf16be, "[Main]\nShowSeconds=30\n", "[Main]\nShowSeconds=20\nCameraSpeed=3\n[Misc]\nShowFPS=1\n"},
        {"CR only", +same, "[Main]\rShowSeconds=30\r[Other]\rKey=1",
         "[Main]\rShowSeconds=20\rCameraSpeed=3\r[Other]\rKey=1\r[Misc]\rShowFPS=1\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        FileProfileStore store;
        const std::string path = tmp / "Zuruzod.ini";
        writeFile(path, c.encode(c.before));
        EXPECT_EQ(readSettings(store, path, true).showSeconds, 30);
        // The dialog's three writes, in its order.
        const ProfileWrite writes[] = {{"Misc", "ShowFPS", "1"}, {"Main", "ShowSeconds", "20"}, {"Main", "CameraSpeed", "3"}};
        ASSERT_TRUE(store.writeStrings(path, writes));
        // Compares raw bytes, so a lost byte order mark or an addition in another encoding would
        // show.
        EXPECT_EQ(readFile(path), c.encode(c.after));
        EXPECT_EQ(readSettings(store, path, true).showSeconds, 20);
    }
}

// Whatever the store remembers from an earlier read must not outlive a switch to another path, a
// change made by someone else or a write of its own.
TEST(FileProfileStore, KeptCopyFollowsChangesAndOtherPaths) {
    TempFolder tmp;
    FileProfileStore store;
    writeFile(tmp / "a.ini", "[Main]\nShowSeconds=20\n");
    writeFile(tmp / "b.ini", "[Main]\nShowSeconds=30\n");
    EXPECT_EQ(store.readString(tmp / "a.ini", "Main", "ShowSeconds", ""), "20");
    EXPECT_EQ(store.readString(tmp / "b.ini", "Main", "ShowSeconds", ""), "30");
    // Written behind the store's back. The new text is also longer, so the file differs in size
    // and not just in time.
    writeFile(tmp / "a.ini", "[Main]\nShowSeconds=40\nCameraSpeed=2\n");
    EXPECT_EQ(store.readString(tmp / "a.ini", "Main", "ShowSeconds", ""), "40");
    ASSERT_TRUE(store.writeString(tmp / "a.ini", "Main", "ShowSeconds", "50"));
    EXPECT_EQ(store.readString(tmp / "a.ini", "Main", "ShowSeconds", ""), "50");
}

TEST(FileProfileStore, DialogSaveCreatesTheFileAndItsFolder) {
    TempFolder tmp;
    FileProfileStore store;
    const std::string path = tmp / "config/velmora/Zuruzod.ini";
    ASSERT_FALSE(fileExists(path));
    // The two numbers are choices in the dialog, not the stored values: here 1 is saved as
    // ShowSeconds=20 and 2 as CameraSpeed=3.
    const SaveResult r = saveDialogModel(store, path, SettingsDialogModel{true, 1, 2});
    ASSERT_TRUE(r.ok) << r.error;
    // With no file to edit, the sections appear in the order of the writes, so [Misc] comes first.
    EXPECT_EQ(readFile(path), "[Misc]\nShowFPS=1\n[Main]\nShowSeconds=20\nCameraSpeed=3\nMonitors=0\nMaxFps=0\nNoFlash=0\n"
                              "ClockFormat=0\nBurnInCare=0\nSky=0\n");
    // The folder created on the way is open to its owner only.
    EXPECT_EQ(permissions(tmp / "config/velmora"), 0700u);
    EXPECT_EQ(listFolder(tmp / "config/velmora"), std::vector<std::string>{"Zuruzod.ini"});

    const Settings s = readSettings(store, path, fileExists(path));
    EXPECT_TRUE(s.showFPS);
    EXPECT_EQ(s.showSeconds, 20);
    EXPECT_EQ(s.orbitRate, 12);
}

TEST(FileProfileStore, EditsKeepEverythingElseInTheFile) {
    TempFolder tmp;
    FileProfileStore store;
    const std::string path = tmp / "Zuruzod.ini";
    // Holds what a rewrite could easily lose: a comment, spaces round an equals sign, an unknown
    // key, a blank line between sections and a last line without a line end. The added keys must
    // go after the last entry of [Main], before the blank line.
    writeFile(path, "; hand-made\r\n[Main]\r\nCameraSpeed = 3\r\nUnknown=keep me\r\n\r\n[Misc]\r\nShowFPS=0\r\n[Other]\r\nx=y");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(saveDialogModel(store, path, SettingsDialogModel{true, 2, 0}).ok);
    EXPECT_EQ(readFile(path),
              "; hand-made\r\n[Main]\r\nCameraSpeed = 1\r\nUnknown=keep me\r\nShowSeconds=30\r\nMonitors=0\r\nMaxFps=0\r\n"
              "NoFlash=0\r\nClockFormat=0\r\nBurnInCare=0\r\nSky=0\r\n\r\n[Misc]\r\nShowFPS=1\r\n"
              "[Other]\r\nx=y");
    EXPECT_EQ(permissions(path), 0640u);
}

TEST(FileProfileStore, AFailedSaveLeavesNoTrace) {
    TempFolder tmp;
    writeFile(tmp / "plain-file", "x");
    FileProfileStore store;
    // The path runs through a regular file, so the folder it needs cannot be created.
    const std::string path = tmp / "plain-file/Zuruzod.ini";
    const SaveResult r = saveDialogModel(store, path, SettingsDialogModel{true, 1, 1});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Unable to write to " + path);
    EXPECT_EQ(readFile(tmp / "plain-file"), "x");
    EXPECT_FALSE(store.writeString(tmp.path(), "Main", "ShowSeconds", "20"));  // the path is a folder
}

TEST(FileProfileStore, AllWritesOrNone) {
    TempFolder tmp;
    FileProfileStore store;
    const std::string path = tmp / "Zuruzod.ini";
    writeFile(path, "[Main]\nShowSeconds=10\n");
    // The first write is good and the second is refused, because an equals sign ends the key in a
    // profile line. The good one must not reach the file on its own.
    const ProfileWrite writes[] = {{"Main", "ShowSeconds", "30"}, {"Main", "Bad=Key", "1"}};
    EXPECT_FALSE(store.writeStrings(path, writes));
    EXPECT_EQ(readFile(path), "[Main]\nShowSeconds=10\n");
    EXPECT_EQ(listFolder(tmp.path()), std::vector<std::string>{"Zuruzod.ini"});
}

TEST(FileProfileStore, ReadOnlyFolderOrFileIsNotWritten) {
    TempFolder tmp;
    // Permission bits do not hold back the superuser, so these checks mean something only where
    // the bits are enforced.
    withPermissionsBinding(tmp, [&] {
        FileProfileStore store;
        ::mkdir((tmp / "program").c_str(), 0755);
        writeFile(tmp / "program/Zuruzod.ini", "[Main]\nShowSeconds=20\n");
        ::chmod((tmp / "program").c_str(), 0555);
        writeFile(tmp / "locked.ini", "[Main]\nShowSeconds=20\n");
        ::chmod((tmp / "locked.ini").c_str(), 0444);
        // Covers an existing and a new file in a folder closed to writing, then a read-only file
        // in a writable folder. In the last case the folder would allow the file to be replaced by
        // a rename, so the file's own mode has to be respected as well.
        for (const std::string& path : {tmp / "program/Zuruzod.ini", tmp / "program/new.ini", tmp / "locked.ini"}) {
            const auto before = readFile(path);
            const SaveResult r = saveDialogModel(store, path, SettingsDialogModel{true, 2, 2});
            EXPECT_FALSE(r.ok) << path;
            EXPECT_EQ(r.error, "Unable to write to " + path);
            EXPECT_EQ(readFile(path), before) << path;
        }
        EXPECT_EQ(listFolder(tmp / "program"), std::vector<std::string>{"Zuruzod.ini"});
    });
}

// The superuser saving another user's file leaves it that user's, with its mode; the user
// can go on using it as before.
TEST(FileProfileStore, ASaveKeepsTheOwnerAndModeOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs the superuser";
    TempFolder tmp;
    FileProfileStore store;
    const struct {
        mode_t mode;
        uid_t uid;
        // The 0444 case shows that the superuser's save goes through despite the read-only mode
        // and then keeps that mode.
        gid_t gid;
    } cases[] = {{0444, 65534, 65534}, {0640, 65534, 0}, {04755, 1, 1}, {0600, 0, 0}};
    for (const auto& c : cases) {
        const std::string path = tmp / "Zuruzod.ini";
        writeFile(path, "[Main]\nShowSeconds=10\n");
        ASSERT_EQ(::chown(path.c_str(), c.uid, c.gid), 0);
        // Comes after chown, because a change of owner can clear the set-user-ID bit and the 04755
        // case would then start without it. The same order matters when a replacement file is
        // given its owner and mode.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        ASSERT_TRUE(saveDialogModel(store, path, SettingsDialogModel{false, 2, 0}).ok) << std::oct << c.mode;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask keeps the permission, set-ID and sticky bits and drops the file type that
        // st_mode also holds.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(readFile(path), "[Main]\nShowSeconds=30\nCameraSpeed=1\nMonitors=0\nMaxFps=0\nNoFlash=0\nClockFormat=0\nBurnInCare=0\nSky=0\n[Misc]\nShowFPS=0\n");
        EXPECT_EQ(listFolder(tmp.path()), std::vector<std::string>{"Zuruzod.ini"});
    }
}

}  // namespace
}  // namespace velmora::posix
