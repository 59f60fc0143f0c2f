// The keyed resource directory: a pack's directory image turned into live resource objects, one
// per pack resource (entries naming the same resource share it), each of the class its entry's
// type id selects, with the bytes its pack read for it noted (res_bytes_note), prepared and then
// finished; and the lookups of a group by its key pair. Four slots, each with its object list
// and its directory word in the GameLevel block.
//
// The directory image is checked when it is attached (its groups and entries lie inside it), so
// the walks below, and the entry values they write, stay inside it. Its size is that of the main
// pack's resource that holds it; a directory that is no resource of the main pack is bounded by
// the memory that holds it.
#include <unordered_set>

#include "guest/draw_methods/draw_items.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/startup/level_private.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace startup;

namespace keyed_resources_detail {

// The loops as the watchdog sees them: the entries of the functions they lie in.
constexpr u32 GROUPS_HEAD = 0x19fff0, FINISH_HEAD = 0x19fff0, FIND_HEAD = 0x19ffa0;
constexpr s32 NO_PACK_DATA = -1;

// Tables of virtual operations of the resource classes (game data, named by address).
constexpr u32 VT_RES_BASE = 0x3927f0;
constexpr u32 VT_PLAIN_A = 0x392820, VT_PLAIN_B = RES_CLASS_MESH;  // 0, 150, 8000, 8500..8506
constexpr u32 VT_DATA_A = 0x3927d0, VT_DATA_B = RES_CLASS_SURFACE;  // 2, 3, 20..23, 7000.. and more
constexpr u32 VT_TYPE_4 = 0x392840, VT_FALLBACK = 0x394c20;      // 4; 7, 8010, 8600 and unknown
constexpr u32 VT_SAVE_A = 0x394c80, VT_SAVE_B = 0x394c70;        // 30
constexpr u32 VT_TYPE_151 = 0x394c60, VT_WORLD = 0x394c10, VT_SCRIPT = 0x394c00,
              VT_EFFECTS = 0x394bf0, VT_MODEL = RES_CLASS_DRAW, VT_TABLE = 0x394be0,
              VT_TYPE_5000 = 0x394bd0, VT_FONT = RES_CLASS_FONT, VT_TYPE_10000 = 0x3959b0,
              VT_PAIR_A = 0x394c50, VT_PAIR_B = 0x394c40;
// The tables the constructors of 1003 to 1006 and 9000 set.
constexpr u32 VT_SCENE = 0x395850, VT_NAV = 0x395860, VT_SCENE_FILE = 0x395840,
              VT_STRINGS = 0x395870, VT_ROUTINES = 0x395880;

// How an entry's object is made: a plain object of `bytes` with up to two class tables (and the
// fields its kind sets), or its class's constructor. Its class is its last table, the one the
// constructor sets for those made by one: the class the record of its resource's bytes names.
enum class Make { PLAIN, SAVE, WORLD, TYPE_5000, FONT, CTOR_1, CTOR_100, CTOR_101, CTOR_400,
                  CTOR_1003, CTOR_1004, CTOR_1005, CTOR_1006, CTOR_9000 };
struct ResClass {
  Make make;
  u32 bytes;
  u32 vt1, vt2;  // class tables in order of construction (0 = none)
  u32 cls;
};

constexpr u32 RES_SMALL = 24, RES_DATA_SIZE = 24;

constexpr ResClass plain(u32 bytes, u32 vt1, u32 vt2 = 0, Make make = Make::PLAIN) {
  return {make, bytes, vt1, vt2, vt2 != 0 ? vt2 : vt1};
}
constexpr ResClass made_by(Make make, u32 bytes, u32 cls) { return {make, bytes, 0, 0, cls}; }

ResClass class_of(u32 type) {
  auto in = [type](u32 lo, u32 hi) { return type >= lo && type <= hi; };
  if (type == 0 || type == 150 || type == 8000 || in(8500, 8506))
    return plain(RES_SMALL, VT_PLAIN_A, VT_PLAIN_B);
  if (type == 1 || type == 8002) return made_by(Make::CTOR_1, RES_SMALL, GROUPTAB_OPS);
  if (type == 2 || type == 3 || in(20, 23) || in(152, 156) || in(200, 202) || in(210, 212) ||
      type == 300 || in(4000, 4008) || type == 8001 || in(9500, 9503) || in(7000, 7999))
    return plain(RES_SMALL, VT_DATA_A, VT_DATA_B);
  if (type == 4) return plain(RES_SMALL, VT_TYPE_4);
  if (type == 7 || type == 8010 || type == 8600) return plain(RES_SMALL, VT_FALLBACK);
  if (type == 30) return plain(28, VT_SAVE_A, VT_SAVE_B, Make::SAVE);
  if (type == 100) return made_by(Make::CTOR_100, 68, KEYENT_TABLE_B);
  if (in(101, 126)) return made_by(Make::CTOR_101, 68, KEYENT_TABLE_A);
  if (type == 151) return plain(RES_SMALL, VT_TYPE_151);
  if (in(400, 403)) return made_by(Make::CTOR_400, 28, CELLTAB_OPS);
  if (type == 1000) return plain(RES_DATA + RES_NAME_BYTES, VT_WORLD, 0, Make::WORLD);
  if (type == 1001) return plain(RES_SMALL, VT_SCRIPT);
  if (type == 1002) return plain(RES_SMALL, VT_EFFECTS);
  if (type == 1003) return made_by(Make::CTOR_1003, RES_SMALL, VT_SCENE);
  if (type == 1004) return made_by(Make::CTOR_1004, RES_SMALL, VT_NAV);
  if (type == 1005) return made_by(Make::CTOR_1005, RES_SMALL, VT_SCENE_FILE);
  if (in(1006, 1011)) return made_by(Make::CTOR_1006, RES_SMALL, VT_STRINGS);
  if (in(2000, 2006)) return plain(RES_SMALL, VT_MODEL);
  if (in(3000, 3005) || in(3007, 3017) || in(3019, 3023)) return plain(RES_SMALL, VT_TABLE);
  if (type == 5000) return plain(44, VT_TYPE_5000, 0, Make::TYPE_5000);
  if (type == 6005) return plain(28, VT_FONT, 0, Make::FONT);
  if (type == 9000) return made_by(Make::CTOR_9000, RES_SMALL, VT_ROUTINES);
  if (type == 10000) return plain(RES_SMALL, VT_TYPE_10000);
  if (type == 10001) return plain(32, VT_PAIR_A, VT_PAIR_B);
  return plain(RES_SMALL, 0);  // unknown: the fallback class, logged by the caller
}

// Fields of the classes that set more than the base part.
constexpr u32 SAVE_SIZE = 20, SAVE_DATA = 24;
constexpr u32 FONT_DATA = 24;
constexpr u32 T5000_WORDS = 24, T5000_LEVEL = 36, T5000_LAST = 40;
constexpr f32 T5000_LEVEL_START = -1.0f;
// The font object that a font resource builds, and the fields of a data block.
constexpr u32 BLOCK_VERSION = 4, BLOCK_COUNT = 8, BLOCK_TABLE = 12;
constexpr u32 BLOCK_OBJECT_COUNT = 24, BLOCK_OBJECT_TABLE = 28;
constexpr u32 BLOCK_FORMAT_VERSION = 1, BLOCK_HEADER_BYTES = 16;

inline u32 list_head(u32 slot) { return KEY_LISTS + 4 * slot; }
inline u32 directory_word(u32 slot) { return KEY_DIRS + 4 * slot; }

// The classes whose making rewrites their file in place (relocated, laid out, prepared, bound or
// built into a font): the meshes, the grouped tables and animation resources, the data class's
// Surfaces, the keyed data entries, the cell tables, the scene records, the routine libraries,
// the draw resources, the fonts, the script image and the effect data. A part of such a resource
// under another id is no resource of its own (res_bytes_note).
bool makes_in_place(u32 cls) {
  switch (cls) {
    case VT_PLAIN_B: case GROUPTAB_OPS: case VT_DATA_B: case KEYENT_TABLE_A: case KEYENT_TABLE_B:
    case CELLTAB_OPS: case VT_SCENE: case VT_ROUTINES: case VT_MODEL: case VT_FONT:
    case VT_SCRIPT: case VT_EFFECTS:
      return true;
    default:
      return false;
  }
}

// The pack an entry's object is made with: pack A when its key is -1 or A holds the key, else
// pack B where the caller gave its handle (also when no second pack was loaded: the object gets
// no data); 0 where no object is made.
u32 entry_pack(GuestContext& c, s32 key, u32 pack_a, u32 pack_b) {
  if (key == NO_PACK_DATA || pack_entry_word8(c, pack_a, u32(key)) != 0) return pack_a;
  return pack_b;
}

// The note of the bytes at `data` that an object of the class `cls` is made over (see
// game_res_note_bytes), with `how` besides RES_NOTE_IN_PLACE, which the class gives.
bool note_bytes(GuestContext& c, u32 slot, u32 pack, u32 data, u32 cls, u32 how, u32* bytes,
                ResRefusal* why) {
  // Bytes the pack's loader did not read there are none of the resource's, and data of which it
  // read none is no resource: nothing is noted of it, and no other note goes for it.
  u32 held = 0;
  if (!pack_resource_bytes(c, pack, data, &held)) held = 0;
  if (bytes != nullptr) *bytes = held;
  if (makes_in_place(cls)) how |= RES_NOTE_IN_PLACE;
  return held != 0 && res_bytes_note(slot, data, held, cls, how, why);
}

// Each entry of the directory, group by group in order; `visit(entry)` false stops the walk
// (false).
template <class Visit>
bool each_entry(GuestContext& c, u32 dir, Visit visit) {
  for (s32 i = 0; i < keytable_count(c, dir); ++i) {
    const u32 group = keytable_record(c, dir, i);
    for (s32 j = 0; j < s32(mem_load32(group + DGROUP_COUNT)); ++j) {
      guest_back_edge(c, GROUPS_HEAD);
      if (!visit(group + DGROUP_ENTRIES + DENTRY_BYTES * u32(j))) return false;
    }
    guest_back_edge(c, GROUPS_HEAD);
  }
  return true;
}

// Before any object is made, the bytes of every resource the walk will make one for (the first
// entry of each key, as the walk takes them), noted ahead: a class that makes its file in place
// then knows, as the part's object is made, a whole of it that a later entry names.
void note_ahead(GuestContext& c, u32 slot, u32 dir, u32 pack_a, u32 pack_b) {
  std::unordered_set<s32> keys;
  each_entry(c, dir, [&](u32 e) {
    const s32 key = s32(mem_load32(e + DENTRY_KEY));
    if (key == NO_PACK_DATA || !keys.insert(key).second) return true;
    const u32 pack = entry_pack(c, key, pack_a, pack_b);
    if (const u32 data = pack != 0 ? pack_entry_word8(c, pack, u32(key)) : 0; data != 0)
      note_bytes(c, slot, pack, data, res_type_class(mem_load32(e + DENTRY_TYPE)),
                 RES_NOTE_AHEAD, nullptr, nullptr);
    return true;
  });
}

// Whether the object's class has an operation in `slot`: one of 0 (a class whose table the
// game's data leaves empty there) is not called, and the object is kept as made, one line.
bool has_operation(u32 object, u32 slot, s32 key, const char* what) {
  if (cxx_vslot(object, slot) != 0) return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[keytable] object %08x of key %d: its class (%08x) has no %s operation: kept as "
               "made\n",
               object, key, mem_load32(object + RES_VTABLE), what);
  return false;
}

