// Fixture of the controlled object's per-frame update, overrides, lock-on, aim and target
// choice: the targeting fixture (identity camera, markers, aim origin) with the object's model
// whose bone 0 is the identity (so a large object's world matrix is its own), a view frustum
// whose one live plane puts every point with x > 5 off screen, the object's table answering the
// acceptance test (+132), the condition query (+224) and the target query (+196) from the
// test's settings, and candidate objects of the large-object or plain class.
#pragma once
#include <set>

#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/state_handlers/target_queries.h"
#include "tests/guest/controlled_objects/co_target_fixture.h"

namespace co_update_test {

using namespace guest;
using co_target_test::CAMERA;
using co_target_test::GAME_OBJECT_CLASS;
using co_target_test::TARGET;
using lobj_test::FN_LO;
using lobj_test::MODEL;
using lobj_test::OBJ;
using test::Vec4;

constexpr u32 CANDS = 0x760000, CAND_STRIDE = 0x2000, CO_LINK = 0x75d000, CO_DEF = 0x75c000;
constexpr u32 SCRATCH = 0x75b000;
constexpr u32 SINIT_CONTROLLED_OBJECT = 0x38dda0;  // the class's static initialiser
constexpr u32 FRUSTUM_PLANES = CAMERA + 32 + 320;

class CoUpdateTest : public co_target_test::CoTargetTest {
 protected:
  void SetUp() override {
    CoTargetTest::SetUp();
    // The attachment-mode query at +516, past the recorded slots.
    put_u32(LO_VTABLE_ADDRESS + COU_SLOT_ATTACH_MODE, FN_LO + COU_SLOT_ATTACH_MODE);
    on_call(FN_LO + COU_SLOT_ATTACH_MODE, [this](GuestContext& c) {
      const auto it = answers.find({reg_u32(c, R_A0), COU_SLOT_ATTACH_MODE});
      reg_set_u32(c, R_V0, it == answers.end() ? 0 : it->second);
    });
    put_words(LO_CLASS, {0, CLASS_SCRIPTABLE});
    put_words(COB_CLASS, {0, LO_CLASS});
    model();
    put_mat4(lobj_test::BONES, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    large(OBJ, {0, 0, 0, 1});
    put_u32(OBJ + COB_DEFINITION, CO_DEF);
    put_f32(OBJ + COB_SECTOR_SIZE, 100.0f);
    put_f32(CO_DEF + COB_DEF_SECTOR_ANGLE, 180.0f);
    put_u32(OBJ + COB_TARGET_LINK, CO_LINK);
    put_u32(CO_LINK + OKQ_OWNER, OBJ);
    put_vec4(FRUSTUM_PLANES, {1, 0, 0, -5});
    put_f32(COB_FRAME_TIME_B, 100.0f);  // list entries unsuppressed
    on_call(FN_LO + COB_SLOT_ACCEPT, [this](GuestContext& c) {
      ops.push_back({reg_u32(c, R_A0), COB_SLOT_ACCEPT, {reg_u32(c, R_A1), 0, 0}, 0.0f});
      reg_set_u32(c, R_V0, refused.count(reg_u32(c, R_A1)) != 0 ? 0 : 1);
    });
    on_call(FN_LO + COU_SLOT_CONDITION, [this](GuestContext& c) {
      ops.push_back({reg_u32(c, R_A0), COU_SLOT_CONDITION, {reg_u32(c, R_A1), 0, 0}, 0.0f});
      reg_set_u32(c, R_V0, conditions.count(reg_u32(c, R_A1)) != 0 ? 1 : 0);
    });
    on_call(FN_LO + COU_SLOT_QUERY_TARGET, [this](GuestContext& c) {
      ops.push_back({reg_u32(c, R_A0), COU_SLOT_QUERY_TARGET, {reg_u32(c, R_A1), 0, 0}, 0.0f});
      reg_set_u32(c, R_V0, queried);
    });
    call<void>(SINIT_CONTROLLED_OBJECT);  // the class's start-up: the list-1 cycle's record
  }
  // A word and a float of the list-1 cycle's record.
  u32 cycle_u32(u32 field) { return get_u32(COU_CYCLE + field); }
  f32 cycle_f32(u32 field) { return get_f32(COU_CYCLE + field); }

  // A large object at `at` placed at `p`: its world matrix is its own (the shared model).
  u32 large(u32 at, const Vec4& p) {
    if (at != OBJ) made(at);
    put_u32(at + LO_MODEL, MODEL);
    put_mat4(at + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {p[0], p[1], p[2], 1}}});
    put_vec4(at + COB_POSITION, p);
    put_u32(at + COU_HEALTH, 10);
    return at;
  }
  // Candidate i: a large object, or a plain game object at its position +112.
  u32 cand(u32 i, const Vec4& p, bool is_large = true) {
    const u32 at = CANDS + CAND_STRIDE * i;
    if (is_large) return large(at, p);
    put_u32(at + LO_DESCRIPTOR, GAME_OBJECT_CLASS);
    put_u32(at + GOBJ_VTABLE, LO_VTABLE_ADDRESS);  // its messages reach the recorders
    put_vec4(at + COB_POSITION, p);
    put_u32(at + COU_HEALTH, 10);
    return at;
  }
  u32 side(u32 o) {
    const u32 n = SCRATCH + 0x10 * sides++;
    put_u32(n + CLINK_KEY, COB_COMPONENT_SIDE);
    put_u32(n + CLINK_NEXT, get_u32(o + GOBJ_COMPONENTS));
    put_u32(o + GOBJ_COMPONENTS, n);
    return n;
  }
  // The list at `list` holds these keys, their no-side bytes as given.
  void list(u32 list, std::vector<u32> keys, std::vector<u8> no_side = {}) {
    put_u32(list + CAND_COUNT, u32(keys.size()));
    for (u32 i = 0; i < keys.size(); ++i) {
      const u32 e = list + CAND_ENTRIES + CAND_ENTRY_BYTES * i;
      put_u32(e + CANDE_KEY, keys[i]);
      put_f32(e + CANDE_SUPPRESS_UNTIL, 0.0f);
      put_u8(e + CANDE_NO_SIDE, i < no_side.size() ? no_side[i] : 0);
    }
  }
  void extra(std::vector<u32> objects) {
    put_u32(OBJ + CO_EXTRA_COUNT, u32(objects.size()));
    for (u32 i = 0; i < objects.size(); ++i) put_u32(OBJ + CO_EXTRA_TARGETS + 4 * i, objects[i]);
  }
  std::vector<u32> extras() {
    std::vector<u32> r;
    for (u32 i = 0; i < get_u32(OBJ + CO_EXTRA_COUNT); ++i) r.push_back(get_u32(OBJ + CO_EXTRA_TARGETS + 4 * i));
    return r;
  }
  u32 linked() { return get_u32(CO_LINK + OKQ_TARGET); }
  std::vector<u32> events() {
    std::vector<u32> r;
    for (const auto& op : ops_of(OBJ, COB_SLOT_POST_EVENT)) r.push_back(op.a[0]);
    return r;
  }
  void lockon(s32 mode, s32 index = -1) {
    put_u8(OBJ + CO_LOCKON_ACTIVE, 1);
    put_u32(OBJ + CO_LOCKON_MODE, u32(mode));
    put_u32(OBJ + CO_LOCKON_INDEX, u32(index));
  }

  std::set<u32> refused, conditions;
  u32 queried = 0, sides = 0;
};

}  // namespace co_update_test
