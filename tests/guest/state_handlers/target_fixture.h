// Set-up of the target-query tests: large objects with their class chain, table of virtual
// operations (game data: message delivery recorded, acceptance, preferred and current target
// and the state test answered from the test's settings), definition records, models whose
// first bone is the identity (their table's busy test says yes), targetable link components
// and awareness components; the real collision queries over a planted world and body pool.
#pragma once
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "guest/model/model.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/world/world_collision.h"
#include "tests/guest/script/script_fixture.h"
#include "tests/guest/world/coll_programs.h"

namespace state_handlers_test {

using namespace guest;

constexpr u32 OBJECTS = 0x700000, OBJECT_STRIDE = 0x800;
constexpr u32 DEFS = 0x680000, DEF_STRIDE = 0x200;
constexpr u32 LOBJ_VTABLE = 0x6f0000, PLAIN_VTABLE = 0x6f0400;
constexpr u32 PLAIN_CLASS = 0x6f0800;
// Stand-ins reached through the tables.
constexpr u32 FN_MESSAGE = 0x0e1000, FN_ACCEPT = 0x0e1010, FN_PREFERRED = 0x0e1020;
constexpr u32 FN_TARGET = 0x0e1030, FN_STATE_TEST = 0x0e1040;
// Where the fixture puts an object's records (offsets in its slot).
constexpr u32 AT_LINK = 0x200, AT_QUERY = 0x280, AT_AWARE = 0x300, AT_BODY = 0x440;

struct Notice {
  u32 receiver, other, kind;
  bool operator==(const Notice&) const = default;
};

class TargetTest : public script_test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    put_words(0x3826f8, {0, 0});
    put_words(0x382660, {0, 0x3826f8});
    put_words(0x382710, {0, 0x382660});
    put_words(LOBJ_CLASS, {0, 0x382710});
    put_words(PLAIN_CLASS, {0, 0x382660});
    for (u32 slot = 0; slot < 0x200; slot += 4) {
      put_u32(LOBJ_VTABLE + slot, 0);
      put_u32(PLAIN_VTABLE + slot, 0);
    }
    for (u32 table : {LOBJ_VTABLE, PLAIN_VTABLE}) put_u32(table + LOBJ_SLOT_MESSAGE, FN_MESSAGE);
    put_u32(LOBJ_VTABLE + LOBJ_SLOT_ACCEPT, FN_ACCEPT);
    put_u32(LOBJ_VTABLE + LOBJ_SLOT_PREFERRED, FN_PREFERRED);
    put_u32(LOBJ_VTABLE + LOBJ_SLOT_TARGET, FN_TARGET);
    put_u32(LOBJ_VTABLE + LOBJ_SLOT_STATE_TEST, FN_STATE_TEST);
    // The models' table: busy, so they offer no reach point.
    put_u32(MODEL_VTABLE + LMODEL_SLOT_BUSY, FN_MODEL_BUSY);
    on_call(FN_MODEL_BUSY, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });

    on_call(FN_MESSAGE, [this](GuestContext& c) {
      const u32 msg = reg_u32(c, R_A1);
      EXPECT_EQ(get_u32(msg), TNOTICE_TABLE);
      EXPECT_EQ(get_u16(msg + 4), TNOTICE_CODE);
      EXPECT_EQ(get_u16(msg + 6), TNOTICE_BYTES);
      notices.push_back({reg_u32(c, R_A0), get_u32(msg + 32), get_u32(msg + 36)});
    });
    on_call(FN_ACCEPT, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, rejected.count({reg_u32(c, R_A0), reg_u32(c, R_A1)}) ? 0 : 1);
    });
    on_call(FN_PREFERRED,
            [this](GuestContext& c) { reg_set_u32(c, R_V0, preferred[reg_u32(c, R_A0)]); });
    on_call(FN_TARGET,
            [this](GuestContext& c) { reg_set_u32(c, R_V0, current[reg_u32(c, R_A0)]); });
    on_call(FN_STATE_TEST, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, states.count({reg_u32(c, R_A0), reg_u32(c, R_A1)}) ? 1 : 0);
    });

    // the awareness sets, the side relation and the engagement count are the real ones
    // Collision: the real segment query and cylinder scan. The planted world has one present
    // item whose collision root holds one triangle every segment meets; the query kernel runs
    // the segment program on it, whose code page (the game's microcode) is a stand-in here that
    // records the segment and reports a hit when `blocked` says so. The body pool's chain holds
    // a body for each object put in it by `in_pool`.
    put_u32(D_CTRL_REGISTER, 1);  // DMA enabled, as the system start-up leaves it
    current_test_ = this;
    world_test::plant_collision_programs(PROGRAM_PACKETS, segment_page);
    put_u32(WORLD_STATE + WS_DATA, WORLD);
    put_u32(WORLD + WD_ITEM_COUNT, 1);
    put_u32(WORLD + WD_ITEMS, WORLD + 0x100);
    put_u32(WORLD + 0x100, WORLD + 0x200);
    put_u32(WORLD + 0x200 + WI_COLL_ROOT, WORLD + 0x400);
    put_u32(WORLD + 0x400 + CN_TRI_BATCH, WORLD + 0x600);
    put_u32(WORLD + 0x600 + CTB_COUNT, 1);
    put_u32(WORLD + 0x600 + CTB_TRIS, WORLD + 0x700);
    put_u16(WORLD + 0x700 + CTRI_FLAGS, 1);
    put_u32(WORLD_DRIVER_STATES, WORLD_DRIVER_PRESENT);
    put_u32(BODY_POOL + BPOOL_FLAG_OR, 0xffffffff);
  }
  void TearDown() override {
    world_test::remove_collision_programs();
    current_test_ = nullptr;
    ScriptTest::TearDown();
  }

  // The segment program's stand-in: the start (vf18) and the direction (vf17) give the segment;
  // a hit (vf19) at the fraction 0.5 (vf26 w) when `blocked` says so for its end. The batch's
  // one triangle is the run of register set A (the kernel's closing run on set B repeats it
  // unread).
  static void segment_page(VuRunState* s, VuStep* step) {
    step->steps += 1;
    step->done = 1;
    if (step->pc * 8 != guest::COLL_SEG_ENTRY_A) return;
    TargetTest& t = *current_test_;
    test::Vec4 start, end;
    for (int l = 0; l < 4; ++l) start[l] = s->vf[18][l], end[l] = s->vf[18][l] + s->vf[17][l];
    t.segments.push_back({start, end});
    const u32 hit = t.blocked && t.blocked(end) ? 1 : 0;
    std::memcpy(&s->vf[19][0], &hit, 4);
    s->vf[26][3] = 0.5f;
  }

  // Puts a body of each object in the body pool's chain (after those already there): at the
  // object's position, one unit across and high, meeting the scans' `mask`.
  void in_pool(const std::vector<u32>& objects, u32 mask = 0xffffffff) {
    u32 link = BODY_POOL + CMGR_CHAIN;
    while (get_u32(link) != 0) link = get_u32(link) + CLINK_CHAIN;
    for (u32 o : objects) {
      const u32 b = body(bodies_++);
      put_u32(b + CLINK_OWNER, o);
      put_u32(b + CLINK_CHAIN, 0);
      put_u32(b + CB_MASK, mask);
      put_vec4(b + CB_CENTRE, get_vec4(o + LOBJ_POSITION));
      put_f32(b + CB_EXTENT_H, 1.0f);
      put_f32(b + CB_EXTENT_V, 1.0f);
      put_u32(link, b);
      link = b + CLINK_CHAIN;
    }
  }

  static constexpr u32 WORLD = 0x6a0000, BODIES = 0x6b0000, PROGRAM_PACKETS = 0x6a8000;
  static constexpr u32 D_CTRL_REGISTER = 0x1000e000;
  static constexpr u32 MODELS = 0x6c8000, MODEL_STRIDE = 0x800, ENGAGING = 0x6d8000;
  static constexpr u32 MODEL_VTABLE = 0x6f0c00, FN_MODEL_BUSY = 0x0e1050;
  static u32 body(u32 i) { return BODIES + 0x180 * i; }
  static inline TargetTest* current_test_ = nullptr;
  u32 bodies_ = 0;


  u32 obj(u32 i) const { return OBJECTS + OBJECT_STRIDE * i; }
  u32 def(u32 i) const { return DEFS + DEF_STRIDE * i; }
  u32 query(u32 i) const { return obj(i) + AT_QUERY; }

  // Large object i at (x, y, z) with heading h, side, sensing range and angle (degrees) and
  // its query (kind, initialised); alive (health 1), its world matrix the identity placed at
  // its position (its model's first bone is the identity).
  u32 large(u32 i, f32 x, f32 y, f32 z = 0.0f, u32 side = 0, f32 range = 10.0f, f32 angle = 360.0f,
            f32 heading = 0.0f) {
    const u32 o = obj(i);
    put_u32(o + 8, LOBJ_CLASS);
    put_u32(o + 24, LOBJ_VTABLE);
    put_vec4(o + LOBJ_POSITION, {x, y, z, 1.0f});
    put_mat4(o + 48, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}});
    put_u32(o + guest::state_handlers::LOBJ_HEALTH, 1);
    const u32 model = MODELS + MODEL_STRIDE * i, inst = model + 0x100, bones = model + 0x200;
    put_u32(o + LOBJ_MODEL, model);
    put_u32(model, MODEL_VTABLE);
    put_u32(model + guest::MO_INSTANCE, inst);
    put_u32(inst + guest::MINST_RESOURCE, 0);
    put_u32(inst + guest::MINST_BONE_MATRICES, bones);
    put_mat4(bones, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    put_f32(o + LOBJ_HEADING, heading);
    put_u32(o + LOBJ_DEF, def(i));
    put_u32(def(i) + LDEF_SIDE, side);
    put_f32(o + LOBJ_SENSE_RANGE, range);
    put_f32(o + LOBJ_SENSE_ANGLE, angle);
    put_u32(o + LOBJ_QUERY, query(i));
    call<void>(0x139e00, query(i), o);
    return o;
  }
  // A plain game object (not a LargeObject) at (x, y, z).
  u32 plain(u32 i, f32 x, f32 y, f32 z = 0.0f) {
    const u32 o = obj(i);
    put_u32(o + 8, PLAIN_CLASS);
    put_u32(o + 24, PLAIN_VTABLE);
    put_vec4(o + LOBJ_POSITION, {x, y, z, 1.0f});
    return o;
  }
  // A script-type-17 object at (x, y, z), put on the module list.
  u32 st17_at(u32 i, f32 x, f32 y, f32 z = 0.0f) {
    const u32 o = plain(i, x, y, z);
    put_u32(o + 8, ST17_CLASS);
    call<void>(0x13b8a0, o);
    return o;
  }
  // The object is dead: no health.
  void kill(u32 o) { put_u32(o + guest::state_handlers::LOBJ_HEALTH, 0); }
  // `n` free large objects of side 1 on the link's list, each targeting the link's owner.
  void engage(u32 link, u32 n) {
    for (u32 k = 0; k < n; ++k) {
      // Each object's definition and list node lie past the fields the count reads of it.
      const u32 x = ENGAGING + 0x800 * (engaging_ + k), node = x + 0x780;
      put_u32(x + 8, LOBJ_CLASS);
      put_u32(x + 24, LOBJ_VTABLE);
      put_u32(x + LOBJ_DEF, x + 0x700);
      put_u32(x + 0x700 + LDEF_SIDE, 1);
      current[x] = get_u32(link + TLINK_OWNER);
      put_u32(node + guest::state_classes_1::REC56_NODE_OBJECT, x);
      put_u32(node + guest::state_classes_1::REC56_NODE_NEXT, get_u32(link + guest::state_classes_1::REC56_LIST_HEAD));
      put_u32(link + guest::state_classes_1::REC56_LIST_HEAD, node);
    }
    engaging_ += n;
  }
  // Gives the object a key-12 link component (side, admission limit) ahead of its others.
  u32 targetable(u32 o, u32 side = 0, u32 limit = 1) {
    const u32 link = o + AT_LINK;
    put_u32(link + TLINK_OWNER, o);
    put_u32(link + TLINK_KEY, COMPONENT_KEY_TARGET);
    put_u32(link + TLINK_SIDE, side);
    put_u32(link + TLINK_LIMIT, limit);
    put_u32(link, get_u32(o + 160));
    put_u32(o + 160, link);
    return link;
  }
  // An awareness component with the entries of set 0 and set 1 (entries point at objects).
  u32 aware(u32 o, std::vector<u32> set0, std::vector<u32> set1 = {}, u32 engaged_word = 0) {
    const u32 a = o + AT_AWARE;
    put_u32(o + LOBJ_AWARENESS, a);
    put_u32(a + AWARE_ENGAGED, engaged_word);
    put_u32(a + 192, u32(set0.size()));
    for (u32 i = 0; i < set0.size(); ++i) put_u32(a + 196 + 4 * i, set0[i]);
    put_u32(a + 228, u32(set1.size()));
    for (u32 i = 0; i < set1.size(); ++i) put_u32(a + 232 + 4 * i, set1[i]);
    return a;
  }
  // An awareness entry record for the object (bit 6 of +27 set when live).
  u32 entry(u32 n, u32 object, bool live = true) {
    const u32 e = 0x6e0000 + 0x40 * n;
    put_u32(e + AWSET_OBJECT, object);
    put_u8(e + AWSET_FLAGS, live ? AWSET_LIVE : 0);
    return e;
  }

  std::vector<Notice> notices;
  std::set<std::pair<u32, u32>> rejected;  // (owner, candidate) pairs the owner refuses
  std::set<std::pair<u32, u32>> states;    // (object, code) pairs the state test answers 1 for
  std::map<u32, u32> preferred, current;
  u32 engaging_ = 0;
  std::function<bool(test::Vec4)> blocked;
  std::vector<std::pair<test::Vec4, test::Vec4>> segments;
};

}  // namespace state_handlers_test
