// Fixture of the hit code's tests: a struck large object (OBJ) and an attacker (OBJ2), both
// constructed, with definition records of different sides, a fresh recent-hitter table and full
// health; float answers for the operations that return floats; planters of contact data, the
// registry, ControlledObjects and KindObjects, and pooled effect objects in the handle registry.
#pragma once
#include "guest/effects/effects.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/model_draw/model_draw.h"
#include "guest/particles/particles.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/system/system.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {

constexpr u32 HDEF2 = 0x742000, HDATA = 0x740000, HMSG = 0x741000, HDIR = 0x743000;
constexpr u32 HPART = 0x744000, HPART2 = 0x744400, HFX_DATA = 0x745000, HFX_DEFS = 0x745100;
constexpr u32 FN_EOBJ = 0x0ed000, FN_PAD = 0x0ee000, HPAD_TABLE = 0x747000;
constexpr u32 RUMBLE_EFFECTS = 0x3cfd00, RUMBLE_ENABLE = 0x399a9c;  // the engine's vibration records
constexpr s32 HSIDE = 5, HSIDE2 = 7;

class LobjHitsTest : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made(OBJ);
    made(OBJ2);
    put_u32(OBJ + LO_DEFINITION, DEF);
    put_u32(OBJ2 + LO_DEFINITION, HDEF2);
    put_u32(DEF + LODEF_SIDE, u32(HSIDE));
    put_u32(HDEF2 + LODEF_SIDE, u32(HSIDE2));
    slot8_init(ctx, OBJ + LO_SLOTS8);
    put_u32(OBJ + LO_HEALTH, 100);
    put_u32(OBJ + LO_HEALTH_MAX, 100);
    // The pad device finds no port: resetting a pad clears its vibration records only.
    recorders(HPAD_TABLE, FN_PAD, 40);
    put_u32(PAD_DEVICE_ADDRESS, HPAD_TABLE);
    for (u32 slot : {LO_SLOT_DEFENCE, LO_SLOT_DEFLECT, LO_SLOT_ATTACK_FACTOR})
      on_call(FN_LO + slot, [this, slot](GuestContext& c) {
        const u32 o = reg_u32(c, R_A0);
        ops.push_back({o, slot, {reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)}, c.fpr[12].f});
        const auto it = floats.find({o, slot});
        c.fpr[0].f = it == floats.end() ? 0.0f : it->second;
      });
  }

  // A fresh fixture inside one test (for tables of cases).
  void fresh() {
    TearDown();
    ops.clear();
    calls.clear();
    answers.clear();
    floats.clear();
    SetUp();
  }
  // Contact data at HDATA: id, side enables, contact flags.
  u32 data(u32 id = 0x51, u32 contact = 0, u32 same = 0, u32 other = 1) {
    put_u32(HDATA + CDATA_ID, id);
    put_u32(HDATA + CDATA_SAME_SIDE, same);
    put_u32(HDATA + CDATA_OTHER_SIDE, other);
    put_u32(HDATA + CDATA_CONTACT, contact);
    return HDATA;
  }
  // `object` in registry slot `i` with a pad index and its active byte.
  void registered(u32 i, u32 object, s32 key, s32 pad, u8 active) {
    const u32 s = REGISTRY_SLOTS + RSLOTREC_BYTES * i;
    put_words(s, {u32(key), object, u32(pad)});
    put_u8(s + RSLOTREC_ACTIVE, active);
  }
  // The object becomes a ControlledObject (a LargeObject subclass) of player index `player`.
  void controlled(u32 object, u32 player = 0) {
    put_words(DESC_CONTROLLED_OBJECT_AT, {0, LO_CLASS});
    put_u32(object + LO_DESCRIPTOR, DESC_CONTROLLED_OBJECT_AT);
    put_u32(object + ST2_COBJ_INDEX, player);
  }
  void kind_object(u32 object) {
    put_words(LO_DESC_KIND_OBJECT, {0, 0});
    put_u32(object + LO_DESCRIPTOR, LO_DESC_KIND_OBJECT);
  }
  // `n` pooled effect objects in the handle registry, for effect types 5, 6 and 9 (empty
  // definitions); their operations are recorders.
  void effect_objects(u32 n) {
    recorders(EOBJ_VTABLE, FN_EOBJ, 20);
    // Their set-matrix operation also moves them.
    on_call(FN_EOBJ + EOBJ_SLOT_SET_MATRIX_AT, [this](GuestContext& c) {
      const u32 object = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
      ops.push_back({object, EOBJ_SLOT_SET_MATRIX_AT, {m, 0, 0}, 0.0f});
      for (u32 w = 0; w < 64; w += 4) put_u32(object + LO_MATRIX + w, get_u32(m + w));
      for (u32 w = 0; w < 16; w += 4) put_u32(object + LO_POSITION + w, get_u32(m + 48 + w));
    });
    put_u32(PS_EFFECT_DATA, HFX_DATA);
    put_u32(HFX_DATA + ED_EFFECT_COUNT, 3);
    put_u32(HFX_DATA + ED_EFFECTS, 0x40);
    const u32 ids[3] = {5, 6, 9};
    for (u32 i = 0; i < 3; ++i) put_words(HFX_DATA + 0x40 + 8 * i, {ids[i], HFX_DEFS + 0x40 * i});
    put_u32(HREG_NEXT_ID, 1);
    handle_registry_reset(ctx);
    for (u32 i = 0; i < n; ++i) {
      const u32 e = heap_alloc(ctx, EOBJ_BYTES);
      effectobj_ctor(ctx, e);
      handle_record_add(ctx, e);
    }
  }
  // The effect objects a handle registry record now holds on its used lists.
  std::vector<u32> effects_in_use() {
    std::vector<u32> v;
    for (u32 list : {HREG_EVICTABLE, HREG_PERSISTENT})
      for (u32 r = get_u32(list + PLIST_HEAD); r != 0 && v.size() < 200; r = get_u32(r + 4))
        v.push_back(get_u32(r + HREC_OBJECT));
    return v;
  }
  std::vector<u32> raised(u32 object = OBJ) {
    std::vector<u32> v;
    for (const Op& op : ops_of(object, LO_SLOT_RAISE)) v.push_back(op.a[0]);
    return v;
  }

  // The model at MODEL (see model()) with `n` hit volumes, the unit boxes (-0.5 .. 0.5) of bones
  // 0..n-1, each bone's second matrix a translation by `at[i]` and its part position there; the
  // first word of record i is 100 + i.
  void hit_boxes(const std::vector<Vec4>& at) {
    put_u32(OBJ + LO_MODEL, model(u32(at.size())));
    const u32 index = ANIM + 0x80, volumes = ANIM + 0x400;
    put_u32(index + ANIM_INDEX_SOCKETS, volumes - index);
    put_words(BOX_FACE_CORNERS, {1, 0, 2, 0, 4, 0});
    const f32 normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (u32 i = 0; i < at.size(); ++i) {
      const u32 v = volumes + HITVOL_BYTES * i;
      put_u32(v, 100 + i);
      for (u32 k = 0; k < 8; ++k)
        for (u32 a = 0; a < 3; ++a) put_f32(v + HITVOL_CORNERS + 12 * k + 4 * a, (k >> a & 1) ? 0.5f : -0.5f);
      for (u32 f = 0; f < 6; ++f)
        for (u32 a = 0; a < 3; ++a) put_f32(v + HITVOL_NORMALS + 12 * f + 4 * a, normals[f][a]);
      const u32 bone = SOCKETS + MINST_SOCKET_BYTES * i;
      put_vec4(bone + 48, {at[i][0], at[i][1], at[i][2], 1});
      put_mat4(bone + MAT4_BYTES, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-at[i][0], -at[i][1], -at[i][2], 1}}});
    }
  }

  static constexpr u32 DESC_CONTROLLED_OBJECT_AT = 0x36f088, EOBJ_SLOT_SET_MATRIX_AT = 52;
  std::map<std::pair<u32, u32>, f32> floats;
};

}  // namespace lobj_test
