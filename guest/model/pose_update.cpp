// The per-frame pose update: every bone's model-space pose is composed on VU0 (microprogram 1)
// into the pose table in the scratchpad, the side passes read the table while it is there, and
// the bone matrices and the two palettes are written back into the instance.
#include <algorithm>

#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"

namespace guest {
namespace pose_update_detail {

constexpr u32 PU_MAX_SAMPLES = DLIST_MAX_ENTRIES + 1;  // the drive entries and one transition

// Waits for the running microprogram to end, as a macro instruction does; needed before its
// results are read or its data memory is filled again.
void pu_vnop(GuestContext& c) { vu0::op2(c, VU0_NOP, 0, 0, 0); }

void pu_load_rows(GuestContext& c, u32 first, u32 m) {
  for (u32 r = 0; r < 4; ++r) mem_load128(&c.vf[first + r], m + 16 * r);
}

void pu_store_rows(const Reg128 p[4], u32 m) {
  for (u32 r = 0; r < 4; ++r) mem_store128(m + 16 * r, &p[r]);
}

void pu_load_pending(Reg128 p[4], u32 m) {
  for (u32 r = 0; r < 4; ++r) mem_load128(&p[r], m + 16 * r);
}

void pu_quads(u32 at, u32 n) {
  for (u32 q = 0; q < n; ++q) {
    mem_storef(at + 16 * q, 0.0f);
    mem_storef(at + 16 * q + 4, 0.0f);
    mem_storef(at + 16 * q + 8, 0.0f);
    mem_storef(at + 16 * q + 12, 1.0f);
  }
}

// The rotation record of a bone without a rotation evaluator: a finished identity rotation.
void pu_missing_rotation(u32 s) {
  pu_quads(s + PSAMPLE_ROT_A, 2);
  mem_storef(s + PSAMPLE_ROT_T, 0.0f);
  mem_store32(s + PSAMPLE_FINAL, 1);
}

void pu_missing_position(u32 s) {
  pu_quads(s + PSAMPLE_POS_A, 2);
  mem_storef(s + PSAMPLE_POS_T, 0.0f);
}

// A finished sample of identity rotation and zero position, which gives a bone entering or leaving
// the mask something to blend with.
void pu_transition(u32 s, f32 weight) {
  pu_quads(s, 4);
  mem_storef(s + PSAMPLE_WEIGHT, weight);
  mem_storef(s + PSAMPLE_ROT_T, 0.0f);
  mem_storef(s + PSAMPLE_POS_T, 0.0f);
  mem_store32(s + PSAMPLE_FINAL, 1);
}

// The look channel: the first channel holding list 8's first bone, usable below 31; else -1.
s32 pu_look_channel(GuestContext& c, u32 inst) {
  const u32 r = mem_load32(inst + MINST_RESOURCE), mixer = mem_load32(inst + MINST_MIXER);
  if (r == 0 || mixer == 0) return -1;
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), 0);
  const u32 items = anim_res_list(c, r, ANIM_LIST_BONELIST, frame.at(0));
  if (items == 0 || mem_load32(frame.at(0)) == 0) return -1;
  const s32 ch = mixer_channel_of_bone(mixer, mem_load32(items));
  return ch >= 0 && ch <= 30 ? ch : -1;
}

bool pu_mask_has(u32 record, u32 bone) { return record != 0 && anim_bone_set_has(record, bone); }

}  // namespace pose_update_detail

