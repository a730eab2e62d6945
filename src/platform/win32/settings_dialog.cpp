// SPDX-License-Identifier: MIT
#include "platform/win32/settings_dialog.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/win32/resource_ids.h"
#include "platform/win32/text_window.h"
#include "platform/win32/wide_text.h"
#include "scene/dialog_picture.h"
#include "platform/image_decoder.h"
#include "settings/settings_dialog_model.h"

namespace velmora::win32 {

namespace {

// Client-area geometry in pixels at 96 dots per inch. The resource script holds the same
// layout in dialog units, which only approximate pixels for a given font; the dialog is placed
// from this table so that its size is exact whatever font the system substitutes.
struct ControlPlace {
    int id, x, y, width, height;
};
// Each list row after the first two (Monitors, Frame Rate Cap, Clock Format, Sky) adds 28 pixels to
// the group box, and the second row of check boxes 22 more; the buttons and the client area's
// bottom move down by as much.
constexpr int kListRow = 28, kListRows = 4, kCheckRow = 22;
constexpr int kAddedHeight = kListRows * kListRow + kCheckRow;
constexpr int kClientWidth = 415, kClientHeight = 231 + kAddedHeight;
// A drop-down list's height includes its open list.
constexpr int listHeight(int items) { return 22 + items * 16 + 4; }
constexpr int kGroupLeft = 136, kGroupWidth = 275;
constexpr int kGroupTop = 80, kLabelLeft = kGroupLeft + 21, kListLeft = kGroupLeft + 148;
// The lists of words are wider than those of numbers, from the same left edge.
constexpr int kWordListWidth = 84;
constexpr int kChecksTop = kGroupTop + 79 + kListRows * kListRow;
constexpr std::array<ControlPlace, 24> kLayout{{
    {IDC_PANEL1, 136, 5, 275, 68},
    {IDC_LABEL1, 136 + 9, 5 + 14, 157, 13},
    {IDC_LINK, 136 + 9, 5 + 36, 147, 13},
    {IDC_SAVE, 84, 200 + kAddedHeight, 113, 25},
    {IDCANCEL, 204, 200 + kAddedHeight, 113, 25},
    // Under the picture, clear of Save: the notices the program's star data and fonts require.
    {IDC_CREDITS, 5, 200 + kAddedHeight, 74, 25},
    {IDC_GROUPBOX1, kGroupLeft, kGroupTop, kGroupWidth, 112 + kAddedHeight},
    {IDC_LABEL2, kLabelLeft, kGroupTop + 20, 116, 13},
    {IDC_LABEL3, kLabelLeft, kGroupTop + 51, 116, 20},
    {IDC_LABEL_MONITORS, kLabelLeft, kGroupTop + 78, 116, 13},
    {IDC_LABEL_MAXFPS, kLabelLeft, kGroupTop + 78 + kListRow, 116, 13},
    {IDC_LABEL_CLOCK, kLabelLeft, kGroupTop + 78 + 2 * kListRow, 116, 13},
    {IDC_LABEL_SKY, kLabelLeft, kGroupTop + 78 + 3 * kListRow, 116, 13},
    {IDC_SHOWFPS, kLabelLeft, kChecksTop, 90, 17},
    {IDC_NOFLASH, kListLeft, kChecksTop, 110, 17},
    {IDC_BURNINCARE, kLabelLeft, kChecksTop + kCheckRow, 110, 17},
    {IDC_SHOWSECONDS, kListLeft, kGroupTop + 17, 66, listHeight(3)},
    {IDC_CAMERASPEED, kListLeft, kGroupTop + 46, 66, listHeight(3)},
    {IDC_MONITORS, kListLeft, kGroupTop + 46 + kListRow + 1, kWordListWidth, listHeight(3)},
    {IDC_MAXFPS, kListLeft, kGroupTop + 46 + 2 * kListRow + 1, kWordListWidth, listHeight(4)},
    {IDC_CLOCKFORMAT, kListLeft, kGroupTop + 46 + 3 * kListRow + 1, kWordListWidth, listHeight(3)},
    {IDC_SKY, kListLeft, kGroupTop + 46 + 4 * kListRow + 1, kWordListWidth, listHeight(2)},
    {IDC_PANEL2, 5, 4, 125, 189},
    {IDC_PICTURE, 5 + 2, 4 + 2, 120, 184},
}};
constexpr int kComboItemHeight = 16;
// Space kept between a group box's edge and what it holds, and between a label and its list.
constexpr int kInnerMargin = 8, kLabelGap = 6;
constexpr UINT_PTR kOwnerWatchTimer = 1;
constexpr UINT kOwnerWatchMs = 250;

struct DialogState {
    const SettingsDialogEnv* env = nullptr;
    HWND owner = nullptr;
    HFONT linkFont = nullptr;
    HBITMAP picture = nullptr;
    HBRUSH background = nullptr;
};

// The dialog's top-left corner: centred on the owner when there is one (as far as the owner's
// monitor allows), otherwise on the work area of the primary monitor.
POINT dialogOrigin(HWND owner, int w, int h) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    RECT ownerRect{};
    const bool onOwner = owner && GetWindowRect(owner, &ownerRect);
    GetMonitorInfoW(onOwner ? MonitorFromRect(&ownerRect, MONITOR_DEFAULTTOPRIMARY)
                            : MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY),
                    &mi);
    const RECT& work = mi.rcWork;
    const RECT& around = onOwner ? ownerRect : work;
    LONG x = around.left + (around.right - around.left - w) / 2;
    LONG y = around.top + (around.bottom - around.top - h) / 2;
    // Whole on the screen, the caption first, even when the owner sits at an edge.
    x = std::max(work.left, std::min(x, work.right - w));
    y = std::max(work.top, std::min(y, work.bottom - h));
    return {x, y};
}

