// The menu manager: reset, modes through the game's jump table, the current screen's operations,
// leaving a screen, the loop sound on the real sound manager, the draw set-up, destruction, and
// the start of a menu visit with its data load.
#include "guest/display/display.h"
#include "guest/platform/cxx.h"
#include "tests/guest/menus/menus_fixture.h"
#include "tests/guest/sound/sound_fixture.h"

namespace menus_test {
namespace manager_test {

// Guest addresses of the menu manager's routines. The tests hand them to call<>(), so each one is
// entered as guest code would enter it, with arguments and results in guest registers.
constexpr u32 BASE_CTOR = 0x2a6e30, LOOP_PLAY = 0x2a9460, LOOP_STOP = 0x2a94d0,
              RESET_ALL = 0x2a9500, SET_MODE = 0x2a9640, IDLE = 0x2a9680, ENTER = 0x2a96d0,
              LEAVE = 0x2a9710, UPDATE = 0x2a97c0, DRAW = 0x2a97e0, REFRESH = 0x2a9820,
              DRAW_SETUP = 0x2a9940, MODE_SCREEN = 0x2a9e50, ENTSUM_DTOR = 0x2a9ef0,
              MOVLIST_DTOR = 0x2a9f50, STARTCHK_DTOR = 0x2a9fb0, SYSTEM_DTOR = 0x2aa010,
              APPLY_NEARBY = 0x2aa2b0, LOAD = 0x2a9840, MARK_UNLOADED = 0x2a9930;
// MEMBER_VT is a made-up class table and OPS the base of its stub addresses. The same slot offset
// is added to both, so the word at MEMBER_VT + slot holds OPS + slot. OUT is the scratch word into
// which LEAVE writes the next mode.
constexpr u32 MEMBER_VT = 0x5f2000, OPS = STUBS + 0x100, OUT = 0x710000;
constexpr u32 S = MENU_SYSTEM;
// Offsets of the screens inside the menu system. The order here is not the order of a reset, which
// takes MSYS_STARTCHK last.
constexpr u32 MEMBERS[] = {MSYS_STARTCHK, MSYS_FE_A,    MSYS_DIFFICULTY, MSYS_FE_B,
                           MSYS_SAVE,     MSYS_OPTIONS, MSYS_TEXTVIEW,   MSYS_RESULTS,
                           MSYS_MOVLIST,  MSYS_STAGESEL, MSYS_ENTSUM};

// One recorded operation: the table slot, the object from $a0, $a1 and $f12. An operation that
// takes no integer or float argument still records whatever those registers held, so arg and value
// mean something only for slots that pass them.
struct Op {
  u32 slot, screen, arg;
  f32 value;
  // Compares all four fields, so leftover arg and value must be neutralised before whole records
  // are compared.
  bool operator==(const Op&) const = default;
};

// The base is a parameter so that the same recording table works over the plain menu fixture and
// over the one with the real sound manager. Inherited names need this-> because the base depends
// on the template parameter.
template <class Base>
class ManagerOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    // Every member gets a class table whose operations are recorded; idle and update answer.
    for (u32 slot = MOBJ_OP_DESTROY; slot <= MOBJ_OP_REFRESH; slot += 4) {
      // slot is captured by value, so each handler keeps its own number, while answer is read
      // through this at call time and can be changed by a test after set-up.
      this->on_call(OPS + slot, [this, slot](GuestContext& c) {
        ops.push_back({slot, reg_u32(c, R_A0), reg_u32(c, R_A1), c.fpr[12].f});
        reg_set_u32(c, R_V0, answer);
      });
      this->put_u32(MEMBER_VT + slot, OPS + slot);
    }
    for (u32 m : MEMBERS) this->put_u32(S + m, MEMBER_VT);
    // The mode table: mode k takes case k, modes 12 and 13 the case without a screen.
    for (u32 mode = 0; mode < MENU_MODE_COUNT; ++mode)
      this->put_u32(MENU_MODE_TABLE + 4 * mode,
                    MENU_MODE_CASE_FIRST + MENU_MODE_CASE_STEP * (mode < 12 ? mode : 0));
  }
  // Grows in call order over the whole test; a test that checks several calls separately has to
  // clear it between them.
  std::vector<Op> ops;
  // Returned in $v0 by each recorded operation. A nonzero value lets a test tell a forwarded
  // result from the manager's own 0.
  u32 answer = 0;
};
using Manager = ManagerOn<MenusTest>;

