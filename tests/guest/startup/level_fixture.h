// The machine brought up over a level's files on the real code, shared by the level run and the
// level cycles: it plants the game data that no document gives and that a level's load, play and
// release reach (tables of virtual operations, jump tables, texts and constants of the executable,
// the VU microprograms and VU0's resident pages; level_fixture.cpp lists each by address with why,
// a table holding just the slots the run uses), writes the level's files below the data root (the
// main pack with its resource directory, data tables, script image, effect data and the statue's
// model resources, the room's world file, as tests/support/drawn_level.h builds them, the sound
// bank and the engine's configuration file) and boots the machine as the game's start-up does.
// Where what reaches the GIF goes is the test's choice.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "guest/startup/startup.h"
#include "tests/support/drawn_level.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/iop_world.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_fixture {

namespace gs = guest::startup;

// ---- the level ----
constexpr u32 BANK = 5, BANK_SAMPLE_BYTES = 0x100, BANK_SAMPLE_RATE = 22050;
constexpr f32 TIMER_PERIOD = 0.5f;
// The level record's pool capacities (subscriptions, volumes, bodies, body links).
constexpr u32 POOL_CAPACITY[4] = {6, 7, 8, 9};
constexpr u8 CLEAR_COLOUR[3] = {40, 90, 160};
// The statue: an animated prop (ScriptType36) of the class name we give it, and the key pair of
// its definition in the level's resource directory.
constexpr const char* STATUE_CLASS = "AnimatedProp";
constexpr s32 STATUE_KEY1 = 40, STATUE_KEY2 = 1;

// The level's script: its instance "level" loads the sound bank when the level starts, starts
// a timer on its object and fires a shot from SHOT_FROM, straight ahead (the kind object of the
// definition SHOT_DEFINITION of the level's data table, of kind 6, owned by its object; the shot
// is kept in the global at SHOT_GLOBAL); each time the timer fires it plays event 1 of the bank
// and counts in global word 0 (the timer's handle is global word 4). The instance "lamp", of a
// class with no functions, only has its object made; the instance "statue" defines its animated
// prop by the key pair and enables it. Static instances 0, 1 and 2, in that order.
constexpr s32 SHOT_DEFINITION = 77;
constexpr u32 SHOT_KIND = 6, SHOT_GLOBAL = 8;
constexpr f32 SHOT_FROM[3] = {0.0f, 0.0f, 5.0f};

// A level with a drawn shot (Shots::WITH_DRAWN) has more: the statue's instance, once its prop
// is enabled, fires a second shot of the same definition from DRAWN_SHOT_FROM, straight ahead
// (kept in the global at DRAWN_SHOT_GLOBAL), whose auxiliary record is the value under key 2002
// of the statue's definition: a draw resource (the pack's resource DRAWN_SHOT_RESOURCE) of one
// batch that the draw queue draws; and the room's floor is in the world's collision, one
// triangle coloured FLOOR_COLOUR. The level's own shot has no draw resource. With
// Shots::WITH_DRAWN_PARTS the draw resource has three such parts, at DRAWN_SHOT_PARTS from the
// shot.
enum class Shots { PLAIN, WITH_DRAWN, WITH_DRAWN_PARTS };
constexpr u32 DRAWN_SHOT_GLOBAL = 12, DRAWN_SHOT_RESOURCE = 7;
constexpr f32 DRAWN_SHOT_FROM[3] = {-5.0f, 0.0f, 3.0f};
constexpr f32 DRAWN_SHOT_PARTS[3][3] = {{-2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 1.5f}};
constexpr u8 FLOOR_COLOUR[3] = {230, 220, 60};
// The draw resource's batch: batch kind 20 of the draw queue, draw type 0xa020 (the queue's slot
// 0), a box of one unit round its origin (test::drawn_shot_file).
constexpr u16 DRAWN_SHOT_BATCH_KIND = test::SHOT_BATCH_KIND, DRAWN_SHOT_TYPE = test::SHOT_TYPE;
// VU1 program 40, the draw queue's, is game microcode that no document gives: the stand-in the
// fixture plants draws every instance of a kind-20 batch as a sprite in its tint, SPRITE_HALF
// pixels each way from where the screen rows put its part matrix's translation.
constexpr f32 SPRITE_HALF = 4.0f;

// Below the program, where nothing of the game lives: the stand-in of the game object's
// set-matrix operation (the matrix and its translation as the position), which the kind objects'
// tables hold where no document places an operation of their own.
constexpr u32 SET_MATRIX_STAND_IN = 0x000e2420;

// The drawn shot's draw resource file (LEVELS/SHOT.DRS) as the level writes it for `shots`.
std::vector<u8> drawn_shot_file(Shots shots);

// A level file's bytes as a test changes them before the level loads: words by file offset.
struct FileBytes {
  std::vector<u8> bytes;
  u32 r32(u32 at) const {
    u32 v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  }
  void w32(u32 at, u32 v) { std::memcpy(&bytes[at], &v, 4); }
  void w16(u32 at, u16 v) { std::memcpy(&bytes[at], &v, 2); }
  void w8(u32 at, u8 v) { bytes[at] = v; }
};

// Where what the DMAC, VIF and VU1 hand to the GIF goes: drawn at once by the GS into GS memory
// that starts cleared, or nowhere (the GS is not fed, and nothing is drawn).
enum class Gif { TO_GS, NOWHERE };

class LevelMachine : public test::GuestTest, protected test::IopWorld {
 protected:
  explicit LevelMachine(Gif gif, Shots shots = Shots::PLAIN) : gif_(gif), shots_(shots) {}

