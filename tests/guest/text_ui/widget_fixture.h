// Fixture of the UiWidget tests: a widget record in guest memory built by the real constructor,
// the event hook and listeners recorded, and a pad device whose port-0 slots answer scripted
// queries (the pad slot's operations are the pad class's business and stand in here).
#pragma once
#include <algorithm>
#include <map>
#include <vector>

#include "guest/text_ui/widget.h"
#include "tests/support/guest_fixture.h"

namespace text_ui_test {

constexpr u32 WIDGET = 0x500000, CAPTION = 0x510000, BODY = 0x511000;
constexpr u32 HOOK = 0x5f1000, CHANGE_CB = 0x5f1010, LISTENER_OP_AT = 0x5f1020;
constexpr u32 OPEN_LISTENER = 0x520000, CLOSE_LISTENER = 0x520010, LISTENER_TABLE = 0x520100;
constexpr u32 OPTIONS = 0x530000;  // option cells built by the tests
constexpr u32 PAD_DEVICE_AT = 0x3ce450, PAD_DEVICE_TABLE = 0x524000, PAD_SLOT_TABLE = 0x524200;
constexpr u32 PAD_STUBS = 0x5f1100;  // +0 ready, +16 port, +32 number, +48 button, +64 dir, +80 axis, +96 connected
constexpr u32 PAD_SLOT_COUNT_AT = 0x1c2bc0, PAD_INDEX_VALID_AT = 0x1c3500;
constexpr u32 CHANGE_KIND_TABLE = 0x381280, FADE_STATE_TABLE = 0x373a90;
// Case addresses of the change record's kind table inside widget_notify_change.
constexpr u32 CASE_OPTION = 0x1e63f0, CASE_VALUE = 0x1e6410, CASE_NONE = 0x1e6460;

// Guest entries.
constexpr u32 CTOR = 0x1e5930, CLEAR_ITEMS = 0x1e5c20, ADD_ITEM = 0x1e5e30, SELECT_ITEM = 0x1e5ef0,
              CURRENT_ID = 0x1e5f60, GET_STATE = 0x1e6290, ITEM_ALLOC = 0x1e6480,
              ITEM_LINK = 0x1e64d0, GET_FADE = 0x1e5e20, UPDATE = 0x1e5f90, ITEMS_TICK = 0x1e6120,
              OPEN = 0x1e62a0, CLOSE = 0x1e62f0, FIRE_EVENT = 0x1e6340, TICK_TIMEOUT = 0x1e7470,
              NOTIFY_CHANGE = 0x1e6380, INPUT = 0x1e6540;

// On the plain guest fixture, or on the text module's (for the drawing tests).
template <class Base>
class WidgetTestOn : public Base {
 protected:
  using Base::ctx;
  using Base::get_u32;
  using Base::on_call;
  using Base::put_f32;
  using Base::put_jump_table;
  using Base::put_u32;
  using Base::put_u8;
  using Base::put_vtable;

