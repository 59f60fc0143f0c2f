// The scene trigger area's fixture, on the group's: an area at a known place, the real scene
// sequencer with free slots and a recorded object manager, scenes filed in keyed table 3 with a
// point record each, large objects as characters with their bodies in the body pool, and the
// C library's random sequence to predict the area's choices.
#pragma once
#include <string>
#include <vector>

#include "guest/large_object/large_object.h"
#include "guest/platform/libc.h"
#include "guest/script_types_4/st29.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "tests/guest/script_types_4/types4_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace st29_test {

using namespace guest;
using types4_test::T4Op;

// Guest memory of the fixture.
constexpr u32 S29_AREA = 0x600000, S29_CHAR_TABLE = 0x610000, S29_MANAGER = 0x611000,
              S29_MANAGER_TABLE = 0x611100, S29_SLOTS = 0x620000, S29_ARENA = 0x640000,
              S29_KEYS = 0x650000, S29_SCENES = 0x660000, S29_BODIES = 0x670000,
              S29_NAMES = 0x680000;
constexpr u32 S29_ARENA_BYTES = 0x10000, S29_SLOT_COUNT = 6;
// The area stands at (10, 20, 0); its box is 4 x 2 x 3 unless a test sizes it otherwise.
constexpr f32 S29_X = 10.0f, S29_Y = 20.0f;

struct S29Scene {
  s32 number;
  u32 data;           // the scene data (0: no resource record under 1003)
  bool entry = true;  // filed in the keyed table at all
  bool point = true;  // its chain has a point record
  f32 px = 0, py = 0, pz = 0;
};

