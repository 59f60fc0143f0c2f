// The levels the sweeps go over, kept in one place: each a name and how to make its machine (the
// level fixture's variant). A level's files are whatever its fixture writes below the data root,
// so content added to a fixture is swept as it is. The sweep takes every one; a file the same as
// an earlier level's is swept in the earlier level only.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "tests/sweep/swept_level.h"

namespace sweep {

struct SweepLevel {
  const char* name;
  std::function<std::unique_ptr<SweptLevel>()> make;
};

const std::vector<SweepLevel>& sweep_levels();

}  // namespace sweep
