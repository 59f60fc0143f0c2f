// What a level leaves to the next one, on the level fixture's machine (level_fixture.h): nothing of
// the renderers. The level's script has two instances besides the fixture's: "lamps" makes
// LAMPS lights as the level starts and never releases them; "effects" starts a timer as the level
// starts, and when it fires switches the glow on (RenderLSet(0.5, 0.25, 200, 100, 50, on, 0)),
// starts the screen jitter and blend and sets the fog's end colour and range. The level is
// entered and left five times over: each level gets all its lights, and each starts with as many
// in use as a fresh machine has. A level whose world has an environment record (the glow and the
// screen tint on) is played, then one whose world has none: it starts with the renderers as a
// fresh machine's first level does.
//
// Planted besides the fixture's game data: the name texts of the natives the script imports
// (texts of the executable, ours here).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/front_end/screen_effects.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model_draw/model_draw.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/world/world.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/sound/sound.h"
#include "guest/startup/level_private.h"
#include "guest/system/iop_layout.h"
#include "guest/world/world_image.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_leave_test {

using namespace level_fixture;
using test::Op;

// The natives the script imports, by the executable's name texts.
constexpr std::pair<u32, const char*> NATIVE_NAMES[] = {
    {0x383310, "LightCreate"}, {0x383440, "RenderLSet"},   {0x371f80, "JitterSet"},
    {0x371f98, "BlendSet"},    {0x383180, "FogEndColour"}, {0x383190, "FogRange"}};
// The lamps' lights, kept in the script's global words from LAMP_GLOBALS on.
constexpr u32 LAMPS = 8, LAMP_GLOBALS = 16, EFFECTS_TIMER_GLOBAL = LAMP_GLOBALS + 4 * LAMPS;
constexpr int LEVELS = 5;

class LevelLeave : public LevelMachine {
 protected:
  LevelLeave() : LevelMachine(Gif::NOWHERE) {}

  void more_game_data() override {
    for (auto [at, name] : NATIVE_NAMES) put_string(at, name);
  }
  void more_script(test::ScriptImageDesc& desc) override {
    for (auto [at, name] : NATIVE_NAMES) desc.natives.push_back(name);
    desc.strings.push_back("OnEffects");
    test::ScriptCode lamps;
    for (u32 k = 0; k < LAMPS; ++k) {
      // A steady white light of radius 10 at (k, 0, 2): kind, position, colour and its bound,
      // radius and its bound, fade-in, fade-out, period.
      lamps.push(0).pushf(f32(k)).pushf(0.0f).pushf(2.0f);
      for (f32 v : {255.0f, 255.0f, 255.0f, 255.0f, 255.0f, 255.0f, 10.0f, 10.0f, 0.0f, 0.0f, 0.0f})
        lamps.pushf(v);
      lamps.native(Op::CALLN, "LightCreate", 15).op(Op::STORE, s32(LAMP_GLOBALS + 4 * k), test::GLOBAL);
    }
    add_instance(desc, "lamps", {{"LevelStart", lamps.ret(1, 0)}});
    add_instance(
        desc, "effects",
        {{"LevelStart", test::ScriptCode()
                            .op(Op::PUSHTHIS).pushf(TIMER_PERIOD).push(test::script_hash("OnEffects"))
                            .native(Op::CALLN, "TimerStartNamed", 3)
                            .op(Op::STORE, s32(EFFECTS_TIMER_GLOBAL), test::GLOBAL)
                            .ret(1, 0)},
         {"OnEffects", test::ScriptCode()
                           .pushf(0.5f).pushf(0.25f).push(200).push(100).push(50).push(1).pushf(0.0f)
                           .native(Op::CALLN, "RenderLSet", 7)
                           .push(1).pushf(0.5f).pushf(2.0f).native(Op::CALLN, "JitterSet", 3)
                           .push(1).pushf(0.75f).native(Op::CALLN, "BlendSet", 2)
                           .push(10).push(20).push(30).native(Op::CALLN, "FogEndColour", 3)
                           .pushf(55.0f).native(Op::CALLN, "FogRange", 1)
                           .ret(1, 0)}});
  }
  // The room's world with an environment record: the glow on (intensity 0.9, spread 2, colour
  // 10, 20, 30), the screen tint on (colour 40, 50, 60).
  static std::vector<u8> environment_world() {
    using namespace guest;
    test::WorldImage w = test::room_world_image();
    const u32 env = w.alloc(ENV_BYTES);
    w.f32w(env + ENV_SCALE, 1.0f);
    w.w32(env + ENV_L_FLAG, 1);
    w.f32w(env + ENV_L_VALUE, 0.9f), w.f32w(env + ENV_L_VALUE2, 2.0f);
    w.w8(env + ENV_L_BYTE_A, 10), w.w8(env + ENV_L_BYTE_B, 20), w.w8(env + ENV_L_BYTE_C, 30);
    w.w32(env + ENV_UI_FLAG, 1);
    w.w8(env + ENV_UI_COLOUR, 40), w.w8(env + ENV_UI_COLOUR + 1, 50), w.w8(env + ENV_UI_COLOUR + 2, 60);
    w.w32(WD_ENV, env);
    w.finish();  // the resident size again, over the record
    EXPECT_LE(w.r32(WD_RESIDENT_SIZE), test::ROOM_BLOCK_OFFSET);
    return test::world_file(w, {test::room_world_block()});
  }

