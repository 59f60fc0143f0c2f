// Fixture of the scripted-prop tests: the class chain up to ScriptType34, the base's and the
// breakable prop's tables of operations (recording stand-ins except the operations the classes
// supply themselves), the real element, volume, body and rigid-body pools, a recording model of
// the hit memory (keys and the times they were recorded, against the table's clock), stand-ins for
// the listener record's routines, and a script image whose functions named by the game's strings
// keep the arguments they receive.
#pragma once
#include <cstring>
#include <map>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "tests/guest/script/native_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace props_test {

using namespace guest;
using script_test::Op;
using script_test::ScriptCode;
using script_test::ScriptImage;
using script_test::ServiceCall;

constexpr u32 OBJ = 0x700000, SRC = 0x702000, OTHER = 0x704000;
constexpr u32 FN_OPS = 0x0e8000, OP_SLOTS = 64;
constexpr u32 GAME_OBJECT = 0x382660, SCRIPTABLE = 0x382710;
constexpr u32 DEF = 0x710000, ENTRY = 0x711000, ATTACK = 0x712000, MSG = 0x713000,
              MSG_VTABLE = 0x714000, MSG_OPS = 0x0e9000;
// Script globals the recording functions write: count and arguments per function.
constexpr u32 G_HEALTH = 0x40, G_DAMAGED = 0x50, G_FIRST_HIT = 0x60, G_HIT_OTHER = 0x80,
              G_BROKEN = 0x90, G_BONE = 0xa0;

struct OpCall {
  u32 object, slot;
  u32 a[3];
  f32 f[2];
};

