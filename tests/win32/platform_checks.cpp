// SPDX-License-Identifier: MIT
// Checks of the Windows platform layer, run under Wine by wine_saver_test.py:
//   velmora_win32_checks.exe WORK_FOLDER ASSET_FOLDER OUT_FOLDER
// WORK_FOLDER is a scratch folder, ASSET_FOLDER the project's assets/, OUT_FOLDER receives the
// decoded pictures (PPM) and the rasterised system font (PGM) for comparison and viewing.
// Prints one line per failed check and "checks: N failed" last; exits non-zero on failure.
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

using namespace velmora;
using namespace velmora::win32;

namespace {

int gFailures = 0;
std::string gCase;

void check(bool ok, const std::string& what) {
    if (ok) return;
    ++gFailures;
    std::printf("FAIL [%s] %s\n", gCase.c_str(), what.c_str());
    std::fflush(stdout);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::string asString(std::span<const std::byte> s) { return {reinterpret_cast<const char*>(s.data()), s.size()}; }

// Temporary files that a profile write left behind in a folder.
int leftoverTemps(const std::string& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(toWide(folder + "vmz*.tmp").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

// The names in a folder, however long its path.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(fileApiPath(folder + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return {"(folder cannot be listed)"};
    do {
        const std::string name = toUtf8(fd.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

bool holds(const std::vector<std::string>& folders, const std::string& folder) {
    for (const std::string& f : folders)
        if (CompareStringOrdinal(toWide(f).c_str(), -1, toWide(folder).c_str(), -1, TRUE) == CSTR_EQUAL) return true;
    return false;
}

// Folders far beyond the classic 260 characters: made, probed, written and read whole, with no
// buffer cut short and nothing left behind.
void longPathChecks(const std::string& work) {
    gCase = "long paths";
    std::string folder = work + "long\\";
    while (folder.size() < 300) folder += "a folder with a long name 0123456789\\";
    check(fileApiPath(folder + "Zuruzod.ini").rfind(L"\\\\?\\", 0) == 0, "a long path takes the \\\\?\\ form");
    check(fileApiPath("C:\\short\\Zuruzod.ini") == L"C:\\short\\Zuruzod.ini", "a short path stays as it is");
    check(makeFolders(folder) && folderExists(folder), "a 300-character folder is made");
    check(isFolderWritable(folder), "a 300-character folder is writable");
    check(!isFolderWritable(folder + "missing\\"), "a missing long folder is not writable");
    check(namesIn(folder).empty(), "the probe leaves nothing behind");
    Win32ProfileStore store;
    const std::vector<ProfileWrite> two{{"Misc", "ShowFPS", "1"}, {"Main", "ShowSeconds", "30"}};
    const std::string ini = folder + "Zuruzod.ini";
    check(store.writeStrings(ini, two) && fileExists(ini), "settings written in a 300-character folder");
    check(store.readString(ini, "Main", "ShowSeconds", "") == "30", "and read back");
    check(namesIn(folder) == std::vector<std::string>{"Zuruzod.ini"}, "only the settings file is there");
    // Deeper than the long-path form allows: refused, never cut short.
    std::string endless = folder;
    while (endless.size() < 33000) endless += "0123456789abcdef\\";
    check(!isFolderWritable(endless) && !store.writeStrings(endless + "Zuruzod.ini", two),
          "a path beyond every limit is refused");

    const std::vector<std::string> sys = systemFolders();
    const auto system = systemFolder();
    check(system && holds(sys, *system), "the system folder is a system folder");
    check(holds(sys, "C:\\windows\\") && holds(sys, "C:\\Program Files\\"), "Windows and Program Files too");
    const IniDefaults d = iniDefaults();
    check(d.style == PathStyle::Windows && d.folderExists && d.folderExists(work) && !d.folderExists(work + "nope\\"),
          "defaults look at folders the Windows way");
}

void registryChecks() {
    gCase = "registry";
    const char* key = "Software\\velmora-checks";
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
    Win32Registry reg;
    check(!reg.keyExists(RegistryRoot::CurrentUser, key), "absent key does not exist");
    check(reg.readString(RegistryRoot::CurrentUser, key, "INIFile").empty(), "absent key reads empty");
    check(reg.writeString(RegistryRoot::CurrentUser, key, "INIFile", "C:\\x\\Zuruzod.ini"), "write creates the key");
    check(reg.keyExists(RegistryRoot::CurrentUser, "SOFTWARE\\VELMORA-CHECKS"), "key names ignore case");
    check(reg.readString(RegistryRoot::CurrentUser, key, "inifile") == "C:\\x\\Zuruzod.ini", "string round trip");
    check(reg.readString(RegistryRoot::CurrentUser, key, "Other").empty(), "absent value reads empty");

    HKEY k = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    const DWORD seven = 7;
    const unsigned long long big = 7;
    RegSetValueExA(k, "Dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven);
    RegSetValueExA(k, "Qword", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&big), sizeof big);
    RegSetValueExA(k, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("7"), 2);
    // Stored without its terminator, as some tools write strings.
    RegSetValueExA(k, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
    RegSetValueExA(k, "Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%SystemRoot%\\v"), 15);
    RegCloseKey(k);

    struct IntCase {
        const char* name;
        std::optional<std::int32_t> want;
    };
    for (const IntCase& c : {IntCase{"Dword", 7}, IntCase{"Qword", std::nullopt}, IntCase{"Text", std::nullopt},
                             IntCase{"Missing", std::nullopt}})
        check(reg.readInt32(RegistryRoot::CurrentUser, key, c.name) == c.want, std::string("readInt32 ") + c.name);
    check(reg.readString(RegistryRoot::CurrentUser, key, "Dword").empty(), "a number reads as no string");
    check(reg.readString(RegistryRoot::CurrentUser, key, "Bare") == "abc", "string without terminator");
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
        wchar_t raw[MAX_PATH] = {};
        DWORD size = sizeof raw;
        RegGetValueW(HKEY_CURRENT_USER, toWide(key).c_str(), L"INIFile", RRF_RT_REG_SZ, nullptr, raw, &size);
        check(toWide(path) == raw, std::string("stored as UTF-16: ") + path);
    }
    const std::string unicodeKey = std::string(key) + "\\Ключ 鍵";
    check(reg.writeString(RegistryRoot::CurrentUser, unicodeKey, "Wert Τιμή", "ok") &&
              reg.readString(RegistryRoot::CurrentUser, unicodeKey, "Wert Τιμή") == "ok",
          "Unicode key and value names");
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
}

void pathChecks(const std::string& work) {
    gCase = "paths";
    const auto sys = systemFolder();
    check(sys && sys->back() == '\\', "system folder ends with a backslash");
    check(sys && (GetFileAttributesA(sys->c_str()) & FILE_ATTRIBUTE_DIRECTORY), "system folder exists");
    const std::string prog = programFolder();
    check(!prog.empty() && prog.back() == '\\', "program folder ends with a backslash");
    check(fileExists(prog + "velmora_win32_checks.exe"), "program folder holds the program");
    const std::string user = userConfigFolder();
    check(user.size() > 9 && user.substr(user.size() - 9) == "\\velmora\\", "user folder is APPDATA\\velmora\\");
    check(isFolderWritable(work), "scratch folder is writable");
    check(!isFolderWritable(work + "missing\\"), "a missing folder is not writable");
    check(leftoverTemps(work) == 0, "the writable test leaves nothing behind");
    check(makeFolders(work + "a\\b\\c\\"), "nested folders are made");
    check(fileExists(prog + "velmora_win32_checks.exe") && !fileExists(work) && !fileExists(work + "nope.ini"),
          "fileExists: files only");
    check(toUtf8(toWide("Ελληνικά 日本語 😀")) == "Ελληνικά 日本語 😀", "UTF-8 round trip through UTF-16");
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
        check(!fileExists(ini) && store.writeStrings(ini, three) && fileExists(ini), std::string("written: ") + name);
        check(GetFileAttributesW(toWide(ini).c_str()) != INVALID_FILE_ATTRIBUTES, std::string("real name: ") + name);
        check(store.readString(ini, "Main", "ShowSeconds", "") == "30" &&
                  readProfileInt(store, ini, "Main", "CameraSpeed", 1) == 2,
              std::string("read back: ") + name);
        std::string bytes;
        if (std::FILE* f = _wfopen(toWide(ini).c_str(), L"rb")) {
            char buf[256];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
            std::fclose(f);
        }
        check(bytes == "[Misc]\r\nShowFPS=1\r\n[Main]\r\nShowSeconds=30\r\nCameraSpeed=2\r\n",
              std::string("plain 8-bit text as before: ") + bytes);
        check(leftoverTemps(folder) == 0, std::string("no temporary file: ") + name);
    }
    // The user's application-data folder, as the test named it through the shell folders.
    // Sized by the call's own answer: the first call tells the length with its terminator.
    std::vector<wchar_t> expected(GetEnvironmentVariableW(L"VELMORA_EXPECT_APPDATA", nullptr, 0));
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

void profileChecks(const std::string& work) {
    gCase = "profile";
    Win32ProfileStore store;
    const std::vector<ProfileWrite> three{{"Misc", "ShowFPS", "1"}, {"Main", "ShowSeconds", "20"},
                                          {"Main", "CameraSpeed", "3"}};

    const std::string fresh = work + "new\\deeper\\Zuruzod.ini";
    check(store.readString(fresh, "Main", "ShowSeconds", "10") == "10", "missing file gives the default");
    check(store.writeStrings(fresh, three), "a new file in a missing folder is written");
    auto text = readFile(fresh).value_or("");
    const auto misc = text.find("[Misc]"), fps = text.find("ShowFPS=1"), main = text.find("[Main]"),
               secs = text.find("ShowSeconds=20"), speed = text.find("CameraSpeed=3");
    check(misc != std::string::npos && misc < fps && fps < main && main < secs && secs < speed,
          "new file holds Misc then Main in write order: " + text);
    check(store.readString(fresh, "main", "CAMERASPEED", "") == "3", "names ignore case");
    check(readProfileInt(store, fresh, "Main", "ShowSeconds", 10) == 20, "integer read");
    check(leftoverTemps(work + "new\\deeper\\") == 0, "no temporary file remains after success");

    const std::string kept = work + "kept.ini";
    writeFile(kept, "; a comment\r\n[Other]\r\nColour=blue\r\n[Main]\r\nShowSeconds = 30\r\nExtra=x\r\n");
    check(store.readString(kept, "Main", "ShowSeconds", "") == "30", "blanks around values are ignored");
    check(store.writeStrings(kept, three), "an existing file is updated");
    text = readFile(kept).value_or("");
    for (const char* s : {"; a comment", "[Other]", "Colour=blue", "Extra=x", "ShowSeconds=20", "CameraSpeed=3",
                          "ShowFPS=1"})
        check(text.find(s) != std::string::npos, std::string("updated file keeps or gains ") + s + ": " + text);

    const std::string longValue(3000, 'v');
    writeFile(work + "long.ini", "[Main]\r\nKey=" + longValue + "\r\n");
    check(store.readString(work + "long.ini", "Main", "Key", "").size() == 2047, "reads stop at the 2048-byte buffer");

    struct FailCase {
        const char* name;
        std::string path;
        std::string folder;  // where a temporary file could have been left
    };
    const std::string readOnly = work + "readonly.ini";
    const std::string original = "[Main]\r\nShowSeconds=10\r\n";
    writeFile(readOnly, original);
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    writeFile(work + "plainfile", "x");
    for (const FailCase& c : {FailCase{"read-only file", readOnly, work},
                              FailCase{"folder is a file", work + "plainfile\\Zuruzod.ini", work},
                              FailCase{"bare name", "Zuruzod-checks.ini", work}, FailCase{"empty path", "", work}}) {
        check(!store.writeStrings(c.path, three), std::string(c.name) + ": write fails");
        check(leftoverTemps(c.folder) == 0, std::string(c.name) + ": no temporary file remains");
    }
    check(readFile(readOnly) == original, "read-only file: unchanged");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    char windir[MAX_PATH] = {};
    GetWindowsDirectoryA(windir, MAX_PATH);
    check(!fileExists(std::string(windir) + "\\Zuruzod-checks.ini"), "bare name: nothing lands in the Windows folder");
}

void passwordChecks() {
    gCase = "password components";
    // Wine has no "password.cpl"; its "mpr.dll" exports the change entry as a stub.
    check(!verifyScreenSavePassword(nullptr).has_value(), "missing password.cpl counts as no check");
    check(changeScreenSavePassword(nullptr), "mpr.dll's PwdChangePasswordA is found by full path");
}

struct PictureCase {
    const char* name;
    const char* file;  // under the asset folder
    int width, height;
};

void assetChecks(const std::string& assets, const std::string& out) {
    gCase = "resources";
    for (const char* custom : {"TIME_FONT", "DETAIL_FONT", "STAR_FIELD"}) {
        const std::string file = std::string(custom) == "TIME_FONT"     ? "fonts\\font_time.gsf"
                                 : std::string(custom) == "DETAIL_FONT" ? "fonts\\font_detail.gsf"
                                                                        : "stars\\starfield.st";
        const auto bytes = embeddedAsset(custom);
        check(!bytes.empty() && readFile(assets + file) == asString(bytes),
              std::string(custom) + " is the ZEPHA1 resource with the file's bytes");
    }
    for (const char* unknown : {"", "nope", "wonder/", "#1", "time_font"})
        check(embeddedAsset(unknown).empty(), std::string("unknown asset \"") + unknown + "\" is empty");

    gCase = "program icon";
    // The icon group lists every size the shell asks for; the system picks each one whole.
    std::vector<int> sizes;
    constexpr int kGroupIcon = 14;  // RT_GROUP_ICON
    if (HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(IDI_VELMORA3D), MAKEINTRESOURCEW(kGroupIcon))) {
        const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, group)));
        const DWORD bytes = SizeofResource(nullptr, group);
        const int count = dir && bytes >= 6 ? dir[4] | (dir[5] << 8) : 0;
        for (int i = 0; i < count && 6 + 14 * (i + 1) <= static_cast<int>(bytes); ++i)
            sizes.push_back(dir[6 + 14 * i] ? dir[6 + 14 * i] : 256);
    }
    check(sizes == std::vector<int>{16, 24, 32, 48, 256}, "icon sizes " + std::to_string(sizes.size()));
    for (int size : {16, 24, 32, 48, 256}) {
        HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_VELMORA3D),
                                                   IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        ICONINFO info{};
        BITMAP bm{};
        const bool ok = icon && GetIconInfo(icon, &info) && GetObjectW(info.hbmColor, sizeof bm, &bm) &&
                        bm.bmWidth == size && bm.bmHeight == size;
        check(ok, "icon loads at " + std::to_string(size));
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (icon) DestroyIcon(icon);
    }

