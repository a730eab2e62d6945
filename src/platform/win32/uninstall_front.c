// SPDX-License-Identifier: MIT
// Uninstall.exe: runs the uninstaller proper (uninst.exe beside it) and waits for it, so that
// "Uninstall.exe /S" has finished when it returns; an uninstaller started by itself returns at
// once and goes on from a temporary copy, which deployment tools would race. Runs a copy of it
// from the temporary folder, in place of the install ("_?=" names the folder), passes the
// arguments on and ends with its exit code; once the uninstaller has removed its own file, this
// one moves itself out of the folder (a running program may be renamed) and removes the folder.
#include <windows.h>
#include <wchar.h>

static void folderOf(const wchar_t* path, wchar_t* out, size_t size) {
    wcsncpy(out, path, size - 1);
    out[size - 1] = 0;
    wchar_t* slash = wcsrchr(out, L'\\');
    if (slash) *slash = 0;
}

// The command line after the program's own name, as the system passed it.
static const wchar_t* arguments(void) {
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
    (void)instance, (void)previous, (void)line, (void)show;
    static wchar_t self[MAX_PATH * 4], folder[MAX_PATH * 4], uninstaller[MAX_PATH * 4];
    static wchar_t temp[MAX_PATH * 4], copy[MAX_PATH * 4], aside[MAX_PATH * 4], command[MAX_PATH * 16];
    DWORD n = GetModuleFileNameW(NULL, self, MAX_PATH * 4);
    if (n == 0 || n >= MAX_PATH * 4) return 2;
    folderOf(self, folder, MAX_PATH * 4);
    swprintf(uninstaller, MAX_PATH * 4, L"%ls\\uninst.exe", folder);
    if (!GetTempPathW(MAX_PATH * 4, temp) || !GetTempFileNameW(temp, L"vel", 0, copy)) return 2;
    // An executable name, so that the system starts it as a program.
    DeleteFileW(copy);
    wcsncat(copy, L".exe", MAX_PATH * 4 - wcslen(copy) - 1);
    if (!CopyFileW(uninstaller, copy, FALSE)) return 2;

    const wchar_t* args = arguments();
    if (wcsstr(args, L"_?="))
        swprintf(command, MAX_PATH * 16, L"\"%ls\" %ls", copy, args);
    else
        swprintf(command, MAX_PATH * 16, L"\"%ls\" %ls%ls_?=%ls", copy, args, *args ? L" " : L"", folder);
    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    DWORD code = 2;
    if (CreateProcessW(copy, command, NULL, NULL, FALSE, 0, NULL, folder, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    if (!DeleteFileW(copy)) MoveFileExW(copy, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);

    // Cancelled, refused or failed: everything stays, this program included.
    if (GetFileAttributesW(uninstaller) != INVALID_FILE_ATTRIBUTES) return (int)code;
    SetCurrentDirectoryW(temp);
    if (GetTempFileNameW(temp, L"vel", 0, aside) && DeleteFileW(aside) &&
        MoveFileExW(self, aside, MOVEFILE_REPLACE_EXISTING)) {
        MoveFileExW(aside, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    } else {
        MoveFileExW(self, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    if (!RemoveDirectoryW(folder)) MoveFileExW(folder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    return (int)code;
}