std::wstring windowText(HWND h) {
    const int n = GetWindowTextLengthW(h);
    if (n <= 0) return {};
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(h, text.data(), n + 1)));
    return text;
}

// The caption's width in the control's own font.
int textWidth(HWND control) {
    const std::wstring text = windowText(control);
    if (text.empty()) return 0;
    HDC dc = GetDC(control);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return static_cast<int>(size.cx);
}

RECT rectIn(HWND dlg, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A label grows to fit its caption, as self-sizing labels do, so that a substituted font with
// wider letters never wraps or cuts it.
void fitLabel(HWND dlg, int id) {
    HWND label = GetDlgItem(dlg, id);
    if (!label) return;
    const int need = textWidth(label);
    const RECT r = rectIn(dlg, label);
    if (need <= r.right - r.left) return;
    SetWindowPos(label, nullptr, r.left, r.top, need, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The right-aligned labels share a right edge a little left of their lists. A wider font
// widens them leftwards; when that would cross the group box's edge, the labels' edge and the
// lists move right instead, as far as the box allows.
void fitLabelColumn(HWND dlg, int dpi) {
    auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
    HWND labels[] = {GetDlgItem(dlg, IDC_LABEL2), GetDlgItem(dlg, IDC_LABEL3), GetDlgItem(dlg, IDC_LABEL_MONITORS),
                     GetDlgItem(dlg, IDC_LABEL_MAXFPS), GetDlgItem(dlg, IDC_LABEL_CLOCK), GetDlgItem(dlg, IDC_LABEL_SKY)};
    HWND combos[] = {GetDlgItem(dlg, IDC_SHOWSECONDS), GetDlgItem(dlg, IDC_CAMERASPEED), GetDlgItem(dlg, IDC_MONITORS),
                     GetDlgItem(dlg, IDC_MAXFPS), GetDlgItem(dlg, IDC_CLOCKFORMAT), GetDlgItem(dlg, IDC_SKY)};
    int need = 0;
    for (HWND l : labels)
        if (l) need = std::max(need, textWidth(l));
    if (std::find(std::begin(combos), std::end(combos), nullptr) != std::end(combos)) return;
    const int minLeft = px(kGroupLeft + kInnerMargin);
    const int maxComboRight = px(kGroupLeft + kGroupWidth - kInnerMargin);
    const RECT c0 = rectIn(dlg, combos[0]);
    const int comboLeft = static_cast<int>(c0.left);
    int comboRight = 0;
    for (HWND c : combos) comboRight = std::max(comboRight, static_cast<int>(rectIn(dlg, c).right));
    int shift = std::max(0, minLeft + need + px(kLabelGap) - comboLeft);
    shift = std::min(shift, std::max(0, maxComboRight - comboRight));
    for (HWND c : combos) {
        const RECT r = rectIn(dlg, c);
        SetWindowPos(c, nullptr, r.left + shift, r.top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    }
    const int right = comboLeft + shift - px(kLabelGap);
    for (HWND l : labels) {
        if (!l) continue;
        const RECT r = rectIn(dlg, l);
        const int width = std::max(static_cast<int>(r.right - r.left), need);
        const int left = std::max(minLeft, right - width);
        SetWindowPos(l, nullptr, left, r.top, right - left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void placeControls(HWND dlg, HWND owner) {
    const int dpi = static_cast<int>(windowDpi(dlg));
    auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
    for (const ControlPlace& c : kLayout)
        if (HWND h = GetDlgItem(dlg, c.id))
            SetWindowPos(h, nullptr, px(c.x), px(c.y), px(c.width), px(c.height), SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r{0, 0, px(kClientWidth), px(kClientHeight)};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE)));
    const int w = r.right - r.left, h = r.bottom - r.top;
    const POINT at = dialogOrigin(owner, w, h);
    SetWindowPos(dlg, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    fitLabel(dlg, IDC_LABEL1);
    fitLabel(dlg, IDC_LINK);
    fitLabelColumn(dlg, dpi);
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

// The picture at the window's DPI, smoothed; the original when scaling fails.
HBITMAP scaledBitmap(HBITMAP bmp, int width, int height) {
    BITMAP info{};
    if (!bmp || !GetObjectW(bmp, sizeof info, &info) || (info.bmWidth == width && info.bmHeight == height)) return bmp;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP out = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    bool ok = out && bits && src && dst;
    if (ok) {
        HGDIOBJ oldSrc = SelectObject(src, bmp), oldDst = SelectObject(dst, out);
        SetStretchBltMode(dst, HALFTONE);
        SetBrushOrgEx(dst, 0, 0, nullptr);
        ok = StretchBlt(dst, 0, 0, width, height, src, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY) != FALSE;
        SelectObject(src, oldSrc);
        SelectObject(dst, oldDst);
    }
    if (src) DeleteDC(src);
    if (dst) DeleteDC(dst);
    if (!ok) {
        if (out) DeleteObject(out);
        return bmp;
    }
    DeleteObject(bmp);
    return out;
}

void fillCombo(HWND combo, std::span<const std::string_view> items) {
    for (std::string_view item : items) {
        const std::wstring text = toWide(item);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

int selection(HWND dlg, int id) { return static_cast<int>(SendDlgItemMessageW(dlg, id, CB_GETCURSEL, 0, 0)); }

void initDialog(HWND dlg, DialogState& st) {
    const SettingsDialogEnv& env = *st.env;
    SetWindowTextW(dlg, toWide(env.title).c_str());
    HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dlg, GWLP_HINSTANCE));
    const int dpi = static_cast<int>(windowDpi(dlg));
    const int big = GetSystemMetrics(SM_CXICON), small = MulDiv(16, dpi, 96);
    SendMessageW(dlg, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadImageW(inst, MAKEINTRESOURCEW(IDI_VELMORA3D), IMAGE_ICON, big, big, 0)));
    SendMessageW(dlg, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(
                     LoadImageW(inst, MAKEINTRESOURCEW(IDI_VELMORA3D), IMAGE_ICON, small, small, 0)));

    SetDlgItemTextW(dlg, IDC_LINK, toWide(env.campaignUrl).c_str());
    LOGFONTW lf{};
    if (HFONT base = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
        base && GetObjectW(base, sizeof lf, &lf)) {
        lf.lfUnderline = TRUE;
        st.linkFont = CreateFontIndirectW(&lf);
        if (st.linkFont) SendDlgItemMessageW(dlg, IDC_LINK, WM_SETFONT, reinterpret_cast<WPARAM>(st.linkFont), FALSE);
    }
    placeControls(dlg, st.owner);
    // At 144 DPI and more the 2x picture, shrunk (or at 192 DPI shown as it is), keeps the
    // drawing sharp where the 1x one would be enlarged.
    if (auto pic = chooseDialogPicture(env.picture, env.densePicture, dpi / 96.0)) {
        const RgbImage& img = pic->image;
        st.picture = scaledBitmap(makeBitmap(img), MulDiv(img.width, dpi, 96 * pic->density),
                                  MulDiv(img.height, dpi, 96 * pic->density));
        if (st.picture)
            SendDlgItemMessageW(dlg, IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(st.picture));
    }

    fillCombo(GetDlgItem(dlg, IDC_SHOWSECONDS), kShowSecondsItems);
    fillCombo(GetDlgItem(dlg, IDC_CAMERASPEED), kCameraSpeedItems);
    fillCombo(GetDlgItem(dlg, IDC_MONITORS), kMonitorsItems);
    fillCombo(GetDlgItem(dlg, IDC_MAXFPS), kMaxFpsItems);
    fillCombo(GetDlgItem(dlg, IDC_CLOCKFORMAT), kClockFormatItems);
    fillCombo(GetDlgItem(dlg, IDC_SKY), kSkyItems);
    const std::string path = env.place.find().path;
    const SettingsDialogModel m = loadDialogModel(*env.store, path, !path.empty() && env.fileExists(path));
    CheckDlgButton(dlg, IDC_SHOWFPS, m.showFPS ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageW(dlg, IDC_SHOWSECONDS, CB_SETCURSEL, static_cast<WPARAM>(m.showSecondsIndex), 0);
    SendDlgItemMessageW(dlg, IDC_CAMERASPEED, CB_SETCURSEL, static_cast<WPARAM>(m.cameraSpeedIndex), 0);
    SendDlgItemMessageW(dlg, IDC_MONITORS, CB_SETCURSEL, static_cast<WPARAM>(m.monitorsIndex), 0);
    SendDlgItemMessageW(dlg, IDC_MAXFPS, CB_SETCURSEL, static_cast<WPARAM>(m.maxFpsIndex), 0);
    SendDlgItemMessageW(dlg, IDC_CLOCKFORMAT, CB_SETCURSEL, static_cast<WPARAM>(m.clockFormatIndex), 0);
    SendDlgItemMessageW(dlg, IDC_SKY, CB_SETCURSEL, static_cast<WPARAM>(m.skyIndex), 0);
    CheckDlgButton(dlg, IDC_NOFLASH, m.noFlash ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_BURNINCARE, m.burnInCare ? BST_CHECKED : BST_UNCHECKED);
    if (st.owner) SetTimer(dlg, kOwnerWatchTimer, kOwnerWatchMs, nullptr);
}

void save(HWND dlg, const DialogState& st) {
    SettingsDialogModel m;
    m.showFPS = IsDlgButtonChecked(dlg, IDC_SHOWFPS) == BST_CHECKED;
    m.showSecondsIndex = selection(dlg, IDC_SHOWSECONDS);
    m.cameraSpeedIndex = selection(dlg, IDC_CAMERASPEED);
    m.monitorsIndex = selection(dlg, IDC_MONITORS);
    m.maxFpsIndex = selection(dlg, IDC_MAXFPS);
    m.clockFormatIndex = selection(dlg, IDC_CLOCKFORMAT);
    m.skyIndex = selection(dlg, IDC_SKY);
    m.noFlash = IsDlgButtonChecked(dlg, IDC_NOFLASH) == BST_CHECKED;
    m.burnInCare = IsDlgButtonChecked(dlg, IDC_BURNINCARE) == BST_CHECKED;
    const DialogSave r = saveDialogAt(*st.env->store, st.env->place, m);
    if (r.ok) {
        if (!r.notice.empty())
            MessageBoxW(dlg, toWide(r.notice).c_str(), toWide(st.env->title).c_str(), MB_OK | MB_ICONINFORMATION);
        EndDialog(dlg, IDOK);
        return;
    }
    // Closing here would lose the user's choices along with the file; let them try again.
    MessageBoxW(dlg, toWide(r.error).c_str(), toWide(st.env->title).c_str(), MB_OK | MB_ICONERROR);
}

void drawComboItem(const DRAWITEMSTRUCT& di) {
    const bool selected = (di.itemState & ODS_SELECTED) != 0;
    FillRect(di.hDC, &di.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (di.itemID != static_cast<UINT>(-1)) {
        wchar_t text[64] = {};
        const LRESULT len = SendMessageW(di.hwndItem, CB_GETLBTEXTLEN, di.itemID, 0);
        if (len >= 0 && len < static_cast<LRESULT>(std::size(text)))
            SendMessageW(di.hwndItem, CB_GETLBTEXT, di.itemID, reinterpret_cast<LPARAM>(text));
        SetBkMode(di.hDC, TRANSPARENT);
        SetTextColor(di.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT r = di.rcItem;
        r.left += 2;
        DrawTextW(di.hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (di.itemState & ODS_FOCUS) DrawFocusRect(di.hDC, &di.rcItem);
}

INT_PTR CALLBACK dialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* st = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG:
            st = reinterpret_cast<DialogState*>(lp);
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            initDialog(dlg, *st);
            return TRUE;
        case WM_TIMER:
            // The owner lives in another process, which may end or destroy it without a word.
            if (wp == kOwnerWatchTimer && st && st->owner && !IsWindow(st->owner)) EndDialog(dlg, IDCANCEL);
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
            mi->itemHeight = static_cast<UINT>(MulDiv(kComboItemHeight, static_cast<int>(windowDpi(dlg)), 96));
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
                SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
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
                case IDC_CREDITS:
                    if (HIWORD(wp) == BN_CLICKED) {
                        HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dlg, GWLP_HINSTANCE));
                        showTextWindow(inst, dlg, "Credits", embeddedNotices(inst));
                    }
                    return TRUE;
                case IDC_LINK:
                    if (HIWORD(wp) == STN_CLICKED)
                        ShellExecuteW(nullptr, L"open", toWide(st->env->campaignUrl).c_str(), L"", L"",
                                      SW_SHOWDEFAULT);
                    return TRUE;
                default: return FALSE;
            }
        case WM_DESTROY:
            if (st) {
                KillTimer(dlg, kOwnerWatchTimer);
                // The static control hands back what it held; ours is freed below either way.
                SendDlgItemMessageW(dlg, IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, 0);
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
    if (!env.store || !env.place.find || !env.fileExists) return -1;
    DialogState st;
    st.env = &env;
    st.owner = env.owner && IsWindow(env.owner) ? env.owner : nullptr;
    st.background = GetSysColorBrush(COLOR_ACTIVEBORDER);
    // With an owner the dialog box disables it until the dialog ends, so the settings page
    // cannot be used meanwhile and the dialog stays in front of it.
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), st.owner, dialogProc,
                           reinterpret_cast<LPARAM>(&st));
}

}  // namespace velmora::win32
