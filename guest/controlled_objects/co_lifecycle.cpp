// The controlled object's construction and its initialisation from data, and its extension of
// the large object's kind-object spawn (the release of a flagged target).
#include "guest/controlled_objects/co_lifecycle.h"

#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/script/script.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/small_systems/screen_marker.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/system.h"
#include "runtime/core/bindings.h"

namespace guest {
namespace co_lifecycle_detail {

using state_classes_1::MSPR_ALPHA2, state_classes_1::MSPR_ANGLE, state_classes_1::MSPR_COLOUR,
    state_classes_1::MSPR_ENABLED, state_classes_1::MSPR_IMAGE, state_classes_1::MSPR_OFFSET_X,
    state_classes_1::MSPR_OFFSET_Y, state_classes_1::MSPR_SCALE, state_classes_1::MSPR_SECOND,
    state_classes_1::MSPR_VISIBLE;

// The images the set-up gives the markers' embedded sprites.
static_assert(MSPR_SECOND + DSPR_IMAGE == 44 && SMARK_POINTER + DSPR_IMAGE == 40);

void col_zero_bytes(u32 at, u32 bytes) {
  for (u32 k = 0; k < bytes; ++k) mem_store8(at + k, 0);
}

u32 col_look(GuestContext& c, u32 obj, s32 key) {
  return table16_find(c, mem_load32(obj + LO_MODEL_TABLE), key);
}

// A target marker's common set-up: image, owner, hidden, scale, no spin, offsets, level.
void col_target_marker(u32 obj, u32 m, u32 image, f32 scale, u32 level) {
  mem_store32(m + MSPR_IMAGE, image);
  mem_store32(m + MSPR_ENABLED, obj);  // the owner: a marker without one draws nothing
  mem_store8(m + MSPR_VISIBLE, 0);
  mem_storef(m + MSPR_SCALE, scale);
  mem_storef(m + MSPR_OFFSET_X, COL_MARKER_OFFSET);
  mem_storef(m + MSPR_OFFSET_Y, COL_MARKER_OFFSET);
  mem_store32(m + MSPR_ALPHA2, level);
}

}  // namespace co_lifecycle_detail

using namespace co_lifecycle_detail;

u32 cobj_ctor(GuestContext& c, u32 obj) {
  lobj_ctor(c, obj);
  mem_store32(obj + GOBJ_VTABLE, COB_VTABLE_ADDRESS);
  for (u32 list : {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2}) mem_store32(obj + list + CAND_COUNT, 0);
  marker_ctor(c, obj + CO_MARKER_A);
  marker_ctor(c, obj + CO_MARKER_B);
  smarker_ctor(c, obj + CO_AIM_MARKER);
  marker_ctor(c, obj + CO_MARKER_D);
  mem_store8(obj + CO_LIST2_SOUND_STARTED, 0);
  mem_store32(obj + GOBJ_DESCRIPTOR, COB_CLASS);
  return obj;
}
GUEST_TABLE_PARENT(COB_VTABLE_ADDRESS, LO_VTABLE_ADDRESS);

void cobj_init(GuestContext& c, u32 obj, u32 kind, s32 key1, s32 key2, u32 name) {
  lobj_init(c, obj, kind, key1, key2, name);
  mem_store32(obj + CO_EFFECT_OBJ, 0);
  mem_store32(obj + CO_AIM_OBJ, 0);
  mem_store32(obj + CO_EXTRA_COUNT, 0);
  for (u32 i = 0; i < COL_EXTRA_TARGETS; ++i) mem_store32(obj + CO_EXTRA_TARGETS + 4 * i, 0);
  for (u32 i = 0; i < CO_RECENT_COUNT; ++i) {
    mem_store32(obj + CO_RECENT_OBJECTS + CO_RECENT_BYTES * i + CO_RECENT_OBJECT, 0);
    mem_store32(obj + CO_RECENT_OBJECTS + CO_RECENT_BYTES * i + CO_RECENT_SECONDS, 0);
  }
  for (u32 list : {CO_CAND_LIST0, CO_CAND_LIST1, CO_CAND_LIST2}) mem_store32(obj + list + CAND_COUNT, 0);
  if (f32 delay = 0.0f; cobj_retarget_delay(c, delay)) mem_storef(obj + CO_RETARGET_TIMER, delay);
  mem_store8(obj + CO_LOCKON_ACTIVE, 0);
  mem_store32(obj + CO_LOCKON_INDEX, u32(-1));
  mem_store32(obj + CO_LOCKON_MODE, u32(-1));
  mem_store8(obj + COL_F490, u8(mem_load8(obj + COL_F490) | COL_F490_PLAYER));
  mem_store32(obj + CO_COMMAND_RECEIVER, 0);
  col_zero_bytes(obj + CO_ITEM_FLAGS, COI_FLAG_COUNT);
  for (u32 count : {CO_ITEM_TABLE_A_COUNT, CO_ITEM_TABLE_B_COUNT, CO_ITEM_TABLE_C_COUNT})
    mem_store32(obj + count, 0);

  cobj_profile_setup(c, obj);
  const u8 pick = mem_load32(obj + COL_GAUGE_MAX) != 0 ? 1 : 0;
  cobj_set_pick_plain_ok(c, obj, pick);
  cobj_set_pick_comp12_ok(c, obj, pick);
  mem_store32(obj + CO_WORD_2392, 0);

  const u32 colour = mem_load32(obj + CO_PLAYER_KEY) == 0 ? COL_COLOUR_PLAYER0 : COL_COLOUR_PLAYER1;
  const u32 look_a = col_look(c, obj, COL_KEY_MARKER_A);
  mem_store32(obj + CO_LOOK_4007, look_a);
  const u32 a = obj + CO_MARKER_A;
  col_target_marker(obj, a, look_a, 1.0f, COL_LEVEL_TARGET);
  mem_storef(a + MSPR_ANGLE, 0.0f);
  mem_store32(a + MSPR_COLOUR, colour);
  ticklist_add(c, a);

  const u32 second = col_look(c, obj, COL_KEY_SECOND);
  const u32 look_b = col_look(c, obj, COL_KEY_MARKER_B);
  mem_store32(obj + CO_LOOK_4003, look_b);
  const u32 b = obj + CO_MARKER_B;
  col_target_marker(obj, b, look_b, 1.0f, COL_LEVEL_TARGET);
  mem_store32(b + MSPR_SECOND + DSPR_IMAGE, second);
  mem_storef(b + MSPR_ANGLE, 0.0f);
  mem_store32(b + MSPR_COLOUR, colour);
  ticklist_add(c, b);

  const u32 aim = obj + CO_AIM_MARKER;
  const u32 aim_image = col_look(c, obj, COL_KEY_AIM_IMAGE);
  mem_store32(obj + CO_LOOK_4004, aim_image);
  mem_store32(aim + SMARK_IMAGE, aim_image);
  mem_store32(aim + SMARK_POINTER + DSPR_IMAGE, col_look(c, obj, COL_KEY_AIM_POINTER));
  mem_store8(aim + SMARK_VISIBLE, 0);
  mem_storef(aim + SMARK_OFFSET_X, COL_MARKER_OFFSET);
  mem_storef(aim + SMARK_OFFSET_Y, COL_MARKER_OFFSET);
  mem_store32(aim + SMARK_OWNER, obj);
  mem_store32(aim + SMARK_LEVEL_SCALE, COL_AIM_LEVEL_SCALE);
  mem_storef(aim + SMARK_SIZE_FACTOR, COL_AIM_SIZE);
  ticklist_add(c, aim);

  const u32 look_d = col_look(c, obj, COL_KEY_MARKER_D);
  mem_store32(obj + CO_LOOK_4002, look_d);
  const u32 d = obj + CO_MARKER_D;
  mem_store32(d + MSPR_IMAGE, look_d);
  mem_store32(d + MSPR_SECOND + DSPR_IMAGE, second);
  mem_store8(d + MSPR_VISIBLE, 0);
  mem_storef(d + MSPR_OFFSET_X, COL_MARKER_OFFSET);
  mem_storef(d + MSPR_OFFSET_Y, COL_MARKER_OFFSET);
  mem_store32(d + MSPR_ENABLED, obj);
  mem_store32(d + MSPR_ALPHA2, COL_LEVEL_LIST2);
  mem_storef(d + MSPR_SCALE, COL_LIST2_SCALE);
  mem_store32(d + MSPR_COLOUR, COL_COLOUR_LIST2);
  ticklist_add(c, d);

  mem_storef(obj + CO_GAUGE_REFILL_ELAPSED_MS, 0.0f);
  mem_storef(obj + COL_GAUGE_REFILL_PERIOD, COL_GAUGE_REFILL_MS);
  mem_storef(obj + CO_OUT_OF_VIEW_TIME, 0.0f);
  mem_store32(obj + CO_KEY_RING_NEWEST, u32(-1));
  col_zero_bytes(obj + CO_KEY_RING, COL_KEY_RING_BYTES);
  col_zero_bytes(obj + CO_REGROUP_POINT, 16);
  mem_store32(obj + CO_REGROUP_PARTNER, 0);
  mem_store8(obj + CO_REGROUP_REQUESTED, 0);
  mem_store8(obj + CO_REGROUP_REACTIVATE, 0);
  mem_store32(obj + CO_REGROUP_SLOT_WORD, u32(-1));
  mem_store32(obj + CO_WORD_3684, 0);
  mem_store32(obj + CO_WORD_3688, 0);
  mem_store8(obj + CO_LIST2_SOUND_TASK, 0);

  const u32 memory = heap_alloc(c, COL_COMPANION_BYTES);
  mem_store32(obj + CO_COMPANION_OBJ, memory != 0 ? spinmarker_ctor(c, memory) : 0);
}
GUEST_SLOT(cobj_init, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_INIT));