    gCase = "pictures";
    std::vector<PictureCase> pictures{{"Day", "maps\\day.jpg", 1024, 512},
                                      {"Night", "maps\\night.jpg", 1024, 512},
                                      {"PreviewPic", "pictures\\preview.jpg", 170, 129},
                                      {"velmora", "pictures\\velmora.jpg", 256, 128},
                                      {"dialog", "pictures\\dialog.jpg", 120, 184},
                                      {"velmora_2x", "pictures\\velmora_2x.jpg", 512, 256},
                                      {"dialog_2x", "pictures\\dialog_2x.jpg", 240, 368}};
    const std::vector<std::string> sites{"Eiffel", "PyramidsGiza", "Stonehenge"};
    std::vector<std::string> files;
    std::vector<int> sides;
    for (const std::string& s : sites)
        for (int k : {1, 2}) {
            const std::string suffix = k == 2 ? "_2x" : "";
            files.push_back("wonder/" + s + suffix);
            files.push_back("pictures\\sites\\" + s + suffix + ".jpg");
            sides.push_back(256 * k);
            files.push_back("ico/" + s + suffix);
            files.push_back("pictures\\icons\\" + s + suffix + ".jpg");
            sides.push_back(64 * k);
        }
    for (std::size_t i = 0; i < files.size(); i += 2)
        pictures.push_back({files[i].c_str(), files[i + 1].c_str(), sides[i / 2], sides[i / 2]});
    for (const PictureCase& p : pictures) {
        const auto bytes = embeddedAsset(p.name);
        check(!bytes.empty() && readFile(assets + p.file) == asString(bytes),
              std::string(p.name) + " is linked with the file's bytes");
        const auto img = decodeJpeg(bytes);
        check(img && img->width == p.width && img->height == p.height &&
                  img->pixels.size() == static_cast<std::size_t>(p.width) * p.height * 3,
              std::string(p.name) + " decodes at its size");
        if (!img) continue;
        std::string name = p.name;
        for (char& c : name)
            if (c == '/') c = '_';
        char header[64];
        std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", img->width, img->height);
        writeFile(out + name + ".ppm",
                  header + std::string(reinterpret_cast<const char*>(img->pixels.data()), img->pixels.size()));
    }

