// A level on the real code, from the machine's start to the level's release: the game's start-up
// brings the machine up (the C start-up's system libraries, the static initialisers, the system
// start-up, the application's start and renderers), the play phase enters a level built by the
// test (its pack with the resource directory, data tables, script image, effect data and a
// statue's model resources, its world file and sound bank, in the formats the game reads), the
// phase machine runs 60 frames, and the phase is left, which releases the level. Everything runs
// on the translated code and the run-time: the IOP side reads the files below the data root,
// the world's streamed block and the statue's model go through their binding into the draw
// types, VU1 runs the game's microprograms on them and the GS draws the picture that is checked.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h), with what reaches the GIF drawn at once.
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "guest/kind_objects/kind_objects.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/sound/sound.h"
#include "guest/startup/level_private.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/gs/display.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"
#include "runtime/iop/kvaudio.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_run_test {

using namespace level_fixture;

// ---- the picture ----

// Regions of the displayed picture (640 x 448) and the channel that dominates every pixel of
// each: where the camera the play phase sets up sees the back wall, the floor and the statue.
struct Region {
  const char* what;
  int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
  int channel;         // 0 red, 1 green, 2 blue
};
constexpr Region REGIONS[] = {{"the back wall", 0, 0, 640, 140, 0},
                              {"the floor in front of the statue", 0, 370, 640, 448, 1},
                              {"the floor beside the statue", 0, 200, 150, 340, 1},
                              {"the statue", 200, 200, 440, 310, 2}};
// The textures' two shades, modulated by the batches' shading and the lights, stay this far
// apart in the dominant channel.
constexpr u32 SHADES_APART = 0x20;
// The raster workers of the first run: one for each of the host's threads, and at least two, so
// that it differs from the second run's one.
int all_workers() {
  return std::clamp(int(std::thread::hardware_concurrency()), 2, RASTER_MAX_THREADS);
}

struct Coverage {
  u32 others = 0;                 // pixels another channel dominates
  u32 brightest = 0, darkest = 255;  // of the dominant channel
};
Coverage coverage(const Region& r) {
  Coverage c;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const u32 px = display_pixels[y * display_width + x];
      const u32 ch[3] = {px & 0xff, px >> 8 & 0xff, px >> 16 & 0xff};
      const u32 v = ch[r.channel];
      if (v <= ch[(r.channel + 1) % 3] || v <= ch[(r.channel + 2) % 3]) ++c.others;
      c.brightest = std::max(c.brightest, v);
      c.darkest = std::min(c.darkest, v);
    }
  return c;
}

class LevelRun : public LevelMachine {
 protected:
  LevelRun() : LevelMachine(Gif::TO_GS) {}

  // GS memory once the GS has drawn what the frames queued: the display read-out waits only for
  // the buffer it shows, and the next frame's batches may still be drawing into the other.
  static u64 vram_hash() {
    gif_wait_idle();
    u64 h = 1469598103934665603ull;
    const u8* v = reinterpret_cast<const u8*>(vram_base());
    for (u32 i = 0; i < VRAM_BYTES; ++i) h = (h ^ v[i]) * 1099511628211ull;
    return h;
  }

  // ---- what the level holds ----
  static u32 script_base() { return mem_load32(guest::VM_BASE); }
  static u32 static_instance(u32 i) {
    return mem_load32(mem_load32(guest::SCRIPT_STATICS) + 4 + 4 * i);
  }
  // The objects of the global object list, newest first.
  static std::vector<u32> listed_objects() {
    std::vector<u32> out;
    for (u32 o = mem_load32(gs::G_OBJLIST_HEAD); o != 0 && out.size() < 64;
         o = mem_load32(o + gs::OBJ_NEXT))
      out.push_back(o);
    return out;
  }
  bool logged(const std::string& line) {
    for (const std::string& l : log_lines())
      if (l == line) return true;
    return false;
  }
};

