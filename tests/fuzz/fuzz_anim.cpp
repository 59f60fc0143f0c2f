// The animation resource reader: the load check and relocation, the accessors, a model instance
// with its mixer built on the resource, key sampling over one entry's tracks, and the bones and
// socket records of a model object of that instance that each entry of the resource's lists
// names (as the game's code asks for a list's bone), read whole.
//
// Input: u16 entry, u16 set, u16 time, u16 loop end, u8 flags (bit 0 loop, bit 1 backward),
// u8 mask record, u16 placement; then the resource's bytes (at most 64 KiB), placed so that they
// end where guest RAM ends. Any access that leaves guest memory for the I/O dispatch is a
// finding. With placement bit 0 the resource is a pack's file of its bytes, noted as the keyed
// directory notes a resource's bytes, whose pack record claims 0x400 bytes more: those bytes lie
// behind it, cleared, at the end of RAM, and a write into them is a finding.
#include <algorithm>
#include <cstdlib>

#include "guest/model/model.h"
#include "guest/system/system.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/pack_file_notes.h"

namespace {

constexpr size_t MAX_RESOURCE = 0x10000;
constexpr u32 CLAIMED_MORE = 0x400, LEVEL_SLOT = 3;
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64, HEAP_ARENA_WORD = 0x399a78;
constexpr u32 HEAP_LOCK_BYTE = 0x399a80;
constexpr u32 HEAP = 0x100000, RECORD = 0x1f0000, INST = 0x1f0100, CHANNEL = 0x1f0300;
constexpr u32 SAMPLE = 0x1f0400, LAYER = 0x1f0500, MAP = 0x1f0600, MODEL = 0x1f1000;
constexpr u32 MAX_LISTS = 64, MAX_LIST_ITEMS = 16;

// One track's keys through both samplers and the plain evaluators.
void sample_track(GuestContext& c, u32 track, u32 time, u32 end, u32 loop, u32 backward) {
  using namespace guest;
  const u32 rot = mem_load8(track + ANIM_TRACK_ROT_COUNT),
            pos = mem_load8(track + ANIM_TRACK_POS_COUNT);
  mem_store8(CHANNEL + BCH_POS_CURSOR, u8(backward ? pos : 1));
  mem_store8(CHANNEL + BCH_POS_COUNT, u8(pos));
  mem_store32(CHANNEL + BCH_POS_KEYS, track + ANIM_TRACK_KEYS + ANIM_KEY_BYTES * rot);
  mem_store32(CHANNEL + BCH_ROT, track + ANIM_TRACK_KEYS);
  mem_store8(CHANNEL + BCH_ROT_CURSOR, u8(backward ? rot : 1));
  mem_store8(CHANNEL + BCH_ROT_COUNT, u8(rot));
  mem_store32(LAYER + LAYER_BONE_MAP, MAP);
  mem_store32(LAYER + LAYER_CHANNELS, CHANNEL);
  mem_store32(LAYER + LAYER_LENGTH, end);
  mem_store8(LAYER + LAYER_LOOP, u8(loop));
  for (u32 step = 0; step < 4; ++step) {
    const u32 t = time + 97 * step;
    anim_key_sample(c, CHANNEL + BCH_ROT, SAMPLE, t, s32(end), loop, backward);
    anim_quat_unpack16(c, SAMPLE + PSAMPLE_ROT_A);
    anim_pos_key_sample(c, SAMPLE, t, end, mem_load32(CHANNEL + BCH_POS_KEYS), pos, loop,
                        CHANNEL + BCH_POS_CURSOR, backward);
    mem_store32(LAYER + LAYER_FRAME, t);
    anim_eval_rot_dual(c, SAMPLE, 0, 0, LAYER, 0, 0);
    anim_eval_pos_back_loop(c, SAMPLE, 0, 0, LAYER);
  }
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  fuzz::Input in(data, size);
  const u32 index = in.half(), set = in.half(), time = in.half(), end = in.half();
  const u8 flags = in.byte(), mask = in.byte();
  const bool in_a_pack = (in.half() & 1) != 0;
  size_t n = 0;
  const u32 r = fuzz::place_before_ram_end(in, MAX_RESOURCE, in_a_pack ? CLAIMED_MORE : 0, &n);
  if (in_a_pack) res_bytes_note(LEVEL_SLOT, r, u32(n));

  GuestContext& c = g_main_context;
  mem_store32(HEAP_BOTTOM_WORD, HEAP);
  mem_store32(HEAP_FREE_WORD, 0xe0000);
  mem_store32(HEAP_ARENA_WORD, 0);
  mem_store8(HEAP_LOCK_BYTE, 0);
  test::plant_holder(RECORD, res_type_class(MODEL_ANIM_TYPE), r);
  const fuzz::IoTrap trap;

  if (anim_res_check_magic(c, r) != 0) {
    anim_res_relocate(c, r, 0);
    const u32 loop = flags & 1, backward = (flags >> 1) & 1;
    const u32 e = anim_res_entry(c, r, index, set);
    anim_res_entry_word8(c, r, index, set);
    anim_res_has_entry(c, r, index);
    const u32 d = e != 0 ? mem_load32(e + ANIM_ENTRY_DATA) : 0;
    if (d != 0) {
      const u32 tracks = mem_load16(d + ANIM_DATA_TRACK_COUNT);
      const u32 table = d + mem_load32(d + ANIM_DATA_TRACKS);
      for (u32 k = 0; k < tracks && k < 8; ++k)
        if (const u32 w = mem_load32(table + 4 * k))
          sample_track(c, d + w, time, end, loop, backward);
    }
    for (u32 k = 0; k < 10; ++k) anim_res_list(c, r, k, SAMPLE);
    anim_res_records172(c, r, SAMPLE);
    const u32 attachments = anim_res_list84_count(c, r);
    for (u32 j = 0; j < attachments && j < 16; ++j) anim_res_list84_entry(c, r, s32(j));
    anim_res_block28(c, r);
    anim_res_block56(c, r);
    if (const u32 p = anim_res_block80(c, r)) anim_block80_count(c, p);
    anim_res_s16_at88(c, r, index);
    anim_res_mask_record(c, r, mask);
    anim_res_bone_records(c, r);
    anim_res_bone_parents(c, r);
  }
  // The instance checks the resource itself, whatever the load check said.
  model_instance_init(c, INST, RECORD, 2, 1);
  if (const u32 mixer = mem_load32(INST + MINST_MIXER)) {
    anim_mixer_select_mask(c, mixer, mask);
    anim_mixer_build_drive_lists(c, mixer);
  }
  mem_store32(MODEL + MO_INSTANCE, INST);
  if (const u32 res = mem_load32(INST + MINST_RESOURCE); res != 0) {
    const u32 lists = std::min(mem_load32(anim_res_index_block(c, res) + ANIM_INDEX_LIST_COUNT),
                               MAX_LISTS);
    u32 sum = 0;
    for (u32 l = 0; l < lists; ++l) {
      const u32 n = std::min(model_obj_res_list_count(c, MODEL, l), MAX_LIST_ITEMS);
      for (u32 i = 0; i < n; ++i) {
        const u32 item = u32(model_obj_res_list_entry(c, MODEL, l, s32(i)));
        const u32 bone = model_obj_bone_matrix(c, MODEL, item),
                  record = model_obj_bone_state(c, MODEL, item);
        for (u32 w = 0; w < 64; w += 4) sum += mem_load32(bone + w);
        for (u32 w = 0; w < 128; w += 4) sum += mem_load32(record + w);
      }
    }
    mem_store32(SAMPLE, sum);
  }
  if (in_a_pack)
    for (u32 a = r + u32(n); a < RAM_SIZE; ++a)
      if (mem_load8(a) != 0) std::abort();  // written past the file
  return 0;
}