// Bytes of the image from its start to the end of the pack resource that holds it.
u32 directory_bytes(GuestContext& c, u32 image, u32 pack_handle) {
  u32 bytes = 0;
  return pack_resource_bytes(c, pack_handle, image, &bytes) ? bytes : mem_region_left(image);
}

}  // namespace keyed_resources_detail

u32 game_keytable_find(GuestContext& c, u32 slot, s32 key1, s32 key2) {
  return table_bsearch_pair(c, keyed_resources_detail::directory_word(slot), key1, key2);
}
GUEST_FUNCTION(game_keytable_find, 0x1a0230)

void game_keytable_foreach_group(GuestContext& c, u32 slot, s32 key1, u32 function) {
  keytable_walk(c, keyed_resources_detail::directory_word(slot), key1, function);
}
GUEST_FUNCTION(game_keytable_foreach_group, 0x1a0250)

// The objects are not released: their memory goes back with the heap.
void game_keytable_clear(GuestContext& c, u32 slot) {
  using namespace keyed_resources_detail;
  shared_store_zero(c, list_head(slot));
  shared_store_zero(c, directory_word(slot));
  res_bytes_forget(slot);
}
GUEST_FUNCTION(game_keytable_clear, 0x19ff80)

void game_keytable_clear_all(GuestContext& c) {
  for (u32 slot = 0; slot < KEY_SLOTS; ++slot) game_keytable_clear(c, slot);
}
GUEST_FUNCTION(game_keytable_clear_all, 0x19ff40)

