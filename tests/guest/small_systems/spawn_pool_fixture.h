// The spawn pool's fixture: an engine heap, the name format, stand-ins for the pickup class
// (construction gives each pickup a table whose list operations are recorded, launches and
// trail releases are recorded) and a target whose class descends from ControlledObject.
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "guest/script/script.h"
#include "guest/small_systems/spawn_pool.h"
#include "guest/startup/startup.h"
#include "tests/support/guest_fixture.h"

namespace spawn_pool_test {

using namespace guest;

constexpr u32 HEAP = 0x800000, HEAP_BYTES = 0x100000;
constexpr u32 HEAP_BOTTOM_AT = 0x399a60, HEAP_FREE_AT = 0x399a64, HEAP_LOCK_AT = 0x399a80;
constexpr u32 PICKUP_VT = 0x7e0000, OP_NOTIFY = 0x7e1000, OP_ENTERED = 0x7e1010,
              OP_LEAVING = 0x7e1020;
constexpr u32 SOURCE = 0x700000, TARGET = 0x701000;
constexpr u32 CONTROLLED_CHILD = 0x702000, OTHER_CLASS = 0x702100;
constexpr u32 NAME_TEXT = 12, NAME_HASH = 16;

struct Launch {
  u32 object;
  std::array<u32, 7> words;  // source, target, index, count and the three words
  f32 value;
};

class SpawnPoolTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(HEAP_BOTTOM_AT, HEAP);
    put_u32(HEAP_FREE_AT, HEAP_BYTES);
    put_string(SPOOL_NAME_FORMAT, "pickup%02d");
    put_u32(PICKUP_VT + startup::OBJ_NOTIFY, OP_NOTIFY);
    put_u32(PICKUP_VT + startup::OBJ_ENTERED, OP_ENTERED);
    put_u32(PICKUP_VT + startup::OBJ_LEAVING, OP_LEAVING);
    for (u32 op : {OP_NOTIFY, OP_ENTERED, OP_LEAVING})
      on_call(op, [this, op](GuestContext& c) { ops.emplace_back(op, reg_u32(c, R_A0)); });
    on_call(SPOOL_PICKUP_CTOR, [this](GuestContext& c) {
      const u32 o = reg_u32(c, R_A0);
      put_u32(o + startup::OBJ_VTABLE, PICKUP_VT);
      put_u8(o + SPOOL_DONE, 0);
      built.push_back(o);
      reg_set_u32(c, R_V0, o);
    });
    on_call(SPOOL_PICKUP_LAUNCH, [this](GuestContext& c) {
      launches.push_back({reg_u32(c, R_A0),
                          {reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3), reg_u32(c, R_T0),
                           reg_u32(c, R_T1), reg_u32(c, R_T2), reg_u32(c, R_T3)},
                          c.fpr[12].f});
    });
    on_call(SPOOL_PICKUP_RELEASE, [this](GuestContext& c) { released.push_back(reg_u32(c, R_A0)); });
    put_u32(CONTROLLED_CHILD + 4, CONTROLLED_OBJECT_CLASS);
    put_u32(TARGET + 8, CONTROLLED_CHILD);
  }
  // A fresh pool over an empty object list; the records of earlier calls dropped.
  void start() {
    put_u32(startup::G_OBJLIST_HEAD, 0);
    built.clear();
    launches.clear();
    ops.clear();
    spawnpool_start(ctx);
  }
  std::vector<u32> wrappers(u32 list) {
    std::vector<u32> out;
    for (u32 w = get_u32(list + 4); w != 0 && out.size() <= 64; w = get_u32(w + SPW_NEXT))
      out.push_back(w);
    EXPECT_EQ(out.size(), get_u32(list));  // the list's count agrees with its links
    return out;
  }
  std::vector<u32> objects_listed() {
    std::vector<u32> out;
    for (u32 o = get_u32(startup::G_OBJLIST_HEAD); o != 0 && out.size() <= 64; o = get_u32(o + startup::OBJ_NEXT))
      out.push_back(o);
    return out;
  }
  u32 count_ops(u32 op) const {
    u32 n = 0;
    for (const auto& k : ops) n += k.first == op ? 1 : 0;
    return n;
  }
  static u32 name_hash(const std::string& s) {
    u32 h = 0;
    for (unsigned char ch : s) h = h + (h << (ch & 7)) + ch;
    return h;
  }

  std::vector<u32> built, released;
  std::vector<Launch> launches;
  std::vector<std::pair<u32, u32>> ops;
};

}  // namespace spawn_pool_test
