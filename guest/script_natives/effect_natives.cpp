// Modules D and E: the pad vibration of both player slots (with a falloff by distance), and the
// presentation natives: screen effects of three VU1 renderers, a screen flash, particle
// colliders, effect objects on an object or the view, timed tasks, collision spheres carried by
// objects, sound cues and a model palette copy.
#include "guest/effects/effects.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/script_natives/natives_private.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/stance_handlers.h"
#include "guest/system/system.h"

namespace guest {
namespace effect_natives_detail {

using namespace natives;

// Statics and game data.
constexpr u32 FLASH_ENABLE = 0x399c24, FLASH_REMAINING = 0x399230, FLASH_TOTAL = 0x399234;
// A flash lasts this long whatever the script passes, because nat_screen_flash_start loads both
// the remaining and the total time from it.
constexpr f32 FLASH_SECONDS = 0.2f;
constexpr u32 OPTION_BYTE = 0x3998d4, FMT_NO_CUE_TABLE = 0x371d30;
// Task kinds.
constexpr u32 VT_TASK2 = 0x395780;
constexpr u16 TASK_KIND2 = 2;
constexpr u32 TASK2_WORD20 = 20, TASK2_Z = 24, TASK2_WORD28 = 28, TASK2_X = 32, TASK2_Y = 36;
constexpr u32 TASK2_BYTE40 = 40, VIEWFX_FLOATS = 7;
// Collision bodies.
constexpr u32 BODY_ACTIVE = 164, BODY_FLAGS = 168, BODY_FIELD240 = 240;
constexpr u32 BODY_FLAG_C1 = 0x2000, BODY_FLAG_C2 = 0x100, BODY_FLAG_C3 = 0x40;
// Keyed entries: the tables of renderer n (key 2) and of sound cues (category 28, key 10001).
constexpr u32 KEY_N_TABLE = 2, CUE_CATEGORY = 28, KEY_CUE_TABLE = 10001;
// The cue table: count +24, 88-byte records from the pointer +28, id at record +64 (the sound
// system's effect table: sound_effect_rows).
constexpr u32 CUES_RECORDS = 28, CUE_ID = 64, CUE_BYTES = 88;

// The collider natives of the form (vector, float).
void collider_native(GuestContext& c, void (*set)(GuestContext&, s32, u32, f32)) {
  // Shared body of the sphere and cylinder natives, which differ only in the setter passed in. The
  // arguments are taken before a free slot is looked for, so they are used up even when there is
  // none. In that case the setter is skipped and the script receives the negative index.
  NativeArgs a(c);
  const u32 v = a.vector();
  const f32 radius = a.real();
  const s32 i = fx_collider_find_free(c);
  if (i >= 0) set(c, i, v, radius);
  script_push_int(c, i);
}

// The two copies of the task-ending native: the task's operation +12, then the variable = 0.
void end_ref(GuestContext& c) {
  // The operation is called through the node's own table, so both the node and its table are
  // checked first. If either check fails, the script variable keeps its value.
  NativeArgs a(c);
  const u32 ref = a.reference();
  const u32 node = ref != 0 ? mem_load32(ref) : 0;
  if (!native_task_node(node, "a task-ending native")) return;
  if (!native_has_table(node, "a task-ending native", TASK_VTABLE)) return;
  ps2_invoke<void>(c, cxx_vslot(node, TASK_SLOT_INIT, TASK_VTABLE), node);
  mem_store32(ref, 0);
}

// True when the cue table holds a record with the id (the player sends nothing for another id).
bool cue_held(GuestContext& c, u32 table, s32 id) {
  // Linear search over 88-byte records. For i = 2 the id is read at records + 176 + 64, that is
  // 240 bytes in. The table must not be 0, which nat_sound_cue_play makes sure of before it calls.
  const u32 n = u32(sound_effect_rows(table)), records = mem_load32(table + CUES_RECORDS);
  for (u32 i = 0; i < n; ++i, guest_back_edge(c, 0x1a8030))
    if (s32(mem_load32(records + CUE_BYTES * i + CUE_ID)) == id) return true;
  return false;
}

}  // namespace effect_natives_detail

using namespace effect_natives_detail;

void nat_pad_rumble_players(GuestContext& c) {
  NativeArgs a(c);
  const s32 motor = a.integer();
  // Declarators separated by commas are initialised from left to right, so strength is taken
  // before duration. Moving such reads into the argument list of one call would leave their order
  // unspecified.
  const f32 strength = a.real(), duration = a.real();
  const u8 falloff = a.flag();
  const u32 point = a.vector();
  const f32 reach = a.real();
  // This argument has no use here but is still taken, as the script supplies it.
  a.real();
  for (s32 key = 0; key < 2; ++key) {
    const s32 pad = registry_word8_by_key(c, key);
    // A slot without a pad is passed over and the loop still serves the other one.
    if (pad == -1) continue;
    // Without falloff the point and reach are ignored and no object is looked up, so a slot that
    // has a pad but no object still vibrates.
    if (falloff == 0) {
      rumble_start(c, u32(pad), u32(motor), strength, duration);
      continue;
    }
    const u32 object = registry_object_by_key(c, key);
    if (object == 0) continue;
    f32 d2 = 0.0f;
    // Sums the squared x, y and z differences between the point and the player's object.
    // Differences of 3, 4 and 0 give 25, so d becomes 5.
    for (u32 k = 0; k < 12; k += 4) {
      const f32 x = fpu_sub(mem_loadf(point + k), mem_loadf(object + GOBJ_POSITION + k));
      d2 = fpu_add(d2, fpu_mul(x, x));
    }
    const f32 d = fpu_sqrt(d2);
    // Strength falls linearly to nothing at the reach: strength 0.8, reach 10 and distance 4 give
    // 0.8 * (1 - 0.4) = 0.48. Since d is not negative, the strict test also keeps a reach of 0
    // away from the division.
    if (d < reach)
      rumble_start(c, u32(pad), u32(motor), fpu_mul(strength, fpu_sub(1.0f, fpu_div(d, reach))),
                   duration);
  }
}
GUEST_FUNCTION(nat_pad_rumble_players, 0x1a7520)

void native_register_module_d(GuestContext& c) { script_register_native(c, 0x371d18, 0x1a7520); }
GUEST_FUNCTION(native_register_module_d, 0x1a7650)

// The node is attached before the vector and floats are popped into it.
void nat_task18_start(GuestContext& c) {
  NativeArgs a(c);
  const u32 owner = a.object();
  // An owner that cannot take a task yields node 0. The remaining arguments are still taken, and
  // the script is given 0.
  const u32 node = rec_task_owner_usable(owner, "nat_task18_start") ? rec_task_alloc(c, 80) : 0;
  if (node != 0) {
    task_node_begin(node);
    mem_store32(node + TASK_VTABLE, VT_TASK_EFFECT);
    task_node_class(node, VT_TASK_VIEWFX, TASK_KIND_VIEWFX);
    rec_task_attach(c, node, owner);
  }
  const u32 v = a.vector();
  f32 f[VIEWFX_FLOATS];
  // These reads stay outside the node test so that the arguments are used up in both cases.
  for (f32& x : f) x = a.real();
  if (node != 0) {
    // The three components are copied into the node, so the task does not depend on the script's
    // vector afterwards. The vector's fourth word is not copied.
    for (u32 k = 0; k < 12; k += 4) mem_store32(node + VIEWFX_VECTOR + k, mem_load32(v + k));
    for (u32 i = 0; i < VIEWFX_FLOATS; ++i) mem_storef(node + VIEWFX_PARAMS + 4 * i, f[i]);
  }
  script_push_int(c, s32(node));
}
GUEST_FUNCTION(nat_task18_start, 0x1a7670)

void nat_task_end_ref(GuestContext& c) { end_ref(c); }
// One body is bound to two guest addresses, and module E registers each of them under its own
// name.
GUEST_FUNCTION(nat_task_end_ref, 0x1a78d0, 0x1a7ba0)

void nat_screen_flash_start(GuestContext& c) {
  NativeArgs a(c);
  // The integer is taken and dropped; it does not affect the flash.
  a.integer();
  mem_store8(FLASH_ENABLE, 1);
  // Remaining and total are set together, so a call during a running flash starts it again at full
  // length.
  mem_storef(FLASH_REMAINING, FLASH_SECONDS);
  mem_storef(FLASH_TOTAL, FLASH_SECONDS);
}
GUEST_FUNCTION(nat_screen_flash_start, 0x1a7920)

void nat_effect_on_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 effect = a.integer(), bank = a.integer(), event = a.integer();
  const f32 value = a.real();
  script_push_int(c, s32(game_task_groundfx_start(c, object, effect, bank, event, value)));
}
GUEST_FUNCTION(nat_effect_on_object, 0x1a7870)

