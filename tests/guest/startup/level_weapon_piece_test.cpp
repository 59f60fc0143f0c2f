// A level whose script sets up a weapon piece without a weapon record, on the real code: an
// instance of the weapon piece class (ScriptType14) names a weapon record the weapon table lacks
// (as a picked-up item whose model id the model table lacks leaves its attachment with none) and
// sets itself up from a keyed entry without a model. The set-up took the blade's bounds from the
// record's blade points, read at address 0. A piece of no weapon record has no blade now: bounds
// of a point, one line, nothing read at address 0, and the level plays.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). Planted here besides, game data no document gives: the class-create name of
// entry 14 (the weapon piece's kind) and its case, the class's name and its first two method
// names with their member functions (the set-up and the record's naming) and invoker, and the
// class's table (its operations as the scriptable object's).
#include <cstdio>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/script_asm.h"

namespace level_weapon_piece_test {

using namespace level_fixture;

constexpr u32 RETURN_VOID = 0x1247b0;
constexpr u32 PIECE_CREATE_NAME = 0x370b88, PIECE_CASE = 0x1a16d4, PIECE_KIND = 14;
constexpr u32 SETUP = 0x1667a0, SET_RECORD = 0x1667e0, INVOKER = 0x1678c0;
constexpr const char* PIECE_CLASS = "WeaponPiece";
constexpr const char* NO_WEAPON = "NoSuchWeapon";
// The keyed entry the piece sets itself up from: a key pair the level's directory does not hold.
constexpr s32 ENTRY_KEY1 = 77, ENTRY_KEY2 = 3;

class LevelWeaponPiece : public LevelMachine {
 protected:
  LevelWeaponPiece() : LevelMachine(Gif::NOWHERE) {}

  void more_game_data() override {
    using namespace guest;
    put_string(PIECE_CREATE_NAME, PIECE_CLASS);
    put_u32(gs::CLASS_CREATE_JUMP_TABLE + 4 * PIECE_KIND, PIECE_CASE);
    put_string(ST14_CLASS_NAME, PIECE_CLASS);
    put_string(ST14_METHOD_NAMES[0], "Setup");
    put_string(ST14_METHOD_NAMES[1], "SetRecord");
    put_words(ST14_MEMBERS, {0, 0xffffffff, SETUP, 0, 0, 0xffffffff, SET_RECORD, 0});
    put_u32(ST14_INVOKERS + 8, INVOKER);
    for (auto [slot, word] : {std::pair<u32, u32>{20, RETURN_VOID}, {32, 0x23d450},
                              {36, RETURN_VOID}, {40, RETURN_VOID}, {68, 0x23d440}})
      put_u32(ST14_VTABLE + slot, word);
  }
  // The instance "blade": at the level's start it names its weapon record and sets itself up.
  void more_script(test::ScriptImageDesc& desc) override {
    using test::Op;
    const u32 cls = u32(desc.classes.size());
    desc.strings.push_back(NO_WEAPON);
    test::ScriptClassDesc piece{"Blade", PIECE_CLASS, 0, {}, {"Setup", "SetRecord"}};
    piece.states.push_back(
        {{"LevelStart", test::ScriptCode()
                            .push(test::script_hash(NO_WEAPON))
                            .method(Op::CALLBT, cls, "SetRecord", 1)
                            .push(u32(ENTRY_KEY1)).push(u32(ENTRY_KEY2))
                            .method(Op::CALLBT, cls, "Setup", 2)
                            .ret(1, 0)}});
    desc.classes.push_back(piece);
    test::ScriptInstanceDesc inst;
    inst.name = "blade";
    inst.cls = cls;
    inst.native = test::script_hash(PIECE_CLASS);
    inst.members = {0, 0, 0, 0};
    desc.instances.push_back(inst);
  }
};

TEST_F(LevelWeaponPiece, APieceWithoutAWeaponRecordHasNoBladeAndTheLevelPlays) {
  using namespace guest;
  boot();
  make_play_phase();
  test::low_page_plant();
  testing::internal::CaptureStderr();
  enter_level();
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded\n" << said;
  const u32 piece = get_u32(get_u32(get_u32(SCRIPT_STATICS) + 4 + 4 * 3) + SINST_NATIVE);
  ASSERT_NE(piece, 0u) << "the weapon piece";
  EXPECT_EQ(get_u32(piece + GOBJ_VTABLE), ST14_VTABLE);
  EXPECT_EQ(get_u32(piece + ST14_RECORD), 0u) << "no weapon record";
  EXPECT_EQ(get_u32(piece + ST14_ENTRY), 0u) << "no keyed entry";
  EXPECT_EQ(get_u8(piece + ST14_NO_MODEL), 1);
  for (u32 k = 0; k < 12; k += 4) {
    EXPECT_EQ(get_u32(piece + ST14_CENTRE + k), 0u) << k;
    EXPECT_EQ(get_u32(piece + ST14_HALF + k), 0u) << k;
  }
  EXPECT_EQ(get_f32(piece + ST14_RADIUS), 0.0f);
  char line[96];
  std::snprintf(line, sizeof line, "[st14] weapon piece at %08x has no weapon record: no blade\n",
                piece);
  EXPECT_EQ(lines_with(said, line), 1u) << said;
  EXPECT_EQ(lines_with(said, "[st14]"), 1u) << said;
  played();
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES) << "nothing written in the page at 0";
}

}  // namespace level_weapon_piece_test
