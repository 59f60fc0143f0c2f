// A keyed resource directory planted for callers' tests: the image named by the directory word
// of a slot, with one record pointer per record and the records after the pointers, each with
// its (key, value) items, each value the object the directory made for its entry. Records are
// given in key order, as the lookup's binary search needs.
#pragma once
#include <tuple>
#include <utility>
#include <vector>

#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "tests/support/pack_file_notes.h"

namespace keyed_test {

using KeyedItems = std::vector<std::pair<s32, u32>>;
using KeyedRecord = std::tuple<s32, s32, KeyedItems>;  // key1, key2, items

// Plants the directory of `slot` at `image`; returns the first record.
inline u32 plant_keyed_directory(u32 slot, u32 image, const std::vector<KeyedRecord>& records) {
  using namespace guest;
  mem_store32(startup::KEY_DIRS + 4 * slot, image);
  mem_store32(image + KIMAGE_COUNT, u32(records.size()));
  const u32 first = image + KIMAGE_RECORDS + 4 * u32(records.size());
  u32 r = first, i = 0;
  for (const auto& [k1, k2, items] : records) {
    mem_store32(image + KIMAGE_RECORDS + 4 * i++, r);
    mem_store32(r + KRECORD_KEY1, u32(k1));
    mem_store32(r + KRECORD_KEY2, u32(k2));
    mem_store32(r + KRECORD_COUNT, u32(items.size()));
    for (u32 k = 0; k < items.size(); ++k) {
      const u32 item = r + KRECORD_ITEMS + KITEM_BYTES * k;
      for (u32 w = 0; w < KITEM_BYTES; w += 4) mem_store32(item + w, 0);
      mem_store32(item + KITEM_KIND, u32(items[k].first));
      mem_store32(item + KITEM_VALUE, items[k].second);
      test::note_entry_value(u32(items[k].first), items[k].second);
    }
    r += KRECORD_ITEMS + KITEM_BYTES * u32(items.size());
  }
  return first;
}

}  // namespace keyed_test
