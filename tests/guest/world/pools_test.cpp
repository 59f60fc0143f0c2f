#include "guest/script/script.h"
#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {
namespace pools_cases {

constexpr u32 OWNERS = 0x5e0000, FN = 0x0e7000;

// Pool operations at their guest entries.
constexpr u32 CREATE384 = 0x142ea0, TAKE384 = 0x142f40, RELEASE384 = 0x142fa0;
constexpr u32 ATTACH384 = 0x142fe0, DETACH384 = 0x143050, FRAME384 = 0x1431a0;

class Pools : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    // the registries' own tables: attach and detach are the pools' own operations
    const std::pair<u32, std::pair<u32, u32>> tables[] = {{BODY_POOL_TABLE, {0x142fe0, 0x143050}},
                                                          {VOLUME_POOL_TABLE, {0x143d50, 0x143d90}},
                                                          {BODYLINK_TABLE, {0x144720, 0x144760}},
                                                          {UPDSUB_TABLE, {0x144a20, 0x144ac0}}};
    for (auto [table, ops] : tables) put_words(table + 8, {ops.first, ops.second});
  }
  static u32 owner(u32 i) { return OWNERS + 0x200 * i; }
  u32 chain(u32 pool) {
    u32 n = 0;
    for (u32 e = get_u32(pool + 12); e != 0; e = get_u32(e + 8)) ++n;
    return n;
  }
  // The owner's matrix: identity at (x, 0, 0); a body's world matrix follows it on each refresh.
  void place(u32 object, f32 x) {
    put_mat4(object + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, 0, 1}}});
  }
  f32 body_x(u32 body) { return get_f32(body + CB_MATRIX + 48); }
  // A body filed under a collision node; the detach hook takes it out of the tree.
  void filed(u32 body) {
    put_u32(body + CB_NODE, 0x5f0000);
    put_u32(get_u32(body + CB_OWNER) + GOBJ_BODY_LINK, 0xffffffff);
  }
  // A member-function record {delta 0, not virtual, fn} at `at`.
  void member(u32 at, u32 fn) { put_words(at, {0, 0xffffffff, fn}); }

  bool detach_next = false;
  std::vector<u32> subs_;
};

TEST_F(Pools, BodiesAreTakenFromTheFreeListAndComeBack) {
  call<u32>(0x142e60, BODY_POOL);
  EXPECT_EQ(get_u32(BODY_POOL), BODY_POOL_TABLE);
  EXPECT_EQ(get_u32(BODY_POOL + 16), CB_KEY_BODY);
  call<void>(CREATE384, BODY_POOL, 0u);
  EXPECT_EQ(call<u32>(TAKE384, BODY_POOL), 0u);  // no capacity, no element
  call<void>(CREATE384, BODY_POOL, 3u);
  std::vector<u32> taken;
  for (u32 i = 0; i < 3; ++i) taken.push_back(call<u32>(TAKE384, BODY_POOL));
  EXPECT_EQ(call<u32>(TAKE384, BODY_POOL), 0u);
  for (u32 body : taken) {  // initialised bodies
    EXPECT_EQ(get_u32(body + CB_KEY), CB_KEY_BODY);
    EXPECT_EQ(get_u32(body + CB_MASK), 0xffffffffu);
  }
  put_u32(taken[1] + CB_MASK, 0x10);
  put_u8(taken[1] + CB_COMPUTED, 1);
  call<void>(RELEASE384, BODY_POOL, taken[1], 0u);
  EXPECT_EQ(get_u32(BODY_POOL + 28), 2u);
  EXPECT_EQ(call<u32>(TAKE384, BODY_POOL), taken[1]);
  EXPECT_EQ(get_u32(taken[1] + CB_MASK), 0xffffffffu);  // every take starts clean
  EXPECT_EQ(get_u8(taken[1] + CB_COMPUTED), 0u);
  EXPECT_EQ(get_u32(BODY_POOL + 32), 3u);  // high-water mark
  // the heap cannot give an element: the free list stays without null elements
  heap_full();
  call<void>(CREATE384, BODY_POOL, 2u);
  EXPECT_EQ(get_u32(BODY_POOL + 36), 0u);
  EXPECT_EQ(get_u32(BODY_POOL + 24), 2u);
}

