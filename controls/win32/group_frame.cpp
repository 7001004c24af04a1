#include "controls/win32/group_frame.h"

#include <algorithm>

#include "controls/win32/caption_font.h"
#include "ui/gdi.h"

namespace {

constexpr int kVerticalEscapement = 900;

}  // namespace

GroupFrameStyle DefaultGroupFrameStyle() {
    GroupFrameStyle style;
    style.fill = GetSysColor(COLOR_BTNFACE);
    style.line = GroupFrameLineColour(GetSysColor(COLOR_BTNSHADOW));
    return style;
}

void PaintGroupFrame(HDC dc, const IntRect& client, const GroupFrameStyle& style, const std::wstring& caption) {
    const bool vertical = style.orientation == keCaptionLeftBottom || style.orientation == keCaptionLeftTop;
    const ui::CFont font = MakeCaptionFont(vertical ? kVerticalEscapement : 0);
    ui::CSelection selectedFont(dc, font.Get());
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    const GroupFrameDrawing drawing =
        ComputeGroupFrame(client, style.radius, style.line, style.fill, style.orientation, extent.cx, extent.cy);

    {
        ui::CPen pen(CreatePen(PS_SOLID, 1, style.line));
        ui::CSelection selectedPen(dc, pen.Get());
        for (const FrameLine& line : drawing.lines) {
            MoveToEx(dc, line.x0, line.y0, nullptr);
            LineTo(dc, line.x1, line.y1);
        }
    }
    for (const FramePixel& pixel : drawing.corners) SetPixelV(dc, pixel.x, pixel.y, pixel.colour);

    const IntRect& box = drawing.captionBox;
    ui::FillSolidRect(dc, RECT{box.left, box.top, box.right, box.bottom}, style.fill);
    SetBkMode(dc, TRANSPARENT);
    const int y = vertical ? box.bottom - 2 : box.top;
    TextOutW(dc, box.left, y, caption.c_str(), static_cast<int>(caption.size()));
}

bool CGroupFrame::Attach(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return false;
    const int length = GetWindowTextLengthW(item);
    caption_.assign(static_cast<std::size_t>(std::max(0, length)) + 1, L'\0');
    caption_.resize(static_cast<std::size_t>(GetWindowTextW(item, caption_.data(), length + 1)));
    SetWindowTextW(item, L"");
    return Subclass(item);
}

LRESULT CGroupFrame::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SYSCOLORCHANGE:
            style_.fill = GetSysColor(COLOR_BTNFACE);
            style_.line = GetSysColor(COLOR_BTNSHADOW);
            return Default();
        case WM_PAINT: {
            ui::CPaintDC paint(Handle());
            RECT client{};
            GetClientRect(Handle(), &client);
            PaintGroupFrame(paint.Get(), IntRect{client.left, client.top, client.right, client.bottom}, style_,
                            caption_);
            return 0;
        }
        default:
            return CWindow::WindowProc(message, wparam, lparam);
    }
}
