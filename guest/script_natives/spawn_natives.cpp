// Module G: natives that reach many systems: requests to the request manager, the object table,
// kind objects created at a placement, searches of the collision-body pool for the nearest
// object of interest (in a sphere, or in a sphere and a view cone), points and distances relative
// to a large object's target, compares by an operator code, sound streams, the binary game
// resource, the game screen's message box, the switch to state 7 and the profile entry.
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/front_end/message_box.h"
#include "guest/game_state/game_state.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/script_natives/lobj_natives.h"
#include "guest/script_types_1/props.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/nav_mesh.h"
#include "guest/tables/tables.h"
#include "guest/text_ui/widget.h"

namespace guest {
namespace spawn_natives_detail {

using namespace natives;

// Game data and statics.
constexpr u32 SCREEN_MSGBOX = 2848, FMT_NO_TRACKS = 0x3720b0;
constexpr u32 STB1_KEY_TABLE = 436;
constexpr u32 KEY_TRACKS_CATEGORY = 27, KEY_TRACKS = 10000;
constexpr u32 KEY_EXTRA_CATEGORY = 5, KEY_EXTRA = 2, KEY_SPAWN = 2002, KEY_SPAWN_FALLBACK = 2000;
constexpr u32 MSGBOX_TEXT_ID = 6, MSGBOX_MODE = 1, PLAYER_NOTIFY_SLOT = 60;
constexpr u32 DEG_TO_RAD_BITS = 0x3c8efa35;  // 0.017453292
// RequestRecord (24 bytes) and the BodyScan of the searches.
constexpr u32 REQ_ID = 0, REQ_INSTANCES = 4, REQ_BYTES = 24;
constexpr u32 VALUE208 = 208;

// The compare natives' operator codes on signed words.
bool compare_op(s32 v, s32 op, s32 r) {
  switch (op) {
    case 0: return v < r;
    case 1: return v <= r;
    case 2: return v == r;
    case 3: return v >= r;
    case 4: return v > r;
    default: return false;
  }
}

// The integer +208 that the compare natives read is a field of four classes: ScriptType52's
// first value (which the counter gauges show), ScriptType33's value, the parameter class's
// integer, all three set by scripts, and ScriptType16's order mode. ScriptType33 keeps the
// scriptable descriptor: its table names it. Any other object has another field there, or ends
// before it: it holds no value to compare (one line).
bool holds_value208(GuestContext& c, u32 object, const char* native) {
  if (object == 0) return false;
  if (native_is_kind(c, object, ST52_CLASS) || native_is_kind(c, object, ST16_CLASS) ||
      native_is_kind(c, object, PARAMCLS_CLASS) ||
      (native_is_kind(c, object, CLASS_SCRIPTABLE) &&
       mem_load32(object + GOBJ_VTABLE) == ST33_VTABLE))
    return true;
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[script] %s: the object at 0x%08x holds no value at +208: false\n", native,
               object);
  return false;
}

u32 msgbox() {
  const u32 screen = mem_load32(GAME_SCREEN);
  return screen != 0 ? screen + SCREEN_MSGBOX : 0;
}

f32 distance3(u32 a, u32 b) {
  f32 d2 = 0.0f;
  for (u32 k = 0; k < 3; ++k) {
    const f32 x = fpu_sub(lane(b, k), lane(a, k));
    d2 = fpu_add(d2, fpu_mul(x, x));
  }
  return fpu_sqrt(d2);
}

// v.xyz scaled by the reciprocal square root of its squared length (VU0), in place.
void normalize_in_place(GuestContext& c, u32 v) {
  vu0::lqc2(c, 1, v);
  vu0::normalize_xyz(c, 1, 3);
  vu0::sqc2(c, 1, v);
}

// The search scan around `centre`; the mask from three bools. false: mask 0, nothing scanned.
bool sphere_scan(GuestContext& c, u32 scan, u32 centre, f32 radius, u8 m1, u8 m2, u8 m4) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(scan + k, mem_load32(centre + k));
  mem_storef(scan + BSCAN_RADIUS, radius);
  const u32 mask = (m1 ? 1u : 0u) | (m2 ? 2u : 0u) | (m4 ? 4u : 0u);
  mem_store32(scan + BSCAN_MASK, mask);
  mem_store32(scan + BSCAN_COUNT, 0);
  if (mask == 0) return false;
  pool384_collect_sphere(c, BODY_POOL, scan);
  return true;
}

