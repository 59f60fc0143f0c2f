// Frames of no time on the levels, on the real code: each level (the level fixture's, with a drawn
// shot of three parts, and each level of more content: cameras, effects, particles, scenes and
// routines, scene records, texts, the engine's systems, keyed records, the level after the front
// end, the level the menus' flow enters (and the same with the game state as the start leaves it
// and a save on the card), the world of items, portals and props, an object of
// every class, the data tables)
// plays thirty frames, then forty frames whose time is none in each of three ways in turn, and
// then plays on. A frame's time is none when the frame timer measures none (timer 0 stopped, so
// that no horizontal blank passes between its updates: every clock steps 0), or when the clocks'
// step words are planted -0.1 or NaN right after the timer's update (the play phase's update
// stood in for by the game's own steps in its order, with the words planted between the timer
// and the rest). Under such frames what the level holds keeps what it held: the objects' records
// (their matrices and positions among them), the statue's model object, its instance and bone
// matrices, the camera director, the level's timer task and the count of its firings, the
// clocks' totals; and no word of guest memory is left NaN or the largest value that was not
// before.
//
// The machines, the game data planted and the levels' files are the level fixture's
// (level_fixture.h) and the levels' own (level_*.h).
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/model/model.h"
#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/core/memory.h"
#include "runtime/core/owned_memory.h"
#include "tests/guest/startup/level_cameras.h"
#include "tests/guest/startup/level_classes.h"
#include "tests/guest/startup/level_data.h"
#include "tests/guest/startup/level_effects.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/guest/startup/level_front_end.h"
#include "tests/guest/startup/level_game_state.h"
#include "tests/guest/startup/level_keyed.h"
#include "tests/guest/startup/level_menus.h"
#include "tests/guest/startup/level_particles.h"
#include "tests/guest/startup/level_models.h"
#include "tests/guest/startup/level_scene_records.h"
#include "tests/guest/startup/level_scenes.h"
#include "tests/guest/startup/level_systems.h"
#include "tests/guest/startup/level_texts.h"
#include "tests/guest/startup/level_types.h"
#include "tests/guest/startup/level_world.h"

namespace level_zero_time_test {

using namespace level_fixture;

// Timer 0's mode: horizontal blanks, the overflow interrupt, counting or not.
constexpr u32 T0_MODE = 0x10000010, T0_COUNTING = 0x283, T0_STOPPED = 0x203;
// The play phase's update (game_play_update), as its table of operations names it.
constexpr u32 PLAY_UPDATE = 0x125240;
// The frame timer's step words (seconds, then milliseconds: the game, second and real clocks)
// and its totals.
constexpr u32 STEP_S[] = {0x39992c, 0x39994c, 0x399964}, STEP_MS[] = {0x399920, 0x399940, 0x39995c};
constexpr u32 TOTALS[] = {0x39991c, 0x399928, 0x39993c, 0x399948, 0x399958, 0x399960};
constexpr u32 NAN_BITS = 0x7fc00000, LARGEST = 0x7f7fffff;
constexpr int FRAMES_OF_TIME = 30, FRAMES_OF_NONE = 40;
constexpr u32 RAM_FROM = 0x80000;

enum class NoTime { MEASURED, BELOW_ZERO, NAN_ };
const char* name(NoTime k) {
  return k == NoTime::MEASURED ? "measured none" : k == NoTime::BELOW_ZERO ? "-0.1" : "NaN";
}

// A record the level holds: its bytes.
struct Held {
  std::string what;
  u32 address;
  std::vector<u8> bytes;
};

// The level fixture's level, with a drawn shot of three parts.
class LevelWithShots : public LevelMachine {
 protected:
  LevelWithShots() : LevelMachine(Gif::NOWHERE, Shots::WITH_DRAWN_PARTS) {}
};

template <class Level>
class LevelZeroTime : public Level {
 protected:
  using Level::get_u8, Level::get_u32, Level::put_u32, Level::on_call, Level::frames;

  // The play phase's update as the game's, with the clocks' step words planted `bits` right
  // after its frame timer's update.
  void plant_steps(u32 bits) {
    on_call(PLAY_UPDATE, [bits](GuestContext& c) {
      using namespace guest;
      const u32 p = reg_u32(c, R_A0);
      u32 done = 1;
      disp_frame_begin(c);
      disp_present(c);
      sys_timer_update(c);
      for (u32 a : STEP_S) mem_store32(a, bits);
      for (u32 a : STEP_MS) mem_storef(a, fpu_mul(f32_from_bits(bits), 1000.0f));
      console_tick(c, mem_loadf(startup::G_FRAME_STEP));
      if (mem_load8(owned::PLAY_NO_LEVEL) != 0) {
        disp_frame_end(c);
      } else {
        game_play_input_step(c, p);
        if (game_frame_update(c, p) != 0) {
          disp_frame_end(c);
        } else {
          disp_frame_end(c);
          game_play_idle(c, p);
          done = 0;
        }
      }
      reg_set_u32(c, R_V0, done);
    });
  }