u8 cobj_target_release_flag(GuestContext& c, u32 target) {
  if (target == 0) return 1;
  if (obj_is_kind_of(c, target, LO_CLASS))
    return mem_load8(mem_load32(target + COB_DEFINITION) + COL_DEF_RELEASE);
  if (obj_is_kind_of(c, target, STB1_CLASS))
    return mem_load8(mem_load32(target + COL_STB1_RECORD) + COL_STB1_RELEASE);
  return 0;
}

void cobj_drop_flagged_target(GuestContext& c, u32 obj, u32 definition, u32 attach_id) {
  lobj_spawn_kind_object(c, obj, definition, attach_id);
  if (mem_load32(obj + COB_LINKED_RECEIVER) == 0) return;
  const u32 link = mem_load32(obj + COB_TARGET_LINK);
  const u32 target = link != 0 ? mem_load32(link + OKQ_TARGET) : 0;
  if (link == 0 || cobj_target_release_flag(c, target) == 0) return;
  cand_list_remove(c, obj + CO_CAND_LIST0, target);
  const u32 next = cand_list_pick(c, obj + CO_CAND_LIST0, obj, 0, 0);
  objkind_force_target(c, link, next, 1, 1);
  cobj_aim_at(c, obj, mem_load32(link + OKQ_TARGET), 0, 0);
}
GUEST_SLOT(cobj_drop_flagged_target, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_SPAWN_KIND));

}  // namespace guest