TEST_F(LevelRun, ALevelStartsRunsSixtyFramesAndIsReleasedOnTheRealCode) {
  using namespace guest;
  raster_set_threads(all_workers());
  testing::internal::CaptureStderr();
  boot();
  make_play_phase();
  enter_level();

  // The level is loaded: its packs in the heap, its world, its level record, its pools.
  EXPECT_TRUE(logged("level LEVELS/L01.PAK"));
  EXPECT_TRUE(logged("level loaded"));
  EXPECT_NE(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), 0u);
  EXPECT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_PACK_SECOND), 0u) << "the level has no second pack";
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u);
  const u32 world = get_u32(WORLD_STATE + WS_DATA);
  ASSERT_NE(world, 0u);
  EXPECT_EQ(get_string(world, 4), "WRLD");
  ASSERT_EQ(get_u32(world + WD_ITEM_COUNT), 1u);
  const u32 room = get_u32(get_u32(world + WD_ITEMS));
  EXPECT_EQ(get_string(room + WI_NAME), "room");
  const u32 record = get_u32(TABLE14_SELECTED);
  ASSERT_NE(record, 0u);
  EXPECT_EQ(get_string(record + T14_NAME), "L01");
  EXPECT_EQ(get_u8(TABLE14_FALLBACK), 0) << "the record named by the pack, not the fallback";
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(get_u32(record + T14_POOL_A + 4 * k), POOL_CAPACITY[k]);
  EXPECT_EQ(get_u32(gs::POOL_384 + 24), POOL_CAPACITY[2]) << "the collision bodies' pool";
  EXPECT_EQ(get_u8(gs::POOL_384 + 20), 1) << "started";
  // Every data-table loader took the level's table image: one row in each category.
  for (u32 category = 0; category <= 23; ++category) {
    if (category == 7 || category == 18) continue;  // categories without a loader
    EXPECT_EQ(table_row_count(ctx, category), 1) << "category " << category;
  }
  EXPECT_EQ(get_u8(gs::GAME_LEVEL + gs::GL_CLEAR_SET), 1);
  for (u32 i = 0; i < 3; ++i)
    EXPECT_EQ(get_u8(gs::GAME_LEVEL + gs::GL_CLEAR_RGB + i), CLEAR_COLOUR[i]);
  // The objects the script makes: each static instance bound to an object of its own, all in the
  // global object list; the statue's, an animated prop, defined by its key pair and enabled: a
  // model object on the pack's three resources and a collision volume that draws it.
  ASSERT_EQ(get_u32(get_u32(SCRIPT_STATICS)), 3u);
  std::set<u32> objects;
  for (u32 i = 0; i < 3; ++i) {
    const u32 inst = static_instance(i);
    const u32 object = get_u32(inst + SINST_NATIVE);
    ASSERT_NE(object, 0u) << i;
    EXPECT_NE(get_u8(inst + SINST_FLAGS2) & SINST_BOUND, 0) << i;
    EXPECT_EQ(get_u32(object + GOBJ_VTABLE), i == 2 ? ST36_VTABLE : SCRIPTABLE_VTABLE_ADDR) << i;
    EXPECT_EQ(get_u32(object + GOBJ_DESCRIPTOR), i == 2 ? ST36_CLASS : CLASS_SCRIPTABLE) << i;
    EXPECT_EQ(get_u32(object + SCRIPTABLE_INSTANCE), inst) << i;
    objects.insert(object);
  }
  // With them in the list: the shot the level's instance fired (level_shot_test.cpp follows it).
  const u32 shot = get_u32(script_base() + SHOT_GLOBAL);
  EXPECT_EQ(get_u32(shot + GOBJ_VTABLE), KOB6_VTABLE_ADDRESS);
  objects.insert(shot);
  const std::vector<u32> listed = listed_objects();
  EXPECT_EQ(std::set<u32>(listed.begin(), listed.end()), objects);
  const u32 statue = get_u32(static_instance(2) + SINST_NATIVE);
  const u32 model = get_u32(statue + ST36_MODEL);
  ASSERT_NE(model, 0u);
  EXPECT_EQ(get_u32(model + MO_OWNER), statue);
  const u32 draw = get_u32(model + MO_DRAW_OBJECT);
  ASSERT_NE(draw, 0u);
  const u32 mesh = get_u32(draw + MDRAW_MESH);
  ASSERT_NE(mesh, 0u) << "the mesh passed its check";
  EXPECT_EQ(get_u16(mesh + MRES_PREPARED), 1u);
  EXPECT_EQ(get_u32(get_u32(model + MO_INSTANCE) + MINST_BONES), 1u) << "its skeleton";
  EXPECT_NE(get_u32(model + MO_TEX_RECORDS + TEXREC_FIRST), 0u) << "its skin";
  EXPECT_NE(get_u32(statue + STB1_VOLUME), 0u) << "enabled";

  // Its level start loaded the bank from its file and put the timer on the level's object.
  EXPECT_EQ(sound_bank_get_state(ctx, BANK), SBK_READY);
  const u32 timer = get_u32(script_base() + 4);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(get_u32(timer + gs::TASK_VTABLE), 0x394ca0u);
  EXPECT_EQ(get_u32(timer + TASK_OWNER), get_u32(static_instance(0) + SINST_NATIVE));
  EXPECT_EQ(get_f32(timer + 24), TIMER_PERIOD);

  // Sixty frames of the main loop: the play state runs, the timer fires every half second of
  // game time, and each firing's sound reaches KvAudio as a voice of the bank's sample.
  ASSERT_TRUE(frames(60));
  EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
  const u32 fired = get_u32(script_base());
  EXPECT_GE(fired, 3u) << "sixty frames are at least 1.5 s of game time";
  const u32 sample = get_u32(sound_bank_find(ctx, SOUND_MANAGER, BANK) + SBK_SAMPLE_ADDR);
  u32 voices = 0;
  for (u32 cue = 0; cue < 0x10000; ++cue) {
    const AudioVoice* v = audio_voice_find(cue);
    if (v == nullptr) continue;
    ++voices;
    EXPECT_EQ(v->kind, VOICE_WAVE) << cue;
    EXPECT_EQ(v->wave_rate, s32(BANK_SAMPLE_RATE)) << cue;
    EXPECT_EQ(v->wave_size, BANK_SAMPLE_BYTES) << cue;
    EXPECT_EQ(v->wave_address, sample) << cue;
    EXPECT_EQ(v->play.keyed_on, 1u) << cue;
  }
  EXPECT_EQ(voices, fired);
  // The room's block was streamed in once the camera's view wanted the room: each surface's
  // node of the room's draw tree holds the draw resource the block brought, bound to the world's
  // draw type.
  EXPECT_EQ(s32(get_u32(WORLD_STREAM + WSTR_ITEMS + WSI_STATE)), WSTR_ITEM_PRESENT);
  const u32 root = get_u32(room + WI_DRAW_ROOT);
  ASSERT_EQ(get_u32(root + NODE_CHILD_COUNT), 4u);
  for (u32 k = 0; k < 4; ++k) {
    const u32 node = get_u32(root + NODE_CHILDREN + 4 * k), res = get_u32(node + WDN_RES);
    ASSERT_NE(res, 0u) << k;
    EXPECT_EQ(get_u32(res + DRES_KEY), get_u32(node + NODE_ID)) << k;
    const u32 batch = get_u32(get_u32(get_u32(res + DRES_ENTRIES)) + DBS_BATCHES);
    EXPECT_EQ(dtype_id_at(ctx, get_u16(batch + DB_TYPE)), test::ROOM_BATCH_TYPE) << k;
  }


  // The picture the display shows: the room's back wall in red bands above the horizon, its
  // floor in green checks below, the statue's blue skin in the middle, both shades of each
  // texture showing; nowhere the clear colour.
  ASSERT_EQ(display_width, 640);
  ASSERT_EQ(display_height, 448);
  const u32 colour = u32(CLEAR_COLOUR[0]) | u32(CLEAR_COLOUR[1]) << 8 | u32(CLEAR_COLOUR[2]) << 16;
  u32 cleared = 0;
  for (int i = 0; i < display_width * display_height; ++i)
    cleared += (display_pixels[i] & 0xffffff) == colour;
  EXPECT_EQ(cleared, 0u) << "pixels the world and the statue leave";
  for (const Region& r : REGIONS) {
    const Coverage got = coverage(r);
    EXPECT_EQ(got.others, 0u) << r.what;
    EXPECT_GE(got.brightest - got.darkest, SHADES_APART) << r.what << ": one shade only";
  }
  const u64 picture = vram_hash();

  // The release: the world unloaded, the level table's record and the body pool forgotten, the
  // heap given back.
  leave_level();
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_DATA), 0u);
  EXPECT_EQ(get_u32(TABLE19_IMAGE), 0u);
  EXPECT_EQ(get_u8(gs::POOL_384 + 20), 0) << "the body pool reset";
  EXPECT_TRUE(logged("close all"));
  const std::string diag = testing::internal::GetCapturedStderr();
  EXPECT_EQ(diag.find("[script]"), std::string::npos) << diag;
  for (const char* tag : {"[world]", "[draw]", "[model]", "step limit"})
    EXPECT_EQ(diag.find(tag), std::string::npos) << diag;

  // The same run on a fresh machine, its GS drawn by one raster worker, draws the same picture.
  restart();
  raster_set_threads(1);
  testing::internal::CaptureStderr();
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(60));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(vram_hash(), picture);
}

}  // namespace level_run_test
