// The six settings the noise filter's panel shows are the filter's settings record; the table, the
// rules on their values and their road to and from the command's parameters 2 to 7 are in
// plugin/filter_settings.h.
#pragma once

#include "plugin/filter_settings.h"

using PanelSettings = FilterSettings;