u32 game_keytable_find_object(GuestContext& c, u32 slot, s32 key) {
  for (u32 o = mem_load32(keyed_resources_detail::list_head(slot)); o != 0;
       o = mem_load32(o + RES_NEXT)) {
    if (s32(mem_load32(o + RES_KEY)) == key) return o;
    guest_back_edge(c, keyed_resources_detail::FIND_HEAD);
  }
  return 0;
}
GUEST_FUNCTION(game_keytable_find_object, 0x19ffa0)

void game_keytable_link_object(GuestContext&, u32 lists, u32 slot, u32 object) {
  const u32 head = lists + 4 * slot;
  const u32 old = mem_load32(head);
  mem_store32(object + RES_NEXT, old);
  mem_store32(object + RES_PREV, 0);
  if (old != 0) mem_store32(old + RES_PREV, object);
  mem_store32(head, object);
}
GUEST_FUNCTION(game_keytable_link_object, 0x1a0270)

u32 res_type_class(u32 type) {
  const u32 cls = keyed_resources_detail::class_of(type).cls;
  return cls != 0 ? cls : keyed_resources_detail::VT_FALLBACK;
}

bool game_res_note_bytes(GuestContext& c, u32 slot, u32 pack, u32 data, u32* bytes, u32 cls,
                         ResRefusal* why) {
  return keyed_resources_detail::note_bytes(c, slot, pack, data, cls, 0, bytes, why);
}