// The table holds this frame's poses only once model_pose_eval has run, so its readers come after
// that call. A world of 0 skips the sockets, foot events, aim chains and look point, but the bone
// matrices and palettes are still built.
void model_pose_update(GuestContext& c, u32 inst, u32 world, u32 mode) {
  using namespace pose_update_detail;
  const u32 r = mem_load32(inst + MINST_RESOURCE), mixer = mem_load32(inst + MINST_MIXER);
  const u32 bones = mem_load32(inst + MINST_BONES);
  mem_store32(POSE_SCRATCH_TABLE, POSE_TABLE);
  const s32 look = pu_look_channel(c, inst);
  if (world != 0 && look >= 0) {
    const u32 ctl = mem_load32(mixer_slot(mixer, u32(look)) + SLOT_CONTROLLER);
    if (ctl != 0) mem_store32(ctl + BLCTL_WORLD, world);
  }
  // Both the evaluation and the socket pass start entry points of this program, so it is released
  // only after the two.
  vu0prog_select(c, POSE_VU0_LABEL, 1);
  if (mixer != 0) model_pose_eval(c, mixer, inst, world, POSE_TABLE);
  if (world != 0 && r != 0) {
    model_socket_matrices_update(c, inst, POSE_TABLE, world);
    if (mem_load32(inst + MINST_LISTENER) != 0) model_foot_events_update(c, inst, POSE_TABLE, world);
  }
  vu0prog_release(c, POSE_VU0_LABEL);
  if (world != 0) {
    if (mem_load32(inst + MINST_HANDLE_COUNT) != 0) model_aim_chains_solve(c, inst, world);
    if (look >= 0)
      model_bonelist_point_update(c, inst, world, anim_res_bone_records(c, r), 1u << look);
  }
  const u32 records = r == 0 ? 0 : anim_res_bone_records(c, r);
  const u32 mats = mem_load32(inst + MINST_BONE_MATRICES);
  for (u32 k = 1; k < bones && k + 1 < POSE_TABLE_MAX; ++k, guest_back_edge(c, 0x215430)) {
    const u32 x = mats + MAT4_BYTES * k;
    // Mode 1 leaves the plain pose in x; any other mode combines the pose with the bone's offset
    // matrix.
    if (mode == 1) {
      mat4_identity(c, x);
    } else {
      Reg128 q;
      for (u32 i = 0; i < 4; ++i) {
        mem_load128(&q, records + ANIM_BONE_BYTES * k + ANIM_BONE_OFFSET + 16 * i);
        mem_store128(x + 16 * i, &q);
      }
    }
    mat4_mul_inplace(c, x, POSE_TABLE + MAT4_BYTES * (k + 1));
  }
  const u32 bound = mem_load32(inst + MINST_BOUND);
  if (bound != 0) cxx_vcall<void>(c, bound, MINST_BOUND_OP_POSED);
  model_palettes_build(c, mixer, inst, world, POSE_TABLE);
  // The palettes leave the scratchpad by one transfer; never past the end of the table.
  const u32 first = std::min<u32>(bones + 1, POSE_TABLE_MAX);
  // A matrix is four quadwords: with 30 bones and palettes of 12 and 10, the transfer starts at
  // entry 31 and moves 88. mdraw_palettes_from_pose places the palettes by the resource's bone
  // count, so MINST_BONES has to agree with it.
  const u32 count = mem_load16(inst + MINST_PALETTE_A) + mem_load16(inst + MINST_PALETTE_B);
  const u32 qwc = 4 * std::min<u32>(count, POSE_TABLE_MAX - first);
  // DMA channel 8 copies from the scratchpad to main memory. The start bit goes in last, once the
  // addresses and the size are set.
  mem_store32(D8_MADR, mem_load32(inst + MINST_PALETTES));
  mem_store32(D8_SADR, POSE_TABLE + MAT4_BYTES * first);
  mem_store32(D8_QWC, qwc);
  mem_store32(D8_CHCR, DMA_CHCR_STR);
  mdraw_spr_wait(c, 0x215430);
  // Cleared only after the wait, since the transfer reads the table until then.
  mem_store32(POSE_SCRATCH_TABLE, 0);
  mem_store8(inst + MINST_FLAGS, mem_load8(inst + MINST_FLAGS) | MINST_FLAG_POSED);
}
GUEST_FUNCTION(model_pose_update, 0x215430)