TEST_F(Pools, AttachDetachAndTheFrameStep) {
  call<u32>(0x142e60, BODY_POOL);
  call<void>(CREATE384, BODY_POOL, 4u);
  const u32 a = call<u32>(TAKE384, BODY_POOL), b = call<u32>(TAKE384, BODY_POOL);
  put_u32(a + CB_MASK, 0x10);
  put_u32(b + CB_MASK, 0x02);
  place(owner(0), 5.0f);
  place(owner(1), 7.0f);
  call<void>(ATTACH384, BODY_POOL, a, owner(0), 0u);  // before the start: no refresh
  EXPECT_EQ(chain(BODY_POOL), 1u);
  EXPECT_EQ(get_u32(owner(0) + 160), a);
  EXPECT_EQ(get_u8(a + CB_COMPUTED), 0u);
  EXPECT_EQ(get_u32(BODY_POOL + BPOOL_FLAG_OR), 0u);
  call<void>(0x143140, BODY_POOL);  // the start refreshes every chained body
  EXPECT_EQ(get_u8(a + CB_COMPUTED), 1u);
  EXPECT_EQ(body_x(a), 5.0f);
  call<void>(ATTACH384, BODY_POOL, b, owner(1), 0u);  // started: refreshed, flags in the OR
  EXPECT_EQ(body_x(b), 7.0f);
  EXPECT_EQ(get_u32(BODY_POOL + BPOOL_FLAG_OR), 0x02u);
  put_u32(COLL_LAST_HIT_NODE, 0x1234);
  place(owner(0), 6.0f);
  place(owner(1), 8.0f);
  call<void>(FRAME384, BODY_POOL);  // each body follows its owner
  EXPECT_EQ(body_x(a), 6.0f);
  EXPECT_EQ(body_x(b), 8.0f);
  EXPECT_EQ(get_u32(BODY_POOL + BPOOL_FLAG_OR), 0x12u);
  EXPECT_EQ(get_u32(COLL_LAST_HIT_NODE), 0u);  // the collision cache forgets its last node

  // a deferred detach and release: nothing until the next frame step
  filed(a);
  call<void>(DETACH384, BODY_POOL, a, 1u);
  call<void>(RELEASE384, BODY_POOL, a, 1u);
  EXPECT_EQ(get_u32(a + CB_NODE), 0x5f0000u);
  EXPECT_EQ(chain(BODY_POOL), 2u);
  EXPECT_EQ(get_u32(BODY_POOL + 28), 2u);
  call<void>(FRAME384, BODY_POOL);
  EXPECT_EQ(get_u32(a + CB_NODE), 0u);  // out of the collision tree
  EXPECT_EQ(chain(BODY_POOL), 1u);
  EXPECT_EQ(get_u32(BODY_POOL + 36), a);
  EXPECT_EQ(get_u32(BODY_POOL + 40), 0u);
  EXPECT_EQ(get_u32(BODY_POOL + 28), 1u);
  put_u32(a + CB_NODE, 0x5f0000);
  call<void>(DETACH384, BODY_POOL, a, 0u);  // not attached: nothing
  EXPECT_EQ(get_u32(a + CB_NODE), 0x5f0000u);

  // reset: every chained body leaves the tree, the chain is forgotten, nothing freed
  const u32 c = call<u32>(TAKE384, BODY_POOL);
  call<void>(ATTACH384, BODY_POOL, c, owner(2), 0u);
  filed(b);
  filed(c);
  call<void>(0x1430e0, BODY_POOL);
  EXPECT_EQ(get_u32(b + CB_NODE), 0u);
  EXPECT_EQ(get_u32(c + CB_NODE), 0u);
  EXPECT_EQ(get_u32(BODY_POOL + 12), 0u);
  EXPECT_EQ(get_u8(BODY_POOL + BPOOL_STARTED), 0u);
  EXPECT_EQ(get_u32(BODY_POOL + 28), 2u);
  put_u8(BODY_POOL + BPOOL_STARTED, 1);
  put_u32(BODY_POOL + BPOOL_FLAG_OR, 7);
  call<void>(0x1430b0, BODY_POOL);
  EXPECT_EQ(get_u8(BODY_POOL + BPOOL_STARTED), 0u);
  EXPECT_EQ(get_u32(BODY_POOL + BPOOL_FLAG_OR), 0u);
}

