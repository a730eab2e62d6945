// SPDX-License-Identifier: MIT
// Checks of the registry, paths and profile files, long and Unicode folders included.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/win32/password_components.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/text_window.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_profile_store.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_window.h"
#include "scene/glyph_ink.h"
#include "platform/image_decoder.h"
#include "platform/system_font.h"
#include "settings/profile_reads.h"

#include "win32/platform_checks.h"

using namespace velmora;
using namespace velmora::win32;

namespace win32_checks {

// Folders far beyond the classic 260 characters: made, probed, written and read whole, with no
// buffer cut short and nothing left behind.
void longPathChecks(const std::string& work) {
    gCase = "long paths";
    // Names are joined without a separator, so work must end with a backslash. Each pass of the
    // loop adds 37 characters, so a start below 300 ends between 300 and 336, past the classic
    // limit.
    std::string folder = work + "long\\";
    while (folder.size() < 300) folder += "a folder with a long name 0123456789\\";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    check(fileApiPath(folder + "Zuruzod.ini").rfind(L"\\\\?\\", 0) == 0, "a long path takes the \\\\?\\ form");
    check(fileApiPath("C:\\short\\Zuruzod.ini") == L"C:\\short\\Zuruzod.ini", "a short path stays as it is");
    check(makeFolders(folder) && folderExists(folder), "a 300-character folder is made");
    check(isFolderWritable(folder), "a 300-character folder is writable");
    check(!isFolderWritable(folder + "missing\\"), "a missing long folder is not writable");
    // Stronger than counting temporary files: a stray file of any name fails, and so does a folder
    // that cannot be listed, since namesIn then returns its placeholder.
    check(namesIn(folder).empty(), "the probe leaves nothing behind");
    Win32ProfileStore store;
    const std::vector<ProfileWrite> two{{"Misc", "ShowFPS", "1"}, {"Main", "ShowSeconds", "30"}};
    const std::string ini = folder + "Zuruzod.ini";
    check(store.writeStrings(ini, two) && fileExists(ini), "settings written in a 300-character folder");
    check(store.readString(ini, "Main", "ShowSeconds", "") == "30", "and read back");
    // The whole list is compared, so a temporary file left by the write fails here whatever it is
    // called.
    check(namesIn(folder) == std::vector<std::string>{"Zuruzod.ini"}, "only the settings file is there");
    // Deeper than the long-path form allows: refused, never cut short.
    std::string endless = folder;
    while (endless.size() < 33000) endless += "0123456789abcdef\\";
    check(!isFolderWritable(endless) && !store.writeStrings(endless + "Zuruzod.ini", two),
          "a path beyond every limit is refused");

    const std::vector<std::string> sys = systemFolders();
    const auto system = systemFolder();
    check(system && holds(sys, *system), "the system folder is a system folder");
    // These literals expect Windows on drive C. The lower-case "windows" passes because holds
    // ignores case.
    check(holds(sys, "C:\\windows\\") && holds(sys, "C:\\Program Files\\"), "Windows and Program Files too");
    const IniDefaults d = iniDefaults();
    // folderExists is tested on its own before the calls, because calling an unset function would
    // end the run instead of counting a failure.
    check(d.style == PathStyle::Windows && d.folderExists && d.folderExists(work) && !d.folderExists(work + "nope\\"),
          "defaults look at folders the Windows way");
}

// Works on one scratch key under the current user. The order matters: the absent-key checks need
// the key gone, the first write creates it, and the later reads depend on the values stored before
// them.
void registryChecks() {
    gCase = "registry";
    const char* key = "Software\\velmora-checks";
    // Removes what an interrupted run may have left. The result is ignored because an absent key
    // is the normal case.
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
    Win32Registry reg;
    check(!reg.keyExists(RegistryRoot::CurrentUser, key), "absent key does not exist");
    check(reg.readString(RegistryRoot::CurrentUser, key, "INIFile").empty(), "absent key reads empty");
    check(reg.writeString(RegistryRoot::CurrentUser, key, "INIFile", "C:\\x\\Zuruzod.ini"), "write creates the key");
    check(reg.keyExists(RegistryRoot::CurrentUser, "SOFTWARE\\VELMORA-CHECKS"), "key names ignore case");
    check(reg.readString(RegistryRoot::CurrentUser, key, "inifile") == "C:\\x\\Zuruzod.ini", "string round trip");
    check(reg.readString(RegistryRoot::CurrentUser, key, "Other").empty(), "absent value reads empty");

    // The values below go in through the Windows API itself, which gives the checks exact control
    // of type and byte count.
    HKEY k = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    const DWORD seven = 7;
    const unsigned long long big = 7;
    RegSetValueExA(k, "Dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven);
    RegSetValueExA(k, "Qword", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&big), sizeof big);
    // The 2 counts the digit and its terminator. This is a string that looks like a number, for
    // the readInt32 cases below.
    RegSetValueExA(k, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("7"), 2);
    // Stored without its terminator, as some tools write strings.
    RegSetValueExA(k, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
    // 15 bytes: 12 for %SystemRoot%, 2 for the backslash and v, and 1 for the terminator.
    RegSetValueExA(k, "Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%SystemRoot%\\v"), 15);
    RegCloseKey(k);

    struct IntCase {
        const char* name;
        std::optional<std::int32_t> want;
    };
    // Only the DWORD may give a number. The QWORD and the text both hold a 7 too, yet must give
    // nothing, so a reader that converts between types fails here.
    for (const IntCase& c : {IntCase{"Dword", 7}, IntCase{"Qword", std::nullopt}, IntCase{"Text", std::nullopt},
                             IntCase{"Missing", std::nullopt}})
        check(reg.readInt32(RegistryRoot::CurrentUser, key, c.name) == c.want, std::string("readInt32 ") + c.name);
    check(reg.readString(RegistryRoot::CurrentUser, key, "Dword").empty(), "a number reads as no string");
    check(reg.readString(RegistryRoot::CurrentUser, key, "Bare") == "abc", "string without terminator");
    // The expected text is built from this process's own environment: with SystemRoot at
    // C:\Windows, the value must read as C:\Windows\v.
    char root[MAX_PATH] = {};
    GetEnvironmentVariableA("SystemRoot", root, MAX_PATH);
    check(reg.readString(RegistryRoot::CurrentUser, key, "Expand") == std::string(root) + "\\v",
          "expandable string is expanded");
    // Paths outside the ANSI code page, as values and in a key's name.
    for (const char* path : {"C:\\users\\Пользователь\\Zuruzod.ini", "C:\\Ελληνικά\\Zuruzod.ini",
                             "C:\\日本語\\Zuruzod.ini"}) {
        check(reg.writeString(RegistryRoot::CurrentUser, key, "INIFile", path) &&
                  reg.readString(RegistryRoot::CurrentUser, key, "INIFile") == path,
              std::string("Unicode value round trip: ") + path);
        // Reads the value again without Win32Registry, since a matching pair of conversion errors
        // in its write and read would pass the round trip. The size is in bytes, not characters,
        // and the zeroed buffer makes a failed read compare as an empty string.
        wchar_t raw[MAX_PATH] = {};
        DWORD size = sizeof raw;
        RegGetValueW(HKEY_CURRENT_USER, toWide(key).c_str(), L"INIFile", RRF_RT_REG_SZ, nullptr, raw, &size);
        check(toWide(path) == raw, std::string("stored as UTF-16: ") + path);
    }
    // Placed below the scratch key so that the final tree deletion removes it as well.
    const std::string unicodeKey = std::string(key) + "\\Ключ 鍵";
    check(reg.writeString(RegistryRoot::CurrentUser, unicodeKey, "Wert Τιμή", "ok") &&
              reg.readString(RegistryRoot::CurrentUser, unicodeKey, "Wert Τιμή") == "ok",
          "Unicode key and value names");
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
}

// Checks the folders the program finds for itself, then the file helpers on the scratch folder.
// Names are appended directly to work, so it must end with a backslash.
void pathChecks(const std::string& work) {
    gCase = "paths";
    const auto sys = systemFolder();
    check(sys && sys->back() == '\\', "system folder ends with a backslash");
    check(sys && (GetFileAttributesA(sys->c_str()) & FILE_ATTRIBUTE_DIRECTORY), "system folder exists");
    const std::string prog = programFolder();
    check(!prog.empty() && prog.back() == '\\', "program folder ends with a backslash");
    // Tied to the name of the built executable; renaming that target means changing it here and in
    // the fileExists check below.
    check(fileExists(prog + "velmora_win32_checks.exe"), "program folder holds the program");
    const std::string user = userConfigFolder();
    // "\velmora\" is 9 characters. Asking for more than 9 keeps substr in range and demands a
    // parent folder before it.
    check(user.size() > 9 && user.substr(user.size() - 9) == "\\velmora\\", "user folder is APPDATA\\velmora\\");
    check(isFolderWritable(work), "scratch folder is writable");
    check(!isFolderWritable(work + "missing\\"), "a missing folder is not writable");
    // Must follow the isFolderWritable call on work, whose probe is what could have left a file.
    check(leftoverTemps(work) == 0, "the writable test leaves nothing behind");
    check(makeFolders(work + "a\\b\\c\\"), "nested folders are made");
    // work exists but is a folder, so fileExists must say no to it just as it does to a missing
    // name.
    check(fileExists(prog + "velmora_win32_checks.exe") && !fileExists(work) && !fileExists(work + "nope.ini"),
          "fileExists: files only");
    // The emoji lies outside the 16-bit range and becomes a surrogate pair, so this also covers
    // characters that need two UTF-16 units.
    check(toUtf8(toWide("Ελληνικά 日本語 😀")) == "Ελληνικά 日本語 😀", "UTF-8 round trip through UTF-16");
    // Each bad byte gets a replacement of its own: two bytes in, two U+FFFD out.
    check(toWide("\xff\xfe") == L"\xfffd\xfffd", "bytes that are not UTF-8 become U+FFFD");
}

// Settings in folders whose names the ANSI code page cannot spell: made, probed, written, read.
void unicodeFolderChecks(const std::string& work) {
    gCase = "Unicode folders";
    Win32ProfileStore store;
    const std::vector<ProfileWrite> three{{"Misc", "ShowFPS", "1"}, {"Main", "ShowSeconds", "30"},
                                          {"Main", "CameraSpeed", "2"}};
    for (const char* name : {"Пользователь", "Ελληνικά", "日本語"}) {
        const std::string folder = work + name + "\\AppData\\velmora\\";
        const std::string ini = folder + "Zuruzod.ini";
        check(makeFolders(folder), std::string("folders made: ") + name);
        check(isFolderWritable(folder) && leftoverTemps(folder) == 0, std::string("writable: ") + name);
        // The file must be absent first; otherwise one from an earlier run could hide a write that
        // did nothing.
        check(!fileExists(ini) && store.writeStrings(ini, three) && fileExists(ini), std::string("written: ") + name);
        // Asks Windows for the UTF-16 name directly, so a file created under a garbled spelling is
        // not accepted.
        check(GetFileAttributesW(toWide(ini).c_str()) != INVALID_FILE_ATTRIBUTES, std::string("real name: ") + name);
        // The fallbacks, an empty string and 1, differ from the stored 30 and 2, so a failed read
        // cannot pass as a good one.
        check(store.readString(ini, "Main", "ShowSeconds", "") == "30" &&
                  readProfileInt(store, ini, "Main", "CameraSpeed", 1) == 2,
              std::string("read back: ") + name);
        std::string bytes;
        // Opened by its wide name because the ANSI code page cannot spell it, and in binary mode
        // so that the CRLF pairs arrive unchanged. If the open fails, bytes stays empty and the
        // comparison below fails.
        if (std::FILE* f = _wfopen(toWide(ini).c_str(), L"rb")) {
            char buf[256];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
            std::fclose(f);
        }
        // An exact match: sections and keys in the order of the writes, CRLF after each line, and
        // no byte order mark in front.
        check(bytes == "[Misc]\r\nShowFPS=1\r\n[Main]\r\nShowSeconds=30\r\nCameraSpeed=2\r\n",
              std::string("plain 8-bit text as before: ") + bytes);
        check(leftoverTemps(folder) == 0, std::string("no temporary file: ") + name);
    }
    // The user's application-data folder, as the test named it through the shell folders.
    // Sized by the call's own answer: the first call tells the length with its terminator.
    std::vector<wchar_t> expected(GetEnvironmentVariableW(L"VELMORA_EXPECT_APPDATA", nullptr, 0));
    // An unset variable gives a length of 0, and the block is skipped without a failure. Otherwise
    // the second call counts without the terminator: a 20-character value needs 21 elements and
    // returns 20.
    if (!expected.empty() &&
        GetEnvironmentVariableW(L"VELMORA_EXPECT_APPDATA", expected.data(), static_cast<DWORD>(expected.size())) ==
            expected.size() - 1) {
        const std::string folder = toUtf8(expected.data()) + "\\velmora\\";
        check(userConfigFolder() == folder && iniDefaults().userConfigFolder == folder,
              "user folder " + userConfigFolder() + " is " + folder);
        check(makeFolders(folder) && store.writeStrings(folder + "Zuruzod.ini", three) &&
                  store.readString(folder + "Zuruzod.ini", "Misc", "ShowFPS", "") == "1",
              "settings in the user folder");
    }
}

// Covers a new file, an update that must keep foreign content, the read limit, and writes that
// must fail without leaving traces.
void profileChecks(const std::string& work) {
    gCase = "profile";
    Win32ProfileStore store;
    const std::vector<ProfileWrite> three{{"Misc", "ShowFPS", "1"}, {"Main", "ShowSeconds", "20"},
                                          {"Main", "CameraSpeed", "3"}};

    const std::string fresh = work + "new\\deeper\\Zuruzod.ini";
    // Has to run before the write below, while neither the file nor its two parent folders have
    // been made.
    check(store.readString(fresh, "Main", "ShowSeconds", "10") == "10", "missing file gives the default");
    check(store.writeStrings(fresh, three), "a new file in a missing folder is written");
    // An unreadable file becomes empty text, which the order check below then reports.
    auto text = readFile(fresh).value_or("");
    const auto misc = text.find("[Misc]"), fps = text.find("ShowFPS=1"), main = text.find("[Main]"),
               secs = text.find("ShowSeconds=20"), speed = text.find("CameraSpeed=3");
    check(misc != std::string::npos && misc < fps && fps < main && main < secs && secs < speed,
          "new file holds Misc then Main in write order: " + text);
    check(store.readString(fresh, "main", "CAMERASPEED", "") == "3", "names ignore case");
    // The fallback of 10 differs from the stored 20, so the result shows that the file was really
    // read.
    check(readProfileInt(store, fresh, "Main", "ShowSeconds", 10) == 20, "integer read");
    check(leftoverTemps(work + "new\\deeper\\") == 0, "no temporary file remains after success");

    const std::string kept = work + "kept.ini";
    // Holds what an update could damage: a comment, a section and a key that the writes never
    // mention, and a value with blanks around its equals sign.
    writeFile(kept, "; a comment\r\n[Other]\r\nColour=blue\r\n[Main]\r\nShowSeconds = 30\r\nExtra=x\r\n");
    check(store.readString(kept, "Main", "ShowSeconds", "") == "30", "blanks around values are ignored");
    check(store.writeStrings(kept, three), "an existing file is updated");
    text = readFile(kept).value_or("");
    // The first four were there before and must survive. The other three show the kinds of write:
    // ShowSeconds goes from 30 to 20, CameraSpeed joins an existing section, and ShowFPS needs a
    // new one.
    for (const char* s : {"; a comment", "[Other]", "Colour=blue", "Extra=x", "ShowSeconds=20", "CameraSpeed=3",
                          "ShowFPS=1"})
        check(text.find(s) != std::string::npos, std::string("updated file keeps or gains ") + s + ": " + text);

    const std::string longValue(3000, 'v');
    writeFile(work + "long.ini", "[Main]\r\nKey=" + longValue + "\r\n");
    // Of the 3000 characters stored, 2047 fit, as the last byte of the buffer goes to the
    // terminator.
    check(store.readString(work + "long.ini", "Main", "Key", "").size() == 2047, "reads stop at the 2048-byte buffer");

    struct FailCase {
        const char* name;
        std::string path;
        std::string folder;  // where a temporary file could have been left
    };
    const std::string readOnly = work + "readonly.ini";
    const std::string original = "[Main]\r\nShowSeconds=10\r\n";
    writeFile(readOnly, original);
    // Set only after the content is written, since the attribute would make writeFile fail as
    // well.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    // An ordinary file where the second case below needs a folder, so that its path can never be
    // made.
    writeFile(work + "plainfile", "x");
    for (const FailCase& c : {FailCase{"read-only file", readOnly, work},
                              FailCase{"folder is a file", work + "plainfile\\Zuruzod.ini", work},
                              FailCase{"bare name", "Zuruzod-checks.ini", work}, FailCase{"empty path", "", work}}) {
        check(!store.writeStrings(c.path, three), std::string(c.name) + ": write fails");
        check(leftoverTemps(c.folder) == 0, std::string(c.name) + ": no temporary file remains");
    }
    // A file that cannot be read gives no value, which is unequal to the original and therefore
    // fails too.
    check(readFile(readOnly) == original, "read-only file: unchanged");
    // Clears the attribute so that the scratch file can be overwritten or deleted again.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    char windir[MAX_PATH] = {};
    GetWindowsDirectoryA(windir, MAX_PATH);
    // The Windows profile functions put a file named without a folder into the Windows folder, so
    // that is where a bare name that slipped through would show up.
    check(!fileExists(std::string(windir) + "\\Zuruzod-checks.ini"), "bare name: nothing lands in the Windows folder");
}

}  // namespace win32_checks
