// A level whose files leave the engine heap short where the statue's animated prop is made, on
// the real code: as the prop's definition is applied, the heap is cut to the prop's model object
// and each room past it in which the model object gets no instance (with its group list or
// without, with its draw object or without). The model object is left without an instance (one
// line), nothing is bound or drawn through the instance it lacks, no word of low memory changes
// (an instance at 0 would take the bound record at 0x124 and the model's box from 0), and the
// level plays its frames.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). What reaches the GIF goes nowhere: the picture is the level run test's.
#include <cstdio>
#include <string>
#include <vector>

#include "guest/model/model.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"

namespace level_heap_test {

using namespace level_fixture;

// The engine heap's free count (a word of the executable's data) and the bytes every block
// leaves free.
constexpr u32 HEAP_FREE_WORD = 0x399a64, HEAP_RESERVE = 16;
// Where the prop's class table holds its apply-definition operation (st36_apply_definition).
constexpr u32 APPLY_DEFINITION = 0x18f3f0;

class LevelHeap : public LevelMachine {
 protected:
  LevelHeap() : LevelMachine(Gif::NOWHERE) {}

  // The heap cut, as the statue's definition is applied, to its model object and `room` bytes.
  void cut_at_the_prop(u32 room) {
    on_call(APPLY_DEFINITION, [room](GuestContext& c) {
      mem_store32(HEAP_FREE_WORD, guest::MO_BYTES + HEAP_RESERVE + room);
      guest::st36_apply_definition(c, reg_u32(c, R_A0), reg_u32(c, R_A1));
    });
  }
  u32 statue() {
    return get_u32(get_u32(get_u32(guest::SCRIPT_STATICS) + 4 + 4 * 2) + guest::SINST_NATIVE);
  }
};

// The statue's model object takes the group list of its mesh (one group of one element: 16 and
// 40 bytes) before its 320-byte instance, then a draw object of 128 bytes: below these rooms it
// gets no instance, with or without the others; at their sum it gets one (the heap has then no
// room for what the instance holds, which leaves it without bones, palettes and channels).
TEST_F(LevelHeap, APropWhoseModelObjectGetsNoInstanceIsLeftOutAndTheLevelPlaysOn) {
  using namespace guest;
  constexpr u32 GROUP_LIST = 64, INSTANCE = 320;
  for (u32 room = 0; room <= GROUP_LIST + INSTANCE; room += 16) {
    SCOPED_TRACE("room " + std::to_string(room));
    const bool none = room < GROUP_LIST + INSTANCE;
    if (room != 0) restart();
    host::diag_limits_reset();  // a fresh machine says its lines again
    boot();
    make_play_phase();
    // The test's own reading of low memory, the page at address 0 with it.
    const auto low_memory = [] {
      const NullPageQuiet own;
      std::vector<u8> bytes(owned::LIBC_STATE);
      mem_read_block(0, bytes.data(), u32(bytes.size()));
      return bytes;
    };
    const std::vector<u8> low = low_memory();
    cut_at_the_prop(room);
    testing::internal::CaptureStderr();
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    const u32 model = get_u32(statue() + ST36_MODEL);
    ASSERT_NE(model, 0u);
    EXPECT_EQ(get_u32(model + MO_INSTANCE) == 0, none);
    EXPECT_EQ(get_u32(model + MO_OWNER), statue());

    const u32 vif1 = get_u32(DPK_VIF1_CONTEXT_WORD), ended = get_u32(vif1 + DPK_DONE_COUNT);
    ASSERT_TRUE(frames(30));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
    EXPECT_GE(get_u32(mem_load32(VM_BASE)), 1u) << "the timer fired";
    EXPECT_GE(get_u32(vif1 + DPK_DONE_COUNT) - ended, 30u) << "a frame's chain left unended";
    EXPECT_EQ(get_u32(model + MO_CAMERA), 0u) << "never drawn (a draw keeps its camera)";
    char line[96];
    std::snprintf(line, sizeof line, "[model] model object at %08x: no room on the heap for its "
                  "instance", model);
    EXPECT_EQ(lines_with(err, line), none ? 1u : 0u) << err;
    const std::vector<u8> after = low_memory();
    for (u32 a = 0; a < low.size(); ++a)
      ASSERT_EQ(after[a], low[a]) << "the byte at 0x" << std::hex << a;
    leave_level();
  }
}

}  // namespace level_heap_test
