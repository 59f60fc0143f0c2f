// Small statistics the benchmarks report over rounds or frames.
#pragma once
#include <algorithm>
#include <vector>

namespace bench {

// The middle value (the upper of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace bench
