// SPDX-License-Identifier: MIT
#include "platform/win32/text_window.h"

#include <algorithm>

#include "platform/win32/resource_ids.h"
#include "platform/win32/wide_text.h"

namespace velmora::win32 {

namespace {

// Shows a read-only text in a modal dialog sized to fit it, and reads the notices resource from
// the module. showTextWindow fills a TextState on its stack and passes its address through
// DialogBoxParamW; textProc keeps that pointer in DWLP_USER and has layOut build the font and
// place the controls. The state stays valid because the call returns only after the dialog has
// ended. Line ends must be converted before layOut runs, since it counts rows by them.
struct TextState {
    std::wstring title, text;
    HWND owner = nullptr;
    HFONT font = nullptr;
};

// Margins, gaps and the button in pixels at 96 DPI.
constexpr int kMargin = 8, kButtonWidth = 113, kButtonHeight = 25;
// The largest share of the work area the window takes before the text scrolls.
constexpr int kMaxWidthPercent = 85, kMaxHeightPercent = 75;
// Wider lines than this scroll rather than make a window most of the screen wide.
constexpr int kMaxColumns = 100;

// Drops each CR and writes CR LF for each LF, so "a\r\nb\nc" becomes "a\r\nb\r\nc" and existing
// pairs are not doubled. A CR with no LF after it vanishes without breaking the line.
std::wstring withWindowsLineEnds(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') continue;
        if (text[i] == L'\n') out += L'\r';
        out += text[i];
    }
    return out;
}

void layOut(HWND dlg, TextState& st) {
    const int dpi = static_cast<int>(windowDpi(dlg));
    auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
    // The system's fixed-width face; the font mapper finds another where it is missing.
    st.font = CreateFontW(-MulDiv(9, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN,
                          L"Consolas");
    HWND edit = GetDlgItem(dlg, IDC_TEXT);
    HWND ok = GetDlgItem(dlg, IDOK);
    if (st.font) SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(st.font), FALSE);
    SetWindowTextW(dlg, st.title.c_str());
    SetWindowTextW(edit, st.text.c_str());

    // Each line end is a CR LF pair, hence the step of two. "ab\r\ncde" gives rows 2 and columns
    // 3; a final line end counts one more, empty row, and an empty text counts as one row.
    int columns = 1, rows = 0;
    for (std::size_t start = 0; start <= st.text.size(); ++rows) {
        std::size_t end = st.text.find(L'\r', start);
        if (end == std::wstring::npos) end = st.text.size();
        columns = std::max(columns, static_cast<int>(end - start));
        start = end + 2;
    }
    // WM_SETFONT does not select the font into a DC from GetDC, so it is selected here for
    // measuring and put back before the release.
    TEXTMETRICW tm{};
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, st.font ? st.font : GetStockObject(ANSI_FIXED_FONT));
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    columns = std::min(columns, kMaxColumns);
    const int charWidth = std::max<int>(1, tm.tmAveCharWidth), lineHeight = std::max<int>(1, tm.tmHeight);

    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(st.owner ? st.owner : dlg, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT work = mi.rcWork;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE));
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int frameW = frame.right - frame.left, frameH = frame.bottom - frame.top;
    const int scroll = GetSystemMetrics(SM_CXVSCROLL), edges = 2 * GetSystemMetrics(SM_CXEDGE) + px(4);
    const int maxW = static_cast<int>(work.right - work.left) * kMaxWidthPercent / 100 - frameW;
    const int maxH = static_cast<int>(work.bottom - work.top) * kMaxHeightPercent / 100 - frameH;
    const int buttonsH = px(kMargin + kButtonHeight + kMargin);
    // A column and a row to spare for the box's own margins.
    const int editW = std::clamp((columns + 1) * charWidth + scroll + edges, px(300), std::max(px(300), maxW - 2 * px(kMargin)));
    // For both sizes the upper limit is raised to at least the lower one, because std::clamp is
    // undefined when they cross, as they could on a very small work area.
    const int editH = std::clamp((rows + 1) * lineHeight + scroll + edges, px(100), std::max(px(100), maxH - buttonsH - px(kMargin)));
    const int clientW = editW + 2 * px(kMargin), clientH = px(kMargin) + editH + buttonsH;
    SetWindowPos(edit, nullptr, px(kMargin), px(kMargin), editW, editH, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(ok, nullptr, clientW - px(kMargin + kButtonWidth), clientH - px(kMargin + kButtonHeight),
                 px(kButtonWidth), px(kButtonHeight), SWP_NOZORDER | SWP_NOACTIVATE);

    // Centred on the owner, then pushed back into the work area: with a work area of 0 to 1920, w
    // 800 and an owner from 1500 to 1900, x starts at 1300 and ends at 1120. The left and top
    // limits are applied last, so they win if the window is larger than the area.
    const int w = clientW + frameW, h = clientH + frameH;
    RECT around = work;
    if (st.owner) GetWindowRect(st.owner, &around);
    LONG x = around.left + (around.right - around.left - w) / 2, y = around.top + (around.bottom - around.top - h) / 2;
    x = std::max(work.left, std::min(x, work.right - w));
    y = std::max(work.top, std::min(y, work.bottom - h));
    SetWindowPos(dlg, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK textProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer.
    auto* st = reinterpret_cast<TextState*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            layOut(dlg, *reinterpret_cast<TextState*>(lp));
            // The button has the focus, so that the text is not shown all selected.
            SetFocus(GetDlgItem(dlg, IDOK));
            return FALSE;
        case WM_CTLCOLORSTATIC: {
            // A read-only box keeps the page colour of a document rather than the dialog's grey.
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            // The colour messages return their brush directly from the dialog procedure. A system
            // brush must not be deleted.
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
        }
        case WM_COMMAND:
            // Esc and the close box arrive as IDCANCEL.
            if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
                EndDialog(dlg, LOWORD(wp));
                return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // The edit control does not own a font set by WM_SETFONT, so it is deleted here.
            if (st && st->font) {
                DeleteObject(st->font);
                st->font = nullptr;
            }
            return FALSE;
        default: return FALSE;
    }
}

}  // namespace

UINT windowDpi(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once at run time, so the program still starts where user32 lacks the function.
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpi ? getDpi(hwnd) : 0;
    return dpi ? dpi : 96;
}

void showTextWindow(HINSTANCE instance, HWND owner, const std::string& title, const std::string& text) {
    TextState st;
    st.title = toWide(title);
    st.text = withWindowsLineEnds(toWide(text));
    // A stale owner handle is dropped first: DialogBoxParamW returns 0 rather than -1 for an
    // invalid parent, which would skip the message box below.
    st.owner = owner && IsWindow(owner) ? owner : nullptr;
    if (DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TEXT), st.owner, textProc, reinterpret_cast<LPARAM>(&st)) ==
        -1)
        // Without the template (a resource-less copy) the text still reaches the user.
        MessageBoxW(st.owner, st.text.c_str(), st.title.c_str(), MB_OK);
}

std::string embeddedNotices(HINSTANCE instance) {
    HRSRC res = FindResourceW(instance, L"NOTICES", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL data = res ? LoadResource(instance, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) return {};
    // The length comes from the resource, as its bytes need not end in a zero.
    return std::string(static_cast<const char*>(bytes), SizeofResource(instance, res));
}

}  // namespace velmora::win32