class PropTest : public script_test::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    put_words(GAME_OBJECT, {0, 0});
    put_words(SCRIPTABLE, {0, GAME_OBJECT});
    put_words(STB1_CLASS, {STB1_CLASS_NAME, SCRIPTABLE});
    put_words(ST34_CLASS, {ST34_CLASS_NAME, STB1_CLASS});
    put_words(STB1_LARGE_CLASS, {0, SCRIPTABLE});
    for (u32 s = 0; s < OP_SLOTS; ++s) {
      const u32 slot = 4 * s;
      // the base's table holds 32 slots up to the health counter's table
      if (s < 32) put_u32(STB1_VTABLE + slot, FN_OPS + slot);
      put_u32(ST34_VTABLE + slot, FN_OPS + slot);
      on_call(FN_OPS + slot, [this, slot](GuestContext& c) {
        OpCall k{reg_u32(c, R_A0),
                 slot,
                 {reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)},
                 {c.fpr[12].f, c.fpr[13].f}};
        ops.push_back(k);
        if (slot == STB1_OP_IS_ENABLED) return reg_set_u32(c, R_V0, get_u8(k.object + 192));
        if (slot == STB1_OP_APPLY_DEF) put_u32(k.object + STB1_KEY_ENTRY, k.a[0]);
        reg_set_u32(c, R_V0, 0);
      });
    }
    // The breakable prop's own operations in its table.
    put_u32(ST34_VTABLE + STB1_OP_APPLY_DEF, 0x1929e0);
    put_u32(ST34_VTABLE + STB1_OP_MAKE_COLLISION, 0x192690);
    put_u32(HCNT_VTABLE_ADDR + HCNT_SLOT_RESET, 0x190720);
    // The message records' own operations.
    for (u32 s = 0; s < 4; ++s) {
      put_u32(MSG_VTABLE + 4 * s, MSG_OPS + 4 * s);
      stub(MSG_OPS + 4 * s, [this, s](GuestContext&) { return s == 3 ? notice_text : 77u; });
    }
    pools();
    script();
  }

  // The real pools, each with room for `room` elements, and their registries' operations.
  void pools(u32 room = 4) {
    const std::pair<u32, std::pair<u32, u32>> tables[] = {
        {BODY_POOL_TABLE, {0x142fe0, 0x143050}}, {VOLUME_POOL_TABLE, {0x143d50, 0x143d90}},
        {BODYLINK_TABLE, {0x144720, 0x144760}}, {UPDSUB_TABLE, {0x144a20, 0x144ac0}}};
    for (auto [table, op] : tables) put_words(table + 8, {op.first, op.second});
    put_u32(UPDSUB_TABLE + REGISTRY_SLOT_RESET, 0x144b70);  // the subscription pool's reset
    pool384_construct(ctx, STB1_BODY_POOL);
    pool384_create(ctx, STB1_BODY_POOL, room);
    pool272_construct(ctx, STB1_VOLUME_POOL);
    pool272_create(ctx, STB1_VOLUME_POOL, room);
    pool188_construct(ctx, STB1_ELEMENT_POOL);
    pool188_create(ctx, STB1_ELEMENT_POOL, room);
    pool144_construct(ctx, STB1_PHYSICS_POOL);
    pool144_create(ctx, STB1_PHYSICS_POOL, room);
    rigidbody_blocks_init(ctx, STB1_PHYSICS_POOL);
  }

  // A script function that counts its calls at `g` and keeps its `n` arguments after the count.
  static test::ScriptFunctionDesc recorder(const std::string& name, u32 g, u32 n) {
    ScriptCode f;
    for (u32 i = 0; i < n; ++i)
      f.op(Op::LOAD, -4 * s32(n - i), script_test::FRAME).op(Op::STORE, s32(g + 4 + 4 * i),
                                                               script_test::GLOBAL);
    f.op(Op::LOAD, s32(g), script_test::GLOBAL).op(Op::INC).op(Op::STORE, s32(g),
                                                                 script_test::GLOBAL);
    f.ret(n + 1, 0);
    return {name, f};
  }
  void script() {
    const std::pair<u32, const char*> names[] = {{STB1_FN_HEALTH, "OnHealth"},
                                                 {STB1_FN_DAMAGED, "OnDamaged"},
                                                 {STB1_FN_FIRST_HIT, "OnFirstHit"},
                                                 {STB1_FN_HIT_OTHER, "OnHitOther"},
                                                 {STB1_FN_BROKEN, "OnBroken"}};
    for (auto [at, name] : names) put_string(at, name);
    script_test::ScriptImageDesc desc = script_test::one_class(
        {recorder("OnHealth", G_HEALTH, 1), recorder("OnDamaged", G_DAMAGED, 1),
         recorder("OnFirstHit", G_FIRST_HIT, 3), recorder("OnHitOther", G_HIT_OTHER, 2),
         recorder("OnBroken", G_BROKEN, 0), recorder("OnBone", G_BONE, 6)});
    desc.globals = 256;
    test::ScriptInstanceDesc src;
    src.name = "src";
    desc.instances.push_back(src);
    img = load(desc);
  }
  u32 global(u32 g) { return get_u32(img.base + g); }
  u32 self_ref() const { return img.instances[0] - img.base; }

  // A constructed and initialised breakable prop with the definition record DEF (box corners
  // (-1, -2, -3) and (3, 2, 1)), bound to the script instance "self".
  u32 prop(u32 at = OBJ) {
    st34_ctor(ctx, at);
    put_u32(at + SCRIPTABLE_INSTANCE, img.instances[0]);
    return at;
  }
  void definition(s32 id = 42) {
    put_u32(DEF, u32(id));
    const f32 corners[6] = {-1.0f, -2.0f, -3.0f, 3.0f, 2.0f, 1.0f};
    for (u32 i = 0; i < 6; ++i) put_f32(DEF + SDEF_BOX_MIN + 4 * i, corners[i]);
    put_u8(DEF + SDEF_HAS_BOX, 1);
    table(2, {DEF});
  }
  // The data-table category's records (the registry's record array and count).
  void table(u32 category, const std::vector<u32>& records) {
    constexpr u32 IMAGE = 0x715000;
    const u32 slot = TABLE_REGISTRY + TSLOT_BYTES * category;
    put_u32(IMAGE + TIMAGE_ROW_COUNT, u32(records.size()));
    put_words(slot, {IMAGE, records.empty() ? 0 : records[0], 116});
  }
  // Keyed table slot 3 with one entry (key1, id) holding these (key, value) pairs, each value the
  // object the directory made for its pair.
  void keyed(s32 key1, s32 id, const std::vector<std::pair<u32, u32>>& items) {
    constexpr u32 IMAGE = 0x716000;
    put_u32(startup::KEY_DIRS + 4 * 3, IMAGE);
    put_words(IMAGE + 8, {1, ENTRY});
    put_words(ENTRY, {u32(key1), u32(id), u32(items.size())});
    for (u32 i = 0; i < items.size(); ++i) {
      put_words(ENTRY + 12 + 16 * i, {items[i].first, 0, 0, items[i].second});
      test::note_entry_value(items[i].first, items[i].second);
    }
  }
  // A source object of the large object class with its script instance "src".
  u32 large_source(u32 at = SRC) {
    put_u32(at + GOBJ_DESCRIPTOR, STB1_LARGE_CLASS);
    put_u32(at + SCRIPTABLE_INSTANCE, img.instances[1]);
    return at;
  }
  // The side of a large object: its definition's word +184 (a definition of its own, in the
  // room after the source's words).
  void side(u32 o, u32 value) {
    const u32 d = o + 0x1800;
    put_u32(o + LO_DEFINITION, d);
    put_u32(d + LODEF_SIDE, value);
  }
  // A damage message of `kind` with the words from +32 on.
  u32 message(u16 kind, const std::vector<u32>& words, u32 at = MSG) {
    put_u32(at, MSG_VTABLE);
    put_u16(at + 4, kind);
    for (u32 i = 0; i < words.size(); ++i) put_u32(at + 32 + 4 * i, words[i]);
    return at;
  }
  void health(u32 object, s32 current, s32 maximum, bool breakable = true) {
    put_u32(object + STB1_CURRENT, u32(current));
    put_u32(object + STB1_MAXIMUM, u32(maximum));
    put_u8(object + STB1_BREAKABLE, breakable ? 1 : 0);
  }
  // Argument cells of a native called directly, first argument first; results pushed at RESULTS.
  void native_args(const std::vector<u32>& cells) {
    constexpr u32 FRAME = 0x7f8100;
    const u32 n = u32(cells.size());
    put_u32(VM_FRAME, FRAME);
    put_u32(SCRIPT_ARG_COUNT, n);
    for (u32 k = 0; k < n; ++k) put_u32(FRAME - 4 * (n - k), cells[k]);
    put_u32(VM_TOP, RESULTS);
  }
  static constexpr u32 RESULTS = 0x7f9000;
  // A model resource of `parts` parts: box (-1, -1, 0) .. (1, 1, 4), radius 3; part i has the
  // box (i, 0, 0) .. (i + 2, 2, 2), the local matrix moved by (i, 0, 0) and the collision record
  // COLL + 16 i whose count is `counts[i]` (at most 8), its triangles (all at the origin) at
  // +0x3400 + 0x200 i. It is planted as preparation leaves one (its words addresses), with the
  // run-time's mark of a resource it prepared.
  u32 model(u32 at, u32 parts, const std::vector<s32>& counts = {}) {
    const u32 table = at + 0x100;
    res_prepared_mark(at);
    put_u32(at + DRES_PART_COUNT, parts);
    put_u32(at + DRES_PARTS, table);
    put_vec4(at + DRES_BOX_MIN, {-1.0f, -1.0f, 0.0f, 1.0f});
    put_vec4(at + DRES_BOX_MAX - 4, {0.0f, 1.0f, 1.0f, 4.0f});
    put_f32(at + DRES_RADIUS, 3.0f);
    for (u32 i = 0; i < parts; ++i) {
      const u32 part = at + 0x400 + 0x100 * i, coll = at + 0x3000 + 16 * i;
      put_u32(table + 4 * i, part);
      const f32 x = f32(i);
      put_vec4(part + DPART_BOX_MIN, {x, 0.0f, 0.0f, 1.0f});
      put_vec4(part + DPART_BOX_MAX, {x + 2.0f, 2.0f, 2.0f, 1.0f});
      put_mat4(part + ST34_PART_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, 0, 1}}});
      put_u32(part + ST34_PART_COLLISION, coll);
      put_words(coll, {i < counts.size() ? u32(counts[i]) : 0, 0, at + 0x3400 + 0x200 * i});
      // Its list of draw elements, empty, where preparation leaves the list's address.
      const u32 elements = part + 0xc0;
      put_u32(part + DPART_ELEMENTS, elements);
      put_u32(elements + DELIST_COUNT, 0);
    }
    return at;
  }
  // A model resource that says it has 0x04000001 parts (64 bytes a part wraps to 64), its part
  // table at +0x100 naming parts at +0x400 on, as the prepared form lays one out. `refused`: as
  // loaded (offsets), a pack resource of 0x200 bytes, which its preparation refuses (its parts
  // and its part table pass those bytes); otherwise planted without the run-time's mark (never
  // prepared).
  static constexpr u32 TOO_MANY_PARTS = 0x04000001, REFUSED_BYTES = 0x200;
  u32 unprepared_model(u32 at, bool refused) {
    const u32 base = refused ? 0 : at;
    put_u32(at + DRES_VERSION, DRES_SUPPORTED_VERSION);
    put_u32(at + DRES_PART_COUNT, TOO_MANY_PARTS);
    put_u32(at + DRES_PARTS, base + 0x100);
    for (u32 i = 0; i < 8; ++i) put_u32(at + 0x100 + 4 * i, base + 0x400 + 0x100 * i);
    if (refused) {
      res_bytes_note(3, at, REFUSED_BYTES);
      EXPECT_FALSE(draw_res_prepare_loaded(ctx, at));
    }
    return at;
  }
  // The script fixture's heap arena: where its next block starts; its blocks from there to its
  // end filled with `fill`; the first byte from `from` to its end that is not `fill`, or 0.
  static constexpr u32 HEAP_ROOM = 0x400000;
  u32 heap_next() {
    return script_test::HEAP + HEAP_ROOM - get_u32(script_test::HEAP_FREE_WORD);
  }
  void heap_fill(u8 fill) {
    const u32 from = heap_next();
    std::memset(mem_host_ptr(from), fill, script_test::HEAP + HEAP_ROOM - from);
  }
  u32 heap_changed(u32 from, u8 fill) {
    for (u32 a = from; a < script_test::HEAP + HEAP_ROOM; ++a)
      if (get_u8(a) != fill) return a;
    return 0;
  }

  // A breakable prop initialised from keyed entry (7, 42) whose models are `main` and, when not
  // 0, `broken`.
  u32 breakable(u32 main, u32 broken, s32 kind = 0, s32 physics = 0, u32 at = OBJ) {
    constexpr u32 VALUES = 0x717800;
    put_u32(VALUES + 20, main);
    put_u32(VALUES + 0x40 + 20, broken);
    definition();
    put_u8(DEF + SDEF_HAS_BOX, 0);
    std::vector<std::pair<u32, u32>> items = {{u32(ST34_KEY_MAIN), VALUES}};
    if (broken != 0) items.push_back({u32(ST34_KEY_BROKEN), VALUES + 0x40});
    keyed(7, 42, items);
    prop(at);
    put_mat4(at + GOBJ_MATRIX, placed);
    put_vec4(at + GOBJ_POSITION, placed[3]);
    st34_init(ctx, at, 7, 42, kind, physics);
    return at;
  }
  s32 current(u32 object) { return s32(get_u32(object + STB1_CURRENT)); }
  std::vector<OpCall> ops_at(u32 slot) const {
    std::vector<OpCall> out;
    for (const OpCall& k : ops)
      if (k.slot == slot) out.push_back(k);
    return out;
  }

  ScriptImage img;
  test::Mat4 placed = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};  // breakable()'s matrix
  std::vector<OpCall> ops;

  std::vector<std::vector<u32>> manager_calls;
  u32 notice_text = 0;
};

}  // namespace props_test