// An owner or target a script gives names an object only when it leads to one with a table in
// guest RAM above the page (a cell changed to a number leads to whatever word lies where an
// instance's object would be): any other is none, one line, and nothing is read through it.
u32 spawn_object(u32 object, const char* native) {
  return native_has_table(object, native) ? object : 0;
}

// The spawn natives' shared tail: the extra key, the definition, kobj_create, the push.
void spawn_tail(GuestContext& c, u32 owner, s32 def_id, u32 target, u32 m, u32 t0, f32 a, f32 b,
                s32 n, u8 extra, s32 extra_key, f32 fc, f32 fd, f32 fe) {
  u32 t3 = 0;
  if (extra != 0) {
    const u32 entry = game_keytable_find(c, KEYTABLE_SLOT, KEY_EXTRA_CATEGORY, extra_key);
    t3 = entry != 0 ? table16_find(c, entry, KEY_EXTRA) : 0;
  }
  const u32 def = table_find_5(c, def_id);
  const u32 created = kobj_create(c, owner, m, target, def, t0, -1, n, t3, 1.0f, a, b,
                                  extra ? fc : 0.0f, extra ? fd : 0.0f, extra ? fe : 0.0f);
  script_push_int(c, s32(created));
}

}  // namespace spawn_natives_detail

using namespace spawn_natives_detail;

void nat_request_submit(GuestContext& c) {
  NativeArgs a(c);
  const s32 id = a.integer();
  u32 inst[5];
  for (u32& i : inst) i = a.instance();
  const u32 record = a.space(REQ_BYTES);
  script_ref6_clear(c, record);
  mem_store32(record + REQ_ID, u32(id));
  for (u32 i = 0; i < 5; ++i) mem_store32(record + REQ_INSTANCES + 4 * i, inst[i]);
  routine_start(c, record);
}
GUEST_FUNCTION(nat_request_submit, 0x1a8680)

void nat_request_mark_instance(GuestContext& c) {
  NativeArgs a(c);
  routine_stop_owner(c, a.instance());
}
GUEST_FUNCTION(nat_request_mark_instance, 0x1a86e0)

void nat_objtab_create(GuestContext& c) {
  NativeArgs a(c);
  script_push_int(c, prop_create(c, a.integer()));
}
GUEST_FUNCTION(nat_objtab_create, 0x1a8710)

void nat_objtab_place(GuestContext& c) {
  NativeArgs a(c);
  const s32 i = a.integer(), x = a.integer();
  const u32 p = a.vector(), q = a.vector();
  prop_place(c, i, x, p, q);
}
GUEST_FUNCTION(nat_objtab_place, 0x1a8740)

void nat_objtab_command(GuestContext& c) {
  NativeArgs a(c);
  const s32 i = a.integer(), value = a.integer();
  prop_set_link_value(c, i, u32(value));
}
GUEST_FUNCTION(nat_objtab_command, 0x1a87a0)

void nat_objtab_set_flag(GuestContext& c) {
  NativeArgs a(c);
  const s32 i = a.integer();
  const u8 flag = a.flag();
  prop_set_enabled(c, i, flag);
}
GUEST_FUNCTION(nat_objtab_set_flag, 0x1a87d0)

