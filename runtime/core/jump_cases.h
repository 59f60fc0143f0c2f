// Jump tables whose cases are known only by the order of their code in the function.
#pragma once
#include "runtime/core/types.h"

// A jump table's case address placed by its rank among the table's distinct case addresses
// inside the function [entry, end), where only the order of the cases' code is known: the case
// word of `index` in a `count`-word table gives 0 for the lowest such address; -1 when the word
// leads outside the function.
s32 jump_case_rank(u32 table, u32 count, u32 index, u32 entry, u32 end);
