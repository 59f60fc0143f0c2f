// Every guest entry of the second group of script object types, reached through ps2_call, each
// with arguments that show its own effect.
#include <functional>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "tests/guest/script_types_2/st2_fixture.h"

namespace st2_test {
namespace registration_test {

using script_test::F;

// Row order is part of the checks below: native_cells[0] is expected to hold WPOOL_NATIVE_TAKE and
// native_cells[2] SPAWNT_NATIVE_SPAWN, so a row inserted before either one shifts the cell its
// check must read.
const std::vector<natives_test::NativeRow> NATIVES = {
    {WPOOL_TAKE_NAME, WPOOL_NATIVE_TAKE, "WTake", 7, 0},
    {WPOOL_RELEASE_NAME, WPOOL_NATIVE_RELEASE, "WRelease", 1, 0},
    {SPAWNT_NAME_SPAWN, SPAWNT_NATIVE_SPAWN, "Spawn", 1, 0},
    {SPAWNT_NAME_REQUEST, SPAWNT_NATIVE_REQUEST, "SpawnRemove", 1, 0},
    {SPAWNT_NAME_DESPAWN, SPAWNT_NATIVE_DESPAWN, "Despawn", 1, 0},
};
// Scratch guest memory, placed above the fixture's own blocks (the highest starts at 0x7cc000) so
// that neither overwrites the other. The gap up to the next address is all the room a block has.
constexpr u32 TABLE = 0x7e0000, RECORD = 0x7e4000, VALUE2000 = 0x7e4200, RES = 0x7e4300;
constexpr u32 WORLD = 0x7e6000, ITEMS = 0x7e6100, ITEM = 0x7e6200, MAT = 0x7e6400;
// GRID has 0x100 bytes before POINTS and also holds its header at +0x40 and its cells at +0x80, so
// a larger grid soon runs into POINTS.
constexpr u32 BINDING = 0x7e6500, MEMBER = 0x7e6520, LIST = 0x7e6540, GRID = 0x7e6600;
constexpr u32 POINTS = 0x7e6700, LOBJ_RECORD = 0x7e6800, NODE = 0x7e6900, BODY = 0x7e6a00;
constexpr u32 BODY_LINK = 0x7e6b80, ATTACK = 0x7e6c00;

using Registration = St2Test;

// The entries run as one long scenario on shared guest state, not as independent cases: many start
// from what an earlier one left behind, so moving, adding or removing one can change what later
// checks see.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  setup(NATIVES, 0x165ac0);
  handle_registry_startup(ctx);
  vu1draw_m_init(ctx);
  put_f32(FRAME_TIME_STEP, 0.5f);
  // The hash is read from the loaded image instead of being written out, so the row keeps matching
  // class 0 if the image's class changes.
  put_words(startup::CLASS_CREATE_TABLE, {0, get_u32(img.classes[0] + SCLASS_NATIVE_HASH), 0});
  put_u32(startup::CLASS_CREATE_JUMP_TABLE, 0x1a16d4);
  // Slot s of both tables points at the recorder at the same offset, 4 * s, so a call through slot
  // 3 (offset 12) is recorded as that slot.
  for (u32 s = 0; s < 8; ++s) put_u32(XBIND_VT + 4 * s, natives_test::FN_OPS + 4 * s);
  for (u32 s = 0; s < 32; ++s) put_u32(XNODE_VT + 4 * s, natives_test::FN_OPS + 4 * s);
  // The two pools' operation tables are filled in before the pools are constructed and created
  // from them.
  put_words(VOLUME_POOL_TABLE + 8, {0x143d50, 0x143d90});
  put_words(UPDSUB_TABLE + 8, {0x144a20, 0x144ac0});
  put_u32(UPDSUB_TABLE + REGISTRY_SLOT_RESET, 0x144b70);
  pool272_construct(ctx, VOLUME_POOL);
  pool272_create(ctx, VOLUME_POOL, 2);
  pool188_construct(ctx, UPDSUB_POOL);
  pool188_create(ctx, UPDSUB_POOL, 2);
  put_words(RECORD + WREC_BLADE1, {F(0), F(0), F(0), F(0), F(2), F(0)});
  put_u32(RECORD + WREC_EFFECTS, 1);
  put_u32(VALUE2000 + ST14_RESOURCE_WORD, RES);
  res_prepared_mark(RES);  // stands for a draw resource the directory prepared
  // This is the radius that 0x165ea0 must find. Keys 4 and 8 select the record at RECORDS + 0x200,
  // its item 2000 leads to VALUE2000, the resource word there leads to RES, and ST14_RADIUS must
  // then be 3.0.
  put_f32(RES + 72, 3.0f);
  const u32 grid_header = GRID + 0x40, cells = GRID + 0x80;
  put_u32(GRID + VTG_HEADER, grid_header);
  put_u32(GRID + VTG_CELLS, cells);
  // One row and one column is a grid with only its header cell. That is enough for a list 3 node
  // to be built, while a row count of 0 builds none.
  put_words(grid_header + VTG_ROWS, {1, 1});
  // Record (0, 3) feeds the value tables through its grid 403, (4, 7) has no items and serves
  // where only the choice of record is checked, and (4, 8) carries the resource. Their order here
  // is already the sorted one.
  keyed3({keyrec(RECORDS, 0, 3, {{403, GRID}}), keyrec(RECORDS + 0x100, 4, 7, {}),
          keyrec(RECORDS + 0x200, 4, 8, {{2000, VALUE2000}})});
  put_u32(WORLD_DATA_WORD, WORLD);
  // The count must agree with the pointers stored at ITEMS, which is one.
  put_u32(WORLD + WD_ITEM_COUNT, 1);
  put_u32(WORLD + WD_ITEMS, ITEMS);
  put_u32(ITEMS, ITEM);
  // The item's collision root holds a still sphere body of object 3 reaching every sweep; the
  // sweeps' hits show in the messages it receives.
  put_u32(ITEM + WI_COLL_ROOT, NODE);
  put_words(BODY_LINK, {0, BODY, 0, 0});
  put_u32(NODE + CN_BODY_HEAD, BODY_LINK);
  put_u32(NODE + CN_BODY_COUNT, 1);
  // The owner is what makes a hit visible: the hits lambda counts only messages received by
  // obj(3).
  put_u32(BODY + CB_OWNER, obj(3));
  put_u32(BODY + CB_KIND, SHAPE_SPHERE);
  put_u32(BODY + CB_MASK, 1);
  put_u8(BODY + CB_STATIC, 1);
  put_vec4(BODY + CB_CENTRE, {0, 0, 0, 1});
  // Bound and radius are both 100 around the origin. The piece's later position (5, 6, 7) is only
  // about 10.5 away, the root of 25 + 36 + 49, so it lies well inside.
  put_f32(BODY + CB_BOUND, 100.0f);
  put_f32(BODY + CB_SPHERE_RADIUS, 100.0f);
  // The count runs over everything recorded so far and is not reset between entries, so the first
  // sweep expects 1 and the second expects 2.
  auto hits = [this] {
    u32 n = 0;
    for (const auto& o : ops) n += o.object == obj(3) && o.slot == ST14_RECEIVE_SLOT ? 1 : 0;
    return n;
  };