void nat_fx_collider_add_sphere(GuestContext& c) { collider_native(c, fx_collider_set_sphere); }
GUEST_FUNCTION(nat_fx_collider_add_sphere, 0x1a7980)

void nat_fx_collider_add_cylinder(GuestContext& c) { collider_native(c, fx_collider_set_cylinder); }
GUEST_FUNCTION(nat_fx_collider_add_cylinder, 0x1a79e0)

void nat_fx_collider_add_plane(GuestContext& c) {
  NativeArgs a(c);
  const u32 point = a.vector(), angles = a.vector();
  const s32 i = fx_collider_find_free(c);
  if (i >= 0) {
    // The matrix and normal are built only once a slot is found; a negative index goes straight to
    // the script.
    const u32 m = a.space(64), n = a.space(16);
    mat4_identity(c, m);
    mat4_rotate_euler(c, m, mem_loadf(angles), mem_loadf(angles + 4), mem_loadf(angles + 8));
    // The normal is the negated second row of the rotation. With all angles 0 the matrix stays the
    // identity and the normal is (0, -1, 0).
    for (u32 k = 0; k < 12; k += 4) mem_storef(n + k, fpu_neg(mem_loadf(m + 16 + k)));
    // The quadword load below reads all 16 bytes, so the fourth word has to be set as well.
    mem_storef(n + 12, 0.0f);
    vu0::lqc2(c, 1, n);
    vu0::normalize_xyz(c, 1, 3);
    vu0::sqc2(c, 1, n);
    fx_collider_set_plane(c, i, point, n);
  }
  script_push_int(c, i);
}
GUEST_FUNCTION(nat_fx_collider_add_plane, 0x1a7a40)