TEST_F(Pools, VolumesAndRigidBodyAttachments) {
  call<void>(0x143b90, VOLUME_POOL);
  EXPECT_EQ(get_u32(VOLUME_POOL + 16), KEY_VOLUME);
  call<void>(0x143bd0, VOLUME_POOL, 2u);
  const u32 v = call<u32>(0x143c60, VOLUME_POOL);
  EXPECT_EQ(get_u32(v + 20), KEY_VOLUME);  // the volume's own initialisation
  // Attached, it enters the collision tree of its owner's item; flushed, it leaves it.
  world(1);
  put_u32(WORLD_STATE + WS_STATE, 1);
  put_vec4(node(0) + CN_BOX_MIN, {-100, -100, -100, 0});
  put_vec4(node(0) + CN_BOX_MAX, {100, 100, 100, 0});
  coll_link_pool_init(ctx);
  put_u32(owner(0) + GOBJ_ITEM, 0);
  put_u32(owner(0) + GOBJ_VOLUME_LINK, 0xffffffff);
  call<void>(0x143d50, VOLUME_POOL, v, owner(0), 0u);
  EXPECT_EQ(get_u32(v + CVOL_NODE), node(0));
  EXPECT_EQ(get_u32(node(0) + CN_VOLUME_COUNT), 1u);
  call<void>(0x143d00, VOLUME_POOL);
  EXPECT_EQ(get_u32(v + CVOL_NODE), 0u);
  EXPECT_EQ(get_u32(node(0) + CN_VOLUME_COUNT), 0u);
  EXPECT_EQ(get_u32(VOLUME_POOL + 12), 0u);
  call<void>(0x143cc0, VOLUME_POOL, v, 1u);  // the body pool's release, deferred
  EXPECT_EQ(get_u32(VOLUME_POOL + 40), v);

  call<void>(0x144450, BODYLINK_POOL);
  EXPECT_EQ(get_u32(BODYLINK_POOL), BODYLINK_TABLE);
  call<void>(0x1445f0, BODYLINK_POOL, 2u);
  EXPECT_EQ(get_u32(BODYLINK_POOL + 20), 2u);
  const u32 l = call<u32>(0x144680, BODYLINK_POOL);
  EXPECT_EQ(get_u32(l + 28), 0xffffffffu);  // no rigid body of its own
  EXPECT_EQ(get_u32(BODYLINK_POOL + 24), 1u);
  call<void>(0x144720, BODYLINK_POOL, l, owner(1), 0u);
  call<void>(0x144760, BODYLINK_POOL, l, 1u);
  call<void>(0x1446e0, BODYLINK_POOL, l, 1u);
  EXPECT_EQ(chain(BODYLINK_POOL), 1u);
  call<void>(0x1447e0, BODYLINK_POOL);  // pending detach, then the release
  EXPECT_EQ(chain(BODYLINK_POOL), 0u);
  EXPECT_EQ(get_u32(BODYLINK_POOL + 32), l);
  EXPECT_EQ(get_u32(BODYLINK_POOL + 24), 0u);
  put_u32(BODYLINK_POOL + 12, l);
  call<void>(0x1447d0, BODYLINK_POOL);  // the chain forgotten
  EXPECT_EQ(get_u32(BODYLINK_POOL + 12), 0u);
}

