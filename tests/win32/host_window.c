// SPDX-License-Identifier: MIT
/* Test helper: a plain Windows window that stands for the display settings' preview pane and
 * for the settings page that opens a saver's dialog.
 *   velmora_win32_host_window.exe [WIDTH HEIGHT [X Y]]
 * Prints "hwnd <n>", then reports on standard output what the saver does with it:
 * "child <class> <x> <y> <width> <height> <visible>" when a child window appears and
 * "children 0" when it goes; "enabled <0|1>" when the window is disabled or enabled again;
 * "owned <hwnd> <x> <y> <width> <height>" when a window it owns is shown, "owned 0" when none is.
 * Commands on standard input: "layout" prints the controls of the saver's settings dialog
 * (below); "text TITLE" prints the text box of the saver's dialog of that title (below); "destroy",
 * or the input's end, destroys the window and ends the helper. Wine keeps GL child windows
 * off-screen, so the child is checked from here rather than by screenshot. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define WM_DESTROY_REQUEST (WM_APP + 1)
#define WM_LAYOUT_REQUEST (WM_APP + 2)
#define WM_TEXT_REQUEST (WM_APP + 3)

static HWND g_host;
static HWND g_child;
static int g_visible = -1;
static int g_enabled = -1;
static HWND g_owned;

static BOOL CALLBACK findOwned(HWND hwnd, LPARAM out) {
    if (GetWindow(hwnd, GW_OWNER) == g_host && IsWindowVisible(hwnd)) {
        *(HWND*)out = hwnd;
        return FALSE;
    }
    return TRUE;
}

static void watchOwner(void) {
    HWND owned = NULL;
    int enabled = IsWindowEnabled(g_host) ? 1 : 0;
    if (enabled != g_enabled) {
        printf("enabled %d\n", enabled);
        fflush(stdout);
        g_enabled = enabled;
    }
    EnumWindows(findOwned, (LPARAM)&owned);
    if (owned != g_owned) {
        RECT r = {0, 0, 0, 0};
        if (owned) {
            GetWindowRect(owned, &r);
            printf("owned %llu %ld %ld %ld %ld\n", (unsigned long long)(ULONG_PTR)owned, r.left, r.top,
                   r.right - r.left, r.bottom - r.top);
        } else {
            printf("owned 0\n");
        }
        fflush(stdout);
        g_owned = owned;
    }
}

/* "ctl <id> <class> <left> <top> <right> <bottom> <text width>" for each control of a dialog, in
 * its client coordinates, the text measured in the shell dialog font at the screen's DPI; then
 * "client <width> <height> <dpi>" and "end". */
static BOOL CALLBACK printControl(HWND ctl, LPARAM dlgParam) {
    HWND dlg = (HWND)dlgParam;
    char cls[64] = "", text[256] = "";
    RECT r;
    SIZE size = {0, 0};
    HDC dc;
    HFONT font;
    HGDIOBJ old;
    if (GetParent(ctl) != dlg) return TRUE;
    dc = GetDC(NULL);
    font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg 2");
    old = SelectObject(dc, font);
    GetClassNameA(ctl, cls, sizeof cls);
    GetWindowTextA(ctl, text, sizeof text);
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(NULL, dc);
    GetWindowRect(ctl, &r);
    MapWindowPoints(NULL, dlg, (POINT*)&r, 2);
    printf("ctl %d %s %ld %ld %ld %ld %ld\n", GetDlgCtrlID(ctl), cls, r.left, r.top, r.right, r.bottom,
           text[0] ? size.cx : 0);
    return TRUE;
}

static void printLayout(HWND dlg) {
    RECT client = {0, 0, 0, 0};
    HDC dc = GetDC(NULL);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(NULL, dc);
    if (IsWindow(dlg)) {
        EnumChildWindows(dlg, printControl, (LPARAM)dlg);
        GetClientRect(dlg, &client);
    }
    printf("client %ld %ld %d\nend\n", client.right, client.bottom, dpi);
    fflush(stdout);
}

/* "font <fixed 0|1> <lines>" for the dialog's text box: fixed when the twelfth character of
 * every line that has one lies at the same x, as the box itself places it in its own font (a
 * font handle means nothing in another process); and how many lines it holds. Then each line of
 * its text after "| "; then "end". */
