// Fixture of the link structure tests: the soft-body records (the real kind-0 record whose nodes
// and links the structure reads), the collision module's three element pools, the class's table
// of operations (is-enabled answers the enabled byte; every other slot is a recorder), stand-ins
// for the contact-source table, the task pool, and one structure object built on a description.
#pragma once
#include <vector>

#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "tests/guest/pooled_records/softbody_fixture.h"

namespace link_test {

using namespace guest;
using test::Vec4;
using softbody_test::DESC;

constexpr u32 OBJ = 0x1c00000, OPS = 0x0e9000, TASKS = 0x1c40000, TASK_STRIDE = 64;
constexpr u32 MSG = 0x1c20000, MSG_TABLE = 0x1c21000, MSG_DEFAULT = 0x0e9400;
constexpr u32 WORK = 0x1c30000, LINK_OWNER_TABLE = 0x1c31000;
constexpr u32 WORLD_ITEM = 2;
constexpr u32 HEAP_FREE = softbody_test::HEAP_FREE_WORD;
constexpr u32 BODY_POOL_RESET = 0x1430e0;

class LinkTest : public softbody_test::SoftBodyFixture<test::GuestTest> {
 protected:
  void SetUp() override {
    SoftBodyFixture::SetUp();
    softforce_pools_init(ctx);
    // The pools' tables: attach, detach and reset are their own operations.
    put_words(UPDSUB_TABLE + 8, {0x144a20, 0x144ac0, 0, 0x144b70});
    put_words(VOLUME_POOL_TABLE + 8, {0x143d50, 0x143d90, 0, 0x143d00});
    put_words(BODY_POOL_TABLE + 8, {0x142fe0, 0x143050, 0, BODY_POOL_RESET});
    // The engine list the link record joins: a component manager whose detach is the unlink.
    put_u32(ST27_LINK_OWNER, LINK_OWNER_TABLE);
    put_u32(LINK_OWNER_TABLE + CMGR_SLOT_DETACH, 0x23d120);
    pool188_construct(ctx, UPDSUB_POOL);
    pool188_create(ctx, UPDSUB_POOL, 2);
    pool272_construct(ctx, VOLUME_POOL);
    pool272_create(ctx, VOLUME_POOL, 2);
    pool384_construct(ctx, BODY_POOL);
    pool384_create(ctx, BODY_POOL, 2);
    // The classes' tables lie close together in the game's data: each gets its first 24 slots.
    for (u32 s = 0; s < 64; ++s) {
      if (s < 24)
        for (u32 table : {ST27_VTABLE, ST32_VTABLE, ST33_VTABLE, ST31_VTABLE}) put_u32(table + 4 * s, OPS + 4 * s);
      on_call(OPS + 4 * s, [this, s](GuestContext& c) { ops.push_back({reg_u32(c, R_A0), 4 * s}); });
    }
    on_call(OPS + GOBJ_SLOT_IS_ENABLED, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, get_u8(reg_u32(c, R_A0) + SCRIPTABLE_ENABLED));
    });
    // The render record's link-index operation: the id itself.
    put_u32(PREC_VT_128 + ST27_REC_SLOT_LINK_INDEX, OPS + 0x200);
    on_call(OPS + 0x200, [](GuestContext& c) { reg_set_u32(c, R_V0, reg_u32(c, R_A1)); });
    // A message of another kind hands itself to its default operation, which answers 7.
    put_u32(MSG_TABLE + 8, MSG_DEFAULT);
    on_call(MSG_DEFAULT, [this](GuestContext& c) {
      defaulted.push_back(reg_u32(c, R_A0));
      reg_set_u32(c, R_V0, 7);
    });
    put_u32(TASK_POOL_BASE, TASKS);
    put_u32(TASK_POOL_STRIDE, TASK_STRIDE);
    put_u32(TASK_POOL_COUNT, 4);
    present(true);
  }

  void present(bool on) {
    put_u32(WORLD_DRIVER_STATES + WORLD_DRIVER_STATE_STRIDE * WORLD_ITEM,
            on ? WORLD_DRIVER_PRESENT : 0);
  }

  // The structure: points (ids from 1) joined by distance links between the given id pairs,
  // constructed, set to that description, placed at `at` and enabled.
  u32 build(const std::vector<Vec4>& nodes, const std::vector<std::pair<u32, u32>>& links,
            Vec4 at = {0, 0, 0, 1}) {
    std::vector<Point> points;
    for (u32 i = 0; i < nodes.size(); ++i) points.push_back({i + 1, nodes[i]});
    std::vector<u32> words;
    for (u32 k = 0; k < links.size(); ++k) {
      const auto w = dist(links[k].first, links[k].second, 1.0f, 40 + k);
      words.insert(words.end(), w.begin(), w.end());
    }
    describe(0, points, u32(links.size()), words);
    st27_ctor(ctx, OBJ);
    put_u32(OBJ + ST27_RENDER_PARAM, DESC);
    put_u32(OBJ + GOBJ_PROPERTY, WORLD_ITEM);
    place(at);
    st27_save_rest_matrix(ctx, OBJ);
    st27_update_presence(ctx, OBJ);
    st27_enable(ctx, OBJ);
    return OBJ;
  }

  // The argument cells of a native called from translated code, first argument first.
  void native_args(const std::vector<u32>& cells) {
    constexpr u32 ARG_FRAME = 0x1c60100;
    const u32 n = u32(cells.size());
    put_u32(VM_FRAME, ARG_FRAME);
    put_u32(SCRIPT_ARG_COUNT, n);
    for (u32 k = 0; k < n; ++k) put_u32(ARG_FRAME - 4 * (n - k), cells[k]);
  }
  // A call by guest address: integer arguments, then f12 and f13; the result from v0.
  u32 inv(u32 at, std::vector<u32> args, f32 f = 0.0f, f32 f2 = 1.0f) {
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < args.size() ? args[i] : 0);
    ctx.fpr[12].f = f;
    ctx.fpr[13].f = f2;
    ps2_call(ctx, at);
    return reg_u32(ctx, R_V0);
  }
  // The object's translation row and position.
  void place(Vec4 at) {
    put_vec4(OBJ + GOBJ_MATRIX + 48, at);
    put_vec4(OBJ + GOBJ_POSITION, at);
  }
  // The node of a point id, and the link record's nodes by index.
  u32 node(u32 id) {
    for (u32 p : points_of(REC128_RECORD))
      if (get_u32(p + SPT_ID) == id) return p;
    return 0;
  }
  // The force queued for a node (zero vector when none).
  Vec4 pushed(u32 n) {
    const u32 r = get_u32(n + SPT_PUSH);
    return r == 0 ? Vec4{0, 0, 0, 0} : get_vec4(r + SPUSH_FORCE);
  }
  std::vector<u32> tasks_of_kind(u16 kind) {
    std::vector<u32> out;
    for (u32 i = 0; i < 4; ++i) {
      const u32 t = TASKS + TASK_STRIDE * i;
      if ((get_u8(t + TASK_FLAGS) & TASK_IN_USE) != 0 && get_u16(t + TASK_KIND) == kind)
        out.push_back(t);
    }
    return out;
  }
  size_t op_count(u32 slot) const {
    size_t n = 0;
    for (auto [object, s] : ops) n += s == slot;
    return n;
  }

  std::vector<std::pair<u32, u32>> ops;
  std::vector<u32> defaulted;
};

}  // namespace link_test
