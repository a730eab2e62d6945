/* Test helper: a plain Windows window that stands for the display settings' preview pane.
 * Prints "hwnd <n>", then reports on standard output what the saver does inside it:
 * "child <class> <x> <y> <width> <height> <visible>" when a child window appears and
 * "children 0" when it goes. A line "destroy" on standard input, or its end, destroys the window
 * and ends the helper. Wine keeps GL child windows off-screen, so the child is checked from
 * here rather than by screenshot. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define WM_DESTROY_REQUEST (WM_APP + 1)

static HWND g_host;
static HWND g_child;
static int g_visible = -1;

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
    char line[64];
    (void)unused;
    while (fgets(line, sizeof line, stdin))
        if (strncmp(line, "destroy", 7) == 0) break;
    PostMessageA(g_host, WM_DESTROY_REQUEST, 0, 0);
    return 0;
}

int main(int argc, char** argv) {
    WNDCLASSA wc;
    MSG msg;
    int w = argc > 1 ? atoi(argv[1]) : 320;
    int h = argc > 2 ? atoi(argv[2]) : 240;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "VelmoraPreviewHost";
    if (!RegisterClassA(&wc)) return 1;
    g_host = CreateWindowExA(0, wc.lpszClassName, "Velmora preview host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                             10, 10, w, h, NULL, NULL, wc.hInstance, NULL);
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
