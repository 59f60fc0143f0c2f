// The life of a kind object through the game's tables (kind_tables.h: the words of its end,
// message, entering and leaving operations lie in the family's own code, no registration knows
// them): made by kobj_create and linked into the global object list, it enters the world with
// its update subscription, its volume in the world's item tree and its link record on the link
// set; the update pass flies it; its message operation answers notices; the pool's release ends
// it, unlinks it and takes it out of the world, giving back everything it took.
//
// Stand-ins (kind_fixture.h's recorders) hold only the slots whose operations no document names
// or places (the game object's placement, detach and set-matrix operations). The link set's
// attach and detach are the translated ones, as the game's table holds them.
#include <string>
#include <vector>

#include "guest/platform/cxx.h"
#include "guest/script_types_4/st53.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "tests/guest/kind_objects/kind_fixture.h"
#include "tests/guest/kind_objects/kind_tables.h"

namespace kind_test {
namespace life {

using test::Vec4;
using startup::G_OBJLIST_HEAD, startup::OBJ_NEXT;

constexpr u32 PLACEMENT = VECS + 0x200, RISE_INIT = 0x391cf0, SENDER = 0x7a0000;
constexpr s32 ROW_ID = 41;
// A one-item world whose collision tree is one node around the origin.
constexpr u32 WORLD = 0x7b0000, ITEMS = WORLD + 0x400, ITEM0 = WORLD + 0x800, NODE0 = WORLD + 0xc00;
// The link set's table as the game holds it: attach and detach.
constexpr u32 LINK_ATTACH = 0x236dd0, LINK_DETACH = 0x299b60;

class KindLife : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    script_test::plant_helper_tables();  // the real transform nodes
    pools(40);
    kslot_pool_reset(ctx);
    recorders(KOB0_VTABLE_ADDRESS, FN_K0);
    recorders(KOB3_VTABLE_ADDRESS, FN_K3);
    kind_tables::plant();
    for (u32 w : kind_tables::unregistered_words()) ASSERT_FALSE(guest_function_exists(w)) << std::hex << w;
    put_words(state_classes_1::LINKMGR_K12_TABLE + 8, {LINK_ATTACH, LINK_DETACH});
    put_u32(KOB_LINK_SET, state_classes_1::LINKMGR_K12_TABLE);
    objlist_pool_init(ctx);
    world();
    row3(ROW_ID);
    put_u32(DEF + KDEF_ROW_ID, u32(ROW_ID));
    put_u32(DEF + KDEF_EFFECT, 0xffffffff);
    put_f32(DEF + KDEF_LIFETIME, 100.0f);
    put_f32(DEF + KDEF_SPEED, 10.0f);
    put_f32(DEF + KDEF_RANGE, 20.0f);
    put_f32(DEF + KDEF_GRAVITY, 10.0f);
    put_f32(DEF + KDEF_LENGTH, 2.0f);
    put_f32(DEF + KDEF_DEFLECT_DIVISOR, 1.0f);
    put_mat4(PLACEMENT, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    // The auxiliary record's draw resource: a box of one unit, so the object has a volume.
    test::plant_holder(AUX_RECORD, RES_CLASS_DRAW, RESOURCE);
    const f32 box[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    for (u32 j = 0; j < 6; ++j) put_f32(RESOURCE + DRES_BOX_MIN + 4 * j, box[j]);
    put_f32(RESOURCE + DRES_RADIUS, 1.0f);
    prepare_resource();
    call<void>(RISE_INIT);
  }
  void bind(std::string* said = nullptr) {
    if (said != nullptr) testing::internal::CaptureStderr();
    bind_tables({{kind_tables::CODE_BEGIN, kind_tables::CODE_END},
                 {kind_tables::KIND48_CODE_BEGIN, kind_tables::KIND48_CODE_END}});
    if (said != nullptr) *said = testing::internal::GetCapturedStderr();
  }
  // A world of one item: its tree's root node holds everything within 1000 of the origin.
  void world() {
    put_u32(WORLD_STATE + WS_STATE, 1);
    put_u32(WORLD_STATE + WS_DATA, WORLD);
    put_u32(WORLD + WD_ITEM_COUNT, 1);
    put_u32(WORLD + WD_ITEMS, ITEMS);
    put_u32(ITEMS, ITEM0);
    put_u32(ITEM0 + WI_COLL_ROOT, NODE0);
    put_vec4(NODE0 + CN_BOX_MIN, {-1000, -1000, -1000, 0});
    put_vec4(NODE0 + CN_BOX_MAX, {1000, 1000, 1000, 0});
    coll_link_pool_init(ctx);
  }
  u32 create(u32 kind) {
    put_u32(DEF + KDEF_KIND, kind);
    return kobj_create(ctx, 0, PLACEMENT, 0, DEF, AUX_RECORD, -1, -1, 0, 1.0f, -1.0f, -1.0f, 0.0f,
                       0.0f, 0.0f);
  }
  // One frame of the update pass over the subscriptions.
  void frame(f32 dt) { pool188_frame(ctx, KOB_ELEMENT_POOL, dt); }
  static bool listed(u32 o) {
    for (u32 x = mem_load32(G_OBJLIST_HEAD); x != 0; x = mem_load32(x + OBJ_NEXT))
      if (x == o) return true;
    return false;
  }
  // The volumes the world's item tree lists, as the view pass walks them.
  static std::vector<u32> tree_volumes() {
    std::vector<u32> v;
    for (u32 cell = mem_load32(NODE0 + CN_VOLUME_HEAD); cell != 0; cell = mem_load32(cell + CLNK_NEXT))
      v.push_back(mem_load32(cell + CLNK_RECORD));
    return v;
  }
  // The link records the link set holds.
  static std::vector<u32> linked_records() {
    std::vector<u32> v;
    for (u32 r = mem_load32(KOB_LINK_SET + CMGR_CHAIN); r != 0; r = mem_load32(r + CLINK_CHAIN)) v.push_back(r);
    return v;
  }
  // What the pools and the helper pool have in use.
  struct InUse {
    u32 elements, volumes, nodes, bindings, free_slots;
    bool operator==(const InUse&) const = default;
  };
  InUse in_use() {
    return {get_u32(KOB_ELEMENT_POOL + UPDSUB_POOL_COUNTERS.used),
            get_u32(KOB_VOLUME_POOL + VOLUME_POOL_COUNTERS.used), nodes_in_use(), bindings_in_use(),
            get_u32(KSLOT_FREE_COUNT)};
  }
  // Releases every slot in use, as the sweep does once their objects have finished.
  void finish_all() {
    for (u32 slot = get_u32(KSLOT_USED + KLIST_HEAD); slot != 0; slot = get_u32(slot + KSLOT_NEXT))
      put_u8(get_u32(slot + KSLOT_OBJECT) + KOB_FINISHED, 1);
    kslot_pool_sweep(ctx);
  }
};

// A shot of the game's kind-0 table and one of a table the run-time builds (kind 6): listed, it
// has its volume in the world's tree, its subscription and its link on the link set, and the
// update pass flies it; released, it is neither listed nor in the tree nor on the link set, and
// its end gave back its third helper with the other two.
TEST_F(KindLife, AShotIsInTheWorldWhileListedAndEndsWhenItsSlotIsReleased) {
  bind();
  for (u32 kind : {0u, 6u}) {
    SCOPED_TRACE(kind);
    const InUse before = in_use();
    const u32 o = create(kind);
    ASSERT_NE(o, 0u);
    EXPECT_TRUE(listed(o));
    const u32 volume = get_u32(o + KOB_VOLUME), element = get_u32(o + KOB_ELEMENT);
    ASSERT_NE(volume, 0u);
    ASSERT_NE(element, 0u);
    EXPECT_EQ(get_u32(volume + CLINK_OWNER), o);
    EXPECT_EQ(tree_volumes(), std::vector<u32>{volume});
    EXPECT_EQ(obj_find_component(ctx, o, KEY_VOLUME), volume);
    EXPECT_EQ(obj_find_component(ctx, o, KOB_LINK_KEY), o + KOB_LINK);
    EXPECT_EQ(linked_records(), std::vector<u32>{o + KOB_LINK});
    EXPECT_EQ(in_use().elements, before.elements + 1);
    EXPECT_EQ(in_use().volumes, before.volumes + 1);

    // Three frames of the update pass: the object's own update runs through its table.
    const Vec4 start = get_vec4(o + KOB_POSITION);
    for (int i = 0; i < 3; ++i) frame(0.25f);
    EXPECT_EQ(get_f32(o + KOB_AGE), 0.75f);
    EXPECT_NE(get_vec4(o + KOB_POSITION), start);
    EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FLIGHT);

    // Its lifetime over, the update finishes it and the sweep releases the slot.
    put_f32(o + KOB_LIFETIME, 0.5f);
    frame(0.25f);
    frame(0.25f);
    EXPECT_NE(get_u8(o + KOB_FINISHED), 0u);
    EXPECT_TRUE(listed(o)) << "finished, still listed until the sweep";
    kslot_pool_sweep(ctx);
    EXPECT_FALSE(listed(o));
    EXPECT_EQ(get_u32(o + KOB_VOLUME), 0u);
    EXPECT_EQ(get_u32(o + KOB_ELEMENT), 0u);
    EXPECT_TRUE(tree_volumes().empty());
    EXPECT_EQ(get_u32(o + GOBJ_COMPONENTS), 0u);
    EXPECT_TRUE(linked_records().empty());
    EXPECT_EQ(get_u32(o + KOB_HELPER_MID), 0u);
    EXPECT_EQ(get_u32(o + KOB_HELPER_A), 0u);
    EXPECT_EQ(get_u32(o + KOB_HELPER_B), 0u);
    EXPECT_EQ(in_use(), before);
    // Nothing left to step.
    frame(0.25f);
    EXPECT_EQ(get_f32(o + KOB_AGE), 1.25f);
  }
}

// A hundred shots of every kind, made while others fly, leave the pools as they were: every third
// finishes in its first frame and the sweep releases it, the others fill the pool's 32 slots and
// are evicted as the oldest when new ones come.
TEST_F(KindLife, AHundredShotsMadeAndReleasedLeaveThePoolsAsTheyWere) {
  bind();
  const InUse before = in_use();
  for (u32 n = 0; n < 100; ++n) {
    const u32 o = create(n % KOB_KIND_COUNT);
    ASSERT_NE(o, 0u) << n;
    if (n % 3 == 0) put_f32(o + KOB_LIFETIME, 0.1f);
    frame(0.125f);
    kslot_pool_sweep(ctx);
  }
  EXPECT_EQ(get_u32(KSLOT_IN_USE), 31u) << "full but for the last shot, which finished";
  EXPECT_GT(in_use().volumes, before.volumes);
  finish_all();
  EXPECT_EQ(in_use(), before);
  EXPECT_EQ(get_u32(G_OBJLIST_HEAD), 0u);
  EXPECT_TRUE(tree_volumes().empty());
  EXPECT_TRUE(linked_records().empty());
}

// The message operation (+32) of a game table and of a built one is the link notices' handler:
// a sender that takes the shot on is listed once, a notice that the sender goes away releases
// the shot's target, and every message is answered 1.
TEST_F(KindLife, MessagesThroughTheTableAreAnsweredByTheNoticeHandler) {
  bind();
  constexpr u32 TARGET_TABLE = 0x7c0000, FN_TARGET = 0x0eb000;
  recorders(TARGET_TABLE, FN_TARGET);
  const u32 target = bare(5);
  put_u32(target + KOB_VTABLE, TARGET_TABLE);
  for (u32 kind : {3u, 7u}) {
    SCOPED_TRACE(kind);
    kslot_pool_reset(ctx);
    const u32 o = create(kind);
    put_u32(o + KOB_TARGET, target);
    auto send = [&](u16 message_kind, u32 code) {
      const u32 m = OUT + 0x400;
      kobj_message_header(m, KNOTE_TABLE, message_kind, KNOTE_BYTES);
      put_u32(m + KNOTE_SENDER, SENDER);
      put_u32(m + KNOTE_CODE, code);
      return ps2_invoke<s32>(ctx, cxx_vslot(o, KOB_SLOT_MESSAGE, KOB_VTABLE), o, m);
    };
    EXPECT_EQ(send(KNOTE_KIND, KNOTE_TAKEN), 1);
    EXPECT_EQ(send(KNOTE_KIND, KNOTE_TAKEN), 1);
    EXPECT_EQ(get_u32(o + KOB_LISTENERS + OBJL_COUNT), 1u);
    EXPECT_EQ(send(13, 0), 1);  // not a link notice
    EXPECT_EQ(get_u32(o + KOB_TARGET), target);
    ops.clear();
    EXPECT_EQ(send(KNOTE_KIND, KNOTE_GONE), 1);
    EXPECT_EQ(get_u32(o + KOB_TARGET), 0u);
    const auto told = ops_of(target, KOB_SLOT_MESSAGE);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].msg_kind, KNOTE_KIND);
    EXPECT_EQ(told[0].msg_sender, o);
    EXPECT_EQ(told[0].msg_code, KNOTE_RELEASED);
  }
}