  // The renderers' words a level's script or world sets, as they stand.
  struct Renderers {
    u8 glow_on, glow_colour[3];
    f32 glow_intensity, glow_spread;
    u8 tint_on;
    u32 tint_colour[3];
    u8 jitter_on;
    f32 jitter_period;
    u8 blend_on;
    u32 fog_end[3];
    f32 fog_range;
    bool operator==(const Renderers&) const = default;
  };
  Renderers renderers() {
    using namespace guest;
    Renderers r{};
    r.glow_on = get_u8(L_ENABLE);
    for (u32 k = 0; k < 3; ++k) r.glow_colour[k] = get_u8(L_RED + 4 * k);
    r.glow_intensity = get_f32(L_INTENSITY), r.glow_spread = get_f32(L_SPREAD);
    r.tint_on = get_u8(TINT_ENABLE);
    for (u32 k = 0; k < 3; ++k) r.tint_colour[k] = get_u32(TINT_RED + 4 * k);
    r.jitter_on = get_u8(E_ACTIVE), r.jitter_period = get_f32(E_PERIOD);
    r.blend_on = get_u8(N_BLEND_ON);
    for (u32 k = 0; k < 3; ++k) r.fog_end[k] = get_u32(FOG_END_RGB + 4 * k);
    r.fog_range = get_f32(FOG_RANGE);
    return r;
  }

  // The light table: the lights in use by its count and by its two lists, walked as far as the
  // table holds entries.
  struct Lights {
    u32 count, active, free;
    bool operator==(const Lights&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Lights& l) {
      return os << l.count << " in use, " << l.active << " active, " << l.free << " free";
    }
  };
  Lights lights() {
    using namespace guest;
    auto length = [this](u32 head) {
      u32 n = 0;
      for (u32 e = get_u32(head); e != 0 && n <= LIGHT_COUNT; e = get_u32(e + LE_NEXT)) ++n;
      return n;
    };
    return {get_u32(LIGHT_ACTIVE_COUNT), length(LIGHT_ACTIVE_HEAD), length(LIGHT_FREE_HEAD)};
  }
 private:
  static void add_instance(test::ScriptImageDesc& desc, const char* name,
                           std::vector<test::ScriptFunctionDesc> functions) {
    test::ScriptClassDesc cls{name, "Scriptable", 0, {}, {}};
    cls.states.push_back(std::move(functions));
    desc.classes.push_back(cls);
    test::ScriptInstanceDesc inst;
    inst.name = name;
    inst.cls = u32(desc.classes.size() - 1);
    inst.native = test::script_hash("Scriptable");
    inst.members = {0, 0, 0, 0};
    desc.instances.push_back(inst);
  }
};

// Five levels, one after the other, whose script makes its lights and never releases them: each
// level gets every light it asks for (none is refused), and each starts, and is left, with the
// light table as a fresh machine has it, all of its entries on one of its two lists; after the
// last, every word of the table is a fresh machine's.
TEST_F(LevelLeave, EachLevelGetsItsLightsAndLeavesNoneInUse) {
  auto table = [this] { return get_words(guest::LIGHT_TABLE, guest::LIGHT_ENTRY_BYTES * guest::LIGHT_COUNT); };
  boot();
  make_play_phase();
  const Lights fresh = lights();
  const std::vector<u32> fresh_table = table();
  ASSERT_EQ(fresh.active + fresh.free, guest::LIGHT_COUNT);
  for (int level = 0; level < LEVELS; ++level) {
    SCOPED_TRACE("level " + std::to_string(level + 1));
    EXPECT_EQ(lights(), fresh) << "at the level's start";
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    for (u32 k = 0; k < LAMPS; ++k) {
      const s32 light = s32(get_u32(get_u32(guest::VM_BASE) + LAMP_GLOBALS + 4 * k));
      EXPECT_GE(light, 0) << "lamp " << k << "'s light";
      EXPECT_LT(light, s32(guest::LIGHT_COUNT)) << "lamp " << k << "'s light";
    }
    EXPECT_EQ(lights(), (Lights{fresh.count + LAMPS, fresh.active + LAMPS, fresh.free - LAMPS}));
    ASSERT_TRUE(frames(4));
    leave_level();
  }
  EXPECT_EQ(lights(), fresh) << "after the last level";
  EXPECT_EQ(table(), fresh_table) << "no entry keeps a word of a level's lamps";
}

