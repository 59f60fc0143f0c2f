// The sequencer module: its start (configuration block, scene arena, slot table, every slot
// initialised), the table drop and the reset, the free-slot counts, and the questions the game
// asks of all running scenes at once (take-over, input lock, fades, world item, scene length).
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

constexpr u32 MGR_CONFIGURE = 8;
constexpr u32 ARENA_ALIGN = 128, TABLE_ALIGN = 16;

// Both the start and the reset come through here, so neither leaves a lent stream name or its
// owner from an earlier scene in force.
void module_reset_stream_name(GuestContext& c) {
  strcpy(c, SEQ_STREAM_NAME, SEQ_DEFAULT_STREAM_NAME);
  mem_store8(SEQ_LENT_FLAG, 0);
  mem_store32(SEQ_LENT_OWNER, 0);
}

}  // namespace

// The argument is a byte offset into the host's operation table, not a scene slot: 8 reads the
// word at table + 8. The manager, its table and the entry are each tested before the next load,
// and a zero in any of them gives 0, which the caller must not call. The message limit is one
// static counter shared by all offsets.
u32 seq_manager_op(u32 slot) {
  const u32 manager = mem_load32(SEQ_MANAGER);
  const u32 table = manager != 0 ? mem_load32(manager) : 0;
  const u32 op = table != 0 ? mem_load32(table + slot) : 0;
  if (op == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[seq] no host operation +%u (host 0x%08x, its table 0x%08x): not called\n", slot,
                 manager, table);
  }
  return op;
}

void seq_view_clear(GuestContext& c, u32 view) {
  seq_track_clear(c, view + SEQVIEW_POS);
  seq_track_clear_rot(c, view + SEQVIEW_ROT);
  seq_track_clear(c, view + SEQVIEW_FOV);
  mem_storef(view + SEQVIEW_FOV_VALUE, SEQ_DEFAULT_FOV);
  seq_track_clear(c, view + SEQVIEW_TARGET);
  seq_track_clear(c, view + SEQVIEW_PARAM);
  // All bits set reads as -1 in the signed item number that seq_rec_cam_path stores here.
  mem_store32(view + SEQVIEW_ITEM, 0xffffffffu);
  mem_store32(view + SEQVIEW_ORIENT, 0);
  mat4_identity(c, view + SEQVIEW_FRAME);
}

// The order matters: the memory descriptor gets its defaults first, the manager may then change
// them, and only after that are the arena and the slot count taken from memory.
void seq_module_init(GuestContext& c, s32 arg) {
  seq_mem_desc_init(c, SEQ_MEM_DESC);
  if (mem_load32(SEQ_MANAGER) != 0) seq_manager_call(c, MGR_CONFIGURE, arg, SEQ_MEM_DESC);
  // A nonzero arg overwrites the total and the base whatever the manager configured. With arg 0 a
  // base that is already set is kept together with its total, and the heap is asked only when
  // there is none.
  if (arg != 0) {
    mem_store32(SEQ_MEM_TOTAL, SEQ_ARENA_MODULE);
    mem_store32(SEQ_MEM_BASE, heap_alloc_aligned(c, SEQ_ARENA_MODULE, ARENA_ALIGN));
  } else if (mem_load32(SEQ_MEM_BASE) == 0) {
    mem_store32(SEQ_MEM_TOTAL, SEQ_ARENA_GAME);
    mem_store32(SEQ_MEM_BASE, heap_alloc_aligned(c, SEQ_ARENA_GAME, ARENA_ALIGN));
  }
  // An arena the heap could not give has no bytes: nothing is placed in it or lent from it
  // (its blocks would lie from address 0 up).
  if (mem_load32(SEQ_MEM_BASE) == 0) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[seq] no room on the heap for the scene arena (%u bytes)\n",
                 mem_load32(SEQ_MEM_TOTAL));
    // The size and the free count below are both taken from this total, so a failed allocation
    // gives an arena of 0 bytes.
    mem_store32(SEQ_MEM_TOTAL, 0);
  }
  const u32 size = mem_load32(SEQ_MEM_TOTAL);
  mem_store32(SEQ_ARENA_MARK, 0);
  mem_store32(SEQ_ARENA_SIZE, size);
  mem_store32(SEQ_ARENA_FREE, size);
  s32 count = s32(mem_load32(SEQ_SLOT_COUNT));
  if (count > SEQ_MAX_SLOTS) {
    // The per-slot statistics hold 16 slots: a larger count from the manager is cut to 16.
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[seq] %d scene slots asked for, 16 made\n", count);
    count = SEQ_MAX_SLOTS;
    // The loop below reads its bound from this word again. If 20 slots are asked for, the table
    // has room for 16, and without this store the loop would initialise four slots beyond its end.
    mem_store32(SEQ_SLOT_COUNT, u32(count));
  }
  const u32 table = heap_alloc_aligned(c, u32(count) * SEQSLOT_BYTES, TABLE_ALIGN);
  mem_store32(SEQ_TABLE, table);
  if (table == 0) {
    // Slots at address 0 would overwrite the kernel's memory: the module runs without a table.
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[seq] no memory for a table of %d scene slots\n", count);
  } else {
    for (s32 i = 0; i < s32(mem_load32(SEQ_SLOT_COUNT)); ++i)
      seq_slot_init(c, table + SEQSLOT_BYTES * u32(i), arg);
  }
  mem_store32(SEQ_STREAM, 0);
  module_reset_stream_name(c);
}
GUEST_FUNCTION(seq_module_init, 0x1d80b0)

