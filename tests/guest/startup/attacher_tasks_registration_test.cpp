// Every function of the attachment pool, the trigger handlers, the volley and the task-pool tasks
// is reached through ps2_call at each of its guest entries, with a result that shows its own
// work.
#include <functional>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/tables/tables.h"
#include "guest/world/world_collision.h"
#include "tests/guest/startup/attacher_tasks_test.h"
#include "tests/support/pack_file_notes.h"

namespace startup_test {
namespace attacher_tasks_registration_cases {

// The rows place unrelated records at fixed offsets in this area, and later rows reuse some of
// them, so a new offset must be checked against the others.
constexpr u32 W = 0x650000;  // scratch record
constexpr u32 OBJ = 0x620000, CTRL = 0x630000;
constexpr u32 CTX = 0x670000, ARGS = 0x670100, CMD = 0x670200, INSTANCE = 0x671000;
constexpr u32 TUBE_OWNER = 0x672000, TUBE_DEF = 0x672100, VOLLEYS = 0x673000;

// The modules the entries reach as their start-ups leave them (heap, task pool, effect handles,
// sound manager, tube strands), the attachment classes' tables and a volley record (game data).
class AttacherTaskRegistration : public AttacherTasksTest {
 protected:
  // Builds the modules once for the whole chain of rows. Module set-up comes first, since the
  // records written after it point into, or are read by, those modules.
  void SetUp() override {
    AttacherTasksTest::SetUp();
    arena(0x40000);
    task_pool(1);
    // The task pool has this single record. A row that creates a task must therefore give it back
    // first, and can then expect to receive exactly `node`.
    node = task(0);
    effects({1}, 4);
    sound_bank(1, {2});
    // Kind k uses case k mod 10.
    for (u32 k = 0; k < 29; ++k) put_u32(ATT_KIND_TABLE + 4 * k, ATT_CASES[k % 10]);
    attacher_classes();
    scene_object(OBJ, {32, 64, 132, 196});
    controllers({CTRL});
    // A handler receives CTX, which leads to the command and the script instance; the command's
    // word at +8 leads to ARGS. Rows and twin tests only rewrite ARGS to change a handler's input.
    put_words(CTX, {CMD, INSTANCE});
    put_u32(CMD + 8, ARGS);
    registry(OBJ, 0);
    // The comparisons' jump table of whole numbers (game data).
    put_words(0x382960, {0x246e00, 0x246e10, 0x246e20, 0x246e30, 0x246e40, 0x246e50});
    guest::tube_init(ctx);
    // The owner's key is in place before the strand is added. The fade rows write the same 0x10005
    // into the task to find this strand.
    put_u32(TUBE_OWNER + guest::TOWNER_KEY, 0x10005);
    guest::tube_add_strand(ctx, TUBE_DEF, 0, TUBE_OWNER);
    strand = get_u32(get_u32(guest::TUBE_ACTIVE_SETS) + guest::TSET_STRANDS);
    put_u32(guest::VU0PROG_CURRENT, u32(guest::COLL_VU0_SEGMENT));  // no triangles are tested
    // Volley record 5 (category 8): bank 1, launch event 2.
    put_words(guest::TABLE_REGISTRY + guest::TSLOT_BYTES * 8, {VOLLEYS, VOLLEYS + 0x100, 100});
    put_u32(VOLLEYS + 12, 1);
    put_words(VOLLEYS + 0x100, {5, 0, 0, 1, 0, 0, 0, 2});
  }
  // Reads through the first node, so it needs at least one active attachment.
  u32 first_active() { return get_u32(get_u32(ATT_ACTIVE + 4) + 12); }
  // The task record taken off again, as the pool's walk does, for the next creator.
  void free_node() {
    // The check allows a call when an earlier row has already released the record.
    if (task_in_use(node)) guest::rec_task_detach(ctx, node);
  }
  u32 node = 0, strand = 0;
};

// Runs the rows as one continuing story and not as separate cases: the pool is built by the early
// rows and used by later ones, and the task record passes from row to row. Moving or removing a
// row can break those after it.
TEST_F(AttacherTaskRegistration, EveryEntryReachesItsFunction) {
  struct Row {
    u32 entry;
    std::function<void()> act, check;
  };
  // The number of sounds playing at the last reading. Rows that should play one compare with it,
  // as earlier sounds go on.
  size_t sounds = 0;
  const Row rows[] = {
      // attachment pool (built first, then used by the rows after it)
      {0x19a270,
       [&] {
         // A false count of 9 shows that the reset itself writes the 0.
         put_u32(ATT_FREE, 9);
         call<void>(0x19a270);
       },
       [&] { EXPECT_EQ(get_u32(ATT_FREE), 0u); }},
      {0x19a2b0, [&] { call<void>(0x19a2b0, ATT_SLOTS); },
       [&] { EXPECT_EQ(get_u32(ATT_FREE), 1u); }},
      {0x19a210, [&] { call<void>(0x19a210); },
       [&] {
         // The row before left one slot on the free list. Finding 32 and not 33 shows that init
         // empties the list before filling it.
         EXPECT_EQ(get_u32(ATT_FREE), 32u);
         EXPECT_EQ(get_u8(G_ATT_READY), 1);
       }},
      {0x19a400, [&] { EXPECT_EQ(call<u32>(0x19a400, OBJ, 3, W, W, 0u), 1u); },
       [&] {
         EXPECT_EQ(get_u32(ATT_ACTIVE), 1u);
         // Here kinds map to cases by k mod 10, so kind 3 is built by case 3.
         EXPECT_EQ(get_u32(first_active()), ATT_BUILT[3].table);
         EXPECT_EQ(last(att_op(ATT_SLOT_START)).a[1], OBJ);
       }},
      {0x19a300, [&] { call<void>(0x19a300, 0.5f); },
       [&] {
         EXPECT_EQ(get_f32(G_ATT_CLOCK), 0.5f);
         EXPECT_EQ(count(att_op(ATT_SLOT_UPDATE)), 1u);
       }},
      {0x19a3a0, [&] { call<void>(0x19a3a0, 7u); },
       [&] { EXPECT_EQ(last(att_op(ATT_SLOT_DRAW)).a[1], 7u); }},
      {0x19a800, [&] { call<void>(0x19a800, 8u); },
       [&] { EXPECT_EQ(last(att_op(ATT_SLOT_LEAVING)).a[1], 8u); }},
      {0x19a4c0,
       [&] {
         // The start is only logged in this fixture and does not bind, so the target is written by
         // hand at +4 for the stop to match.
         put_u32(first_active() + 4, OBJ);
         call<void>(0x19a4c0, OBJ, 3);
       },
       [&] { EXPECT_EQ(get_u8(first_active() + 8), 1); }},
      {0x19a550,
       [&] {
         // Clears the finished mark that the row before set, as the check could not tell the two
         // apart.
         put_u8(first_active() + 8, 0);
         call<void>(0x19a550);
       },
       [&] { EXPECT_EQ(get_u8(first_active() + 8), 1); }},
      {0x19a5d0, [&] { EXPECT_NE(call<u32>(0x19a5d0, 4), 0u); },
       [&] { EXPECT_EQ(get_u32(ATT_ACTIVE), 2u); }},
      {0x19a5a0, [&] { call<void>(0x19a5a0, get_u32(ATT_ACTIVE + 4)); },
       [&] {
         // Taking a node made two active without starting the second. Release removes the first,
         // and the row after it frees the one that remains.
         EXPECT_EQ(get_u32(ATT_ACTIVE), 1u);
         EXPECT_EQ(count(att_op(ATT_SLOT_FINISH)), 1u);
       }},
      {0x19a6c0, [&] { call<void>(0x19a6c0, get_u32(ATT_ACTIVE + 4)); },
       [&] { EXPECT_EQ(get_u32(ATT_ACTIVE), 0u); }},
      {0x19a860, [&] { EXPECT_EQ(call<u32>(0x19a860, W), W); },
       [&] { EXPECT_EQ(get_u32(W), VT_ATTACHER); }},
      {0x19a920, [&] { EXPECT_EQ(call<u32>(0x19a920, 0u, 24), 2u); }, [] {}},
      {0x19a880,
       [&] {
         put_u32(W + 0x800, ATT_BUILT[2].table);  // a fan volley: its kind at +12
         // Kind 3 belongs to group 4, the value the check finds in the target at +464.
         put_u32(W + 0x800 + 12, 3);
         call<void>(0x19a880, W + 0x800, OBJ);
       },
       [&] { EXPECT_EQ(get_u32(OBJ + 464), 4u); }},
      {0x19a9c0, [&] { EXPECT_EQ(call<u32>(0x19a9c0, W, 12u), W); },
       [&] {
         EXPECT_EQ(get_u32(W), ATT_BUILT[2].table);
         // Kind 12 goes to case 12 mod 10 = 2. The object keeps the full kind, 12, and not the
         // case number.
         EXPECT_EQ(get_u32(W + 12), 12u);
       }},
      {0x19a740, [&] { EXPECT_EQ(call<u32>(0x19a740, 1u, 2u, W, 0u, 0.0f, 0.0f, 0.0f), 0u); },
       [&] {
         EXPECT_EQ(playing().size(), 1u);
         sounds = playing().size();
       }},
      // trigger handlers
      {0x19af80,
       [&] {
         put_words(0x35e170, {0x3004, 0, 0});
         // The table entry starts with an empty word at +8, and installing fills in the handler's
         // address. The row for that handler further down calls it directly.
         call<void>(0x19af80);
       },
       [&] { EXPECT_EQ(get_u32(0x35e170 + 8), 0x19b250u); }},
      {0x19b080,
       [&] {
         // Keyed table 3 holds group 0, whose property 9000 names definition W + 0x400.
         put_words(W + 0x100, {16, 0, 1, 9000, 0, 0, W + 0x200});
         test::plant_holder(W + 0x200, guest::res_type_class(9000), W + 0x400);
         keyed_directory(3, W + 0x300, {W + 0x100});
         EXPECT_EQ(call<u32>(0x19b080), 1u);
       },
       [&] {
         EXPECT_EQ(get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_LIB_COUNT), 1u);
         EXPECT_EQ(get_u32(guest::ROUTINE_PLAYER + guest::RPLAYER_LIBS), W + 0x400);
       }},
      {0x19b200, [&] { EXPECT_EQ(call<u32>(0x19b200, CTX), 0u); }, [] {}},
      {0x19b250,
       [&] {
         // The last two words equal the bank and event loaded in SetUp, so the handler has a sound
         // it can play.
         put_words(ARGS, {0, 1, 2});
         EXPECT_EQ(call<u32>(0x19b250, CTX), 1u);
       },
       [&] {
         // A failed ASSERT leaves only this lambda; the loop still goes on to the next row.
         ASSERT_EQ(active_tasks().size(), 1u);
         EXPECT_EQ(get_u32(active_tasks()[0] + guest::TASK_OWNER), OBJ);
         EXPECT_EQ(playing().size(), sounds + 1);
       }},
      {0x19b210,
       [&] {
         guest::tally_set_rule(ctx, 1, 1, 0, 1.0f);  // the tally answers 1
         put_words(ARGS, {2, 1});
         EXPECT_EQ(call<u32>(0x19b210, CTX), 1u);
       },
       [] {}},
      {0x19b520, [&] { EXPECT_EQ(call<u32>(0x19b520, INSTANCE, 2u, 1), 1u); }, [] {}},
      {0x19b560, [&] { EXPECT_EQ(call<u32>(0x19b560, 0, 2), 1u); }, [] {}},
      {0x19b430, [&] { EXPECT_EQ(call<u32>(0x19b430, 5, 0u, 1.0f), 0u); }, [] {}},
      {0x19b330, [&] { EXPECT_EQ(call<u32>(0x19b330, INSTANCE, 0, 0u, 1.0f), 0u); }, [] {}},
      {0x19b4c0, [&] { EXPECT_EQ(call<u32>(0x19b4c0, INSTANCE, 0, 0u, 0), 0u); }, [] {}},
      // volley
      {0x19ab10,
       [&] {
         put_vec4(W + 0x100, {0.0f, 0.0f, 0.0f, 0.0f});
         put_vec4(OBJ + 112, {1.0f, 0.0f, 0.0f, 1.0f});
         put_vec4(CTRL + 112, {5.0f, 0.0f, 0.0f, 1.0f});
         // The list starts with the farther object: CTRL is 5 away from the origin and OBJ 1.
         // After the call the nearer one must come first.
         put_words(W, {CTRL, OBJ});
         call<void>(0x19ab10, W + 0x100, 2, W, 0u);
       },
       [&] { EXPECT_EQ(get_u32(W), OBJ); }},
      {0x19ac30,
       [&] {
         // Read afresh, because the trigger handlers above may have added sounds since the last
         // reading.
         sounds = playing().size();
         call<void>(0x19ac30, OBJ, 1, 0, W, 0u, 5, 1.0f, 1.0f, 1.0f);  // no shots
       },
       [&] { EXPECT_EQ(playing().size(), sounds + 1); }},  // the launch sound
      // effect tasks
      {0x19b7e0,
       [&] {
         // The sole task record is still held by the task of an earlier row; without this the
         // creator would find no free one.
         free_node();
         EXPECT_EQ(call<u32>(0x19b7e0, OBJ, 1, 0, 0, 1.0f), node);
       },
       [&] { EXPECT_EQ(get_u16(node), 19u); }},
      {0x19bae0,
       [&] {
         free_node();
         EXPECT_EQ(call<u32>(0x19bae0, W, W, 1, 1.0f), node);
       },
       [&] {
         EXPECT_EQ(get_u16(node), 20u);
         // The next row depends on this: it expects the word at +48 to go from set to 0.
         EXPECT_NE(get_u32(node + 48), 0u);
       }},
      {0x19ba90, [&] { call<void>(0x19ba90, node); },
       [&] { EXPECT_EQ(get_u32(node + 48), 0u); }},
      {0x19b600,
       [&] {
         put_u8(CTRL + CTRL_FLAGS, CTRL_VIEW_DRAWN);
         // From here on rows write the task's fields directly and call one update routine,
         // whatever kind of task the record last held. Each must set the fields its routine reads.
         put_f32(node + 48 + 20, 0.5f);
         call<void>(0x19b600, node, 0.1f);
       },
       [&] { EXPECT_EQ(get_f32(guest::F_PATCHES + guest::DPATCH_PARAM_F), 0.5f); }},
      {0x19b6a0,
       [&] {
         put_u32(node + 12, OBJ), put_u32(node + 20, live_effects()[0].object);
         // The effect object comes from the live list because the update works on the real effect
         // the row before left behind.
         put_f32(node + 28, 5.0f);
         put_f32(node + 32, 0.0f);
         call<void>(0x19b6a0, node, 0.5f);
       },
       [&] { EXPECT_EQ(get_f32(node + 32), 0.5f); }},
      {0x19b970,
       [&] {
         put_f32(node + 20, 1.0f), put_f32(node + 24, 2.0f);
         call<void>(0x19b970, node, 0.5f);
       },
       [&] { EXPECT_EQ(get_f32(node + 24), 2.5f); }},
      {0x19c490,
       [&] {
         put_f32(node + 20, 0.0f), put_f32(node + 24, 1.0f);
         put_u32(node + 28, 0x10005), put_u32(node + 32, 0);
         call<void>(0x19c490, node, 0.5f);
       },
       [&] { EXPECT_EQ(get_f32(strand + guest::TSTR_FADE), 0.5f); }},
      {0x19c570,
       [&] {
         // The key at +28 and the word at +32 stay from the previous row. Time 1.0 of 4.0 has
         // passed, so the strand's fade is 1 - 1 / 4 = 0.75.
         put_f32(node + 20, 0.0f), put_f32(node + 24, 4.0f);
         call<void>(0x19c570, node, 1.0f);
       },
       [&] { EXPECT_EQ(get_f32(strand + guest::TSTR_FADE), 0.75f); }},
      // motion, view-timeout and proximity tasks
      {0x19bc60,
       [&] {
         // Only the in-use bit is set beforehand; the call must add bit 0 and keep this one, 0x02
         // becoming 0x03.
         put_u8(node + 2, 0x02);  // in use
         call<void>(0x19bc60, node);
       },
       [&] { EXPECT_EQ(get_u8(node + 2), 0x03); }},
      {0x19bc80,
       [&] {
         put_u32(node + 12, OBJ), put_f32(node + 20, 0.0f);
         call<void>(0x19bc80, node, 0.5f);
       },
       [&] { EXPECT_EQ(get_f32(node + 20), 0.5f); }},
      {0x19c630, [&] { EXPECT_EQ(call<u32>(0x19c630, W + 0x900, OBJ, 0u, 1.0f), W + 0x900); },
       [&] { EXPECT_EQ(get_u16(W + 0x900), 23u); }},
      {0x19c860,
       [&] {
         free_node();
         EXPECT_EQ(call<u32>(0x19c860, OBJ, 0u, 1.0f), node);
       },
       [&] {
         EXPECT_EQ(active_tasks(), (std::vector<u32>{node}));
         EXPECT_EQ(get_u32(node + guest::TASK_OWNER), OBJ);
       }},
      {0x19c6d0,
       [&] {
         // With the word at +28 at 0, a single step of 0.1 is enough to set bit 0 of the flag
         // byte.
         put_f32(node + 28, 0.0f);
         call<void>(0x19c6d0, node, 0.1f);
       },
       [&] { EXPECT_EQ(get_u8(node + 2) & 1, 1); }},
      {0x19c8f0, [&] { call<void>(0x19c8f0, W + 0x900, W, 0u, 0u, OBJ, 2.0f); },
       [&] { EXPECT_EQ(get_f32(W + 0x900 + 48), 4.0f); }},
      {0x19cb40,
       [&] {
         free_node();
         EXPECT_EQ(call<u32>(0x19cb40, W, 0u, 0u, OBJ, 3.0f), node);
       },
       [&] { EXPECT_EQ(get_u16(node), 28u); }},
      {0x19c9a0,
       [&] {
         // Puts the object at x = 100, far outside the distance of 3 given at creation, while the
         // byte at +60 still says it is inside. The update must notice the change and clear it.
         put_vec4(OBJ + 112, {100.0f, 0.0f, 0.0f, 1.0f});
         put_u8(node + 60, 1);
         call<void>(0x19c9a0, node, 0.1f);
       },
       [&] { EXPECT_EQ(get_u8(node + 60), 0); }},  // left; the call finds no script
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << r.entry);
    // Checked before the row runs, so an entry that is not registered stops the test here under
    // its own address.
    ASSERT_NE(guest_function_find(r.entry), nullptr);
    // Counts such as one finish call are meant per row, so the calls logged by earlier rows must
    // go first.
    log.clear();
    r.act();
    r.check();
  }
}