class St29Test : public types4_test::Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    callback_pool(4);
    plant_table(ST29_VTABLE);
    plant_table(S29_CHAR_TABLE);
    put_words(LO_CLASS, {0, 0});
    // the sequencer: its arena, free slots, the object manager's operations recorded
    put_u32(SEQ_MEM_BASE, S29_ARENA);
    put_u32(SEQ_MEM_TOTAL, S29_ARENA_BYTES);
    put_u32(SEQ_ARENA_SIZE, S29_ARENA_BYTES);
    put_u32(SEQ_ARENA_FREE, S29_ARENA_BYTES);
    put_u32(SEQ_TABLE, S29_SLOTS);
    free_slots(S29_SLOT_COUNT);
    put_u32(SEQ_MANAGER, S29_MANAGER);
    put_u32(S29_MANAGER, S29_MANAGER_TABLE);
    plant_table(S29_MANAGER_TABLE);
    put_string(SEQ_DEFAULT_STREAM_NAME, "");
    put_string(SEQ_STREAM_FORMAT, "%s");
    put_u32(BODY_POOL + BPOOL_FLAG_OR, 0xffffffff);
    area(S29_AREA, 4.0f, 2.0f, 3.0f);
  }

  // A constructed area at (10, 20, 0) with the box x by y by z, turned by `turn` about z (its
  // world matrix turned with it), delays 2.0 to 4.0.
  void area(u32 object, f32 x, f32 y, f32 z, f32 turn = 0.0f, f32 c0 = 1.0f, f32 s0 = 0.0f) {
    st29_ctor(ctx, object);
    put_mat4(object + GOBJ_MATRIX, {{{c0, s0, 0, 0}, {-s0, c0, 0, 0}, {0, 0, 1, 0}, {S29_X, S29_Y, 0, 1}}});
    put_vec4(object + GOBJ_POSITION, {S29_X, S29_Y, 0, 1});
    put_vec4(object + GOBJ_VECTOR2, {0, 0, turn, 0});
    native_args({F(x), F(y), F(z), F(2.0f), F(4.0f)});
    st29_set_area(ctx, object);
  }
  // `count` sequencer slots, all free.
  void free_slots(u32 count) {
    put_u32(SEQ_SLOT_COUNT, count);
    for (u32 i = 0; i < count; ++i) put_u32(slot(i) + SEQSLOT_KIND, u32(SEQ_KIND_FREE));
  }
  u32 slot(u32 i) const { return S29_SLOTS + SEQSLOT_BYTES * i; }
  // The slots running a scene.
  std::vector<u32> running() {
    std::vector<u32> v;
    for (u32 i = 0; i < get_u32(SEQ_SLOT_COUNT); ++i)
      if (s32(get_u32(slot(i) + SEQSLOT_KIND)) == SEQ_KIND_SCENE) v.push_back(slot(i));
    return v;
  }
  void add_scene(s32 number, s32 group, u32 object = S29_AREA) {
    native_args({u32(number), u32(group)});
    st29_add_scene(ctx, object);
  }
  // Keyed table 3 with one entry (3, number) per scene, in key order; each entry's record 1003
  // leads to scene data whose chain holds the point (when it has one), a wait of 5.0 and an end.
  void scenes(const std::vector<S29Scene>& list) {
    const u32 image = S29_KEYS, records = S29_KEYS + 0x400;
    put_u32(startup::KEY_DIRS + 4 * ST29_SCENE_TABLE, image);
    u32 n = 0;
    for (const S29Scene& s : list) {
      const u32 resource = S29_SCENES + 0x1000 * n + 0x800;
      if (s.data != 0) {
        const u32 chain = s.data + 0x100;
        put_u32(s.data + SEQSCENE_RECORDS, chain);
        u32 at = chain;
        if (s.point) {
          put_u16(at, 28);
          put_u16(at + 2, SEQTAG_POINT);
          put_words(at + 4, {0, 0, 0, F(s.px), F(s.py), F(s.pz)});
          at += 28;
        }
        put_u16(at, 8), put_u16(at + 2, SEQTAG_WAIT), put_f32(at + 4, 5.0f);
        put_u16(at + 8, 4), put_u16(at + 10, SEQTAG_END);
        test::plant_holder(resource, guest::res_type_class(u32(ST29_SCENE_PROPERTY)), s.data);
      }
      if (!s.entry) continue;
      const u32 r = records + 0x40 * n;
      put_words(r, {u32(ST29_SCENE_KEY), u32(s.number), 1});
      put_words(r + KRECORD_ITEMS, {u32(s.data != 0 ? ST29_SCENE_PROPERTY : 999), 0, 0, resource});
      put_u32(image + KIMAGE_RECORDS + 4 * n, r);
      ++n;
    }
    put_u32(image + KIMAGE_COUNT, n);
  }
  // A live large object at (x, y, z) named `name`, with its word +36.
  u32 character(u32 at, f32 x, f32 y, f32 z, const std::string& name) {
    put_u32(at + LO_DESCRIPTOR, LO_CLASS);
    put_u32(at + GOBJ_VTABLE, S29_CHAR_TABLE);
    put_vec4(at + LO_POSITION, {x, y, z, 1});
    put_u32(at + LO_VITALITY + VITAL_HEALTH, 100);
    const u32 text = S29_NAMES + 0x40 * names_used++;
    put_string(text, name);
    put_u32(at + LO_NAME, text);
    put_u32(at + LO_WORLD_ITEM, 0x4000 + names_used);
    return at;
  }
  // The body pool's chain: one body per object, centred on its position, carrying `mask`.
  void bodies(const std::vector<u32>& owners, u32 mask = ST29_QUERY_MASK) {
    put_u32(BODY_POOL + CMGR_CHAIN, owners.empty() ? 0 : S29_BODIES);
    for (u32 i = 0; i < owners.size(); ++i) {
      const u32 b = S29_BODIES + 0x180 * i;
      put_u32(b + CLINK_OWNER, owners[i]);
      put_u32(b + CLINK_CHAIN, i + 1 < owners.size() ? b + 0x180 : 0);
      put_u32(b + CB_MASK, mask);
      for (u32 k = 0; k < 12; k += 4) put_u32(b + CB_CENTRE + k, get_u32(owners[i] + LO_POSITION + k));
      put_f32(b + CB_BOUND, 0.0f);
    }
  }
  // The next `n` values of the C library's random sequence after seeding with `seed`; the
  // sequence is seeded again so the code under test draws the same values.
  std::vector<s32> draws(u32 seed, u32 n) {
    srand(ctx, seed);
    std::vector<s32> v;
    for (u32 i = 0; i < n; ++i) v.push_back(rand(ctx));
    srand(ctx, seed);
    return v;
  }
  // Calls of the characters' started operation.
  std::vector<u32> started() {
    std::vector<u32> v;
    for (const T4Op& k : ops_at(ST29_SLOT_STARTED))
      if (get_u32(k.object + GOBJ_VTABLE) == S29_CHAR_TABLE) v.push_back(k.object);
    return v;
  }
  void update(f32 step) { st29_update(ctx, S29_AREA, step); }
  f32 countdown() { return get_f32(S29_AREA + ST29_COUNTDOWN); }

  u32 names_used = 0;
};

}  // namespace st29_test