// The resource's bytes are noted before its object is made: the constructors below read them.
// Data its pack's load never read, bytes of a resource another class's object holds (the
// record's start, or a part of it), or a part of a resource its class makes in place, are no
// resource of this object's: it is made without data.
u32 game_res_object_create(GuestContext& c, u32, u32 slot, u32 entry, u32 pack) {
  using namespace keyed_resources_detail;
  const s32 key = s32(mem_load32(entry + DENTRY_KEY));
  const u32 type = mem_load32(entry + DENTRY_TYPE);
  u32 data = 0, size = 0;
  bool refused = false;
  if (key >= 0) {
    data = pack_entry_word8(c, pack, u32(key));
    size = pack_entry_word4(c, pack, u32(key));
  }
  // The noted bytes are also the save data's size: what the pack read, not its record's claim.
  if (data != 0) {
    const u32 taken = res_bytes_class(data);
    u32 whole = 0, end = 0;
    if (!res_bytes_span(data, &whole, &end)) whole = 0;
    ResRefusal why = ResRefusal::NONE;
    if (!game_res_note_bytes(c, slot, pack, data, &size, res_type_class(type), &why)) {
      static host::DiagLimit limit(16);
      if (limit.take()) {
        if (size == 0)
          host::diag("[res] entry of type %u, key %d: its pack read no bytes at %08x: no data\n",
                     type, key, data);
        else if (why == ResRefusal::PART_IN_PLACE)
          host::diag("[res] entry of type %u, key %d: its data at %08x is a part of the resource "
                     "at %08x, which its class makes in place: no data\n",
                     type, key, data, whole);
        else if (why == ResRefusal::HOLDS_MADE_PART)
          host::diag("[res] entry of type %u, key %d: its data at %08x holds a part of it that "
                     "its class made in place for another id: no data\n",
                     type, key, data);
        else
          host::diag("[res] entry of type %u, key %d: its data at %08x lies in a resource of "
                     "another class (%08x) or in part of one: no data\n",
                     type, key, data, taken);
      }
      data = size = 0;
      refused = true;
    }
  }
  ResClass k = class_of(type);
  if (k.make == Make::PLAIN && k.vt1 == 0) {
    log_printf(c, FMT_RES_UNKNOWN_TYPE, type);
    k.vt1 = k.cls = VT_FALLBACK;
  }
  const u32 o = heap_alloc(c, k.bytes);
  if (o == 0) return 0;
  res_object_note(o, k.cls, refused);
  switch (k.make) {
    case Make::CTOR_1: return grouptab_res_init(c, o, data);
    case Make::CTOR_100: return keyent_init_b(c, o, data);
    case Make::CTOR_101: return keyent_init_a(c, o, data);
    case Make::CTOR_400: return celltab_res_init(c, o, data);
    case Make::CTOR_1003: return keyitem_obj_ctor_a(c, o, data);
    case Make::CTOR_1004: return keyitem_obj_ctor_c(c, o, data);
    case Make::CTOR_1005: return keyitem_obj_ctor_b(c, o, data);
    case Make::CTOR_1006: return keyitem_obj_ctor_d(c, o, data);
    case Make::CTOR_9000: return keyitem_obj_ctor_e(c, o, data);
    default: break;
  }
  mem_store32(o + RES_VTABLE, VT_RES_BASE);
  mem_store32(o + RES_NEXT, 0);
  mem_store32(o + RES_PREV, 0);
  mem_store32(o + RES_AUX, 0);
  mem_store32(o + RES_VTABLE, k.vt1);
  if (k.vt2 != 0) mem_store32(o + RES_VTABLE, k.vt2);
  switch (k.make) {
    case Make::SAVE:
      mem_store32(o + SAVE_SIZE, size);
      mem_store32(o + SAVE_DATA, data);
      break;
    case Make::WORLD:
      // A name of 64 characters or more is cut to the 63 that fit before the terminator; an
      // entry without a name (its word 0) leaves it empty.
      memset(c, o + RES_DATA, 0, RES_NAME_BYTES);
      if (const u32 name = mem_load32(entry + DENTRY_NAME); name != 0)
        strncpy(c, o + RES_DATA, name, RES_NAME_BYTES - 1);
      break;
    case Make::FONT:
      mem_store32(o + FONT_DATA, data);
      break;
    case Make::TYPE_5000:
      mem_store32(o + RES_DATA, data);
      for (u32 at = T5000_WORDS; at < T5000_LEVEL; at += 4) mem_store32(o + at, 0);
      mem_storef(o + T5000_LEVEL, T5000_LEVEL_START);
      mem_store32(o + T5000_LAST, 0);
      break;
    default:
      mem_store32(o + RES_DATA, data);
      break;
  }
  return o;
}
GUEST_FUNCTION(game_res_object_create, 0x1a02a0)

