// Fixture of the controlled objects' tests: the LargeObject and ControlledObject class
// descriptors, objects whose tables of operations reach recorders (target notices kept as the
// receiver saw them, answers set per object and slot), their target links and components, the
// player registry, the view camera in the one-slot object table and a pad device whose slots
// answer planted values per mask.
#pragma once
#include <map>
#include <utility>
#include <vector>

#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/system.h"
#include "tests/support/guest_fixture.h"

namespace co_test {

using namespace guest;

constexpr u32 OBJECTS = 0x600000, OBJECT_STRIDE = 0x1400, TABLES = 0x5f0000, TABLE_BYTES = 0x200;
constexpr u32 FNS = 0x0d0000, FN_STRIDE = 0x1000;
constexpr u32 LINKS = 0x5e0000, COMPONENTS = 0x5e8000, DEFS = 0x5e4000;
constexpr u32 PAD_TABLE = 0x5d0000, PAD_READY_FN = 0x0c0000, SLOT_TABLE = 0x5d0100, SLOT_VALUE_FN = 0x0c1000;
constexpr u32 CAMERA = 0x5a0000, OUT = 0x5c0000, LIST = 0x5b0000;
// Slot offsets of the objects' recorded table (at +24).
constexpr u32 OP_MESSAGE = 32, OP_ACCEPT = 132, OP_EVENT = 216;

// A call that reached a recorded operation; for the message operation, the message.
struct Op {
  u32 object, slot, a1, a2;
  f32 f;
  u32 msg_kind, msg_size, msg_sender, msg_code;
  u32 msg[16];  // the message's first 64 bytes
};

class CoTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_words(LO_CLASS, {0, 0});
    put_words(COB_CLASS, {0, LO_CLASS});
    put_u32(PAD_DEVICE_ADDRESS, PAD_TABLE);
    put_u32(PAD_TABLE + 136, PAD_READY_FN);
    on_call(PAD_READY_FN, [this](GuestContext& c) { reg_set_u32(c, R_V0, pad_ready ? 1 : 0); });
    put_u32(SLOT_TABLE + PIR_SLOT_VALUE, SLOT_VALUE_FN);
    on_call(SLOT_VALUE_FN, [this](GuestContext& c) {
      const auto it = pad_values.find({reg_u32(c, R_A0), reg_u32(c, R_A1)});
      c.fpr[0].f = it == pad_values.end() ? 0.0f : it->second;
      pad_reads.push_back(reg_u32(c, R_A1));
    });
    for (u32 k = 0; k < 2; ++k) put_u32(pad_slot(k), SLOT_TABLE);
  }

  static u32 object(u32 i) { return OBJECTS + OBJECT_STRIDE * i; }
  static u32 pad_slot(u32 index) { return PAD_DEVICE_ADDRESS + 28 + 48 * index; }

  // Object i of class `cls`, its table's slots reaching recorders.
  u32 make(u32 i, u32 cls = COB_CLASS) {
    const u32 o = object(i), table = TABLES + TABLE_BYTES * i, fn = FNS + FN_STRIDE * i;
    put_u32(o + LO_DESCRIPTOR, cls);
    put_u32(o + GOBJ_VTABLE, table);
    for (u32 s = 0; s < TABLE_BYTES; s += 4) {
      put_u32(table + s, fn + s);
      on_call(fn + s, [this, s](GuestContext& c) { record(c, s); });
    }
    return o;
  }
  // The object's target link (owner set, no target).
  u32 link(u32 o, u32 target = 0) {
    const u32 l = LINKS + 0x40 * ((o - OBJECTS) / OBJECT_STRIDE);
    put_u32(o + COB_TARGET_LINK, l);
    put_u32(l + OKQ_OWNER, o);
    put_u32(l + OKQ_TARGET, target);
    return l;
  }
  // A component of `key` on the object, at the head of its list.
  u32 component(u32 o, u32 key) {
    const u32 n = COMPONENTS + 0x40 * components++;
    put_u32(n + CLINK_KEY, key);
    put_u32(n + CLINK_NEXT, get_u32(o + GOBJ_COMPONENTS));
    put_u32(o + GOBJ_COMPONENTS, n);
    return n;
  }
  // Registers the object in player slot `index` with its pad index.
  void register_player(u32 index, u32 o, u32 pad, u8 active = 1) {
    const u32 s = REGISTRY_SLOTS + RSLOTREC_BYTES * index;
    put_words(s, {index, o, pad});
    put_u8(s + RSLOTREC_ACTIVE, active);
  }
  void camera(u8 flags = 0) {
    put_u32(0x3997cc, 1);
    put_u32(0x3997d0, CAMERA);
    put_u8(CAMERA + PIR_CAMERA_FLAGS, flags);
  }

  // A model object of the class's table as the executable holds it, with its owner as the attach
  // leaves it: the table's `slot` holds `word`, a word of the code that no registration knows (no
  // document gives it), and the start-up binding step runs over it.
  void game_model(u32 model, u32 owner, u32 slot, u32 word) {
    ASSERT_FALSE(guest_function_exists(word));
    put_u32(MO_TABLE + slot, word);
    testing::internal::CaptureStderr();
    bind_tables({{0x100000, 0x300000}});
    testing::internal::GetCapturedStderr();
    put_u32(model + MO_VTABLE, MO_TABLE);
    put_u32(model + MO_OWNER, owner);
  }

  void answer(u32 o, u32 slot, u32 v) { answers[{o, slot}] = v; }
  void answer_f(u32 o, u32 slot, f32 v) { float_answers[{o, slot}] = v; }
  std::vector<Op> ops_of(u32 slot) const {
    std::vector<Op> r;
    for (const Op& op : ops)
      if (op.slot == slot) r.push_back(op);
    return r;
  }

  // A list's keys in order.
  std::vector<u32> keys(u32 list) {
    std::vector<u32> r;
    for (s32 i = 0; i < s32(get_u32(list + CAND_COUNT)); ++i)
      r.push_back(get_u32(list + CAND_ENTRIES + CAND_ENTRY_BYTES * u32(i) + CANDE_KEY));
    return r;
  }
  u32 entry(u32 list, u32 i) const { return list + CAND_ENTRIES + CAND_ENTRY_BYTES * i; }

  std::vector<Op> ops;
  std::map<std::pair<u32, u32>, u32> answers;
  std::map<std::pair<u32, u32>, f32> float_answers;
  std::map<std::pair<u32, u32>, f32> pad_values;  // {slot, mask} -> value
  std::vector<u32> pad_reads;
  bool pad_ready = true;
  u32 components = 0;

 private:
  void record(GuestContext& c, u32 slot) {
    Op op{reg_u32(c, R_A0), slot, reg_u32(c, R_A1), reg_u32(c, R_A2), c.fpr[12].f, 0, 0, 0, 0, {}};
    if (slot == OP_MESSAGE) {
      op.msg_kind = get_u16(op.a1 + 4);
      op.msg_size = get_u16(op.a1 + 6);
      op.msg_sender = get_u32(op.a1 + 32);
      op.msg_code = get_u32(op.a1 + 36);
      for (u32 i = 0; i < 16; ++i) op.msg[i] = get_u32(op.a1 + 4 * i);
    }
    ops.push_back(op);
    const auto it = answers.find({op.object, slot});
    reg_set_u32(c, R_V0, it == answers.end() ? 0 : it->second);
    const auto f = float_answers.find({op.object, slot});
    c.fpr[0].f = f == float_answers.end() ? 0.0f : f->second;
  }
};

}  // namespace co_test
