#include "framework/dialogs/dialog_order.h"

#include <algorithm>

IntRect CentredOnOwner(const IntRect& owner, IntSize size, const IntRect& workArea) {
    int32_t left = owner.left + (owner.Width() - size.width) / 2;
    int32_t top = owner.top + (owner.Height() - size.height) / 2;
    left = std::max(std::min(left, workArea.right - size.width), workArea.left);
    top = std::max(std::min(top, workArea.bottom - size.height), workArea.top);
    return IntRect{left, top, left + size.width, top + size.height};
}
