// Fixture of the scene sequencer's tests: an engine heap, the VU0 quaternion routines resident,
// a stand-in for the world's item lookup by name (not translated yet), and writers of record
// chains, slot tables and keyframe tracks in guest memory.
#pragma once
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/script_asm.h"
#include "vu_pages/verify/vu_page_images.h"

namespace seq_test {

using test::Vec4;

constexpr u32 HEAP_BOTTOM = 0x399a60, HEAP_FREE = 0x399a64, HEAP_LOCK = 0x399a80;
constexpr u32 HEAP_START = 0x1000000;
constexpr u32 WORLD_ITEM_FIND_BY_NAME = 0x224f00;
constexpr u32 AXIS_NEXT = 0x35cc20;  // the quaternion routines' axis table
constexpr u32 SCENE = 0x600000, TABLE = 0x610000, TRACK = 0x620000, KEYS = 0x620100;
constexpr u32 COUNT = 0x6200f0, OUT = 0x630000, OUT2 = 0x630010;

class SeqTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    vu_page_table_use(nullptr, 0);
    const std::pair<u8, u64> pages[] = {
        {5, 0x5f56daa74255468e}, {6, 0xe1bd78bfe0b7ee95}, {7, 0x0f7825e856bfa2a2}};
    for (auto [page, hash] : pages) {
      const VuPageImage* img = vu_page_image_find(0, page, hash);
      ASSERT_NE(img, nullptr);
      std::memcpy(g_vu_code[0] + 512 * page, img->image, 512);
    }
    vu_code_dirty[0] = true;
    put_words(AXIS_NEXT, {1, 2, 0});
    put_u32(HEAP_BOTTOM, HEAP_START);
    put_u32(HEAP_FREE, 0x100000);
    put_u8(HEAP_LOCK, 0);
    on_call(WORLD_ITEM_FIND_BY_NAME, [this](GuestContext& c) {
      names_asked.push_back(get_string(reg_u32(c, R_A0)));
      auto it = world_items.find(names_asked.back());
      reg_set_u32(c, R_V0, it == world_items.end() ? 0 : it->second);
    });
  }

  // ---- record chains ----
  // A record of `tag` with the body words; the address after it.
  u32 record(u32 at, u16 tag, std::initializer_list<u32> body = {}) {
    put_u16(at + guest::SEQREC_SIZE, u16(4 + 4 * body.size()));
    put_u16(at + guest::SEQREC_TAG, tag);
    put_words(at + 4, body);
    return at + 4 + 4 * u32(body.size());
  }
  // A tag-512 record naming a world item.
  u32 name_record(u32 at, const std::string& name) {
    const u32 size = (4 + u32(name.size()) + 1 + 3) & ~3u;
    put_u16(at, u16(size));
    put_u16(at + 2, guest::SEQTAG_WORLD_ITEM);
    put_string(at + 4, name);
    return at + size;
  }
  // A tag-768 point record.
  u32 point_record(u32 at, f32 x, f32 y, f32 z) {
    return record(at, guest::SEQTAG_POINT, {0, 0, 0, f32_bits(x), f32_bits(y), f32_bits(z)});
  }
  // The scene block: its chain at SCENE + 64 (already relocated) and its two flag bytes.
  u32 scene(u8 world_item, u8 flag25 = 0) {
    put_u32(SCENE + guest::SEQSCENE_RECORDS, SCENE + 64);
    put_u8(SCENE + guest::SEQSCENE_WORLD_ITEM, world_item);
    put_u8(SCENE + guest::SEQSCENE_FLAG25, flag25);
    return SCENE + 64;
  }

  // ---- tracks and keys ----
  struct Key {
    u32 ease;
    f32 duration;
    std::vector<f32> value, tangent;
  };
  // Keys of `size` bytes at KEYS (value at +8, tangent at `tangent_at`); the count word at COUNT.
  void keys(u32 size, const std::vector<Key>& list, u32 tangent_at = 0) {
    put_u32(COUNT, u32(list.size()));
    for (u32 i = 0; i < (size + 16) * u32(list.size()); i += 4) put_u32(KEYS + i, 0);
    for (size_t i = 0; i < list.size(); ++i) {
      const u32 k = KEYS + size * u32(i);
      put_u32(k, list[i].ease);
      put_f32(k + 4, list[i].duration);
      for (size_t j = 0; j < list[i].value.size(); ++j) put_f32(k + 8 + 4 * u32(j), list[i].value[j]);
      for (size_t j = 0; j < list[i].tangent.size(); ++j)
        put_f32(k + tangent_at + 4 * u32(j), list[i].tangent[j]);
    }
  }
  Vec4 out() { return get_vec4(TRACK + guest::SEQTRK_OUT); }
  u32 from() { return get_u32(TRACK + guest::SEQTRK_FROM); }
  u32 next() { return get_u32(TRACK + guest::SEQTRK_NEXT); }
  s16 kind() { return s16(get_u16(TRACK + guest::SEQTRK_KIND)); }
  u32 key(u32 size, u32 i) { return KEYS + size * i; }

  // The borrower of the arena's top end: a script instance whose give-back function (named by
  // the game's string) counts its calls in global 0, at the returned image's base.
  static constexpr u32 BORROWER = 0x5000;
  test::ScriptImage borrower_script() {
    constexpr u32 IMAGE = 0x900000, SCRIPT_HEAP = 0xa00000, SCRIPT_FREE = 0x9ffff0;
    using test::Op;
    test::script_plant_handlers();
    test::script_plant_value_forms();
    put_u32(SCRIPT_FREE, 0x100000);
    guest::heap_set_arena(ctx, SCRIPT_HEAP, SCRIPT_FREE);
    put_string(guest::SEQ_RETURN_NOTICE_NAME, "GiveBack");
    test::ScriptImageDesc desc;
    test::ScriptClassDesc cls;
    cls.name = "Borrower";
    cls.native_name = "NBorrower";
    cls.states.push_back({{"GiveBack", test::ScriptCode()
                                           .op(Op::LOAD, 0, test::GLOBAL)
                                           .op(Op::INC)
                                           .op(Op::STORE, 0, test::GLOBAL)
                                           .ret(1, 0)}});
    desc.classes.push_back(cls);
    test::ScriptInstanceDesc self;
    self.name = "self";
    self.members = {0, 0, 0, 0};
    desc.instances.push_back(self);
    const test::ScriptImage img = test::write_script_image(IMAGE, desc);
    EXPECT_NE(guest::script_load_image(ctx, IMAGE), 0u);
    guest::heap_set_arena(ctx, 0, 0);
    put_u32(BORROWER + guest::SEQ_OWNER_INSTANCE, img.instances[0]);
    return img;
  }

  std::map<std::string, u32> world_items;
  std::vector<std::string> names_asked;
};

}  // namespace seq_test
