#include <cmath>
#include <string>

#include "runtime/host/diag.h"
#include "tests/guest/script_types_3/prop_types_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace props_test {
namespace world_prop_test {

using Props3World = Props3Test;

TEST_F(Props3World, BindTakesTheFirstInstanceOfTheNameHash) {
  world({{"crate", 3, 2, 0, {}, false}, {"crate", 4, 2, 0, {}, false}});
  for (u32 w = 0; w < ST35_BYTES; w += 4) put_u32(P35 + w, 0x5a5a5a5a);
  EXPECT_EQ(call<u32>(0x194860, P35), P35);
  EXPECT_EQ(s32(get_u32(P35 + ST35_POSE_FRAME)), -1);
  EXPECT_EQ(get_u8(P35 + ST35_SHOWN), 1u);
  put_string(NAME_AT, "crate");
  call<void>(0x1948f0, P35, NAME_AT, 1u, 0u, 1u, 0u);
  const u32 r = instance(0);
  EXPECT_EQ(get_u32(P35 + ST35_INSTANCE), r);
  EXPECT_EQ(get_f32(P35 + STB1_BOX_CENTRE), 1.0f);
  EXPECT_EQ(get_f32(P35 + STB1_BOX_CENTRE + 8), -1.0f);
  EXPECT_EQ(get_f32(P35 + STB1_BOX_HALF + 4), 2.0f);
  EXPECT_EQ(get_f32(P35 + STB1_RADIUS), std::sqrt(12.0f));
  EXPECT_EQ(get_u8(P35 + STB1_BYTE420), 1u);
  ASSERT_EQ(ops_at(GOBJ_SLOT_SET_MATRIX).size(), 1u);  // the placement matrix
  EXPECT_EQ(ops_at(GOBJ_SLOT_SET_MATRIX)[0].a[0], r);
  EXPECT_EQ(get_u32(P35 + ST35_PART_COUNT), 2u);
  const u32 locals = get_u32(P35 + ST35_LOCALS);
  EXPECT_EQ(locals % 16, 0u);
  EXPECT_EQ(get_f32(locals + 64 + 20), 1.0f);  // identity
  EXPECT_EQ(get_u32(P35 + GOBJ_PROPERTY), 3u);
  EXPECT_TRUE(in_chain(P35, 3));
  const u32 player = get_u32(P35 + ST35_PLAYER);
  ASSERT_NE(player, 0u);
  EXPECT_EQ(get_u32(player + ANIM_OWNER), P35);
  EXPECT_EQ(get_u32(player + ANIM_WORLD_REC), r);
  const u32 part0 = get_u32(P35 + ST35_PARTS);
  ASSERT_NE(part0, 0u);
  EXPECT_EQ(get_u32(part0 + GO208_BYTES + GOBJ_VTABLE), GO208_VTABLE);
  EXPECT_EQ(get_u32(part0 + GO208_BYTES + GOBJ_DESCRIPTOR), GO208_CLASS);
  EXPECT_EQ(call<s32>(0x1969a0, P35), 2);
}

// The world's model record says how many parts the prop has: a count whose matrices and part
// objects would pass guest memory (or a negative one) leaves the prop without parts, with one
// line, and the frame steps that walk the parts walk none; a count that fits binds as ever.
TEST_F(Props3World, APartCountPastGuestMemoryLeavesThePropWithoutParts) {
  const struct {
    u32 parts;
    bool refused;
  } cases[] = {{0x04000001, true}, {0x80000000, true}, {RAM_SIZE / GO208_BYTES + 1, true},
               {3, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.parts);
    world({{"crate", 0, 3, 0, {}, false}});
    put_u32(MODELS + WMODEL_PARTS, k.parts);
    testing::internal::CaptureStderr();
    bound35("crate", 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("[st35] world prop at 00752000: ") != std::string::npos, k.refused) << err;
    EXPECT_EQ(get_u32(P35 + ST35_PART_COUNT), k.refused ? 0u : k.parts);
    EXPECT_EQ(get_u32(P35 + ST35_INSTANCE), instance(0)) << "bound all the same";
    call<void>(0x195890, P35, 0u, 0u);  // the draw poses each part into its matrix
    call<void>(0x196ba0, P35);          // the restart gives each part the identity
    if (!k.refused) {
      const u32 locals = get_u32(P35 + ST35_LOCALS);
      ASSERT_NE(locals, 0u);
      EXPECT_EQ(get_f32(locals + 2 * 64 + 40), 1.0f);  // the last part's identity
    }
  }
}

// The heap refuses the part matrices (the engine heap is full): the prop binds without parts, with
// one line, and its draw, restart and update walk none; nothing is written through the arrays the
// heap did not give, from guest address 0 on.
TEST_F(Props3World, APropWhosePartMatricesTheHeapRefusesDrawsNothing) {
  constexpr u32 LOW = 0x400;
  world({{"crate", 0, 3, 0, {}, false}});
  st35_ctor(ctx, P35);
  for (u32 a = 0; a < LOW; a += 4) put_u32(a, 0x5a5a5a5a);
  heap_full();
  put_string(NAME_AT, "crate");
  testing::internal::CaptureStderr();
  st35_bind_by_name(ctx, P35, NAME_AT, 1, 0, 1, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[st35] world prop at 00752000: no room for the matrices of 3 parts; it has none\n");
  EXPECT_EQ(get_u32(P35 + ST35_INSTANCE), instance(0)) << "bound all the same";
  EXPECT_EQ(get_u32(P35 + ST35_PART_COUNT), 0u);
  EXPECT_EQ(get_u32(P35 + ST35_LOCALS), 0u);
  EXPECT_EQ(get_u32(P35 + ST35_DRAWS), 0u);
  EXPECT_EQ(get_u32(P35 + ST35_PARTS), 0u);
  call<void>(0x195890, P35, 0u, 0u);  // the draw
  call<void>(0x196ba0, P35);          // the restart
  call<void>(0x195a90, P35, 0.5f);    // the update
  for (u32 a = 0; a < LOW; a += 4) ASSERT_EQ(get_u32(a), 0x5a5a5a5au) << a;
}

struct PartObjectCase {
  s32 kind;
  u8 flag;
  bool made;
};

TEST_F(Props3World, PartObjectsFollowTheKindAndTheFlag) {
  world({{"crate", 0, 2, 0, {}, false}});
  const PartObjectCase cases[] = {{0, 1, false}, {1, 0, false}, {1, 1, true}, {2, 0, true}};
  for (const PartObjectCase& k : cases) {
    bound35("crate", k.kind, 0, k.flag);
    EXPECT_EQ(get_u32(P35 + ST35_PARTS) != 0, k.made) << k.kind << " " << int(k.flag);
  }
}

// An unmatched name leaves the object unbound but in the chain of its item; an instance of
// item -1 binds to item 0; a second bind keeps the object once in its chain and whole again.
TEST_F(Props3World, UnboundAndRepeatedBinds) {
  world({{"crate", -1, 1, 0, {}, false}});
  bound35("barrel", 1);
  EXPECT_EQ(get_u32(P35 + ST35_INSTANCE), 0u);
  EXPECT_EQ(get_u32(P35 + ST35_PLAYER), 0u);
  EXPECT_EQ(get_u32(P35 + ST35_LOCALS), 0u);
  EXPECT_TRUE(in_chain(P35, 0));
  put_u32(P35 + ST35_BROKEN, 1);
  put_u32(P35 + ST35_PIECES, 2);
  put_string(NAME_AT, "crate");
  st35_bind_by_name(ctx, P35, NAME_AT, 1, 0, 1, 0);
  EXPECT_EQ(get_u32(P35 + ST35_INSTANCE), instance(0));
  EXPECT_EQ(get_u32(P35 + GOBJ_PROPERTY), 0u);
  EXPECT_EQ(get_u32(PLST_HEADS), P35);
  EXPECT_EQ(get_u32(P35 + ST35_NEXT), 0u);  // not linked to itself
  EXPECT_EQ(get_u32(P35 + ST35_BROKEN), 0u);
  EXPECT_EQ(get_u32(P35 + ST35_PIECES), 0u);
  // reset clears the pending pose, not its segment, nor the binding
  put_words(P35 + ST35_POSE_FRAME, {5, 7});
  call<void>(0x194bf0, P35);
  EXPECT_EQ(s32(get_u32(P35 + ST35_POSE_FRAME)), -1);
  EXPECT_EQ(get_u32(P35 + ST35_POSE_SEGMENT), 7u);
  EXPECT_EQ(get_u32(P35 + ST35_INSTANCE), instance(0));
}

struct CollisionCase {
  const char* what;
  s32 kind;
  u8 parts, marked;
  std::vector<s32> meshes;
  std::vector<bool> part_body;  // empty: one body for the whole object
};

TEST_F(Props3World, ActivationMakesTheBodiesOfTheCollisionKind) {
  const CollisionCase cases[] = {
      {"whole box", 1, 0, 0, {}, {}},
      {"whole box, marked", 1, 0, 1, {}, {}},
      {"part boxes", 1, 1, 0, {}, {true, true}},
      {"part meshes where there is a mesh", 2, 0, 0, {5, 0}, {true, false}},
  };
  for (const CollisionCase& k : cases) {
    pools();
    listmod_reset(ctx);
    world({{"crate", 2, 2, 0, k.meshes, false}});
    bound35("crate", k.kind, 0, k.parts, k.marked);
    present(2, 1);
    call<void>(0x194c50, P35);  // enable: the item is present
    EXPECT_EQ(get_u8(P35 + ST35_ACTIVE), 1u) << k.what;
    EXPECT_EQ(get_u8(P35 + SCRIPTABLE_ENABLED), 1u) << k.what;
    const u32 flags = k.marked != 0 ? ST35_FLAGS_MARKED : ST35_FLAGS_PLAIN;
    if (k.part_body.empty()) {
      const u32 body = get_u32(P35 + STB1_BODY);
      ASSERT_NE(body, 0u) << k.what;
      EXPECT_EQ(get_u32(body + CB_MASK), flags) << k.what;
      EXPECT_EQ(get_f32(body + CB_OFFSET), 1.0f) << k.what;  // the local centre
      EXPECT_EQ(get_u32(body + CB_OWNER), P35) << k.what;
    } else {
      for (u32 p = 0; p < 2; ++p) {
        const u32 part = get_u32(P35 + ST35_PARTS) + GO208_BYTES * p;
        const u32 body = get_u32(part + GO208_BODY);
        EXPECT_EQ(body != 0, bool(k.part_body[p])) << k.what << p;
        if (body == 0) continue;
        EXPECT_EQ(get_u32(body + CB_OWNER), part) << k.what;
        EXPECT_EQ(get_u32(part + GO208_OWNER), P35) << k.what;
        EXPECT_EQ(get_u32(body + CB_MASK), flags) << k.what;
        if (k.kind == 1) {
          EXPECT_EQ(get_f32(body + CB_OFFSET), f32(p + 1)) << k.what;
        }
      }
    }
    // deactivation gives every body back
    call<void>(0x194c60, P35);
    EXPECT_EQ(get_u8(P35 + ST35_ACTIVE), 0u) << k.what;
    EXPECT_EQ(get_u32(P35 + STB1_BODY), 0u) << k.what;
    EXPECT_EQ(get_u8(P35 + SCRIPTABLE_ENABLED), 0u) << k.what;
  }
}

// A world prop's parts collide by their collision blocks only where the world holds a block and
// the triangles it counts: a block that counts 405,000 or 2^31 - 1 triangles but holds 2 (its
// triangles the last the world holds), one whose triangles word is 0 and one that lies past the
// world are refused with one line each, their parts getting no body, and no triangle is read
// outside the world (the test's watch over guest memory and the devices); a sound block gives
// its part's body the triangles' bounds. The frame's walks stay inside what the world holds.
TEST_F(Props3World, APartWhoseCollisionBlockPassesTheWorldHasNoBody) {
  constexpr u32 LAST_TWO = WORLD_END - 2 * CTRI_BYTES;
  const struct {
    const char* what;
    s32 count;
    u32 tris;  // 0: the part's own triangles
    u32 block;  // 0: the part's own block
    bool body;
  } cases[] = {
      {"sound", 2, 0, 0, true},
      {"405,000 triangles in a block of 2", 405000, LAST_TWO, 0, false},
      {"2^31 - 1 triangles in a block of 2", 0x7fffffff, LAST_TWO, 0, false},
      {"triangles at 0", 3, 0xffffffff, 0, false},
      {"a block past the world", 2, 0, RAM_SIZE - 8, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    pools();
    listmod_reset(ctx);
    world({{"crate", 2, 1, 0, {2}, false}});
    const u32 mesh = part_mesh(0, 0);
    put_u32(mesh + CTB_COUNT, u32(k.count));
    if (k.tris != 0) put_u32(mesh + CTB_TRIS, k.tris == 0xffffffff ? 0 : k.tris);
    if (k.block != 0) {
      put_u32(PART_ENTRIES + MPART_MESH, k.block);
      put_words(k.block, {2, 0});  // its count in memory, its triangles past it
    }
    bound35("crate", ST35_COLL_MESH);
    present(2, 1);
    testing::internal::CaptureStderr();
    call<void>(0x194c50, P35);  // enable: the item is present
    const std::string err = testing::internal::GetCapturedStderr();
    const u32 body = get_u32(get_u32(P35 + ST35_PARTS) + GO208_BODY);
    EXPECT_EQ(body != 0, k.body);
    char line[160];
    std::snprintf(line, sizeof line,
                  "[st35] world prop at %08x: the world does not hold part 0's collision block "
                  "at %08x of %d triangles; the part has no body\n",
                  P35, k.block != 0 ? k.block : mesh, k.block != 0 ? 0 : k.count);
    EXPECT_EQ(err, k.body ? "" : line);
    if (k.body) {
      // Vertices (0, 1, 1), (1, 0, 0), (0, 0, 2): the farthest 2 from the origin.
      EXPECT_EQ(get_u32(body + CB_KIND), 5u);
      EXPECT_EQ(get_f32(body + CB_BOUND), 2.0f);
    }
    call<void>(0x194c60, P35);
  }
}

// The part table a world model record names (+16) and the entries it names are followed only
// where the world holds them: a table word naming the last bytes of guest memory, a table whose
// entries pass the world, and an instance naming a model record the world does not have give
// the prop no parts (one line), and no part entry is read; activation, drawing and the pose walk
// none. While the world no longer holds its parts' entries (a streamed override gone), a prop's
// parts stand where their local matrices put them.
TEST_F(Props3World, APartTableTheWorldDoesNotHoldGivesThePropNoParts) {
  const struct {
    const char* what;
    u32 table, entries;  // 0: as planted
    s32 model;           // -1: as planted
    const char* line;
    bool animator;  // the prop's animator (its set the same model record) is made
  } cases[] = {
      {"a table at the end of guest memory", RAM_SIZE - 4, 0, -1,
       "the world does not hold the 3 part entries its model's part table (01fffffc) names; it "
       "has none",
       true},
      {"entries past the world", 0, WORLD_END - MPART_BYTES, -1,
       "the world does not hold the 3 part entries its model's part table (00742400) names; it "
       "has none",
       true},
      {"a model record past the world's", 0, 0, 1000,
       "its instance names model record 1000 of the world's 1; it has no parts", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    pools();
    listmod_reset(ctx);
    world({{"crate", 2, 3, 0, {2, 2, 2}, false}});
    if (k.table != 0) put_u32(MODELS + WMODEL_PART_TABLE, k.table);
    if (k.entries != 0) put_u32(PART_TABLES + WPARTTAB_ENTRIES, k.entries);
    if (k.model >= 0) put_u32(instance(0) + WINST_MODEL_INDEX, u32(k.model));
    testing::internal::CaptureStderr();
    bound35("crate", ST35_COLL_MESH);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string no_animator =
        "[st35] world prop at 00752000: its animation source 0 names no instance of the world's 1 "
        "with a model record; it has no animator\n";
    EXPECT_EQ(err, "[st35] world prop at 00752000: " + std::string(k.line) + "\n" +
                       (k.animator ? "" : no_animator));
    EXPECT_EQ(get_u32(P35 + ST35_PLAYER) != 0, k.animator);
    EXPECT_EQ(get_u32(P35 + ST35_PART_COUNT), 0u);
    EXPECT_EQ(call<s32>(0x1969a0, P35), k.model >= 0 ? 0 : 3) << "the record's count";
    present(2, 1);
    call<void>(0x194c50, P35);
    call<void>(0x195890, P35, 0u, 0u);  // the draw
    call<void>(0x194c60, P35);
  }
  // Bound with its parts, then the table word names what the world does not hold: each part's
  // world matrix is its local matrix carried by the prop's.
  world({{"crate", 2, 2, 0, {}, false}});
  bound35("crate", ST35_COLL_BOX);
  ASSERT_EQ(get_u32(P35 + ST35_PART_COUNT), 2u);
  put_mat4(P35 + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  constexpr u32 OUT = 0x76b000;
  call<void>(0x195890, P35, 0u, 0u);
  const u32 draws = get_u32(P35 + ST35_DRAWS);
  EXPECT_EQ(get_f32(draws + 64 + 48), 11.0f) << "part 1 at (1, 0, 0) in the prop at (10, 0, 0)";
  put_u32(MODELS + WMODEL_PART_TABLE, RAM_SIZE - 4);
  EXPECT_EQ(st35_part_entry(ctx, P35, 1), 0u);
  st35_part_world(ctx, P35, 1, OUT);
  EXPECT_EQ(get_f32(OUT + 48), 10.0f);
}

// A prop's animator reads the instance its animation source names and that instance's model
// record as its set: a source past the world's instances or negative, or naming an instance
// whose model record the world does not have, gives the prop no animator (one line), and its
// playback, poses and update read no records; a source the world holds makes one on them.
TEST_F(Props3World, AnAnimationSourceTheWorldDoesNotHoldGivesNoAnimator) {
  const struct {
    const char* what;
    s32 source;
    u32 model_of_1;  // the second instance's model record
    bool animator;
  } cases[] = {{"the prop's own instance", 0, 1, true},
               {"the second instance", 1, 1, true},
               {"past the world's two instances", 2, 1, false},
               {"negative", -1, 1, false},
               {"an instance of a model record past the world's", 1, 7, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    world({{"crate", 0, 1, 2, {}, false}, {"barrel", 0, 1, 2, {}, false}});
    put_u32(instance(0) + WINST_ANIM_SOURCE, u32(k.source));
    put_u32(instance(1) + WINST_MODEL_INDEX, k.model_of_1);
    const u64 reached = test::null_page_reached();
    testing::internal::CaptureStderr();
    bound35("crate", 0);
    const std::string err = testing::internal::GetCapturedStderr();
    const u32 player = get_u32(P35 + ST35_PLAYER);
    EXPECT_EQ(player != 0, k.animator);
    if (k.animator) {
      EXPECT_EQ(get_u32(player + ANIM_WORLD_REC), instance(u32(k.source)));
      EXPECT_EQ(get_u32(player + ANIM_SET), MODELS + 24 * (k.source == 0 ? 0 : k.model_of_1));
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_EQ(err, "[st35] world prop at 00752000: its animation source " +
                       std::to_string(k.source) +
                       " names no instance of the world's 2 with a model record; it has no "
                       "animator\n");
    call<void>(0x195480, P35, 1u, 0, 0u, 0u, 0, 0.0f);  // playback
    call<void>(0x195700, P35, 1u);                     // the pose at a segment's end
    present(0, 1);
    call<void>(0x194c50, P35);
    call<void>(0x195a90, P35, 0.5f);  // the update
    call<void>(0x194c60, P35);
    EXPECT_EQ(test::null_page_reached(), reached);
  }
}

// A part's list of attachment items is attached at activation only where the world holds the
// list and the items it counts: a list whose two items lie in the world attaches both, one whose
// count of 0x7fffffff items passes the world, or that lies past it, attaches none (one line), and
// no item is read outside the world.
TEST_F(Props3World, APartsAttachmentsPassingTheWorldAreNotAttached) {
  constexpr u32 LIST = TRIANGLES + 0x2000, ITEMS = LIST + 16;
  const struct {
    const char* what;
    u32 list, count;
    u32 attached;
  } cases[] = {
      {"two items in the world", LIST, 2, 2},
      {"0x7fffffff items", LIST, 0x7fffffff, 0},
      {"a list past the world", RAM_SIZE - 12, 2, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    pools();
    listmod_reset(ctx);
    world({{"crate", 2, 1, 0, {}, false}});
    put_u32(PART_ENTRIES + MPART_ATTACH, k.list);
    put_words(k.list, {0, k.count, ITEMS});
    bound35("crate", 0);
    present(2, 1);
    testing::internal::CaptureStderr();
    call<void>(0x194c50, P35);  // enable: the item is present
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(PLST_ACTIVE_COUNT), k.attached);
    char line[160];
    std::snprintf(line, sizeof line,
                  "[st35] world prop at %08x: the world does not hold part 0's %u attachment items "
                  "(list at %08x); none are attached\n",
                  P35, k.list == LIST ? k.count : 0u, k.list);
    EXPECT_EQ(err, k.attached != 0 ? "" : line);
    call<void>(0x194c60, P35);
  }
}

// A prop bound again while active: what its activation made of the first binding goes with it
// (its part's body given back, the part's two attachment nodes off the prop list, the prop
// disabled, to be enabled again as after any bind), so a prop bound again to an instance of no
// parts places no node of the part it no longer has (the nodes were once placed from a
// local-matrix block of 0 bytes). Enabled again, it activates with what the new binding has.
TEST_F(Props3World, APropBoundAgainPlacesNoNodeOfAPartItNoLongerHas) {
  constexpr u32 LIST = TRIANGLES + 0x2000, ITEMS = LIST + 16, QUERY = 0x76d000;
  pools();
  listmod_reset(ctx);
  world({{"crate", 2, 1, 0, {}, false}, {"barrel", 2, 0, 0, {}, false}});
  put_u32(PART_ENTRIES + MPART_ATTACH, LIST);
  put_words(LIST, {0, 2, ITEMS});
  bound35("crate", ST35_COLL_BOX);
  present(2, 1);
  call<void>(0x194c50, P35);
  ASSERT_EQ(get_u32(PLST_ACTIVE_COUNT), 2u) << "the part's attachment nodes";
  const u32 part = get_u32(P35 + ST35_PARTS);
  ASSERT_NE(part, 0u);
  ASSERT_NE(get_u32(part + GO208_BODY), 0u) << "the part's body";
  put_string(NAME_AT, "barrel");
  st35_bind_by_name(ctx, P35, NAME_AT, ST35_COLL_BOX, 0, 1, 0);
  EXPECT_EQ(get_u32(P35 + ST35_INSTANCE), instance(1));
  EXPECT_EQ(get_u32(P35 + ST35_PART_COUNT), 0u);
  EXPECT_EQ(get_u32(PLST_ACTIVE_COUNT), 0u) << "no node of the first binding";
  EXPECT_EQ(get_u32(PLST_ACTIVE + PLST_LIST_HEAD), 0u);
  EXPECT_EQ(get_u32(part + GO208_BODY), 0u) << "its body given back";
  EXPECT_EQ(get_u8(P35 + SCRIPTABLE_ENABLED), 0u);
  for (u32 w = 0; w < CQ_BYTES; w += 4) put_u32(QUERY + w, 0);
  listmod_apply_vec(ctx, QUERY);
  EXPECT_EQ(get_u32(QUERY + CQ_HIT), 0u);
  call<void>(0x194c50, P35);
  EXPECT_EQ(get_u8(P35 + SCRIPTABLE_ENABLED), 1u) << "enabled again";
  EXPECT_EQ(get_u32(PLST_ACTIVE_COUNT), 0u) << "the barrel has no part to attach";
  call<void>(0x194c60, P35);
}

// The prop list: enabling with the item absent only records the wish; moving to a present item
// activates; moving to the same item changes nothing; the per-frame pass follows presence.
TEST_F(Props3World, ThePropListFollowsTheItemsPresence) {
  world({{"crate", 2, 1, 0, {}, false}});
  bound35("crate", 0);
  call<void>(0x194c50, P35);
  EXPECT_EQ(get_u8(P35 + ST35_ACTIVE), 1u);
  EXPECT_EQ(get_u8(P35 + SCRIPTABLE_ENABLED), 0u);
  present(5, 1);
  call<void>(0x1953e0, P35, 5u);
  EXPECT_EQ(get_u8(P35 + SCRIPTABLE_ENABLED), 1u);
  EXPECT_TRUE(in_chain(P35, 5));
  EXPECT_FALSE(in_chain(P35, 2));
  EXPECT_EQ(get_u32(P35 + GOBJ_PROPERTY), 5u);
  call<void>(0x1953e0, P35, 5u);  // same item: no new activation
  EXPECT_EQ(get_u8(P35 + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(listmod_item_present(ctx, -1), 1u);
  EXPECT_EQ(listmod_item_present(ctx, 2), 0u);
  // an item that goes away deactivates its chain at the next pass
  put_u32(WD + WD_ITEM_COUNT, 8);
  listmod_frame(ctx);
  EXPECT_EQ(get_u8(P35 + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u8(PLST_PRESENT + 5), 0u);
}

// Playback of a segment: outside the model's list nothing; without the loop flag once.
TEST_F(Props3World, PlaybackAndItsEndNotice) {
  world({{"crate", 0, 1, 2, {}, false}});
  bound35("crate", 0);
  const u32 player = get_u32(P35 + ST35_PLAYER);
  for (u32 s : {0xffffffffu, 2u}) {
    call<void>(0x195480, P35, s, 0, 0u, 0u, 0, 0.0f);
    EXPECT_EQ(s32(get_u32(player + ANIM_INDEX)), -1) << s;
  }
  call<void>(0x195480, P35, 1u, 0, 0u, 0u, 0, 0.0f);
  EXPECT_EQ(get_u32(player + ANIM_INDEX), 1u);
  EXPECT_EQ(get_u32(player + ANIM_MODE), 1u);
  call<void>(0x195480, P35, 0u, 0, 0u, 1u, 0, 0.0f);
  EXPECT_EQ(get_u32(player + ANIM_INDEX), 0u);
  EXPECT_EQ(get_u32(player + ANIM_MODE), 0u);
  // the end notice (kind 9, word 0) clears busy and waiting; another word changes nothing
  put_u8(P35 + ST35_BUSY, 1);
  put_u8(P35 + ST35_WAITING, 1);
  EXPECT_EQ(call<u32>(0x195820, P35, message(ST35_PLAY_NOTICE, {1})), 1u);
  EXPECT_EQ(get_u8(P35 + ST35_BUSY), 1u);
  EXPECT_EQ(call<u32>(0x195820, P35, message(ST35_PLAY_NOTICE, {0})), 1u);
  EXPECT_EQ(get_u8(P35 + ST35_BUSY), 0u);
  EXPECT_EQ(get_u8(P35 + ST35_WAITING), 0u);
  EXPECT_EQ(call<u32>(0x195820, P35, message(99, {})), 77u);  // the base's answer
}

// The model's segment table holds two segments at the end of the world; its count says more. A
// segment inside the count whose record lies past what the world holds is not played (one
// line): segment 2 (it was once played, a record the table does not hold) and, of a count of
// 800,000, segment 720,448 (its record past guest memory); the animator keeps the segment it
// plays. The poses at a segment's boundary take only segments the animator's set has where the
// world holds them: segment 2 and -1 (a script's numbers) are not posed (one line each).
TEST_F(Props3World, ASegmentPastTheTableIsNotPlayed) {
  constexpr u32 TABLE = WORLD_END - 2 * PSEG_BYTES;
  world({{"crate", 0, 1, 2, {}, false}});
  for (u32 k = 0; k < 2; ++k) {
    put_string(TABLE + PSEG_BYTES * k, "seg" + std::to_string(k));
    put_f32(TABLE + PSEG_BYTES * k + 32, 1000.0f * f32(k + 1));
  }
  put_u32(MODELS + WMODEL_SEGMENT_TABLE, TABLE);
  bound35("crate", 0);
  const u32 player = get_u32(P35 + ST35_PLAYER);
  ASSERT_NE(player, 0u);
  call<void>(0x195480, P35, 1u, 0, 0u, 0u, 0, 0.0f);
  ASSERT_EQ(get_u32(player + ANIM_INDEX), 1u) << "segment 1 played";
  for (const auto& [count, segment] : {std::pair<u32, u32>{3, 2}, {800000, 720448}}) {
    SCOPED_TRACE(segment);
    put_u32(MODELS + WMODEL_SEGMENTS, count);
    testing::internal::CaptureStderr();
    call<void>(0x195480, P35, segment, 0, 0u, 0u, 0, 0.0f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(player + ANIM_INDEX), 1u) << "still segment 1";
    EXPECT_EQ(get_u32(player + ANIM_ENTRY), TABLE + PSEG_BYTES);
    EXPECT_EQ(err, "[st35] world prop at 00752000: segment " + std::to_string(segment) +
                       " of its model's " + std::to_string(count) +
                       " lies past what the world holds; it is not played\n");
  }
  for (const s32 segment : {2, -1}) {
    SCOPED_TRACE(segment);
    put_u32(P35 + ST35_POSE_FRAME, 0xffffffff);
    testing::internal::CaptureStderr();
    call<void>(0x195700, P35, u32(segment));  // the pose at its end, the prop inactive
    call<void>(0x195790, P35, u32(segment));  // at its start
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s32(get_u32(P35 + ST35_POSE_FRAME)), -1) << "no pose recorded";
    const std::string line = "[st35] world prop at 00752000: its animation has no segment " +
                             std::to_string(segment) + " the world holds; none is posed\n";
    EXPECT_EQ(err, line + line);
  }
  call<void>(0x195700, P35, 1u);
  EXPECT_EQ(get_u32(P35 + ST35_POSE_FRAME), 2000u) << "segment 1's end";
}

// The destroyed operation: by the instance's break animation the object stays whole without
// bodies; otherwise it breaks into one piece per part; deactivation gives the pieces back and
// leaves it broken.
TEST_F(Props3World, BreakingByAnimationOrIntoPieces) {
  stb1_body_pool_init(ctx);
  task_pool();
  world({{"crate", 0, 2, 1, {}, true}, {"barrel", 0, 2, 0, {}, false}});
  present(0, 1);
  for (const char* name : {"crate", "barrel"}) {
    bound35(name, 1, 0, 0);
    put_u8(P35 + STB1_BREAKABLE, 1);
    call<void>(0x194c50, P35);
    ASSERT_NE(get_u32(P35 + STB1_BODY), 0u) << name;
    call<void>(0x196840, P35, 0u, 0.0f);
    EXPECT_EQ(get_u32(P35 + STB1_BODY), 0u) << name;
    if (std::string(name) == "crate") {
      EXPECT_EQ(get_u32(P35 + ST35_BROKEN), 0u);
      EXPECT_EQ(get_u32(get_u32(P35 + ST35_PLAYER) + ANIM_INDEX), 0u);
      EXPECT_EQ(get_u32(get_u32(P35 + ST35_PLAYER) + ANIM_MODE), 1u);
      call<void>(0x194c60, P35);
      continue;
    }
    EXPECT_EQ(get_u32(P35 + ST35_BROKEN), 1u);
    ASSERT_EQ(get_u32(P35 + ST35_PIECES), 2u);
    const u32 node = get_u32(P35 + ST35_PIECES_HEAD);
    EXPECT_EQ(get_f32(node + BNODE_HALF), 1.0f);  // part box 2 x 2 x 2
    EXPECT_EQ(get_f32(node + BNODE_RADIUS), std::sqrt(3.0f));
    EXPECT_EQ(get_f32(node + BNODE_CENTRE), 0.0f);
    const u32 free_before = get_u32(BNODE_FREE);
    call<void>(0x195190, P35);  // deactivation
    EXPECT_EQ(get_u32(BNODE_FREE), free_before + 2);
    EXPECT_EQ(get_u32(P35 + ST35_PIECES), 0u);
    EXPECT_EQ(get_u32(P35 + ST35_BROKEN), 1u);
    // restart makes it whole; its item is present, so it is active again
    put_u8(P35 + ST35_WAITING, 1);
    call<void>(0x196ba0, P35);
    EXPECT_EQ(get_u32(P35 + ST35_BROKEN), 0u);
    EXPECT_EQ(get_u8(P35 + ST35_WAITING), 0u);
    EXPECT_EQ(get_u8(P35 + SCRIPTABLE_ENABLED), 1u);
    EXPECT_NE(get_u32(P35 + STB1_BODY), 0u);
  }
}

// The instance's part set, which says whether the prop breaks by its animation, is read only
// where the world holds it: a set that lies outside the world's bytes (its last word in the world
// or past guest memory) breaks the prop into pieces, one line; the set's word was read there and
// steered the break by animation (or reached past RAM).
TEST_F(Props3World, APartSetTheWorldDoesNotHoldBreaksIntoPieces) {
  constexpr u32 STRAY = 0x76e000;  // a set that says "by animation", outside the world
  put_words(STRAY, {0, 0, 0, 1});
  for (u32 set : {STRAY, WORLD_END - 8, 0xfffffff0u}) {
    SCOPED_TRACE(testing::Message() << std::hex << set);
    stb1_body_pool_init(ctx);
    task_pool();
    world({{"crate", 0, 2, 1, {}, true}});
    put_u32(WORLD_END - 4, 1);
    present(0, 1);
    put_u32(instance(0) + WINST_PART_SET, set);
    bound35("crate", 1, 0, 0);
    put_u8(P35 + STB1_BREAKABLE, 1);
    call<void>(0x194c50, P35);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(0x196840, P35, 0u, 0.0f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("does not hold its part set"), std::string::npos) << err;
    EXPECT_EQ(get_u32(P35 + ST35_BROKEN), 1u);
    EXPECT_EQ(get_u32(P35 + ST35_PIECES), 2u);
    call<void>(0x194c60, P35);
  }
}

// A reset keeps a prop's binding but not its part arrays: broken afterwards, its model's two parts
// become pieces of no size that stand at the prop's own place, no local matrix read from the page
// at address 0 (which holds a pattern).
TEST_F(Props3World, AResetPropBreaksIntoPiecesAtItsOwnPlace) {
  stb1_body_pool_init(ctx);
  task_pool();
  world({{"barrel", 0, 2, 0, {}, false}});
  present(0, 1);
  bound35("barrel", 1, 0, 0);
  call<void>(0x194bf0, P35);  // the reset
  ASSERT_EQ(get_u32(P35 + ST35_LOCALS), 0u);
  put_u8(P35 + STB1_BREAKABLE, 1);
  call<void>(0x194c50, P35);
  ASSERT_EQ(get_u8(P35 + SCRIPTABLE_ENABLED), 1u);
  put_mat4(P35 + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  test::low_page_plant();
  const u64 reached = test::null_page_reached();
  call<void>(0x196840, P35, 0u, 0.0f);
  EXPECT_EQ(test::null_page_reached(), reached);
  EXPECT_EQ(get_u32(P35 + ST35_BROKEN), 1u);
  ASSERT_EQ(get_u32(P35 + ST35_PIECES), 2u);
  for (u32 node = get_u32(P35 + ST35_PIECES_HEAD); node != 0; node = get_u32(node + BNODE_NEXT)) {
    EXPECT_EQ(get_f32(node + BNODE_HALF), 0.0f);
    EXPECT_EQ(get_f32(node + BNODE_RADIUS), 0.0f);
    const u32 body = get_u32(node + BNODE_BODY);
    ASSERT_NE(body, 0u);
    EXPECT_EQ(get_f32(body + 96), 10.0f) << "at the prop's place";
  }
  call<void>(0x195190, P35);
}

// A damage area that reaches the whole-object body breaks the prop first.
TEST_F(Props3World, AreaDamageBreaksWhatItReaches) {
  stb1_body_pool_init(ctx);
  task_pool();
  world({{"barrel", 0, 2, 0, {}, false}});
  present(0, 1);
  for (f32 radius : {0.5f, 30.0f}) {
    bound35("barrel", 1, 0, 0);
    put_u8(P35 + STB1_BREAKABLE, 1);
    call<void>(0x194c50, P35);
    message(6, {SRC, 0, 0, 0, f32_bits(5.0f), 0, 0, 0, f32_bits(radius), ATTACK, 0, 2,
                f32_bits(1.0f)});
    call<void>(0x196240, P35, MSG);
    EXPECT_EQ(get_u32(P35 + ST35_BROKEN), radius > 1.0f ? 1u : 0u) << radius;
    call<void>(0x195190, P35);
  }
}

// A prop's animator poses its set's bones into the part matrices its prop hands the pose node,
// and no more than that array holds. A prop whose part table the world does not hold has no parts
// and no part matrices: its animator (its set the same model record, of three bones) plays and
// steps, posing no bone and writing none of its own record (the part matrices were once a block
// of 0 bytes where the heap then put the animator: the pose wrote over it, reached address 0 and
// called through it). The prop with its parts has each of its three part matrices posed.
TEST_F(Props3World, APropWithoutItsPartTablePosesNoBones) {
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "the part table held" : "the part entries past the world");
    pools();
    listmod_reset(ctx);
    world({{"crate", 2, 3, 2, {}, false}});
    if (!held) put_u32(PART_TABLES + WPARTTAB_ENTRIES, WORLD_END - MPART_BYTES);
    testing::internal::CaptureStderr();
    bound35("crate", 0);
    testing::internal::GetCapturedStderr();
    const u32 player = get_u32(P35 + ST35_PLAYER), locals = get_u32(P35 + ST35_LOCALS);
    ASSERT_NE(player, 0u) << "an animator";
    EXPECT_EQ(get_u32(P35 + ST35_PART_COUNT), held ? 3u : 0u);
    EXPECT_EQ(locals != 0, held) << "part matrices only for the parts";
    for (u32 w = 0; held && w < 3 * 64; w += 4) put_u32(locals + w, 0x5a5a5a5a);
    present(2, 1);
    call<void>(0x194c50, P35);  // enabled, the item present: activated
    std::vector<u32> record;
    for (u32 w = 0; w < ANIM_BYTES; w += 4) record.push_back(get_u32(player + w));
    call<void>(0x195480, P35, 0u, 0, 0u, 1u, 0, 0.0f);  // segment 0, looped
    ASSERT_EQ(get_u32(player + ANIM_STATE), ANIM_PLAYING);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) call<void>(0x195a90, P35, 0.25f);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_f32(player + ANIM_TIME), 0.75f) << "it stepped";
    for (u32 w : {ANIM_ROT_CURSORS, ANIM_POS_CURSORS, ANIM_WORLD_REC, ANIM_SET, ANIM_POSE_NODE,
                  ANIM_OWNER})
      EXPECT_EQ(get_u32(player + w), record[w / 4]) << "animator word +" << w;
    EXPECT_EQ(get_u32(player + ANIM_ENTRY), SEGMENTS) << "playing segment 0";
    for (u32 k = 0; held && k < 3; ++k)
      EXPECT_NE(get_u32(locals + 64 * k), 0x5a5a5a5au) << "part " << k << " posed";
    call<void>(0x194c60, P35);
  }
}

// The pose natives clear the waiting byte without resuming; the pose waits while inactive.
TEST_F(Props3World, PosesWaitForTheNextActivation) {
  world({{"crate", 0, 1, 2, {}, false}});
  bound35("crate", 0);
  put_u8(P35 + ST35_WAITING, 1);
  native_args({1});
  call<void>(0x196b20, P35);
  EXPECT_EQ(get_u8(P35 + ST35_WAITING), 0u);
  EXPECT_EQ(get_u32(P35 + ST35_POSE_SEGMENT), 1u);
  EXPECT_EQ(get_u32(P35 + ST35_POSE_FRAME), 2000u);  // the end of segment 1 in milliseconds
  native_args({1});
  call<void>(0x196b60, P35);
  EXPECT_EQ(get_u32(P35 + ST35_POSE_FRAME), 1000u);
  // set bounds on an inactive object changes only the local box
  put_vec4(0x76b000, {0, 0, 0, 1});
  put_vec4(0x76b010, {4, 2, 6, 1});
  call<void>(0x195520, P35, 0x76b000u, 0x76b010u);
  EXPECT_EQ(get_f32(P35 + STB1_BOX_CENTRE + 8), 3.0f);
  EXPECT_EQ(get_f32(P35 + STB1_BOX_HALF), 2.0f);
  EXPECT_EQ(get_f32(0x76b010), 4.0f);
}

}  // namespace world_prop_test
}  // namespace props_test