void nat_fx_collider_remove(GuestContext& c) {
  NativeArgs a(c);
  fx_collider_free(c, a.integer());
}
GUEST_FUNCTION(nat_fx_collider_remove, 0x1a7b20)

void nat_effect_on_view(GuestContext& c) {
  NativeArgs a(c);
  const u32 offset = a.vector(), rotation = a.vector();
  const s32 id = a.integer();
  const f32 value = a.real();
  script_push_int(c, s32(game_task_anchorfx_start(c, offset, rotation, id, value)));
}
GUEST_FUNCTION(nat_effect_on_view, 0x1a7b50)

void nat_vu1draw_g_start(GuestContext& c) {
  NativeArgs a(c);
  // The object and the first float are taken only to reach the arguments behind them.
  a.object();
  a.real();
  const f32 d = a.real();
  const s32 r = a.integer(), g = a.integer(), b = a.integer();
  // One float serves as both duration and intensity. The flag is raised last, when the new values
  // are already in place.
  vu1draw_g_set_duration(c, d);
  vu1draw_g_set_intensity(c, d);
  vu1draw_g_set_color(c, u32(r), u32(g), u32(b));
  vu1draw_g_set_flag(c, 1u);
}
GUEST_FUNCTION(nat_vu1draw_g_start, 0x1a7790)

void nat_vu1draw_g_stop(GuestContext& c) { vu1draw_g_set_flag(c, 0u); }
GUEST_FUNCTION(nat_vu1draw_g_stop, 0x1a7800)

void nat_vu1draw_e_start(GuestContext& c) {
  NativeArgs a(c);
  a.object();
  const f32 fa = a.real(), fb = a.real();
  // The first float goes to value2 and the second to value, the reverse of nat_vu1draw_e_set. The
  // two natives cannot share an argument order without changing what scripts get.
  vu1draw_e_set_value2(c, fa);
  vu1draw_e_set_value(c, fb);
  vu1draw_e_set_flag(c, 1u);
}
GUEST_FUNCTION(nat_vu1draw_e_start, 0x1a7810)

void nat_vu1draw_e_stop(GuestContext& c) { vu1draw_e_set_flag(c, 0u); }
GUEST_FUNCTION(nat_vu1draw_e_stop, 0x1a7860)

void nat_coll_body_attach_sphere(GuestContext& c) {
  NativeArgs a(c);
  const u32 owner = a.object();
  const f32 radius = a.real();
  const u8 c1 = a.flag(), c2 = a.flag(), c3 = a.flag();
  u32 body = 0;
  // No body is taken from the pool without an owner to carry it. With no owner or no body the
  // script receives 0.
  if (owner != 0) body = pool384_take(c, BODY_POOL);
  if (body != 0) {
    // Each script flag maps to one bit: c1 and c3 set with c2 clear give 0x2000 | 0x40 = 0x2040.
    // The word is stored whole, so earlier flags of the body are replaced.
    const u32 flags = (c1 ? BODY_FLAG_C1 : 0) | (c2 ? BODY_FLAG_C2 : 0) | (c3 ? BODY_FLAG_C3 : 0);
    coll_shape_set_sphere(c, body, radius);
    for (u32 k = 0; k < 16; k += 4) mem_store32(body + BODY_FIELD240 + k, 0);
    mem_store32(body + BODY_FLAGS, flags);
    mem_store8(body + BODY_ACTIVE, 1);
    // Attaching comes last, after the shape, flags and active byte have been filled in.
    pool384_attach(c, BODY_POOL, body, owner, 0);
  }
  script_push_int(c, s32(body));
}
GUEST_FUNCTION(nat_coll_body_attach_sphere, 0x1a7bf0)

