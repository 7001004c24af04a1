#include "controls/win32/image_button.h"

#include <windowsx.h>

#include "controls/png/png_resource.h"
#include "controls/win32/visual_styles.h"
#include "imagecore/blend/blend_mode.h"
#include "imagecore/draw/win32/image_draw.h"
#include "imagecore/imageop/image_op.h"
#include "ui/gdi.h"

namespace {

constexpr COLORREF kOutlineDark = RGB(0x3C, 0x3C, 0x3C);
constexpr COLORREF kOutlineGreen = 0x7EB087;

void FlatOutline(HDC dc, int state, const RECT& rect, bool highlighted) {
    const bool framed = state == keButtonHot || state == keButtonPressed || state == keButtonFocused;
    if (framed) {
        const int height = rect.bottom - rect.top;
        for (int row = 1; row < height - 1; ++row) {
            const int grey = 180 + 40 * row / std::max(1, height - 2);
            ui::FillSolidRect(dc, RECT{rect.left + 1, rect.top + row, rect.right - 1, rect.top + row + 1},
                              RGB(grey, grey, grey));
        }
    }
    const bool outlined = framed || highlighted;
    if (!outlined) return;
    const COLORREF colour = (state == keButtonNormal && !framed) ? kOutlineGreen : kOutlineDark;
    ui::Draw3dRect(dc, rect, colour, colour);
}

void Bevel(HDC dc, int state, const RECT& rect) {
    const int l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    ui::CPen dark(CreatePen(PS_SOLID, 1, RGB(0x28, 0x28, 0x28)));
    ui::CPen grey(CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80)));
    ui::CPen white(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
    const bool sunken = state == keButtonPressed || state == keButtonFocused;
    const auto path = [dc](HPEN pen, std::initializer_list<POINT> points) {
        ui::CSelection selected(dc, pen);
        ::Polyline(dc, points.begin(), static_cast<int>(points.size()));
    };
    // Chamfered: each edge stops one pixel before the corner.
    path(sunken ? dark.Get() : white.Get(), {{l, b - 1}, {l, t + 1}, {l + 1, t}, {r, t}});
    path(sunken ? white.Get() : dark.Get(), {{r, t + 1}, {r, b - 1}, {r - 1, b}, {l, b}});
    if (sunken)
        path(grey.Get(), {{l + 1, b - 1}, {l + 1, t + 1}, {r, t + 1}});
    else
        path(grey.Get(), {{r - 1, t + 1}, {r - 1, b - 1}, {l, b - 1}});
}

}  // namespace

CImageButton::CImageButton() { SetButtonThemeUse(true); }

int32_t CImageButton::LoadImage(uint32_t resourceId) { return LoadPngResource(resourceId, picture_); }

