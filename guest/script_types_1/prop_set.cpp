// The animated prop set: props made by kind and addressed by handle; the first prop of a kind
// makes the kind's model slot, whose shared instance every later prop of the kind draws, and the
// slot steps through its playlist on the model's animation events.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_1/props.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {

namespace {

constexpr u32 PROP_PI_BITS = 0x40490fdb;

u32 prop_slot(u32 i) { return PROP_SLOTS + PMS_BYTES * i; }
u32 prop_entry(u32 h) { return PROP_HANDLES + PHE_BYTES * h; }

// The object a handle names; 0 for a handle not handed out since the last start-up (the tables
// hold no object for it).
u32 prop_object_of(s32 handle) {
  const s32 next = s32(mem_load32(PROP_NEXT_HANDLE));
  if (handle < 0 || handle >= next || handle >= s32(PROP_MAX_HANDLES)) return 0;
  return mem_load32(prop_entry(u32(handle)) + PHE_OBJECT);
}

// The slot serving a kind, or -1.
s32 prop_find_slot(s32 kind) {
  const s32 n = s32(mem_load32(PROP_SLOT_COUNT));
  for (s32 i = 0; i < n && i < s32(PROP_MAX_SLOTS); ++i)
    if (s32(mem_load32(prop_slot(u32(i)) + PMS_KIND)) == kind) return i;
  return -1;
}

// Starts the slot's current playlist entry on its instance.
void propmodel_start_current(GuestContext& c, u32 slot) {
  const u32 inst = mem_load32(slot + PMS_INSTANCE);
  const u32 owner = mem_load32(inst + MINST_OWNER);
  const u32 set = owner != 0 ? model_obj_slot_value(c, owner) : 0;
  const u32 index = mem_load32(slot + PMS_INDEX);
  model_anim_set(c, inst, s32(mem_load32(slot + PMS_PLAYLIST + 4 * index)), s32(set), 0, 0,
                 0xffffffffu, 1.0f);
}

// The playlists of the kinds' cases, by the case's label in prop_create.
struct PropPlaylist {
  u32 label;
  s32 first, second;  // second -1: one entry
};
constexpr PropPlaylist PROP_PLAYLISTS[] = {
    {0x15b7a8, 52, 54}, {0x15b7c8, 54, 52}, {0x15b7e8, 56, 58}, {0x15b808, 58, 56},
    {0x15b828, 60, 63}, {0x15b848, 63, 60}, {0x15b868, 52, -1}, {0x15b87c, 52, -1},
    {0x15b890, 54, -1}, {0x15b8a4, 52, 54}, {0x15b8c4, 54, 52}, {0x15b8e4, 56, 58},
    {0x15b904, 58, 56}, {0x15b924, 60, 63}, {0x15b944, 63, 60}, {0x15b964, 52, 54},
    {0x15b984, 54, 52}, {0x15b9a4, 56, 58}, {0x15b9c4, 58, 56}, {0x15b9e4, 60, 63},
    {0x15ba04, 63, 60},
};

// Fills a new slot's playlist by the case the kind selects; a label that is no case is entered
// as a function (false: prop_create ends there).
bool prop_fill_playlist(GuestContext& c, u32 slot, s32 kind) {
  const s32 k = kind - PROP_PLAYLIST_FIRST_KIND;
  if (k < 0 || k >= PROP_PLAYLIST_KINDS) return true;
  const u32 label = mem_load32(PROP_PLAYLIST_TABLE + 4 * u32(k));
  for (const PropPlaylist& p : PROP_PLAYLISTS) {
    if (p.label != label) continue;
    propmodel_add_anim(c, slot, p.first);
    if (p.second >= 0) propmodel_add_anim(c, slot, p.second);
    return true;
  }
  ps2_call_tail(c, label);
  return false;
}

}  // namespace

void propmodel_begin(GuestContext&, u32 slot) {
  mem_store32(slot + PMS_INDEX, 0);
  mem_store32(slot + PMS_LENGTH, 0);
  mem_store8(slot + PMS_RESTART, 1);
  mem_store32(mem_load32(slot + PMS_INSTANCE) + MINST_LISTENER, slot);
}
GUEST_FUNCTION(propmodel_begin, 0x15b240)

void propmodel_add_anim(GuestContext&, u32 slot, s32 anim) {
  const u32 n = mem_load32(slot + PMS_LENGTH);
  mem_store32(slot + PMS_PLAYLIST + 4 * n, u32(anim));
  mem_store32(slot + PMS_LENGTH, n + 1);
}
GUEST_FUNCTION(propmodel_add_anim, 0x15b260)

