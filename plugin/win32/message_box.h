// The ownerless message box with an OK button that the filter shows the user.
#pragma once

#include <string_view>

void ShowOwnerlessMessageBox(std::string_view text, std::string_view caption);
