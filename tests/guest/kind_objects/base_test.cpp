// The KindObject base: construction, pool element and volume, the link record, link notices,
// teardown, the owner getter and the flight sound.
#include "guest/script_types_3/script_types_3.h"
#include "guest/sound/sound.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"
#include "tests/guest/kind_objects/kind_fixture.h"
#include "tests/support/low_memory.h"

namespace kind_test {
namespace {

TEST_F(KindTest, ConstructorStoresItsFieldsOverAnyOldContent) {
  const u32 o = made(3, 0xab);
  EXPECT_EQ(o, block(3));
  const std::pair<u32, u32> words[] = {
      {KOB_DESCRIPTOR, KOB_CLASS}, {KOB_NAME, CLASS_NAME}, {KOB_NAME_HASH, 5346},
      {KOB_VTABLE, KOB_VTABLE_ADDRESS}, {KOB_VOLUME, 0}, {KOB_RUN_TIME, 0}, {KOB_FLIGHT_TIME, 0},
      {KOB_LIFETIME, 0}, {KOB_AGE, 0}, {KOB_GRACE, f32_bits(0.25f)}, {KOB_BODY_NODES, 0},
      {KOB_BODY_HEAD, 0}, {KOB_BODY_TAIL, 0}, {KOB_ATTACH_COUNT, 0}, {KOB_EXTRA, 0},
      {KOB_GROUP, 0xffffffff}, {KOB_DEFINITION, 0}, {KOB_ROW3, 0},
      {KOB_WORD1032, f32_bits(10.0f)}, {KOB_WORD1036, 0}, {KOB_EFFECT, 0}, {KOB_TARGET, 0},
      {KOB_ELEMENT, 0}, {KOB_SOUND, 0}, {KOB_AUX, 0}};
  for (auto [field, value] : words) EXPECT_EQ(get_u32(o + field), value) << "+" << field;
  for (u32 k = 0; k < 16; k += 4) EXPECT_EQ(get_u32(o + KOB_PROBE_POSITION + k), 0u);
  EXPECT_EQ(get_u8(o + KOB_FINISHED), 0u);
  EXPECT_EQ(get_u8(o + KOB_BROKEN), 0u);
  // The draw record is initialised and the link record set up in place.
  EXPECT_EQ(get_vec4(o + KOB_DRAW_ITEM + 80), (test::Vec4{1, 1, 1, 1}));
  EXPECT_EQ(get_u32(o + KOB_LINK + 20), KOB_LINK_KEY);  // the link record set up as key 12
}

TEST_F(KindTest, ConstructorChainsTheThirdHelperBetweenTheTwo) {
  const u32 o = made();
  const u32 first = get_u32(o + KOB_HELPER_A), last = get_u32(o + KOB_HELPER_B);
  const u32 mid = get_u32(o + KOB_HELPER_MID);
  ASSERT_NE(first, 0u);
  ASSERT_NE(last, 0u);
  ASSERT_NE(mid, 0u);
  EXPECT_EQ(get_u32(mid + XNODE_VTABLE), XNODE_VT);  // a transform node of the pool
  // +180 hangs from +976 (after the GameObject's own chaining under +176), +976 from +176,
  // and +976 carries the identity as its local matrix.
  const auto chained = ops_of(last, XBIND_SLOT_ATTACH);
  ASSERT_EQ(chained.size(), 2u);
  EXPECT_EQ(chained[0].a[0], first);
  EXPECT_EQ(chained[1].a[0], mid);
  const auto attach = ops_of(mid, KOB_HELPER_SLOT_ATTACH);
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0].a[0], first);
  ASSERT_EQ(local_matrices.size(), 1u);
  EXPECT_EQ(local_matrices[0], (test::Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
}

TEST_F(KindTest, ConstructorWithTheHelperPoolExhaustedLeavesTheThirdHelperOut) {
  objhelper_pool_init(ctx, OBJHELPER_POOL);
  put_u8(OBJHELPER_GUARD, 1);
  put_u32(XNODE_POOL_COUNT, HELPER_POOL_SIZE);  // every node in use
  const u32 o = made();
  EXPECT_EQ(get_u32(o + KOB_HELPER_MID), 0u);
  EXPECT_EQ(ops_of(get_u32(o + KOB_HELPER_B), XBIND_SLOT_ATTACH).size(), 1u)
      << "the GameObject's own chaining only";
  EXPECT_TRUE(local_matrices.empty());
}

TEST_F(KindTest, ShutdownUnchainsAndGivesBackWhatTheObjectTook) {
  const u32 o = made(), target = bare(5);
  const u32 first = get_u32(o + KOB_HELPER_A), mid = get_u32(o + KOB_HELPER_MID);
  const u32 last = get_u32(o + KOB_HELPER_B);
  const u32 nodes_in_use = get_u32(XNODE_POOL_COUNT), bindings_in_use = get_u32(XBIND_POOL_COUNT);
  put_u32(o + KOB_TARGET, target);
  // Two body nodes with their rigid bodies' words cleared, an effect handle not registered.
  stb1_body_pool_init(ctx);
  const u32 n1 = stb1_body_node_take(ctx), n2 = stb1_body_node_take(ctx);
  dlist_push_back(ctx, o + KOB_BODY_NODES, n1);
  dlist_push_back(ctx, o + KOB_BODY_NODES, n2);
  const u32 free_nodes = get_u32(BNODE_FREE);
  put_u32(o + KOB_EFFECT, 77);
  ops.clear();
  script_test::ObjectTest::calls.clear();

  kobj_shutdown(ctx, o);
  // +180 hangs from +176 again (then the helpers' release detaches it) and +976 from nothing;
  // +976 is back in the pool.
  const auto chained = ops_of(last, XBIND_SLOT_ATTACH);
  ASSERT_EQ(chained.size(), 2u);
  EXPECT_EQ(chained[0].a[0], first);
  EXPECT_EQ(chained[1].a[0], 0u);
  const auto detach = ops_of(mid, KOB_HELPER_SLOT_ATTACH);
  ASSERT_EQ(detach.size(), 1u);
  EXPECT_EQ(detach[0].a[0], 0u);
  EXPECT_EQ(get_u32(o + KOB_HELPER_MID), 0u);
  EXPECT_EQ(get_u32(XNODE_POOL_COUNT), nodes_in_use - 2) << "+976 and the GameObject's node";
  EXPECT_EQ(get_u32(XBIND_POOL_COUNT), bindings_in_use - 1);
  // The target is let go, the nodes are back on the free list, the effect word is cleared.
  const auto notice = ops_of(target, KOB_SLOT_MESSAGE);
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_EQ(notice[0].msg_kind, KNOTE_KIND);
  EXPECT_EQ(notice[0].msg_code, KNOTE_RELEASED);
  EXPECT_EQ(notice[0].msg_sender, o);
  EXPECT_EQ(get_u32(o + KOB_TARGET), 0u);
  EXPECT_EQ(get_u32(o + KOB_BODY_NODES), 0u);
  EXPECT_EQ(get_u32(BNODE_FREE), free_nodes + 2);
  EXPECT_EQ(get_u32(o + KOB_EFFECT), 0u);
}

TEST_F(KindTest, VolumesFollowTheDrawResourceAndGoBackOnRelease) {
  struct Case {
    u32 resource;
    u32 room;
  };
  constexpr u32 UPDATE_SLOT = 88;
  put_u32(KOB3_VTABLE_ADDRESS + UPDATE_SLOT, KOB3_UPDATE_ENTRY);
  for (Case k : {Case{RESOURCE, 4}, Case{0, 4}, Case{RESOURCE, 0}}) {
    SCOPED_TRACE(k.resource + k.room);
    pools(k.room);
    const u32 o = made();
    put_u32(o + KOB_RESOURCE, k.resource);
    const f32 box[6] = {-1, -2, -3, 3, 2, 1};  // minimum, then maximum
    for (u32 j = 0; j < 6; ++j) put_f32(RESOURCE + DRES_BOX_MIN + 4 * j, box[j]);
    put_f32(RESOURCE + DRES_RADIUS, 4.5f);
    kobj_create_volumes(ctx, o);
    const u32 element = get_u32(o + KOB_ELEMENT), volume = get_u32(o + KOB_VOLUME);
    if (k.room == 0) {
      EXPECT_EQ(element, 0u);
      EXPECT_EQ(volume, 0u);
      continue;
    }
    ASSERT_NE(element, 0u);
    EXPECT_EQ(get_u32(element + CLINK_OWNER), o);
    // Callback 3 calls the per-frame update through the object's table, in the slot where the
    // Kind3Object table holds kobj3_update.
    const u32 update = element + CBTABLE_SLOTS + PMF_SIZE * KOB_ELEMENT_UPDATE;
    EXPECT_EQ(get_u32(update + PMF_DELTA), 0u);
    EXPECT_EQ(get_u32(update + PMF_INDEX), UPDATE_SLOT);
    EXPECT_EQ(get_u32(update + PMF_FUNCTION), KOB_VTABLE);
    if (k.resource == 0) {
      EXPECT_EQ(volume, 0u);
    } else {
      ASSERT_NE(volume, 0u);
      EXPECT_EQ(get_u32(volume + CLINK_OWNER), o);
      EXPECT_EQ(get_f32(volume + CVOL_RADIUS), 4.5f);
      // Its draw callback is the drawing step, a plain function at the run-time's entry for
      // it (draw_test.cpp draws through it).
      EXPECT_EQ(get_u32(volume + KOB_VOLUME_DRAW + PMF_DELTA), 0u);
      EXPECT_EQ(get_u32(volume + KOB_VOLUME_DRAW + PMF_INDEX), 0xffffffffu);
      EXPECT_EQ(get_u32(volume + KOB_VOLUME_DRAW + PMF_FUNCTION), KOB_DRAW_ENTRY);
      EXPECT_TRUE(guest_function_exists(KOB_DRAW_ENTRY));
    }
    kobj_release_volumes(ctx, o);
    EXPECT_EQ(get_u32(o + KOB_ELEMENT), 0u);
    EXPECT_EQ(get_u32(o + KOB_VOLUME), 0u);
    EXPECT_EQ(get_u32(o + GOBJ_COMPONENTS), 0u);
  }
}

TEST_F(KindTest, LinkAttachesOnceThroughTheLinkSet) {
  const u32 o = made();
  kobj_link_attach(ctx, o);
  const auto attach = ops_of(KOB_LINK_SET, KOB_LINK_SET_SLOT_ATTACH);
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0].a[0], o + KOB_LINK);
  EXPECT_EQ(attach[0].a[1], o);
  EXPECT_EQ(attach[0].a[2], 0u);
  EXPECT_EQ(get_u32(o + KOB_LINK_SIDE), 0xffffffffu);
  EXPECT_EQ(get_u32(o + KOB_LISTENERS + OBJL_OWNER), o);
  EXPECT_EQ(get_u32(o + KOB_LISTENERS + OBJL_COUNT), 0u);
  // With the link's component in the list nothing more happens.
  const u32 node = VECS;
  put_words(node, {0, o});
  put_u32(node + CLINK_KEY, KOB_LINK_KEY);
  put_u32(o + GOBJ_COMPONENTS, node);
  put_u32(o + KOB_LINK_SIDE, 5);
  kobj_link_attach(ctx, o);
  EXPECT_EQ(ops_of(KOB_LINK_SET, KOB_LINK_SET_SLOT_ATTACH).size(), 1u);
  EXPECT_EQ(get_u32(o + KOB_LINK_SIDE), 5u);
}