// An empty playlist is left alone (the game would take the index modulo 0).
void propmodel_on_anim_event(GuestContext& c, u32 slot, u32, u32 flags, u32 code) {
  if ((flags & PROP_EVENT_FLAG) == 0 || code != PROP_EVENT_CODE) return;
  const s32 n = s32(mem_load32(slot + PMS_LENGTH));
  if (n <= 0) return;
  mem_store32(slot + PMS_INDEX, u32((s32(mem_load32(slot + PMS_INDEX)) + 1) % n));
  propmodel_start_current(c, slot);
}
GUEST_FUNCTION(propmodel_on_anim_event, 0x15b280)

u32 propmodel_slot_ctor(GuestContext&, u32 slot) {
  mem_store32(slot + PMS_CLASS, PMS_BASE_VTABLE);
  mem_store32(slot + PMS_CLASS, PMS_VTABLE);
  return slot;
}
GUEST_FUNCTION(propmodel_slot_ctor, 0x15bc80)

void prop_startup(GuestContext& c) {
  mem_store32(PROP_SLOT_COUNT, 0);
  for (u32 i = 0; i < PROP_MAX_SLOTS; ++i, guest_back_edge(c, 0x15b320)) {
    mem_store32(prop_slot(i) + PMS_KIND, u32(-1));
    mem_store32(prop_slot(i) + PMS_DEF, 0);
    mem_store32(prop_slot(i) + PMS_INSTANCE, 0);
  }
  mem_store32(PROP_NEXT_HANDLE, 0);
  for (u32 i = 0; i < PROP_MAX_HANDLES; ++i, guest_back_edge(c, 0x15b320)) {
    mem_store32(prop_entry(i) + PHE_HANDLE, i);
    mem_store32(prop_entry(i) + PHE_KIND, u32(-1));
    mem_store32(prop_entry(i) + PHE_OBJECT, 0);
  }
}
GUEST_FUNCTION(prop_startup, 0x15b320)

// Beyond the tables' room (a 201st prop, a 17th kind) and when the object cannot be allocated the
// answer is -1 and nothing is made. A kind without a definition keeps its object (it was
// reported and draws nothing) but gets no slot.
s32 prop_create(GuestContext& c, s32 kind) {
  const s32 h = s32(mem_load32(PROP_NEXT_HANDLE));
  const s32 found = prop_find_slot(kind);
  if (h < 0 || h >= s32(PROP_MAX_HANDLES)) return -1;
  if (found < 0 && s32(mem_load32(PROP_SLOT_COUNT)) >= s32(PROP_MAX_SLOTS)) return -1;
  const u32 object = heap_alloc(c, PROP_BYTES);
  if (object == 0) return -1;
  const u32 entry = prop_entry(u32(h));
  mem_store32(PROP_NEXT_HANDLE, u32(h + 1));
  mem_store32(entry + PHE_KIND, u32(kind));
  prop_ctor(c, object);
  mem_store32(entry + PHE_OBJECT, object);
  obj_vcall<void>(c, object, PROP_SLOT_LOAD_DEF, 0u, u32(PROP_KEYTABLE_KEY),
                   u32(kind), 0u);
  obj_vcall<void>(c, object, PROP_SLOT_TAKE_ID);
  {
    GuestFrame frame(c, 16);
    sprintf_args(c, frame.at(0), PROP_NAME_FORMAT, {u64(u32(h))});
    str_dup_alloc(c, object, frame.at(0));
  }
  if (found >= 0) {
    prop_set_instance(c, object, mem_load32(prop_slot(u32(found)) + PMS_INSTANCE));
    return s32(mem_load32(entry + PHE_HANDLE));
  }
  if (mem_load32(object + PROP_DEF) == 0) return s32(mem_load32(entry + PHE_HANDLE));
  const u32 def = game_keytable_find(c, PROP_KEYTABLE_SLOT, PROP_KEYTABLE_KEY, kind);
  const u32 i = mem_load32(PROP_SLOT_COUNT);
  mem_store32(PROP_SLOT_COUNT, i + 1);
  const u32 slot = prop_slot(i);
  mem_store32(slot + PMS_KIND, u32(kind));
  mem_store32(slot + PMS_DEF, def);
  const u32 anim = table16_find(c, def, PROP_DEF_KEY_ANIM);
  const u32 draw = table16_find(c, def, PROP_DEF_KEY_DRAW);
  // The counts are the words of the block the kind's draw objects draw as their mesh: none of a
  // block they did not take up (refused, or no pack resource's).
  const u32 block = draw != 0 ? mdraw_mesh_taken(draw) : 0;
  const u16 count_a = block != 0 ? mem_load16(block + PROPDB_COUNT_A) : 0;
  const u16 count_b = block != 0 ? mem_load16(block + PROPDB_COUNT_B) : 0;
  const u32 inst = heap_alloc(c, MINST_BYTES);
  if (inst != 0) model_instance_init(c, inst, anim, count_a, count_b);
  mem_store32(slot + PMS_INSTANCE, inst);
  prop_set_instance(c, object, inst);
  if (inst == 0) return s32(mem_load32(entry + PHE_HANDLE));
  propmodel_begin(c, slot);
  if (!prop_fill_playlist(c, slot, kind)) return s32(reg_u32(c, R_V0));
  return s32(mem_load32(entry + PHE_HANDLE));
}
GUEST_FUNCTION(prop_create, 0x15b5b0)

