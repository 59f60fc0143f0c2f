// The map overlay's world, on the group's fixture: the class table with the class's own enable,
// disable and layout in their slots (the rest recorded stand-ins), the callback pool, an NTSC
// safe area, the overlay's keyed-table entry with images (each of a Surface the directory noted)
// whose size query answers from a table, the sine coefficients, script instances bound to
// objects, targets with their value pairs and a tracked large object whose movement record holds
// a position and a heading.
#pragma once
#include <map>
#include <utility>
#include <vector>

#include "guest/display/display.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st47.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/guest/script_types_4/types4_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace st47_test {

using namespace guest;
using namespace guest::state_classes_2;
using types4_test::T4_HEAP;
using types4_test::T4_HEAP_BOTTOM_AT;
using types4_test::T4_HEAP_FREE_AT;
using types4_test::T4_OPS;

constexpr u32 S47_OBJ = 0x600000;
constexpr u32 S47_IMAGE_VT = 0x5e0000, S47_IMAGE_SIZE = 0x5e1000;  // the size query (stand-in)
constexpr u32 S47_IMAGES = 0x5e2000;  // image i at S47_IMAGES + 0x40 i
constexpr u32 S47_SURFACE = 0x5e3000;  // the Surface every image holds
constexpr u32 S47_KEYTABLE = 0x5f0000, S47_ENTRY = 0x5f0100, S47_OTHER_ENTRY = 0x5f0400;
constexpr u32 S47_VM = 0x5c0000, S47_INSTANCES = 0x5c1000;  // instance k at +0x40 k
constexpr u32 S47_TRACKED = 0x640000, S47_COMPONENT = 0x641000, S47_COMP_RECORD = 0x641100,
              S47_RECORDS = 0x641200, S47_MOVE_RECORD = 0x641400;
constexpr u32 S47_SOURCE = 0x650000;
constexpr u32 S47_ENABLE = 0x2be260, S47_DISABLE = 0x2be410, S47_LAYOUT = 0x2be140,
              S47_UPDATE = 0x2be5d0;

// The images of the overlay's entry, by id.
constexpr s32 S47_IDS[6] = {ST47_ID_MAP, ST47_ID_CENTRE, ST47_ID_MARKER,
                            ST47_ID_WARNING, ST47_ID_BAR_A, ST47_ID_BAR_B};
inline u32 s47_image(s32 id) {
  for (u32 i = 0; i < 6; ++i)
    if (S47_IDS[i] == id) return S47_IMAGES + 0x40 * i;
  return 0;
}
inline u32 s47_target(u32 i) { return 0x610000 + 0x1000 * i; }

