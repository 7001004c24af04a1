#include "controls/win32/gdi_objects.h"

namespace controls {

UniqueFont MakeCaptionFont(int escapement) {
    return UniqueFont(CreateFontW(-11, 0, escapement, escapement, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                  OUT_STRING_PRECIS, CLIP_STROKE_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                                  L"Verdana"));
}

}  // namespace controls