void prop_place(GuestContext& c, s32 variant, s32 handle, u32 position, u32 angles) {
  const u32 object = prop_object_of(handle);
  if (object == 0) return;
  GuestFrame frame(c, 80);
  const u32 m = frame.at(0), euler = frame.at(64);
  mat4_identity(c, m);
  mat4_translate(c, m, 0.0f, 3.0f, 0.0f);
  if (variant >= 2)
    mem_storef(angles + 8, fpu_add(mem_loadf(angles + 8), f32_from_bits(PROP_PI_BITS)));
  mat4_rotate_euler(c, m, mem_loadf(angles), mem_loadf(angles + 4), mem_loadf(angles + 8));
  mat4_translate_v(c, m, position);
  obj_set_position(c, object, m + 48);
  mat4_to_euler(c, euler, m);
  obj_set_rotation(c, object, euler);
}
GUEST_FUNCTION(prop_place, 0x15ba50)

void prop_set_link_value(GuestContext& c, s32 handle, u32 value) {
  const u32 object = prop_object_of(handle);
  if (object == 0) return;
  const bool enabled = prop_is_enabled(c, object);
  if (enabled) obj_vcall<void>(c, object, PROP_SLOT_DISABLE);
  obj_vcall<void>(c, object, PROP_SLOT_SET_LINK, value);
  if (enabled) obj_vcall<void>(c, object, PROP_SLOT_ENABLE);
}
GUEST_FUNCTION(prop_set_link_value, 0x15bb40)

void prop_set_enabled(GuestContext& c, s32 handle, u8 flag) {
  const u32 object = prop_object_of(handle);
  if (object == 0) return;
  obj_vcall<void>(c, object, flag != 0 ? PROP_SLOT_ENABLE : PROP_SLOT_DISABLE);
}
GUEST_FUNCTION(prop_set_enabled, 0x15bbf0)

// A slot with an empty playlist starts nothing (its first entry was never written).
void propmodel_update(GuestContext& c, f32 seconds) {
  const f32 t = fpu_mul(seconds, 1000.0f);
  const u32 ms = t >= 2147483648.0f ? u32(fpu_cvt_w(fpu_sub(t, 2147483648.0f))) | 0x80000000u
                                    : u32(fpu_cvt_w(t));
  if (s32(mem_load32(PROP_SLOT_COUNT)) <= 0) return;
  for (u32 i = 0; s32(i) < s32(mem_load32(PROP_SLOT_COUNT)) && i < PROP_MAX_SLOTS;
       ++i, guest_back_edge(c, 0x15b450)) {
    const u32 slot = prop_slot(i), inst = mem_load32(slot + PMS_INSTANCE);
    if (inst == 0) continue;
    if (mem_load8(slot + PMS_RESTART) != 0) {
      if (s32(mem_load32(slot + PMS_LENGTH)) > 0) propmodel_start_current(c, slot);
      mem_store8(slot + PMS_RESTART, 0);
    }
    model_set_frame(c, inst, ms);
  }
  for (u32 i = 0; s32(i) < s32(mem_load32(PROP_SLOT_COUNT)) && i < PROP_MAX_SLOTS;
       ++i, guest_back_edge(c, 0x15b450)) {
    const u32 inst = mem_load32(prop_slot(i) + PMS_INSTANCE);
    if (inst != 0) model_pose_update(c, inst, 0, 0);
  }
}
GUEST_FUNCTION(propmodel_update, 0x15b450)

}  // namespace guest