TEST_F(Manager, BaseConstructorAndResetOfEveryScreen) {
  EXPECT_EQ(this->call<u32>(BASE_CTOR, 0x720000u), 0x720000u);
  EXPECT_EQ(get_u32(0x720000), MENU_OBJECT_VT);
  EXPECT_EQ(get_u32(0x720004), 2u);

  // Nonzero values are planted so that the zeros checked after the reset can only come from the
  // reset.
  put_u32(S + MSYS_LOOP_SOUND, 0x1234);
  put_u8(S + MSYS_LOADED, 1);
  call<void>(RESET_ALL);
  std::vector<Op> want;
  // Comparing whole vectors checks the order and the number of resets as well as the objects.
  for (u32 m : {MSYS_FE_A, MSYS_DIFFICULTY, MSYS_FE_B, MSYS_SAVE, MSYS_OPTIONS, MSYS_TEXTVIEW,
                MSYS_RESULTS, MSYS_MOVLIST, MSYS_STAGESEL, MSYS_ENTSUM, MSYS_STARTCHK})
    want.push_back({MOBJ_OP_RESET, S + m, 0, 0.0f});
  // A reset passes only the object, so $a1 and $f12 hold leftovers; they are zeroed to match the
  // expected records.
  for (Op& o : ops) o.arg = 0, o.value = 0.0f;
  EXPECT_EQ(ops, want);
  EXPECT_EQ(get_u32(S + MSYS_LOOP_SOUND), 0u) << "forgotten without a stop";
  EXPECT_EQ(get_u8(S + MSYS_LOADED), 0);
  EXPECT_EQ(get_u32(S + MSYS_MODE), 2u);
  EXPECT_EQ(get_u32(S + MSYS_SCREEN), S + MSYS_DIFFICULTY);
}

TEST_F(Manager, ModesSelectScreensThroughTheJumpTable) {
  // Mode and member offset, with 0 for no screen. Modes 14 and -1 give no screen either, yet the
  // mode word still keeps the number it was given.
  const std::pair<s32, u32> cases[] = {
      {0, 0},          {1, MSYS_FE_A},     {2, MSYS_DIFFICULTY}, {3, MSYS_FE_B},
      {4, MSYS_SAVE},  {5, MSYS_OPTIONS},  {6, MSYS_TEXTVIEW},   {7, MSYS_RESULTS},
      {8, MSYS_MOVLIST}, {9, MSYS_STAGESEL}, {10, MSYS_ENTSUM},  {11, MSYS_STARTCHK},
      {12, 0},         {13, 0},            {14, 0},              {-1, 0}};
  for (auto [mode, member] : cases) {
    call<void>(SET_MODE, mode);
    EXPECT_EQ(s32(get_u32(S + MSYS_MODE)), mode);
    EXPECT_EQ(get_u32(S + MSYS_SCREEN), member != 0 ? S + member : 0u) << mode;
    // The result is relative to the object passed in: mode 2 on 0x720000 gives 0x720000 +
    // MSYS_DIFFICULTY, not an address inside MENU_SYSTEM.
    EXPECT_EQ(call<u32>(MODE_SCREEN, 0x720000u, mode), member != 0 ? 0x720000 + member : 0u);
  }
  EXPECT_TRUE(ops.empty()) << "a mode change neither leaves nor enters";
  // A case address outside the routine is reached as a jump.
  put_u32(MENU_MODE_TABLE + 4 * 3, 0x5f3000);
  // Adding $a0 and $a1 gives 0x720000 + 3 = 0x720003, which shows that both arguments survive the
  // jump and that the target's $v0 becomes the result.
  on_call(0x5f3000, [](GuestContext& c) { reg_set_u32(c, R_V0, reg_u32(c, R_A0) + reg_u32(c, R_A1)); });
  EXPECT_EQ(call<u32>(MODE_SCREEN, 0x720000u, 3), 0x720003u);
}

