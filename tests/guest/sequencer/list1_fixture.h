// Fixture of the list-1 tests: a slot of a started module, a game object with recorded
// operations and helpers in place, its model with component 2 (its appearance block linked to
// the object), and the ObjectManager answering with them; the update fixture adds a created
// member, whose scene mover is the real one.
#pragma once
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world_collision.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace list1_fixture {

using namespace guest;

constexpr u32 OBJ = 0x652000, OBJ_TABLE = 0x652400, OBJ_FN = 0x0d2000, HELPER_TABLE = 0x652e00;
constexpr u32 HELPER_FN = 0x0d2200, NODE_TABLE = 0x652f00, NODE_FN = 0x0d2300;
constexpr u32 MODEL = 0x654000, MODEL_TABLE = 0x656000, MODEL_FN = 0x0d2400;
constexpr u32 MODEL_INST = 0x655000, SIGNAL_FN = 0x0d2600;
constexpr u32 COMP = 0x657000, PARENT = 0x657100, REC = SCENES + 0x100;
constexpr u32 FLAGS_IDLE = SEQL1F_LIVE | SEQL1F_WALK_ANIM | SEQL1F_WALK_FLAG | (1u << 6) |
                           (1u << 9) | (1u << 12) | (1u << 15) | (1u << 18);

class ListOne : public SeqTest {
 protected:
  void SetUp() override {
    SeqTest::SetUp();
    start_module();
    put_u32(SEQ_ARENA_SIZE, 0x4000);
    put_u32(SEQ_ARENA_FREE, 0x4000);
    s = run(0, scene(0, 0, 0));
    put_u8(HELPER_POOL_READY, 1);
    game_object(OBJ);
    // The model: its switch answers 1, its game object carries component 2 (flag byte +69 set).
    for (u32 i = 0; i < 0x80; i += 4) {
      put_u32(MODEL_TABLE + i, MODEL_FN + i);
      record(MODEL_FN + i);
    }
    put_u32(MODEL, MODEL_TABLE);
    record(MODEL_FN + 104, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
    put_u32(MODEL + SEQ_MODEL_GAME_OBJECT, OBJ);
    put_u8(MODEL + MO_FLAGS, MOF_OVERRIDE);
    // Its animation instance has no mixer: a start shows in the request words it records. The
    // start's notice to the object is a visitor of the game's class whose binding operation (game
    // data) is recorded.
    put_u32(MODEL + MO_INSTANCE, MODEL_INST);
    put_u32(MO_SIGNAL_TABLE + XVISIT_SLOT_BINDING, SIGNAL_FN);
    record(SIGNAL_FN);
    component(OBJ, COMP);
    put_u8(COMP + 69, 1);
    manager_results[112] = [](GuestContext&) { return OBJ; };
    manager_results[116] = [](GuestContext& c) { return reg_u32(c, R_A1) == OBJ ? MODEL : 0u; };
    manager_results[136] = [](GuestContext& c) { return reg_u32(c, R_A1) == 0x100 ? 0u : 1u; };
    put_string(SEQL1_NAME_FORMAT, "m%d");
    put_string(0x381140, "a%x");
    world_items["hall"] = 5;
  }

  // Component 2 of `obj` at `comp`, its appearance block (at +32) linked to it as the pooled
  // records' set-up links it; its colour takes the first value it is given as it comes.
  void component(u32 obj, u32 comp) {
    put_u32(obj + GOBJ_COMPONENTS, comp);
    put_u32(comp + CLINK_KEY, SEQ_COMP2_KEY);
    put_u32(comp + COMP_OWNER, obj);
    put_u32(comp + SEQ_COMP2_RECORD + APP_COMPONENT, comp);
    put_u8(comp + COMP2_COLOUR + APP_FIRST_SAMPLE, 1);
  }

  // A game object whose operations are recorded; its helpers (in the bytes after it) are in
  // place: the transform helper keeps the matrices it is given, the link helper's target records
  // the offsets it is handed.
  void game_object(u32 obj) {
    const u32 xform = obj + 0x200, link = obj + 0x280, target = obj + 0x2c0;
    obj_constructor(ctx, obj);
    put_u32(obj + GOBJ_VTABLE, OBJ_TABLE);
    for (u32 i = 0; i < 0x80; i += 4) {
      put_u32(OBJ_TABLE + i, OBJ_FN + i);
      put_u32(HELPER_TABLE + i, HELPER_FN + i);
      record(OBJ_FN + i);
      record(HELPER_FN + i);
      put_u32(NODE_TABLE + i, NODE_FN + i);
      record(NODE_FN + i);
    }
    record(HELPER_FN + HELPER_SLOT_SET_MATRIX, [this](GuestContext& c) {
      const u32 o = get_u32(reg_u32(c, R_A0) + 0x20);
      put_mat4(o + GOBJ_MATRIX, get_mat4(reg_u32(c, R_A1)));
      put_vec4(o + GOBJ_POSITION, get_vec4(reg_u32(c, R_A1) + 48));
    });
    record(NODE_FN + XNODE_SLOT_SET_LOCAL,
           [this](GuestContext& c) { offsets.push_back(get_mat4(reg_u32(c, R_A1))); });
    // The link helper's node holds only the object's own binding: its walk hands the visitor
    // that binding (through the visitor's binding operation, as the node's walk does).
    record(NODE_FN + XNODE_SLOT_WALK, [](GuestContext& c) {
      const u32 link = reg_u32(c, R_A0) - 0x40, visitor = reg_u32(c, R_A1);
      ps2_invoke<u32>(c, mem_load32(mem_load32(visitor) + XVISIT_SLOT_BINDING), visitor, link);
    });
    // Game data: the component-2 visitors' tables (their binding operation) from the image.
    const std::pair<u32, u32> visitors[] = {
        {COMP2_VISIT_VEC_VT, 0x251480}, {COMP2_VISIT_F60_VT, 0x2514d0},
        {COMP2_VISIT_F56_VT, 0x251510}, {COMP2_VISIT_B71_VT, 0x251550},
        {COMP2_VISIT_B70_VT, 0x251590}, {COMP2_VISIT_B69_VT, 0x2515d0},
        {COMP2_VISIT_B68_VT, 0x251610}};
    for (auto [table, visit] : visitors) put_u32(table + XVISIT_SLOT_BINDING, visit);
    put_u32(link + XBIND_OWNER, obj);
    put_u32(xform, HELPER_TABLE);
    put_u32(xform + 0x20, obj);
    put_u32(obj + GOBJ_XFORM_HELPER, xform);
    put_u32(obj + GOBJ_LINK_HELPER, link);
    put_u32(link + 4, target);
    put_u32(target, NODE_TABLE);
  }

  // The creator record: id, key, kind, position, rotation, world-item name.
  u32 creator(s32 id, u32 key, u32 kind = 3) {
    put_u16(REC, 52);
    put_u16(REC + 2, 1);
    put_words(REC + 4, {u32(id), key, kind, f32_bits(1), f32_bits(2), f32_bits(3), f32_bits(0),
                        f32_bits(0), f32_bits(0.6f), f32_bits(0.8f)});
    put_string(REC + 44, "hall");
    return REC;
  }
  u32 create(u32 r) {
    put_u32(s + SEQSLOT_RECORD, r);
    call<void>(0x1dca80, s, r, 1u);
    return get_u32(s + SEQSLOT_HEAD_L1);
  }
  // A record for a list-1 loader; returns its address.
  u32 loader_record(std::initializer_list<u32> body) {
    put_record(REC, 99, body);
    put_u32(s + SEQSLOT_RECORD, REC);
    return REC;
  }
  void load(u32 entry, std::initializer_list<u32> body) {
    call<void>(entry, s, loader_record(body), 99u);
  }

  std::vector<u32> words(u32 at, u32 n) {
    std::vector<u32> v;
    for (u32 i = 0; i < n; ++i) v.push_back(get_u32(at + 4 * i));
    return v;
  }

  u32 s = 0;
  std::vector<Mat4> offsets;
};

class ListOneUpdate : public ListOne {
 protected:
  void SetUp() override {
    ListOne::SetUp();
    m = create(creator(7, 0x11));
    calls.clear();
  }
  void modes(u32 a, u32 b, u32 cc, u32 d, u32 e, u32 extra = 0) {
    put_u32(m + SEQL1_FLAGS, SEQL1F_LIVE | extra | a << 6 | b << 9 | cc << 12 | d << 15 | e << 18);
  }
  u32 mode(u32 shift) { return seq_l1_mode(get_u32(m + SEQL1_FLAGS), shift); }
  // Keys (duration, value) after their count word at `keys`, bound to the track (kind 2).
  void bind(u32 track, u32 keys, const std::vector<std::pair<f32, Vec4>>& list,
            bool rotation = false) {
    const u32 size = rotation ? SEQKEY_ROT_BYTES : SEQKEY_VEC_BYTES;
    put_u32(keys, u32(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
      const u32 k = keys + 4 + size * u32(i);
      put_u32(k, 1);
      put_f32(k + 4, list[i].first);
      for (u32 j = 0; j < 4; ++j) put_f32(k + 8 + 4 * j, list[i].second[j]);
    }
    if (rotation)
      seq_track_init_kind(ctx, track, 2, keys, keys + 4);
    else
      seq_track_init_vec(ctx, track, 2, keys, keys + 4);
  }
  void update(f32 dt) { call<void>(0x1dbd40, m, dt); }
  // The member's scene mover: a quadword or a byte of it.
  Vec4 mover_vec(u32 field) { return get_vec4(m + SEQL1_MOTION + field); }
  u8 mover_byte(u32 field) { return get_u8(m + SEQL1_MOTION + field); }
  // The last animation start on the model: number, set value, start frame, channel mask, loop
  // flag and rate, as its instance recorded them.
  struct AnimStart {
    s32 anim, set, start;
    u32 mask;
    u8 loop;
    f32 rate;
    bool operator==(const AnimStart&) const = default;
  };
  AnimStart anim_start() {
    return {s32(get_u32(MODEL_INST + MINST_ANIM)), s32(get_u32(MODEL_INST + MINST_ANIM_SET)),
            s32(get_u32(MODEL_INST + MINST_ANIM_START)), get_u32(MODEL_INST + MINST_ANIM_MASK),
            get_u8(MODEL_INST + MINST_ANIM_LOOP), get_f32(MODEL_INST + MINST_ANIM_RATE)};
  }
  Vec4 position() {
    const Vec4 p = get_vec4(OBJ + GOBJ_POSITION);
    return {p[0], p[1], p[2], 0};
  }
  u32 m = 0;
};

}  // namespace list1_fixture
}  // namespace seq_test