    gCase = "bad jpeg";
    const std::string good = asString(embeddedAsset("dialog"));
    std::string flipped = good;
    for (std::size_t i = flipped.size() / 3; i < flipped.size() / 3 + 64 && i < flipped.size(); ++i)
        flipped[i] = static_cast<char>(~flipped[i]);
    struct BadCase {
        const char* name;
        std::string bytes;
        bool mustFail;
    };
    const std::vector<BadCase> bad{
        {"empty", "", true},
        {"three bytes", "\xFF\xD8\xFF", true},
        {"marker then garbage", std::string("\xFF\xD8\xFF\xE0") + std::string(200, '\x5A'), true},
        {"PNG", std::string("\x89PNG\r\n\x1a\n") + std::string(100, '\0'), true},
        {"header only", good.substr(0, 300), true},
        {"half a file", good.substr(0, good.size() / 2), true},
        {"all but the end marker", good.substr(0, good.size() - 2), true},
        {"corrupt middle", flipped, false},
    };
    for (const BadCase& b : bad) {
        const auto img = decodeJpeg({reinterpret_cast<const std::byte*>(b.bytes.data()), b.bytes.size()});
        if (b.mustFail) check(!img.has_value(), std::string(b.name) + ": rejected");
        // Whatever a damaged stream yields must be a consistent picture, never a crash.
        if (img)
            check(img->width > 0 && img->height > 0 &&
                      img->pixels.size() == static_cast<std::size_t>(img->width) * img->height * 3,
                  std::string(b.name) + ": consistent when accepted");
    }
}

