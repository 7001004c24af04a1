// The About selector's box: four centred lines from the module's version block (version_block.h),
// or the fallback lines where it has none, shown modally without an owner until a click or Escape.
// On systems without windows it shows nothing.
#pragma once

void ShowAboutBox();