void seq_table_clear(GuestContext&) { mem_store32(SEQ_TABLE, 0); }
GUEST_FUNCTION(seq_table_clear, 0x1d8220)

void seq_slot_init(GuestContext& c, u32 slot, s32 arg) {
  // Three bits are replaced and the others keep their state. SEQA_MODULE follows the lowest bit of
  // arg alone: 1 sets it, while 2 leaves it clear even though seq_module_init treats 2 as nonzero.
  u8 a = mem_load8(slot + SEQSLOT_FLAGS_A);
  a = u8((a & ~(SEQA_STREAM_NAME | SEQA_MODULE | SEQA_TAKEOVER)) | ((arg & 1) ? SEQA_MODULE : 0));
  mem_store8(slot + SEQSLOT_FLAGS_A, a);
  mem_store32(slot + SEQSLOT_SCENE, 0);
  mem_store32(slot + SEQSLOT_KIND, SEQ_KIND_FREE);
  mem_store32(slot + SEQSLOT_ARENA_BYTES, 0);
  seq_view_clear(c, slot + SEQSLOT_VIEW);
  mem_store32(slot + SEQSLOT_RECORD, 0);
  mem_store8(slot + SEQSLOT_SYNC, 0);
  mem_store32(slot + SEQSLOT_KEPT_STREAM, 0);
  // Zero means that the length has not been summed yet; seq_scene_length fills it in when first
  // asked, so a slot given a new scene must have 0 here.
  mem_storef(slot + SEQSLOT_LENGTH, 0.0f);
  // The counts and the heads are two arrays of five words each, and i is a byte offset running 0,
  // 4, 8, 12, 16.
  for (u32 i = 0; i < 20; i += 4) {
    mem_store32(slot + SEQSLOT_COUNT_L1 + i, 0);
    mem_store32(slot + SEQSLOT_HEAD_L1 + i, 0);
  }
  const u8 b = mem_load8(slot + SEQSLOT_FLAGS_B);
  mem_store8(slot + SEQSLOT_FLAGS_B, u8((b & ~SEQB_PAUSE) | SEQB_SKIPPABLE));
}
GUEST_FUNCTION(seq_slot_init, 0x1d8230)

void seq_module_reset(GuestContext& c) {
  // The arena then offers no bytes until seq_module_init sizes it again. SEQ_MEM_BASE and
  // SEQ_MEM_TOTAL are not touched here.
  for (u32 w : {SEQ_ARENA_SIZE, SEQ_ARENA_FREE, SEQ_ARENA_MARK, SEQ_STREAM}) mem_store32(w, 0);
  module_reset_stream_name(c);
  u32 table;
  // The call sets the table address through its argument and returns the number of slots to visit.
  // Just the kind word of each slot is changed; its view, lists and flags stay as they were until
  // seq_slot_init runs.
  const s32 count = seq_table_slots(table);
  for (s32 i = 0; i < count; ++i)
    mem_store32(table + SEQSLOT_BYTES * u32(i) + SEQSLOT_KIND, SEQ_KIND_FREE);
}
GUEST_FUNCTION(seq_module_reset, 0x1d8360)

s32 seq_count_kind1(GuestContext&) {
  u32 table;
  const s32 count = seq_table_slots(table);
  s32 n = 0;
  for (s32 i = 0; i < count; ++i)
    if (s32(mem_load32(table + SEQSLOT_BYTES * u32(i) + SEQSLOT_KIND)) == SEQ_KIND_FREE) ++n;
  return n;
}
GUEST_FUNCTION(seq_count_kind1, 0x1d8a20)

