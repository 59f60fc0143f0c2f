// Test seam: host functions that ps2_call reaches at a guest address before the generated table
// is consulted. Production never registers any; the table itself stays immutable.
#pragma once
#include <functional>

#include "runtime/core/types.h"

struct GuestContext;

void guest_function_override(u32 address, std::function<void(GuestContext&)> fn);
void guest_function_overrides_clear();
