// A large object's life on the real code: constructed, initialised from its definition and kind
// resource, enabled, updated for some frames, damaged by hit messages from another large object
// (OBJ2, of the other side) and killed by the last of them.
//
// Game data planted here (no document gives it): the class's table of virtual operations, whose
// slots hold the large object's own operations where the documents give them (+32 the message
// handler, +68 the scriptable object's is-enabled test, +152 the damage operation as the
// subclasses have it, +160 the death) and the fixture's recorders elsewhere; the two record
// managers' tables (the component links' attach and unlink); the messages' table (recorders); the
// definition records; the kind resource; the contact-data record of the attack; the names of the
// object's script functions.
#include <algorithm>

#include "guest/large_object/lobj_hits.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/script/script.h"
#include "tests/guest/large_object/lobj_hits_fixture.h"
#include "tests/guest/large_object/world_pools.h"

namespace lobj_test {
namespace {

constexpr u32 MANAGER_VT = 0x5a5000, MSG_VT = 0x393c60, FN_MSG = 0x0f0000;
constexpr u32 SLOT_MESSAGE = 32, G_DAMAGED = 0x40, G_DIED = 0x50;
constexpr u32 LINK_ATTACH = 0x236dd0, LINK_UNLINK = 0x236e30, SCRIPTABLE_IS_ENABLED = 0x23d440;
constexpr u32 HANDLE_MESSAGE = 0x172cf0, APPLY_DAMAGE = 0x16e320, DIE = 0x171570;
constexpr f32 DT = 0.25f;

class LobjLifecycle : public LobjHitsTest {
 protected:
  void SetUp() override {
    LobjHitsTest::SetUp();
    // The class's own operations in its table.
    for (auto [slot, fn] : {std::pair{SLOT_MESSAGE, HANDLE_MESSAGE}, {LO_SLOT_IS_ENABLED, SCRIPTABLE_IS_ENABLED},
                            {LO_SLOT_DAMAGE, APPLY_DAMAGE}, {LO_SLOT_DEATH, DIE}})
      put_u32(LO_VTABLE_ADDRESS + slot, fn);
    // The world's pools (their own tables recorded) and the two record managers.
    for (u32 table : {UPDSUB_TABLE, VOLUME_POOL_TABLE, BODY_POOL_TABLE})
      recorders(table, 0x0ed000 + table - BODY_POOL_TABLE, 8);
    lobj_test::create_world_pools(ctx, 2);
    put_words(MANAGER_VT, {0, 0, LINK_ATTACH, LINK_UNLINK});
    for (u32 manager : {LO_MANAGER11, LO_MANAGER12}) {
      for (u32 k = 0; k < 32; k += 4) put_u32(manager + k, 0);
      put_u32(manager, MANAGER_VT);
    }
    // The messages' table, four slots before the class's (the damage report goes back to the
    // attacker, which has no use for it).
    recorders(MSG_VT, FN_MSG, 4);
    // The names of the object's script functions that the object calls.
    put_string(LO_DAMAGE_FUNCTION, "Damaged");
    put_string(LON_FN_DEATH, "Died");
  }
  // A hit-notify message (code 20) from the attacker: amount, contact data.
  void hit(s32 amount) {
    for (u32 k = 0; k < 48; k += 4) put_u32(HMSG + k, 0);
    put_u32(HMSG + OMSG_TABLE, MSG_VT);
    put_u16(HMSG + OMSG_CODE, 20);
    put_u16(HMSG + OMSG_SIZE, 48);
    put_u32(HMSG + HMSG_ATTACKER, OBJ2);
    put_u32(HMSG + NOTIFY_AMOUNT, u32(amount));
    put_u32(HMSG + NOTIFY_DATA, data());
    call(get_u32(get_u32(OBJ + LO_VTABLE) + SLOT_MESSAGE), OBJ, HMSG);
  }
  u32 script_global(const test::ScriptImage& img, u32 g) { return get_u32(img.base + g); }
  // How often event 132 (health at or below 0) was raised since the operations were cleared.
  long deaths_raised() {
    const std::vector<u32> v = raised();
    return std::count(v.begin(), v.end(), 132u);
  }
};

TEST_F(LobjLifecycle, ConstructInitialiseUpdateDamageAndKill) {
  // Constructed.
  made(OBJ, 0xa5);
  EXPECT_EQ(get_u32(OBJ + LO_VTABLE), LO_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(OBJ + LO_DESCRIPTOR), LO_CLASS);
  put_string(TEXT, "Brute");
  put_u32(OBJ + LO_NAME, TEXT);
  const test::ScriptImage img = counting_script(OBJ, {{"Damaged", G_DAMAGED}, {"Died", G_DIED}});

  // Initialised: health 40 from its definition, a model object and a component.
  const u32 d = definition(0, "Brute");
  put_u32(d + LODEF_HEALTH, 40);
  put_u32(d + LODEF_SIDE, u32(HSIDE));
  put_u32(d + LODEF_AMOUNT, 3);  // the per-second amount
  keyed_record(3, 4, 9, {{8, 1}});
  call(0x169ce0, OBJ, 0u, 4u, 9u, TEXT);
  EXPECT_EQ(get_u32(OBJ + LO_DEFINITION), d);
  EXPECT_EQ(get_u32(OBJ + LO_HEALTH), 40u);
  EXPECT_EQ(get_u32(OBJ + LO_HEALTH_MAX), 40u);
  const u32 model_object = get_u32(OBJ + LO_MODEL);
  ASSERT_NE(model_object, 0u);
  ASSERT_NE(get_u32(OBJ + LO_COMPONENT), 0u);

  // Enabled: its pool elements taken, on the enabled list, its links on the managers' chains.
  call(0x16aed0, OBJ);
  EXPECT_NE(get_u32(OBJ + LO_ELEMENT), 0u);
  EXPECT_NE(get_u32(OBJ + LO_VOLUME), 0u);
  EXPECT_NE(get_u32(OBJ + LO_BODY), 0u);
  EXPECT_TRUE(on_enabled_list(OBJ));
  EXPECT_EQ(obj_find_component(ctx, OBJ, 12), OBJ + LO_LINK12);
  EXPECT_EQ(get_u32(LO_MANAGER12 + CMGR_CHAIN), OBJ + LO_LINK12);

  // Five frames: the hit clock runs, the per-second amount is applied once the second is full,
  // the object counts as updated; no death event while it lives.
  for (u32 i = 0; i < 5; ++i) call(0x177580, OBJ, DT);
  EXPECT_EQ(get_f32(OBJ + LO_SLOTS8), 5 * DT);
  const auto applied = ops_of(OBJ, LO_SLOT_AMOUNT_APPLY);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].a[1], 3u);
  EXPECT_EQ(get_f32(OBJ + LO_SECOND_CLOCK), DT);
  EXPECT_NE(get_u8(OBJ + LO_F495) & 0x10, 0);
  EXPECT_EQ(deaths_raised(), 0);

