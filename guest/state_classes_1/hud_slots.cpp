// The HUD's four tracker slots and six script text entries: objects enter the first free slot
// (two objects of one class share a slot), leave it or hand it to their partner; scripts track
// objects and claim and fill text entries through ten global natives.
#include "guest/platform/cxx.h"
#include "guest/script/native_args.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/state_handlers.h"

namespace guest {

using namespace state_classes_1;
using namespace state_handlers;

namespace {

// Keeps two small fixed arrays, tracker slots for objects and text entries for scripts, and
// exposes both through natives that pop their arguments and call the helpers here. A slot is free
// while its tracked object is 0, and it may hold a partner beside that object. Attaching looks for
// the object first, then for a slot to share, then for a free one, and does nothing when all are
// taken. Text entries are named by handles counted from 1, so 0 can mean failure.
u32 hud_slot(u32 i) { return HUDSLOT_ARRAY + HUDSLOT_STRIDE * i; }
// Handle 1 is entry 0. A handle of 0 would wrap to a huge index, so callers check hud_handle_ok
// first.
u32 hud_text(s32 handle) { return HUDTEXT_ARRAY + HUDTEXT_STRIDE * u32(handle - 1); }
bool hud_handle_ok(s32 handle) { return handle >= 1 && handle <= s32(HUDTEXT_COUNT); }

// The HUD's image `id`, or 0 without its table.
u32 hud_image(GuestContext& c, s32 id) {
  // Without the table a slot can still track its object; it just gets 0 as its first image.
  const u32 entry = mem_load32(HUDSLOT_TABLE_ENTRY);
  return entry != 0 ? table16_find(c, entry, id) : 0;
}

// A second object of the sharing class joins the first slot that tracks one of that class.
bool hud_join_partner(GuestContext& c, u32 o) {
  for (u32 i = 0; i < HUDSLOT_COUNT; ++i) {
    const u32 slot = hud_slot(i), tracked = mem_load32(slot + HUDSLOT_TRACKED);
    if (tracked == 0 || !obj_is_kind_of(c, tracked, HUDSLOT_PAIRED_CLASS)) continue;
    // The partner field is written whatever it held, so the latest object to join is the one
    // remembered.
    mem_store32(slot + HUDSLOT_PARTNER, o);
    if (mem_load32(HUDSLOT_TABLE_ENTRY) != 0)
      mem_store32(slot + HUDSLOT_SECOND_IMAGE, hud_image(c, HUDSLOT_ID_PARTNER));
    return true;
  }
  return false;
}

// The tracking natives pop their integers as copies.
s32 hud_pop_int_copy(GuestContext& c) {
  // The script call writes its result to guest memory, so a temporary guest frame receives it.
  GuestFrame frame(c, 16);
  script_pop_int_copy(c, frame.at(0));
  return s32(mem_load32(frame.at(0)));
}

// The natives that set one byte of the entry a handle names (the handle popped first).
void hud_text_byte(GuestContext& c, u32 field, u8 value) {
  NativeArgs args(c, 16);
  // The handle is popped before it is checked, so a bad one is still consumed from the script's
  // arguments.
  const s32 h = args.integer();
  if (hud_handle_ok(h)) mem_store8(hud_text(h) + field, value);
}

}  // namespace

void hud_slot_attach(GuestContext& c, u32 o, s32 first, s32 second) {
  if (o == 0) return;
  for (u32 i = 0; i < HUDSLOT_COUNT; ++i) {
    const u32 slot = hud_slot(i);
    // Attaching an object that is already tracked or a partner changes nothing, not even its
    // arguments. This also keeps an object in one slot at most, which detach relies on when it
    // stops at the first match.
    if (mem_load32(slot + HUDSLOT_TRACKED) == o || mem_load32(slot + HUDSLOT_PARTNER) == o) return;
  }
  // Sharing is tried before the search for a free slot, so a second object of the class can be
  // taken in even when no slot is free. The joiner's first and second arguments are not stored.
  if (obj_is_kind_of(c, o, HUDSLOT_PAIRED_CLASS) && hud_join_partner(c, o)) return;
  u32 slot = 0;
  for (u32 i = 0; i < HUDSLOT_COUNT && slot == 0; ++i)
    if (mem_load32(hud_slot(i) + HUDSLOT_TRACKED) == 0) slot = hud_slot(i);
  if (slot == 0) return;
  const u32 image = hud_image(c, first != 0 ? HUDSLOT_ID_FIRST_ARG : HUDSLOT_ID_FIRST_PLAIN);
  // Detach uses this same operation to empty a slot, so it has to run before the new fields are
  // written.
  cxx_vcall(c, slot, HUDSLOT_OP_CLEAR);
  mem_store32(slot + HUDSLOT_TRACKED, o);
  mem_store32(slot + HUDSLOT_ARG1, u32(first));
  mem_store32(slot + HUDSLOT_ARG2, u32(second));
  mem_store8(slot + HUDSLOT_ARGUMENT_SET, first != 0 ? 1 : 0);
  mem_store32(slot + HUDSLOT_FIRST_IMAGE, image);
  // The class decides where the second image comes from: a large object's own id table, or an
  // operation that only the image class is asked for. Other objects leave the field as the clear
  // left it.
  if (obj_is_kind_of(c, o, CLASS_LARGE_OBJECT)) {
    const u32 ids = mem_load32(o + HUDSLOT_LOBJ_IDS);
    if (ids != 0) mem_store32(slot + HUDSLOT_SECOND_IMAGE, table16_find(c, ids, HUDSLOT_ID_OWN));
  } else if (obj_is_kind_of(c, o, HUDSLOT_IMAGE_CLASS)) {
    mem_store32(slot + HUDSLOT_SECOND_IMAGE,
                obj_vcall<u32>(c, o, HUDSLOT_OP_IMAGE));
  }
}
GUEST_FUNCTION(hud_slot_attach, 0x29ea80)

void hud_slot_detach(GuestContext& c, u32 o) {
  if (o == 0) return;
  for (u32 i = 0; i < HUDSLOT_COUNT; ++i) {
    const u32 slot = hud_slot(i);
    if (mem_load32(slot + HUDSLOT_TRACKED) == o) {
      const u32 partner = mem_load32(slot + HUDSLOT_PARTNER);
      // The partner takes over in place: only the two object fields change, so the slot keeps its
      // images and arguments.
      if (partner != 0) {
        mem_store32(slot + HUDSLOT_TRACKED, partner);
        mem_store32(slot + HUDSLOT_PARTNER, 0);
      } else {
        cxx_vcall(c, slot, HUDSLOT_OP_CLEAR);
      }
      return;
    }
    if (mem_load32(slot + HUDSLOT_PARTNER) == o) {
      mem_store32(slot + HUDSLOT_PARTNER, 0);
      return;
    }
  }
}
GUEST_FUNCTION(hud_slot_detach, 0x29ed40)

void hud_register_natives(GuestContext& c) {
  // Names and entry points are matched by index, so both arrays must keep the same order.
  for (u32 i = 0; i < HUD_NATIVE_COUNT; ++i)
    script_register_native(c, HUD_NATIVE_NAMES[i], HUD_NATIVE_ENTRIES[i]);
}
GUEST_FUNCTION(hud_register_natives, 0x29f110)

void hud_nat_track(GuestContext& c) {
  NativeArgs args(c, 16);
  const u32 o = args.object();
  // An integer of 0 makes this the same as hud_nat_track_plain, since the attach then gets 0 for
  // both arguments.
  const s32 n = hud_pop_int_copy(c);
  hud_slot_attach(c, o, n, 0);
}
GUEST_FUNCTION(hud_nat_track, 0x29edc0)

void hud_nat_track_plain(GuestContext& c) {
  NativeArgs args(c, 16);
  hud_slot_attach(c, args.object(), 0, 0);
}
GUEST_FUNCTION(hud_nat_track_plain, 0x29ee00)

void hud_nat_track_args(GuestContext& c) {
  NativeArgs args(c, 16);
  const u32 o = args.object();
  // Separate statements fix the order of the pops; written inside the call, C++ would not
  // guarantee which ran first.
  const s32 n = hud_pop_int_copy(c);
  const s32 m = hud_pop_int_copy(c);
  hud_slot_attach(c, o, n, m);
}
GUEST_FUNCTION(hud_nat_track_args, 0x29ee30)

void hud_nat_untrack(GuestContext& c) {
  NativeArgs args(c, 16);
  hud_slot_detach(c, args.object());
}
GUEST_FUNCTION(hud_nat_untrack, 0x29ee70)

void hud_nat_text_alloc(GuestContext& c) {
  // Takes the lowest free entry and enables it, leaving its value and string as they were. One
  // integer is pushed on either path: entry 2 returns handle 3, and a full array returns 0.
  for (u32 i = 0; i < HUDTEXT_COUNT; ++i) {
    const u32 entry = HUDTEXT_ARRAY + HUDTEXT_STRIDE * i;
    if (mem_load8(entry + HUDTEXT_IN_USE) != 0) continue;
    mem_store8(entry + HUDTEXT_IN_USE, 1);
    mem_store8(entry + HUDTEXT_ENABLED, 1);
    script_push_int(c, s32(i + 1));
    return;
  }
  script_push_int(c, 0);
}
GUEST_FUNCTION(hud_nat_text_alloc, 0x29eea0)

void hud_nat_text_free(GuestContext& c) { hud_text_byte(c, HUDTEXT_IN_USE, 0); }
GUEST_FUNCTION(hud_nat_text_free, 0x29ef20)

void hud_nat_text_set_value(GuestContext& c) {
  NativeArgs args(c, 16);
  const s32 h = args.integer(), value = args.integer();
  // Both integers are popped by now, so a bad handle drops the value without leaving it behind.
  if (hud_handle_ok(h)) mem_store32(hud_text(h) + HUDTEXT_VALUE, u32(value));
}
GUEST_FUNCTION(hud_nat_text_set_value, 0x29ef80)

void hud_nat_text_set_string(GuestContext& c) {
  NativeArgs args(c, 16);
  const s32 h = args.integer(), index = args.integer();
  // The entry stores what the string lookup returns, not the index, and the lookup is skipped for
  // a bad handle.
  if (hud_handle_ok(h))
    mem_store32(hud_text(h) + HUDTEXT_STRING, ui_string_get(c, HUDTEXT_STRING_BANK, u32(index)));
}
GUEST_FUNCTION(hud_nat_text_set_string, 0x29efe0)

void hud_nat_text_enable(GuestContext& c) { hud_text_byte(c, HUDTEXT_ENABLED, 1); }
GUEST_FUNCTION(hud_nat_text_enable, 0x29f050)

void hud_nat_text_disable(GuestContext& c) { hud_text_byte(c, HUDTEXT_ENABLED, 0); }
GUEST_FUNCTION(hud_nat_text_disable, 0x29f0b0)

}  // namespace guest