u32 game_keytable_populate(GuestContext& c, u32 slot, u32 image, u32 pack_a, u32 pack_b) {
  using namespace keyed_resources_detail;
  const u32 dir = directory_word(slot);
  if (keytable_attach_sized(c, dir, image, directory_bytes(c, image, pack_a)) == 0) return 0;
  note_ahead(c, slot, dir, pack_a, pack_b);
  const bool made = each_entry(c, dir, [&](u32 e) {
    const s32 key = s32(mem_load32(e + DENTRY_KEY));
    if (const u32 shared = game_keytable_find_object(c, slot, key); shared != 0) {
      mem_store32(e + DENTRY_VALUE, shared);
      return true;
    }
    const u32 pack = entry_pack(c, key, pack_a, pack_b);
    if (pack == 0) return true;
    const u32 o = game_res_object_create(c, KEY_LISTS, slot, e, pack);
    mem_store32(e + DENTRY_VALUE, o);
    if (o == 0) return true;
    mem_store32(o + RES_AUX, pack_entry_word12(c, pack, u32(key)));
    if (has_operation(o, RES_PREPARE, key, "prepare") && cxx_vcall<u32>(c, o, RES_PREPARE) == 0)
      return false;
    mem_store32(o + RES_KEY, u32(key));
    game_keytable_link_object(c, KEY_LISTS, slot, o);
    return true;
  });
  if (!made) return 0;
  for (u32 o = mem_load32(list_head(slot)); o != 0; o = mem_load32(o + RES_NEXT)) {
    const s32 key = s32(mem_load32(o + RES_KEY));
    if (has_operation(o, RES_FINISH, key, "finish") && cxx_vcall<u32>(c, o, RES_FINISH, dir) == 0)
      return 0;
    guest_back_edge(c, FINISH_HEAD);
  }
  return 1;
}
GUEST_FUNCTION(game_keytable_populate, 0x19fff0)