TEST_F(Pools, RigidBodyBlocks) {
  call<void>(0x144490, BODYLINK_POOL, 0u);
  const u32 first = get_u32(RBLOCK_TABLE), second = get_u32(RBLOCK_TABLE + 4);
  EXPECT_EQ(get_u32(first + RBLOCK_LINK), second);
  EXPECT_EQ(get_u32(get_u32(RBLOCK_TABLE + 4 * 127) + RBLOCK_LINK), 0u);
  EXPECT_EQ(call<u32>(0x144840, BODYLINK_POOL, 0u), first);
  const u32 b = call<u32>(0x144840, BODYLINK_POOL, 0u);
  EXPECT_EQ(b, second);
  call<void>(0x144860, BODYLINK_POOL, 0u, b);  // the last taken comes back first
  EXPECT_EQ(call<u32>(0x144840, BODYLINK_POOL, 0u), b);
  for (u32 i = 2; i < 128; ++i) call<u32>(0x144840, BODYLINK_POOL, 0u);
  EXPECT_EQ(call<u32>(0x144840, BODYLINK_POOL, 0u), 0u);  // all 128 taken: none
  EXPECT_EQ(get_u32(RBLOCK_FREE), 0u);
  // blocks the heap cannot give stay out of the free list
  heap_full();
  call<void>(0x144490, BODYLINK_POOL, 0u);
  EXPECT_EQ(get_u32(RBLOCK_FREE), 0u);
  EXPECT_EQ(get_u32(RBLOCK_TABLE), 0u);
}

TEST_F(Pools, SubscriptionChannelsRunInOrder) {
  stub(FN + 0x100);  // operation +20 of the pool's table
  put_u32(UPDSUB_TABLE + 20, FN + 0x100);
  call<void>(0x144880, UPDSUB_POOL);
  EXPECT_EQ(get_u32(CBTABLE_SLOT_COUNT), 8u);
  EXPECT_EQ(calls_to(FN + 0x100)[0].a[0], UPDSUB_POOL);
  call<void>(0x1448f0, UPDSUB_POOL, 4u);
  std::vector<u32> subs;
  for (u32 i = 0; i < 4; ++i) subs.push_back(call<u32>(0x144980, UPDSUB_POOL));
  // A and B on channel 2, C on channel 3 only, D with a slot-7 callback only
  std::vector<std::pair<u32, f32>> ran;
  for (u32 i = 0; i < 4; ++i)
    on_call(FN + 16 * i, [this, &ran, i](GuestContext& c) {
      ran.push_back({reg_u32(c, R_A0), c.fpr[12].f});
      if (i == 1 && detach_next) call<void>(0x144ac0, UPDSUB_POOL, subs_[0], 0u);
    });
  member(subs[0] + 28 + 12 * 2, FN);
  member(subs[1] + 28 + 12 * 2, FN + 16);
  member(subs[2] + 28 + 12 * 3, FN + 32);
  member(subs[3] + 28 + 12 * 7, FN + 48);
  for (u32 i = 0; i < 4; ++i) call<void>(0x144a20, UPDSUB_POOL, subs[i], owner(i), 0u);
  call<void>(0x144ba0, UPDSUB_POOL, 0.5f);
  EXPECT_EQ(ran, (std::vector<std::pair<u32, f32>>{
                     {owner(1), 0.5f}, {owner(0), 0.5f}, {owner(2), 0.5f}}));
  // B detaches A, the next of its channel, at once: A is not called this frame
  subs_ = subs;
  detach_next = true;
  ran.clear();
  call<void>(0x144ba0, UPDSUB_POOL, 0.25f);
  EXPECT_EQ(ran, (std::vector<std::pair<u32, f32>>{{owner(1), 0.25f}, {owner(2), 0.25f}}));
  EXPECT_EQ(get_u32(UPDSUB_POOL + UPOOL_CURSOR), 0u);
  call<void>(0x144cb0, UPDSUB_POOL, subs[0], 2u);  // not in the channel: nothing changes
  EXPECT_EQ(get_u32(UPDSUB_POOL + UPOOL_CHANNELS + 8), subs[1]);
  call<void>(0x144b70, UPDSUB_POOL);
  for (u32 k = 0; k < 7; ++k) EXPECT_EQ(get_u32(UPDSUB_POOL + UPOOL_CHANNELS + 4 * k), 0u);
  EXPECT_EQ(get_u32(UPDSUB_POOL + 12), 0u);
}