// The object comes as an integer (a spawned object's address): only the address of a game object,
// by its class chain, is one the players are told of; any other number names none.
void nat_players_notify(GuestContext& c) {
  NativeArgs a(c);
  const u32 p = u32(a.integer());
  if (!native_is_kind(c, p, CLASS_GAME_OBJECT, "nat_players_notify") ||
      !native_has_table(p, "nat_players_notify"))
    return;
  obj_vcall<void>(c, p, PLAYER_NOTIFY_SLOT);
  const s32 keys = registry_global_a(c);
  for (s32 k = 0; k < keys; ++k) {
    const u32 o = registry_object_by_key(c, k);
    if (o != 0 && registry_is_kind_of_36f088(c, o) != 0 &&
        native_has_table(o, "nat_players_notify") && lobj_is_alive(c, o) != 0 &&
        obj_vcall<u32>(c, o, GOBJ_SLOT_IS_ENABLED) != 0)
      cobj_lists_push(c, o, p, 1, 1);
  }
}
GUEST_FUNCTION(nat_players_notify, 0x1a8800)

// Turned about the third angle only.
void nat_kobj_spawn_owned(GuestContext& c) {
  NativeArgs a(c);
  const u32 owner = spawn_object(a.object(), "nat_kobj_spawn_owned");
  const s32 def_id = a.integer();
  const u32 target = spawn_object(a.object(), "nat_kobj_spawn_owned");
  const u32 position = a.vector(), angles = a.vector();
  const f32 fa = a.real(), fb = a.real();
  const s32 n = a.integer();
  const u8 extra = a.flag();
  const s32 extra_key = a.integer();
  const f32 fc = a.real(), fd = a.real(), fe = a.real();
  const u32 m = a.space(64);
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, 0.0f, 0.0f, mem_loadf(angles + 8));
  mat4_translate_v(c, m, position);
  u32 t0 = 0;
  if (native_is_kind(c, owner, STB1_CLASS)) {
    const u32 table = mem_load32(owner + STB1_KEY_TABLE);
    if (table != 0) t0 = table16_find(c, table, KEY_SPAWN);
  }
  spawn_tail(c, owner, def_id, target, m, t0, fa, fb, n, extra, extra_key, fc, fd, fe);
}
GUEST_FUNCTION(nat_kobj_spawn_owned, 0x1a88e0)

void nat_kobj_spawn(GuestContext& c) {
  NativeArgs a(c);
  const u32 owner = spawn_object(a.object(), "nat_kobj_spawn");
  const s32 def_id = a.integer(), k1 = a.integer(), k2 = a.integer();
  const u32 target = spawn_object(a.object(), "nat_kobj_spawn");
  const u32 position = a.vector(), angles = a.vector();
  const f32 fa = a.real(), fb = a.real();
  const s32 n = a.integer();
  const u8 extra = a.flag();
  const s32 extra_key = a.integer();
  const f32 fc = a.real(), fd = a.real(), fe = a.real();
  const u32 m = a.space(64);
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, mem_loadf(angles), mem_loadf(angles + 4), mem_loadf(angles + 8));
  mat4_translate_v(c, m, position);
  u32 t0 = 0;
  const u32 entry = game_keytable_find(c, KEYTABLE_SLOT, k1, k2);
  if (entry != 0) {
    t0 = table16_find(c, entry, KEY_SPAWN);
    if (t0 == 0) t0 = table16_find(c, entry, KEY_SPAWN_FALLBACK);
  }
  spawn_tail(c, owner, def_id, target, m, t0, fa, fb, n, extra, extra_key, fc, fd, fe);
}
GUEST_FUNCTION(nat_kobj_spawn, 0x1a8ac0)

void nat_sound_channel_play(GuestContext& c) {
  NativeArgs a(c);
  const s32 channel = a.integer();
  const f32 fade_in = a.real(), fade_time = a.real();
  const s32 entry = a.integer();
  sound_channel_play(c, u32(channel), u32(entry), fade_in, fade_time);
}
GUEST_FUNCTION(nat_sound_channel_play, 0x1a8ca0)

