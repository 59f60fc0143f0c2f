// The draw-type registry of the render lists as the engine start-up brings it up (the types'
// name texts are game data, planted here), batch sets bound to it, and a reader of the nodes the
// world's submissions queued in the frame's draw lists.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "guest/render_lists/render_lists.h"
#include "runtime/core/guest.h"

namespace world_draw_test {

inline void bring_up_draw_types(GuestContext& c) {
  auto text = [](u32 at, const std::string& s) { mem_write_block(at, s.c_str(), s.size() + 1); };
  text(guest::DTYPE_DEFAULT_NAME, "unused");
  for (u32 a = 0x3817e0; a <= 0x381c90; a += 8) text(a, "t" + std::to_string(a & 0xfff));
  guest::dtype_registry_init(c);
  guest::dtype_register_all(c);
}

// A batch set of `kind` at `at` with one batch per draw-type id at `batches` (right after it
// when 0), each batch's owner word naming the set and its data word `data`, bound to the
// registry as the draw resource binding does (owner set 0).
inline u32 batch_set(GuestContext& c, u32 at, s8 kind, std::initializer_list<u16> types,
                     u32 data = 0, u32 batches = 0) {
  using namespace guest;
  if (batches == 0) batches = at + DBS_BYTES;
  for (u32 k = 0; k < DBS_BYTES; k += 4) mem_store32(at + k, 0);
  for (u32 k = 0; k < DB_BYTES * u32(types.size()); k += 4) mem_store32(batches + k, 0);
  mem_store8(at + DBS_KIND, u8(kind));
  mem_store32(at + DBS_COUNT, u32(types.size()));
  mem_store32(at + DBS_BATCHES, batches);
  u32 b = batches;
  for (u16 type : types) {
    mem_store32(b + DB_OWNER, at);
    mem_store16(b + DB_TYPE, type);
    mem_store32(b + DB_DATA, data);
    b += DB_BYTES;
  }
  dtype_bind_records(c, at, 0);
  return at;
}
inline u32 batch_of(u32 set, u32 i = 0) { return set + guest::DBS_BYTES + guest::DB_BYTES * i; }

// A node of the frame's draw lists, in the order the draw types queued them.
struct Queued {
  u32 set, flags, view, owner;
  s32 slot;  // the view slot current when it was queued
  bool operator==(const Queued&) const = default;
};
inline std::vector<Queued> queued() {
  using namespace guest;
  std::vector<Queued> out;
  for (u32 i = 0; i < mem_load32(DTYPE_NODE_COUNT); ++i) {
    const u32 n = DTYPE_NODES + DN_BYTES * i;
    out.push_back({mem_load32(mem_load32(n + DN_BATCH) + DB_OWNER), mem_load8(n + DN_FLAGS),
                   mem_load32(n + DN_VIEW), mem_load32(n + DN_OWNER),
                   s32(s16(mem_load16(n + DN_TICK)))});
  }
  return out;
}
// The sets of the queued nodes.
inline std::vector<u32> queued_sets() {
  std::vector<u32> out;
  for (const Queued& q : queued()) out.push_back(q.set);
  return out;
}
// The frame start of the draw types: the frame's queued nodes forgotten.
inline void clear_queued(GuestContext& c) { guest::dtype_frame_begin(c); }

}  // namespace world_draw_test
