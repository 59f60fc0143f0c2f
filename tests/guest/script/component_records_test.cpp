#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "tests/guest/script/object_fixture.h"

namespace script_test {
namespace component_records_test {

using test::Mat4;
using test::Vec4;

constexpr u32 REC24_INIT = 0x23d040, LINKMGR_CONSTRUCT = 0x23d090;
constexpr u32 VOLUME_INIT = 0x23c540, VOLUME_ATTACH = 0x23c5f0, VOLUME_DETACH = 0x23c630;
constexpr u32 RBODY_INIT = 0x23d230, RBODY_SET = 0x23d2d0, RBODY_ATTACH = 0x23d260;
constexpr u32 RBODY_DETACH = 0x23d2b0, SLOT_COUNT = 0x23d9a0, CBTABLE_INIT = 0x23d9b0;
constexpr u32 SET_SLOT = 0x23da50, GET_SLOT = 0x23da80;
constexpr u32 ATTACH_WRAP = 0x23d0e0, UNLINK_WRAP = 0x23d120;
constexpr u32 LINK_MANAGER = 0x50ee30, SLOT_COUNT_WORD = 0x3992ec, ZERO12 = 0x39a388;
constexpr u32 RECORD = 0x5b0000, BODY = 0x5b1000, MATRIX = 0x5b2000, VEC = 0x5b2100;
constexpr u32 OWNER = 0x5b3000, NODE = 0x5b4000;  // a volume's owner, a collision node
constexpr u32 GARBAGE = 0xa5a5a5a5;

using Components = ObjectTest;

inline void fill(u32 at, u32 bytes, u32 word = GARBAGE) {
  for (u32 i = 0; i < bytes; i += 4) mem_store32(at + i, word);
}

// The appearance block at +32 of a volume as its initialisation leaves it, naming the volume.
inline void expect_fresh_appearance(u32 volume) {
  const u32 block = volume + 32;
  EXPECT_EQ(mem_load32(block + guest::APP_COMPONENT), volume);
  for (u32 k : {0u, 4u, 8u, 24u, 28u}) EXPECT_EQ(mem_loadf(block + k), 1.0f) << k;
  EXPECT_EQ(mem_loadf(block + 12), 0.0f);
  EXPECT_EQ(mem_load8(block + guest::APP_FIRST_SAMPLE), 1);
}

TEST_F(Components, LinkRecordAndItsManager) {
  fill(RECORD, 32);
  call(REC24_INIT, RECORD);
  EXPECT_EQ(cells(RECORD, 7), (std::vector<u32>{0, 0, 0, 0, 0, 10, GARBAGE}));
  fill(LINK_MANAGER, 24);
  call(LINKMGR_CONSTRUCT, LINK_MANAGER);
  EXPECT_EQ(cells(LINK_MANAGER, 6), (std::vector<u32>{0x3954a0, 0, 0, 0, 10, GARBAGE}));

  // an object's embedded link on the link manager: attach once, detach
  const u32 o = game_object(0), link = o + 220;
  call(REC24_INIT, link);
  call(ATTACH_WRAP, LINK_MANAGER, link, o, 0u);
  call(ATTACH_WRAP, LINK_MANAGER, link, o, 0u);
  EXPECT_EQ(get_u32(o + 160), link);
  EXPECT_EQ(get_u32(link), 0u);  // once in the list
  EXPECT_EQ(get_u32(LINK_MANAGER + 12), link);
  EXPECT_EQ(get_u32(link + 8), 0u);  // once on the chain
  EXPECT_EQ(guest::obj_find_component(ctx, o, 10), link);
  call(UNLINK_WRAP, LINK_MANAGER, link, 0u);
  EXPECT_EQ(get_u32(o + 160), 0u);
  EXPECT_EQ(get_u32(LINK_MANAGER + 12), 0u);
  EXPECT_EQ(cells(link, 6), (std::vector<u32>{0, 0, 0, 0, 0, 10}));
}

TEST_F(Components, FreshCollisionVolume) {
  fill(RECORD, 272);
  put_words(ZERO12, {0, 0, 0});
  call(VOLUME_INIT, RECORD);
  EXPECT_EQ(cells(RECORD, 7), (std::vector<u32>{0, 0, 0, 0, 0, 2, 0}));
  expect_fresh_appearance(RECORD);
  EXPECT_EQ(get_u32(RECORD + 80), 0u);
  EXPECT_EQ(cells(RECORD + 84, 6), std::vector<u32>(6, 0));
  EXPECT_EQ(s32(get_u32(RECORD + 176)), -1);
  EXPECT_EQ(get_u32(RECORD + 180), 0u);
  EXPECT_EQ(get_u8(RECORD + 184), 1);
  // the shape fields are the world's to write
  EXPECT_EQ(get_u32(RECORD + 112), GARBAGE);
  EXPECT_EQ(get_u32(RECORD + 268), GARBAGE);
  // the two vectors come from the executable's zero bytes
  put_words(ZERO12, {1, 2, 3});
  call(VOLUME_INIT, RECORD);
  EXPECT_EQ(cells(RECORD + 84, 6), (std::vector<u32>{1, 2, 3, 1, 2, 3}));
}

TEST_F(Components, VolumeHooksEnterAndLeaveTheWorld) {
  call(VOLUME_INIT, RECORD);
  put_u32(RECORD + 4, OWNER);
  put_u32(OWNER + guest::GOBJ_VOLUME_LINK, 0xffffffff);
  fill(RECORD + 32, 44);
  // attached while no world is loaded: the appearance block is set up again and the volume
  // joins no collision tree
  call(VOLUME_ATTACH, RECORD);
  expect_fresh_appearance(RECORD);
  EXPECT_EQ(get_u32(RECORD + guest::CVOL_NODE), 0u);
  // detached from the collision node it lies in: it leaves the node's volume list
  guest::coll_link_pool_init(ctx);
  fill(NODE, guest::CN_BYTES, 0);
  const s32 link = guest::coll_node_link(ctx, NODE, -1, RECORD);
  put_u32(OWNER + guest::GOBJ_VOLUME_LINK, u32(link));
  put_u32(RECORD + guest::CVOL_NODE, NODE);
  ASSERT_EQ(get_u32(NODE + guest::CN_VOLUME_COUNT), 1u);
  call(VOLUME_DETACH, RECORD);
  EXPECT_EQ(get_u32(NODE + guest::CN_VOLUME_COUNT), 0u);
  EXPECT_EQ(get_u32(NODE + guest::CN_VOLUME_HEAD), 0u);
  EXPECT_EQ(get_u32(RECORD + guest::CVOL_NODE), 0u);
  EXPECT_EQ(get_u32(OWNER + guest::GOBJ_VOLUME_LINK), 0xffffffffu);
  EXPECT_EQ(get_u32(guest::COLL_LINK_USED), 0u) << "the link entry is given back";
}

class RigidBodyRecord : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    fill(RECORD, 144);
    call(RBODY_INIT, RECORD);
    owner = game_object(0);
    put_mat4(owner + 48, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
    put_u32(RECORD + 4, owner);  // attached
    put_mat4(MATRIX, {{{0.4f, 0, 0, 0}, {0, 0.4f, 0, 0}, {0, 0, 0.4f, 0}, {0, 0, 0, 0}}});
    put_vec4(VEC, {1, 2, 3, 0});
    fill(BODY, 592);
  }
  u32 owner = 0;
};

TEST_F(RigidBodyRecord, InitThenSetThenAttachBuildsTheBody) {
  EXPECT_EQ(cells(RECORD, 8), (std::vector<u32>{0, owner, 0, 0, 0, 6, 0, 0xffffffff}));
  call(RBODY_SET, RECORD, MATRIX, VEC, 2.0f);
  EXPECT_EQ(get_u32(RECORD + 28), 0u);
  EXPECT_EQ(get_f32(RECORD + 32), 2.0f);
  EXPECT_EQ(get_mat4(RECORD + 48), get_mat4(MATRIX));
  EXPECT_EQ(get_vec4(RECORD + 112), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_u32(RECORD + 128), 0u);
  put_u32(RECORD + 128, BODY);  // the owner's class gives the body
  call(RBODY_ATTACH, RECORD);
  EXPECT_EQ(get_f32(BODY), 2.0f);                              // mass
  EXPECT_EQ(get_vec4(BODY + 96), (Vec4{10, 20, 30, 1}));       // the owner's position
  EXPECT_EQ(get_vec4(BODY + 176), (Vec4{1, 2, 3, 0}));         // the record's vector
  EXPECT_NEAR(get_f32(BODY + 16), 1.25f, 1e-6);                // from the record's matrix
  call(RBODY_DETACH, RECORD);
  EXPECT_EQ(get_u32(RECORD + 128), 0u);
}

TEST_F(RigidBodyRecord, NoBodyIsBuiltWithoutModeZeroOrWithoutABody) {
  // mode still -1: attach builds nothing, detach keeps the body word
  put_u32(RECORD + 128, BODY);
  call(RBODY_ATTACH, RECORD);
  EXPECT_EQ(get_u32(BODY), GARBAGE);
  call(RBODY_DETACH, RECORD);
  EXPECT_EQ(get_u32(RECORD + 128), BODY);
  // set but no body given: nothing is cleared at address 0
  put_u32(0x100, 0x12345678);
  call(RBODY_SET, RECORD, MATRIX, VEC, 1.0f);
  call(RBODY_ATTACH, RECORD);
  EXPECT_EQ(get_u32(0x100), 0x12345678u);
  EXPECT_EQ(get_u32(BODY), GARBAGE);
}

TEST_F(Components, CallbackTableClearsAsManySlotsAsTheCountSays) {
  struct Case {
    s32 count_arg;  // to cbtable_set_slot_count
    u32 cleared;    // slots cleared
  } cases[] = {{7, 8}, {2, 3}, {-1, 0}, {-5, 0}, {30, 8}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count_arg);
    call(SLOT_COUNT, k.count_arg);
    EXPECT_EQ(get_u32(SLOT_COUNT_WORD), u32(k.count_arg + 1));
    fill(RECORD, 192);
    call(CBTABLE_INIT, RECORD);
    EXPECT_EQ(cells(RECORD, 7), (std::vector<u32>{0, 0, 0, 0, 0, 1, 0}));
    for (u32 i = 0; i < 8; ++i) {
      const u32 want = i < k.cleared ? 0 : GARBAGE;
      EXPECT_EQ(cells(RECORD + 28 + 12 * i, 3), std::vector<u32>(3, want)) << i;
      EXPECT_EQ(get_u32(RECORD + 124 + 4 * i), want) << i;
      EXPECT_EQ(get_u32(RECORD + 156 + 4 * i), want) << i;
    }
    EXPECT_EQ(get_u32(RECORD + 188), GARBAGE);  // the next record
  }
}

TEST_F(Components, CallbackSlotsAreTwelveBytesFromPlus28) {
  fill(RECORD, 192);
  put_words(VEC, {0x11, 0x22, 0x33});
  call(SET_SLOT, RECORD, 6, VEC);
  EXPECT_EQ(cells(RECORD + 100, 3), (std::vector<u32>{0x11, 0x22, 0x33}));
  EXPECT_EQ(get_u32(RECORD + 96), GARBAGE);
  EXPECT_EQ(get_u32(RECORD + 112), GARBAGE);
  call(GET_SLOT, MATRIX, RECORD, 6);
  EXPECT_EQ(cells(MATRIX, 3), (std::vector<u32>{0x11, 0x22, 0x33}));
  call(GET_SLOT, MATRIX, RECORD, 0);
  EXPECT_EQ(cells(MATRIX, 3), std::vector<u32>(3, GARBAGE));
}

}  // namespace component_records_test
}  // namespace script_test
