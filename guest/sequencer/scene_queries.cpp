// Queries on a scene's record chain and on the slot table that do not play anything: the check
// of a scene's data against its bytes and the chain's relocation after loading, the flags the
// scene set-up needs, the scene's world item, the n-th point record, and whether a held scene
// takes over.
//
// A scene's data is a pack resource or a file read into the sequencer's buffer: its chain is
// walked only inside the bytes that hold the record the walk is at (res_bytes_left: the rest of
// its resource, or of the memory region for data no resource holds).
#include "guest/oslib/oslib_io.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"

namespace guest {

u32 seq_record_next(u32 record) {
  const u32 size = mem_load16(record + SEQREC_SIZE);
  if (size < SEQREC_BODY) return 0;
  if (u64(size) + SEQREC_BODY > res_bytes_left(record)) return 0;
  return record + size;
}

bool seq_scene_data_ok(u32 scene, u32 bytes) {
  // The header up to the flag bytes +24 and +25 the players read.
  if (scene == 0 || bytes < SEQSCENE_INPUT_LOCK + 1 || mem_region_left(scene) < bytes) return false;
  const u32 first = mem_load32(scene + SEQSCENE_RECORDS);
  // The chain may not cover the offset word that the relocation rewrites.
  if (first < SEQSCENE_RECORDS + 4 || first > bytes) return false;
  // Each record is at least its 4-byte head long, so this many steps reach the end.
  for (u32 at = first, steps = 0; steps <= bytes / SEQREC_BODY; ++steps) {
    if (bytes - at < SEQREC_BODY) return false;
    const u32 size = mem_load16(scene + at + SEQREC_SIZE);
    // A record shorter than its head ends the walk, as the end record ends the scans.
    if (size < SEQREC_BODY) return true;
    if (size > bytes - at) return false;
    if (mem_load16(scene + at + SEQREC_TAG) == SEQTAG_END) return true;
    at += size;
  }
  return false;
}

void seq_reloc_field12(GuestContext&, u32 scene) {
  mem_store32(scene + SEQSCENE_RECORDS, mem_load32(scene + SEQSCENE_RECORDS) + scene);
}
GUEST_FUNCTION(seq_reloc_field12, 0x1e19d0)

void seq_scene_scan_flags(GuestContext&, u32 scene, u32 out) {
  mem_store8(out, 0);
  mem_store8(out + 1, mem_load8(scene + SEQSCENE_WORLD_ITEM) != 0 ? 1 : 0);
  mem_store8(out + 2, mem_load8(scene + SEQSCENE_INPUT_LOCK) != 0 ? 1 : 0);
  // A scene without a chain has nothing to scan.
  for (u32 r = mem_load32(scene + SEQSCENE_RECORDS); r != 0; r = seq_record_next(r)) {
    const u16 tag = seq_record_tag(r);
    if (tag == SEQTAG_STREAM_NAME) mem_store8(out, 1);
    if (tag == SEQTAG_END) break;
  }
}
GUEST_FUNCTION(seq_scene_scan_flags, 0x1e19e0)

u32 seq_scene_world_item(GuestContext& c, u32 scene, u32 item_out) {
  if (shared_return_1(c) == 0) return 0;
  const u32 chain = mem_load32(scene + SEQSCENE_RECORDS);
  if (mem_load8(scene + SEQSCENE_WORLD_ITEM) == 0 || chain == 0) return 0;
  for (u32 r = chain; r != 0; r = seq_record_next(r)) {
    const u16 tag = seq_record_tag(r);
    if (tag == SEQTAG_END) return 0;
    if (tag == SEQTAG_WORLD_ITEM) {
      mem_store32(item_out, u32(world_item_find_by_name(c, r + SEQREC_BODY)));
      return 1;
    }
  }
  return 0;
}
GUEST_FUNCTION(seq_scene_world_item, 0x1e1a70)

u32 seq_find_point(GuestContext& c, u32 scene, s32 n, u32 dst) {
  if (shared_return_1(c) == 0) return 0;
  // No scene (a scene record whose data its load refused) has no point: its header is not
  // read at address 0.
  if (scene == 0) return 0;
  u32 r = mem_load32(scene + SEQSCENE_RECORDS);
  // No chain is no point: the chain is never read at address 0.
  if (r == 0 || seq_record_tag(r) == SEQTAG_END) return 0;
  s32 counter = 0;
  for (;;) {
    if (seq_record_tag(r) == SEQTAG_POINT) {
      if (counter == n) {
        // A point whose position lies outside the scene's bytes is none.
        if (res_bytes_left(r) < SEQPOINT_X + 12) return 0;
        alignas(16) u32 q[4] = {mem_load32(r + SEQPOINT_X), mem_load32(r + SEQPOINT_X + 4),
                                mem_load32(r + SEQPOINT_X + 8), 0};
        mem_store128(dst, q);
        return 1;
      }
      ++counter;
    }
    r = seq_record_next(r);
    if (r == 0 || seq_record_tag(r) == SEQTAG_END) return 0;
    guest_back_edge(c, 0x1e1b10);
  }
}
GUEST_FUNCTION(seq_find_point, 0x1e1b10)

u32 seq_any_scene_flag08_b1(GuestContext&) {
  const u32 table = mem_load32(SEQ_TABLE);
  const s32 count = s32(mem_load32(SEQ_SLOT_COUNT));
  for (s32 i = 0; i < count; ++i) {
    const u32 slot = table + SEQSLOT_BYTES * u32(i);
    // A count larger than the memory holding the table ends with the table's region.
    if (mem_region_left(slot) < SEQSLOT_BYTES) break;
    if (s32(mem_load32(slot + SEQSLOT_KIND)) == SEQ_KIND_SCENE &&
        (mem_load8(slot + SEQSLOT_FLAGS_A) & SEQA_TAKEOVER) != 0 &&
        (mem_load8(slot + SEQSLOT_FLAGS_B) & SEQB_HOLD) != 0)
      return 1;
  }
  return 0;
}
GUEST_FUNCTION(seq_any_scene_flag08_b1, 0x1e08f0)

}  // namespace guest
