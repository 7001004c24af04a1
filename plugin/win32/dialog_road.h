// The filter's run with the dialog: the main filter dialog over the host's window around the
// filter's settings panel. On OK the command's parameters are
// saved and the working image holds the final result; anything else leaves the host's image alone.
// A final pass that could not run for lack of memory throws CJException 102, which the host hears
// as its out-of-memory answer.
#pragma once

#include "plugin/noise_filter_app.h"

bool RunNoiseFilterDialog(CNoiseFilterApp& app);