TEST_F(Pools, CallbackListsRunTheirRecords) {
  call<void>(0x143ad0, VIEWCB_LIST);
  call<void>(0x144390, FRAMECB_LIST);
  EXPECT_EQ((std::vector<u32>{get_u32(VIEWCB_LIST), get_u32(VIEWCB_LIST + 16),
                              get_u32(FRAMECB_LIST), get_u32(FRAMECB_LIST + 16)}),
            (std::vector<u32>{VIEWCB_TABLE, KEY_VIEWCB, FRAMECB_TABLE, KEY_FRAMECB}));
  put_words(VIEWCB_TABLE + 8, {0x236dd0, 0x236e30});  // the object core's attach and detach
  put_words(FRAMECB_TABLE + 8, {0x236dd0, 0x236e30});
  std::vector<std::pair<u32, u32>> ran;
  on_call(FN, [&](GuestContext& c) { ran.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1)}); });
  on_call(FN + 16, [&](GuestContext& c) {
    ran.push_back({reg_u32(c, R_A0), f32_bits(c.fpr[12].f)});
  });
  for (u32 i = 0; i < 2; ++i) {
    const u32 r = owner(i) + 0x100, f = owner(i) + 0x140;
    member(r + 24, FN);
    member(f + 24, FN + 16);
    call<void>(0x236dd0, VIEWCB_LIST, r, owner(i), 0u);
    call<void>(0x236dd0, FRAMECB_LIST, f, owner(i), 0u);
  }
  call<void>(0x143b10, VIEWCB_LIST, 0x77u);
  EXPECT_EQ(ran, (std::vector<std::pair<u32, u32>>{{owner(1), 0x77}, {owner(0), 0x77}}));
  ran.clear();
  call<void>(0x236e30, FRAMECB_LIST, owner(0) + 0x140, 1u);  // deferred: flushed after the run
  call<void>(0x1443d0, FRAMECB_LIST, 2.0f);
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0], (std::pair<u32, u32>{owner(1), F(2.0f)}));
  EXPECT_EQ(get_u32(FRAMECB_LIST + 12), owner(1) + 0x140);
  EXPECT_EQ(get_u32(FRAMECB_LIST + 8), 0u);
}

TEST_F(Pools, KeyedEntriesBindTheirReaders) {
  constexpr u32 ENTRY = 0x5f0000, RECORD = 0x5f1000;
  put_words(0x35b9f0, {1, 2, 3, 0});
  put_words(0x35bac0, {0});
  put_words(RECORD, {0, 0, 0});  // a data image with three empty tables
  put_u32(ENTRY + 4, 9);
  put_u32(ENTRY + 24 + 36, 9);
  EXPECT_EQ(call<u32>(0x142ce0, ENTRY, RECORD), ENTRY);
  EXPECT_EQ(get_u32(ENTRY + 4), 0u);
  EXPECT_EQ((std::vector<u32>{get_u32(ENTRY), get_u32(ENTRY + 20), get_u32(ENTRY + 24),
                              get_u32(ENTRY + 24 + 36)}),
            (std::vector<u32>{0x392f90, RECORD, 0x392fa0, 0}));
  EXPECT_EQ(call<u32>(0x142d60, ENTRY), 1u);
  EXPECT_EQ(get_u32(ENTRY + 24 + 20), 3u);  // three names before the zero word
  EXPECT_EQ(get_u32(ENTRY + 24 + 24), 0x35b9f0u);
  EXPECT_EQ(get_u32(ENTRY + 24 + 32), RECORD + 12);
  EXPECT_EQ(call<u32>(0x142db0, ENTRY + 0x100, RECORD), ENTRY + 0x100);
  EXPECT_EQ(get_u32(ENTRY + 0x100), 0x392fb0u);
  EXPECT_EQ(get_u32(ENTRY + 0x100 + 24), 0x394d00u);  // the reader keeps its own table
  EXPECT_EQ(call<u32>(0x142e10, ENTRY + 0x100), 1u);
  EXPECT_EQ(get_u32(ENTRY + 0x100 + 24 + 20), 0u);
}

}  // namespace pools_cases
}  // namespace world_module_test
