// The front-end level (level_front_end.h) entered as the game enters a level: the machine's
// phases built as the game's main builds them, the start mode, the boot flow (its notices, the
// memory-card check on the run-time's card folder, the autoload) and the front end with the menu
// manager (the start-up check screen, the main menu's title and main pages over their backdrop),
// each driven frame by frame by the player's pad (the pad records the run-time writes from the
// input it is given). The menus' screens are built by the menus' script through the menu
// natives, as the menus' load binds it. Then the level loads; its player pauses it and the pause
// menu opens (its screen and its member panels' the level's script builds): the player answers
// no to its confirm panel, sets the settings on its settings panel to its targets and backs out of
// it, pages through its list of entries, switches the control inversion on on its cross-fade panel
// and backs out of it, and chooses its first item, which resumes play.
//
// What no document gives is left out: which entry of the main page does what is the game's jump
// table, so no entry is chosen; the player's choice of play is the fixture's, which leaves the
// front end with that outcome once the main page has been shown and moved through.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tests/guest/startup/level_front_end.h"

namespace level_menus {

using level_fixture::Gif;

// The menus' screens as their script builds them: the title page and its one entry, the main
// page and its seven entries, the backdrop with its caption, a shaded rectangle, a bar, a line and
// a credits roll.
constexpr s32 TITLE_SCREEN = 17, TITLE_ENTRY = 2, MAIN_SCREEN = 1, BACKDROP_SCREEN = 22,
              BACKDROP_CAPTION = 1, BACKDROP_RECT = 2, BACKDROP_BAR = 3, BACKDROP_LINE = 4,
              BACKDROP_CREDITS = 5;
constexpr s32 MAIN_ENTRIES[] = {4, 5, 6, 7, 8, 9, 10};
// The pause menu's screen as the level's script builds it, and its items; the screens of the two
// member panels the player opens from it: the confirm panel's (its title, message and two
// answers) and the settings panel's (the sound output, its level as a meter, a yes/no setting and
// the vibration switch).
constexpr s32 PAUSE_SCREEN = 20;
constexpr s32 PAUSE_ITEMS[] = {10, 11, 12, 13, 14, 15, 16};
constexpr s32 CONFIRM_SCREEN = 25, CONFIRM_TITLE = 10, CONFIRM_MESSAGE = 10004, CONFIRM_YES = 11,
              CONFIRM_NO = 12;
constexpr s32 SETTINGS_SCREEN = 21, SETTINGS_OUTPUT = 10, SETTINGS_LEVEL = 11,
              SETTINGS_YES_NO = 12, SETTINGS_VIBRATION = 13;
constexpr u32 SETTINGS_OUTPUTS = 3, SETTINGS_LEVEL_STEPS = 10;
// What the player sets them to (each differs from a new machine's, so the first play changes every
// one; a play again finds them set): the last sound output, the level seven steps of ten, vibration
// on; and the control inversion on.
constexpr u32 OUTPUT_TARGET = SETTINGS_OUTPUTS - 1, LEVEL_TARGET = 7, VIBRATION_TARGET = 1,
              INVERSION_TARGET = 1;
// The paged list's screen (eight rows of a label and a text, the page's caption and hint) and the
// cross-fade panel's (its on/off switch).
constexpr s32 LIST_SCREEN = 19, LIST_LABELS = 10, LIST_TEXTS = 30, LIST_CAPTION = 50, LIST_HINT = 51;
constexpr s32 XFADE_SCREEN = 15, XFADE_SWITCH = 10;
// The choice panel's screen (its message and its three choices), which a level whose player asks
// the pause menu's questions builds.
constexpr s32 CHOICE_SCREEN = 41, CHOICE_MESSAGE = 10004, CHOICE_OPTIONS[] = {10, 11, 12};

class LevelMenus : public level_front_end::LevelFrontEnd {
 protected:
  explicit LevelMenus(Gif gif = Gif::NOWHERE) : LevelFrontEnd(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_front_end(FrontEndPacks& packs) override;
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;
  void front_end() override;
  void player_starts() override;
  void TearDown() override;
  // Whether the player also asks the pause menu's two questions on the way back to its first
  // item, and backs out of each (the level's script then builds the choice panel's screen).
  virtual bool asks_choices() const { return false; }

  // What the run saw of each phase, kept as it went (a machine whose heap refused a block, the
  // heap sweep's, goes on without what it could not make, and the level's test says what).
  struct Seen {
    u32 boot_states = 0;       // bit n: the boot flow was seen in state n
    u32 boot_frames = 0;
    bool boot_done = false;    // the boot flow completed and the front end was entered
    u32 menus_loaded = 0;      // the menus' loaded byte after the front end's enter
    s32 first_mode = -1;       // the menu mode the front end started with
    u32 startchk_state = 0;    // the start-up check's state when it was left
    s32 mode_after = -1;       // the mode the start-up check handed on to
    u32 screens[3] = {};       // the title, main and backdrop pages the menus found
    u32 shapes = 0;            // the backdrop's shapes
    bool title_shown = false, main_shown = false;
    std::vector<s32> focus;    // the main page's focused entry after each move
  } seen_;
  // What the pause in the level made: the play states it went through, the pause menu's screen
  // and the items it focused.
  struct PauseSeen {
    u32 states = 0;        // bit n: the play phase was seen in state n
    u32 screen = 0;        // the pause menu's screen
    bool shown = false;    // it was fully shown
    std::vector<s32> focus;  // its focused item when it took input, then after each move
    // The member panels: whether each was shown in front and the pause menu came back after it.
    bool confirm_shown = false, confirm_left = false;
    bool settings_shown = false, settings_left = false;
    bool list_shown = false, list_left = false;
    u32 list_pages = 0;  // the last page the list showed before it closed itself
    bool xfade_shown = false, xfade_left = false;
    // The choice panel, asked each of the two questions and backed out of: the question's
    // message it kept and the text its message child showed (0: none).
    bool choice_shown[2] = {}, choice_left[2] = {};
    u32 choice_message[2] = {}, choice_shows[2] = {};
    u32 inverted = 0;    // the control-inversion flag the cross-fade panel's switch wrote
    // The settings the panel wrote: the sound output, the sound level, the vibration switch.
    s32 output = -1;
    f32 level = -1.0f;
    u32 vibration = 0;
    bool resumed = false;  // play went on after its first item was chosen
    // For each bit of the pad's repeat mask (port 0's input area), the frame of the pause at
    // which it was last set and last cleared (0: not in this pause): a key's repeat timer keeps
    // the time it had left when the key was let go.
    std::array<u32, 32> repeat_set{}, repeat_cleared{};
  } pause_seen_;

  // Frames of the main loop over the current phase with `buttons` held (pad bits of the
  // run-time's pad, a pressed button 1), until `until` holds or `most` frames have passed;
  // whether `until` held.
  template <class Until>
  bool hold(u32 buttons, u32 most, Until until);
  u32 frames_ = 0;  // frames of the main loop the player has run
  u32 pause_from_ = 0, repeating_ = 0;  // the pause's first frame; the repeat mask last seen
  void note_repeats();
  // Frames with nothing held until `frames` have passed since `from` (a tour of a panel as long
  // whatever it had to change, so that its clocks end as a fresh machine's would).
  void idle_until(u32 from, u32 frames);
};

}  // namespace level_menus
