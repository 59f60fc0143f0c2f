// A level of every table category, a movie, the IOP heap, a second sound bank and a spawn in
// play, on the level fixture's machine (level_fixture.h):
// - a table of its own for each category the level fixture's shared table leaves at its
//   defaults (1, 2, 4, 8, 9, 10, 11, 15, 16, 17 and 20) and for category 14, whose level record
//   names the movie the play phase opens as the level starts;
// - the movie system set up by the application's start (the start-up record's movie flag): the
//   decoder's arena and frame buffer on the heap's top, its IOP link's buffer from the IOP heap;
//   the level's movie (MOVIES/INTRO.NUT) opened by the play phase's transition, its first picture
//   drawn, then stopped at the level record's end time, when the level's scripts start;
// - the level's instance "data": at the level's start (in its load) it loads a second sound bank
//   (BANK_2) and plays its event; as the level's play begins (the scripts' Replay, in the frame
//   the transition ends) it spawns the detached instance "spawned" through the spawn table, an
//   animated prop that defines itself from the statue's key pair as it is bound (its blocks come
//   from its slot's arena); it and the statue take category 2's record of their key pair;
// - the instance "blade", a weapon piece (ScriptType14) that names its weapon record of category
//   1 and sets itself up from a key pair the directory lacks: its blade's bounds come from the
//   record's two points;
// - the instance "link", a link structure (ScriptType27) that sets itself up from its keyed
//   entry (group (14, LINK_ID), its render parameter a plain resource of type 8010): its data is
//   the record of category 10 of the entry's id.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_fixture.h"

namespace level_data {

using level_fixture::Gif;

// The movie: its name in the level record, its shape (four pictures at ten a second, no sound)
// and the record's end time, which stops it once a picture has been drawn.
constexpr const char* MOVIE_NAME = "INTRO";
constexpr int MOVIE_WIDTH = 16, MOVIE_HEIGHT = 16, MOVIE_FRAMES = 4, MOVIE_RATE = 10;
constexpr f32 MOVIE_END_TIME = 0.35f;
// The second bank, its file and its sample bytes.
constexpr u32 BANK_2 = 6, BANK_2_SAMPLE_BYTES = 0x80;
constexpr const char* BANK_2_FILE = "SND/L02.BNK";
// The script's global that keeps the spawn's answer (1: an object was made).
constexpr u32 SPAWNED_GLOBAL = 28;
// The records of the categories, by id or by name.
constexpr s32 COLOUR_ID = 1, VOLLEY_ID = 8, HIT_SOUNDS_ID = 9, LINK_ID = 10,
              NAMED_ID = 11;
constexpr const char* WEAPON_NAME = "Blade";
constexpr const char* RUNNER_NAME = "Runner";
constexpr const char* DESIGNATED_NAME = "Default";
constexpr const char* WALKER_NAME = "Walker";
// Category 2's record: the definition of the statue's key pair (the id its group's second key
// names), with a box, which the statue and the spawned prop take as they define themselves.
constexpr s32 DEFINITION_ID = level_fixture::STATUE_KEY2;
constexpr f32 DEFINITION_BOX_MIN[3] = {-1.0f, -1.0f, 0.0f}, DEFINITION_BOX_MAX[3] = {1.0f, 1.0f, 2.0f};
// The weapon record's scale and its blade's two points as the row gives them (the loader
// scales them).
constexpr f32 WEAPON_SCALE = 2.0f;
constexpr f32 BLADE_FROM[3] = {1.0f, 2.0f, 3.0f}, BLADE_TO[3] = {3.0f, 6.0f, 4.0f};
// Category 20's values of the level's pack (its base name's columns).
constexpr s32 WALKER_A = 3, WALKER_B = 4;
// The pair records' kinds and result.
constexpr s32 PAIR_FIRST = 1, PAIR_SECOND = 2, PAIR_RESULT = 5;

class LevelData : public level_fixture::LevelMachine {
 protected:
  explicit LevelData(Gif gif = Gif::NOWHERE) : LevelMachine(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;

  // The hash of the column whose name the game's data holds at `at` (a name of our own, planted
  // there).
  u32 column(u32 at);
};

}  // namespace level_data