// A level whose world's environment record and script set the glow, the screen tint, jitter and
// blend and the fog, then one whose world has no environment record: at its start each is as a
// fresh machine's first level of that world has it (its glow off, the colour the start gives,
// not the left level's 200, 100, 50).
// The block depth a script stopped inside a block leaves (the word as the interpreter leaves it
// then, planted: the level's script is well formed) is none once the level is left.
TEST_F(LevelLeave, AScriptStoppedInsideABlockLeavesTheNextLevelNoBlockDepth) {
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(2));
  ASSERT_EQ(get_u32(guest::SCRIPT_BLOCK_DEPTH), 0u) << "the level's own blocks are balanced";
  put_u32(guest::SCRIPT_BLOCK_DEPTH, 1);
  leave_level();
  EXPECT_EQ(get_u32(guest::SCRIPT_BLOCK_DEPTH), 0u);
}

// A labelled scene player marks that it plays until it is stopped; one the level left playing
// (the marker as its play leaves it, planted: this level's scenes are stopped) goes with the
// level, and the next level starts with no scene marked playing.
TEST_F(LevelLeave, ASceneLeftPlayingLeavesTheNextLevelNoPlayingMarker) {
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(2));
  ASSERT_EQ(get_u8(guest::ST15_DEBUG_MARKER), 0u);
  put_u8(guest::ST15_DEBUG_MARKER, 1);
  leave_level();
  EXPECT_EQ(get_u8(guest::ST15_DEBUG_MARKER), 0u);
}

TEST_F(LevelLeave, ALevelStartsWithTheRenderersOfAFreshMachine) {
  using namespace guest;
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(get_u32(WORLD_STATE + WS_DATA) + WD_ENV), 0u) << "the room has no environment";
  const Renderers fresh = renderers();
  leave_level();

  restart();
  make_file("LEVELS/L01.WLD", environment_world());
  boot();
  make_play_phase();
  enter_level();
  ASSERT_NE(get_u32(get_u32(WORLD_STATE + WS_DATA) + WD_ENV), 0u);
  EXPECT_EQ(get_u8(TINT_ENABLE), 1u) << "the environment's tint";
  played();
  const Renderers set = renderers();
  EXPECT_EQ(set.glow_on, 1u);
  EXPECT_EQ((std::vector<u8>{set.glow_colour[0], set.glow_colour[1], set.glow_colour[2]}),
            (std::vector<u8>{200, 100, 50}))
      << "the script's glow";
  EXPECT_EQ(set.jitter_on, 1u);
  EXPECT_EQ(set.blend_on, 1u);
  EXPECT_EQ(set.fog_range, 55.0f);
  leave_level();

  make_file("LEVELS/L01.WLD", test::room_world_file());
  enter_level();
  ASSERT_EQ(get_u32(get_u32(WORLD_STATE + WS_DATA) + WD_ENV), 0u);
  const Renderers next = renderers();
  EXPECT_EQ(next.glow_on, fresh.glow_on) << "the next level's glow";
  EXPECT_EQ((std::vector<u8>{next.glow_colour[0], next.glow_colour[1], next.glow_colour[2]}),
            (std::vector<u8>{fresh.glow_colour[0], fresh.glow_colour[1], fresh.glow_colour[2]}))
      << "the next level's glow colour";
  EXPECT_EQ(next.glow_intensity, fresh.glow_intensity);
  EXPECT_EQ(next.glow_spread, fresh.glow_spread);
  EXPECT_EQ(next.tint_on, fresh.tint_on) << "the next level's screen tint";
  EXPECT_EQ((std::vector<u32>{next.tint_colour[0], next.tint_colour[1], next.tint_colour[2]}),
            (std::vector<u32>{fresh.tint_colour[0], fresh.tint_colour[1], fresh.tint_colour[2]}));
  EXPECT_EQ(next.jitter_on, fresh.jitter_on) << "the next level's screen jitter";
  EXPECT_EQ(next.blend_on, fresh.blend_on) << "the next level's screen blend";
  EXPECT_EQ((std::vector<u32>{next.fog_end[0], next.fog_end[1], next.fog_end[2]}),
            (std::vector<u32>{fresh.fog_end[0], fresh.fog_end[1], fresh.fog_end[2]}))
      << "the next level's fog colour";
  EXPECT_EQ(next.fog_range, fresh.fog_range) << "the next level's fog range";
  EXPECT_TRUE(next == fresh);
  ASSERT_TRUE(frames(2));
  leave_level();
}

