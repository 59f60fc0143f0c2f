// The attachment pool, the attachment base and the sound request beside them.
#include <functional>

#include "tests/guest/startup/attacher_tasks_test.h"

namespace startup_test {
namespace attacher_pool_cases {

constexpr u32 POOL_INIT = 0x19a210, POOL_RESET = 0x19a270, ADD_SLOT = 0x19a2b0,
              POOL_UPDATE = 0x19a300, POOL_DRAW = 0x19a3a0, START = 0x19a400,
              STOP_KIND = 0x19a4c0, STOP_ALL = 0x19a550, NOTIFY = 0x19a800,
              NODE_RELEASE = 0x19a5a0, NODE_TAKE = 0x19a5d0, NODE_FREE = 0x19a6c0,
              ATT_INIT = 0x19a860, BIND = 0x19a880, KIND_GROUP = 0x19a920, CONSTRUCT = 0x19a9c0,
              SOUND_REQUEST = 0x19a740;

// The kind table (game data) maps kind k to case (7 k + 3) mod 10.
u32 block_of(u32 kind) { return (7 * kind + 3) % 10; }

// The block a kind is built by. Kind 7 gives 52 mod 10 = block 2. Under this mapping no kind lands
// on the block of its own last digit, so code that used the kind itself as block number would fail
// the checks.
const AttClass& built(u32 kind) { return ATT_BUILT[block_of(kind)]; }

constexpr u32 TARGET = 0x630000, POS = 0x631000, ROT = 0x631010;

// Runs the real pool routines over stubbed attachment classes. The kind table is filled here, but
// the pool is left unbuilt: a test calls POOL_INIT itself, which lets one test start an attachment
// before that. Calls into the stubs are read back from the log, from `started` or through
// `on_update`.
class AttacherPool : public AttacherTasksTest {
 protected:
  void SetUp() override {
    AttacherTasksTest::SetUp();
    for (u32 k = 0; k < 29; ++k) put_u32(ATT_KIND_TABLE + 4 * k, ATT_CASES[block_of(k)]);
    attacher_classes();
    stub_with(fn(ATT_SLOT_UPDATE), [this](GuestContext& c) {
      if (on_update) on_update(reg_u32(c, R_A0));
    });
    // The start binds to the target, as the classes do.
    stub_with(fn(ATT_SLOT_START), [this](GuestContext& c) {
      // Binding stores the target in the attachment. Without it STOP_KIND, which matches on target
      // and kind, would find nothing to mark.
      ps2_invoke<void>(c, BIND, reg_u32(c, R_A0), reg_u32(c, R_A1));
      Started s;
      s.attacher = reg_u32(c, R_A0), s.target = reg_u32(c, R_A1);
      s.pos = reg_u32(c, R_A2), s.rot = reg_u32(c, R_A3), s.extra = reg_u32(c, R_T0);
      // The vectors are read during the call because the two pointers lead to copies on the
      // caller's stack, which do not outlive it.
      s.pos_seen = get_vec4(s.pos), s.rot_seen = get_vec4(s.rot);
      started.push_back(s);
    });
    arena(0x10000);
  }

  // The address depends on the slot alone, not on the class, so one log query gathers the calls
  // for attachments of different kinds.
  static u32 fn(u32 slot) { return att_op(slot); }
  // Classes keep their kind at different offsets, so the offset comes from the description of the
  // class this kind should build.
  u32 kind_of(u32 attacher, u32 kind) { return get_u32(attacher + built(kind).kind_at); }
  // Whether `attacher` is of the class kind `kind` builds, holding that kind.
  bool is_built(u32 attacher, u32 kind) {
    return get_u32(attacher) == built(kind).table && kind_of(attacher, kind) == kind;
  }
  u32 active_count() { return get_u32(ATT_ACTIVE); }
  u32 free_count() { return get_u32(ATT_FREE); }
  // The attachments of the active list, in order.
  std::vector<u32> active() {
    std::vector<u32> out;
    // A list head is a count followed by the first node at +4. In a node, +0 is the linked mark,
    // +4 the next node (0 at the end), +12 the slot's address and +16 the start time as a float.
    for (u32 n = get_u32(ATT_ACTIVE + 4); n != 0; n = get_u32(n + 4))
      out.push_back(get_u32(n + 12));
    return out;
  }
  // Gives 0 when no active node holds the attachment; callers pass one taken from active(), so
  // they can add +16 to the result.
  u32 node_of(u32 attacher) {
    for (u32 n = get_u32(ATT_ACTIVE + 4); n != 0; n = get_u32(n + 4))
      if (get_u32(n + 12) == attacher) return n;
    return 0;
  }
  // The kind is signed so that -1 can be passed. The result is 1 for success or an unbuilt pool,
  // and 0 when no attachment could be made.
  u32 start(s32 kind, u32 target = TARGET) {
    return call<u32>(START, target, kind, POS, ROT, 0x77u);
  }
  std::vector<u32> finished_calls() {
    std::vector<u32> out;
    for (const Call& k : calls(fn(ATT_SLOT_FINISH))) out.push_back(k.a[0]);
    return out;
  }

