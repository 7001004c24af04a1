#include "controls/win32/graph.h"

#include <algorithm>
#include <cmath>

#include "controls/skin/skin_manager.h"
#include "controls/win32/dib32_draw.h"

namespace {

constexpr char kGraphSkin[] = "CSGraphCtrlSkin";

}  // namespace

double GraphCurve(int32_t kind, double u, double t) {
    if (kind == keCurveGaussian) return std::exp(-0.05 * u * u) * (0.8 * t + 0.2);
    return 1.0 / (1.0 + std::exp(-(10.0 * std::pow(t * 5.0 / 6.0, 3.5) + 0.2) * u));
}

CSGraphCtrl::CSGraphCtrl() {
    CSkinManager::Instance().ResetToBuiltIn();
    CSkinManager::Instance().RegisterComponent(kGraphSkin);
    fixedWidth_ = true;
    fixedHeight_ = true;
    drawFocusRect_ = false;
}

const CSGraphCtrlSkin* CSGraphCtrl::Skin() const {
    return dynamic_cast<const CSGraphCtrlSkin*>(CSkinManager::Instance().GetComponent(kGraphSkin));
}

ControlSize CSGraphCtrl::GetPreferredSize() {
    const CSGraphCtrlSkin* skin = Skin();
    if (!skin || !skin->IsLoaded()) {
        RECT client{};
        if (Handle()) GetClientRect(Handle(), &client);
        return {client.right, client.bottom};
    }
    return {std::max(skin->Background(0).width, skin->Background(1).width),
            std::max(skin->Background(0).height, skin->Background(1).height)};
}

void CSGraphCtrl::DrawCurve(CDib32& buffer) {
    const int32_t width = buffer.Width();
    const int32_t height = buffer.Height();
    for (double y : {height / 2.0, 6.0, height - 7.0}) buffer.DrawLineAA(0, y, width - 1, y, line_, true, 0.5);
    buffer.DrawLineAA(width / 2.0, 0, width / 2.0, height - 1, line_, true, 0.5);
    const double range = GetMaximum() - GetMinimum();
    const double t = range != 0 ? (GetValue() - GetMinimum()) / range : 0.0;
    const auto at = [&](int32_t x) { return height - 7.0 - (height - 13) * GraphCurve(kind_, x - width / 2.0, t); };
    for (int32_t x = 0; x + 1 < width; ++x) buffer.DrawLineAA(x, at(x), x + 1, at(x + 1), line_, false, 1.0);
}

void CSGraphCtrl::Draw(HDC dc) {
    const ControlSize size = GetPreferredSize();
    RECT clip{};
    GetClipBox(dc, &clip);
    CDib32 background;
    background.Allocate(size.width, size.height, 0, 0);
    const CSGraphCtrlSkin* skin = Skin();
    if (skin && !skin->Background(0).IsEmpty()) {
        background.PutImage(skin->Background(0), {0, 0, size.width, size.height}, kePutCopy);
        background.SwapRedBlue();
    } else {
        background.Fill(BufferColour(Background()));
    }
    buffer_.Allocate(size.width, size.height, 0, 0);
    CDib32::Composite(buffer_, {clip.left, clip.top, clip.right, clip.bottom}, BufferColour(GetSysColor(COLOR_BTNFACE)),
                      ArtOpacity(GetVisualState()), false, {&background});
    DrawCurve(buffer_);
    DrawDib32(buffer_, dc);
}