void nat_sound_channel_queue_next(GuestContext& c) {
  NativeArgs a(c);
  const s32 channel = a.integer(), entry = a.integer();
  sound_channel_play_next(c, u32(channel), u32(entry));
}
GUEST_FUNCTION(nat_sound_channel_queue_next, 0x1a8cf0)

void nat_sound_channel_queue(GuestContext& c) {
  NativeArgs a(c);
  const s32 channel = a.integer(), id = a.integer();
  const u32 entry = game_keytable_find(c, KEYTABLE_SLOT, KEY_TRACKS_CATEGORY, id);
  u32 tracks = entry != 0 ? table16_find(c, entry, KEY_TRACKS) : 0;
  // An entry whose object is no track set the directory made is none (one line).
  if (tracks != 0 && !keyed_holder_is(tracks, res_type_class(KEY_TRACKS), "sound", "track set"))
    tracks = 0;
  if (tracks != 0)
    sound_channel_queue(c, u32(channel), tracks, 0u);
  else
    log_printf(c, FMT_NO_TRACKS, u64(s64(id)));
}
GUEST_FUNCTION(nat_sound_channel_queue, 0x1a8d20)

void nat_res_set_record_flag(GuestContext& c) {
  NativeArgs a(c);
  const s32 i = a.integer(), value = a.integer();
  if (res_is_loaded(c) != 0) res_link_set_active(c, i - 1, u32(value));
}
GUEST_FUNCTION(nat_res_set_record_flag, 0x1a8da0)

void nat_res_set_table_word(GuestContext& c) {
  NativeArgs a(c);
  const s32 i = a.integer(), value = a.integer();
  if (res_is_loaded(c) != 0) res_switch_set(c, i - 1, value);
}
GUEST_FUNCTION(nat_res_set_table_word, 0x1a8df0)

// Ranked by the 3D distance (the scan takes bodies by horizontal distance); ties keep the first.
void nat_find_nearest_body(GuestContext& c) {
  NativeArgs a(c);
  const u32 centre = a.vector();
  const f32 radius = a.real();
  const u8 m1 = a.flag(), m2 = a.flag(), m4 = a.flag();
  const u32 scan = a.space(BSCAN_BYTES);
  u32 best = 0;
  if (sphere_scan(c, scan, centre, radius, m1, m2, m4)) {
    f32 best_d = radius;
    for (u32 i = 0; i < mem_load32(scan + BSCAN_COUNT) && i < BSCAN_MAX; ++i) {
      const u32 h = mem_load32(scan + BSCAN_OWNERS + 4 * i);
      if (obj_find_component(c, h, COMPONENT_KEY_TARGET) == 0) continue;
      const f32 d = distance3(centre, h + GOBJ_POSITION);
      if (d < best_d) {
        best = h;
        best_d = d;
      }
    }
  }
  script_push_object(c, best);
}
GUEST_FUNCTION(nat_find_nearest_body, 0x1a8e80)