void nat_coll_body_detach_ref(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), ref = a.reference();
  const u32 body = ref != 0 ? mem_load32(ref) : 0;
  // The object is only tested for 0; the body to remove comes from the variable alone.
  if (object == 0 || body == 0) return;
  // The body leaves its owner before it goes back to the pool. Clearing the variable afterwards
  // makes a second call with it return early.
  pool384_detach(c, BODY_POOL, body, 0);
  pool384_release(c, BODY_POOL, body, 0);
  mem_store32(ref, 0);
}
GUEST_FUNCTION(nat_coll_body_detach_ref, 0x1a7cf0)

void nat_vu1draw_n_add(GuestContext& c) {
  NativeArgs a(c);
  const u32 v = a.vector();
  const s32 k1 = a.integer(), k2 = a.integer();
  const f32 f = a.real();
  const u8 b = a.flag();
  // Two lookups: the pair k1, k2 selects an entry, and key 2 selects the renderer's table within
  // it. Without an entry no request is pushed.
  const u32 entry = game_keytable_find(c, KEYTABLE_SLOT, k1, k2);
  if (entry != 0)
    vu1draw_n_request_push(c, table16_find(c, entry, KEY_N_TABLE), v, u32(b), f);
}
GUEST_FUNCTION(nat_vu1draw_n_add, 0x1a7d70)

void nat_task2_start(GuestContext& c) {
  NativeArgs a(c);
  const u32 owner = a.object();
  const f32 x = a.real(), y = a.real(), z = a.real();
  // Unlike nat_task18_start, this native pushes no result, so a script cannot tell that no task
  // was started.
  if (owner == 0 || !rec_task_owner_usable(owner, "nat_task2_start")) return;
  const u32 node = rec_task_alloc(c, 64);
  if (node == 0) return;
  task_node_begin(node);
  mem_store32(node + TASK_VTABLE, VT_TASK_BASE2);
  task_node_class(node, VT_TASK2, TASK_KIND2);
  mem_store32(node + TASK2_WORD20, 0);
  // The fields do not follow argument order: the third float is stored at +24, the first two at
  // +32 and +36. All of them are written before the node is attached.
  mem_storef(node + TASK2_Z, z);
  mem_store32(node + TASK2_WORD28, 0);
  mem_storef(node + TASK2_X, x);
  mem_storef(node + TASK2_Y, y);
  mem_store8(node + TASK2_BYTE40, 0);
  rec_task_attach(c, node, owner);
}
GUEST_FUNCTION(nat_task2_start, 0x1a7df0)

void nat_model_palette_copy(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const f32 fa = a.real(), fb = a.real();
  // The model word belongs to the large object's layout, so the class is tested before it is read.
  if (native_is_kind(c, object, LOBJ_CLASS))
    model_obj_palette_copy(c, mem_load32(object + LOBJ_MODEL), fa, fb, 0.0f);
}
GUEST_FUNCTION(nat_model_palette_copy, 0x1a7f10)

void nat_vu1draw_e_set(GuestContext& c) {
  NativeArgs a(c);
  const u8 on = a.flag();
  const f32 fa = a.real(), fb = a.real();
  // The flag is written in both cases. When switching off, the floats are taken but the renderer's
  // stored values stay as they were.
  vu1draw_e_set_flag(c, u32(on));
  if (on == 0) return;
  vu1draw_e_set_value(c, fa);
  vu1draw_e_set_value2(c, fb);
}
GUEST_FUNCTION(nat_vu1draw_e_set, 0x1a7fa0)

void nat_vu1draw_n_set(GuestContext& c) {
  NativeArgs a(c);
  const u8 on = a.flag();
  const f32 value = a.real();
  vu1draw_n_set_flag(c, u32(on));
  // Switching off leaves the last value untouched.
  if (on != 0) vu1draw_n_set_value(c, value);
}
GUEST_FUNCTION(nat_vu1draw_n_set, 0x1a7ff0)

