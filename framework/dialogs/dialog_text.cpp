#include "framework/dialogs/dialog_text.h"

#include <cmath>

std::wstring ZoomPercentText(double zoom) {
    return std::to_wstring(static_cast<int>(std::trunc(zoom * 100))) + L"%";
}

std::wstring ZoomTitleText(std::wstring_view title, double zoom) {
    return std::wstring(title) + L" [" + ZoomPercentText(zoom) + L"]";
}