void nat_find_nearest_in_cone(GuestContext& c) {
  NativeArgs a(c);
  const u32 seeker = a.object(), aim = a.object();
  const f32 radius = a.real();
  const s32 angle = a.integer();
  const u8 m1 = a.flag(), m2 = a.flag(), m4 = a.flag();
  const u32 scan = a.space(BSCAN_BYTES), facing = a.space(16), dir = a.space(16);
  const u32 from = seeker + GOBJ_POSITION;
  u32 best = 0;
  // No seeker (the null reference, an instance of no object): no place to look from.
  if (seeker != 0 && sphere_scan(c, scan, from, radius, m1, m2, m4)) {
    for (u32 k = 0; k < 16; k += 4)
      mem_storef(facing + k,
                 aim == 0 ? mem_loadf(seeker + 64 + k)
                          : fpu_sub(mem_loadf(aim + GOBJ_POSITION + k), mem_loadf(from + k)));
    normalize_in_place(c, facing);
    const f32 half = fpu_mul(fpu_cvt_s(angle), 0.5f);
    const f32 cone =
        math_sin_approx(fpu_add(fpu_mul(half, f32_from_bits(DEG_TO_RAD_BITS)), MATH_HALF_PI));
    f32 best_d = radius;
    for (u32 i = 0; i < mem_load32(scan + BSCAN_COUNT) && i < BSCAN_MAX; ++i) {
      const u32 h = mem_load32(scan + BSCAN_OWNERS + 4 * i);
      if (obj_find_component(c, h, COMPONENT_KEY_TARGET) == 0) continue;
      const f32 d = distance3(from, h + GOBJ_POSITION);
      for (u32 k = 0; k < 16; k += 4)
        mem_storef(dir + k, fpu_sub(mem_loadf(h + GOBJ_POSITION + k), mem_loadf(from + k)));
      normalize_in_place(c, dir);
      const f32 dot = fpu_add(
          fpu_add(fpu_mul(lane(facing, 0), lane(dir, 0)), fpu_mul(lane(facing, 1), lane(dir, 1))),
          fpu_mul(lane(facing, 2), lane(dir, 2)));
      if (half < 180.0f && cone > dot) continue;
      if (d < best_d) {
        best = h;
        best_d = d;
      }
    }
  }
  script_push_object(c, best);
}
GUEST_FUNCTION(nat_find_nearest_in_cone, 0x1a8ff0)

void nat_target_offset_point(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const f32 distance = a.real();
  const u32 result = a.space(16), dir = a.space(16);
  for (u32 k = 0; k < 16; k += 4) mem_store32(result + k, 0);
  if (native_is_kind(c, object, LOBJ_CLASS)) {
    for (u32 k = 0; k < 16; k += 4) mem_store32(result + k, mem_load32(object + GOBJ_POSITION + k));
    // Without its table the object names no target: its own position stands.
    const u32 t = native_has_table(object, "nat_target_offset_point")
                      ? obj_vcall<u32>(c, object, LOBJ_SLOT_TARGET)
                      : 0;
    if (t != 0) {
      for (u32 k = 0; k < 16; k += 4)
        mem_storef(dir + k, fpu_sub(mem_loadf(object + GOBJ_POSITION + k),
                                    mem_loadf(t + GOBJ_POSITION + k)));
      normalize_in_place(c, dir);
      for (u32 k = 0; k < 12; k += 4)
        mem_storef(result + k,
                   fpu_acc_madd(mem_loadf(t + GOBJ_POSITION + k), distance, mem_loadf(dir + k)));
    }
  }
  script_push_vec3(c, result);
}
GUEST_FUNCTION(nat_target_offset_point, 0x1a9380)

void nat_target_distance(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), point = a.vector();
  f32 r = 0.0f;
  if (native_is_kind(c, object, LOBJ_CLASS) && native_has_table(object, "nat_target_distance")) {
    const u32 t = obj_vcall<u32>(c, object, LOBJ_SLOT_TARGET);
    if (t != 0) r = distance3(point, t + GOBJ_POSITION);
  }
  script_push_float(c, r);
}
GUEST_FUNCTION(nat_target_distance, 0x1a9470)

void nat_msgbox_open(GuestContext& c) {
  NativeArgs a(c);
  const u32 listener = a.object();
  const s32 anchor = a.integer(), x = a.integer(), y = a.integer();
  const f32 fx = a.real(), fy = a.real();
  const u8 flag = a.flag();
  const u32 box = msgbox();
  if (box == 0) return;
  game_show_dialog(c, box, u32(x), u32(y), flag, MSGBOX_TEXT_ID, MSGBOX_MODE, listener, fx, fy);
  msgbox_place(c, game_play_sub8072(c, box), anchor);
}
GUEST_FUNCTION(nat_msgbox_open, 0x1a96c0)

