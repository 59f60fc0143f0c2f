/*
 * Calls the library's guest entries one by one by address and checks one visible effect of each,
 * so that an address missing from the function table or bound to the wrong routine shows up. The
 * fixture builds the guest data the entries need: a task pool, a sound bank, class tables that
 * point at real entries or at counting callbacks, and helpers that lay out a node tree, a task, an
 * appearance block or a path. A table pairs each address with a check, and one loop runs them in
 * table order on a single fixture. Guest memory and pools are therefore shared between checks:
 * some rely on the entry before them, and others clean up for those that follow.
 */
#include <functional>

#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/script/script_fixture.h"
#include "tests/guest/sound/sound_fixture.h"

namespace pooled_records_test {
namespace registration_test {

using namespace guest;
using sound_test::M;

// Fixed guest addresses for the scratch data. NODE, OUT, POINTS and PATH are reused by many
// checks, so a check has to write what it depends on instead of expecting zeros there.
constexpr u32 BANK = 5, OWNER = 0x1f20000, NODE = 0x1f22000, POINTS = 0x1f21000;
constexpr u32 OUT = 0x1f23000, CELLS = 0x1f30000, STEP_FN = 0x1f10100, VTABLE = 0x1f10000;
constexpr u32 OBJ = 0x1f40000, COMP = OBJ + 0x100, BINDING = 0x1f41000, VISITOR = 0x1f41100;
constexpr u32 OWNER_VTABLE = 0x1f50000, SET_MATRIX = 0x1f50100, VISITOR_VTABLE = 0x1f52100;
constexpr u32 GO_ON = 0x1f52200, MAT = 0x1f54000, MATS = 0x1f53000;
constexpr u32 MESSAGE = 0x1f50200, TAKE_WORD = 0x1f50300, PATH = 0x1f62000;

class Registration : public sound_test::SoundFixture<script_test::ScriptTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    stand_in_frame_routines();
    // Sets up the task pool before any helper takes a node from it; the first check sets up a
    // smaller pool and then repeats this call.
    call<void>(0x24d210, 192u, 256u);
    const u32 image = ready_bank(BANK, {{.id = 1, .kind = sound_test::K_SAMPLE,
                                         .flags = SEF_POSITIONAL}});
    put_u32(event_at(image, 0) + SE_KIND_WORD, sample(22050));
    put_u8(M + SM_LISTENER_VALID, 1);
    // Tasks made by task() carry VTABLE, so a walk over the active tasks arrives at this counter.
    put_u32(VTABLE + TASK_SLOT_STEP, STEP_FN);
    on_call(STEP_FN, [this](GuestContext&) { ++steps; });
    // The node and binding classes' tables, an owner class whose set-matrix counts its calls
    // and a visitor that goes on everywhere.
    const std::pair<u32, u32> node_slots[] = {
        {8, 0x250350},  {12, 0x250430}, {16, 0x250870}, {20, 0x2504c0}, {24, 0x250550}, {28, 0x2506a0},
        {32, 0x2507e0}, {36, 0x2507d0}, {40, 0x250800}, {44, 0x2507f0}, {48, 0x2508b0}, {52, 0x250970}};
    // The slots hold the same entry addresses that the table below checks, so an entry that calls
    // another through a node's class table runs the real routine.
    for (auto [slot, fn] : node_slots) put_u32(XNODE_VT + slot, fn);
    put_words(XBIND_VT + 8, {0x250160, 0x250220, 0x2501d0});
    put_u32(OWNER_VTABLE + OBJ_SLOT_SET_MATRIX, SET_MATRIX);
    on_call(SET_MATRIX, [this](GuestContext&) { ++matrices_set; });
    put_u32(OWNER_VTABLE + OBJ_SLOT_MESSAGE, MESSAGE);
    on_call(MESSAGE, [this](GuestContext&) { ++messages; });
    put_u32(OWNER_VTABLE + OBJ_SLOT_TAKE_WORD, TAKE_WORD);
    on_call(TAKE_WORD, [this](GuestContext&) { ++words; });
    put_u32(OWNER + OBJ_VTABLE, OWNER_VTABLE);
    // Both visitor slots lead to one callback, so visits counts nodes and bindings together. The 2
    // it returns is the answer that lets a walk go on, and the visiting entries are expected to
    // hand it back.
    put_words(VISITOR_VTABLE + 8, {GO_ON, GO_ON});
    on_call(GO_ON, [this](GuestContext& c) {
      ++visits;
      reg_set_u32(c, R_V0, 2);
    });
  }
  // Two pool nodes, the second a child of the first, and a binding of OWNER on the first.
  void tree() {
    // Resetting the pool first makes each tree independent of nodes that earlier checks left
    // linked or taken.
    call<void>(0x250b30, 0u);
    parent = call<u32>(0x250ce0, OBJHELPER_POOL);
    child = call<u32>(0x250ce0, OBJHELPER_POOL);
    // Sets parent as the child's parent. The binding is made and attached afterwards, so the
    // finished tree is parent with one child and one binding, and the child has no binding of its
    // own.
    call<void>(0x250350, child, parent);
    bound = call<u32>(0x250d80, OBJHELPER_POOL, OWNER);
    call<void>(0x250160, bound, parent);
    put_u32(VISITOR, VISITOR_VTABLE);
    put_mat4(MAT, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 0, 0, 1}}});
    // Cleared last, so that matrices set while the tree was being linked do not count towards a
    // check.
    matrices_set = visits = 0;
  }
  // A constructed test task attached to `owner`.
  u32 task(u32 owner = 0) {
    // The order matters: the node is taken from the pool, begun, given its class table and kind,
    // and attached last, when a walk can already step it. Kind 3 is what the lookup by kind
    // searches for.
    const u32 n = call<u32>(0x24d670, 64u);
    task_node_begin(n);
    put_u32(n + TASK_VTABLE, VTABLE);
    put_u16(n + TASK_KIND, 3);
    call<void>(0x24d2f0, n, owner);
    return n;
  }
  bool in_use(u32 n) { return (get_u8(n + TASK_FLAGS) & TASK_IN_USE) != 0; }
  // Starts the bank's one event as a sound that follows OWNER, and returns the task node.
  u32 follow() { return call<u32>(0x24d950, OWNER, BANK, 1u, 0u); }
  // A sound line of two points on the x axis, from x = 1 to x = 5, with no owner. The listener
  // check relies on these ends.
  u32 line() {
    put_vec4(POINTS, {1, 0, 0, 1}), put_vec4(POINTS + 16, {5, 0, 0, 1});
    return call<u32>(0x24dd40, 0u, BANK, 1u, 2u, POINTS);
  }
  // An object with component 2 (its block initialised) bound through BINDING; not in the
  // hierarchy.
  void appearance() {
    // The object points at the component and the component back at the object. The setters get the
    // block at COMP + 32, while the visitors start from BINDING and have to find the same block
    // through OBJ.
    put_u32(OBJ + 160, COMP);
    put_words(COMP, {0, OBJ});
    put_u32(COMP + 20, 2);
    call<void>(0x250f80, COMP + 32, COMP);
    put_words(BINDING, {XBIND_VT, 0, OBJ, 0});
  }
  // A task node of `vtable` owned by OWNER, not attached.
  u32 anim(u32 vtable) {
    // NODE is plain memory outside the pool, cleared so that each field a check does not set reads
    // as zero. Several checks use that: a zero duration, for instance, ends a task on its first
    // step.
    for (u32 k = 0; k < 128; k += 4) put_u32(NODE + k, 0);
    task_node_begin(NODE);
    put_u32(NODE + TASK_VTABLE, vtable);
    put_u32(NODE + TASK_OWNER, OWNER);
    // Counters start at zero for each node, so a check can expect exact numbers of calls. steps
    // and visits are not touched here.
    messages = matrices_set = words = 0;
    return NODE;
  }
  // The node is on no task list, so a step that ends the task leaves this flag behind instead of
  // the node being taken away.
  bool removed() { return (get_u8(NODE + TASK_FLAGS) & TASK_REMOVE) != 0; }
  // A started linear path task over keys (0, 0, 0) and (4, 0, 0), one second a pass.
  void path_task(u32 vtable) {
    anim(vtable);
    for (u32 k = 0; k < 480; k += 4) put_u32(PATH + k, 0);
    put_u32(PATH + PATHREC_COUNT, 2);
    // Offset 12 is the x of key 1, as position keys are three floats each; key 0 stays at the
    // origin from the clearing above.
    put_f32(PATH + PATHREC_POSITIONS + 12, 4.0f);
    put_vec4(PATH + PATHREC_ROTATIONS, {0, 0, 0, 1}), put_vec4(PATH + PATHREC_ROTATIONS + 16, {0, 0, 0, 1});
    // Mode 1, a duration of 1 s, no ping-pong, one pass. With the keys 4 apart, x is 4 times the
    // elapsed seconds: 0.25 s gives 1.
    put_words(PATH + PATHREC_MODE, {1, 0, f32_bits(1.0f), 0, 1, 0});
    put_u32(NODE + PATH_RECORD, PATH), put_u32(NODE + PATH_MODE, 1);
    call<void>(0x24bb90, NODE);
  }
  int steps = 0, matrices_set = 0, visits = 0, messages = 0, words = 0;
  u32 parent = 0, child = 0, bound = 0;
};