// The cameras a level's views stored in the camera table's slots stay there past each frame's
// reset; a level that showed more views than the next would leave the next its cameras in the
// slots past those the next one fills (one such, planted: the room's camera with another near
// plane in the slot after the room's own).
// The leave puts every slot back as the machine's start built it, and after the next level's
// frames the table stands as after the first's.
TEST_F(LevelLeave, ALevelLeavesTheNextNoneOfTheCamerasItsViewsStored) {
  using namespace guest;
  constexpr int FRAMES = 4;
  auto pool = [this] { return get_words(DEDUP_POOL, DEDUP_SLOT_BYTES * DEDUP_POOL_SLOTS); };
  boot();
  make_play_phase();
  const std::vector<u32> fresh = pool();
  ASSERT_EQ(fresh[CAMERA_FOV / 4], 0x3f490fdbu) << "the start built the slots: pi / 4";
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  const std::vector<u32> first = pool();
  const u32 used = get_u32(DEDUP_POOL_USED);
  ASSERT_GT(used, 0u) << "the room's view stored its camera";
  ASSERT_LT(used, DEDUP_POOL_SLOTS);
  const u32 extra = DEDUP_POOL + DEDUP_SLOT_BYTES * used;
  for (u32 k = 0; k < DEDUP_CAMERA_BYTES; k += 4) put_u32(extra + k, get_u32(DEDUP_POOL + k));
  put_f32(extra, 2.0f);  // its near plane
  leave_level();
  EXPECT_TRUE(pool() == fresh) << "the leave leaves the slots as the start built them";
  for (u32 word : {DEDUP_BUCKETS, DEDUP_SECOND, DEDUP_HEADS, DEDUP_POOL_USED})
    EXPECT_EQ(get_u32(word), 0u) << std::hex << word;
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  EXPECT_EQ(get_u32(DEDUP_POOL_USED), used);
  const auto fresh_slot = fresh.begin() + used * (DEDUP_SLOT_BYTES / 4);
  EXPECT_TRUE(get_words(extra, DEDUP_SLOT_BYTES) ==
              std::vector<u32>(fresh_slot, fresh_slot + DEDUP_SLOT_BYTES / 4))
      << "the slot past the next level's holds none of the left level's camera";
  EXPECT_TRUE(pool() == first) << "the next level's table stands as the first's did";
  leave_level();
}

// The level fixture's own level, drawn: its room's and statue's textures go through the
// transient pool of the GS memory area.
class LevelLeaveDrawn : public LevelMachine {
 protected:
  LevelLeaveDrawn() : LevelMachine(Gif::TO_GS) {}

  // The GS memory area's transient ring: its two slot numbers, then its eight records.
  std::vector<u32> transient_ring() {
    using namespace guest;
    std::vector<u32> ring{get_u32(GSMEM_AREA + GSM_FREE_SLOT), get_u32(GSMEM_AREA + GSM_PLACE_SLOT)};
    for (u32 k = 0; k < GSM_RING_SLOTS; ++k) ring.push_back(get_u32(GSMEM_AREA + GSM_PLACED + 4 * k));
    return ring;
  }
};