  // `pos` and `rot` are the guest addresses the start was given; the `_seen` fields hold what
  // stood there at that moment.
  struct Started {
    u32 attacher, target, pos, rot, extra;
    test::Vec4 pos_seen, rot_seen;
  };
  std::vector<Started> started;
  std::function<void(u32)> on_update;
};

u32 slot_address(u32 i) { return ATT_SLOTS + ATT_SLOT_BYTES * i; }

// ---- building the pool ----

TEST_F(AttacherPool, InitPutsThirtyTwoSlotsOnTheFreeListAndMarksThePoolReady) {
  // Stale values go in first, so the zeros below must have been written by the init.
  put_u32(G_ATT_LIVE, 5), put_f32(G_ATT_CLOCK, 3.0f), put_words(ATT_ACTIVE, {4, 1, 2});
  call<void>(POOL_INIT);
  EXPECT_EQ(get_u8(G_ATT_READY), 1);
  EXPECT_EQ(active_count(), 0u);
  EXPECT_EQ(get_u32(ATT_ACTIVE + 4), 0u);
  EXPECT_EQ(get_u32(G_ATT_LIVE), 0u);
  EXPECT_EQ(get_f32(G_ATT_CLOCK), 0.0f);
  ASSERT_EQ(free_count(), 32u);
  u32 i = 0;
  // The free list runs in slot order, which is why the first start in a fresh pool gets slot 0.
  for (u32 n = get_u32(ATT_FREE + 4); n != 0; n = get_u32(n + 4), ++i) {
    EXPECT_EQ(get_u32(n + 12), slot_address(i)) << i;
    EXPECT_EQ(get_u32(n), 1u);  // linked
  }
  EXPECT_EQ(i, 32u);
}

TEST_F(AttacherPool, SlotsTheHeapRefusesAreLeftOut) {
  arena(3 * 32 + 16);  // room for three 20-byte nodes (32 bytes each, 16 kept free)
  call<void>(POOL_INIT);
  EXPECT_EQ(free_count(), 3u);
  EXPECT_EQ(get_u8(G_ATT_READY), 1);
  // The three nodes serve; with fewer than 32 active nothing is evicted, so a fourth start
  // finds no free node.
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(start(1), 1u);
  EXPECT_EQ(start(1), 0u);
  EXPECT_EQ(active_count(), 3u);
  EXPECT_TRUE(finished_calls().empty());
  EXPECT_EQ(started.size(), 3u);
}

TEST_F(AttacherPool, StartBeforeThePoolIsBuiltReturnsOneAndDoesNothing) {
  EXPECT_EQ(start(4), 1u);
  // An empty log means that the 1 came back without any stubbed class routine being reached.
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(started.empty());
}

// ---- starting ----

TEST_F(AttacherPool, StartBuildsInASlotStampsThePoolClockAndStartsWithCopies) {
  call<void>(POOL_INIT);
  call<void>(POOL_UPDATE, 0.25f);
  call<void>(POOL_UPDATE, 0.5f);
  put_vec4(POS, {1.0f, 2.0f, 3.0f, 4.0f});
  put_vec4(ROT, {0.0f, 0.0f, 1.5f, 0.0f});
  EXPECT_EQ(start(7), 1u);
  ASSERT_EQ(active().size(), 1u);
  const u32 att = active()[0];
  EXPECT_EQ(att, slot_address(0));
  EXPECT_TRUE(is_built(att, 7));
  // The pool clock is the sum of the update steps, 0.25 + 0.5 = 0.75, and a start copies it into
  // its node. Eviction later compares these stamps.
  EXPECT_EQ(get_f32(node_of(att) + 16), 0.75f);
  EXPECT_EQ(get_u32(G_ATT_LIVE), 1u);
  EXPECT_EQ(free_count(), 31u);
  ASSERT_EQ(started.size(), 1u);
  const Started& s = started[0];
  EXPECT_EQ(s.attacher, att);
  EXPECT_EQ(s.target, TARGET);
  EXPECT_EQ(s.extra, 0x77u);
  EXPECT_NE(s.pos, POS);  // copies on the stack
  EXPECT_NE(s.rot, ROT);
  EXPECT_EQ(s.pos_seen, (test::Vec4{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(s.rot_seen, (test::Vec4{0.0f, 0.0f, 1.5f, 0.0f}));
}

TEST_F(AttacherPool, EveryKindIsBuiltByTheBlockTheTableNames) {
  call<void>(POOL_INIT);
  for (u32 kind = 0; kind < 29; ++kind) {
    SCOPED_TRACE(kind);
    const u32 mem = 0x640000;
    // The fill pattern makes the zero target and finished flag below prove that construction wrote
    // them.
    for (u32 k = 0; k < 128; k += 4) put_u32(mem + k, 0xa5a5a5a5);
    EXPECT_EQ(call<u32>(CONSTRUCT, mem, kind), mem);
    EXPECT_TRUE(is_built(mem, kind));
    EXPECT_EQ(get_u32(mem + 4), 0u);  // the base: no target, not finished
    EXPECT_EQ(get_u8(mem + 8), 0u);
  }
  // No memory: the block builds nothing and gives 0.
  put_u32(0, 0x1234);
  EXPECT_EQ(call<u32>(CONSTRUCT, 0u, 3u), 0u);
  EXPECT_EQ(get_u32(0), 0x1234u);
}

TEST_F(AttacherPool, KindsOutsideTheTableBuildNothingAndKeepTheSlot) {
  call<void>(POOL_INIT);
  for (s32 kind : {29, 1000, -1}) {
    SCOPED_TRACE(kind);
    put_u32(0x640000, 0x1234);
    EXPECT_EQ(call<u32>(CONSTRUCT, 0x640000u, kind), 0u);
    EXPECT_EQ(get_u32(0x640000), 0x1234u);
    // The node is taken before the kind proves unusable, so a failed start has to put it back.
    // Otherwise each bad kind would cost the pool one of its 32 places.
    EXPECT_EQ(start(kind), 0u);
    EXPECT_EQ(free_count(), 32u);
    EXPECT_EQ(active_count(), 0u);
    EXPECT_TRUE(started.empty());
  }
  // The node went back with its slot's address: the slot still serves.
  u32 slots = 0;
  for (u32 n = get_u32(ATT_FREE + 4); n != 0; n = get_u32(n + 4))
    slots += get_u32(n + 12) == slot_address(0);
  // Exactly one free node must carry slot 0: none would mean a lost slot, two would let a pair of
  // attachments share the same memory.
  EXPECT_EQ(slots, 1u);
  EXPECT_EQ(start(2), 1u);
  EXPECT_EQ(get_u32(G_ATT_LIVE), 1u);
}

TEST_F(AttacherPool, ATableEntryOutsideTheBlocksIsFollowed) {
  constexpr u32 ELSEWHERE = 0x01ef0000;
  stub_with(ELSEWHERE, [](GuestContext& c) { reg_set_u32(c, R_V0, reg_u32(c, R_A0) + 1); });
  put_u32(ATT_KIND_TABLE + 4 * 5, ELSEWHERE);
  // The constructor jumps to whatever address the table holds and returns that code's result
  // unchanged, here the memory address plus 1. The kind is still in the second argument register.
  EXPECT_EQ(call<u32>(CONSTRUCT, 0x640000u, 5u), 0x640001u);
  EXPECT_EQ(last(ELSEWHERE).a[1], 5u);
}

// ---- eviction ----

TEST_F(AttacherPool, TheThirtyThirdStartEvictsTheEarliestStarted) {
  call<void>(POOL_INIT);
  for (u32 i = 0; i < 32; ++i) {
    call<void>(POOL_UPDATE, 1.0f);
    ASSERT_EQ(start(1), 1u);
  }
  // Start times 1..32; make the tenth the earliest, tied with the twentieth.
  const std::vector<u32> before = active();
  // The clock gave stamps 1 to 32, so 0.5 is earlier than any of them. Of two equal stamps the one
  // nearer the front of the list is evicted, so the twentieth stays.
  put_f32(node_of(before[9]) + 16, 0.5f);
  put_f32(node_of(before[19]) + 16, 0.5f);
  log.clear();
  EXPECT_EQ(start(2), 1u);
  EXPECT_EQ(finished_calls(), (std::vector<u32>{before[9]}));
  EXPECT_EQ(active_count(), 32u);
  // Eviction finishes the old attachment, frees its node and reuses both at once, so the same slot
  // address moves from the tenth place to the end of the list. The live count goes down and up
  // again and stays at 32.
  EXPECT_EQ(active().back(), before[9]);  // the slot serves the new attachment
  EXPECT_TRUE(is_built(before[9], 2));
  EXPECT_EQ(get_u32(G_ATT_LIVE), 32u);
  EXPECT_EQ(get_f32(node_of(before[9]) + 16), 32.0f);
}

TEST_F(AttacherPool, WithNoEvictableAttachmentTheStartFailsAndTouchesNothing) {
  call<void>(POOL_INIT);
  for (u32 i = 0; i < 32; ++i) ASSERT_EQ(start(1), 1u);
  u32 i = 0;
  // Stamps alternate between 10 million and 999999. Neither is early enough to be picked, so the
  // full pool has nothing to evict and the start gives 0.
  for (u32 att : active()) put_f32(node_of(att) + 16, i++ % 2 ? 999999.0f : 1.0e7f);
  log.clear();
  started.clear();
  EXPECT_EQ(start(1), 0u);
  EXPECT_TRUE(finished_calls().empty());
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(active_count(), 32u);
  EXPECT_EQ(free_count(), 0u);
}

// ---- per-frame update, stop requests ----

TEST_F(AttacherPool, AnAttachmentFinishingInItsUpdateIsReleasedInThatPass) {
  call<void>(POOL_INIT);
  for (u32 i = 0; i < 3; ++i) start(s32(i));
  const std::vector<u32> a = active();
  std::vector<u32> updated;
  on_update = [&](u32 att) {
    updated.push_back(att);
    // The mark is set while the pool is still walking the list. Releasing this node moves it to
    // the free list, so the walk must already know the next one to reach a[2].
    if (att == a[1]) put_u8(att + ATT_FINISHED, 1);
  };
  call<void>(POOL_UPDATE, 0.1f);
  EXPECT_EQ(updated, a);  // the walk went on past the released node
  EXPECT_EQ(finished_calls(), (std::vector<u32>{a[1]}));
  EXPECT_EQ(active(), (std::vector<u32>{a[0], a[2]}));
  EXPECT_EQ(free_count(), 30u);
  EXPECT_EQ(get_u32(G_ATT_LIVE), 2u);
  EXPECT_EQ(get_f32(G_ATT_CLOCK), 0.1f);
  EXPECT_EQ(last(fn(ATT_SLOT_UPDATE)).f[0], 0.1f);
}

TEST_F(AttacherPool, StopKindOnlyMarksAndTheNextUpdateReleases) {
  call<void>(POOL_INIT);
  constexpr u32 OTHER = 0x632000;
  start(4), start(5), start(4, OTHER), start(4);
  const std::vector<u32> a = active();
  call<void>(STOP_KIND, TARGET, 4);
  EXPECT_TRUE(finished_calls().empty());
  EXPECT_EQ(active_count(), 4u);
  // Both target and kind must match: the second has kind 5 and the third has another target, so
  // just the first and last are marked.
  const u8 expect[] = {1, 0, 0, 1};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u8(a[i] + ATT_FINISHED), expect[i]) << i;
  std::vector<u32> updated;
  on_update = [&](u32 att) { updated.push_back(att); };
  call<void>(POOL_UPDATE, 0.1f);
  EXPECT_EQ(updated, a);  // the marked ones ran one more update
  EXPECT_EQ(finished_calls(), (std::vector<u32>{a[0], a[3]}));
  EXPECT_EQ(active(), (std::vector<u32>{a[1], a[2]}));
  // Like STOP_KIND this only sets marks; the slots come back in the update that follows.
  call<void>(STOP_ALL);
  EXPECT_EQ(get_u8(a[1] + ATT_FINISHED), 1);
  EXPECT_EQ(get_u8(a[2] + ATT_FINISHED), 1);
  call<void>(POOL_UPDATE, 0.1f);
  EXPECT_EQ(active_count(), 0u);
  EXPECT_EQ(free_count(), 32u);
  EXPECT_EQ(get_u32(G_ATT_LIVE), 0u);
}

TEST_F(AttacherPool, DrawAndNotifyReachEveryActiveAttachmentWithTheirArgument) {
  call<void>(POOL_INIT);
  start(1), start(2);
  const std::vector<u32> a = active();
  call<void>(POOL_DRAW, 0x5150u);
  call<void>(NOTIFY, 0x6160u);
  // Notify arrives in the class slot called leaving, draw in its own. Each passes its argument on
  // unchanged, in list order.
  for (u32 slot : {ATT_SLOT_DRAW, ATT_SLOT_LEAVING}) {
    const auto k = calls(fn(slot));
    ASSERT_EQ(k.size(), 2u);
    for (u32 i = 0; i < 2; ++i) {
      EXPECT_EQ(k[i].a[0], a[i]);
      EXPECT_EQ(k[i].a[1], slot == ATT_SLOT_DRAW ? 0x5150u : 0x6160u);
    }
  }
}

TEST_F(AttacherPool, FreeingNeedsAnActiveListAndANode) {
  call<void>(POOL_INIT);
  const u32 node = get_u32(ATT_FREE + 4);
  // The node is still on the free list. Freeing it again would damage the list and the counts, so
  // an empty active list makes both calls do nothing.
  call<void>(NODE_FREE, node);  // active list empty
  call<void>(NODE_RELEASE, node);
  EXPECT_EQ(free_count(), 32u);
  EXPECT_TRUE(finished_calls().empty());
  start(1);
  call<void>(NODE_FREE, 0u);
  EXPECT_EQ(active_count(), 1u);
  EXPECT_TRUE(finished_calls().empty());
  // Taking a node builds the attachment and makes it active, but does not start it.
  const u32 taken = call<u32>(NODE_TAKE, 3);
  EXPECT_TRUE(is_built(get_u32(taken + 12), 3));
  EXPECT_EQ(active_count(), 2u);
  call<void>(NODE_RELEASE, taken);
  // Release calls the finish routine once. The node keeps its slot address on the free list, which
  // is why it can still be read here.
  EXPECT_EQ(finished_calls(), (std::vector<u32>{get_u32(taken + 12)}));
  EXPECT_EQ(active_count(), 1u);
  EXPECT_EQ(get_u32(G_ATT_LIVE), 1u);
}

// ---- the attachment base ----

TEST_F(AttacherPool, InitAndBindWriteTheBaseAndTheTargetsGroup) {
  constexpr u32 MEM = 0x640000;
  put_words(MEM, {1, 2, 0xffffffff});
  EXPECT_EQ(call<u32>(ATT_INIT, MEM), MEM);
  EXPECT_EQ(get_u32(MEM), VT_ATTACHER);
  EXPECT_EQ(get_u32(MEM + 4), 0u);
  EXPECT_EQ(get_u8(MEM + 8), 0);
  EXPECT_EQ(get_u8(MEM + 9), 0xff);  // only the flag byte
  // The pairs probe the edges of the ranges: kind 3 gives group 4, 14 to 22 give 1, 23 to 25 give
  // 2 and 26 to 28 give 3. The other kinds listed, negative ones and 29 included, give 0.
  const std::pair<s32, u32> groups[] = {{0, 0},  {2, 0},  {3, 4},  {4, 0},  {13, 0}, {14, 1},
                                        {22, 1}, {23, 2}, {25, 2}, {26, 3}, {28, 3}, {29, 0},
                                        {-1, 0}, {-14, 0}};
  for (auto [kind, group] : groups) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(call<u32>(KIND_GROUP, 0u, kind), group);
    // a volley attacher (its kind at +80) of that kind
    put_u32(MEM, ATT_BUILT[8].table);
    put_u32(MEM + 80, u32(kind));
    // Binding must add bit 0x04 and keep the others, 0x81 becoming 0x85. The 99 in the next line
    // makes sure that a group of 0 is really written.
    put_u8(TARGET + LOBJ_FLAGS_492, 0x81);
    put_u32(TARGET + LOBJ_ATT_GROUP, 99);
    call<void>(BIND, MEM, TARGET);
    EXPECT_EQ(get_u32(MEM + ATT_TARGET), TARGET);
    EXPECT_EQ(get_u8(TARGET + LOBJ_FLAGS_492), 0x85);
    EXPECT_EQ(get_u32(TARGET + LOBJ_ATT_GROUP), group);
  }
}

// ---- sound request ----

TEST_F(AttacherPool, SoundRequestPlaysOrKeepsAHandle) {
  sound_bank(12, {34});
  put_vec4(POS, {5.0f, 6.0f, 7.0f, 1.0f});
  // Fire and forget: 0 even though the sound played.
  EXPECT_EQ(call<u32>(SOUND_REQUEST, 12u, 34u, POS, 0u, 1.0f, -20.0f, -10.0f), 0u);
  std::vector<Playing> p = playing();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].bank, 12u);
  EXPECT_EQ(p[0].event, 34u);
  EXPECT_EQ(p[0].position, (test::Vec4{5.0f, 6.0f, 7.0f, 1.0f}));  // a positional request
  EXPECT_TRUE(p[0].keyed_on);
  EXPECT_EQ(get_u8(p[0].handle + guest::SI_FLAGS) & 1, 1);  // released when it ends
  // The call asked for a fade of 1.0, yet a fire-and-forget sound gets none: the fade belongs to
  // the kept form.
  EXPECT_EQ(p[0].fade_rate, 0.0f);