void fontChecks(const std::string& out) {
    gCase = "system font";
    const BitmapFont f = rasterizeSystemFont("sans-serif", 12, true);
    const auto isSide = [](int v) { return v == 64 || v == 128 || v == 256 || v == 512; };
    check(isSide(f.glyphs.width) && isSide(f.glyphs.height), "picture sides are 64..512 powers of two");
    check(f.glyphs.coverage.size() == static_cast<std::size_t>(f.glyphs.width) * f.glyphs.height, "coverage size");
    check(f.charHeight >= 12 && f.charHeight <= 24, "a 12-pixel face plus 2: " + std::to_string(f.charHeight));
    check(f.widths['M'] > f.widths['i'] && f.widths['i'] > 0 && f.widths[' '] > 0, "proportional widths");
    check(f.charWidth == std::max({f.widths['M'], f.widths['W'], f.widths['_']}) + 2, "CharWidth rule");
    // Ink inside the cell of "M", and none in the row of pixels above the first cell row.
    const GlyphRect& m = f.rects['M'];
    const int x0 = static_cast<int>(m.left * f.glyphs.width), x1 = static_cast<int>(m.right * f.glyphs.width);
    const int y0 = static_cast<int>((1 - m.top) * f.glyphs.height),
              y1 = static_cast<int>((1 - m.bottom) * f.glyphs.height);
    int ink = 0;
    for (int y = y0; y < y1 && y < f.glyphs.height; ++y)
        for (int x = x0; x < x1 && x < f.glyphs.width; ++x) ink += f.glyphs.coverage[y * f.glyphs.width + x] > 128;
    check(ink >= 10, "the M cell holds a glyph");
    char header[64];
    std::snprintf(header, sizeof header, "P5\n%d %d\n255\n", f.glyphs.width, f.glyphs.height);
    writeFile(out + "system_font.pgm",
              header + std::string(reinterpret_cast<const char*>(f.glyphs.coverage.data()), f.glyphs.coverage.size()));
    check(rasterizeSystemFont("sans-serif", 0, true).glyphs.coverage.empty(), "a zero height gives no font");

    // Its version for high-DPI screens: every metric doubled, each glyph's ink about where the
    // small one has it, and on average closely.
    gCase = "dense system font";
    BitmapFont font = f;
    check(attachDenser(font, rasterizeDenserSystemFont("sans-serif", 12, true, f)), "cells and widths doubled");
    if (!font.denser) return;
    const BitmapFont& dense = *font.denser;
    double sumX = 0, sumY = 0;
    int glyphs = 0;
    for (int c = 33; c <= 125; ++c) {
        const auto a = velmora::testing::glyphInk(f, static_cast<unsigned char>(c));
        const auto b = velmora::testing::glyphInk(dense, static_cast<unsigned char>(c));
        if (a.total < 255) continue;
        const double dx = b.x / 2 - a.x, dy = b.y / 2 - a.y;
        const std::string what = std::string("character ") + static_cast<char>(c);
        check(b.total > 2.5 * a.total && b.total < 6.0 * a.total, what + ": about four times the ink");
        // A raster face's larger size is a drawing of its own, not the small one enlarged.
        check(std::abs(dx) < 1.25 && std::abs(dy) < 1.25, what + ": ink in place (" + std::to_string(dx) + ", " +
                                                                std::to_string(dy) + ")");
        sumX += dx, sumY += dy, ++glyphs;
    }
    check(glyphs > 80, "glyphs with ink: " + std::to_string(glyphs));
    if (glyphs > 0)
        check(std::abs(sumX / glyphs) < 0.2 && std::abs(sumY / glyphs) < 0.2,
              "mean offset " + std::to_string(sumX / glyphs) + ", " + std::to_string(sumY / glyphs));
    std::snprintf(header, sizeof header, "P5\n%d %d\n255\n", dense.glyphs.width, dense.glyphs.height);
    writeFile(out + "system_font_2x.pgm", header + std::string(reinterpret_cast<const char*>(dense.glyphs.coverage.data()),
                                                               dense.glyphs.coverage.size()));
}