// A level whose statue's skin is cut to 8 bytes places fewer textures in the transient pool than
// the level of whole files; the next level, of whole files, places the same ones as on a fresh
// machine: after its frames the ring stands as a fresh machine's does after that level.
TEST_F(LevelLeaveDrawn, ALevelThatPlacedOtherTexturesLeavesTheTransientRingAsAFreshMachines) {
  using namespace guest;
  constexpr int FRAMES = 8;
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  const std::vector<u32> whole_level = transient_ring();
  ASSERT_NE(whole_level[1], 0u) << "the level placed textures";
  ASSERT_TRUE(play_again(FRAMES));
  const std::vector<u32> fresh = transient_ring();
  leave_level();

  restart();
  std::vector<u8> cut = test::statue_skin_file();
  cut.resize(8);
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/STATUE.TEX", cut, &err)) << err;
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_NE(transient_ring()[1], whole_level[1]) << "the cut level placed another count";
  EXPECT_EQ(get_u32(GSMEM_AREA + GSM_TRANSIENT_COUNT), 0u) << "none resident at the leave";
  leave_level();
  make_file("LEVELS/STATUE.TEX", test::statue_skin_file());
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  EXPECT_EQ(transient_ring(), fresh) << "the next level's ring";
  leave_level();
}

// A level that leaves a Surface on the GS memory area's persistent stack (the test pushes one of
// its own after the frames, standing in for a draw whose release never came) leaves the next
// level the stack it found, with one line: the count, the slots below it and the top are the
// start's, the transient halves lie empty above that top, and after the next level's frames the
// area past its transient ring stands as after the first level's.
TEST_F(LevelLeaveDrawn, ALevelThatLeftASurfaceOnThePersistentStackLeavesTheNextTheStackItFound) {
  using namespace guest;
  constexpr int FRAMES = 4;
  // The area past its transient ring (whose records name the Surfaces each load placed).
  auto area = [this] {
    return get_words(GSMEM_AREA + GSM_PERSISTENT_COUNT, GSM_AREA_BYTES - GSM_PERSISTENT_COUNT);
  };
  auto stack = [this] {
    std::vector<u32> words{get_u32(GSMEM_AREA + GSM_PERSISTENT_COUNT),
                           get_u32(GSMEM_AREA + GSM_PERSISTENT_TOP)};
    for (u32 k = 0; k < words[0] && k < GSM_PERSISTENT_SLOTS; ++k)
      words.push_back(get_u32(GSMEM_AREA + GSM_PERSISTENT + 4 * k));
    return words;
  };
  boot();
  make_play_phase();
  const std::vector<u32> found = stack();
  ASSERT_NE(found[0], 0u) << "the display's Surfaces are on the stack";
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_EQ(stack(), found) << "the level's frames pop what they push";
  const std::vector<u32> fresh = area();
  {
    GuestFrame frame(ctx, SURFACE_HEADER_BYTES);
    const u32 left = frame.at(0);
    surface_init(ctx, left, 1, 64, 64, 0);
    render_tex_acquire(ctx, left, TEX_POOL_PERSISTENT, 0, TEX_LEVELS_ALL, 0);
    ASSERT_EQ(get_u32(GSMEM_AREA + GSM_PERSISTENT_COUNT), found[0] + 1);
    ASSERT_EQ(get_u32(GSMEM_AREA + GSM_PERSISTENT + 4 * found[0]), left);
  }
  testing::internal::CaptureStderr();
  leave_level();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(stack(), found) << "the stack at the leave";
  EXPECT_EQ(get_u32(GSMEM_AREA + GSM_PERSISTENT + 4 * found[0]), 0u) << "the slot above names none";
  for (u32 half : {GSM_HALF0_START, GSM_HALF1_START}) {
    const u32 start = get_u32(GSMEM_AREA + half);
    EXPECT_EQ(get_u32(GSMEM_AREA + half + GSM_HALF_TAIL), start) << "an empty half";
    EXPECT_EQ(get_u32(GSMEM_AREA + half + GSM_HALF_HEAD), start) << "an empty half";
  }
  EXPECT_EQ(get_u32(GSMEM_AREA + GSM_HALF0_START), found[1]) << "the halves above the top";
  char line[160];
  std::snprintf(line, sizeof line, "[render] the level left the persistent stack at %u Surfaces, "
                "top 0x%x: put back to its %u, top 0x%x\n", found[0] + 1, found[1] + 0x4000,
                found[0], found[1]);
  EXPECT_NE(err.find(line), std::string::npos) << err;
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  EXPECT_EQ(area(), fresh) << "the next level's frames find the area as the first's did";
  leave_level();
}