void model_pose_eval(GuestContext& c, u32 mixer, u32 inst, u32 world, u32 table) {
  using namespace pose_update_detail;
  const u32 r = mem_load32(mixer + MIX_RESOURCE);
  const u32 bones = std::min<u32>(mem_load32(mixer + MIX_BONES), ANIM_MAX_BONES);
  const bool sw = mem_load8(MASK_TRANSITION_SWITCH) != 0;
  const f32 e = mem_loadf(mixer + MIX_MASK_TIMER), len = mem_loadf(MASK_TRANSITION_LENGTH);
  const bool done = mem_load8(mixer + MIX_MASK_DONE) != 0;
  const bool active = sw && e < len;
  const bool prune = sw && (e < len || done);
  const f32 u = active ? fpu_div(e, len) : 0.0f;
  if (mem_load8(mixer + MIX_DIRTY) != 0) anim_mixer_build_drive_lists(c, mixer);

  GuestFrame frame(c, 16 + PSAMPLE_BYTES * PU_MAX_SAMPLES);
  const u32 offset = frame.at(0), samples = frame.at(16);
  // Entry 0, the root, is only a shift along z by MINST_ROOT_Z.
  mat4_identity(c, table);
  mem_storef(offset, 0.0f);
  mem_storef(offset + 4, 0.0f);
  mem_storef(offset + 8, mem_loadf(inst + MINST_ROOT_Z));
  mem_storef(offset + 12, 0.0f);
  mat4_translate_v(c, table, offset);
  vu0::vcallms(c, POSE_VU0_BEGIN);
  pu_vnop(c);
  // Results are stored one step late: pending holds entry b when bone b's turn comes, and bone b's
  // own result becomes entry b + 1. With two bones, the root goes to entry 0, bone 0 to entry 1,
  // and bone 1 to entry 2 after the loop.
  Reg128 pending[4];
  pu_load_pending(pending, table);

  const u32 q = r == 0 ? 0 : anim_res_mask_record(c, r, mem_load32(mixer + MIX_MASK));
  const u32 q_prev = r == 0 ? 0 : anim_res_mask_record(c, r, mem_load32(mixer + MIX_PREV_MASK));
  const u32 owner = mem_load32(inst + MINST_OWNER);
  const u32 draw = owner == 0 ? 0 : mem_load32(owner + MODEL_OBJ_DRAW_OBJECT);
  bool marked[ANIM_MAX_BONES] = {};
  if (world != 0 && r != 0) {
    const u32 count = frame.at(0);
    for (u32 list : {ANIM_LIST_BONELIST, ANIM_LIST_LOOK}) {
      mem_store32(count, 0);
      const u32 items = anim_res_list(c, r, list, count);
      const u32 n = mem_load32(count);
      if (items == 0 || n == 0) continue;
      for (u32 i = 0; i < (list == ANIM_LIST_LOOK && n >= 2 ? 2u : 1u); ++i) {
        const u32 b = mem_load32(items + 4 * i);
        if (b < ANIM_MAX_BONES) marked[b] = true;
      }
    }
  }
  const u32 parents = r == 0 ? 0 : anim_res_bone_parents(c, r);
  const u32 records = r == 0 ? 0 : anim_res_bone_records(c, r);
  const u32 objects = mem_load32(mixer + MIX_OBJECTS);
  for (u32 b = 0; b < bones; ++b, guest_back_edge(c, 0x218840)) {
    const u32 list = mem_load32(mixer + MIX_DRIVE_LISTS) + DLIST_BYTES * b;
    // The parent byte names a table entry, not a bone: 0 is the root and p is bone p - 1. It must
    // not exceed b, as later entries are not composed yet.
    const u32 p = mem_load8(parents + b);
    const u32 entry = table + MAT4_BYTES * b;
    // Once a mask transition is done, bones outside the new mask lose their drive entries. The
    // zero stays in the list until the lists are rebuilt, so one pass is enough and MIX_MASK_DONE
    // is cleared after the loop.
    if (prune && done && !pu_mask_has(q, b)) mem_store32(list + DLIST_COUNT, 0);
    const u32 n = std::min<u32>(mem_load32(list + DLIST_COUNT), DLIST_MAX_ENTRIES);
    if (n == 0) {
      // A bone that nothing drives takes its parent's pose. The store comes first because the
      // parent may be entry b itself.
      pu_vnop(c);
      pu_store_rows(pending, entry);
      pu_load_pending(pending, table + MAT4_BYTES * p);
      continue;
    }
    bool stored = false;
    // Here the parent is the entry still pending. The evaluators get the table's address, so for
    // marked bones the entry is stored before they run; for others it is stored after them.
    if (marked[b] && p == b) {
      pu_vnop(c);
      pu_store_rows(pending, entry);
      stored = true;
    }
    for (u32 j = 0; j < n; ++j) {
      const u32 e_ = list + DLIST_ENTRIES + DENTRY_BYTES * j;
      const u32 s = samples + PSAMPLE_BYTES * j;
      const u32 object = mem_load32(objects + 4 * mem_load8(e_ + DENTRY_OBJECT));
      // The record is reused from bone to bone, so an old flag has to go before the evaluator
      // runs.
      mem_store32(s + PSAMPLE_FINAL, 0);
      const u32 rot = mem_load32(e_ + DENTRY_ROT), pos = mem_load32(e_ + DENTRY_POS);
      if (rot != 0)
        ps2_invoke<void>(c, rot, s, draw, b, object, table, j == 0 ? 0u : s - PSAMPLE_BYTES);
      else
        pu_missing_rotation(s);
      if (pos != 0)
        ps2_invoke<void>(c, pos, s, draw, b, object);
      else
        pu_missing_position(s);
      // The entry holds the weight's address, so a changed weight counts without a rebuild of the
      // lists.
      mem_storef(s + PSAMPLE_WEIGHT, mem_loadf(mem_load32(e_ + DENTRY_WEIGHT)));
    }
    u32 count = n;
    if (active) {
      // With e = 2 and a length of 8, u is 0.25: a bone leaving the mask gets a resting sample of
      // weight 0.25, one entering it a sample of 0.75.
      const bool in_q = pu_mask_has(q, b), in_prev = pu_mask_has(q_prev, b);
      if (!in_q && in_prev) pu_transition(samples + PSAMPLE_BYTES * count++, u);
      else if (in_q && !in_prev) pu_transition(samples + PSAMPLE_BYTES * count++, fpu_sub(1.0f, u));
    }
    if (!stored) {
      pu_vnop(c);
      pu_store_rows(pending, entry);
    }
    // Quadword 0 holds the count and sample k fills five from 1 + 5k on, so sample 2 takes
    // quadwords 11 to 15.
    Reg128 head{};
    head.w[0] = count;
    mem_store128(VU0_DATA_MEM, &head);
    for (u32 k = 0; k < count; ++k)
      for (u32 w = 0; w < 5; ++w) {
        Reg128 v;
        mem_load128(&v, samples + PSAMPLE_BYTES * k + 16 * w);
        mem_store128(VU0_DATA_MEM + 16 * (1 + 5 * k + w), &v);
      }
    // Local matrix in vf3 to vf6, parent in vf11 to vf14, result in vf15 to vf18. The pending
    // entry is stored by now, so the parent can be read even when p equals b.
    pu_load_rows(c, 3, records + ANIM_BONE_BYTES * b + ANIM_BONE_LOCAL);
    pu_load_rows(c, 11, table + MAT4_BYTES * p);
    vu0::vcallms(c, POSE_VU0_BONE);
    pu_vnop(c);
    for (u32 k = 0; k < 4; ++k) pending[k] = c.vf[15 + k];
  }
  mem_store8(mixer + MIX_MASK_DONE, 0);
  pu_vnop(c);
  pu_store_rows(pending, table + MAT4_BYTES * bones);
}
GUEST_FUNCTION(model_pose_eval, 0x218840)

}  // namespace guest
