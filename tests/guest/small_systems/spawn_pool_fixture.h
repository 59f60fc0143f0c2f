// The spawn pool's fixture: an engine heap, the name format, the real pickup class with its table
// of operations (game data) planted: the list operations recorded, the set-matrix operation
// placing the pickup; a source with a world matrix and a target whose class descends from
// ControlledObject.
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "guest/script/script.h"
#include "guest/small_systems/spawn_pool.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "tests/support/guest_fixture.h"

namespace spawn_pool_test {

using namespace guest;

constexpr u32 HEAP = 0x800000, HEAP_BYTES = 0x100000;
constexpr u32 HEAP_BOTTOM_AT = 0x399a60, HEAP_FREE_AT = 0x399a64, HEAP_LOCK_AT = 0x399a80;
constexpr u32 PICKUP_VT = state_classes_2::HPK_VTABLE_ADDRESS, OP_NOTIFY = 0x7e1000,
              OP_ENTERED = 0x7e1010, OP_LEAVING = 0x7e1020, OP_QUIET = 0x7e1030, OP_PLACE = 0x7e1040;
constexpr u32 SOURCE = 0x700000, TARGET = 0x701000;
constexpr u32 CONTROLLED_CHILD = 0x702000, OTHER_CLASS = 0x702100;
constexpr u32 NAME_TEXT = 12, NAME_HASH = 16;

constexpr test::Vec4 SOURCE_AT = {5, 6, 7, 1};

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
    // The launch's refresh and link operations, and the set-matrix operation that places it.
    for (u32 slot : {state_classes_2::HPK_OP_REFRESH, state_classes_2::HPK_OP_LINK})
      put_u32(PICKUP_VT + slot, OP_QUIET);
    on_call(OP_QUIET, [](GuestContext&) {});
    put_u32(PICKUP_VT + 52, OP_PLACE);
    on_call(OP_PLACE, [this](GuestContext& c) {
      const u32 o = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
      for (u32 w = 0; w < 64; w += 4) put_u32(o + 48 + w, get_u32(m + w));
      for (u32 w = 0; w < 12; w += 4) put_u32(o + 112 + w, get_u32(m + 48 + w));
    });
    put_mat4(SOURCE + 48, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, SOURCE_AT}});
    put_u32(CONTROLLED_CHILD + 4, CONTROLLED_OBJECT_CLASS);
    put_u32(TARGET + 8, CONTROLLED_CHILD);
  }
  // A fresh pool over an empty object list; the records of earlier calls dropped.
  void start() {
    put_u32(startup::G_OBJLIST_HEAD, 0);
    ops.clear();
    spawnpool_start(ctx);
    built = pickups();
  }
  // The pickups the pool built, in its object array's order.
  std::vector<u32> pickups() {
    std::vector<u32> out;
    for (u32 i = 0; i < SPOOL_COUNT; ++i)
      if (const u32 o = get_u32(SPOOL_OBJECTS + 4 * i); o != 0) out.push_back(o);
    return out;
  }
  // A pickup launched as `index` of a burst of `count` sharing `value`, collecting effect
  // `collect`, for TARGET from SOURCE.
  void expect_launched(u32 o, u32 index, u32 count, f32 value, u32 collect) {
    namespace sc2 = state_classes_2;
    EXPECT_EQ(get_u32(o + sc2::HPK_TARGET), TARGET);
    EXPECT_EQ(get_f32(o + sc2::HPK_VALUE), value);
    EXPECT_EQ(get_u32(o + sc2::HPK_COLLECT_EFFECT), collect);
    EXPECT_EQ(get_f32(o + sc2::HPK_ANGLE), f32(index) / f32(count) * 2.0f * 3.1415927f);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_f32(o + 112 + 4 * i), SOURCE_AT[i]);
    EXPECT_EQ(get_u8(o + SPOOL_DONE), 0u);
  }
  // Pickups whose trail word is still set (the released ones have it cleared).
  std::vector<u32> trailing(const std::vector<u32>& objects) {
    std::vector<u32> out;
    for (u32 o : objects)
      if (get_u32(o + state_classes_2::HPK_TRAIL) != 0) out.push_back(o);
    return out;
  }
  void give_trails(const std::vector<u32>& objects) {
    for (u32 o : objects) put_u32(o + state_classes_2::HPK_TRAIL, 77);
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

  std::vector<u32> built;
  std::vector<std::pair<u32, u32>> ops;
};

}  // namespace spawn_pool_test