// A level that draws its world a frame more than another (as one whose movie is missing does)
// draws more VU1 programs and views and sways its environment longer, so its cache's next slot,
// the world's view count and the sway records stand otherwise at the leave. The leave puts the
// sway back as the machine's start has it (its steps follow the frame clock, so the next level's
// is compared where it begins), and the next level draws as on a fresh machine: after its frames
// the next slot and the view count are a fresh machine's.
TEST_F(LevelLeaveDrawn, ALevelThatDrewAFrameMoreLeavesTheProgramCacheViewCountAndSwayAsAFreshMachines) {
  using namespace guest;
  constexpr int FRAMES = 8;
  auto sway = [this] {
    std::vector<u32> words;
    for (u32 record : {ENV_SWAY_A, ENV_SWAY_B})
      for (u32 w = 0; w < ENV_SWAY_BYTES; w += 4) words.push_back(get_u32(record + w));
    return words;
  };
  boot();
  const std::vector<u32> started = sway();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  const u32 whole_slot = get_u32(VU1PROG_NEXT_SLOT), whole_views = get_u32(WORLD_VIEW_COUNTER);
  const std::vector<u32> whole_sway = sway();
  ASSERT_TRUE(play_again(FRAMES));
  const u32 fresh_slot = get_u32(VU1PROG_NEXT_SLOT), fresh_views = get_u32(WORLD_VIEW_COUNTER);
  leave_level();

  restart();
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES + 1));
  ASSERT_NE(get_u32(VU1PROG_NEXT_SLOT), whole_slot) << "the longer level drew another count";
  ASSERT_NE(get_u32(WORLD_VIEW_COUNTER), whole_views) << "the longer level drew another view";
  ASSERT_NE(sway(), whole_sway) << "the longer level swayed longer";
  ASSERT_NE(sway(), started);
  leave_level();
  EXPECT_EQ(sway(), started) << "the sway at the leave";
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  EXPECT_EQ(get_u32(VU1PROG_NEXT_SLOT), fresh_slot) << "the next level's program cache";
  EXPECT_EQ(get_u32(WORLD_VIEW_COUNTER), fresh_views) << "the next level's view count";
  leave_level();
}

// A level of whole files queues more draw records and longer packets than the same level with its
// statue's mesh cut to 8 bytes (no statue is drawn). After a whole level, the cut level's frames
// find the frame lists, their nodes and both packet rings, every word, as after a cut level: the
// leave cleared what the bigger frames queued and sent past what the next level's frames write,
// and the high-water marks count the next level's frames alone.
TEST_F(LevelLeaveDrawn, ALevelThatDrewMoreLeavesTheNextTheFrameListsAndPacketRingsOfAFreshMachine) {
  using namespace guest;
  constexpr int FRAMES = 8;
  struct Sent {
    std::vector<u32> marks, records;
    bool operator==(const Sent&) const = default;
  };
  auto sent = [this] {
    Sent s{{get_u32(DTYPE_NODE_PEAK), get_u32(DTYPE_LISTS + DTL_TABLE_PEAK),
            get_u32(DPK_VIF1_CONTEXT + DPK_PEAK_KIB), get_u32(DPK_GIF_CONTEXT + DPK_PEAK_KIB)},
           {}};
    for (u32 a = 0; a < DN_BYTES * 16; a += 4) s.records.push_back(get_u32(DTYPE_NODES + a));
    for (u32 a = 0; a < DTL_BYTES * 4; a += 4)
      s.records.push_back(get_u32(DTYPE_LISTS + DTL_TABLE_RECORDS + a));
    for (u32 ctx : {DPK_VIF1_CONTEXT, DPK_GIF_CONTEXT}) {
      const u32 base = get_u32(ctx + DPK_BUF_BASE) & DPK_PHYSICAL_MASK;
      for (u32 a = 0; base != 0 && a < get_u32(ctx + DPK_SIZE_BYTES); a += 4)
        s.records.push_back(get_u32(base + a));
    }
    return s;
  };
  std::vector<u8> cut = test::statue_mesh_file();
  cut.resize(8);
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/STATUE.MSH", cut, &err)) << err;
  ASSERT_TRUE(frames(FRAMES));
  const Sent cut_level = sent();
  ASSERT_TRUE(play_again(FRAMES));
  const Sent fresh = sent();
  leave_level();

  restart();
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  const Sent whole_level = sent();
  ASSERT_GT(whole_level.marks[0], cut_level.marks[0]) << "the whole level queued more nodes";
  ASSERT_GT(whole_level.marks[2], cut_level.marks[2]) << "the whole level sent longer frames";
  leave_level();
  make_file("LEVELS/STATUE.MSH", cut);
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  const Sent next = sent();
  EXPECT_EQ(next.marks, fresh.marks) << "the next level's high-water marks";
  EXPECT_TRUE(next.records == fresh.records) << "the next level's frame lists and packet rings";
  leave_level();
}

