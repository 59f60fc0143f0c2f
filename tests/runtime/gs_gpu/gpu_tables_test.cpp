#include "tests/runtime/gs_gpu/gpu_fixture.h"
