#include "controls/win32/caption_font.h"

ui::CFont MakeCaptionFont(int escapement) {
    return ui::CFont(CreateFontW(-11, 0, escapement, escapement, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                  OUT_STRING_PRECIS, CLIP_STROKE_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                                  L"Verdana"));
}