// A slot word outside the family's own code may be an operation other classes share: it binds
// nothing and is told once, whichever of the family's tables hold it; the other operations bind,
// and a table the run-time builds still holds the family's own.
TEST_F(KindLife, AWordOutsideTheFamilysCodeBindsNothing) {
  constexpr u32 SHARED = kind_tables::FAMILY_FIRST - 0x100;  // code of the executable all the same
  ASSERT_FALSE(guest_function_exists(SHARED));
  for (u32 table : {KOB_VTABLE_ADDRESS, KOB0_VTABLE_ADDRESS, KOB3_VTABLE_ADDRESS, KOBJ4_VTABLE, KOBJ8_VTABLE})
    put_u32(table + KOB_SLOT_LINKED_IN, SHARED);
  std::string said;
  bind(&said);
  // The family's lines (the other classes' tables are not planted here).
  std::string family;
  for (size_t at = said.find("[bind] kobj"); at != std::string::npos; at = said.find("[bind] kobj", at + 1))
    family += said.substr(at, said.find('\n', at) + 1 - at);
  EXPECT_EQ(family, "[bind] kobj_enter_world: slot +36 of table 0x00394500 holds 0x00188850, outside "
                  "its class's own code (0x00188950 to 0x0018cb10): not bound\n");
  EXPECT_FALSE(guest_function_exists(SHARED));
  for (auto [slot, word] : kind_tables::lifecycle_words())
    EXPECT_EQ(guest_function_exists(word), slot != KOB_SLOT_LINKED_IN) << slot;
  // Kind 6's built table: the object enters the world by the family's own operation.
  const u32 o = create(6);
  EXPECT_NE(get_u32(o + KOB_VOLUME), 0u);
  EXPECT_EQ(linked_records(), std::vector<u32>{o + KOB_LINK});
}

}  // namespace life
}  // namespace kind_test