class St47Test : public types4_test::Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    plant_table(ST47_VTABLE);
    put_u32(ST47_VTABLE + ST4_SLOT_ENABLE, S47_ENABLE);
    put_u32(ST47_VTABLE + ST4_SLOT_DISABLE, S47_DISABLE);
    put_u32(ST47_VTABLE + ST47_SLOT_LAYOUT, S47_LAYOUT);
    callback_pool(4);
    safe_area(32, 640.0f, 32, 448.0f);
    test::plant_sincos_table(ST47_SINCOS_TABLE);
    put_u32(S47_IMAGE_VT + 20, S47_IMAGE_SIZE);
    on_call(S47_IMAGE_SIZE, [this](GuestContext& c) {
      const auto it = sizes.find(reg_u32(c, R_A0));
      const auto s = it == sizes.end() ? std::pair<s32, s32>{0, 0} : it->second;
      mem_store32(reg_u32(c, R_A1), u32(s.first));
      mem_store32(reg_u32(c, R_A2), u32(s.second));
      size_queries.push_back(reg_u32(c, R_A0));
    });
    // The instances of a loaded image at S47_INSTANCES (sixteen, after 0x1000 bytes of globals).
    const test::ScriptImage image =
        test::write_instances_image(S47_VM, 16, 7, S47_INSTANCES - S47_VM);
    ASSERT_EQ(script_load_image(ctx, image.image), 1u);
    put_u32(state_classes_1::TICKLIST_HEAD, 0);
  }

  // The display's safe area: margins and the screen's size.
  void safe_area(s32 x, f32 width, s32 y, f32 height) {
    put_u32(DISP_SAFE_X, u32(x));
    put_f32(DISP_WIDTH_F, width);
    put_u32(DISP_SAFE_Y, u32(y));
    put_f32(DISP_HEIGHT_F, height);
  }
  // Keyed table 3 with the overlay's entry (8, 1) holding `ids` (their images sized w x h each,
  // the map `map_w` x `map_h`), beside an entry of another key.
  void images(const std::vector<s32>& ids, s32 w = 16, s32 h = 12, s32 map_w = 256,
              s32 map_h = 256) {
    put_u32(startup::KEY_DIRS + 4 * ST47_KEY_SLOT, S47_KEYTABLE);
    put_u32(S47_KEYTABLE + KIMAGE_COUNT, 2);
    put_u32(S47_KEYTABLE + KIMAGE_RECORDS, S47_OTHER_ENTRY);
    put_u32(S47_KEYTABLE + KIMAGE_RECORDS + 4, S47_ENTRY);
    put_words(S47_OTHER_ENTRY, {u32(ST47_KEY1), 0, 0});
    put_words(S47_ENTRY, {u32(ST47_KEY1), u32(ST47_KEY2), u32(ids.size())});
    for (u32 k = 0; k < ids.size(); ++k) {
      const u32 image = s47_image(ids[k]);
      put_words(S47_ENTRY + KRECORD_ITEMS + KITEM_BYTES * k, {u32(ids[k]), 0, 0, image});
      // A Surface the directory's image resource holds, laid out: only its holder is asked
      // its size.
      test::plant_holder(image, RES_CLASS_SURFACE, S47_SURFACE, S47_IMAGE_VT);
      test::note_image_surface(S47_SURFACE);
      sizes[image] = ids[k] == ST47_ID_MAP ? std::pair<s32, s32>{map_w, map_h}
                                           : std::pair<s32, s32>{w, h};
    }
  }
  void all_images() {
    images({ST47_ID_MAP, ST47_ID_CENTRE, ST47_ID_MARKER, ST47_ID_WARNING, ST47_ID_BAR_A,
            ST47_ID_BAR_B});
  }

  // A script instance bound to `object` (or detached); its reference as a script cell.
  u32 instance(u32 k, u32 object, bool detached = false) {
    const u32 p = S47_INSTANCES + 0x40 * k;
    put_u32(p + SINST_NATIVE, object);
    put_u8(p + SINST_FLAGS2, 0);
    put_u8(p + SINST_FLAGS, detached ? SINST_DETACHED : 0);
    return p - S47_VM;
  }
  // A target at world (x, y) whose pair gives first value `first` and second value `second`.
  void target(u32 i, f32 x, f32 y, s32 first, s32 second) {
    const u32 t = s47_target(i);
    put_f32(t + ST47_TARGET_POSITION, x);
    put_f32(t + ST47_TARGET_POSITION + 4, y);
    put_u32(t + 564, u32(first));
    put_u32(t + 560, u32(second));
    put_u32(S47_OBJ + ST47_TARGETS + 4 * i, t);
  }
  // The tracked object: its movement record (index 2 of the component's list) at (px, py),
  // heading (hx, hy).
  void tracked(f32 px, f32 py, f32 hx, f32 hy) {
    put_u32(S47_TRACKED + GOBJ_DESCRIPTOR, startup::DESC_LARGE_OBJECT);
    put_u32(S47_TRACKED + ST47_COMPONENT, S47_COMPONENT);
    put_u32(S47_COMPONENT + ST47_COMP_RECORD, S47_COMP_RECORD);
    put_u32(S47_COMP_RECORD + ST47_COMP_RECORD_INDEX, 2);
    put_u32(S47_COMPONENT + ST47_COMP_RECORDS, S47_RECORDS);
    put_u32(S47_RECORDS + 8, S47_MOVE_RECORD);
    put_vec4(S47_MOVE_RECORD + ST47_REC_POSITION, {px, py, 99.0f, 1.0f});
    put_vec4(S47_MOVE_RECORD + ST47_REC_HEADING, {hx, hy, 0.0f, 0.0f});
    put_u32(S47_OBJ + ST47_TRACKED, S47_TRACKED);
  }
  // The bar source's three values.
  void source(s32 value, s32 full, s32 empty) {
    put_words(S47_SOURCE + ST47_SOURCE_VALUE, {u32(value), u32(full), u32(empty)});
    put_u32(S47_OBJ + ST47_BAR_SOURCE, S47_SOURCE);
  }

  u32 construct() { return call<u32>(0x2bddc0, S47_OBJ); }
  void update(f32 step) { call<void>(S47_UPDATE, S47_OBJ, step); }

  // The nodes of the tick list, head first.
  std::vector<u32> tick_list() {
    std::vector<u32> out;
    for (u32 n = get_u32(state_classes_1::TICKLIST_HEAD); n != 0 && out.size() < 64;
         n = get_u32(n + state_classes_1::TICK_NEXT))
      out.push_back(n);
    return out;
  }
  bool listed(u32 node) {
    for (u32 n : tick_list())
      if (n == node) return true;
    return false;
  }
  // A sprite's four colour bytes, the first in the low byte.
  u32 colour(u32 sprite) {
    u32 v = 0;
    for (u32 k = 0; k < 4; ++k) v |= u32(get_u8(sprite + SIMG_RED + k)) << (8 * k);
    return v;
  }
  u32 elements_used() { return get_u32(UPDSUB_POOL + 52); }

  std::map<u32, std::pair<s32, s32>> sizes;
  std::vector<u32> size_queries;
};

}  // namespace st47_test
