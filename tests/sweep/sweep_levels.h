// The levels the sweeps go over, kept in one place: each a name and how to make its machine (the
// level fixture's variant). A level's files are whatever its fixture writes below the data root,
// so content added to a fixture is swept as it is. The whole sweep takes the drawn level, plain
// and with a drawn shot; each level of more content is swept by its name (its sweep takes about
// as long as theirs).
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "tests/sweep/swept_level.h"

namespace sweep {

struct SweepLevel {
  const char* name;
  std::function<std::unique_ptr<SweptLevel>()> make;
  // In the whole sweep (and its sample) when no level is named; the others are swept by name.
  bool whole = false;
};

const std::vector<SweepLevel>& sweep_levels();

}  // namespace sweep