// Every guest entry of the library is in the function table and does its own work when reached
// through ps2_call.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  // One guest address and the check that runs it; the address is handed to the check as its
  // argument, so most checks need not repeat it.
  struct Entry {
    u32 address;
    std::function<void(u32)> check;
  };
  std::vector<Entry> entries = {
      {0x24d210, [this](u32 a) {
         // A node size of 100 is rounded up to the next multiple of 16, 112. The second call
         // brings back the pool the later checks take their nodes from.
         call<void>(a, 4u, 100u);
         EXPECT_EQ(get_u32(TASK_POOL_STRIDE), 112u);
         call<void>(a, 192u, 256u);
       }},
      {0x24d670, [this](u32 a) { EXPECT_EQ(call<u32>(a, 1u), get_u32(TASK_POOL_BASE)); }},
      {0x24d2f0, [this](u32 a) {
         const u32 n = call<u32>(0x24d670, 64u);
         task_node_begin(n);
         call<void>(a, n, OWNER);
         EXPECT_EQ(get_u32(TASK_ACTIVE_HEAD), n);
         // Detaches the node again: the checks that follow expect their own task at the head of
         // the active list or as the only one stepped.
         call<void>(0x24d370, n);
       }},
      {0x24d370, [this](u32 a) {
         const u32 n = task();
         call<void>(a, n);
         EXPECT_FALSE(in_use(n));
       }},
      {0x24d470, [this](u32 a) {
         const u32 n = task(OWNER);
         // Finds the owner's task of kind 3, returns 1 and writes its address to OUT.
         EXPECT_EQ(call<u32>(a, OWNER, 3u, OUT), 1u);
         EXPECT_EQ(get_u32(OUT), n);
         call<void>(0x24d370, n);
       }},
      {0x24d530, [this](u32 a) {
         const u32 n = task(OWNER);
         // Takes off the owner's tasks by owner alone, without being given the node.
         call<void>(a, OWNER);
         EXPECT_FALSE(in_use(n));
       }},
      {0x24d6d0, [this](u32 a) {
         // One step in total is expected, so no task from an earlier check may still be attached
         // with this class table.
         const u32 n = task();
         steps = 0;
         call<void>(a, 0.5f);
         EXPECT_EQ(steps, 1);
         call<void>(0x24d370, n);
       }},
      {0x24d7a0, [this](u32 a) {
         // Leaves the walking flag set on purpose: the next entry needs it and clears it, so the
         // two have to stay next to each other in this order.
         call<void>(a);
         EXPECT_EQ(get_u8(TASK_WALKING), 1u);
       }},
      {0x24d7b0, [this](u32 a) {
         const u32 n = task();  // attached while walking: waits on the pending list
         EXPECT_EQ(get_u32(TASK_PENDING_ADD), n);
         // Ending the walk moves the waiting task from the pending list to the active one.
         call<void>(a);
         EXPECT_EQ(get_u8(TASK_WALKING), 0u);
         EXPECT_EQ(get_u32(TASK_ACTIVE_HEAD), n);
         call<void>(0x24d370, n);
       }},
      {0x24cfe0, [this](u32 a) {
         EXPECT_EQ(call<u32>(a, NODE, 0x1234u, 0u), NODE);
         EXPECT_EQ(get_u16(NODE + TASK_KIND), TASK_KIND_SCRIPT_CALL);
       }},
      {0x24d080, [this](u32 a) {
         call<u32>(a, NODE, 0x1234u, 0u, 1.5f);
         EXPECT_EQ(get_f32(NODE + TASK_DELAY), 1.5f);
       }},
      {0x24d120, [this](u32 a) {
         call<void>(a, NODE, OWNER);
         EXPECT_EQ(get_u32(NODE + STASK_ARG), OWNER);
       }},
      {0x24d130, [this](u32 a) {
         // The delay of 0.5 s is shorter than the 0.75 s step, so the call falls due at once and
         // the task marks itself for removal.
         call<u32>(0x24d080, NODE, 0x1234u, 0u, 0.5f);
         call<void>(a, NODE, 0.75f);
         EXPECT_EQ(get_u8(NODE + TASK_FLAGS) & TASK_REMOVE, TASK_REMOVE);
       }},
      {0x24d190, [this](u32 a) {
         call<u32>(0x24cfe0, NODE, 0x1234u, 0u);
         call<void>(a, NODE);  // no instance: nothing called
         EXPECT_EQ(get_u8(NODE + TASK_FLAGS) & TASK_REMOVE, 0u);
       }},
      {0x24d950, [this](u32 a) {
         const u32 n = call<u32>(a, OWNER, BANK, 1u, 1u);
         // Inside a lambda a failed ASSERT leaves just this check, so the remaining entries are
         // still run.
         ASSERT_NE(n, 0u);
         EXPECT_EQ(get_u16(n + TASK_KIND), TASK_KIND_SOUND_FOLLOW);
       }},
      {0x24d820, [this](u32 a) {
         const u32 n = follow();
         // The owner moves after the sound has started; a step of zero time is enough to copy its
         // new position to the sound instance.
         put_f32(OWNER + OBJ_POSITION, 7.0f);
         call<void>(a, n, 0.0f);
         EXPECT_EQ(get_f32(get_u32(n + SFT_HANDLE) + SI_POSITION), 7.0f);
       }},
      {0x24d900, [this](u32 a) {
         const u32 n = follow();
         call<void>(a, n);
         EXPECT_EQ(get_u32(n + SFT_HANDLE), 0u);
       }},
      {0x24dd40, [this](u32 a) {
         put_vec4(POINTS, {1, 0, 0, 1});
         const u32 n = call<u32>(a, 0u, BANK, 1u, 1u, POINTS);
         ASSERT_NE(n, 0u);
         EXPECT_EQ(get_u32(n + SLT_COUNT), 1u);
       }},
      {0x24dab0, [this](u32 a) {
         const u32 n = line();
         // The listener at (3, 9, 0) is nearest to the line from x = 1 to x = 5 at (3, 0, 0), so
         // the sound is placed at x = 3.
         put_vec4(M + SM_LISTENER_POS, {3, 9, 0, 1});
         call<void>(a, n, 0.0f);
         EXPECT_EQ(get_f32(n + SLT_POSITION), 3.0f);
       }},
      {0x24dcf0, [this](u32 a) {
         const u32 n = line();
         call<void>(a, n);
         EXPECT_EQ(get_u32(n + SLT_HANDLE), 0u);
       }},
      {0x23f0f0, [this](u32 a) {
         put_u8(DRIFT_ENABLED, 1);
         call<void>(a);
         EXPECT_EQ(get_u8(DRIFT_ENABLED), 0u);
       }},
      {0x23f330, [this](u32 a) {
         call<void>(a, 1.0f, 0.0f, 0.0f, 2.0f);
         EXPECT_EQ(get_f32(DRIFT_BASE + 8), 1.0f);
       }},
      {0x23f3f0, [this](u32 a) {
         call<void>(a, 3.0f, 1.0f, 2.0f, 3.0f);
         EXPECT_EQ(get_f32(DRIFT_PERIOD), 3.0f);
         EXPECT_EQ(get_f32(DRIFT_VARIATION + 8), 3.0f);
       }},
      {0x23f180, [this](u32 a) {
         // Period and base are set here again because the two entries before left their own values
         // in the shared drift state. One second of a period of 4 leaves the timer at 1, short of
         // a new period.
         call<void>(0x23f3f0, 4.0f, 0.0f, 0.0f, 0.0f);
         call<void>(0x23f330, 1.0f, 0.0f, 0.0f, 2.0f);
         call<void>(a, 1.0f);
         EXPECT_EQ(get_f32(DRIFT_TIMER), 1.0f);
       }},
      {0x23f420, [this](u32 a) {
         call<void>(a, NODE);
         EXPECT_EQ(get_f32(NODE + 88), -500.0f);
       }},
      {0x23f4a0, [this](u32 a) {
         // Position plus velocity times step: 1 + 2 * 0.5 = 2.
         put_vec4(NODE + DPT_POSITION, {1, 1, 1, 1}), put_vec4(NODE + DPT_VELOCITY, {2, 2, 2, 0});
         call<void>(a, NODE, 0.5f);
         EXPECT_EQ(get_f32(NODE + DPT_POSITION), 2.0f);
       }},
      {0x23f4c0, [this](u32 a) {
         put_u32(NODE + DGR_CELLS, 4);
         call<void>(a, NODE);
         EXPECT_EQ(get_u32(NODE + DGR_CELLS), 0u);
       }},
      {0x23f530, [this](u32 a) {
         // The constructor runs first to reset the fields, then the counts describe a grid of one
         // cell stored at CELLS. One step brings the generation to 1.
         call<void>(0x23f4c0, NODE);
         put_words(NODE + DGR_COUNTS, {1, 1, 1, CELLS});
         call<void>(a, NODE, 0.0f);
         EXPECT_EQ(get_u32(NODE + DGR_GENERATION), 1u);
       }},
      {0x250ad0, [this](u32 a) {
         EXPECT_EQ(call<u32>(a, OBJHELPER_POOL), OBJHELPER_POOL);
         EXPECT_EQ(get_u32(XNODE_POOL_FREE), XNODE_ARRAY);
       }},
      {0x250b30, [this](u32 a) {
         // A node is taken beforehand, so that a count of 0 shows the reset at work rather than an
         // already empty pool.
         call<u32>(0x250ce0, OBJHELPER_POOL);
         call<void>(a, 0u);
         EXPECT_EQ(get_u32(XNODE_POOL_COUNT), 0u);
       }},
      {0x250ce0, [this](u32 a) {
         call<void>(0x250b30, 0u);
         // After a reset the first node handed out is the first of the array, and its parent index
         // is all ones, for no matrix of the parent.
         EXPECT_EQ(call<u32>(a, OBJHELPER_POOL), XNODE_ARRAY);
         EXPECT_EQ(get_u32(XNODE_ARRAY + XNODE_PARENT_INDEX), 0xffffffffu);
       }},
      {0x250d80, [this](u32 a) {
         const u32 b = call<u32>(a, OBJHELPER_POOL, OWNER);
         EXPECT_EQ(get_u32(b + XBIND_OWNER), OWNER);
       }},
      {0x250e30, [this](u32 a) {
         // before is read after the node has been taken, as declarators are initialised from left
         // to right. The release has to lower the count by one and put the node at the head of the
         // free list.
         const u32 n = call<u32>(0x250ce0, OBJHELPER_POOL), before = get_u32(XNODE_POOL_COUNT);
         call<void>(a, OBJHELPER_POOL, n);
         EXPECT_EQ(get_u32(XNODE_POOL_COUNT), before - 1);
         EXPECT_EQ(get_u32(XNODE_POOL_FREE), n);
       }},
      {0x250ed0, [this](u32 a) {
         const u32 b = call<u32>(0x250d80, OBJHELPER_POOL, OWNER);
         call<void>(a, OBJHELPER_POOL, b);
         EXPECT_EQ(get_u32(XBIND_POOL_FREE), b);
       }},
      {0x2502e0, [this](u32 a) {
         EXPECT_EQ(call<u32>(a, NODE), NODE);
         EXPECT_EQ(get_u32(NODE + XNODE_VTABLE), XNODE_VT);
         EXPECT_EQ(get_f32(NODE + XNODE_WORLD + 60), 1.0f);
       }},
      {0x250130, [this](u32 a) {
         // A value other than zero is planted first, so that the constructor is seen to clear the
         // owner.
         put_u32(NODE + XBIND_OWNER, 9);
         EXPECT_EQ(call<u32>(a, NODE), NODE);
         EXPECT_EQ(get_u32(NODE + XBIND_OWNER), 0u);
       }},
      {0x250f80, [this](u32 a) {
         call<void>(a, COMP + 32, COMP);
         EXPECT_EQ(get_u8(COMP + COMP2_B69), 1u);
         EXPECT_EQ(get_u32(COMP + 32 + APP_COMPONENT), COMP);
       }},
      {0x251390, [this](u32 a) {
         appearance();
         put_vec4(POINTS, {0.5f, 0.25f, 1, 0});
         call<void>(a, COMP + 32, POINTS);
         EXPECT_EQ(get_f32(COMP + COMP2_COLOUR + 4), 0.25f);
       }},
      {0x251430, [this](u32 a) {
         appearance();
         put_vec4(POINTS, {0.5f, 0.25f, 1, 0});
         // Unlike the plain colour setter just before, this check also expects the first-sample
         // flag to be cleared.
         call<void>(a, COMP + 32, POINTS);
         EXPECT_EQ(get_f32(COMP + COMP2_COLOUR), 0.5f);
         EXPECT_EQ(get_u8(COMP + 32 + APP_FIRST_SAMPLE), 0u);
       }},
      {0x251480, [this](u32 a) {
         appearance();
         // This visitor carries its colour at offset 16; the six field visitors further down carry
         // their value at offset 4.
         put_vec4(VISITOR + 16, {0.75f, 0, 0, 0});
         EXPECT_EQ(call<u32>(a, VISITOR, BINDING), 2u);
         EXPECT_EQ(get_f32(COMP + COMP2_COLOUR), 0.75f);
       }},
      {0x250160, [this](u32 a) {
         tree();
         // The binding already hangs on parent, so attaching it to child has to unlink it there as
         // well; otherwise both lists would hold it.
         call<void>(a, bound, child);
         EXPECT_EQ(get_u32(child + XNODE_BINDINGS), bound);
         EXPECT_EQ(get_u32(parent + XNODE_BINDINGS), 0u);
       }},
      {0x250220, [this](u32 a) {
         tree();
         EXPECT_EQ(call<u32>(a, bound, VISITOR), 2u);
         EXPECT_EQ(visits, 1);
       }},
      {0x2501d0, [this](u32 a) {
         tree();
         call<void>(a, bound);
         EXPECT_EQ(matrices_set, 1);
       }},
      {0x250240, [this](u32 a) {
         tree();
         // The translation of 3 in MAT taken relative to the translation of 1 in NODE gives 2. The
         // result goes over one of the inputs, so the entry must cope with output and input being
         // the same matrix.
         put_mat4(NODE, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}});
         call<void>(a, NODE, MAT, NODE);
         EXPECT_EQ(get_f32(NODE + 48), 2.0f);
       }},
      {0x250350, [this](u32 a) {
         tree();
         call<void>(a, child, 0u);
         EXPECT_EQ(get_u32(parent + XNODE_CHILDREN), 0u);
       }},
      {0x250430, [this](u32 a) {
         tree();
         put_mat4(MATS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 4, 0, 1}}});
         // Gives parent one matrix with a translation of 4 in y. The child, set under it with
         // index 0 and an identity local matrix, takes its world position from that matrix and not
         // from parent's own.
         call<void>(0x250810, parent, 1u, MATS);
         call<void>(a, child, parent, 0u);
         EXPECT_EQ(get_f32(child + XNODE_WORLD + 52), 4.0f);
       }},
      {0x250870, [this](u32 a) {
         tree();
         call<void>(a, parent);
         EXPECT_EQ(matrices_set, 1);
       }},
      {0x2504c0, [this](u32 a) {
         tree();
         call<void>(a, child, MAT);
         EXPECT_EQ(get_f32(child + XNODE_WORLD + 48), 3.0f);
       }},
      {0x250550, [this](u32 a) {
         tree();
         // Set on the parent, the matrix reaches both the child's world matrix and the owner bound
         // to parent.
         call<void>(a, parent, MAT);
         EXPECT_EQ(get_f32(child + XNODE_WORLD + 48), 3.0f);
         EXPECT_EQ(matrices_set, 1);
       }},
      {0x2506a0, [this](u32 a) {
         tree();
         EXPECT_EQ(call<u32>(a, parent, VISITOR), 2u);
         EXPECT_EQ(visits, 3) << "two nodes and a binding";
       }},
      {0x250790, [this](u32 a) {
         tree();
         // The child has no binding of its own, so the one found is its parent's: the search goes
         // up the tree.
         EXPECT_EQ(call<u32>(a, child), bound);
       }},
      {0x2507d0, [this](u32 a) {
         tree();
         // Links parent under its own child, which makes the tree circular. Just the list head is
         // read, and the next check rebuilds the tree before walking it.
         call<void>(a, child, parent);
         EXPECT_EQ(get_u32(child + XNODE_CHILDREN), parent);
       }},
      {0x2507e0, [this](u32 a) {
         tree();
         call<void>(a, child, bound);
         EXPECT_EQ(get_u32(child + XNODE_BINDINGS), bound);
       }},
      {0x2507f0, [this](u32 a) {
         tree();
         call<void>(a, parent, child);
         EXPECT_EQ(get_u32(parent + XNODE_CHILDREN), 0u);
       }},
      {0x250800, [this](u32 a) {
         tree();
         call<void>(a, parent, bound);
         EXPECT_EQ(get_u32(parent + XNODE_BINDINGS), 0u);
       }},
      {0x250810, [this](u32 a) {
         tree();
         call<void>(a, parent, 7u, MATS);
         EXPECT_EQ(get_u32(parent + XNODE_MATRICES), MATS);
       }},
      {0x2508b0, [this](u32 a) {
         tree();
         // A local translation of 6 in z becomes the world translation, since parent has no parent
         // itself. The owner is not told; the next entry does the same update and does tell it.
         put_mat4(parent + XNODE_LOCAL, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 6, 1}}});
         call<void>(a, parent);
         EXPECT_EQ(get_f32(parent + XNODE_WORLD + 56), 6.0f);
         EXPECT_EQ(matrices_set, 0) << "no propagation";
       }},
      {0x250970, [this](u32 a) {
         tree();
         call<void>(a, parent);
         EXPECT_EQ(matrices_set, 1);
       }},
      {0x2509f0, [this](u32 a) {
         tree();
         // Takes the address of the list head, not the node, because removing the first element
         // has to rewrite the head itself.
         call<void>(a, 0u, parent + XNODE_BINDINGS, bound);
         EXPECT_EQ(get_u32(parent + XNODE_BINDINGS), 0u);
       }},
      {0x250a50, [this](u32 a) {
         tree();
         call<void>(a, 0u, parent + XNODE_CHILDREN, child);
         EXPECT_EQ(get_u32(parent + XNODE_CHILDREN), 0u);
       }},
      {0x250ab0, [this](u32 a) {
         // The old head is just a marker, stored as the new element's link and not followed.
         // Bindings keep that link at offset 12, and nodes, in the next entry, at offset 28.
         put_u32(OUT, 0x1111);
         call<void>(a, 0u, OUT, NODE);
         EXPECT_EQ(get_u32(OUT), NODE);
         EXPECT_EQ(get_u32(NODE + 12), 0x1111u);
       }},
      {0x250ac0, [this](u32 a) {
         put_u32(OUT, 0x2222);
         call<void>(a, 0u, OUT, NODE);
         EXPECT_EQ(get_u32(OUT), NODE);
         EXPECT_EQ(get_u32(NODE + 28), 0x2222u);
       }},
      {0x24b8a0, [this](u32 a) {
         // Start and end are both zero from the clearing in anim(), so the fade is over on its
         // first step.
         anim(TASK_VT_FADE);
         call<void>(a, NODE, 0.5f);
         EXPECT_TRUE(removed()) << "an end not after the start";
       }},
      {0x24ba20, [this](u32 a) {
         anim(TASK_VT_BANK_WAIT);
         // SetUp readies bank 5, not 99. The wait on 99 ends at once and still sends its one
         // message to the owner.
         put_u32(NODE + BANK_WAIT_ID, 99);
         call<void>(a, NODE);
         EXPECT_TRUE(removed());
         EXPECT_EQ(messages, 1);
       }},
      {0x24bab0, [this](u32 a) {
         const u32 n = call<u32>(a, OWNER, 99u);
         ASSERT_NE(n, 0u);
         EXPECT_EQ(get_u16(n + TASK_KIND), TASK_KIND_BANK_WAIT);
         call<void>(0x24d370, n);
       }},
      {0x24ca40, [this](u32 a) {
         anim(TASK_VT_SPIN);
         // With the smooth flag the ramp starts in state 1; without it, as the next entry shows,
         // the start goes straight to state 3 with a factor of 1.
         put_u8(NODE + SPIN_SMOOTH, 1), put_u32(NODE + SWING_DIRECTION, 1);
         call<void>(a, NODE);
         EXPECT_EQ(get_u32(NODE + SPIN_RAMP), 1u);
         EXPECT_EQ(get_u32(NODE + SWING_DIRECTION), 0u);
       }},
      {0x24c760, [this](u32 a) {
         anim(TASK_VT_SPIN);
         call<void>(a, NODE);
         EXPECT_EQ(get_u32(NODE + SPIN_RAMP), 3u);
         EXPECT_EQ(get_f32(NODE + SPIN_FACTOR), 1.0f);
       }},
      {0x24c830, [this](u32 a) {
         anim(TASK_VT_SPIN);
         // State 3 is full speed, so 90 degrees a second for one second gives an angle of 90 about
         // z.
         put_u32(NODE + SPIN_RAMP, 3), put_f32(NODE + SPIN_SPEED, 90.0f);
         put_f32(NODE + SPIN_AXIS + 8, 1.0f);
         call<void>(a, NODE, 1.0f);
         EXPECT_EQ(get_f32(NODE + SPIN_ANGLE), 90.0f);
         EXPECT_EQ(matrices_set, 1);
       }},
      {0x24ca70, [this](u32 a) {
         anim(TASK_VT_SWING);
         put_u32(NODE + SPIN_RAMP, 3), put_f32(NODE + SPIN_SPEED, 1.0f);
         put_f32(NODE + SPIN_AXIS, 1.0f);
         call<void>(a, NODE, 0.5f);
         EXPECT_EQ(get_f32(NODE + SWING_PHASE), 0.5f);
       }},
      {0x24c790, [this](u32 a) {
         anim(TASK_VT_SPIN);
         // The message goes to a receiver named in the node, set here to OWNER because its class
         // table holds the counting callback.
         put_u32(NODE + SPIN_RECEIVER, OWNER);
         call<void>(a, NODE);
         EXPECT_TRUE(removed());
         EXPECT_EQ(messages, 1);
       }},
      {0x24cd00, [this](u32 a) {
         anim(TASK_VT_ANCHOR);
         put_u32(NODE + ANCHOR_TARGET, OBJ);
         call<void>(a, NODE);
         EXPECT_EQ(matrices_set, 1);
         EXPECT_EQ(words, 1);
       }},
      {0x24cd80, [this](u32 a) {
         anim(TASK_VT_TURN);
         // The duration is zero, so the turn ends on this step but still sets its final matrix
         // once.
         call<void>(a, NODE, 0.5f);
         EXPECT_TRUE(removed());
         EXPECT_EQ(matrices_set, 1);
       }},
      {0x24bb90, [this](u32 a) {
         path_task(TASK_VT_PATH_MOVE);
         // path_task() has already started the node, so a wrong count is planted; starting again
         // has to work it out anew, two keys giving one segment.
         put_u32(NODE + PATH_SEGMENTS, 9);
         call<void>(a, NODE);
         EXPECT_EQ(get_u32(NODE + PATH_SEGMENTS), 1u);
         EXPECT_EQ(get_f32(NODE + PATH_SEGMENT_TIME), 1.0f);
       }},
      {0x24bc50, [this](u32 a) {
         path_task(TASK_VT_PATH_MOVE);
         call<void>(a, NODE, 0.5f);
         EXPECT_EQ(words, 1);
         EXPECT_EQ(matrices_set, 1);
       }},
      {0x24bdd0, [this](u32 a) {
         path_task(TASK_VT_PATH_TURN);
         call<void>(a, NODE, 1.5f);
         EXPECT_TRUE(removed());
         EXPECT_EQ(matrices_set, 1);
       }},
      {0x24bf10, [this](u32 a) {
         path_task(TASK_VT_PATH_MOVE);
         // 1.5 s is past the single one-second pass, so the entry returns 0, the answer that tells
         // a step the path has ended.
         put_f32(NODE + TASK_ELAPSED, 1.5f);
         EXPECT_EQ(call<u32>(a, NODE), 0u) << "the one pass is over";
       }},
      {0x24bfe0, [this](u32 a) {
         path_task(TASK_VT_PATH_MOVE);
         call<void>(a, OUT, NODE, 0.25f);
         EXPECT_EQ(get_f32(OUT), 1.0f);
       }},
      {0x24c1e0, [this](u32 a) {
         path_task(TASK_VT_PATH_MOVE);
         put_u32(NODE + PATH_MODE, 2);  // fewer than four keys: key 0
         // Written after path_task(), which sets both rotation keys to the identity; x = 0.5 tells
         // key 0 apart from that.
         put_vec4(PATH + PATHREC_ROTATIONS, {0.5f, 0, 0, 1});
         call<void>(a, OUT, NODE, 0.25f);
         EXPECT_EQ(get_f32(OUT), 0.5f);
       }},
      {0x24c400, [this](u32 a) {
         path_task(TASK_VT_PATH_MOVE);
         call<void>(a, OUT, NODE, 0u, 1.0f);  // weights 0, 1/6, 2/3, 1/6 on keys 0..3
         EXPECT_NEAR(get_f32(OUT), 4.0f / 6.0f, 1e-6f);
       }},
      {0x24c560, [this](u32 a) {
         path_task(TASK_VT_PATH_MOVE);
         // At parameter 0 keys 0 to 2 weigh 1/6, 4/6 and 1/6. Key 2 is all zeros here, so its
         // share is missing and w stays at 5/6.
         call<void>(a, OUT, NODE, 0u, 0.0f);
         EXPECT_NEAR(get_f32(OUT + 12), 5.0f / 6.0f, 1e-6f) << "keys 0 and 1 hold w = 1";
       }},
      {0x24c6d0, [this](u32 a) {
         // The 3 is planted to show that a segment that meets nothing leaves the word as it was.
         put_u32(OUT, 3);
         put_vec4(OUT + 16, {0, 0, 0, 1}), put_vec4(OUT + 32, {1, 0, 0, 1});
         call<void>(a, NODE, OUT + 16, OUT + 32, OUT);
         EXPECT_EQ(get_u32(OUT), 3u) << "no surface crossed";
       }},
  };
  // The six field setters and their visitors: byte flags and opacity factors.
  struct FieldEntry {
    // width is the field's size in bytes and also picks the argument: 1 for a byte flag, 4 for a
    // float.
    u32 setter, visit, field, width;
  } fields[] = {{0x250fd0, 0x251610, COMP2_B68, 1}, {0x251070, 0x2515d0, COMP2_B69, 1},
                {0x251110, 0x251590, COMP2_B70, 1}, {0x2511b0, 0x251550, COMP2_B71, 1},
                {0x251250, 0x251510, COMP2_F56, 4}, {0x2512f0, 0x2514d0, COMP2_F60, 4}};
  for (const FieldEntry& f : fields) {
    // f, got and want are captured by value because the checks run after this loop has ended, when
    // its locals are gone.
    auto got = [this, f] { return f.width == 1 ? u32(get_u8(COMP + f.field)) : get_u32(COMP + f.field); };
    const u32 want = f.width == 1 ? 0x5au : f32_bits(0.5f);
    entries.push_back({f.setter, [this, f, got, want](u32 a) {
                         appearance();
                         // Two separate calls rather than one conditional argument: mixing 0x5au
                         // and 0.5f in one expression would turn the integer into a float, and the
                         // byte setter would be called with the wrong kind of argument.
                         if (f.width == 1)
                           call<void>(a, COMP + 32, 0x5au);
                         else
                           call<void>(a, COMP + 32, 0.5f);
                         EXPECT_EQ(got(), want);
                       }});
    entries.push_back({f.visit, [this, got, want](u32 a) {
                         appearance();
                         // The visitor reads the raw bits at offset 4, so one write serves both
                         // byte and float fields; want holds the bits of 0.5f for the latter.
                         put_u32(VISITOR + 4, want);
                         EXPECT_EQ(call<u32>(a, VISITOR, BINDING), 2u);
                         EXPECT_EQ(got(), want);
                       }});
  }
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // Here a failed ASSERT ends the whole test, so a missing address stops the run before its
    // check would call it.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    e.check(e.address);
  }
  // 81 entries from the list and 12 from the six pairs of setter and visitor. The number has to
  // change together with the table, so an entry dropped by mistake is noticed.
  EXPECT_EQ(entries.size(), 93u);
}

}  // namespace registration_test
}  // namespace pooled_records_test
