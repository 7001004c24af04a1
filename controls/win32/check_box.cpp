#include "controls/win32/check_box.h"

#include "controls/checkbox/check_box_layout.h"
#include "controls/skin/skin_manager.h"
#include "controls/win32/dib32_draw.h"

namespace {

constexpr char kCheckBoxSkin[] = "CSCheckBoxCtrlSkin";

struct CheckBoxBuffers {
    CDib32 box;
    CDib32 mark;
    CDib32 composition;
};
CheckBoxBuffers& Buffers() {
    static CheckBoxBuffers buffers;
    return buffers;
}

}  // namespace

CSCheckBoxCtrl::CSCheckBoxCtrl() {
    CSkinManager::Instance().ResetToBuiltIn();
    CSkinManager::Instance().RegisterComponent(kCheckBoxSkin);
    fixedWidth_ = true;
}

const CSCheckBoxCtrlSkin* CSCheckBoxCtrl::Skin() const {
    return dynamic_cast<const CSCheckBoxCtrlSkin*>(CSkinManager::Instance().GetComponent(kCheckBoxSkin));
}

ControlSize CSCheckBoxCtrl::GetPreferredSize() {
    const CSCheckBoxCtrlSkin* skin = Skin();
    imageRect_ = skin ? CheckBoxImageRect(*skin) : IntRect{};
    return CheckBoxPreferredSize(imageRect_, CaptionExtent());
}

void CSCheckBoxCtrl::Draw(HDC dc) {
    RECT client{}, clip{};
    GetClientRect(Handle(), &client);
    GetClipBox(dc, &clip);
    const CheckBoxLayout layout = LayoutCheckBox({client.left, client.top, client.right, client.bottom}, CaptionExtent());
    focusRect_ = {layout.focus.left, layout.focus.top, layout.focus.right, layout.focus.bottom};
    const ui::CBrush background(CreateSolidBrush(Background()));
    FillRect(dc, &client, background.Get());

    const EVisualState state = GetVisualState();
    if (const CSCheckBoxCtrlSkin* skin = Skin()) {
        const CSCheckBoxCtrlSkin::State& art = skin->GetState(CheckBoxArt(state, pressed_));
        CheckBoxBuffers& buffers = Buffers();
        buffers.box.Allocate(art.box.width, art.box.height, 0, 0);
        buffers.box.PutImage(art.box, {0, 0, art.box.width, art.box.height}, kePutCopy);
        buffers.box.SwapRedBlue();
        buffers.mark.Allocate(art.mark.width, art.mark.height, art.markX, art.markY);
        buffers.mark.PutImage(art.mark, {0, 0, art.mark.width, art.mark.height}, kePutCopy);
        buffers.mark.SwapRedBlue();
        buffers.composition.Allocate(imageRect_.Width(), imageRect_.Height(), 0, 0);
        const IntRect area{clip.left, clip.top, clip.right, clip.bottom};
        const double opacity = ArtOpacity(state);
        if (checked_) {
            CDib32::Composite(buffers.composition, area, BufferColour(Background()), opacity, false, {&buffers.mark, &buffers.box});
        } else {
            CDib32::Composite(buffers.composition, area, BufferColour(Background()), opacity, false, {&buffers.box});
        }
        DrawDib32(buffers.composition, dc);
    }

    ui::CSelection font(dc, CaptionFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, state == keVisualDisabled ? GetSysColor(COLOR_BTNSHADOW) : RGB(0, 0, 0));
    TextOutW(dc, layout.caption.left, layout.caption.top, Caption().c_str(), static_cast<int>(Caption().size()));
}

void CSCheckBoxCtrl::Toggle() {
    checked_ = !checked_;
    Redraw();
    Notify();
}

LRESULT CSCheckBoxCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!IsWindowEnabled()) return Default();
            SetCapture(Handle());
            SetFocus(Handle());
            pressed_ = true;
            Redraw();
            return Default();
        case WM_LBUTTONUP:
            if (!IsWindowEnabled()) return Default();
            if (GetCapture() == Handle()) ReleaseCapture();
            pressed_ = false;
            if (IsCursorOver()) {
                Toggle();
            } else {
                Redraw();
            }
            return Default();
        case WM_KEYDOWN:
            if (!IsWindowEnabled()) return Default();
            if (wparam == VK_SPACE) {
                Toggle();
                return Default();
            }
            PostMessageW(GetParent(Handle()), WM_KEYDOWN, wparam, lparam & 0xFFFF);
            return 0;
        default:
            return CSSkinCtrl::WindowProc(message, wparam, lparam);
    }
}
