// The kind objects' tables of virtual operations as the game's executable holds them, for the
// tests that reach the family through them. The KindObject (0x394500), Kind0Object (0x3943f0)
// and Kind3Object (0x394570) tables hold, in the slots the documents give the family's
// operations, words of the family's code (0x188000 to 0x18d000) that no registration knows, and
// the documented entries where the documents give them; each class keeps its base's word in the
// slots it does not replace. The kind-4 (0x3972f0) and kind-8 (0x3973d0) tables are kind 3's and
// kind 0's words with their own operations' entries (0x2c2000 to 0x2c5000).
//
// What no document gives is the test's choice: the update's slot (the documents name it only by
// what it holds); the words of the four slots of the object's life (its end +8, its messages
// +32, entering +36 and leaving +40 the world), which the documents leave unsettled, and of the
// release and fixing that other classes call (+72, +80), which lie in the family's own code
// here, between its first and last documented entries; and the
// words of the slots whose operations no document names or places, which the caller plants as
// stand-ins before `plant` writes the other words over them.
#pragma once
#include <utility>
#include <vector>

#include "guest/kind_objects/kind_objects.h"
#include "guest/script_types_4/st53.h"
#include "runtime/core/memory.h"

namespace kind_tables {

// The executable's code the words lie in, as the loader would record it for these tests.
constexpr u32 CODE_BEGIN = 0x188000, CODE_END = 0x18d000;
constexpr u32 KIND48_CODE_BEGIN = 0x2c2000, KIND48_CODE_END = 0x2c5000;

// The planted tables hold the per-frame update at +88, a slot no document gives anything else;
// their slots run from +0 to +116.
constexpr u32 UPDATE_SLOT = 88, TABLE_BYTES = 120;

// The documented entries the tables hold.
constexpr u32 K3_LAUNCH = 0x18bfa0, K3_COLLIDE = 0x18c900, K3_FLY = 0x18cb10, K3_UPDATE = 0x18bdb0;
constexpr u32 K4_UPDATE = 0x2c2750, K4_LAUNCH = 0x2c2980, K4_COLLIDE = 0x2c2d00, K4_FLY = 0x2c2d90;
constexpr u32 K8_INIT = 0x2c4690, K8_COLLIDE = 0x2c46e0, K8_FLY = 0x2c4800;

// The words of the operations the documents place without an entry: (slot, word).
using Words = std::vector<std::pair<u32, u32>>;
inline Words kind_object_words() {
  using namespace guest;
  return {{KOB_SLOT_INIT, 0x189300},
          {KOB_SLOT_IMPACT, 0x18a300},
          {KOB_SLOT_DRAW_MATRIX, 0x189f00},
          {UPDATE_SLOT, 0x18a000}};
}
// The family's first and last documented entries: the words of its own code lie between them.
constexpr u32 FAMILY_FIRST = 0x188950, FAMILY_LAST = 0x18cb10;
inline Words lifecycle_words() { return {{8, 0x189400}, {32, 0x189480}, {36, 0x189500}, {40, 0x189580}}; }
// The release of an attached object (+72, which a large object's release command calls) and the
// fixing to a struck object (+80, a large object's strike): the base's words, which kinds 0 and 3
// keep.
inline Words attach_words() {
  using namespace guest;
  return {{KOB_SLOT_RELEASE_ATTACHED, 0x189600}, {KOB_SLOT_STICK, 0x189680}};
}
inline Words kind0_words() {
  using namespace guest;
  return {{KOB_SLOT_INIT, 0x189380},    {KOB_SLOT_DEFLECT, 0x188d00},
          {KOB_SLOT_IMPACT, 0x188c80},  {KOB_SLOT_START, 0x188c00},
          {KOB_SLOT_COLLIDE, 0x188e00}, {KOB_SLOT_FLY, 0x188e80},
          {KOB_SLOT_DRAW_MATRIX, 0x188f00}, {K0_SLOT_ON_HIT, 0x188f80}};
}
inline Words kind3_words() {
  using namespace guest;
  return {{KOB_SLOT_DEFLECT, 0x18c000}, {KOB_SLOT_DRAW_MATRIX, 0x18c080},
          {K3_SLOT_ON_HEAD_HIT, 0x18c100}, {K3_SLOT_DEFLECT_TAIL, 0x18c180},
          {K3_SLOT_ON_TAIL_HIT, 0x18c200}};
}
// Every word above (none is a registered entry; the tests check it before binding).
inline std::vector<u32> unregistered_words() {
  std::vector<u32> out;
  for (const Words& w : {kind_object_words(), kind0_words(), kind3_words(), lifecycle_words(), attach_words()})
    for (auto [slot, word] : w) out.push_back(word);
  return out;
}

inline void put(u32 table, const Words& words) {
  for (auto [slot, word] : words) mem_store32(table + slot, word);
}
inline u32 held(u32 table, u32 slot) { return mem_load32(table + slot); }

// Writes the family's words over what the caller planted, then the kind-4 and kind-8 tables.
inline void plant() {
  using namespace guest;
  put(KOB_VTABLE_ADDRESS, kind_object_words());
  put(KOB_VTABLE_ADDRESS, lifecycle_words());
  put(KOB_VTABLE_ADDRESS, attach_words());
  // Kinds 0 and 3 keep the base's operations of the object's life and of fixing and release.
  for (u32 table : {KOB0_VTABLE_ADDRESS, KOB3_VTABLE_ADDRESS}) {
    put(table, lifecycle_words());
    put(table, attach_words());
  }
  // Kind 0 keeps the base's update; kind 3 the base's initialiser and impact.
  put(KOB0_VTABLE_ADDRESS, kind0_words());
  put(KOB0_VTABLE_ADDRESS, {{UPDATE_SLOT, held(KOB_VTABLE_ADDRESS, UPDATE_SLOT)}});
  put(KOB3_VTABLE_ADDRESS, kind3_words());
  put(KOB3_VTABLE_ADDRESS, {{KOB_SLOT_INIT, held(KOB_VTABLE_ADDRESS, KOB_SLOT_INIT)},
                            {KOB_SLOT_IMPACT, held(KOB_VTABLE_ADDRESS, KOB_SLOT_IMPACT)},
                            {KOB_SLOT_START, K3_LAUNCH},
                            {KOB_SLOT_COLLIDE, K3_COLLIDE},
                            {KOB_SLOT_FLY, K3_FLY},
                            {UPDATE_SLOT, K3_UPDATE}});
  for (u32 s = 0; s < TABLE_BYTES; s += 4) {
    mem_store32(KOBJ4_VTABLE + s, held(KOB3_VTABLE_ADDRESS, s));
    mem_store32(KOBJ8_VTABLE + s, held(KOB0_VTABLE_ADDRESS, s));
  }
  put(KOBJ4_VTABLE, {{KOB_SLOT_START, K4_LAUNCH},
                     {KOB_SLOT_COLLIDE, K4_COLLIDE},
                     {KOB_SLOT_FLY, K4_FLY},
                     {UPDATE_SLOT, K4_UPDATE}});
  put(KOBJ8_VTABLE, {{KOB_SLOT_INIT, K8_INIT}, {KOB_SLOT_COLLIDE, K8_COLLIDE}, {KOB_SLOT_FLY, K8_FLY}});
}

}  // namespace kind_tables
