#include "framework/dialogs/about_box.h"

// Without Windows there is no box to show.
void ShowAboutBox() {}