  void SetUp() override {
    Base::SetUp();
    put_u32(guest::WIDGET_EVENT_HOOK, HOOK);
    on_call(HOOK, [this](GuestContext& c) { events.push_back(s32(reg_u32(c, R_A0))); });
    on_call(CHANGE_CB, [this](GuestContext& c) {
      const u32 r = reg_u32(c, R_A0);
      changes.push_back({get_u32(r), get_u32(r + 4), get_u32(r + 8), get_u32(r + 12)});
    });
    put_u32(OPEN_LISTENER, LISTENER_TABLE);
    put_u32(CLOSE_LISTENER, LISTENER_TABLE);
    put_vtable(LISTENER_TABLE, {0, 0, LISTENER_OP_AT});
    on_call(LISTENER_OP_AT, [this](GuestContext& c) {
      told.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1)});
    });
    put_jump_table(CHANGE_KIND_TABLE, {CASE_NONE, CASE_OPTION, CASE_NONE, CASE_VALUE, CASE_OPTION,
                                       CASE_NONE, CASE_OPTION, CASE_NONE, CASE_VALUE, CASE_OPTION});
    // The fade update's jump table over its six states (game data).
    put_jump_table(FADE_STATE_TABLE, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});
    plant_pad();
  }

  // The real constructor: (x, y, width, height, caption, body, open_now; input mode; fade seconds).
  void construct(u32 open_now = 1, s32 input_mode = 0, f32 fade_seconds = 0.5f, u32 caption = CAPTION,
                 u32 body = BODY) {
    const u32 sp = reg_u32(ctx, R_SP);
    put_u32(sp, u32(input_mode));
    this->template call<void>(CTOR, WIDGET, 40, 60, 300, 200, caption, body, open_now, fade_seconds);
  }
  // widget_add_item with the vertical alignment as the ninth argument.
  u32 add(s32 id, u32 selectable = 1, f32 delay = 0.0f, u32 closes = 0, s32 valign = 3) {
    put_u32(reg_u32(ctx, R_SP), u32(valign));
    return this->template call<u32>(ADD_ITEM, WIDGET, id, 0, 0, 0u, closes, selectable, 1, delay);
  }
  // An option item of `kind` with options whose ids are 100 + i (selectable as given).
  u32 add_options(s32 id, s32 kind, const std::vector<u8>& selectable, u32 at = OPTIONS) {
    const u32 item = add(id);
    put_u32(item + guest::UI_KIND, u32(kind));
    u32 prev = 0;
    for (u32 i = 0; i < selectable.size(); ++i) {
      const u32 o = at + guest::UI_BYTES * i;
      for (u32 k = 0; k < guest::UI_BYTES; k += 4) put_u32(o + k, 0);
      put_u32(o + guest::UI_PREV, prev);
      if (prev != 0) put_u32(prev + guest::UI_NEXT, o);
      put_u32(o + guest::UI_ID, 100 + i);
      put_u8(o + guest::UI_SELECTABLE, selectable[i]);
      prev = o;
    }
    put_u32(item + guest::UI_OPT_FIRST, at);
    put_u32(item + guest::UI_OPT_LAST, prev);
    put_u32(item + guest::UI_OPT_CURRENT, at);
    put_u32(item + guest::UI_OPT_COUNT, u32(selectable.size()));
    put_u32(item + guest::UI_OPT_INDEX, 0);
    return item;
  }
  static u32 option(u32 i, u32 at = OPTIONS) { return at + guest::UI_BYTES * i; }

  s32 state() { return s32(get_u32(WIDGET + guest::W_STATE)); }
  s32 fade_state() { return s32(get_u32(WIDGET + guest::W_FADE + guest::WF_STATE)); }
  u32 current() { return get_u32(WIDGET + guest::W_CURRENT); }
  s32 index() { return s32(get_u32(WIDGET + guest::W_INDEX)); }

  // ---- the pad: port-0 slots 0 and 1 of the device; what they answer this frame ----
  struct PadFrame {
    u32 ready = 1;
    std::vector<u32> directions;     // direction masks that fire
    f32 vertical = 0.0f, horizontal = 0.0f;
    std::vector<u32> buttons;        // button masks that fire
  };
  std::map<u32, PadFrame> pad;      // by pad slot object
  static u32 pad_slot(u32 i) { return PAD_DEVICE_AT + 28 + 48 * i; }
  std::vector<std::pair<u32, u32>> queries;  // (pad slot, operation offset) in call order

  void plant_pad() {
    std::vector<u32> table(35, 0);
    table[60 / 4] = PAD_SLOT_COUNT_AT;
    table[136 / 4] = PAD_INDEX_VALID_AT;
    for (u32 i = 0; i < table.size(); ++i) put_u32(PAD_DEVICE_TABLE + 4 * i, table[i]);
    put_u32(PAD_DEVICE_AT, PAD_DEVICE_TABLE);
    put_u32(PAD_DEVICE_AT + 4, u32(-1));  // no pad selected
    for (u32 i = 0; i < 24; ++i) put_u32(PAD_SLOT_TABLE + 4 * i, 0);
    const std::vector<std::pair<u32, u32>> ops = {{12, 96}, {32, 0}, {40, 16}, {44, 32}, {64, 48}, {68, 64}, {84, 80}};
    for (auto [slot, stub] : ops) {
      put_u32(PAD_SLOT_TABLE + slot, PAD_STUBS + stub);
      on_call(PAD_STUBS + stub, [this, slot = slot](GuestContext& c) {
        const u32 self = reg_u32(c, R_A0);
        queries.push_back({self, slot});
        const PadFrame& f = pad[self];
        const u32 mask = reg_u32(c, R_A1);
        auto has = [mask](const std::vector<u32>& v) { return std::find(v.begin(), v.end(), mask) != v.end(); };
        switch (slot) {
          case 12: reg_set_u32(c, R_V0, 0); break;  // not connected: no active pad
          case 32: reg_set_u32(c, R_V0, f.ready); break;
          case 40: reg_set_u32(c, R_V0, 0); break;
          case 44: reg_set_u32(c, R_V0, self == pad_slot(0) ? 0 : 1); break;
          case 64: c.fpr[0].f = has(f.buttons) ? 1.0f : 0.0f; break;
          case 68: c.fpr[0].f = has(f.directions) ? 1.0f : 0.0f; break;
          default:
            c.fpr[0].f = mask == 0x8000000 ? f.vertical : mask == 0x4000000 ? f.horizontal : 0.0f;
        }
      });
    }
    for (u32 i = 0; i < 2; ++i) put_u32(pad_slot(i), PAD_SLOT_TABLE);
  }
  // One input pass on slot 0 with these directions and buttons.
  void press(std::vector<u32> directions, std::vector<u32> buttons = {}, s32 slot = 0) {
    pad[pad_slot(0)] = {1, std::move(directions), 0.0f, 0.0f, std::move(buttons)};
    this->template call<void>(INPUT, WIDGET, slot, 0.016f);
  }

  struct Change {
    u32 tag, item, option, value;
    bool operator==(const Change&) const = default;
  };
  std::vector<s32> events;
  std::vector<Change> changes;
  std::vector<std::pair<u32, u32>> told;  // (listener, argument)
};
using WidgetTest = WidgetTestOn<test::GuestTest>;

}  // namespace text_ui_test
