// Inputs that once broke rg_apply under the fuzzer, replayed on every build.
#include "tests/fuzz/kept_inputs.h"

TEST(EngineFuzzCases, EveryKeptInputRunsCleanly) { test::ReplayKeptInputs("engine_apply"); }