u32 seq_many_kind1(GuestContext& c) { return seq_count_kind1(c) > 1 ? 1 : 0; }
GUEST_FUNCTION(seq_many_kind1, 0x1d8a70)

u32 seq_any_scene_flag08(GuestContext&) {
  u32 table;
  // One running scene with the flag is enough, so the walk stops at the first; a slot for which
  // seq_running_slot gives 0 is skipped.
  const s32 count = seq_table_slots(table);
  for (s32 i = 0; i < count; ++i)
    if (const u32 slot = seq_running_slot(table, i))
      if (mem_load8(slot + SEQSLOT_FLAGS_A) & SEQA_TAKEOVER) return 1;
  return 0;
}
GUEST_FUNCTION(seq_any_scene_flag08, 0x1d8490)

f32 seq_min_fade_level(GuestContext& c) {
  // The start value is also the answer when no scene runs, and it caps the result at 1. Two scenes
  // at 0.8 and 0.3 give 0.3.
  f32 m = 1.0f;
  u32 table;
  const s32 count = seq_table_slots(table);
  for (s32 i = 0; i < count; ++i)
    if (const u32 slot = seq_running_slot(table, i)) {
      const f32 l = fade_get_level(c, slot + SEQSLOT_FADE);
      if (l < m) m = l;
    }
  return m;
}
GUEST_FUNCTION(seq_min_fade_level, 0x1d83e0)

u32 seq_input_locked(GuestContext&) {
  u32 table;
  // The lock byte lies in the scene's data, not in the slot, so the scene pointer is followed for
  // running slots only: an initialised free slot holds scene 0.
  const s32 count = seq_table_slots(table);
  for (s32 i = 0; i < count; ++i)
    if (const u32 slot = seq_running_slot(table, i))
      if (mem_load8(mem_load32(slot + SEQSLOT_SCENE) + SEQSCENE_INPUT_LOCK) != 0) return 1;
  return 0;
}
GUEST_FUNCTION(seq_input_locked, 0x1d8500)

u32 seq_input_free(GuestContext& c) { return seq_input_locked(c) ? 0 : 1; }
GUEST_FUNCTION(seq_input_free, 0x1d8570)

u32 seq_slot_world_item(GuestContext& c, u32 slot, u32 item) {
  return seq_scene_world_item(c, mem_load32(slot + SEQSLOT_SCENE), item);
}
GUEST_FUNCTION(seq_slot_world_item, 0x1daa80)

void seq_enter_scene_world_item(GuestContext& c, u32 request) {
  // The item number comes back through a guest address, so it needs a word in guest memory. When
  // the call returns 0 that word is not read.
  GuestFrame frame(c, 16);
  const u32 item_word = frame.at(0);
  if (seq_scene_world_item(c, mem_load32(request + 8), item_word) == 0) return;
  const s32 item = s32(mem_load32(item_word));
  // An item that is already present is neither selected again nor followed by the timer updates.
  if (world_item_is_present(c, item) != 0) return;
  world_item_log_and_select(c, item);
  sys_timer_update(c);
  sys_timer_update(c);
}
GUEST_FUNCTION(seq_enter_scene_world_item, 0x1d8aa0)

f32 seq_scene_length(GuestContext& c, u32 slot) {
  // The slot must hold a scene, since only the record list is tested for zero.
  u32 record = mem_load32(mem_load32(slot + SEQSLOT_SCENE) + SEQSCENE_RECORDS);
  if (record == 0) return 0.0f;
  // The sum is kept in the slot. Waits of 1.5 and 2.0 store 3.5, and later calls return it without
  // a walk; a scene whose waits add up to 0 is walked on every call.
  if (mem_loadf(slot + SEQSLOT_LENGTH) == 0.0f) {
    // The walk stops at the end tag, or earlier when seq_record_next gives 0.
    while (record != 0 && mem_load16(record + SEQREC_TAG) != SEQTAG_END) {
      // A wait whose time lies outside the scene's bytes adds none.
      if (mem_load16(record + SEQREC_TAG) == SEQTAG_WAIT &&
          res_bytes_left(record) >= SEQREC_BODY + 4)
        mem_storef(slot + SEQSLOT_LENGTH,
                   fpu_add(mem_loadf(slot + SEQSLOT_LENGTH), mem_loadf(record + SEQREC_BODY)));
      record = seq_record_next(record);
      guest_back_edge(c, 0x1daa90);
    }
  }
  return mem_loadf(slot + SEQSLOT_LENGTH);
}
GUEST_FUNCTION(seq_scene_length, 0x1daa90)

}  // namespace guest