// A world whose dome word names bytes of the world as a dome block (the word at +124 a little past
// its header) has the dome loaded: its grid is built through the VU1 batches, which sets their
// vertex format, and the dome module keeps its block and grid. The next level's world has no dome:
// its batches and dome words are a fresh machine's.
TEST_F(LevelLeaveDrawn, ALevelWhoseWorldLoadedADomeLeavesTheNextTheBatchesAndDomeOfAFreshMachine) {
  using namespace guest;
  constexpr int FRAMES = 8;
  auto words = [this] {
    std::vector<u32> w;
    for (u32 a = VU1BATCH_PARAM; a <= VU1BATCH_FORMAT; a += 4) w.push_back(get_u32(a));
    for (u32 a = 0; a < 16; a += 4) w.push_back(get_u32(VU1BATCH_GIFTAG + a));
    for (u32 a : {N_DOME_BLOCK, N_DOME_PRESENT, N_DOME_MESH}) w.push_back(get_u32(a));
    for (u32 a = 0; a < 16 * 4; a += 4) w.push_back(get_u32(N_LAYER_TABLE + a));
    return w;
  };
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_TRUE(play_again(FRAMES));
  const std::vector<u32> fresh = words();
  leave_level();

  restart();
  std::vector<u8> domed = test::room_world_file();
  const u32 block = 0x100;
  std::memcpy(&domed[WD_MODULE_N], &block, 4);
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/L01.WLD", domed, &err)) << err;
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_NE(words(), fresh) << "the dome's load set the batches' format";
  leave_level();
  make_file("LEVELS/L01.WLD", test::room_world_file());
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  EXPECT_EQ(words(), fresh) << "the next level's batches and dome";
  leave_level();
}

// The level with its drawn shot of three parts: the statue's instance fires it once its prop is
// enabled.
class LevelLeaveDrawnShot : public LevelMachine {
 protected:
  LevelLeaveDrawnShot() : LevelMachine(Gif::TO_GS, Shots::WITH_DRAWN_PARTS) {}

  // The statue's collision volume's box, as its enable set it: its two quadwords.
  std::vector<u32> statue_box() {
    using namespace guest;
    const u32 statue = get_u32(get_u32(get_u32(SCRIPT_STATICS) + 4 + 4 * 2) + SINST_NATIVE);
    const u32 volume = get_u32(statue + STB1_VOLUME);
    EXPECT_NE(volume, 0u) << "the statue enabled";
    std::vector<u32> box;
    for (u32 w = 0; volume != 0 && w < 32; w += 4) box.push_back(get_u32(volume + CV_BOX_MIN + w));
    return box;
  }
};

// A level whose drawn shot's resource is cut to 8 bytes (refused: the shot is not drawn) works
// VU0 otherwise than the level of whole files; the next level, of whole files, enables its
// statue with the box a fresh machine's gives it, every word of it.
TEST_F(LevelLeaveDrawnShot, TheNextLevelsPropBoxIsAFreshMachines) {
  using namespace guest;
  constexpr int FRAMES = 8;
  const std::vector<u8> whole = drawn_shot_file(Shots::WITH_DRAWN_PARTS);
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  leave_level();
  enter_level();
  const std::vector<u32> fresh = statue_box();
  ASSERT_EQ(fresh.size(), 8u);
  leave_level();

  restart();
  std::vector<u8> cut = whole;
  cut.resize(8);
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/SHOT.DRS", cut, &err)) << err;
  ASSERT_TRUE(frames(FRAMES));
  leave_level();
  make_file("LEVELS/SHOT.DRS", whole);
  enter_level();
  EXPECT_EQ(statue_box(), fresh) << "the next level's statue box";
  leave_level();
}

// The level fixture's own level, where a camera controller tests the players against a view
// (the test asks it, as a controller of the level's does).
class LevelLeaveView : public LevelMachine {
 protected:
  LevelLeaveView() : LevelMachine(Gif::NOWHERE) {}

  // The view volume the players' test builds and the byte that says it was built.
  std::vector<u32> scratch_view() {
    using namespace guest;
    std::vector<u32> words{get_u8(CTRL_SCRATCH_FRUSTUM_USED)};
    for (u32 o = 0; o < CTRL_SCRATCH_FRUSTUM_BYTES; o += 4)
      words.push_back(get_u32(CTRL_SCRATCH_FRUSTUM + o));
    return words;
  }
};