// A font that gets no memory is left out, one line. One whose file the text module refuses (its line says
// why) gives its object no font, and the level goes on. The run-time keeps the font record it
// made of a pack's font file (keyed_font). That file is made once: making it turns its offsets
// into addresses in place, so another id of the same file takes the font the first made, and a
// file refused for one is refused for every other (one line each). An object of no file (its key
// names none, or the directory gave it none and said why) makes no font.
u32 res_font_prepare(GuestContext& c, u32 object) {
  using namespace keyed_resources_detail;
  const u32 file = mem_load32(object + FONT_DATA);
  // An object of no data (its key names none, or the directory refused the file its record names
  // and said why) holds no font.
  if (file == 0) {
    mem_store32(object + RES_DATA, 0);
    return 1;
  }
  const bool resource = res_bytes_starts(file);
  if (const u32 made = resource ? res_made(file) : 0; made != 0) {
    mem_store32(object + RES_DATA, made);
    return 1;
  }
  if (resource && res_refused_for_another_id(file, object, "font file")) {
    mem_store32(object + RES_DATA, 0);
    return 1;
  }
  const u32 font = heap_alloc(c, FONT_BYTES);
  mem_store32(object + RES_DATA, font);
  // A font the heap has no room for is left out as a refused file is: the directory goes on.
  if (font == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[keytable] no room in the heap for the font record of the object at %08x (%u "
                 "bytes): no font\n",
                 object, FONT_BYTES);
    return 1;
  }
  font_clear(c, font);
  if (font_init(c, font, file, 0) == 0) {
    if (resource) res_refused_mark(file);
    mem_store32(object + RES_DATA, 0);
    return 1;
  }
  if (resource) res_made_note(file, font);
  return 1;
}
GUEST_FUNCTION(res_font_prepare, 0x1a1080)

bool res_refused_for_another_id(u32 data, u32 object, const char* what) {
  if (!res_refused(data)) return false;
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[res] %s at %08x of the object at %08x was refused for another of its ids: held "
               "by none\n",
               what, data, object);
  return true;
}

// An object whose data was refused (by the directory or by its class, each with its line) holds
// nothing for any taker: it is read no further, and says nothing more.
bool keyed_holder_is(u32 holder, u32 cls, const char* tag, const char* what) {
  if (holder == 0) return false;
  if (res_holder_of(holder, cls)) return !res_object_data_refused(holder);
  static host::DiagLimit limit(16);
  if (tag != nullptr && limit.take())
    host::diag("[%s] %s refused: %s\n", tag, what, res_holder_refusal(holder).c_str());
  return false;
}

// The holder is asked its class before any word of it is read.
u32 keyed_holder_data(u32 holder, u32 cls, const char* tag, const char* what) {
  if (!keyed_holder_is(holder, cls, tag, what)) return 0;
  static host::DiagLimit limit(16);
  const u32 word = mem_load32(holder + RES_DATA);
  if (word == 0) return 0;
  const bool start = res_bytes_starts(word), ours = res_bytes_starts_of(word, cls);
  const bool laid_out = cls != RES_CLASS_SURFACE || res_laid_out(word);
  if (ours && laid_out) return word;
  if (tag != nullptr && limit.take()) {
    if (!start)
      host::diag("[%s] %s at %08x refused: no pack resource starts there (its resource object at "
                 "%08x)\n",
                 tag, what, word, holder);
    else if (!ours)
      host::diag("[%s] %s at %08x refused: a resource of another class (%08x) starts there (its "
                 "resource object at %08x)\n",
                 tag, what, word, res_bytes_class(word), holder);
    else
      host::diag("[%s] %s at %08x refused: its class did not lay it out (its resource object at "
                 "%08x)\n",
                 tag, what, word, holder);
  }
  return 0;
}

