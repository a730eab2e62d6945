#include "platform/win32/settings_dialog.h"

#include <shellapi.h>

#include <array>
#include <cmath>
#include <vector>

#include "platform/win32/resource_ids.h"
#include "scene/image.h"
#include "settings/settings_dialog_model.h"

namespace velmora::win32 {

namespace {

// Client-area geometry in pixels at 96 dots per inch. The resource script holds the same
// layout in dialog units, which only approximate pixels for a given font; the dialog is placed
// from this table so that its size is exact whatever font the system substitutes.
struct ControlPlace {
    int id, x, y, width, height;
};
constexpr int kClientWidth = 415, kClientHeight = 231;
constexpr int kComboListHeight = 3 * 16 + 4;  // a drop-down list's height includes its open list
constexpr std::array<ControlPlace, 13> kLayout{{
    {IDC_PANEL1, 136, 5, 275, 68},
    {IDC_LABEL1, 136 + 9, 5 + 14, 157, 13},
    {IDC_LINK, 136 + 9, 5 + 36, 147, 13},
    {IDC_SAVE, 84, 200, 113, 25},
    {IDCANCEL, 204, 200, 113, 25},
    {IDC_GROUPBOX1, 136, 80, 275, 112},
    {IDC_LABEL2, 136 + 21, 80 + 20, 116, 13},
    {IDC_LABEL3, 136 + 21, 80 + 51, 116, 20},
    {IDC_SHOWFPS, 136 + 21, 80 + 79, 90, 17},
    {IDC_SHOWSECONDS, 136 + 148, 80 + 17, 66, 22 + kComboListHeight},
    {IDC_CAMERASPEED, 136 + 148, 80 + 46, 66, 22 + kComboListHeight},
    {IDC_PANEL2, 5, 4, 125, 189},
    {IDC_PICTURE, 5 + 2, 4 + 2, 120, 184},
}};
constexpr int kComboItemHeight = 16;

struct DialogState {
    const SettingsDialogEnv* env = nullptr;
    HFONT linkFont = nullptr;
    HBITMAP picture = nullptr;
    HBRUSH background = nullptr;
};

UINT dpiOf(HWND hwnd) {
    // Windows 10's per-monitor DPI; older systems scale dialogs themselves.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpi ? getDpi(hwnd) : 0;
    return dpi ? dpi : 96;
}

void placeControls(HWND dlg) {
    const UINT dpi = dpiOf(dlg);
    auto px = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
    for (const ControlPlace& c : kLayout)
        if (HWND h = GetDlgItem(dlg, c.id))
            SetWindowPos(h, nullptr, px(c.x), px(c.y), px(c.width), px(c.height), SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r{0, 0, px(kClientWidth), px(kClientHeight)};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(dlg, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(dlg, GWL_EXSTYLE)));
    const int w = r.right - r.left, h = r.bottom - r.top;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoA(MonitorFromWindow(dlg, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT& work = mi.rcWork;
    SetWindowPos(dlg, nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
                 w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A label grows to fit its caption, as self-sizing labels do, so that a substituted font with
// wider letters never wraps or cuts it; a right-aligned label keeps its right edge.
void fitLabel(HWND dlg, int id, bool rightAligned) {
    HWND label = GetDlgItem(dlg, id);
    char text[256] = {};
    if (!label || GetWindowTextA(label, text, sizeof text) <= 0) return;
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    RECT r{};
    GetWindowRect(label, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    if (size.cx <= r.right - r.left) return;
    const int left = rightAligned ? r.right - size.cx : r.left;
    SetWindowPos(label, nullptr, left, r.top, size.cx, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The decoded picture as a 24-bit DIB; a 32-bit one would make the static control keep a
// copy of its own that nobody frees.
HBITMAP makeBitmap(const RgbImage& img) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = img.width;
    bi.bmiHeader.biHeight = -img.height;  // top row first, as decoded
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits) return bmp;
    const std::size_t stride = (static_cast<std::size_t>(img.width) * 3 + 3) & ~std::size_t{3};
    auto* dst = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* s = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 3];
            std::uint8_t* d = dst + y * stride + static_cast<std::size_t>(x) * 3;
            d[0] = s[2];  // DIBs keep blue first
            d[1] = s[1];
            d[2] = s[0];
        }
    return bmp;
}

void fillCombo(HWND combo, std::span<const std::string_view> items) {
    for (std::string_view item : items) {
        const std::string text(item);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

int selection(HWND dlg, int id) { return static_cast<int>(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0)); }

void initDialog(HWND dlg, DialogState& st) {
    const SettingsDialogEnv& env = *st.env;
    SetWindowTextA(dlg, env.title.c_str());
    HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dlg, GWLP_HINSTANCE));
    SendMessageA(dlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconA(inst, MAKEINTRESOURCEA(IDI_VELMORA3D))));
    SendMessageA(dlg, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadImageA(inst, MAKEINTRESOURCEA(IDI_VELMORA3D), IMAGE_ICON, 16, 16, 0)));
    placeControls(dlg);

    SetDlgItemTextA(dlg, IDC_LINK, env.campaignUrl.c_str());
    LOGFONTA lf{};
    if (HFONT base = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
        base && GetObjectA(base, sizeof lf, &lf)) {
        lf.lfUnderline = TRUE;
        st.linkFont = CreateFontIndirectA(&lf);
        if (st.linkFont) SendDlgItemMessageA(dlg, IDC_LINK, WM_SETFONT, reinterpret_cast<WPARAM>(st.linkFont), FALSE);
    }
    fitLabel(dlg, IDC_LABEL1, false);
    fitLabel(dlg, IDC_LINK, false);
    fitLabel(dlg, IDC_LABEL2, true);
    fitLabel(dlg, IDC_LABEL3, true);
    if (auto img = decodeJpeg(env.picture)) {
        st.picture = makeBitmap(*img);
        if (st.picture)
            SendDlgItemMessageA(dlg, IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(st.picture));
    }

    fillCombo(GetDlgItem(dlg, IDC_SHOWSECONDS), kShowSecondsItems);
    fillCombo(GetDlgItem(dlg, IDC_CAMERASPEED), kCameraSpeedItems);
    const std::string path = env.iniPath();
    const SettingsDialogModel m = loadDialogModel(*env.store, path, env.fileExists(path));
    CheckDlgButton(dlg, IDC_SHOWFPS, m.showFPS ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(dlg, IDC_SHOWSECONDS, CB_SETCURSEL, static_cast<WPARAM>(m.showSecondsIndex), 0);
    SendDlgItemMessageA(dlg, IDC_CAMERASPEED, CB_SETCURSEL, static_cast<WPARAM>(m.cameraSpeedIndex), 0);
}

void save(HWND dlg, const DialogState& st) {
    SettingsDialogModel m;
    m.showFPS = IsDlgButtonChecked(dlg, IDC_SHOWFPS) == BST_CHECKED;
    m.showSecondsIndex = selection(dlg, IDC_SHOWSECONDS);
    m.cameraSpeedIndex = selection(dlg, IDC_CAMERASPEED);
    const SaveResult r = saveDialogModel(*st.env->store, st.env->iniPath(), m);
    if (r.ok) {
        EndDialog(dlg, IDOK);
        return;
    }
    // Closing here would lose the user's choices along with the file; let them try again.
    MessageBoxA(dlg, r.error.c_str(), st.env->title.c_str(), MB_OK | MB_ICONERROR);
}

void drawComboItem(const DRAWITEMSTRUCT& di) {
    const bool selected = (di.itemState & ODS_SELECTED) != 0;
    FillRect(di.hDC, &di.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (di.itemID != static_cast<UINT>(-1)) {
        char text[64] = {};
        const LRESULT len = SendMessageA(di.hwndItem, CB_GETLBTEXTLEN, di.itemID, 0);
        if (len >= 0 && len < static_cast<LRESULT>(sizeof text))
            SendMessageA(di.hwndItem, CB_GETLBTEXT, di.itemID, reinterpret_cast<LPARAM>(text));
        SetBkMode(di.hDC, TRANSPARENT);
        SetTextColor(di.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT r = di.rcItem;
        r.left += 2;
        DrawTextA(di.hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (di.itemState & ODS_FOCUS) DrawFocusRect(di.hDC, &di.rcItem);
}

INT_PTR CALLBACK dialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* st = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG:
            st = reinterpret_cast<DialogState*>(lp);
            SetWindowLongPtrA(dlg, DWLP_USER, lp);
            initDialog(dlg, *st);
            return TRUE;
        case WM_CTLCOLORDLG:
            return st ? reinterpret_cast<INT_PTR>(st->background) : FALSE;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            if (!st) return FALSE;
            HDC dc = reinterpret_cast<HDC>(wp);
            SetBkMode(dc, TRANSPARENT);
            if (reinterpret_cast<HWND>(lp) == GetDlgItem(dlg, IDC_LINK)) SetTextColor(dc, RGB(0, 0, 255));
            else SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<INT_PTR>(st->background);
        }
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mi->CtlType != ODT_COMBOBOX) return FALSE;
            mi->itemHeight = static_cast<UINT>(MulDiv(kComboItemHeight, static_cast<int>(dpiOf(dlg)), 96));
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (di->CtlType != ODT_COMBOBOX) return FALSE;
            drawComboItem(*di);
            return TRUE;
        }
        case WM_SETCURSOR: {
            const HWND over = reinterpret_cast<HWND>(wp);
            if (over == GetDlgItem(dlg, IDC_LINK) || over == GetDlgItem(dlg, IDC_PICTURE)) {
                SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32649)));  // IDC_HAND
                SetWindowLongPtrA(dlg, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        }
        case WM_COMMAND:
            if (!st) return FALSE;
            switch (LOWORD(wp)) {
                case IDC_SAVE:
                    if (HIWORD(wp) == BN_CLICKED) save(dlg, *st);
                    return TRUE;
                case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
                case IDC_LINK:
                    if (HIWORD(wp) == STN_CLICKED)
                        ShellExecuteA(nullptr, "open", st->env->campaignUrl.c_str(), "", "", SW_SHOWDEFAULT);
                    return TRUE;
                default: return FALSE;
            }
        case WM_DESTROY:
            if (st) {
                // The static control hands back what it held; ours is freed below either way.
                SendDlgItemMessageA(dlg, IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, 0);
                if (st->picture) DeleteObject(st->picture);
                if (st->linkFont) DeleteObject(st->linkFont);
                st->picture = nullptr;
                st->linkFont = nullptr;
            }
            return FALSE;
        default: return FALSE;
    }
}

}  // namespace

INT_PTR runSettingsDialog(HINSTANCE instance, const SettingsDialogEnv& env) {
    if (!env.store || !env.iniPath || !env.fileExists) return -1;
    DialogState st;
    st.env = &env;
    st.background = GetSysColorBrush(COLOR_ACTIVEBORDER);
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETTINGS), nullptr, dialogProc,
                           reinterpret_cast<LPARAM>(&st));
}

}  // namespace velmora::win32
