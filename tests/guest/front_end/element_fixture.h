// Fixture of the front-end element tests: probe elements whose table of operations records the
// calls the tree and the screens make (position, size and alpha are the real element base
// operations), the node and screen tables as the game's data holds them, a listener that records
// what it is told, and the pad slots of the UiWidget fixture (scripted queries).
#pragma once
#include <array>
#include <map>
#include <set>
#include <vector>

#include "guest/front_end/elements.h"
#include "tests/guest/text_ui/widget_fixture.h"

namespace front_end_test {

constexpr u32 PROBE_VT = 0x5e0000, STUBS = 0x5e8000;
constexpr u32 OP_DRAW = STUBS, OP_UPDATE = STUBS + 0x10, OP_FOCUS = STUBS + 0x20,
              OP_INPUT = STUBS + 0x30, OP_CAN_FOCUS = STUBS + 0x40, OP_ATTACHED = STUBS + 0x50,
              OP_INIT_HOOK = STUBS + 0x60, OP_TOLD = STUBS + 0x70;
// Real entries.
constexpr u32 SET_POSITION = 0x1ea0d0, SET_SIZE = 0x1ea430, SET_ALPHA = 0x1ea120,
              NODE_DRAW = 0x293420, NODE_UPDATE = 0x2933b0, NODE_ATTACH = 0x2932d0;
constexpr u32 ELEMENTS = 0x400000, ELEMENT_STRIDE = 0x100, NODE = 0x480000, SCREEN = 0x490000;
constexpr u32 LISTENER = 0x5e1000, LISTENER_VT = 0x5e1100;

// A recorded call: the operation's stub, the element, its integer argument, its float argument
// (for a draw: the element's alpha at that moment).
struct Call {
  u32 op, element, arg;
  f32 value;
  bool operator==(const Call&) const = default;
};

template <class Base>
class ElementTestOn : public text_ui_test::WidgetTestOn<Base> {
 protected:
  void SetUp() override {
    text_ui_test::WidgetTestOn<Base>::SetUp();
    this->put_vtable(PROBE_VT, {0, 0, OP_DRAW, OP_UPDATE, SET_POSITION, SET_SIZE, OP_FOCUS, OP_INPUT,
                                OP_CAN_FOCUS, 0, SET_ALPHA, OP_ATTACHED, 0, 0, OP_INIT_HOOK});
    // The node's own operations, and its init hook (game data).
    this->put_vtable(guest::UI_NODE_VT, {0, 0, NODE_DRAW, NODE_UPDATE, SET_POSITION, SET_SIZE, OP_FOCUS,
                                         OP_INPUT, OP_CAN_FOCUS, 0, SET_ALPHA, NODE_ATTACH, 0, 0,
                                         OP_INIT_HOOK});
    record(OP_DRAW, [](GuestContext& c) {
      return Call{OP_DRAW, reg_u32(c, R_A0), f32_bits(mem_loadf(reg_u32(c, R_A0) + guest::UE_ALPHA)),
                  c.fpr[12].f};
    });
    record(OP_UPDATE, [](GuestContext& c) { return Call{OP_UPDATE, reg_u32(c, R_A0), 0, c.fpr[12].f}; });
    record(OP_ATTACHED, [](GuestContext& c) { return Call{OP_ATTACHED, reg_u32(c, R_A0), 0, 0.0f}; });
    record(OP_INIT_HOOK, [](GuestContext& c) { return Call{OP_INIT_HOOK, reg_u32(c, R_A0), 0, 0.0f}; });
    // Focus changed stores its argument as the focus state, as the element classes do.
    record(OP_FOCUS, [](GuestContext& c) {
      mem_store32(reg_u32(c, R_A0) + guest::UE_FOCUS_STATE, reg_u32(c, R_A1));
      return Call{OP_FOCUS, reg_u32(c, R_A0), reg_u32(c, R_A1), 0.0f};
    });
    record(OP_INPUT, [this](GuestContext& c) {
      const u32 e = reg_u32(c, R_A0), bit = reg_u32(c, R_A1);
      reg_set_u32(c, R_V0, (handles[e] & bit) != 0 ? 0x101 : 0x100);  // only the low byte counts
      if (moves_focus_to.count(e) != 0) mem_store32(SCREEN + guest::US_FOCUS, moves_focus_to[e]);
      return Call{OP_INPUT, e, bit, 0.0f};
    });
    this->on_call(OP_CAN_FOCUS, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, unfocusable.count(reg_u32(c, R_A0)) != 0 ? 0 : 1);
    });
    this->put_u32(LISTENER, LISTENER_VT);
    this->put_vtable(LISTENER_VT, {0, 0, OP_TOLD});
    this->on_call(OP_TOLD, [this](GuestContext& c) {
      listened.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2)});
    });
  }
  template <class F>
  void record(u32 op, F make) {
    this->on_call(op, [this, make](GuestContext& c) { calls.push_back(make(c)); });
  }

  // Probe element i: the element defaults, the probe table, an id.
  u32 probe(u32 i, s32 id) {
    const u32 e = ELEMENTS + ELEMENT_STRIDE * i;
    guest::ui_element_init(e);
    this->put_u32(e + guest::UE_VTABLE, PROBE_VT);
    this->put_u32(e + guest::UE_ID, u32(id));
    return e;
  }
  std::vector<Call> calls_of(u32 op) {
    std::vector<Call> out;
    for (const Call& k : calls)
      if (k.op == op) out.push_back(k);
    return out;
  }
  u32 slot(u32 node, u32 i) { return this->get_u32(guest::ui_node_slot(node, i)); }

  std::vector<Call> calls;
  std::set<u32> unfocusable;
  std::map<u32, u32> handles;         // element -> the bits its input operation takes
  std::map<u32, u32> moves_focus_to;  // element -> the focus its input operation moves to
  std::vector<std::array<u32, 3>> listened;  // listener, first and second argument
};
using ElementTest = ElementTestOn<test::GuestTest>;

}  // namespace front_end_test