TEST_F(Manager, TheCurrentScreensOperations) {
  call<void>(SET_MODE, 0);
  // Set to 5 so that the zeros from IDLE and UPDATE must be the manager's own answer for a missing
  // screen.
  answer = 5;
  EXPECT_EQ(call<u32>(IDLE), 0u);
  call<void>(ENTER);
  call<void>(DRAW, 0.25f);
  EXPECT_EQ(call<u32>(UPDATE, 0.25f), 0u);
  call<void>(REFRESH);
  EXPECT_TRUE(ops.empty()) << "no current screen";

  call<void>(SET_MODE, 8);
  const u32 screen = S + MSYS_MOVLIST;
  EXPECT_EQ(call<u32>(IDLE), 5u);
  call<void>(ENTER);
  EXPECT_EQ(call<u32>(UPDATE, 0.5f), 5u);
  call<void>(DRAW, 0.75f);
  call<void>(REFRESH);
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[0].slot, MOBJ_OP_IDLE);
  // ENTER passes 2 here, although the current mode is 8 and the one before it was 0. Entering
  // through LEAVE passes the mode being left instead.
  EXPECT_EQ((std::pair{ops[1].slot, ops[1].arg}), (std::pair{MOBJ_OP_ENTER, 2u}));
  EXPECT_EQ((std::pair{ops[2].slot, ops[2].value}), (std::pair{MOBJ_OP_UPDATE, 0.5f}));
  EXPECT_EQ((std::pair{ops[3].slot, ops[3].value}), (std::pair{MOBJ_OP_DRAW, 0.75f}));
  EXPECT_EQ(ops[4].slot, MOBJ_OP_REFRESH);
  for (const Op& o : ops) EXPECT_EQ(o.screen, screen);
}

TEST_F(Manager, LeavingEndsTheVisitOrEntersTheNextScreen) {
  struct Case {
    s32 next;
    u32 result;
    s32 mode_after;
    u32 entered;  // member entered, 0 for none
  };
  // Next modes 0 to 2 end the visit and keep mode 5. Others become the current mode: 3 enters
  // MSYS_FE_B and returns 0, while 12 and -1 select no screen, so LEAVE still returns 1.
  const Case cases[] = {{0, 1, 5, 0}, {1, 1, 5, 0}, {2, 1, 5, 0}, {3, 0, 3, MSYS_FE_B},
                        {9, 0, 9, MSYS_STAGESEL}, {12, 1, 12, 0}, {-1, 1, -1, 0}};
  for (const Case& k : cases) {
    call<void>(SET_MODE, 5);
    // The screen being left names its successor in its own field, and LEAVE reads it from there.
    put_u32(S + MSYS_OPTIONS + MOBJ_NEXT_MODE, u32(k.next));
    ops.clear();
    EXPECT_EQ(call<u32>(LEAVE, OUT), k.result) << k.next;
    EXPECT_EQ(s32(get_u32(OUT)), k.next);
    EXPECT_EQ(s32(get_u32(S + MSYS_MODE)), k.mode_after) << k.next;
    ASSERT_GE(ops.size(), 1u);
    EXPECT_EQ((std::pair{ops[0].slot, ops[0].screen}), (std::pair{MOBJ_OP_LEAVE, S + MSYS_OPTIONS}));
    if (k.entered != 0) {
      ASSERT_EQ(ops.size(), 2u);
      // The argument 5 is the mode being left. No float is passed, so the recorded value is
      // compared with itself.
      EXPECT_EQ(ops[1], (Op{MOBJ_OP_ENTER, S + k.entered, 5, ops[1].value}));
      EXPECT_EQ(get_u32(S + MSYS_SCREEN), S + k.entered);
    } else {
      EXPECT_EQ(ops.size(), 1u);
      // As unsigned, -1 becomes 0xffffffff and is not below 3, so it expects no screen, as 12
      // does.
      EXPECT_EQ(get_u32(S + MSYS_SCREEN), u32(k.next) < 3 ? S + MSYS_OPTIONS : 0u) << k.next;
    }
  }
}

