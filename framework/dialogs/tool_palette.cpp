#include "framework/dialogs/tool_palette.h"

int32_t CToolPaletteState::Click(int32_t control) {
    for (std::size_t tool = 0; tool < kPaletteTools.size(); ++tool)
        if (kPaletteTools[tool].control == control) {
            checked_ = tool;
            return kPaletteTools[tool].command;
        }
    return 0;
}