// A level whose controller tested the players against its view leaves that view to no one: the
// next level, which tests none, finds the view's words as a fresh machine's next level does.
TEST_F(LevelLeaveView, ALevelThatTestedThePlayersInViewLeavesTheNextNoneOfItsView) {
  using namespace guest;
  constexpr int FRAMES = 8;
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_TRUE(play_again(FRAMES));
  const std::vector<u32> fresh = scratch_view();
  leave_level();

  restart();
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  // A view from (0, 2, -10) to the origin, 60 degrees wide, 100 deep.
  {
    GuestFrame frame(ctx, CVS_BYTES);
    const u32 state = frame.at(0);
    for (u32 o = 0; o < CVS_BYTES; o += 4) put_u32(state + o, 0);
    put_vec4(state + CVS_EYE_NOW, {0.0f, 2.0f, -10.0f, 1.0f});
    put_vec4(state + CVS_LOOK_AT_NOW, {0.0f, 0.0f, 0.0f, 1.0f});
    put_f32(state + CVS_FOV, 60.0f);
    put_f32(state + CVS_VIEW_DISTANCE, 100.0f);
    ctrl_players_in_view(ctx, state);
  }
  ASSERT_NE(scratch_view(), fresh) << "the level's view was built";
  ASSERT_TRUE(play_again(FRAMES));
  EXPECT_EQ(scratch_view(), fresh) << "the next level's view words";
  leave_level();
}

// Preparing the drawn shot's resource keeps its aux word, which names the level's memory; the leave
// leaves no word naming it.
TEST_F(LevelLeaveDrawnShot, TheLeaveForgetsTheAuxWordOfTheDrawResourceItPrepared) {
  using namespace guest;
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(2));
  ASSERT_NE(get_u32(startup::G_DRAW_RES_AUX), 0u) << "the shot's resource was prepared";
  leave_level();
  EXPECT_EQ(get_u32(startup::G_DRAW_RES_AUX), 0u);
}

// The level fixture's own level: its script loads the sound bank by the name "SND/L01.BNK".
class LevelLeaveBank : public LevelMachine {
 protected:
  LevelLeaveBank() : LevelMachine(Gif::NOWHERE) {}

  // The file names the file service's slots keep, then the sound manager's bank records.
  std::vector<u32> names_and_banks() {
    using namespace guest;
    using namespace guest::iop_layout;
    std::vector<u32> words;
    for (u32 k = 0; k < FILE_SLOT_COUNT; ++k)
      for (u32 a = 0; a < FILE_PATH_BYTES; a += 4) words.push_back(get_u32(file_slot_at(k) + SL_NAME + a));
    const std::vector<u32> banks =
        get_words(SOUND_MANAGER + SM_BANKS, SBK_BYTES * SOUND_BANK_MAX);
    words.insert(words.end(), banks.begin(), banks.end());
    return words;
  }
};

// A level whose script's bank name runs on past "BNK" (its terminator a byte 1, as a script of
// other bytes there has it) asks for a file of a longer name, which names none: the bank fails.
// The slot that carried the request and the bank's record kept that longer name, and the next
// level's shorter one would leave its tail behind; the next level, of the whole script, finds
// them as a fresh machine's next level does.
TEST_F(LevelLeaveBank, ALevelWhoseBankNameRanOnLeavesTheNextNoneOfItsTail) {
  using namespace guest;
  constexpr int FRAMES = 8;
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_EQ(sound_bank_get_state(ctx, BANK), SBK_READY);
  ASSERT_TRUE(play_again(FRAMES));
  const std::vector<u32> fresh = names_and_banks();
  leave_level();

  restart();
  std::vector<u8> script;
  {
    std::ifstream in(root / "LEVELS/SCRIPT.BIN", std::ios::binary);
    script.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string name = "SND/L01.BNK";
  const auto at = std::search(script.begin(), script.end(), name.begin(), name.end());
  ASSERT_NE(at, script.end());
  const size_t end = size_t(at - script.begin()) + name.size();
  ASSERT_EQ(script[end], 0u);
  const std::vector<u8> whole = script;
  script[end] = 1;
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/SCRIPT.BIN", script, &err)) << err;
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_EQ(sound_bank_get_state(ctx, BANK), SBK_FAILED) << "the longer name names no file";
  leave_level();
  make_file("LEVELS/SCRIPT.BIN", whole);
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_EQ(sound_bank_get_state(ctx, BANK), SBK_READY);
  expect_fresh_words(names_and_banks(), fresh);
  leave_level();
}

}  // namespace level_leave_test