TEST_F(KindTest, LinkNoticesListSendersAndDropTheTarget) {
  objlist_pool_init(ctx);
  struct Case {
    const char* name;
    u16 kind;
    u32 code;
    bool has_target;
    u32 listeners;   // after the same notice twice
    u32 notices;     // kind-23 notices the target got
  };
  const Case cases[] = {{"taken twice", 23, 1, true, 1, 0},
                        {"gone with a target", 23, 0, true, 0, 1},
                        {"gone without a target", 23, 0, false, 0, 0},
                        {"other code", 23, 3, true, 0, 0},
                        {"other kind", 26, 1, true, 0, 0}};
  u32 i = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 o = made(i), target = bare(10 + i), sender = bare(20 + i);
    ++i;
    objlist_init(ctx, o + KOB_LISTENERS, o);
    put_u32(o + KOB_TARGET, k.has_target ? target : 0);
    const u32 msg = OUT;
    kobj_message_header(msg, KNOTE_TABLE, k.kind, KNOTE_BYTES);
    put_words(msg + KNOTE_SENDER, {sender, k.code});
    EXPECT_EQ(kobj_on_message(ctx, o, msg), 1);
    EXPECT_EQ(kobj_on_message(ctx, o, msg), 1);
    EXPECT_EQ(get_u32(o + KOB_LISTENERS + OBJL_COUNT), k.listeners);
    if (k.listeners != 0) {
      EXPECT_EQ(get_u32(get_u32(o + KOB_LISTENERS + OBJL_HEAD) + 12), sender);
    }
    const auto notices = ops_of(target, KOB_SLOT_MESSAGE);
    ASSERT_EQ(notices.size(), k.notices);
    if (k.notices != 0) {
      EXPECT_EQ(notices[0].msg_code, KNOTE_RELEASED);
      EXPECT_EQ(notices[0].msg_size, KNOTE_BYTES);
      EXPECT_EQ(get_u32(o + KOB_TARGET), 0u);
    }
  }
}

