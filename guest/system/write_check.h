// What a check pass over game data finds that the set-up after it will write, and the values it
// trusts (the counts, kinds and tags that the set-up's walks follow): the set-up runs as checked
// only when no two of its writes meet and no trusted value lies where it writes. Host-side state
// of one check pass; byte ranges are guest addresses or file offsets, as the pass counts them.
#pragma once
#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/core/types.h"

namespace guest {

class WriteCheck {
 public:
  enum class Fault { NONE, OVERLAP, TRUSTED_WRITTEN };

  void clear() {
    writes_.clear();
    trusted_.clear();
  }
  void writes(u64 at, u64 bytes) {
    if (bytes != 0) writes_.emplace_back(at, at + bytes);
  }
  void trusted(u64 at, u64 bytes) {
    if (bytes != 0) trusted_.emplace_back(at, at + bytes);
  }
  // After the walk: the first fault, and in `*where` the later write's start or the trusted
  // value's.
  Fault settle(u64* where) {
    std::sort(writes_.begin(), writes_.end());
    for (size_t i = 1; i < writes_.size(); ++i)
      if (writes_[i].first < writes_[i - 1].second) {
        *where = writes_[i].first;
        return Fault::OVERLAP;
      }
    for (const auto& [lo, hi] : trusted_) {
      // The writes are disjoint and sorted: only the last one starting below hi can meet it.
      const auto after =
          std::lower_bound(writes_.begin(), writes_.end(), std::pair<u64, u64>(hi, 0));
      if (after != writes_.begin() && std::prev(after)->second > lo) {
        *where = lo;
        return Fault::TRUSTED_WRITTEN;
      }
    }
    return Fault::NONE;
  }

 private:
  std::vector<std::pair<u64, u64>> writes_, trusted_;
};

}  // namespace guest