  struct Case {
    u32 event;
    f32 fade;
    bool made, faded;
  };
  // Only a fade time above 0 starts a fade, so 0 and -1 both play plainly. An event the bank lacks
  // gives handle 0 and adds no sound.
  const Case cases[] = {{34, 0.0f, true, false}, {34, -1.0f, true, false},
                        {34, 0.5f, true, true}, {35, 0.5f, false, false}};  // 35: no such event
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fade);
    // Sounds from earlier rows are still playing, so a row is judged by the growth of the list and
    // by its last entry.
    const size_t before = playing().size();
    const u32 handle = call<u32>(SOUND_REQUEST, 12u, k.event, POS, 1u, k.fade, -20.0f, -10.0f);
    p = playing();
    if (!k.made) {
      EXPECT_EQ(handle, 0u);
      EXPECT_EQ(p.size(), before);
      continue;
    }
    ASSERT_EQ(p.size(), before + 1);
    const Playing& made = p.back();
    EXPECT_EQ(handle, made.handle);
    EXPECT_EQ(get_u8(made.handle + guest::SI_FLAGS) & 1, 0);  // kept: the caller releases it
    EXPECT_TRUE(made.keyed_on);  // started, after the fade was set
    EXPECT_EQ(made.position, (test::Vec4{5.0f, 6.0f, 7.0f, 1.0f}));
    if (k.faded) {
      EXPECT_EQ(made.fade, -20.0f);
      EXPECT_EQ(made.fade_target, -10.0f);
      // The rate is change over time: (-10 - -20) / 0.5 = 20 per second.
      EXPECT_EQ(made.fade_rate, 20.0f);  // 10 dB over half a second
    } else {
      EXPECT_EQ(made.fade_rate, 0.0f);
    }
  }
}

// An event that is not positional takes its levels from the request: the neutral ones, fire and
// forget or kept, not what the request's frame held.
TEST_F(AttacherPool, ASoundThatIsNotPositionalPlaysAtNeutralLevels) {
  ready_bank(13, {{.id = 36, .kind = sound_test::K_PLAIN}});
  put_vec4(POS, {5.0f, 6.0f, 7.0f, 1.0f});
  for (u32 keep : {0u, 1u}) {
    SCOPED_TRACE(keep);
    clear_cmds();
    // Old stack contents would show up as levels if the request left a field of its frame unset.
    dirty_stack();
    call<u32>(SOUND_REQUEST, 13u, 36u, POS, keep, 0.0f, 0.0f, 0.0f);
    expect_neutral_levels();
  }
}

}  // namespace attacher_pool_cases
}  // namespace startup_test