// A notice to a receiver of 0, of no table or of no message operation read its table at the
// page and called through what it found: it is sent to none, answers 0, one line each. So is one
// to a receiver word that names no memory above the page (a small number a script gave, a word
// of memory no one wrote), or whose table or operation word does (no function starts there).
TEST_F(KindTest, AMessageToAReceiverOfNoMessageOperationIsNotSent) {
  constexpr u32 BARE_TABLE = 0x769000, STRAY_TABLE = 0x769200;
  const u32 plain = bare(1), bare_table = bare(2), far_table = bare(4), stray = bare(5);
  put_u32(plain + KOB_VTABLE, 0);
  put_u32(bare_table + KOB_VTABLE, BARE_TABLE);
  put_u32(BARE_TABLE + KOB_SLOT_MESSAGE, 0);
  put_u32(far_table + KOB_VTABLE, 0xbbbbbbbb);
  put_u32(stray + KOB_VTABLE, STRAY_TABLE);
  put_u32(STRAY_TABLE + KOB_SLOT_MESSAGE, 0x0036f5f8);  // data, no function
  for (u32 receiver :
       {0u, plain, bare_table, 0x40u, 0x3f8u, 0xbbbbbbbbu, 0x01fffffeu, far_table, stray}) {
    SCOPED_TRACE(receiver);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::low_memory_kept([&] { kobj_send_link_notice(ctx, receiver, bare(3), 1); }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no message operation, not sent"), std::string::npos) << err;
  }
}

TEST_F(KindTest, OwnerIsConfirmedInTheSpawnTableWhenAsked) {
  struct Case {
    const char* name;
    bool owner, check, listed;
    bool kept;
  };
  const Case cases[] = {{"no owner", false, true, false, false},
                        {"unchecked", true, false, false, true},
                        {"checked and listed", true, true, true, true},
                        {"checked and gone", true, true, false, false}};
  const u32 owner = 0x770000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 o = bare(0);
    put_u32(SPAWNT_COUNT, 0);
    if (k.listed) spawned(owner);
    put_u32(o + KOB_OWNER, k.owner ? owner : 0);
    put_u8(o + KOB_OWNER_CHECK, k.check);
    EXPECT_EQ(kobj_get_owner(ctx, o), k.kept ? owner : 0u);
    EXPECT_EQ(get_u32(o + KOB_OWNER), k.kept ? owner : 0u);
  }
}