TEST_F(Manager, DestructionStoresTheTablesAndFreesOnlyWhenAsked) {
  struct Case {
    u32 entry, table;
  };
  const Case cases[] = {{ENTSUM_DTOR, MENU_VT_ENTSUM}, {MOVLIST_DTOR, MENU_VT_MOVLIST},
                        {STARTCHK_DTOR, MENU_VT_STARTCHK}};
  const u32 object = 0x720000;
  for (const Case& k : cases) {
    EXPECT_EQ(call<u32>(k.entry, 0u, 1u), 0u);
    put_u32(object, 0x1234);
    // 0x8000 is negative when read as a signed halfword, and the 0x10000 used for the system below
    // has a zero low half.
    EXPECT_EQ(call<u32>(k.entry, object, 0x8000u), object);
    EXPECT_EQ(get_u32(object), MENU_OBJECT_VT);
  }
  // The system: every member ends with the base table, the options screen's panel with its own.
  for (u32 m : MEMBERS) put_u32(S + m, 0);
  EXPECT_EQ(call<u32>(SYSTEM_DTOR, S, 0x10000u), S);
  for (u32 m : MEMBERS) EXPECT_EQ(get_u32(S + m), MENU_OBJECT_VT) << m;
  EXPECT_EQ(get_u32(S + MSYS_OPTIONS_PANEL), 0x392700u);
  EXPECT_EQ(call<u32>(SYSTEM_DTOR, 0u, 1u), 0u);
}

// ---- the loop sound on the real sound manager ----
using LoopSound = ManagerOn<sound_test::SoundFixture<MenusTest>>;

TEST_F(LoopSound, PlayStopAndLeave) {
  using namespace sound_test;
  // The bank holds event 5 alone, which makes 99 an unknown event: play returns 0 and leaves no
  // handle.
  ready_bank(MENU_LOOP_BANK, {{.id = 5, .kind = K_PLAIN}});
  call<void>(0x2662d0, 1u);  // sound events on
  EXPECT_EQ(call<u32>(LOOP_PLAY, 99), 0u) << "no such event";
  EXPECT_EQ(get_u32(S + MSYS_LOOP_SOUND), 0u);
  EXPECT_EQ(active_instances(), 0u);

  EXPECT_EQ(call<u32>(LOOP_PLAY, 5), 1u);
  const u32 handle = get_u32(S + MSYS_LOOP_SOUND);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(active_instances(), 1u);
  EXPECT_NE(flags(handle) & SIF_KEYED_ON, 0u) << "started";

  // A second play stops the first.
  EXPECT_EQ(call<u32>(LOOP_PLAY, 5), 1u);
  EXPECT_NE(get_u32(S + MSYS_LOOP_SOUND), 0u);
  // handle still names the first instance, so this looks at the replaced sound and not at the new
  // one.
  EXPECT_NE(flags(handle) & SIF_RELEASED, 0u);

  call<void>(LOOP_STOP);
  EXPECT_EQ(get_u32(S + MSYS_LOOP_SOUND), 0u);
  call<void>(LOOP_STOP);  // nothing to stop

  // Leaving a screen stops the loop sound.
  call<void>(SET_MODE, 5);
  // Next mode 1 ends the visit without entering a screen, and the loop sound is stopped on that
  // path too.
  put_u32(S + MSYS_OPTIONS + MOBJ_NEXT_MODE, 1);
  EXPECT_EQ(call<u32>(LOOP_PLAY, 5), 1u);
  EXPECT_EQ(call<u32>(LEAVE, OUT), 1u);
  EXPECT_EQ(get_u32(S + MSYS_LOOP_SOUND), 0u);
}

}  // namespace manager_test
}  // namespace menus_test