// The widget and the pad go to an empty routine: nothing to see, and nothing without a screen.
void nat_msgbox_pad_noop(GuestContext& c) {
  NativeArgs a(c);
  const s32 n = a.integer();
  const u32 box = msgbox();
  if (box == 0) return;
  game_play_sub8072(c, box);
  registry_word8_by_key(c, n - 1);
  shared_return_void(c);
}
GUEST_FUNCTION(nat_msgbox_pad_noop, 0x1a9760)

void nat_game_state7_request(GuestContext& c) {
  NativeArgs a(c);
  const u32 pair = a.space(8);
  script_pop_instance_assign(c, pair);
  script_pop_instance(c, pair + 4);
  game_set_pending_value(c, mem_load64(pair));
}
GUEST_FUNCTION(nat_game_state7_request, 0x1a8e40)

void nat_object_word208_compare(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 r = a.integer(), op = a.integer();
  // No object, or one of no class that holds the value, has none to compare: false.
  script_push_bool(c, holds_value208(c, object, "nat_object_word208_compare") &&
                          compare_op(s32(mem_load32(object + VALUE208)), op, r));
}
GUEST_FUNCTION(nat_object_word208_compare, 0x1a9550)

void nat_objects_word208_compare(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  const s32 op = a.integer();
  constexpr const char* NAME = "nat_objects_word208_compare";
  script_push_bool(c, holds_value208(c, x, NAME) && holds_value208(c, y, NAME) &&
                          compare_op(s32(mem_load32(x + VALUE208)), op,
                                     s32(mem_load32(y + VALUE208))));
}
GUEST_FUNCTION(nat_objects_word208_compare, 0x1a9610)

void nat_stb1_value_compare(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const s32 op = a.integer(), r = a.integer();
  const u32 max = a.space(4), value = a.space(4);
  // An object of another class has no counter: false.
  if (!native_is_kind(c, object, STB1_CLASS)) {
    script_push_bool(c, 0);
    return;
  }
  stb1_get_pair(c, object, max, value);
  script_push_bool(c, compare_op(s32(mem_load32(value)), op, r));
}
GUEST_FUNCTION(nat_stb1_value_compare, 0x1a97e0)

void nat_msgbox_close(GuestContext& c) {
  const u32 box = msgbox();
  if (box != 0) widget_close(c, game_play_sub8072(c, box));
}
GUEST_FUNCTION(nat_msgbox_close, 0x1a97b0)

void nat_profile_entry_set_w48(GuestContext& c) {
  NativeArgs a(c);
  const s32 value = a.integer();
  const u32 entry = profile_current_entry(c, state_get_profile(c, GAME_STATE));
  field_set_w48(c, entry, u32(value));
}
GUEST_FUNCTION(nat_profile_entry_set_w48, 0x1a98c0)

void native_register_module_g(GuestContext& c) {
  static constexpr NativeEntry ROWS[] = {
      {0x3720f0, 0x1a8680}, {0x372110, 0x1a86e0}, {0x372130, 0x1a8710}, {0x372150, 0x1a8740},
      {0x372180, 0x1a87a0}, {0x3721a0, 0x1a87d0}, {0x3721c0, 0x1a8800}, {0x3721f0, 0x1a88e0},
      {0x372210, 0x1a8ac0}, {0x372230, 0x1a8ca0}, {0x372250, 0x1a8cf0}, {0x372270, 0x1a8d20},
      {0x372280, 0x1a8da0}, {0x3722a0, 0x1a8df0}, {0x3722c0, 0x1a8e80}, {0x3722e0, 0x1a8ff0},
      {0x372300, 0x1a9380}, {0x372320, 0x1a9470}, {0x372340, 0x1a96c0}, {0x372360, 0x1a9760},
      {0x372380, 0x1a8e40}, {0x372390, 0x1a9550}, {0x3723b0, 0x1a9610}, {0x3723d0, 0x1a97e0},
      {0x3723f0, 0x1a97b0}, {0x372410, 0x1a98c0}};
  native_register_rows(c, ROWS);
}
GUEST_FUNCTION(native_register_module_g, 0x1a9900)

}  // namespace guest
