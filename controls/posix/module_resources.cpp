#include "controls/resources/module_resources.h"

// A program outside Windows carries no resource section.
ResourceBytes FindOwnModuleResource(std::string_view, const ResourceName&) { return {}; }
