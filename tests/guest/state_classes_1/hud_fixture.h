// The HUD tests' world: the real 2D drawing on a 640 x 448 display (what reaches the GIF read
// back), images whose size query answers from a table, the HUD's keyed table entries, the two
// players in the controlled-object registry, and recorders in the sprite widget's table.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "guest/front_end/elements.h"
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "tests/guest/display/draw2d_test_support.h"
#include "tests/support/pack_file_notes.h"
#include "tests/support/script_asm.h"

namespace hud_test {

using namespace guest;
using namespace guest::state_classes_1;
using draw2d_test::GsWrite;

constexpr u32 IMAGE_VT = 0x5d0000, IMAGE_SIZE = 0x5d1000;  // the images' size query (stand-in)
constexpr u32 WIDGET_OPS = 0x5d2000;                       // recorders of the widget's table
constexpr u32 KEY_IMAGE = 0x5d3000, KEY_RECORDS = 0x5d3100, KEY_RECORD_BYTES = 0x100;
constexpr u32 PANEL0 = 0x5d8000, PANEL1 = 0x5d8100;
constexpr u32 OWNER0 = 0x600000, OWNER1 = 0x604000, OWNER_VT = 0x608000;
constexpr u32 OWNER_TIMED = 0x5d4000, OWNER_TIMER = 0x5d4010;  // the owner's timed state
constexpr u32 GAME_STATE_FLAGS = 0x3ab9b4;
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_BLOCKS = 0x800000;  // the heap's low end
constexpr u32 NATIVES_IMAGE = 0x5e0000;  // a script image importing the HUD's natives

// One widget or owner call: the operation and its arguments.
struct Call {
  u32 op;
  s32 a1, a2;
  f32 f12;
  bool operator==(const Call&) const = default;
};

// A filled rectangle as it reached the GS: position, size, colour with its alpha halved.
struct Rect {
  s32 x, y, w, h;
  u32 rgba;
  bool operator==(const Rect&) const = default;
};
inline u32 gs_alpha(u32 rgba) { return (rgba & 0x00ffffffu) | (((rgba >> 24) + 1) >> 1) << 24; }

class HudTest : public draw2d_test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    render_core_test::plant_surface(draw2d_test::TEXTURE, {64, 32, 0, 1, 0, -1, 0, draw2d_test::TEXTURE_GS});
    put_u32(IMAGE_VT + IMAGE_HOLDER_OP_SIZE, IMAGE_SIZE);
    on_call(IMAGE_SIZE, [this](GuestContext& c) {
      const auto it = sizes.find(reg_u32(c, R_A0));
      const std::pair<s32, s32> s = it == sizes.end() ? std::pair<s32, s32>{0, 0} : it->second;
      size_queries.push_back(reg_u32(c, R_A0));
      mem_store32(reg_u32(c, R_A1), u32(s.first));
      mem_store32(reg_u32(c, R_A2), u32(s.second));
    });
    for (u32 op : {HPNL_WOP_DRAW, HPNL_WOP_FLUSH, HPNL_WOP_POSITION, HPNL_WOP_SIZE, HPNL_WOP_ALPHA}) {
      put_u32(UI_ANIM_IMAGE_VT + op, WIDGET_OPS + op);
      on_call(WIDGET_OPS + op, [this, op](GuestContext& c) {
        const bool place = op == HPNL_WOP_POSITION || op == HPNL_WOP_SIZE;
        widget.push_back({op, place ? s32(reg_u32(c, R_A1)) : 0, place ? s32(reg_u32(c, R_A2)) : 0,
                          place ? 0.0f : c.fpr[12].f});
      });
    }
    put_u32(OWNER_VT + HPNL_O_OP_TIMED, OWNER_TIMED);
    put_u32(OWNER_VT + HPNL_O_OP_TIMER, OWNER_TIMER);
    on_call(OWNER_TIMED, [this](GuestContext& c) { reg_set_u32(c, R_V0, timed ? 1 : 0); });
    on_call(OWNER_TIMER, [this](GuestContext& c) { c.fpr[0].f = timer; });
    for (u32 o : {OWNER0, OWNER1}) put_u32(o + LO_VTABLE, OWNER_VT);
    put_u32(OWNER1 + HPNL_O_PLAYER, 1);
    put_u32(HEAP_BOTTOM_WORD, HEAP_BLOCKS);
    begin(render_test::VIF1);
  }

  // A loaded script image that imports the HUD's ten natives under the names the game's texts
  // give them (no classes): the module's reset binds each import to its native's entry.
  test::ScriptImage natives_image() {
    test::script_plant_handlers();
    test::script_plant_value_forms();
    test::ScriptImageDesc desc;
    for (u32 i = 0; i < HUD_NATIVE_COUNT; ++i) {
      const std::string name = "Hud" + std::to_string(i);
      put_string(HUD_NATIVE_NAMES[i], name);
      desc.natives.push_back(name);
    }
    const test::ScriptImage img = test::write_script_image(NATIVES_IMAGE, desc);
    EXPECT_NE(script_load_image(ctx, NATIVES_IMAGE), 0u);
    return img;
  }
  bool natives_bound(const test::ScriptImage& img) {
    for (u32 i = 0; i < HUD_NATIVE_COUNT; ++i)
      if (get_u32(img.native_cells[i]) != HUD_NATIVE_ENTRIES[i]) return false;
    return true;
  }

  // An image of w x h texels, a holder the directory made; with `surface` it draws the fixture's
  // texture, noted and laid out as the directory gives the image's resource (without one its
  // size query is not asked: it has no size).
  void image(u32 at, s32 w, s32 h, bool surface = true) {
    test::plant_holder(at, guest::RES_CLASS_SURFACE, surface ? draw2d_test::TEXTURE : 0, IMAGE_VT);
    test::note_image_surface(draw2d_test::TEXTURE);
    sizes[at] = {w, h};
  }
  // Keyed table 3: one record per key (8, k) with its {id, value} items, in key order, each value
  // the object the directory made for its entry.
  void keyed(const std::vector<std::pair<s32, std::vector<std::pair<s32, u32>>>>& records) {
    put_u32(guest::startup::KEY_DIRS + 4 * HUDM_KEY_SLOT, KEY_IMAGE);
    put_u32(KEY_IMAGE + KIMAGE_COUNT, u32(records.size()));
    for (u32 i = 0; i < records.size(); ++i) {
      const u32 r = KEY_RECORDS + KEY_RECORD_BYTES * i;
      put_u32(KEY_IMAGE + KIMAGE_RECORDS + 4 * i, r);
      put_words(r, {HUDM_KEY, u32(records[i].first), u32(records[i].second.size())});
      for (u32 k = 0; k < records[i].second.size(); ++k) {
        put_words(r + KRECORD_ITEMS + KITEM_BYTES * k,
                  {u32(records[i].second[k].first), 0, 0, records[i].second[k].second});
        test::note_entry_value(u32(records[i].second[k].first), records[i].second[k].second);
      }
    }
  }
  // The two panels, constructed, at fixed places.
  void panels() {
    call<u32>(0x29f1f0, PANEL0);
    call<u32>(0x29f1f0, PANEL1);
    put_words(HUDM_PANELS, {PANEL0, PANEL1});
  }
  // The registry's two slots: keys 0 and 1 with these objects (active).
  void players(u32 a, u32 b) {
    put_words(REGISTRY_SLOTS, {0, a, 0, a != 0 ? 1u : 0u, 1, b, 0, b != 0 ? 1u : 0u});
  }
  void health(u32 o, s32 hp, s32 max) {
    put_u32(o + LO_VITALITY + VITAL_HEALTH, u32(hp));
    put_u32(o + LO_VITALITY + VITAL_HEALTH_MAX, u32(max));
  }
  void level(u32 o, f32 l) { put_f32(o + LO_VITALITY + VITAL_LEVEL, l); }
  // A game-state condition record on or off.
  void condition(u32 record, bool on) {
    put_u32(record, 0x40);
    put_u32(GAME_STATE_FLAGS, on ? 0x40 : 0);
  }

  // What reached the GIF since the last look.
  std::vector<GsWrite> sent() {
    run_vif1();
    std::vector<GsWrite> all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
  // The filled rectangles drawn.
  std::vector<Rect> rects() {
    const auto c = draw2d_test::corners(sent());
    std::vector<Rect> out;
    for (size_t i = 0; i + 1 < c.size(); i += 2)
      out.push_back({s32(c[i].x), s32(c[i].y), s32(c[i + 1].x - c[i].x), s32(c[i + 1].y - c[i].y),
                     c[i].colour});
    return out;
  }
  // Texel columns and rows of the sprites drawn, in order.
  static std::vector<std::pair<u32, u32>> uvs(const std::vector<GsWrite>& w) {
    std::vector<std::pair<u32, u32>> out;
    for (u64 v : values_of(w, 0x03)) out.push_back({u32(v & 0xffff) / 16, u32(v >> 16 & 0xffff) / 16});
    return out;
  }

  std::map<u32, std::pair<s32, s32>> sizes;
  std::vector<u32> size_queries;  // the images the stand-in was asked the size of, in order
  std::vector<Call> widget;
  bool timed = false;
  f32 timer = 0.0f;
};

}  // namespace hud_test
