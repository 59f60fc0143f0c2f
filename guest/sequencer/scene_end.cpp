// The end of scenes: the slot teardown that hands back every member and undoes what the scene
// changed in the game, the resets by key, the skip to a scene's end state and the time queries.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"

namespace guest {

namespace {

// Slots passed to seq_manager_call; the GOBJ, MO and EFFECT slots below go through the object's or
// model's own table instead.
constexpr u32 MGR_SCENE_ENDED = 16, MGR_RELEASE_CAMERA = 40, MGR_L3_RELEASE = 64;
constexpr u32 MGR_DROP_ATTACHMENT = 96, MGR_L1_RELEASE = 124, MGR_RELEASE_HANDLE = 140;
constexpr u32 MGR_MODULE_END = 144, MGR_ASPECT_END = 156, MGR_L5_RELEASE = 176;
constexpr u32 GOBJ_SLOT_RESTORE = 60;
constexpr u32 MO_SLOT_SAVE_SWITCH = 108, MO_OBJECT = 96;
constexpr u32 EFFECT_SLOT_RELEASE = 8, COMPONENT_2 = 2, COMP2_RECORD = 32;
constexpr f32 EFFECT_FADE_OUT = 0.4f;
// Words of one attachment entry of a list-1 member: its state, then the value that state applies
// to.
constexpr u32 ATT_STATE = 0, ATT_VALUE = 4;
constexpr u32 EVT_CODE = 4, EVT_SIZE = 6;

// Releases each live, held object without moving it: the position is saved, the notify method
// called, and the position set again.
void l1_restore_held(GuestContext& c, u32 slot) {
  for (u32 m = mem_load32(slot + SEQSLOT_HEAD_L1); m != 0; m = mem_load32(m + SEQL1_NEXT)) {
    const u32 flags = mem_load32(m + SEQL1_FLAGS);
    if ((flags & SEQL1F_LIVE) == 0 || (flags & SEQL1F_HELD) == 0) continue;
    const u32 object = mem_load32(m + SEQL1_OBJECT);
    GuestFrame frame(c, 16);
    const u32 keep = frame.at(0);
    // The copy must be taken before the notify call, because it is what obj_set_position puts back
    // afterwards.
    seq_copy_qword(keep, object + GOBJ_POSITION);
    obj_vcall<void>(c, object, GOBJ_SLOT_NOTIFY, 0u);
    obj_set_position(c, object, keep);
    // The flags are read again rather than reusing the earlier copy, so that a change made during
    // the calls is not lost.
    mem_store32(m + SEQL1_FLAGS, mem_load32(m + SEQL1_FLAGS) & ~SEQL1F_HELD);
  }
}

// Undoes what the scene did to one list-1 object, then gives the object to the manager and resets
// the member's fields. The model steps come first because they need the object and model, and the
// next link is left intact for the caller's walk.
void l1_hand_back(GuestContext& c, u32 slot, u32 m) {
  const u32 model = mem_load32(m + SEQL1_MODEL);
  const u32 flags = mem_load32(m + SEQL1_FLAGS);
  // Three conditions must hold before the motion is stopped: the slot asks for animation resets,
  // the member is marked found, and the model answers the drive query with nonzero.
  if ((mem_load8(slot + SEQSLOT_FLAGS_B) & SEQB_RESET_ANIMS) && mem_load32(m + SEQL1_FOUND) != 0 &&
      model_obj_drive_query(c, model) != 0) {
    seq_mover_stop(c, m + SEQL1_MOTION, 0, 0, 0, 0, 1, 1.0f);
    model_obj_set_aux_anim_res(c, model, 0);
  }
  // A member whose object has no model (the heap gave it none) has no model state to hand
  // back; a model table without the switch operation keeps no switch.
  if (model != 0) {
    // Bit 3 of the flags is the switch value given back to the model and bit 4 the one for
    // component 2: flags of 0x08 give 1 here and 0 there.
    mo_vcall(c, model, MO_SLOT_SAVE_SWITCH, (flags >> 3) & 1);
    model_obj_update_flag_bit2(c, model, 0);
    // An object without component 2 has no switch to hand back.
    if (const u32 component = obj_find_component(c, mem_load32(model + MO_OBJECT), COMPONENT_2))
      rec_comp2_set_b69(c, component + COMP2_RECORD, (flags >> 4) & 1);
  }
  for (u32 i = 0; i < SEQL1_ATTACH_COUNT; ++i) {
    const u32 e = m + SEQL1_ATTACH + SEQL1_ATTACH_BYTES * i;
    const u32 state = mem_load32(e + ATT_STATE), value = mem_load32(e + ATT_VALUE);
    // States 1 and 2 each have a manager call to release the value; state 3 has none and just
    // forgets it. The state word is cleared for all entries, whatever it held.
    if (value != 0 && state >= 1 && state <= 3) {
      if (state == 1) seq_manager_call(c, MGR_DROP_ATTACHMENT, value);
      if (state == 2) seq_manager_call(c, MGR_RELEASE_HANDLE, value, 0u);
      mem_store32(e + ATT_VALUE, 0);
    }
    mem_store32(e + ATT_STATE, 0);
  }
  // The member holds the address of its effect node (0 when the arena had no room for it); the
  // node is a game object, its table at +24.
  if (const u32 node = mem_load32(m + SEQL1_EFFECT)) {
    const s32 draw_slot = s32(mem_load32(node + SEQL1_EFFECT_SLOT));
    if (draw_slot >= 0) {
      vu1draw_m_slot_set_value(c, draw_slot, EFFECT_FADE_OUT);
      // The draw slot is given its fade value and then forgotten before the node's release method
      // runs, so the node no longer refers to it.
      mem_store32(node + SEQL1_EFFECT_SLOT, 0xffffffffu);
    }
    obj_vcall<void>(c, node, EFFECT_SLOT_RELEASE);
  }
  if ((flags & SEQL1F_PART) && model != 0) model_obj_remove_named_part(c, model);
  const bool found = mem_load32(m + SEQL1_FOUND) != 0;
  // Parts are released just for an object not marked found; the manager call below passes the same
  // distinction as 0 or 1.
  if (!found && model != 0) model_obj_release_parts(c, model);
  // The object leaves the member here, so steps that use it or its model belong above this line.
  seq_manager_call(c, MGR_L1_RELEASE, mem_load32(m + SEQL1_OBJECT), found ? 1u : 0u);
  mem_store32(m + SEQL1_FOUND, 0);
  mem_store32(m + SEQL1_OBJECT, 0);
  mem_store32(m + SEQL1_WORD40, 0);
  u32 f = mem_load32(m + SEQL1_FLAGS);
  // With 0x1e both switch bits read as 1 again: (0x1e >> 3) & 1 and (0x1e >> 4) & 1.
  f = (f & ~(SEQL1F_LIVE | SEQL1F_PART | SEQL1F_HELD)) | 0x1e;  // bits 1 to 4 set
  mem_store32(m + SEQL1_FLAGS, f);
  mem_storef(m + SEQL1_WEIGHT, 1.0f);
  mem_store32(m + SEQL1_WORD8, 0);
  mem_store32(m + SEQL1_ID, 0);
  mem_store8(m + SEQL1_START_POSE, 0);
}

// Empties the five lists in order. Each walk leaves the next links alone, and the head and count
// are zeroed after it; members are unlinked here, with no call that frees their memory.
void hand_back_members(GuestContext& c, u32 slot) {
  // Held objects must be dealt with first, because l1_hand_back clears both the object word and
  // the held flag.
  l1_restore_held(c, slot);
  for (u32 m = mem_load32(slot + SEQSLOT_HEAD_L1); m != 0; m = mem_load32(m + SEQL1_NEXT))
    if (mem_load32(m + SEQL1_FLAGS) & SEQL1F_LIVE) l1_hand_back(c, slot, m);
  mem_store32(slot + SEQSLOT_COUNT_L1, 0);
  mem_store32(slot + SEQSLOT_HEAD_L1, 0);
  for (u32 m = mem_load32(slot + SEQSLOT_HEAD_L2); m != 0; m = mem_load32(m + SEQL2_NEXT))
    if (const u32 handle = mem_load32(m + SEQL2_HANDLE)) {
      // The same manager slot as for state-2 attachments, but with 1 as the last argument instead
      // of 0.
      seq_manager_call(c, MGR_RELEASE_HANDLE, handle, 1u);
      // Clearing the handle keeps it from being released a second time.
      mem_store32(m + SEQL2_HANDLE, 0);
    }
  mem_store32(slot + SEQSLOT_COUNT_L2, 0);
  mem_store32(slot + SEQSLOT_HEAD_L2, 0);
  if (mem_load8(slot + SEQSLOT_FLAGS_A) & SEQA_MODULE) seq_manager_call(c, MGR_MODULE_END);
  for (u32 m = mem_load32(slot + SEQSLOT_HEAD_L3); m != 0; m = mem_load32(m + SEQL3_NEXT)) {
    const u32 object = mem_load32(m + SEQL3_OBJECT);
    // An object not marked found goes straight to the manager with 0; a found one first runs its
    // own restore method and is then passed with 1.
    if (mem_load32(m + SEQL3_FOUND) == 0) {
      seq_manager_call(c, MGR_L3_RELEASE, object, 0u);
    } else {
      obj_vcall<void>(c, object, GOBJ_SLOT_RESTORE);
      seq_manager_call(c, MGR_L3_RELEASE, object, 1u);
    }
    // Object, found mark and id are cleared but not the next link, which the loop still has to
    // read.
    for (u32 w : {SEQL3_OBJECT, SEQL3_FOUND, SEQL3_ID}) mem_store32(m + w, 0);
    mem_store8(m + SEQL3_RESTORE, 0);
  }
  mem_store32(slot + SEQSLOT_COUNT_L3, 0);
  mem_store32(slot + SEQSLOT_HEAD_L3, 0);
  for (u32 m = mem_load32(slot + SEQSLOT_HEAD_L4); m != 0; m = mem_load32(m + SEQL4_NEXT)) {
    const s32 light = s32(mem_load32(m + SEQL4_LIGHT));
    // Members that were never switched on, or were switched off again, hold -1 and have nothing to
    // free.
    if (light >= 0) light_free(c, light);
    mem_store32(m + SEQL4_LIGHT, 0xffffffffu);
    mem_store32(m + SEQL4_ID, 0);
  }
  mem_store32(slot + SEQSLOT_COUNT_L4, 0);
  mem_store32(slot + SEQSLOT_HEAD_L4, 0);
  for (u32 m = mem_load32(slot + SEQSLOT_HEAD_L5); m != 0; m = mem_load32(m + SEQL3_NEXT)) {
    // List-5 members use the list-3 field layout. Here a found object gets no call at all; its
    // member is just cleared.
    if (mem_load32(m + SEQL3_FOUND) == 0)
      seq_manager_call(c, MGR_L5_RELEASE, mem_load32(m + SEQL3_OBJECT), 0u);
    for (u32 w : {SEQL3_OBJECT, SEQL3_FOUND, SEQL3_ID}) mem_store32(m + w, 0);
    mem_store8(m + SEQL3_RESTORE, 0);
  }
  mem_store32(slot + SEQSLOT_COUNT_L5, 0);
  mem_store32(slot + SEQSLOT_HEAD_L5, 0);
}

// Tells the owner how its scene finished: a nonzero `ended`, as a skip passes, selects the ended
// name, and 0, as the resets pass, the reset name. The owner must not be 0, which the teardown
// checks.
void send_end_event(GuestContext& c, u32 owner, u32 ended) {
  GuestFrame frame(c, SEQ_EVENT_BYTES);
  const u32 msg = frame.at(0);
  // The whole message is zeroed before the table, code, size, target and name are filled in, so
  // the remaining words are 0.
  for (u32 i = 0; i < SEQ_EVENT_BYTES; i += 4) mem_store32(msg + i, 0);
  mem_store32(msg, SEQ_EVENT_TABLE);
  mem_store16(msg + EVT_CODE, 1);
  mem_store16(msg + EVT_SIZE, u16(SEQ_EVENT_BYTES));
  objref_set_target(c, msg, owner);
  name_key_init(c, msg, ended ? SEQ_EVENT_ENDED : SEQ_EVENT_RESET);
  obj_vcall<void>(c, owner, GOBJ_SLOT_MESSAGE, msg);
}

// The first running slot whose word at `field` equals `key`, or 0.
u32 first_running_with(u32 field, u32 key) {
  // Free slots yield 0 from seq_running_slot and are passed over, so a key of 0 cannot match a
  // slot that is merely empty.
  u32 table;
  const s32 count = seq_table_slots(table);
  for (s32 i = 0; i < count; ++i)
    if (const u32 slot = seq_running_slot(table, i))
      if (mem_load32(slot + field) == key) return slot;
  return 0;
}

// The two conditions live in different flag bytes, and both must be set.
bool skippable(u32 slot) {
  return (mem_load8(slot + SEQSLOT_FLAGS_A) & SEQA_TAKEOVER) &&
         (mem_load8(slot + SEQSLOT_FLAGS_B) & SEQB_SKIPPABLE);
}

}  // namespace

// Members go back first, while the slot still holds its scene and owner; then the game-wide
// settings are undone, the slot is freed, and last the manager and the owner are told.
void seq_slot_teardown(GuestContext& c, u32 slot, u32 ended) {
  hand_back_members(c, slot);
  // This copy keeps the flags as they were: the aspect and takeover bits are cleared in memory
  // below, while later tests still use `a`.
  const u8 a = mem_load8(slot + SEQSLOT_FLAGS_A);
  if (a & SEQA_ASPECT) {
    seq_manager_call(c, MGR_ASPECT_END, -1.0f);
    mem_store8(slot + SEQSLOT_FLAGS_A, mem_load8(slot + SEQSLOT_FLAGS_A) & ~SEQA_ASPECT);
  }
  // Kept for the scene-ended call at the end, when the takeover bit has already been cleared.
  u32 took_over = 0;
  if (a & SEQA_TAKEOVER) {
    caption_set_state(c, 1);
    dtype_offscreen_set_select(c, 0);
    mem_store8(slot + SEQSLOT_FLAGS_A, mem_load8(slot + SEQSLOT_FLAGS_A) & ~SEQA_TAKEOVER);
    took_over = 1;
  }
  if (a & SEQA_RENDER_TRACK) vu1draw_h_set_value(c, 0.0f);
  if (a & SEQA_SCALE_TRACK) sys_timer_resume_b(c);
  if (mem_load8(slot + SEQSLOT_FLAGS_B) & SEQB_HOLD) {
    if (seq_any_scene_flag08_b1(c) == 0) sys_timer_fixed_step_on(c);
    mem_store8(slot + SEQSLOT_FLAGS_B, mem_load8(slot + SEQSLOT_FLAGS_B) & ~SEQB_HOLD);
  }
  fxr_overlay_color_set(c, 0, 0, 0, 0);
  // Item -1 stops the view from following surfaces.
  mem_store32(slot + SEQSLOT_VIEW + SEQVIEW_ITEM, 0xffffffffu);
  const bool module = (a & SEQA_MODULE) != 0;
  // Owner and scene are read out now because the slot's words are zeroed below and both are still
  // needed.
  const u32 owner = mem_load32(slot + SEQSLOT_OWNER);
  const u32 scene = mem_load32(slot + SEQSLOT_SCENE);
  // The same test as in seq_slot_is_camera_source, apart from the kind. For a module slot the
  // scene address is not read.
  if (module || mem_load8(scene + SEQSCENE_WORLD_ITEM) != 0)
    seq_manager_call(c, MGR_RELEASE_CAMERA, owner);
  mem_store32(slot + SEQSLOT_OWNER, 0);
  mem_store32(slot + SEQSLOT_RECORD, 0);
  mem_store8(slot + SEQSLOT_SYNC, 0);
  // The slot is marked free before the last two calls, so code they reach no longer finds this
  // scene running.
  mem_store32(slot + SEQSLOT_KIND, SEQ_KIND_FREE);
  mem_store32(slot + SEQSLOT_SCENE, 0);
  // A module's kept stream is closed, any other is detached; in both cases the slot then forgets
  // it.
  if (mem_load32(slot + SEQSLOT_KEPT_STREAM) != 0) {
    if (module)
      sound_stream_close(c, slot + SEQSLOT_KEPT_STREAM);
    else
      sound_stream_detach(c, slot + SEQSLOT_KEPT_STREAM);
    mem_store32(slot + SEQSLOT_KEPT_STREAM, 0);
  }
  // Uses the local owner, since the slot's own word is already 0.
  seq_manager_call(c, MGR_SCENE_ENDED, owner, took_over);
  if (owner != 0) send_end_event(c, owner, ended);
}
GUEST_FUNCTION(seq_slot_teardown, 0x1d9b50)

void model_obj_set_flag_bit1(GuestContext&, u32 obj, u32 value) {
  const u8 v = mem_load8(obj + MO_FLAGS);
  // Changes the animating bit and keeps the others. Just the lowest bit of value counts: 3 sets
  // the flag and 2 clears it.
  mem_store8(obj + MO_FLAGS, u8((v & ~MOF_ANIMATING) | ((value & 1) ? MOF_ANIMATING : 0)));
}
GUEST_FUNCTION(model_obj_set_flag_bit1, 0x1da380)

void seq_reset_all(GuestContext& c) {
  u32 table;
  const s32 count = seq_table_slots(table);
  // A teardown clears its slot in place and does not shift the others, so walking on by index
  // remains correct.
  for (s32 i = 0; i < count; ++i)
    if (const u32 slot = seq_running_slot(table, i)) seq_slot_teardown(c, slot, 0);
}
GUEST_FUNCTION(seq_reset_all, 0x1d9000)

void seq_reset_by_scene(GuestContext& c, u32 scene) {
  // At most one slot is reset, the first running one with this scene; seq_reset_by_id resets each
  // match.
  if (const u32 slot = first_running_with(SEQSLOT_SCENE, scene)) seq_slot_teardown(c, slot, 0);
}
GUEST_FUNCTION(seq_reset_by_scene, 0x1d91c0)

void seq_reset_by_owner(GuestContext& c, u32 owner) {
  if (const u32 slot = first_running_with(SEQSLOT_OWNER, owner)) seq_slot_teardown(c, slot, 0);
}
GUEST_FUNCTION(seq_reset_by_owner, 0x1d9240)

void seq_reset_by_id(GuestContext& c, u32 id) {
  u32 table;
  const s32 count = seq_table_slots(table);
  // The walk goes on after a match, so several running scenes with the same id are all reset.
  for (s32 i = 0; i < count; ++i)
    if (const u32 slot = seq_running_slot(table, i))
      if (mem_load32(slot + SEQSLOT_ID) == id) seq_slot_teardown(c, slot, 0);
}
GUEST_FUNCTION(seq_reset_by_id, 0x1d92c0)

void seq_reset_named(GuestContext& c, u32 name) {
  // A null name is ignored; otherwise its hash is used as the scene id.
  if (name != 0) seq_reset_by_id(c, name_hash_of(c, name));
}

void seq_skip_skippable(GuestContext& c) {
  u32 table;
  const s32 count = seq_table_slots(table);
  for (s32 i = 0; i < count; ++i)
    if (const u32 slot = seq_running_slot(table, i))
      if (skippable(slot)) seq_slot_skip(c, slot);
}
GUEST_FUNCTION(seq_skip_skippable, 0x1d9080)

void seq_slot_skip(GuestContext& c, u32 slot) {
  // Runs the rest of the record chain, acting on the two skip tags and passing over other records,
  // then moves the view and members to their end state and tears the slot down.
  u32 record = mem_load32(slot + SEQSLOT_RECORD);
  if (record != 0 && seq_record_tag(record) != SEQTAG_END) {
    for (;;) {
      const u16 tag = seq_record_tag(record);
      if (tag == SEQTAG_SKIP_A || tag == SEQTAG_SKIP_B) seq_dispatch_record(c, slot, record, tag);
      // The slot's record is read again after the dispatch because a handler may have moved it or
      // set it to 0.
      const u32 now = mem_load32(slot + SEQSLOT_RECORD);
      // A chain that runs out of memory before its end record ends the walk there.
      record = now == 0 ? 0 : seq_record_next(now);
      // Handlers such as those of list 4 find their data through this word, so it must name the
      // new record before the next dispatch.
      mem_store32(slot + SEQSLOT_RECORD, record);
      if (record == 0 || seq_record_tag(record) == SEQTAG_END) break;
      guest_back_edge(c, 0x1da3a0);
    }
  }
  // The seeks follow the record walk so that members changed by dispatched records are included,
  // and precede the teardown, which empties the lists. Lists 2 and 4 have no seek here.
  seq_view_seek(c, slot + SEQSLOT_VIEW);
  for (u32 m = mem_load32(slot + SEQSLOT_HEAD_L1); m != 0; m = mem_load32(m + SEQL1_NEXT))
    seq_l1_seek(c, m);
  for (u32 m = mem_load32(slot + SEQSLOT_HEAD_L3); m != 0; m = mem_load32(m + SEQL3_NEXT))
    seq_l3_seek(c, m);
  for (u32 m = mem_load32(slot + SEQSLOT_HEAD_L5); m != 0; m = mem_load32(m + SEQL3_NEXT))
    seq_l5_seek(c, m);
  // On a skip the stream is closed for any slot, module or not. With the word at 0, the teardown's
  // own close-or-detach step is passed over.
  if (mem_load32(slot + SEQSLOT_KEPT_STREAM) != 0) {
    sound_stream_close(c, slot + SEQSLOT_KEPT_STREAM);
    mem_store32(slot + SEQSLOT_KEPT_STREAM, 0);
  }
  // The 1 makes the owner receive the ended event rather than the reset one.
  seq_slot_teardown(c, slot, 1);
}
GUEST_FUNCTION(seq_slot_skip, 0x1da3a0)

u32 seq_skippable_running(GuestContext&) {
  u32 table;
  const s32 count = seq_table_slots(table);
  // A scene counts once its elapsed time is strictly above SEQ_SKIP_AFTER_MS; at exactly that
  // value it does not yet.
  for (s32 i = 0; i < count; ++i)
    if (const u32 slot = seq_running_slot(table, i))
      if (skippable(slot) && mem_loadf(slot + SEQSLOT_ELAPSED) > SEQ_SKIP_AFTER_MS) return 1;
  return 0;
}
GUEST_FUNCTION(seq_skippable_running, 0x1d9120)

f32 seq_elapsed_seconds(GuestContext&, u32 id) {
  const u32 slot = first_running_with(SEQSLOT_ID, id);
  // Milliseconds become seconds: 2500 gives 2.5. An id that is not running gives 0, the same
  // answer as a scene at its very start.
  return slot == 0 ? 0.0f : fpu_div(mem_loadf(slot + SEQSLOT_ELAPSED), 1000.0f);
}
GUEST_FUNCTION(seq_elapsed_seconds, 0x1d9350)

f32 seq_length_seconds(GuestContext& c, u32 id) {
  const u32 slot = first_running_with(SEQSLOT_ID, id);
  // The length is worked out from the running slot, so a scene that is not running has length 0
  // here.
  return slot == 0 ? 0.0f : fpu_div(seq_scene_length(c, slot), 1000.0f);
}
GUEST_FUNCTION(seq_length_seconds, 0x1d93d0)

}  // namespace guest
