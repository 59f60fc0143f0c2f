// The attachment pool: 32 fixed 128-byte slots, each owned by a node that sits on the free or the
// active list. An attachment is built in a free slot by kind, started on a target, updated and
// drawn every frame, and released (its finish first) at the end of the update that finds its
// finished flag set; a start with all slots taken evicts the attachment that started first.
// Beside it: the attachment base class and the sound request that the attachment classes use.
#include <iterator>

#include "guest/math/math.h"
#include "guest/script_types_3/attachers.h"
#include "guest/script_types_5/effect_attacher.h"
#include "guest/sound/sound.h"
#include "guest/startup/attacher_tasks_private.h"
#include "guest/system/system.h"

namespace guest {

using namespace startup;

namespace attacher_pool_detail {

constexpr u32 AP_LIST_COUNT = 0, AP_LIST_HEAD = 4, AP_LIST_TAIL = 8;
constexpr u32 AP_NODE_NEXT = 4;
constexpr u32 AP_SLOT_LIMIT = 32;
constexpr f32 AP_NO_START_TIME = 999999.0f;

inline u32 ap_first_active() { return mem_load32(ATT_ACTIVE + AP_LIST_HEAD); }
inline u32 ap_next(u32 node) { return mem_load32(node + AP_NODE_NEXT); }

void ap_clear_list(u32 list) {
  mem_store32(list + AP_LIST_COUNT, 0);
  mem_store32(list + AP_LIST_HEAD, 0);
  mem_store32(list + AP_LIST_TAIL, 0);
}

void ap_add_live(s32 delta) { mem_store32(G_ATT_LIVE, u32(s32(mem_load32(G_ATT_LIVE)) + delta)); }

s32 ap_kind(GuestContext& c, u32 attacher) { return cxx_vcall<s32>(c, attacher, ATT_SLOT_KIND); }

// The case of the construction switch that a kind-table word names; -1 for any other address.
s32 ap_case_index(u32 word) {
  for (u32 i = 0; i < std::size(ATT_CASES); ++i)
    if (ATT_CASES[i] == word) return s32(i);
  return -1;
}

// The construction blocks of the switch, in address order: each builds its class in `memory`.
void ap_construct_block(GuestContext& c, s32 block, u32 memory, u32 kind) {
  switch (block) {
    case 0: effatt_ctor(c, memory, s32(kind)); break;
    case 1: aua_construct(c, memory, kind); break;
    case 2: fva_construct(c, memory, kind); break;
    case 3: asa_construct(c, memory, kind); break;
    case 4: rna_construct(c, memory, kind); break;
    case 5: fvt_construct(c, memory, kind); break;
    case 6: csa_construct(c, memory, kind); break;
    case 7: rna_construct(c, memory, kind); break;
    case 8: tva_construct(c, memory, kind); break;
    case 9: psa_construct(c, memory, kind); break;
    default: break;
  }
}

}  // namespace attacher_pool_detail

using namespace attacher_pool_detail;

// ---- the pool ----

void game_attacher_pool_init(GuestContext& c) {
  game_attacher_pool_reset(c);
  for (u32 i = 0; i < ATT_SLOT_COUNT; ++i)
    game_attacher_pool_add_slot(c, ATT_SLOTS + ATT_SLOT_BYTES * i);
  mem_store8(G_ATT_READY, 1);
}
GUEST_FUNCTION(game_attacher_pool_init, 0x19a210)

void game_attacher_pool_reset(GuestContext&) {
  mem_store32(G_ATT_LIVE, 0);
  mem_storef(G_ATT_CLOCK, 0.0f);
  ap_clear_list(ATT_ACTIVE);
  ap_clear_list(ATT_FREE);
}
GUEST_FUNCTION(game_attacher_pool_reset, 0x19a270)

// A node the heap refuses leaves its slot out of the pool.
void game_attacher_pool_add_slot(GuestContext& c, u32 slot) {
  const u32 node = heap_alloc(c, ATTNODE_BYTES);
  if (node == 0) return;
  att_node_init(c, node, slot);
  dlist_push_back(c, ATT_FREE, node);
}
GUEST_FUNCTION(game_attacher_pool_add_slot, 0x19a2b0)

// The next node is read before the update, so an attachment released during its own update
// leaves the walk intact.
void game_attacher_pool_update(GuestContext& c, f32 dt) {
  mem_storef(G_ATT_CLOCK, fpu_add(mem_loadf(G_ATT_CLOCK), dt));
  for (u32 node = ap_first_active(); node != 0;) {
    const u32 next = ap_next(node);
    const u32 attacher = field_get_w12(c, node);
    cxx_vcall<void>(c, attacher, ATT_SLOT_UPDATE, dt);
    if (mem_load8(attacher + ATT_FINISHED) != 0) game_attacher_node_release(c, node);
    node = next;
    guest_back_edge(c, 0x19a300);
  }
}
GUEST_FUNCTION(game_attacher_pool_update, 0x19a300)

void game_attacher_pool_draw(GuestContext& c, u32 argument) {
  for (u32 node = ap_first_active(); node != 0; node = ap_next(node)) {
    const u32 attacher = field_get_w12(c, node);
    cxx_vcall<void>(c, attacher, ATT_SLOT_DRAW, argument);
    guest_back_edge(c, 0x19a3a0);
  }
}
GUEST_FUNCTION(game_attacher_pool_draw, 0x19a3a0)

// The start receives copies of the position and the rotation, not the caller's records.
u32 game_attacher_start(GuestContext& c, u32 target, s32 kind, u32 position, u32 rotation,
                        u32 extra) {
  if (mem_load8(G_ATT_READY) == 0) return 1;
  const u32 node = game_attacher_node_take(c, kind);
  if (node == 0) return 0;
  att_node_set_stamp(c, node, mem_loadf(G_ATT_CLOCK));
  GuestFrame frame(c, 32);
  const u32 pos = frame.at(0), rot = frame.at(16);
  at_copy_quad(pos, position);
  at_copy_quad(rot, rotation);
  const u32 attacher = field_get_w12(c, node);
  cxx_vcall<void>(c, attacher, ATT_SLOT_START, target, pos, rot, extra);
  return 1;
}
GUEST_FUNCTION(game_attacher_start, 0x19a400)

// Only marks: the attachments run one more update before the pool releases them.
void game_attacher_stop_kind(GuestContext& c, u32 target, s32 kind) {
  for (u32 node = ap_first_active(); node != 0; node = ap_next(node)) {
    const u32 attacher = field_get_w12(c, node);
    if (mem_load32(attacher + ATT_TARGET) == target && ap_kind(c, attacher) == kind)
      mem_store8(attacher + ATT_FINISHED, 1);
    guest_back_edge(c, 0x19a4c0);
  }
}
GUEST_FUNCTION(game_attacher_stop_kind, 0x19a4c0)

void game_attacher_stop_all(GuestContext& c) {
  for (u32 node = ap_first_active(); node != 0; node = ap_next(node)) {
    mem_store8(field_get_w12(c, node) + ATT_FINISHED, 1);
    guest_back_edge(c, 0x19a550);
  }
}
GUEST_FUNCTION(game_attacher_stop_all, 0x19a550)

void game_attacher_pool_notify(GuestContext& c, u32 object) {
  for (u32 node = ap_first_active(); node != 0; node = ap_next(node)) {
    const u32 attacher = field_get_w12(c, node);
    cxx_vcall<void>(c, attacher, ATT_SLOT_LEAVING, object);
    guest_back_edge(c, 0x19a800);
  }
}
GUEST_FUNCTION(game_attacher_pool_notify, 0x19a800)

void game_attacher_node_release(GuestContext& c, u32 node) { game_attacher_node_free(c, node); }
GUEST_FUNCTION(game_attacher_node_release, 0x19a5a0)

// With every slot taken, the attachment with the smallest start time (the earliest listed among
// equals) is released first; a kind that builds nothing gives its node back with the slot's
// address, so the slot stays usable.
u32 game_attacher_node_take(GuestContext& c, s32 kind) {
  if (s32(mem_load32(ATT_ACTIVE + AP_LIST_COUNT)) >= s32(AP_SLOT_LIMIT)) {
    f32 best = AP_NO_START_TIME;
    u32 victim = 0;
    for (u32 node = ap_first_active(); node != 0; node = ap_next(node)) {
      const f32 time = att_node_stamp(c, node);
      if (time < best) best = time, victim = node;
      guest_back_edge(c, 0x19a5d0);
    }
    if (victim == 0) return 0;
    game_attacher_node_release(c, victim);
  }
  const u32 node = dlist_pop_front(c, ATT_FREE);
  if (node == 0) return 0;
  const u32 slot = field_get_w12(c, node);
  att_node_build(c, node, u32(kind));
  if (field_get_w12(c, node) == 0) {
    mem_store32(node + ATTNODE_ATTACHER, slot);
    dlist_push_back(c, ATT_FREE, node);
    return 0;
  }
  dlist_push_back(c, ATT_ACTIVE, node);
  ap_add_live(1);
  return node;
}
GUEST_FUNCTION(game_attacher_node_take, 0x19a5d0)

void game_attacher_node_free(GuestContext& c, u32 node) {
  if (s32(mem_load32(ATT_ACTIVE + AP_LIST_COUNT)) <= 0 || node == 0) return;
  const u32 attacher = field_get_w12(c, node);
  cxx_vcall<void>(c, attacher, ATT_SLOT_FINISH);
  dlist_remove(c, ATT_ACTIVE, node);
  dlist_push_back(c, ATT_FREE, node);
  ap_add_live(-1);
}
GUEST_FUNCTION(game_attacher_node_free, 0x19a6c0)

// ---- the attachment base ----

u32 game_attacher_init(GuestContext&, u32 memory) {
  mem_store32(memory, VT_ATTACHER);
  mem_store32(memory + ATT_TARGET, 0);
  mem_store8(memory + ATT_FINISHED, 0);
  return memory;
}
GUEST_FUNCTION(game_attacher_init, 0x19a860)

void game_attacher_bind(GuestContext& c, u32 attacher, u32 target) {
  mem_store32(attacher + ATT_TARGET, target);
  mem_store8(target + LOBJ_FLAGS_492, u8(mem_load8(target + LOBJ_FLAGS_492) | LOBJ_ATTACHED));
  const s32 kind = ap_kind(c, attacher);
  mem_store32(target + LOBJ_ATT_GROUP, game_attacher_kind_group(c, attacher, kind));
}
GUEST_FUNCTION(game_attacher_bind, 0x19a880)

u32 game_attacher_kind_group(GuestContext&, u32, s32 kind) {
  if (kind == 3) return 4;
  if (kind >= 14 && kind <= 22) return 1;
  if (kind >= 23 && kind <= 25) return 2;
  if (kind >= 26 && kind <= 28) return 3;
  return 0;
}
GUEST_FUNCTION(game_attacher_kind_group, 0x19a920)

// Kinds 29 and up (and negative ones: the test is unsigned) build nothing; the others go by the
// case address the game's kind table holds, and an address that is none of the ten cases is
// followed.
u32 game_attacher_construct(GuestContext& c, u32 memory, u32 kind) {
  if (kind >= ATT_KIND_COUNT) return 0;
  const u32 word = mem_load32(ATT_KIND_TABLE + 4 * kind);
  const s32 block = ap_case_index(word);
  if (block < 0) {
    reg_set_u32(c, R_A0, memory);
    reg_set_u32(c, R_A1, kind);
    ps2_call_tail(c, word);
    return reg_u32(c, R_V0);
  }
  if (memory != 0) ap_construct_block(c, block, memory, kind);
  return memory;
}
GUEST_FUNCTION(game_attacher_construct, 0x19a9c0)

// ---- sound request ----

// The request is built on the stack, its two levels (read when the event is not positional) at
// 0 dB. Without the keep flag the sound is fire-and-forget and the result 0 even when it played.
u32 game_sound_request(GuestContext& c, u32 bank, u32 event, u32 position, u32 keep, f32 fade_a,
                       f32 fade_b, f32 fade_c) {
  GuestFrame frame(c, SREQ_FRAME);
  const u32 request = frame.at(0);
  at_copy_quad(request + SREQ_POSITION, position);
  mem_store32(request + SREQ_WORD16, 0);
  mem_storef(request + SR_VOLUME_L, 0.0f);
  mem_storef(request + SR_VOLUME_R, 0.0f);
  mem_store32(request + SREQ_BANK, bank);
  mem_store32(request + SREQ_EVENT, event);
  mem_store8(request + SREQ_FLAG, 1);
  if (keep == 0) {
    sound_play(c, request);
    return 0;
  }
  const u32 handle = sound_create(c, request);
  if (handle != 0) {
    if (fade_a > 0.0f) sound_set_volume_fade(c, handle, fade_a, fade_b, fade_c);
    sound_start(c, handle);
  }
  return handle;
}
GUEST_FUNCTION(game_sound_request, 0x19a740)

}  // namespace guest