  // Damaged: 25 of 40 crosses half health (cue 15); the script hears of it.
  ops.clear();
  hit(25);
  EXPECT_EQ(get_u32(OBJ + LO_HEALTH), 15u);
  EXPECT_EQ(script_global(img, G_DAMAGED), 1u);
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{15});
  EXPECT_EQ(get_u8(OBJ + LO_F492) & 0x02, 0);
  cue_test::clear_cue_requests();

  // Killed by the next hit, more than a second later (the same hitter counts again): the attacker is the killer, event 132, the death
  // script and cues (17 for the object, 28 for its killer), health 0, the dead bit, the link of
  // key 12 taken off its manager, the reward (none without a named record) no longer pending.
  for (u32 i = 0; i < 5; ++i) call(0x177580, OBJ, DT);
  ops.clear();
  hit(20);
  EXPECT_EQ(s32(get_u32(OBJ + LO_HEALTH)), 0);
  EXPECT_EQ(get_u32(OBJ + LO_KILLER), OBJ2);
  EXPECT_EQ(deaths_raised(), 1);
  EXPECT_EQ(script_global(img, G_DAMAGED), 2u);
  EXPECT_EQ(script_global(img, G_DIED), 1u);
  EXPECT_EQ(cue_test::requested_cues(), (std::vector<s32>{17, 28, 30}));  // 30: below a quarter
  EXPECT_NE(get_u8(OBJ + LO_F492) & 0x02, 0);
  EXPECT_NE(get_u8(OBJ + LO_F495) & 0x20, 0) << "death events sent";
  EXPECT_EQ(get_u8(OBJ + LO_F495) & 0x40, 0) << "no reward pending";
  EXPECT_EQ(obj_find_component(ctx, OBJ, 12), 0u);
  EXPECT_EQ(get_u32(LO_MANAGER12 + CMGR_CHAIN), 0u);

  // Dead, the update raises event 132 every frame.
  ops.clear();
  for (u32 i = 0; i < 5; ++i) call(0x177580, OBJ, DT);
  EXPECT_EQ(deaths_raised(), 5);
  // A further hit on the dead object kills nothing again.
  ops.clear();
  hit(5);
  EXPECT_EQ(s32(get_u32(OBJ + LO_HEALTH)), -5);
  EXPECT_EQ(script_global(img, G_DAMAGED), 3u);
  EXPECT_EQ(script_global(img, G_DIED), 1u);
  EXPECT_EQ(deaths_raised(), 0);
}

}  // namespace
}  // namespace lobj_test
