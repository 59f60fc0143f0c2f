// What the rasterizer's benches share: the vertices they kick, and the timed drawing with its
// count of fragments.
#pragma once
#include <benchmark/benchmark.h>

#include "runtime/gs/prim.h"
#include "runtime/gs/raster.h"
#include "tests/runtime/gs/vertex.h"

namespace rasterbench {

using gstest::vtx;

// Runs `draw` every iteration on `workers` workers, counts fragments per second and the workers,
// and drops what is still queued after. Answers the fragments drawn.
template <class Draw>
u64 time_fragments(benchmark::State& state, int workers, Draw draw) {
  raster_set_threads(workers);
  const u64 start = raster_fragment_total();
  for (auto _ : state) draw();
  const u64 frags = raster_fragment_total() - start;
  state.counters["frags/s"] = benchmark::Counter(double(frags), benchmark::Counter::kIsRate);
  state.counters["workers"] = workers;
  gs_batch_reset();
  return frags;
}

}  // namespace rasterbench