DWORD WINAPI waitForEvent(void* event) {
    WaitForSingleObject(static_cast<HANDLE>(event), 10000);
    return 0;
}

// Run mode ends when activation leaves for another program, not for a window of its own.
void activationChecks() {
    gCase = "activation";
    check(!Win32Window::activationLeavesProcess(GetCurrentThreadId()), "our own thread keeps it");
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD otherId = 0;
    HANDLE other = CreateThread(nullptr, 0, waitForEvent, event, 0, &otherId);
    check(other && !Win32Window::activationLeavesProcess(otherId), "another thread of ours keeps it");
    SetEvent(event);
    if (other) {
        WaitForSingleObject(other, 10000);
        CloseHandle(other);
    }
    CloseHandle(event);
    DWORD desktopProcess = 0;
    const DWORD desktopThread = GetWindowThreadProcessId(GetDesktopWindow(), &desktopProcess);
    check(desktopThread && desktopProcess != GetCurrentProcessId(), "the desktop is another program's");
    check(Win32Window::activationLeavesProcess(desktopThread), "another program's thread takes it");
    check(Win32Window::activationLeavesProcess(0), "no thread at all: it left");
}

// The program itself carries the notices, so a copy without the installer still has them.
void noticesChecks() {
    gCase = "notices";
    const std::string scr = programFolder() + "Velmora3D.scr";
    HMODULE mod = LoadLibraryExW(toWide(scr).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    check(mod != nullptr, "the program loads as resources: " + scr);
    if (!mod) return;
    const std::string text = embeddedNotices(mod);
    FreeLibrary(mod);
    for (const char* notice : {"MIT License", "The Velmora 3D authors", "Copyright (c) 2015, Olaf Frohn",
                               "Redistributions in binary form must reproduce", "License: OFL-1.1",
                               "SIL OPEN FONT LICENSE Version 1.1", "public domain"})
        check(text.find(notice) != std::string::npos, std::string("names: ") + notice);
    bool crlf = !text.empty();
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf = false;
    check(crlf, "Windows line ends throughout");
}

std::string withSlash(std::string s) {
    if (!s.empty() && s.back() != '\\') s += '\\';
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::printf("usage: velmora_win32_checks WORK_FOLDER ASSET_FOLDER OUT_FOLDER\n");
        return 2;
    }
    const std::string work = withSlash(argv[1]), assets = withSlash(argv[2]), out = withSlash(argv[3]);
    makeFolders(work);
    makeFolders(out);
    registryChecks();
    pathChecks(work);
    profileChecks(work);
    unicodeFolderChecks(work);
    longPathChecks(work);
    passwordChecks();
    activationChecks();
    noticesChecks();
    assetChecks(assets, out);
    fontChecks(out);
    std::printf("checks: %d failed\n", gFailures);
    return gFailures ? 1 : 0;
}