  Held held(const std::string& what, u32 address, u32 bytes) {
    Held h{what, address, {}};
    for (u32 i = 0; i < bytes; ++i) h.bytes.push_back(get_u8(address + i));
    return h;
  }
  // What the level holds, as the test compares it.
  std::vector<Held> level_held() {
    using namespace guest;
    std::vector<Held> out;
    int n = 0;
    for (u32 o = get_u32(gs::G_OBJLIST_HEAD); o != 0 && n < 64; o = get_u32(o + gs::OBJ_NEXT), ++n)
      out.push_back(held("object " + std::to_string(n), o, GOBJ_BYTES));
    const u32 statics = get_u32(SCRIPT_STATICS);
    const u32 statue = get_u32(get_u32(statics + 4 + 4 * 2) + SINST_NATIVE);
    const u32 model = get_u32(statue + ST36_MODEL);
    out.push_back(held("the statue's model object", model, MO_BYTES));
    const u32 instance = get_u32(model + MO_INSTANCE);
    out.push_back(held("its instance", instance, MINST_BYTES));
    out.push_back(held("its bone matrices", get_u32(instance + MINST_BONE_MATRICES),
                       64 * (get_u32(instance + MINST_BONES) + 1)));
    // The director, but for its default (orbit) controller's smoothed focus velocity and
    // heading, which move by a factor each frame, with time or without, towards the focus's
    // own (nothing reads them).
    const u32 director = get_u32(OBJSLOT_ENTRY0);
    const u32 smoothed = PCS_DEFAULT_CTRL + ORBIT_FOCUS_VELOCITY;
    const u32 past = PCS_DEFAULT_CTRL + ORBIT_SMOOTHED_HEADING + 4;
    out.push_back(held("the camera director", director, smoothed));
    out.push_back(held("the camera director past its default controller's smoothing",
                       director + past, PCS_BYTES - past));
    const u32 script = get_u32(VM_BASE);
    out.push_back(held("the level's timer task", get_u32(script + 4), 32));
    out.push_back(held("the timer's firings", script, 4));
    for (u32 a : TOTALS) out.push_back(held("a clock's total", a, 4));
    return out;
  }
  // Guest RAM above the run-time's own part, as words.
  static std::vector<u32> ram() {
    std::vector<u32> v((RAM_SIZE - RAM_FROM) / 4);
    std::memcpy(v.data(), g_ram + RAM_FROM, RAM_SIZE - RAM_FROM);
    return v;
  }
  void frames_of_no_time(NoTime kind);
};

// Not the camera controllers' level: each frame its focus-quad controller puts the eye into its
// quadrilateral and its zoom node then draws the eye in by the zoom's factor, and the next frame
// starts from that eye, so its view closes on where the two steps meet, with time or without.
using Levels = ::testing::Types<
    LevelWithShots, level_cameras::LevelCameras, level_effects::LevelEffects,
    level_particles::LevelParticles, level_scenes::LevelScenes,
    level_scene_records::LevelSceneRecords, level_texts::LevelTexts, level_systems::LevelSystems,
    level_keyed::LevelKeyed, level_front_end::LevelFrontEnd, level_world::WorldLevel,
    level_menus::LevelMenus, level_game_state::LevelGameState, level_classes::LevelClasses,
    level_data::LevelData, level_types::LevelTypes, level_models::LevelModels>;
TYPED_TEST_SUITE(LevelZeroTime, Levels);

// Forty frames of no time of one kind, from where the level is: what it holds stays.
template <class Level>
void LevelZeroTime<Level>::frames_of_no_time(NoTime kind) {
  SCOPED_TRACE(name(kind));
  if (kind == NoTime::BELOW_ZERO) plant_steps(f32_bits(-0.1f));
  if (kind == NoTime::NAN_) plant_steps(NAN_BITS);
  const std::vector<Held> before = level_held();
  const std::vector<u32> ram_before = ram();
  ASSERT_TRUE(frames(FRAMES_OF_NONE));

  const std::vector<Held> after = level_held();
  ASSERT_EQ(after.size(), before.size()) << "the object list";
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].address, before[i].address) << before[i].what;
    const auto& a = before[i].bytes;
    const auto& b = after[i].bytes;
    size_t at = 0;
    while (at < a.size() && a[at] == b[at]) ++at;
    EXPECT_EQ(at, a.size()) << before[i].what << " at " << std::hex << before[i].address
                            << " changed from its byte +" << std::dec << at;
  }
  // No word became NaN or the largest value: the step words themselves are planted.
  const std::vector<u32> ram_after = ram();
  std::vector<u32> odd;
  for (size_t i = 0; i < ram_after.size(); ++i) {
    const u32 a = RAM_FROM + 4 * u32(i), w = ram_after[i];
    const bool planted = std::ranges::count(STEP_S, a) + std::ranges::count(STEP_MS, a) != 0;
    if (!planted && w != ram_before[i] && ((w & 0x7fffffff) == LARGEST || w == NAN_BITS))
      odd.push_back(a);
  }
  EXPECT_TRUE(odd.empty()) << odd.size() << " words, the first at " << std::hex
                           << (odd.empty() ? 0 : odd[0]);
}

TYPED_TEST(LevelZeroTime, FramesOfNoTimeKeepWhatTheLevelHolds) {
  this->boot();
  this->make_play_phase();
  this->enter_level();
  ASSERT_TRUE(this->frames(FRAMES_OF_TIME));
  // The first update after the stop still measures the time up to it.
  this->put_u32(T0_MODE, T0_STOPPED);
  ASSERT_TRUE(this->frames(2));
  const u32 fired = this->get_u32(this->get_u32(guest::VM_BASE));
  for (NoTime kind : {NoTime::MEASURED, NoTime::BELOW_ZERO, NoTime::NAN_})
    this->frames_of_no_time(kind);

  // With time again the level plays on: the timer fires.
  this->on_call(PLAY_UPDATE, [](GuestContext& c) {
    reg_set_u32(c, R_V0, guest::game_play_update(c, reg_u32(c, R_A0)));
  });
  this->put_u32(T0_MODE, T0_COUNTING);
  EXPECT_EQ(this->get_u32(this->get_u32(guest::VM_BASE)), fired);
  ASSERT_TRUE(this->frames(FRAMES_OF_TIME));
  EXPECT_GT(this->get_u32(this->get_u32(guest::VM_BASE)), fired);
}

}  // namespace level_zero_time_test