// A missing keyed entry counts as a missing cue table; so does an entry whose object is no cue
// table the directory made (one line: its rows would be read past another object's end). A cue the
// table does not hold is not sent (the player would look for its record without finding one).
void nat_sound_cue_play(GuestContext& c) {
  NativeArgs a(c);
  const s32 id = a.integer(), cue = a.integer();
  const u32 entry = game_keytable_find(c, KEYTABLE_SLOT, CUE_CATEGORY, id);
  u32 table = entry != 0 ? table16_find(c, entry, KEY_CUE_TABLE) : 0;
  if (table != 0 && !keyed_holder_is(table, res_type_class(KEY_CUE_TABLE), "sound", "cue table"))
    table = 0;
  if (table == 0) {
    // Both numbers are sign-extended to 64 bits for the log call, so an id of -1 is passed with
    // all bits set.
    log_printf(c, FMT_NO_CUE_TABLE, u64(s64(id)), u64(s64(cue)));
    return;
  }
  if (cue_held(c, table, cue)) sound_set_effect(c, table, u32(cue));
}
GUEST_FUNCTION(nat_sound_cue_play, 0x1a8030)

void nat_task27_start(GuestContext& c) {
  NativeArgs a(c);
  // The four floats come before the two objects in the argument order, so this loop must run
  // first.
  f32 f[4];
  for (f32& x : f) x = a.real();
  const u32 first = a.object(), second = a.object();
  // The step reads the first object's class, proxy handle and components: a word that names no
  // object starts no task, as a null first object does.
  u32 node = 0;
  if (first != 0 && second != 0 &&
      native_object_in_ram(first, state_classes_2::DVT_PROXY_HANDLE, "nat_task27_start",
                           "no task is started") &&
      rec_task_owner_usable(second, "nat_task27_start"))
    node = dvt_create(c, first, second, f[0], f[1], f[2], f[3]);
  script_push_int(c, s32(node));
}
GUEST_FUNCTION(nat_task27_start, 0x1a80a0)

void nat_task_detach_ref(GuestContext& c) {
  NativeArgs a(c);
  const u32 ref = a.reference();
  // Unlike end_ref, this detaches the node without calling the task's own operation. A variable
  // that already holds 0 is simply stored as 0 again.
  if (ref == 0) return;
  const u32 node = mem_load32(ref);
  if (node != 0 && !native_task_node(node, "nat_task_detach_ref")) return;  // the variable kept
  if (node != 0) rec_task_detach(c, node);
  mem_store32(ref, 0);
}
GUEST_FUNCTION(nat_task_detach_ref, 0x1a8120)

void nat_option_byte_set(GuestContext& c) {
  NativeArgs a(c);
  mem_store8(OPTION_BYTE, a.flag());
}
GUEST_FUNCTION(nat_option_byte_set, 0x1a8160)

void native_register_module_e(GuestContext& c) {
  // Each row pairs a name's address with a native's guest address, which has to match the one
  // given in its GUEST_FUNCTION line. The pad vibration native is absent because module D
  // registers it.
  static constexpr NativeEntry ROWS[] = {
      {0x371d50, 0x1a7670}, {0x371d60, 0x1a78d0}, {0x371d70, 0x1a7920}, {0x371d90, 0x1a7870},
      {0x371da8, 0x1a7960}, {0x371dc0, 0x1a7970}, {0x371de0, 0x1a7980}, {0x371e00, 0x1a79e0},
      {0x371e20, 0x1a7a40}, {0x371e40, 0x1a7b20}, {0x371e60, 0x1a7b50}, {0x371e80, 0x1a7ba0},
      {0x371ea0, 0x1a7790}, {0x371ec0, 0x1a7800}, {0x371ee0, 0x1a7810}, {0x371f00, 0x1a7860},
      {0x371f18, 0x1a7bf0}, {0x371f28, 0x1a7cf0}, {0x371f40, 0x1a7d70}, {0x371f50, 0x1a7df0},
      {0x371f60, 0x1a7f10}, {0x371f80, 0x1a7fa0}, {0x371f98, 0x1a7ff0}, {0x371fa8, 0x1a8030},
      {0x371fc0, 0x1a80a0}, {0x371fe0, 0x1a8120}, {0x372000, 0x1a8160}};
  native_register_rows(c, ROWS);
}
GUEST_FUNCTION(native_register_module_e, 0x1a8190)

}  // namespace guest
