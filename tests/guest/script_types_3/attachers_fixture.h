// Fixture of the attacher tests, on the large object fixture (object core, the large object's
// table as recorders, helper stand-ins): the attacher classes' tables as the game's data holds
// them, a large object as the target, plain game objects that keep the messages they receive,
// kind, KindObject and strike records in their data tables, collision bodies on the real body
// pool, planted effect handles whose effect objects are playing, the kind objects the attachers
// and the volley launch make in the real kind pool (kind_spawns.h); the sound manager as its
// start-up leaves it, with the banks the tests' records name ready (positional events, audible
// everywhere) and the listener set.
#pragma once
#include <map>
#include <vector>

#include "guest/effects/effects.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/particles/particles.h"
#include "guest/platform/cxx.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/attachers.h"
#include "guest/sound/sound.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "tests/guest/kind_objects/kind_spawns.h"
#include "tests/guest/large_object/lobj_fixture.h"
#include "tests/guest/sound/sound_fixture.h"

namespace attachers_test {

using namespace guest;
using lobj_test::Op;
using test::Mat4;
using test::Vec4;

constexpr u32 TARGET = lobj_test::OBJ, SLOT = 0x3b9330, POS = 0x7a0000, ROT = 0x7a0010;
constexpr u32 OBJECTS = 0x7a1000, OBJ_VT = 0x5b0000, FN_OBJ = 0x0f0000;
constexpr u32 KINDS = 0x7b0000, KOBJS = 0x7b4000, STRIKES = 0x7b8000, IMAGES = 0x7bc000;
constexpr u32 BODIES = 0x7c0000, HANDLES = 0x7d0000, EFFECTS = 0x7d4000, EMITTERS = 0x7dc000;
constexpr u32 DEF = 0x7e8000;
constexpr u32 KIND_BYTES = 100, KOBJ_BYTES = 212, STRIKE_BYTES = 160;

// The tables of the eight classes: two run-time words, then the six operations.
struct ClassTable {
  u32 table;
  u32 ops[6];
};
constexpr ClassTable CLASS_TABLES[] = {
    {0x394a10, {0x1978d0, 0x197c40, 0x197cb0, 0x197d10, 0x197c30, 0x197d20}},
    {0x394a50, {0x197da0, 0x198100, 0x198150, 0x19a8f0, 0x1980f0, 0x198430}},
    {0x394a30, {0x1984a0, 0x198d00, 0x198da0, 0x19a8f0, 0x198cf0, 0x199190}},
    {0x394a90, {0x199270, 0x199340, 0x199350, 0x199380, 0x199500, 0x19a910}},
    {0x394a70, {0x1993e0, 0x1994b0, 0x1994c0, 0x1994f0, 0x199510, 0x19a910}},
    {0x394ab0, {0x199570, 0x199770, 0x1997b0, 0x1999a0, 0x1999d0, 0x1999b0}},
    {0x394ad0, {0x199a70, 0x199c20, 0x199ce0, 0x199e00, 0x199c10, 0x199e10}},
    {0x394af0, {0x199ed0, 0x199fd0, 0x19a000, 0x19a170, 0x19a160, 0x19a180}},
};

using kind_spawn_test::KindSpawn;
// A message a plain object received (the copied StrikeMessage) and a placement it was given.
struct Received {
  u32 object;
  std::vector<u32> words;  // the 28 words of the message
};

class AttachersTest : public sound_test::SoundFixture<lobj_test::LobjTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // The sound banks the records name, and the listener set (at the origin).
    for (auto [bank, event] : {std::pair{1u, 2u}, {2u, 3u}, {3u, 4u}, {5u, 9u}})
      ready_bank(bank, {{.id = event, .kind = sound_test::K_PLAIN, .flags = SEF_POSITIONAL,
                         .fade = 1.0e6f}});
    put_u8(sound_test::M + SM_LISTENER_VALID, 1);
    kinds.plant(ctx);  // the kind objects the attachers and the volley launch make
    for (const ClassTable& t : CLASS_TABLES) {
      put_words(t.table, {0, 0});
      for (u32 i = 0; i < 6; ++i) put_u32(t.table + 8 + 4 * i, t.ops[i]);
    }
    // Plain objects: messages copied, placements kept, other operations answer from `answers`.
    put_words(guest::CLASS_GAME_OBJECT, {0, 0});
    for (u32 s = 0; s < 64; ++s) {
      const u32 slot = 4 * s;
      put_u32(OBJ_VT + slot, FN_OBJ + slot);
      on_call(FN_OBJ + slot, [this, slot](GuestContext& c) {
        const u32 o = reg_u32(c, R_A0);
        if (slot == ATC_OBJ_SLOT_MESSAGE) {
          Received r{o, {}};
          for (u32 k = 0; k < STKM_BYTES; k += 4) r.words.push_back(get_u32(reg_u32(c, R_A1) + k));
          received.push_back(r);
        } else if (slot == GOBJ_SLOT_SET_MATRIX) {
          placed.push_back({o, get_vec4(reg_u32(c, R_A1) + 48)});
        } else {
          ops.push_back({o, slot, {reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)}, c.fpr[12].f});
        }
        const auto it = answers.find({o, slot});
        reg_set_u32(c, R_V0, it == answers.end() ? 0 : it->second);
      });
    }
    // The target: a large object at the origin facing -y, with a definition record of side 6;
    // its own messages are kept as well.
    made();
    put_u32(TARGET + LO_DEFINITION, DEF);
    put_u32(DEF + LODEF_SIDE, 6);
    put_mat4(TARGET + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    on_call(lobj_test::FN_LO + ATC_OBJ_SLOT_MESSAGE, [this](GuestContext& c) {
      Received r{reg_u32(c, R_A0), {}};
      for (u32 k = 0; k < STKM_BYTES; k += 4) r.words.push_back(get_u32(reg_u32(c, R_A1) + k));
      received.push_back(r);
    });
    // The body pool: bodies on its chain, every mask bit possible.
    put_u32(ATC_BODY_POOL + BPOOL_FLAG_OR, 0xffffffff);
  }

  // The kind record of `kind` (data table 8); the KindObject record `kobj` (table 5) with the
  // strike id `strike` (table 3) when the arguments are not 0.
  u32 kind_record(s32 kind, std::vector<std::pair<u32, u32>> words) {
    const u32 r = add_record(8, KINDS, KIND_BYTES, u32(kind));
    for (auto [at, v] : words) put_u32(r + at, v);
    return r;
  }
  u32 kobj_record(u32 id, u32 strike_id) {
    const u32 r = add_record(5, KOBJS, KOBJ_BYTES, id);
    put_u32(r + ATC_STRIKE_KOBJ_ID, strike_id);
    return r;
  }
  u32 strike_record(u32 id, u32 w36, u32 w40) {
    const u32 r = add_record(3, STRIKES, STRIKE_BYTES, id);
    put_u32(r + ATC_STRIKE_WORD36, w36);
    put_u32(r + ATC_STRIKE_WORD40, w40);
    return r;
  }

  // Plain game object `i` at `p`, with a collision body (mask `mask`) around it unless 0.
  u32 object(u32 i, Vec4 p, u32 mask = 4) {
    const u32 o = OBJECTS + 0x400 * i;
    put_u32(o + GOBJ_DESCRIPTOR, guest::CLASS_GAME_OBJECT);
    put_u32(o + GOBJ_VTABLE, OBJ_VT);
    put_vec4(o + GOBJ_POSITION, p);
    if (mask != 0) body(o, p, mask);
    return o;
  }
  // A body of `owner` at `p` (extents 0.5) put first on the pool's chain.
  void body(u32 owner, Vec4 p, u32 mask) {
    const u32 b = BODIES + 0x200 * bodies++;
    put_u32(b + CLINK_OWNER, owner);
    put_u32(b + CB_MASK, mask);
    put_vec4(b + CB_CENTRE, p);
    put_f32(b + CB_EXTENT_H, 0.5f);
    put_f32(b + CB_EXTENT_V, 0.5f);
    put_u32(b + CLINK_CHAIN, get_u32(ATC_BODY_POOL + CMGR_CHAIN));
    put_u32(ATC_BODY_POOL + CMGR_CHAIN, b);
  }
  // A live effect handle `id` whose effect object (a plain object) is playing when `playing`.
  u32 effect(s32 id, bool playing) {
    const u32 r = HANDLES + 0x40 * handles, x = EFFECTS + 0x400 * handles, e = EMITTERS + 0x400 * handles;
    ++handles;
    put_u32(r + HREC_ID, u32(id));
    put_u32(r + HREC_OBJECT, x);
    put_u32(r + PNODE_NEXT, get_u32(HREG_EVICTABLE + PLIST_HEAD));
    put_u32(HREG_EVICTABLE + PLIST_HEAD, r);
    put_u32(x + GOBJ_DESCRIPTOR, guest::CLASS_GAME_OBJECT);
    put_u32(x + GOBJ_VTABLE, OBJ_VT);
    put_u32(x + EOBJ_GROUP + FI_EMITTERS, e);  // the instance's first emitter, active
    put_u32(e + EM_SPAWNER, 1);
    put_u32(e + EM_HEAD, playing ? 1 : 0);  // its first particle
    return x;
  }
  // The end point the effect object's emitter was given.
  Vec4 end_point(u32 x) { return get_vec4(get_u32(x + EOBJ_GROUP + FI_EMITTERS) + EM_TARGET); }
  // An attacher of class `ctor` built in SLOT for `kind`.
  u32 build(u32 ctor, s32 kind) { return call<u32>(ctor, SLOT, kind); }
  void setup(u32 a, u32 target = TARGET, u32 parameter = 0) {
    cxx_vcall<void>(ctx, a, ATC_SLOT_SETUP, target, POS, ROT, parameter);
  }
  void update(u32 a, f32 dt) { cxx_vcall<void>(ctx, a, ATC_SLOT_UPDATE, dt); }
  bool done(u32 a) { return get_u8(a + ATC_DONE) != 0; }
  std::vector<Received> received_by(u32 o) const {
    std::vector<Received> v;
    for (const Received& r : received)
      if (r.object == o) v.push_back(r);
    return v;
  }

  // A fresh scene for the next case of a table: no bodies, records or recorded calls.
  void reset_scene() {
    put_u32(ATC_BODY_POOL + CMGR_CHAIN, 0);
    bodies = 0;
    tables.clear();
    kinds.plant(ctx);
    received.clear();
    placed.clear();
    sounds.clear();
    ops.clear();
    answers.clear();
  }

  struct Sound {
    u32 bank, event;
    Vec4 at;
  };
  // The sound manager's instances made since the last clear(): the bank and event ids and the
  // position of each.
  struct Sounds {
    u32 from = 0;
    static u32 live() { return mem_load32(sound_test::M + SM_INST_ACTIVE); }
    size_t size() const { return live() - from; }
    bool empty() const { return size() == 0; }
    void clear() { from = live(); }
    Sound operator[](size_t i) const {
      const u32 r = sound_instance_at(sound_test::M, from + u32(i));
      Vec4 at{};
      for (u32 k = 0; k < 4; ++k) at[k] = mem_loadf(r + SI_POSITION + 4 * k);
      return {mem_load32(mem_load32(r + SI_BANK) + SBK_ID), mem_load32(mem_load32(r + SI_EVENT) + SE_ID), at};
    }
  };
  kind_spawn_test::KindSpawns kinds;
  std::vector<KindSpawn>& spawns = kinds.made;  // the kind objects launched, in order
  std::vector<Received> received;
  std::vector<std::pair<u32, Vec4>> placed;
  Sounds sounds;

 private:
  u32 add_record(u32 category, u32 base, u32 size, u32 id) {
    const u32 n = tables[category]++, image = IMAGES + 0x40 * category;
    const u32 r = base + size * n;
    put_u32(r, id);
    put_u32(image + TIMAGE_ROW_COUNT, n + 1);
    if (category == 5) {
      put_u32(TABLE5_IMAGE, image);
      put_u32(TABLE5_RECORDS, base);
    } else {
      put_words(TABLE_REGISTRY + TSLOT_BYTES * category, {image, base, size});
    }
    return r;
  }
  std::map<u32, u32> tables;
  u32 bodies = 0, handles = 0;
};

}  // namespace attachers_test