u32 keyed_bound_mesh(u32 holder) {
  const u32 mesh = keyed_holder_data(holder, RES_CLASS_MESH);
  return mesh != 0 && res_bound(mesh) ? mesh : 0;
}

// The font class's object holds its file at +24 and the font made of it at +20: the record the
// run-time keeps of what the font class made of that file, never a mark a draw resource shares.
// An object of another class (of 24 bytes, most of them), or memory the directory made no object
// of, is asked nothing: none of its words is read.
u32 keyed_font(u32 entry) {
  using namespace keyed_resources_detail;
  if (entry == 0) return 0;
  static host::DiagLimit limit(8);
  if (!res_holder_of(entry, RES_CLASS_FONT)) {
    if (limit.take())
      host::diag("[keytable] font entry: %s: no font\n", res_holder_refusal(entry).c_str());
    return 0;
  }
  const u32 font = mem_load32(entry + RES_DATA), file = mem_load32(entry + FONT_DATA);
  if (font == 0 || (res_bytes_starts_of(file, RES_CLASS_FONT) && res_made(file) == font))
    return font;
  if (limit.take())
    host::diag("[keytable] font word %08x of the object at %08x is no font the font class made: "
               "no font\n",
               font, entry);
  return 0;
}

// A resource the run-time did not prepare (every refusal: its header or structure outside its
// bytes, its file saying it is prepared already) is left out: the object keeps no data, so no
// holder draws it or reads its parts. One prepared for another id of the same file is kept.
u32 res_draw_prepare(GuestContext& c, u32 object) {
  mem_store32(G_DRAW_RES_AUX, mem_load32(object + RES_AUX));
  const u32 data = mem_load32(object + RES_DATA);
  // An object of no data (its key names none, or the directory gave it none and said why) has
  // nothing to prepare.
  if (data != 0 && !draw_res_prepare_loaded(c, data)) mem_store32(object + RES_DATA, 0);
  return 1;
}
GUEST_FUNCTION(res_draw_prepare, 0x1a10d0)

// A block whose header or table start lies outside its bytes (a table of records at their very
// end has none of them inside) is refused with one line and kept as a block of no records
// (count and table 0), so the level plays without it; the records from the table on are its
// users' to hold to the block's bytes, which they measure from the table's start.
u32 res_block_prepare(GuestContext& c, u32 object) {
  using namespace keyed_resources_detail;
  const u32 d = mem_load32(object + RES_DATA);
  // An object of no data (its key names none, or the directory refused its record and said why)
  // is a block of no records.
  if (d == 0) {
    mem_store32(object + BLOCK_OBJECT_COUNT, 0);
    mem_store32(object + BLOCK_OBJECT_TABLE, 0);
    return 1;
  }
  const u32 bytes = res_bytes_left(d);
  const auto refuse = [&](const char* what, u64 value) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[res] data block at %08x refused: %s (%llu), %u bytes hold it\n", d, what,
                 (unsigned long long)value, bytes);
    mem_store32(object + BLOCK_OBJECT_COUNT, 0);
    mem_store32(object + BLOCK_OBJECT_TABLE, 0);
    return 1u;
  };
  if (bytes < BLOCK_HEADER_BYTES) return refuse("header beyond its bytes", BLOCK_HEADER_BYTES);
  for (u32 i = 0; i < 4; ++i) {
    if (mem_load8(d + i) != mem_load8(RES_BLOCK_SIGNATURE + i)) {
      log_printf(c, FMT_RES_BLOCK_SIGNATURE);
      return 0;
    }
  }
  if (mem_load32(d + BLOCK_VERSION) != BLOCK_FORMAT_VERSION) {
    log_printf(c, FMT_RES_BLOCK_VERSION);
    return 0;
  }
  const u32 table = mem_load32(d + BLOCK_TABLE), count = mem_load32(d + BLOCK_COUNT);
  if (table > bytes || (table == bytes && count != 0))
    return refuse("table beyond its bytes, at", table);
  mem_store32(object + BLOCK_OBJECT_COUNT, count);
  mem_store32(object + BLOCK_OBJECT_TABLE, d + table);
  return 1;
}
GUEST_FUNCTION(res_block_prepare, 0x1a1100)

}  // namespace guest