void CImageButton::SizeToImage() {
    if (!Handle() || picture_.GetWidth() <= 0 || picture_.GetHeight() <= 0) return;
    SetWindowPos(Handle(), nullptr, 0, 0, picture_.GetWidth() + marginX_, picture_.GetHeight() + marginY_,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void CImageButton::SetTooltip(const std::wstring& text) {
    tooltipText_ = text;
    tooltipEnabled_ = true;
    if (!tooltip_.Handle()) tooltip_.Create(Handle());
}

void CImageButton::OnToolTipTimer() {
    if (!tooltipEnabled_) {
        KillTimer(Handle(), kToolTipTimer);
        timerRunning_ = false;
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT window{};
    GetWindowRect(Handle(), &window);
    POINT clientPoint = cursor;
    ScreenToClient(Handle(), &clientPoint);
    RECT client{};
    GetClientRect(Handle(), &client);
    const bool visible = tooltip_.Handle() && IsWindowVisible(tooltip_.Handle());
    if (visible && !PtInRect(&client, clientPoint)) {
        tooltip_.Hide();
        KillTimer(Handle(), kToolTipTimer);
        timerRunning_ = false;
    } else if (!visible && PtInRect(&window, cursor)) {
        tooltip_.SetText(cursor.x, cursor.y, tooltipText_);
        tooltip_.Show();
    } else if (!visible) {
        KillTimer(Handle(), kToolTipTimer);
        timerRunning_ = false;
    }
    UpdateWindow(Handle());
}

LRESULT CImageButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_MOUSEMOVE:
            if (!timerRunning_) {
                SetTimer(Handle(), kToolTipTimer, kToolTipDelay, nullptr);
                timerRunning_ = true;
            }
            break;
        case WM_TIMER:
            if (wparam == kToolTipTimer) {
                OnToolTipTimer();
                return 0;
            }
            break;
        case WM_KILLFOCUS:
            if (tooltip_.Handle() && IsWindowVisible(tooltip_.Handle())) tooltip_.Hide();
            KillTimer(Handle(), kToolTipTimer);
            timerRunning_ = false;
            break;
        default:
            break;
    }
    return CFlatButton::WindowProc(message, wparam, lparam);
}

void CImageButton::DrawItem(const DRAWITEMSTRUCT& item) {
    if (picture_.GetWidth() <= 0 || picture_.GetHeight() <= 0) {
        CFlatButton::DrawItem(item);
        return;
    }
    const ButtonFlags flags = Flags(item);
    const EButtonState state = ImageButtonState(flags);
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;

    ui::CMemoryDC memory(item.hDC);
    ui::CBitmap bitmap(CreateCompatibleBitmap(item.hDC, width, height));
    {
        ui::CSelection selected(memory.Get(), bitmap.Get());
        // The button sits on the parent's own background.
        POINT position{0, 0};
        MapWindowPoints(Handle(), GetParent(Handle()), &position, 1);
        POINT previous{};
        SetViewportOrgEx(memory.Get(), -position.x, -position.y, &previous);
        SendMessageW(GetParent(Handle()), WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.Get()), 0);
        SetViewportOrgEx(memory.Get(), previous.x, previous.y, nullptr);

        if (frameStyle_ == keFramePushButton || frameStyle_ == keFramePushAlternate)
            DrawButtonBackground(memory.Get(), state, item.rcItem, false);
        else if (frameStyle_ == keFrameFlat && state != keButtonHot)
            FlatOutline(memory.Get(), state, item.rcItem, flags.focused);
        else if (frameStyle_ == keFrameBevel)
            Bevel(memory.Get(), state, item.rcItem);
    }
    // The bitmap is read while no context holds it, and then drawn over.
    DrawPicture(memory.Get(), bitmap.Get(), IntRect{0, 0, width, height}, state);
    ui::CSelection selected(memory.Get(), bitmap.Get());
    // Over the picture, which covers most of a button sized to it.
    const bool pushFace = frameStyle_ == keFramePushButton || frameStyle_ == keFramePushAlternate;
    if (pushFace && ShowsFocusCue(item)) DrawButtonFocus(memory.Get(), item.rcItem);
    BitBlt(item.hDC, 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
}

void CImageButton::DrawPicture(HDC memory, HBITMAP bitmap, const IntRect& client, EButtonState state) {
    CImageBuffer captured;
    if (CreateFromHBITMAP(captured, bitmap).GetCode() != 0) return;
    // An opaque surface: the memory bitmap's alpha bytes are nothing but zeros, and blending onto
    // a transparent surface would put the picture's opacity into alpha alone.
    CImageBuffer surface;
    if (surface.Create(client.Width(), client.Height(), keFormatBGR).GetCode() != 0) return;
    if (!CopyImage(surface, captured)) return;

    const ImageBlend blend = ChooseImageBlend(state, frameStyle_);
    CImageBuffer& picture = blend.useAlternate ? alternate_ : picture_;
    if (picture.GetWidth() > 0 && picture.GetHeight() > 0) {
        IntRect place = ImagePlace(client, picture.GetWidth(), picture.GetHeight(), state, frameStyle_);
        IntRect source{0, 0, picture.GetWidth(), picture.GetHeight()};
        // Only the part of the picture that lies on the button.
        if (place.left < 0) source.left -= place.left, place.left = 0;
        if (place.top < 0) source.top -= place.top, place.top = 0;
        if (place.right > client.right) source.right -= place.right - client.right, place.right = client.right;
        if (place.bottom > client.bottom) source.bottom -= place.bottom - client.bottom, place.bottom = client.bottom;
        if (!place.IsEmpty()) {
            CRowBlendOrv op(static_cast<EBlendMode>(blend.blendMode));
            op.opacity = blend.opacity;
            ApplyRowOp(op, surface, &picture, &place, &source, nullptr);
        }
    }
    ui::CSelection selected(memory, bitmap);
    Draw(surface, memory, 0, 0, 0, 0, 0, 0, 0, 0);
}