  // Time moves only as the pacer says and while the guest sleeps; the sound has no host output.
  // The game data planted, the level's files written.
  void SetUp() override;
  void TearDown() override;
  // A fresh machine with the same files.
  void restart() {
    TearDown();
    SetUp();
  }

  // The machine as the game brings it up before its phase machine: the run-time's binding step
  // over the planted tables (the kind objects' among them, kind_tables.h), the C start-up (the main
  // thread's stack and the heap through the kernel, the system libraries, interrupts on), then
  // the game's main: the static initialisers, the data root, the system start-up, the
  // application object and its start. Then the renderers, through the application's operation
  // for them, which the game's boot phases (left out here) run before any level. A level whose
  // machine needs host state in the folder it runs in (a sweep's run has its own) makes it first.
  virtual void boot();
  // The play phase as the game's main builds it, its machine current; the profile's current
  // entry names the level's pack.
  void make_play_phase();
  // The machine enters the play phase from the menus (phase 3): a new level is loaded; then what
  // the level has the player do first (player_starts()).
  void enter_level();
  // The level with the file `name` below the data root replaced by `bytes`: booted, its play
  // phase made and entered, the lines the load gave in `*err`; whether its world loaded.
  bool entered_over(const std::string& name, const std::vector<u8>& bytes, std::string* err);
  // Passes of the game's main loop; false when the machine ended, or when its play phase left
  // for a phase this machine does not build (the menus: PHASE_NEXT says which). A pass that
  // reads or writes outside guest memory and the devices (an "[io]" line) fails the test.
  bool frames(int n);
  // The level ends for the menus (exit reason 3) and the machine leaves the phase.
  void leave_level();
  // The level left, entered again and played `n` frames (what a fresh machine's next level is in
  // the tests of what a level leaves); whether the frames ran.
  bool play_again(int n) {
    leave_level();
    enter_level();
    return frames(n);
  }

  // What the level tests look at. How often `part` occurs in `text` (the lines a run gave).
  static size_t lines_with(const std::string& text, const std::string& part);
  // The level plays on: 30 frames, the timer of the level's object fires over them, and the
  // frames' VIF1 chains end as they are kicked.
  void played();
  // played(), the lines the frames gave in `*err` (when given), every kicked chain ended: the
  // quadwords VIF1 received over them.
  u64 played_vif1(std::string* err = nullptr);
  // The batch of the room's surface i: of the draw resource the block brought on its draw tree's
  // node i (0 when there is none, before the block came in).
  u32 room_batch(u32 i);
  // Whether the VIF1 ring (its uncached mirror read as RAM) holds a reference of the frames'
  // chains to `qwords` of VIF data at `data`, as the frame's draw sends a batch by its data.
  static bool ring_refers_to(u32 data, u32 qwords);
  // What a test adds to the main pack as the level's files are written (at each SetUp): files
  // (below the data root; it writes them) appended to the pack's, file i of the pack being its
  // resource key i, and groups for the resource directory, which is written in key order.
  virtual void more_level_files(std::vector<std::string>& /*files*/,
                                std::vector<test::DirGroup>& /*groups*/) {}
  // What a level of more content adds besides: game data it plants (at each SetUp, after the
  // fixture's own, before the files are written) and its script's natives, classes and
  // instances (after the fixture's three instances, which keep their numbers).
  virtual void more_game_data() {}
  virtual void more_script(test::ScriptImageDesc& /*desc*/) {}
  // What a level of more content has the front end do on the booted machine before the play
  // phase is made (make_play_phase calls it first): the menus' or the boot flow's data loads,
  // or the steps of the front end's start mode the level relies on.
  virtual void front_end() {}
  // What a level of more content has the player do right after its load (enter_level calls it
  // last): frames of play the player drives, such as a pause and its menu.
  virtual void player_starts() {}
  // Each pass of the pacer, a millisecond of guest time (boot() starts it): what bounds guest
  // time counts them (the sweep's frame and load budgets).
  virtual void paced() {}
  // The level record's pool capacity k (subscriptions, volumes, bodies, body links): a level of
  // more objects gives its own.
  virtual u32 pool_capacity(u32 k) const { return POOL_CAPACITY[k]; }
  // The level's world file (LEVELS/L01.WLD): the room's, its collision the triangles `floor`
  // (16 words each) on the room's collision root; a level of another world writes its own.
  virtual std::vector<u8> level_world(const std::vector<std::vector<u32>>& floor) {
    return test::room_world_file(floor);
  }
  // The main pack as written, its directory entry of resource key `id` naming the file entry of
  // key `file` as its record: one file under a second id (the entry of `id`'s own file, which a
  // test adds so that the key has a directory entry, is then named by no record).
  void alias_pack_id(u32 id, u32 file);
  // The main pack as written, its directory entry of resource key `key` naming a record appended
  // to it, of `bytes` at `data` (0 and 0: a record of no data). The pack is the same size
  // whatever the record names, so the level's files land where they did.
  void main_pack_record(u32 key, u32 data, u32 bytes);

 private:
  void write_level();
  void start_pacer();
  const Gif gif_;
  const Shots shots_;
};

// The words of a left level's state equal a fresh machine's, or the first that differs is said.
inline void expect_fresh_words(const std::vector<u32>& next, const std::vector<u32>& fresh) {
  ASSERT_EQ(next.size(), fresh.size());
  u32 differ = 0, first = 0;
  for (u32 k = 0; k < next.size(); ++k)
    if (next[k] != fresh[k] && differ++ == 0) first = k;
  EXPECT_EQ(differ, 0u) << "words differ from a fresh machine's, the first at index " << first
                        << ": " << std::hex << next[first] << " where a fresh machine's is "
                        << fresh[first];
}

}  // namespace level_fixture
