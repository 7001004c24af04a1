#include "framework/dialogs/about_box.h"

#if !defined(_WIN32)
void ShowAboutBox() {}
#endif
