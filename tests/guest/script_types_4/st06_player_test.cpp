// ScriptType06's construction, per-frame step, enable, gauge and message queue (its
// initialisation and update run on a real controlled object in st06_lifecycle_test.cpp).
#include <string>

#include "guest/controlled_objects/co_record.h"
#include "guest/large_object/large_object.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/system/system.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace st06_player_test {

// Checks the parts of ScriptType06 that need no full controlled object, calling guest entries and
// comparing guest memory. The gauge is refilled by the per-frame step and moved directly by two
// entries. Messages are copied into the object's own slots when queued and reach their targets
// when the queue is flushed, so the queue has to be emptied before its first use. Enabling runs
// the base enable first and then the class's own steps on the body, the word held for the player's
// key and the queue. `TARGET` has a planted table so that its deliveries are recorded.
constexpr u32 OBJ = 0x600000, TARGET = 0x640000, TARGET_TABLE = 0x641000, MSG = 0x642000;
constexpr u32 BODY = 0x650000;

class St06Test : public Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    st06_ctor(ctx, OBJ);
    plant_table(ST06_VTABLE);
    plant_table(TARGET_TABLE);
    put_u32(TARGET + GOBJ_VTABLE, TARGET_TABLE);
  }
  // A sender's message: header words that must not travel, and a payload that must.
  void sender_message(u32 at, u32 seed) {
    put_words(at, {0xdead0000, 0x00ff00ee, 1, 2, 3, 4, 5, 6});
    put_words(at + ST06_MSG_PAYLOAD, {seed, seed + 1, seed + 2, seed + 3});
  }
};

TEST_F(St06Test, ConstructorLaysDownIdentityFlagsAndTenMessages) {
  // A filled block at a fresh address, not the `OBJ` built in the set-up, tells the words the
  // constructor writes from those it leaves.
  for (u32 k = 0; k < ST06_BYTES; k += 4) put_u32(0x700000 + k, 0xcdcdcdcd);
  EXPECT_EQ(call<u32>(0x2b3c10, 0x700000u), 0x700000u);
  EXPECT_EQ(get_u32(0x700000 + GOBJ_VTABLE), ST06_VTABLE);
  EXPECT_EQ(get_u32(0x700000 + GOBJ_DESCRIPTOR), ST06_CLASS);
  EXPECT_EQ(get_f32(0x700000 + ST06_GAUGE), 0.0f);
  // These are the bits of 10.0f: the idle timer does not start at zero.
  EXPECT_EQ(get_u32(0x700000 + ST06_IDLE_TIMER), 0x41200000u);
  // The flags are consecutive bytes, so one loop over the range, last one included, covers them.
  for (u32 b = ST06_IDLE; b <= ST06_B4831; ++b) EXPECT_EQ(get_u8(0x700000 + b), 0u) << b;
  for (u32 i = 0; i < ST06_QUEUE_SLOTS; ++i) {
    const u32 slot = 0x700000 + ST06_QUEUE + ST06_SLOT_BYTES * i;
    EXPECT_EQ(get_u32(slot + ST06_SLOT_MESSAGE), ST06_MSG_TABLE);
    EXPECT_EQ(get_u16(slot + ST06_SLOT_MESSAGE + 4), 20u);
    EXPECT_EQ(get_u16(slot + ST06_SLOT_MESSAGE + 6), 48u);
    for (u32 w = 8; w < 32; w += 4) EXPECT_EQ(get_u32(slot + ST06_SLOT_MESSAGE + w), 0u);
    // the target and the payload stay as they were
    EXPECT_EQ(get_u32(slot + ST06_SLOT_TARGET), 0xcdcdcdcdu);
    EXPECT_EQ(get_u32(slot + ST06_SLOT_MESSAGE + 32), 0xcdcdcdcdu);
  }
  // The constructor leaves the count as it finds it, so an object must have its queue cleared
  // before the first message is queued.
  EXPECT_EQ(get_u32(0x700000 + ST06_QUEUE_COUNT), 0xcdcdcdcdu);
  // The controlled object's own part: empty candidate lists and its markers.
  EXPECT_EQ(get_u32(0x700000 + CO_CAND_LIST2), 0u);
  EXPECT_EQ(get_u32(0x700000 + CO_MARKER_D), state_classes_1::MSPR_VT);
  EXPECT_EQ(get_u8(0x700000 + CO_LIST2_SOUND_STARTED), 0u);
}