static void printText(HWND dlg) {
    HWND edit = IsWindow(dlg) ? FindWindowExA(dlg, NULL, "Edit", NULL) : NULL;
    if (edit) {
        static char text[1 << 17];
        const long lines = (long)SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
        long line, measured = 0;
        int fixed = 1, x0 = 0;
        char* part;
        for (line = 0; line < lines; ++line) {
            const LRESULT start = SendMessageA(edit, EM_LINEINDEX, (WPARAM)line, 0);
            if (SendMessageA(edit, EM_LINELENGTH, (WPARAM)start, 0) <= 12) continue;
            const int x = (short)LOWORD(SendMessageA(edit, EM_POSFROMCHAR, (WPARAM)(start + 12), 0));
            if (measured++ == 0) x0 = x;
            else if (x != x0) fixed = 0;
        }
        printf("font %d %ld\n", measured > 1 && fixed, lines);
        SendMessageA(edit, WM_GETTEXT, sizeof text, (LPARAM)text);
        for (part = strtok(text, "\r\n"); part; part = strtok(NULL, "\r\n")) printf("| %s\n", part);
    }
    printf("end\n");
    fflush(stdout);
}

static BOOL CALLBACK firstChild(HWND hwnd, LPARAM out) {
    *(HWND*)out = hwnd;
    return FALSE;
}

static void watchChildren(void) {
    HWND child = NULL;
    EnumChildWindows(g_host, firstChild, (LPARAM)&child);
    int visible = child && IsWindowVisible(child) ? 1 : 0;
    /* Reported again when it is shown: a child is created before it becomes visible. */
    if (child && (child != g_child || visible != g_visible)) {
        char cls[128] = "";
        RECT r;
        POINT p;
        GetClassNameA(child, cls, sizeof cls);
        GetWindowRect(child, &r);
        p.x = r.left;
        p.y = r.top;
        ScreenToClient(g_host, &p);
        printf("child %s %ld %ld %ld %ld %d\n", cls, p.x, p.y, r.right - r.left, r.bottom - r.top, visible);
        fflush(stdout);
    } else if (!child && g_child) {
        printf("children 0\n");
        fflush(stdout);
    }
    g_child = child;
    g_visible = visible;
}

static LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            watchChildren();
            watchOwner();
            return 0;
        case WM_LAYOUT_REQUEST:
            printLayout((HWND)lp);
            return 0;
        case WM_TEXT_REQUEST:
            printText((HWND)lp);
            return 0;
        case WM_DESTROY_REQUEST:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            printf("destroyed\n");
            fflush(stdout);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

static DWORD WINAPI readCommands(LPVOID unused) {
    char line[256];
    (void)unused;
    while (fgets(line, sizeof line, stdin)) {
        if (strncmp(line, "destroy", 7) == 0) break;
        if (strncmp(line, "layout", 6) == 0)
            PostMessageA(g_host, WM_LAYOUT_REQUEST, 0, (LPARAM)FindWindowA("#32770", "Velmora 3D Screensaver"));
        if (strncmp(line, "text ", 5) == 0) {
            line[strcspn(line, "\r\n")] = 0;
            PostMessageA(g_host, WM_TEXT_REQUEST, 0, (LPARAM)FindWindowA("#32770", line + 5));
        }
    }
    PostMessageA(g_host, WM_DESTROY_REQUEST, 0, 0);
    return 0;
}

int main(int argc, char** argv) {
    WNDCLASSA wc;
    MSG msg;
    int w = argc > 1 ? atoi(argv[1]) : 320;
    int h = argc > 2 ? atoi(argv[2]) : 240;
    int x = argc > 4 ? atoi(argv[3]) : 10;
    int y = argc > 4 ? atoi(argv[4]) : 10;
    /* Real pixels at any DPI, as the saver sees them. */
    SetProcessDPIAware();
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "VelmoraPreviewHost";
    if (!RegisterClassA(&wc)) return 1;
    g_host = CreateWindowExA(0, wc.lpszClassName, "Velmora preview host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                             x, y, w, h, NULL, NULL, wc.hInstance, NULL);
    if (!g_host) return 1;
    printf("hwnd %llu\n", (unsigned long long)(ULONG_PTR)g_host);
    fflush(stdout);
    SetTimer(g_host, 1, 50, NULL);
    CreateThread(NULL, 0, readCommands, NULL, 0, NULL);
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