TEST_F(KindTest, FlightSoundFollowsHearingAndState) {
  ready_bank(4, {sound_test::EventDesc{.id = 9}});
  put_f32(KOB_SOUND_RANGE, 10.0f);
  put_vec4(SOUND_MANAGER + SM_LISTENER_POS, {0, 0, 0, 1});
  struct Case {
    const char* name;
    s32 bank, event;
    u8 flight;
    f32 x;        // the object's distance along x
    s32 state;
    bool keeps;   // a handle after the update
  };
  const Case cases[] = {{"heard", 4, 9, 1, 9.0f, 0, true},
                        {"no bank", 0, 9, 1, 9.0f, 0, false},
                        {"no event", 4, 0, 1, 9.0f, 0, false},
                        {"at the range", 4, 9, 1, 10.0f, 0, false},
                        {"not a flight sound", 4, 9, 0, 9.0f, 0, false},
                        {"heard out of flight", 4, 9, 1, 9.0f, 1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 o = bare(0, 0, {k.x, 0, 0, 1});
    put_u32(o + KOB_DEFINITION, DEF);
    put_u32(DEF + KDEF_SOUND_BANK, u32(k.bank));
    put_u32(DEF + KDEF_SOUND_EVENT, u32(k.event));
    put_u8(DEF + KDEF_FLIGHT_SOUND, k.flight);
    put_u32(o + KOB_STATE, u32(k.state));
    const u32 before = active_instances();
    kobj_flight_sound_update(ctx, o);
    EXPECT_EQ(get_u32(o + KOB_SOUND) != 0, k.keeps);
    if (k.keeps) {
      EXPECT_EQ(active_instances(), before + 1);
      const u32 inst = instance_of(get_u32(o + KOB_SOUND));
      ASSERT_NE(inst, 0u);
      EXPECT_NE(flags(inst) & SIF_KEYED_ON, 0u);
      // Moved out of hearing: keyed off and released on the next update.
      put_f32(o + KOB_POSITION, 11.0f);
      kobj_flight_sound_update(ctx, o);
      EXPECT_EQ(get_u32(o + KOB_SOUND), 0u);
      EXPECT_NE(flags(inst) & SIF_RELEASED, 0u);
    }
  }
}

TEST_F(KindTest, FlightSoundIsReleasedWhenTheObjectLeavesFlight) {
  ready_bank(4, {sound_test::EventDesc{.id = 9}});
  put_f32(KOB_SOUND_RANGE, 10.0f);
  const u32 o = bare(0, 0, {1, 0, 0, 1});
  put_u32(o + KOB_DEFINITION, DEF);
  put_words(DEF + KDEF_SOUND_BANK, {4, 9});
  put_u8(DEF + KDEF_FLIGHT_SOUND, 1);
  kobj_flight_sound_update(ctx, o);
  const u32 inst = instance_of(get_u32(o + KOB_SOUND));
  ASSERT_NE(inst, 0u);
  put_u32(o + KOB_STATE, 1);
  kobj_flight_sound_update(ctx, o);
  EXPECT_EQ(get_u32(o + KOB_SOUND), 0u);
  EXPECT_NE(flags(inst) & SIF_RELEASED, 0u);
}

TEST_F(KindTest, DefinitionReadersTakeTheirFieldsOrNothing) {
  const u32 o = bare(0), target = bare(1);
  put_u32(o + KOB_TARGET, target);
  struct Case {
    bool def;
    u8 hides, byte192;
    f32 length;
  };
  for (Case k : {Case{false, 1, 1, 2.5f}, Case{true, 0, 0, 2.5f}, Case{true, 1, 7, -1.0f}}) {
    SCOPED_TRACE(k.def * 100 + k.hides * 10 + k.byte192);
    put_u32(o + KOB_DEFINITION, k.def ? DEF : 0);
    put_u8(DEF + KDEF_HIDES_TARGET, k.hides);
    put_u8(DEF + KDEF_BYTE192, k.byte192);
    put_f32(DEF + KDEF_LENGTH, k.length);
    EXPECT_EQ(kobj_get_target(ctx, o), k.def && k.hides != 0 ? 0u : target);
    EXPECT_EQ(kobj_get_def_byte192(ctx, o), k.def ? k.byte192 : 0u);
    EXPECT_EQ(kobj_get_length(ctx, o), k.def ? k.length : 0.0f);
  }
}

}  // namespace
}  // namespace kind_test
