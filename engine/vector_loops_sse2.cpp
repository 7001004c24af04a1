// The row loops for SSE2, the instruction set every processor the module runs on has.
#define VELMORA_LOOPS rg_loops_sse2
#define VELMORA_LOOPS_NAME "SSE2"
#include "engine/vector_loops_body.h"
