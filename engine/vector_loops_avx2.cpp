// The row loops for AVX2 (this file alone is compiled for it); run only where the processor has it.
#define VELMORA_LOOPS rg_loops_avx2
#define VELMORA_LOOPS_NAME "AVX2"
#include "engine/vector_loops_body.h"