TEST_F(AttacherTaskRegistration, TwinHandlersShareTheirBodies) {
  const std::vector<std::vector<u32>> twins = {{0x19b120, 0x19b1a0, 0x19b2d0},
                                               {0x19b140, 0x19b1c0, 0x19b2f0},
                                               {0x19b160, 0x19b1e0, 0x19b310},
                                               {0x19b180, 0x19b230}};
  // The instance leads through W to the participant's object at +16, the path by which a condition
  // finds whom to test.
  put_words(INSTANCE + 12, {W});
  put_words(W, {0, 0, 0, 0, OBJ});  // participant 0: object OBJ, not a health-holding class
  for (const auto& group : twins) {
    for (u32 entry : group) {
      SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << entry);
      // Equal function pointers prove that the entries share one body; the call after it shows
      // that each also works when reached by its own address.
      EXPECT_EQ(guest_function_find(entry), guest_function_find(group[0]));
      // The jump table has six entries, numbered 0 to 5, so comparison 6 matches none of them.
      put_words(ARGS, {0, 6, 0});  // no seventh comparison: every condition answers 0
      EXPECT_EQ(call<u32>(entry, CTX), 0u);
    }
  }
  // the shared store of 0 into +20
  for (u32 entry : {0x19c480u, 0x19c560u, 0x24b890u}) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << entry);
    // Distinct neighbours show that the store covers just one word: the 6 at +20 becomes 0 while
    // the 5 before it and the 7 after it stay.
    put_words(W, {1, 2, 3, 4, 5, 6, 7});
    call<void>(entry, W);
    EXPECT_EQ(get_u32(W + 20), 0u);
    EXPECT_EQ(get_u32(W + 16), 5u);
    EXPECT_EQ(get_u32(W + 24), 7u);
  }
}

}  // namespace attacher_tasks_registration_cases
}  // namespace startup_test
