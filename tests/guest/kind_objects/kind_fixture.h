// Fixture of the kind objects' tests: the object core's set-up with a real sound manager, the
// kind object's table of operations and the transform nodes', bindings' and link registry's
// tables as recorders (messages kept as the receiver saw them), the real helper, element and volume pools,
// the class descriptor with its name text, and builders of kind objects in the pool's blocks.
#pragma once
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/guest/script/object_fixture.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace kind_test {

using namespace guest;

constexpr u32 FN_KOB = 0x0e4000, FN_XNODE = 0x0e5000, FN_LINKSET = 0x0e6000, SLOTS = 32;
constexpr u32 FN_XBIND = 0x0ea000;
constexpr u32 LINKSET_VT = 0x5a4000, CLASS_NAME = 0x5a5000;
constexpr u32 DEF = 0x760000, RESOURCE = 0x761000, OUT = 0x762000, VECS = 0x763000;
constexpr u32 SPAWN_ENTRIES = 0x764000, AUX_RECORD = 0x769000;
constexpr u32 ROW = 0x76a000, ROW_IMAGE = 0x76b000, LARGE_VT = 0x76c000, FN_SCALE = 0x0e7000;
constexpr u32 MODEL_AT = 0x76d000, MODEL_INST = 0x76e000, BONES = 0x76f000, BODIES = 0x7c8000;
constexpr u32 LARGE_DEF = 0x765000, FN_K0 = 0x0e8000, FN_K3 = 0x0e9000;
// What a motion operation's stand-in answers when a test sets no answer: a vector of zeros (the
// operation answers a vector's address, never 0).
constexpr u32 STILL_MOTION = 0x75f000;

// What a kind table's initialiser (+56) received: a0..t3, the stack word, f12..f17.
struct Init {
  u32 a[8];
  u32 stack;
  f32 f[6];
};

// A call that reached a recorded table operation; for the message operation, the message.
struct Op {
  u32 object, slot;
  u32 a[3];
  f32 f;
  u32 msg_kind, msg_size, msg_sender, msg_code;
  u32 msg[32];  // the message's first 128 bytes
};

class KindTest : public sound_test::SoundFixture<script_test::ObjectTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    put_string(CLASS_NAME, "abc");
    put_words(KOB_CLASS, {CLASS_NAME, script_test::GAME_OBJECT_CLASS});
    recorders(KOB_VTABLE_ADDRESS, FN_KOB);
    recorders(XNODE_VT, FN_XNODE);
    recorders(XBIND_VT, FN_XBIND, 8);  // the binding's table ends where the node's begins
    recorders(LINKSET_VT, FN_LINKSET);
    put_u32(KOB_LINK_SET, LINKSET_VT);
    test::plant_sincos_table();  // the Euler matrices of the turns
    pools();
  }

  // Every slot of a table at `table` reaches a recorder at `fn` + slot, which answers from
  // `answers` (0 when none is set; STILL_MOTION for the motion operation).
  void recorders(u32 table, u32 fn, u32 slots = SLOTS) {
    for (u32 s = 0; s < slots; ++s) {
      const u32 slot = 4 * s;
      put_u32(table + slot, fn + slot);
      on_call(fn + slot, [this, fn, slot](GuestContext& c) {
        Op op{reg_u32(c, R_A0), slot, {reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)},
              c.fpr[12].f, 0, 0, 0, 0, {}};
        if (slot == KOB_SLOT_MESSAGE) {
          const u32 m = op.a[0];
          op.msg_kind = get_u16(m + KMSG_KIND);
          op.msg_size = get_u16(m + KMSG_SIZE);
          op.msg_sender = get_u32(m + KNOTE_SENDER);
          op.msg_code = get_u32(m + KNOTE_CODE);
          for (u32 i = 0; i < 32; ++i) op.msg[i] = get_u32(m + 4 * i);
        }
        if (fn == FN_KOB && slot == KOB_SLOT_DEFLECT) normals.push_back(get_vec4(op.a[0]));
        // The object's own set-matrix operation places it.
        if ((fn == FN_KOB || fn == FN_K0 || fn == FN_K3) && slot == GOBJ_SLOT_SET_MATRIX) {
          put_mat4(op.object + KOB_MATRIX, get_mat4(op.a[0]));
          for (u32 i = 0; i < 3; ++i) put_u32(op.object + KOB_POSITION + 4 * i, get_u32(op.a[0] + 48 + 4 * i));
        }
        if (fn == FN_XNODE && slot == KOB_HELPER_SLOT_LOCAL) local_matrices.push_back(get_mat4(op.a[0]));
        if (fn == FN_XNODE && slot == XNODE_SLOT_SET_WORLD) world_matrices.push_back(get_mat4(op.a[0]));
        ops.push_back(op);
        if (const auto hook = hooks.find({op.object, slot}); hook != hooks.end()) hook->second();
        const auto it = answers.find({op.object, slot});
        const u32 none = slot == KOB_SLOT_MOTION ? STILL_MOTION : 0;
        reg_set_u32(c, R_V0, it == answers.end() ? none : it->second);
      });
    }
  }
  std::vector<Op> ops_of(u32 object, u32 slot) const {
    std::vector<Op> v;
    for (const Op& op : ops)
      if (op.object == object && op.slot == slot) v.push_back(op);
    return v;
  }

  // The real world pools, with room for `room` elements each.
  void pools(u32 room = 4) {
    const std::pair<u32, std::pair<u32, u32>> tables[] = {{VOLUME_POOL_TABLE, {0x143d50, 0x143d90}},
                                                          {UPDSUB_TABLE, {0x144a20, 0x144ac0}}};
    for (auto [table, op] : tables) put_words(table + 8, {op.first, op.second});
    put_u32(UPDSUB_TABLE + REGISTRY_SLOT_RESET, 0x144b70);
    pool272_construct(ctx, KOB_VOLUME_POOL);
    pool272_create(ctx, KOB_VOLUME_POOL, room);
    pool188_construct(ctx, KOB_ELEMENT_POOL);
    pool188_create(ctx, KOB_ELEMENT_POOL, room);
  }

  // The draw resource planted at RESOURCE in its file's form (offsets from its start) prepared by
  // the run-time's own preparation, as the directory prepares the auxiliary record's: a holder
  // keeps only a resource the run-time prepared.
  void prepare_resource() {
    put_u32(RESOURCE + DRES_VERSION, DRES_SUPPORTED_VERSION);
    draw_res_prepare_once(ctx, RESOURCE, RESOURCE);
    ASSERT_TRUE(res_prepared(RESOURCE));
  }

  static u32 block(u32 i) { return KSLOT_BLOCKS + KSLOT_BLOCK_BYTES * i; }
  static u32 slot_record(u32 i) { return KSLOT_RECORDS + KSLOT_BYTES * i; }

  // A kind object constructed in block `i`, its memory first filled with `fill`.
  u32 made(u32 i = 0, u8 fill = 0) {
    for (u32 k = 0; k < KSLOT_BLOCK_BYTES; ++k) put_u8(block(i) + k, fill);
    return kobj_ctor(ctx, block(i));
  }
  // A bare object of the kind table in block `i` (no constructor run), for the pool's tests.
  u32 bare(u32 i, u32 owner_id = 0, test::Vec4 position = {0, 0, 0, 0}) {
    const u32 o = block(i);
    for (u32 k = 0; k < KOB_BYTES; k += 4) put_u32(o + k, 0);
    put_u32(o + KOB_VTABLE, KOB_VTABLE_ADDRESS);
    put_u32(o + KOB_OWNER_ID, owner_id);
    put_vec4(o + KOB_POSITION, position);
    return o;
  }

  // The object as the spawn table holds it (a live entry with its serial).
  void spawned(u32 object, u16 serial = 7) {
    put_u16(object + ST2_LOBJ_SERIAL16, serial);
    put_u32(SPAWNT_ENTRIES, SPAWN_ENTRIES);
    put_u32(SPAWNT_COUNT, 1);
    put_words(SPAWN_ENTRIES, {object, 0, 0, serial});
  }

  // Creation ready: the pool reset, the kind-0 and kind-3 tables recorded, their initialisers
  // keeping every argument in `inits`.
  void creatable() {
    kslot_pool_reset(ctx);
    recorders(KOB0_VTABLE_ADDRESS, FN_K0);
    recorders(KOB3_VTABLE_ADDRESS, FN_K3);
    for (u32 fn : {FN_K0, FN_K3})
      on_call(fn + KOB_SLOT_INIT, [this](GuestContext& c) {
        Init in{};
        for (u32 i = 0; i < 4; ++i) in.a[i] = reg_u32(c, R_A0 + i), in.a[4 + i] = reg_u32(c, R_T0 + i);
        in.stack = get_u32(reg_u32(c, R_SP));
        for (u32 i = 0; i < 6; ++i) in.f[i] = c.fpr[12 + i].f;
        inits.push_back(in);
      });
  }

  // The damage row table (category 3) holding one row, `id`, at ROW.
  void row3(s32 id) {
    const u32 slot = TABLE_REGISTRY + KOB_ROW_CATEGORY * TSLOT_BYTES;
    put_words(slot, {ROW_IMAGE, ROW, 160});
    put_u32(ROW_IMAGE + TIMAGE_ROW_COUNT, 1);
    put_u32(ROW, u32(id));
  }

  // A large object in block `i` at `at`: its world matrix is its own (the model's first bone the
  // identity), its damage scale operation answers `scale`, its definition's side is `side`.
  u32 large(u32 i, test::Vec4 at, f32 scale = 1.0f, u32 side = 0) {
    const u32 o = bare(i, 0, at);
    put_u32(o + KOB_DESCRIPTOR, LO_CLASS);
    put_u32(o + KOB_VTABLE, LARGE_VT);
    put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, at}});
    put_u32(o + LO_MODEL, MODEL_AT);
    put_u32(MODEL_AT + MO_INSTANCE, MODEL_INST);
    put_u32(MODEL_INST + MINST_BONE_MATRICES, BONES);
    put_mat4(BONES, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    put_u32(o + LO_DEFINITION, LARGE_DEF);
    put_u32(LARGE_DEF + LODEF_SIDE, side);
    put_u32(LARGE_VT + KOB_LO_SLOT_SCALE, FN_SCALE);
    on_call(FN_SCALE, [scale](GuestContext& c) { c.fpr[0].f = scale; });
    return o;
  }

  // Adds a body of each object to the body pool's chain, which the real scans walk: at the
  // object's position, one unit across and high, meeting the scans of `mask`.
  void bodies(const std::vector<u32>& owners, u32 mask = 0xffffffff) {
    put_u32(BODY_POOL + BPOOL_FLAG_OR, get_u32(BODY_POOL + BPOOL_FLAG_OR) | mask);
    u32 link = BODY_POOL + CMGR_CHAIN;
    while (get_u32(link) != 0) link = get_u32(link) + CLINK_CHAIN;
    for (u32 owner : owners) {
      const u32 b = BODIES + CB_BYTES * pool_bodies_++;
      for (u32 k = 0; k < CB_BYTES; k += 4) put_u32(b + k, 0);
      put_u32(b + CLINK_OWNER, owner);
      put_u32(b + CB_MASK, mask);
      put_vec4(b + CB_CENTRE, get_vec4(owner + KOB_POSITION));
      put_f32(b + CB_EXTENT_H, 0.5f);
      put_f32(b + CB_EXTENT_V, 0.5f);
      put_u32(link, b);
      link = b + CLINK_CHAIN;
    }
  }

  // The sound instance of a handle (0 for none).
  u32 instance_of(u32 handle) {
    put_u32(OUT + 0x100, 0);
    sound_lookup(ctx, SOUND_MANAGER, handle, OUT + 0x100, OUT + 0x104);
    return get_u32(OUT + 0x100);
  }

  std::vector<Op> ops;
  std::map<std::pair<u32, u32>, u32> answers;
  std::map<std::pair<u32, u32>, std::function<void()>> hooks;  // run by an operation's recorder
  std::vector<test::Vec4> normals;
  std::vector<test::Mat4> local_matrices;  // given to a transform node's local matrix
  std::vector<test::Mat4> world_matrices;  // given to the transform nodes as their world
  u32 pool_bodies_ = 0;
  std::vector<Init> inits;
};

}  // namespace kind_test
