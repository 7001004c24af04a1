// Inputs of the host-record fuzz target kept under tests/data/fuzz/host_record/ (seeds, and the
// records that once broke the filter), replayed on every build.
#include "tests/fuzz/kept_inputs.h"

TEST(HostRecordFuzzCases, EveryKeptInputRunsCleanly) { test::ReplayKeptInputs("host_record"); }