TEST_F(St06Test, GaugeMovesBetweenZeroAndOne) {
  struct Case {
    f32 gauge, amount;
    bool drain;
    f32 expect;
  } cases[] = {{0.9f, 0.3f, false, 1.0f}, {0.25f, 0.5f, false, 0.75f}, {0.1f, 0.4f, true, 0.0f},
               {0.5f, 0.4f, true, 0.3f},  {1.0f, 2.0f, true, 0.0f}};
  for (const Case& k : cases) {
    put_f32(OBJ + ST06_GAUGE, k.gauge);
    call<void>(k.drain ? 0x2b46d0 : 0x2b46a0, OBJ, k.amount);
    EXPECT_EQ(get_f32(OBJ + ST06_GAUGE), k.expect) << k.gauge << " " << k.amount;
  }
}

TEST_F(St06Test, TickKeepsTheMatrixRefillsUnlessStoppedAndStepsTheLargeObject) {
  // Sixteen different values, so a missed or swapped word of the copied matrix shows.
  for (u32 k = 0; k < 16; ++k) put_f32(OBJ + GOBJ_MATRIX + 4 * k, f32(k + 1));
  for (u8 stop : {0, 1}) {
    put_f32(OBJ + ST06_GAUGE, 0.25f);
    put_u8(OBJ + ST06_REFILL_STOP, stop);
    ops.clear();
    call<void>(0x2b4010, OBJ, 0.5f);
    // The step time is the refill amount: 0.25 + 0.5 = 0.75, or no change while the stop byte is
    // set.
    EXPECT_EQ(get_f32(OBJ + ST06_GAUGE), stop != 0 ? 0.25f : 0.75f);
    EXPECT_EQ(ops_at(228).size(), 1u);  // the large object's basic step
  }
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(get_f32(OBJ + ST06_PREV_MATRIX + 4 * k), f32(k + 1));
  put_u32(0x710000, 0);
  // This entry copies the saved matrix out to the address it is given.
  call<void>(0x2b4e70, OBJ, 0x710000u);
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(get_f32(0x710000 + 4 * k), f32(k + 1));
}

TEST_F(St06Test, QueuingASlotsOwnMessageCopiesNothing) {
  call<void>(0x2b47c0, OBJ);
  // With the queue empty, the next message goes into slot 0, so source and destination are the
  // same address here. The slot must still take its target and raise the count, with the payload
  // intact.
  const u32 own = OBJ + ST06_QUEUE + ST06_SLOT_MESSAGE;
  put_words(own + ST06_MSG_PAYLOAD, {11, 12, 13, 14});
  call<void>(0x2b4730, OBJ, TARGET, own);
  EXPECT_EQ(get_u32(OBJ + ST06_QUEUE_COUNT), 1u);
  EXPECT_EQ(get_u32(OBJ + ST06_QUEUE + ST06_SLOT_TARGET), TARGET);
  EXPECT_EQ(get_u32(own + ST06_MSG_PAYLOAD + 12), 14u);
}

TEST_F(St06Test, FlushSkipsDeadLargeObjectsAndEmptyTargets) {
  constexpr u32 LARGE = 0x660000;
  put_u32(LARGE + GOBJ_VTABLE, TARGET_TABLE);
  put_u32(LARGE + GOBJ_DESCRIPTOR, 0x36e900);  // a large object the spawn table does not hold
  call<void>(0x2b47c0, OBJ);
  sender_message(MSG, 1);
  // `TARGET` is queued last, so its delivery shows that a skipped entry does not end the flush.
  for (u32 target : {LARGE, 0u, TARGET}) call<void>(0x2b4730, OBJ, target, MSG);
  call<void>(0x2b47d0, OBJ);
  const auto delivered = ops_at(ST06_SLOT_RECEIVE);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].object, TARGET);
  // Skipped messages are dropped with the rest, not kept for a later flush.
  EXPECT_EQ(get_u32(OBJ + ST06_QUEUE_COUNT), 0u);
}