  // The numbers given here come back in the slot table checks: lobj's 3 changes make 0x1654c0
  // answer lobj + 3, and other's index 3 is the tag expected after 0x165200.
  const u32 lobj = large(0, 3), ctl = controlled(1, 2), other = controlled(2, 3);
  put_u32(lobj + ST2_LOBJ_ATTACK, ATTACK);  // its hits are sent
  const u32 inst = img.instances[natives_test::INSTANCE_COUNT];
  // Identity axes with the translation in the last row. The fourth row starts at byte 48, so the
  // check of ST14_PREV_MATRIX + 48 reads the x of 5.
  put_mat4(MAT, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
  // Results handed from one entry to later ones. The lambdas capture them by reference, so block,
  // p and q have useful values only after 0x165a60, 0x165dd0 and 0x168cd0 have run.
  u32 v0 = 0, block = 0, p = 0, q = 0;
  // Calls a guest address as the game would: the first four words go in a0 to a3, the next four in
  // t0 to t3, and the float in f12. For 0x166de0, with five words, the last one lands in t0.
  auto inv = [this](u32 at, std::vector<u32> args, f32 f = 0.0f) {
    // All eight registers are written, with 0 for arguments not given, so no value from the
    // previous call reaches this one.
    for (u32 i = 0; i < 8; ++i)
      reg_set_u32(ctx, i < 4 ? R_A0 + i : R_T0 + i - 4, i < args.size() ? args[i] : 0);
    ctx.fpr[12].f = f;
    ps2_call(ctx, at);
    return reg_u32(ctx, R_V0);
  };
  // The address here serves only the failure message. The call uses the address written inside
  // run, so both must be changed together.
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // Counters show how the order matters. ST14_ACTIVATIONS is 1 after 0x166470, the st14_activate
  // before the 0x1674b0 sweep makes it 2, and the bound member call through 0x1678c0 makes it the
  // 3 that is checked. An extra activation in between would break that last check.
  const std::vector<Entry> entries = {
      // slot table
      {0x1650c0, [&] { v0 = inv(0x1650c0, {TABLE}); },
       [&] { return v0 == TABLE && get_u32(TABLE + SLOT8_TAG) == 0xffffffffu; }},
      {0x1650f0, [&] { put_f32(TABLE, 5.0f); inv(0x1650f0, {TABLE}); },
       [&] { return get_f32(TABLE) == 0.0f; }},
      {0x1654c0, [&] { v0 = inv(0x1654c0, {TABLE, lobj}); }, [&] { return v0 == lobj + 3; }},
      {0x165200, [&] { put_f32(TABLE, 1.0f); inv(0x165200, {TABLE, other}); },
       [&] { return get_u32(TABLE + SLOT8_KEY) == other && get_u32(TABLE + SLOT8_TAG) == 3; }},
      {0x165180, [&] { v0 = inv(0x165180, {TABLE, other}); }, [&] { return v0 == 0; }},
      {0x165380, [&] { v0 = inv(0x165380, {TABLE, ctl}); }, [&] { return v0 == 1; }},
      {0x165570, [&] { v0 = inv(0x165570, {TABLE}); }, [&] { return v0 == 3; }},
      // weapon piece pool
      {0x165a60, [&] { v0 = inv(0x165a60, {}); block = get_u32(WPOOL_BLOCK); },
       [&] { return v0 == 1 && block != 0; }},
      {0x165b00, [&] { put_u32(WPOOL_FREE, 0); inv(0x165b00, {}); },
       [&] { return get_u32(WPOOL_FREE) == WPOOL_CELLS; }},
      {0x165b50, [&] { v0 = inv(0x165b50, {inst}); }, [&] { return v0 == block; }},
      {0x165c40, [&] { inv(0x165c40, {block}); }, [&] { return get_u32(WPOOL_USED) == 0; }},
      {0x165d10, [&] { native_args({F(1), F(2), F(3), 0, 0, 0, 4}); inv(0x165d10, {inst}); },
       [&] { return get_u32(WPOOL_USED) == block; }},
      {0x165da0, [&] { native_args({none_ref()}); inv(0x165da0, {}); },
       [&] { return get_u32(WPOOL_USED) == 0; }},
      {0x165ac0, [&] { inv(0x165ac0, {}); },
       [&] { return get_u32(img.native_cells[0]) == WPOOL_NATIVE_TAKE; }},
      // weapon piece
      {0x165dd0, [&] { p = inv(0x165dd0, {PIECES}); put_u32(p + ST14_RECORD, RECORD); },
       [&] { return p == PIECES && get_u32(p + GOBJ_VTABLE) == ST14_VTABLE; }},
      {0x165ea0, [&] { inv(0x165ea0, {p, 4, 8}); },
       [&] { return get_u32(p + ST14_ENTRY) == RECORDS + 0x200 && get_f32(p + ST14_RADIUS) == 3.0f; }},
      {0x1662a0, [&] { inv(0x1662a0, {p, RECORDS + 0x100}); },
       [&] { return get_u32(p + ST14_ENTRY) == RECORDS + 0x100; }},
      {0x166020, [&] { inv(0x166020, {p}); },
       [&] { return get_u8(p + SCRIPTABLE_ENABLED) == 1 && get_u32(p + ST14_VOLUME) != 0; }},
      {0x1666f0, [&] { put_u32(p + GOBJ_PROPERTY, 6); inv(0x1666f0, {p, MAT}); },
       [&] { return get_u32(get_u32(p + ST14_VOLUME) + ST14_VOL_ITEM) == 6; }},
      {0x166d80, [&] { put_u32(p + GOBJ_PROPERTY, 8); inv(0x166d80, {p}, 0.5f); },
       [&] { return get_u32(get_u32(p + ST14_VOLUME) + ST14_VOL_ITEM) == 8; }},
      {0x1662f0, [&] { put_u32(p + ST14_EFFECT_A, 5); inv(0x1662f0, {p, 1}); },
       [&] { return get_u32(p + ST14_EFFECT_SHOWN) == 5 && get_u32(p + ST14_EFFECT_HANDLE) != 0; }},
      {0x166180, [&] { inv(0x166180, {p}); },
       [&] { return get_u8(p + SCRIPTABLE_ENABLED) == 0 && get_u32(p + ST14_VOLUME) == 0; }},
      {0x166240, [&] { inv(0x166240, {p, lobj, 2}); },
       [&] { return get_u32(p + ST14_OWNER) == lobj && get_u32(p + ST14_ATTACH) == 2; }},
      {0x166470, [&] { inv(0x166470, {p}); }, [&] { return get_u32(p + ST14_ACTIVATIONS) == 1; }},
      {0x1664d0, [&] { inv(0x1664d0, {p}); }, [&] { return get_u32(p + ST14_DEACTIVATE_COUNT) == 3; }},
      {0x166490, [&] { put_u32(lobj + ST2_LOBJ_COMPONENT, LIST); inv(0x166490, {p}); },
       [&] { return get_u8(p + ST14_ACTIVE) == 0; }},
      {0x1664e0, [&] { inv(0x1664e0, {p}); }, [&] { return s32(get_u32(p + ST14_TRAIL_SLOT)) >= 0; }},
      {0x167780, [&] { put_f32(p + ST14_TRAIL_TIME, 1.0f); inv(0x167780, {p}, 0.5f); },
       [&] { return get_f32(p + ST14_TRAIL_TIME) == 0.0f; }},
      {0x166670, [&] { inv(0x166670, {p}); }, [&] { return s32(get_u32(p + ST14_TRAIL_SLOT)) == -1; }},
      {0x1666c0, [&] { inv(0x1666c0, {p}); }, [&] { return get_u32(p + ST14_TRAIL_STOP_COUNT) == 3; }},
      {0x1666d0, [&] { inv(0x1666d0, {p, 2}); }, [&] { return get_u32(p + ST14_LEVEL) == 2; }},
      {0x1666e0, [&] { inv(0x1666e0, {p, 9}); }, [&] { return get_u32(p + ST14_WORD576) == 9; }},
      {0x166d50, [&] { put_mat4(p + GOBJ_MATRIX, get_mat4(MAT)); inv(0x166d50, {p}); },
       [&] { return get_f32(p + ST14_PREV_MATRIX + 48) == 5.0f; }},
      {0x1674b0, [&] { st14_activate(ctx, p); inv(0x1674b0, {p}); },
       [&] { return hits() == 1; }},
      {0x166de0, [&] { inv(0x166de0, {p, POINTS, POINTS, POINTS, POINTS}, 1.0f); },
       [&] { return hits() == 2; }},
      {0x166a90, [&] {
         // The earlier 0x166180 left the piece without a volume, so one is taken straight from the
         // pool. The 0x166730 entry further down must clear it again.
         const u32 v = pool272_take(ctx, VOLUME_POOL);
         put_u32(p + ST14_VOLUME, v);
         // A recognisable non-zero word: this entry must copy it into the item, and the next one,
         // given an empty list, must bring it back to 0.
         put_u32(p + ST14_LIGHTS, 0x44);
         inv(0x166a90, {p, 2, 0});
       },
       [&] { return get_u32(p + ST14_ITEM + 96) == 0x44; }},
      {0x166ca0, [&] { put_u32(LIST, 0); inv(0x166ca0, {p, LIST}); },
       [&] { return get_u32(p + ST14_LIGHTS) == 0; }},
      {0x166730, [&] { inv(0x166730, {p}); }, [&] { return get_u32(p + ST14_VOLUME) == 0; }},
      {0x1667a0, [&] { native_args({4, 7}); inv(0x1667a0, {p}); },
       [&] { return get_u32(p + ST14_ENTRY) == RECORDS + 0x100; }},
      {0x1667e0, [&] { native_args({0}); inv(0x1667e0, {p}); },
       [&] { return get_u32(p + ST14_RECORD) == 0; }},
      {0x166830, [&] { v0 = get_u32(script_test::HEAP_FREE_WORD); inv(0x166830, {}); },
       [&] { return get_u32(script_test::HEAP_FREE_WORD) == v0 - 4 * SBIND_BYTES; }},
      {0x1678a0, [&] { put_words(MEMBER, {0, 0xffffffff, 0x166470}); inv(0x1678a0, {BINDING, MEMBER}); },
       [&] { return get_u32(BINDING + SBIND_MEMBER + 8) == 0x166470; }},
      {0x1678c0, [&] { inv(0x1678c0, {BINDING, p}); },
       [&] { return get_u32(p + ST14_ACTIVATIONS) == 3; }},
      {0x167890, [&] { reg_set_u32(ctx, R_V0, 5); v0 = inv(0x167890, {}); }, [&] { return v0 == 0; }},
      // value tables
      {0x169330, [&] { inv(0x169330, {RECORDS, 3}); },
       [&] { return get_u32(VALTAB_HEADS + 12) != 0; }},
      {0x1692d0, [&] { put_u32(VALTAB_HEADS + 12, 0); v0 = inv(0x1692d0, {RECORDS}); },
       [&] { return v0 == 1 && get_u32(VALTAB_HEADS + 12) != 0; }},
      {0x169920, [&] {
         // The id 3 equals the second key of record (0, 3), which becomes the node's id. The
         // search of list 3 must therefore return the node that 0x1692d0 has just put at
         // VALTAB_HEADS + 12.
         put_u32(lobj + VALTAB_OBJECT_RECORD, LOBJ_RECORD);
         put_u32(LOBJ_RECORD + VALTAB_RECORD_ID, 3);
         v0 = inv(0x169920, {lobj, 3});
       },
       [&] { return v0 == get_u32(VALTAB_HEADS + 12); }},
      // large-object lists
      {0x1690a0, [&] { inv(0x1690a0, {lobj}); }, [&] { return get_u32(LOBJL_ENABLED_HEAD) == lobj; }},
      {0x169140, [&] { inv(0x169140, {lobj}); }, [&] { return get_u32(LOBJL_ENABLED_HEAD) == 0; }},
      {0x1690e0,
       [&] {
         // The list is emptied and lobj pushed first, so that its absence afterwards is the work
         // of 0x1690e0 and not of a list that never held it.
         put_u32(ctl + CO_CAND_LIST0, 0);
         cand_list_push(ctx, ctl + CO_CAND_LIST0, lobj, 0);
         inv(0x1690e0, {ctl, lobj});
       },
       [&] { return cand_list_contains(ctx, ctl + CO_CAND_LIST0, lobj) == 0; }},
      {0x169210, [&] { inv(0x169210, {lobj}); }, [&] { return get_u32(LOBJL_NEAR_HEAD) == lobj; }},
      {0x169250, [&] { inv(0x169250, {lobj}); }, [&] { return get_u32(LOBJL_NEAR_HEAD) == 0; }},
      // spawn table
      {0x1686f0, [&] { v0 = inv(0x1686f0, {2880, 1, 3, 1}); },
       [&] { return v0 == 1 && get_u32(SPAWNT_FREE) == 4; }},
      {0x168860, [&] { inv(0x168860, {}); },
       [&] { return get_u32(img.native_cells[2]) == SPAWNT_NATIVE_SPAWN; }},
      {0x168b60, [&] { inv(0x168b60, {inst}); },
       [&] { return get_u32(SPAWNT_BUILDING) == get_u32(SPAWNT_OBJECTS); }},
      {0x168cd0, [&] { q = inv(0x168cd0, {}); },
       [&] { return q == get_u32(SPAWNT_OBJECTS) && get_u32(SPAWNT_LIVE) == 1; }},
      {0x168f50, [&] { v0 = inv(0x168f50, {q}); }, [&] { return v0 == 1; }},
      {0x169000, [&] { native_args({none_ref()}); inv(0x169000, {}); },
       [&] { return get_u8(get_u32(SPAWNT_ENTRIES) + STE_REMOVE) == 1; }},
      {0x168e60, [&] { inv(0x168e60, {q}); },
       [&] { return get_u8(get_u32(SPAWNT_ENTRIES) + STE_FREE) == 1; }},
      {0x168910, [&] { inv(0x168910, {}, 0.5f); },
       [&] { return get_u32(get_u32(SPAWNT_ENTRIES) + STE_OBJECT) == 0; }},
      {0x168e30, [&] { v0 = inv(0x168e30, {inst}); }, [&] { return v0 == q + 2880; }},
      {0x169070, [&] { native_args({none_ref()}); inv(0x169070, {}); },
       [&] { return get_u32(SPAWNT_LIVE) == 0; }},
      {0x168fb0, [&] { v0 = inv(0x168fb0, {img.instances[1]}); }, [&] { return v0 == obj(1); }},
      {0x1688b0, [&] { inv(0x1688b0, {}); }, [&] { return get_u32(SPAWNT_SERIAL) == 0; }},
  };
  // Each check runs right after its own entry, because later entries overwrite the same words. A
  // failed check does not stop the loop, so one broken entry may bring failures in those that
  // build on it; look at the first address reported.
  for (const Entry& e : entries) {
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
  // the float operations of the weapon piece and the large object: 1.0 in f0 and its bits in v0
  for (u32 at : {0x167490u, 0x1674a0u, 0x17ace0u, 0x17acf0u, 0x17ad00u, 0x17ad20u}) {
    // f0 is cleared before each call, since otherwise the 1.0 left by the previous address would
    // satisfy the check.
    ctx.fpr[0].f = 0.0f;
    EXPECT_EQ(inv(at, {}), 0x3f800000u) << std::hex << at;
    EXPECT_EQ(ctx.fpr[0].f, 1.0f);
  }
}

}  // namespace registration_test
}  // namespace st2_test