TEST_F(St06Test, EnableRepeatsTheClassStepsWhenAlreadyEnabled) {
  constexpr u32 TARGETS = 0x39a1e8, HELD = 0x670000;
  put_u8(OBJ + SCRIPTABLE_ENABLED, 1);  // the base enable does nothing
  put_u32(OBJ + ST06_BODY, BODY);
  put_f32(BODY + CB_SPHERE_RADIUS, 3.0f);
  put_vec4(BODY + CB_OFFSET, {1, 2, 3, 4});
  put_u32(OBJ + ST06_PLAYER_KEY, 1);
  // The table has one word for each player key, so key 1 is at +4. It points at `HELD`, and
  // enabling clears the word it points at, not the table entry.
  put_u32(TARGETS + 4, HELD);
  put_u32(HELD, 0x1234);
  put_u32(OBJ + ST06_QUEUE_COUNT, 3);
  call<void>(0x2b4080, OBJ);
  // The sphere's old radius of 3.0 is replaced by 8.0, and its offset is zeroed, fourth word
  // included.
  EXPECT_EQ(get_f32(BODY + CB_SPHERE_RADIUS), 8.0f);
  for (u32 k = 0; k < 16; k += 4) EXPECT_EQ(get_u32(BODY + CB_OFFSET + k), 0u);
  EXPECT_EQ(get_u32(HELD), 0u);
  EXPECT_EQ(get_u32(OBJ + ST06_QUEUE_COUNT), 0u);
  EXPECT_TRUE(ops_at(GOBJ_SLOT_NOTIFY).empty());  // no second scriptable enable
}

// A player whose body the heap did not give (its word 0): nothing is written at address 0, one
// line says so, and the class's other steps run.
TEST_F(St06Test, EnablingAPlayerWithoutABodyWritesNothingThroughItsWord) {
  constexpr u32 TARGETS = 0x39a1e8, HELD = 0x670000;
  put_u8(OBJ + SCRIPTABLE_ENABLED, 1);  // the base enable does nothing
  put_u32(OBJ + ST06_BODY, 0);
  put_u32(OBJ + ST06_PLAYER_KEY, 1);
  put_u32(TARGETS + 4, HELD);
  put_u32(HELD, 0x1234);
  put_u32(OBJ + ST06_QUEUE_COUNT, 3);
  host::diag_limits_reset();
  // The capture has to start before the call, since the line is written while the enable runs.
  testing::internal::CaptureStderr();
  call<void>(0x2b4080, OBJ);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("[null]"), std::string::npos) << err;
  EXPECT_NE(err.find("[st06] player 0x00600000 has no body: its sphere is not set"),
            std::string::npos)
      << err;
  // With a body word of 0 the sphere fields would lie at their bare offsets, so those low
  // addresses must still read zero.
  EXPECT_EQ(get_u32(CB_SPHERE_RADIUS), 0u);
  for (u32 k = 0; k < 16; k += 4) EXPECT_EQ(get_u32(CB_OFFSET + k), 0u);
  EXPECT_EQ(get_u32(HELD), 0u) << "the player's key still cleared";
  EXPECT_EQ(get_u32(OBJ + ST06_QUEUE_COUNT), 0u) << "the queue still cleared";
}

// Here the enabled byte is not set beforehand, so the base enable really runs, and with it the
// registration that the two tests above pass by. That path needs the pad device and the skipped
// collision world set up below.
TEST_F(St06Test, EnablingRegistersThePlayerUnderItsKey) {
  put_u32(OBJ + ST06_BODY, BODY);
  put_u32(OBJ + ST06_PLAYER_KEY, 1);
  put_u8(OBJ + LO_F493, LO_F493_SKIP_WORLD);  // no collision world in this fixture
  // A pad device whose operations answer 0: no slots, no pad ready.
  constexpr u32 PADS = 0x660000, PAD_ZERO = 0x0d8000;
  put_u32(PAD_DEVICE_ADDRESS, PADS);
  for (u32 s = 0; s < 256; s += 4) put_u32(PADS + s, PAD_ZERO);
  on_call(PAD_ZERO, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  call<void>(0x2b4080, OBJ);
  EXPECT_EQ(registry_object_by_key(ctx, 1), OBJ);
  // Key 0 stays empty, so the object was entered under its own key of 1 and not in the first free
  // place.
  EXPECT_EQ(registry_object_by_key(ctx, 0), 0u);
  EXPECT_EQ(get_f32(BODY + CB_SPHERE_RADIUS), 8.0f) << "the class's own steps follow";
}

}  // namespace st06_player_test
}  // namespace types4_test
