#include "tests/guest/startup/level_menus.h"

#include <SDL_gamecontroller.h>

#include <string>
#include <utility>
#include <vector>

#include "guest/front_end/credits_roll.h"
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/game_modes.h"
#include "guest/front_end/menus.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menu_panels.h"
#include "guest/menus/menus.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "runtime/host/input.h"
#include "tests/guest/system/pad_test_world.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_menus {

namespace {

namespace gs = guest::startup;
using test::Op;

constexpr u32 RETURN_VOID = 0x1247b0;  // the game's shared empty function
constexpr u32 RETURN_ZERO = 0x12ffc0;  // the game's shared return of 0
constexpr u32 RETURN_ONE = 0x1a11c0;   // the resource classes' entry that returns 1
// The phase machine's table of phases (index to case) and the cases of the front end and of
// no phase.
constexpr u32 PHASE_TABLE = 0x366c70, CASE_FRONT_END = 0x123f30, CASE_NONE = 0x123f18;
// The program's path, which the phase machine's start copies (our own text, below the program
// where nothing of the game lives), and the argument vector that names it.
constexpr u32 PROGRAM_ARGV = 0x000d2000, PROGRAM_NAME = 0x000d2010;
// The game-state object's table (its slots +8 and +24, which the start mode, the main menu and
// the difficulty screen call, are no document's: the shared empty function).
constexpr u32 GAME_STATE_VT = 0x393440;
// The main menu's delegates' class and the member-function constants they copy.
constexpr u32 MENU_DELEGATE_VT = 0x3964a8, MENU_DELEGATE_INVOKE = 0x2a5490;
constexpr u32 MAIN_MENU_PMF[3] = {0x3636b0, 0x3636c0, 0x3636d0};
constexpr u32 MAIN_MENU_TARGETS[3] = {0x2a5280, 0x2a52c0, 0x2a5240};  // main input, entry, title
constexpr u32 MAIN_MENU_EMPTY = 0x2a4920;  // one of the class's empty operations
// The element classes' operations (the element base's where the class has none of its own).
constexpr u32 ELEM_SET_POSITION = 0x1ea0d0, ELEM_SET_FOCUS = 0x1ea0e0, ELEM_SET_ALPHA = 0x1ea120,
              ELEM_PLACE = 0x1ea130, ELEM_SET_SIZE = 0x1ea430;
constexpr u32 NODE_DRAW = 0x293420, NODE_UPDATE = 0x2933b0, NODE_ATTACH = 0x2932d0,
              NODE_ADD_CHILD = 0x293230;
constexpr u32 SCREEN_ADD_CHILD = 0x28fb90, SCREEN_UPDATE = 0x28fc30, SCREEN_DRAW = 0x28fdc0;
constexpr u32 LABEL_DRAW = 0x291ab0, LABEL_INPUT = 0x291b00, LABEL_SET_SIZE = 0x291b50,
              CAN_FOCUS = 0x291b90, TEXT_DRAW = 0x2929d0, TEXT_ATTACH = 0x2926c0;
constexpr u32 XFP_OP_SET_LISTENER = 104;  // the cross-fade panel's listener setter
constexpr u32 CHOICE_DRAW = 0x291f10, CHOICE_SET_STATE = 0x291fb0, CHOICE_INPUT = 0x292020,
              CHOICE_SET_SIZE = 0x2920f0, METER_DRAW = 0x292170, METER_INPUT = 0x292380;
// The UiWidget class's update, caption and frame (the boot flow's dialog).
constexpr u32 WIDGET_UPDATE = 0x1e5f90, WIDGET_CAPTION = 0x1e86c0, WIDGET_FRAME = 0x1e74e0;
// The menus' script: its key in their directory (group (29, 0), type 1001) and the name of the
// function a newly bound instance runs (a text of the game's data: our own).
constexpr u32 SCRIPT_KIND = 29, TYPE_SCRIPT = 1001;
constexpr u32 BOUND_FUNCTION_NAME = 0x382be8;
// The menus' sound bank's file (its name is a text of the game's data: our own).
constexpr const char* MENU_BANK_FILE_NAME = "SND/MENUS.BNK";
// The strings the screens show, of the menus' block (every bank of theirs holds it), and the
// boot flow's pages (bank 0: the card check, the no-save notice; bank 5: the first and final
// notices).
constexpr u32 TITLE_STRING = 100, ENTRY_STRINGS = 101, CAPTION_STRING = 110;
constexpr u32 MENU_BANK = 1;
// The native names the registration reads (texts of the game's data: our own) for the natives
// the script calls.
struct NativeName {
  u32 at;
  const char* name;
};
constexpr NativeName NATIVES[] = {{0x38b7d0, "UiAddScreen"},     {0x38b8e0, "UiAddText"},
                                  {0x38b920, "UiAddLabel"},      {0x38b940, "UiSetLabelStyle"},
                                  {0x38b960, "UiAddChoice"},     {0x38b980, "UiAddChoiceOption"},
                                  {0x38ba00, "UiAddMeter"},      {0x38b880, "UiAddRect"},
                                  {0x38ba60, "UiAddBar"},        {0x38b860, "UiAddLine"},
                                  {0x38baa0, "UiAddCredits"}};
// The pad's buttons (the run-time's pad bits, a pressed button 1) that the menus' key bits come
// from, as the planted key tables map them: the button word's low byte is the pad's high byte.
constexpr u32 PAD_TRIANGLE = 0x1000, PAD_SELECT = 0x1, PAD_START = 0x8, PAD_L2 = 0x100,
              PAD_R2 = 0x200, PAD_L1 = 0x400, PAD_R1 = 0x800;
constexpr u32 PRESS_FRAMES = 3, SETTLE_FRAMES = 3;
// The presses that take a control of `values` values from `target` to the value before it (the
// last, before the first) and those that take it back: one, or all the values between.
constexpr u32 back_presses(u32 values, u32 target) { return target == 0 ? values - 1 : 1; }
// The frames a control takes to be set (`settle` in `player_starts`): at most `values` presses
// onto the target, then the presses to the value before it and back.
constexpr u32 settle_frames(u32 values, u32 target) {
  return (values + 2 * back_presses(values, target)) * (PRESS_FRAMES + 1);
}

void put_words_at(u32 at, std::initializer_list<std::pair<u32, u32>> slots) {
  for (auto [slot, word] : slots) mem_store32(at + slot, word);
}

// Script code that builds screens through the menu natives.
struct ScreenCode {
  test::ScriptCode code;
  void screen(s32 id) {
    code.push(u32(id)).pushf(0.0f).pushf(0.0f).pushf(1.0f).pushf(1.0f).push(0).push(0).push(0);
    code.pushf(0.0f).pushf(0.0f).pushf(0.0f).native(Op::CALLN, "UiAddScreen", 11);
  }
  // A label of the menus' bank, with another colour when focused.
  void label(s32 screen_id, s32 node, f32 y, u32 string) {
    code.push(u32(screen_id)).push(u32(node)).pushf(0.25f).pushf(y).pushf(0.5f).pushf(0.05f);
    code.push(0).push(0).push(0).push(MENU_BANK).push(string);
    code.native(Op::CALLN, "UiAddLabel", 11);
    code.push(u32(screen_id)).push(u32(node)).push(1).push(0).push(0xff40c0ff).push(1).push(1);
    code.push(0xff000000).native(Op::CALLN, "UiSetLabelStyle", 8);
  }
  // A choice of `options` strings of the menus' bank, from `first`.
  void choice(s32 screen_id, s32 node, f32 y, u32 string, u32 first, u32 options) {
    code.push(u32(screen_id)).push(u32(node)).pushf(0.25f).pushf(y).pushf(0.3f).pushf(0.05f);
    code.push(0).push(0).push(0).push(MENU_BANK).push(string);
    code.native(Op::CALLN, "UiAddChoice", 11);
    for (u32 k = 0; k < options; ++k) {
      code.push(u32(screen_id)).push(u32(node)).push(MENU_BANK).push(first + k);
      code.native(Op::CALLN, "UiAddChoiceOption", 4);
    }
  }
  void meter(s32 screen_id, s32 node, f32 y, u32 string) {
    code.push(u32(screen_id)).push(u32(node)).pushf(0.25f).pushf(y).pushf(0.3f).pushf(0.05f);
    code.push(0).push(0).push(0).push(MENU_BANK).push(string);
    code.native(Op::CALLN, "UiAddMeter", 11);
  }
  // A rectangle shaded top to bottom, a bar and a line, in the corners of the screen.
  void shapes(s32 screen_id, s32 rect, s32 bar, s32 line) {
    code.push(u32(screen_id)).push(u32(rect)).push(0).push(0).pushf(0.0f).pushf(0.9f).push(0);
    code.pushf(1.0f).pushf(0.1f).push(0).push(0xff302010).push(0xff605040).push(0);
    code.native(Op::CALLN, "UiAddRect", 13);
    code.push(u32(screen_id)).push(u32(bar)).pushf(0.05f).pushf(0.92f).pushf(0.3f).pushf(0.03f);
    code.push(0xff20c0c0).push(0xff20c0c0).push(0).native(Op::CALLN, "UiAddBar", 9);
    code.push(u32(screen_id)).push(u32(line)).pushf(0.05f).pushf(0.88f).pushf(0.95f).pushf(0.88f);
    code.push(0xffffffff).push(0xff8080ff).native(Op::CALLN, "UiAddLine", 8);
  }
  // A credits roll of the menus' bank's lines, scrolling up a box in the screen's middle.
  void credits(s32 screen_id, s32 node) {
    code.push(u32(screen_id)).push(u32(node)).pushf(0.6f).pushf(0.2f).pushf(0.3f).pushf(0.5f);
    code.pushf(40.0f).push(MENU_BANK).native(Op::CALLN, "UiAddCredits", 8);
  }
  void text(s32 screen_id, s32 node, u32 string) {
    code.push(u32(screen_id)).push(u32(node)).push(0).push(0);
    code.pushf(0.1f).pushf(0.05f).push(0).pushf(0.8f).pushf(0.1f).push(0).push(0).push(0).push(0);
    code.push(MENU_BANK).push(string).native(Op::CALLN, "UiAddText", 15);
  }
};

// A class whose function run on binding is `code`, and a static instance of it bound with no
// object.
void add_screen_builder(test::ScriptImageDesc& desc, const std::string& name, test::ScriptCode code) {
  for (const NativeName& n : NATIVES) desc.natives.push_back(n.name);
  test::ScriptClassDesc cls{name, "Scriptable", 0, {}, {}};
  cls.states.push_back({{"Bound", code.ret(0, 0)}});
  test::ScriptInstanceDesc inst;
  inst.name = name;
  inst.cls = u32(desc.classes.size());
  inst.members = {0, 0, 0, 0};
  desc.classes.push_back(cls);
  desc.instances.push_back(inst);
}

// The menus' script: the title page, the backdrop and the main page.
test::ScriptImageDesc menus_script() {
  ScreenCode b;
  b.screen(TITLE_SCREEN);
  b.label(TITLE_SCREEN, TITLE_ENTRY, 0.5f, TITLE_STRING);
  b.screen(BACKDROP_SCREEN);
  b.text(BACKDROP_SCREEN, BACKDROP_CAPTION, CAPTION_STRING);
  b.shapes(BACKDROP_SCREEN, BACKDROP_RECT, BACKDROP_BAR, BACKDROP_LINE);
  b.credits(BACKDROP_SCREEN, BACKDROP_CREDITS);
  b.screen(MAIN_SCREEN);
  for (u32 i = 0; i < std::size(MAIN_ENTRIES); ++i)
    b.label(MAIN_SCREEN, MAIN_ENTRIES[i], 0.2f + 0.08f * f32(i), ENTRY_STRINGS + i);
  test::ScriptImageDesc desc;
  add_screen_builder(desc, "Menus", b.code);
  return desc;
}

// The controller buttons that press the run-time's pad bits.
host::InputSnapshot pressing(u32 pad_bits) {
  host::InputSnapshot s;
  s.controller = true;
  const std::pair<u32, int> buttons[] = {
      {0x1, SDL_CONTROLLER_BUTTON_BACK},           {0x2, SDL_CONTROLLER_BUTTON_LEFTSTICK},
      {0x4, SDL_CONTROLLER_BUTTON_RIGHTSTICK},     {0x8, SDL_CONTROLLER_BUTTON_START},
      {0x10, SDL_CONTROLLER_BUTTON_DPAD_UP},       {0x20, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
      {0x40, SDL_CONTROLLER_BUTTON_DPAD_DOWN},     {0x80, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
      {0x400, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}, {0x800, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
      {0x1000, SDL_CONTROLLER_BUTTON_Y},           {0x2000, SDL_CONTROLLER_BUTTON_B},
      {0x4000, SDL_CONTROLLER_BUTTON_A},           {0x8000, SDL_CONTROLLER_BUTTON_X}};
  for (auto [bit, button] : buttons)
    if (pad_bits & bit) s.buttons |= 1u << button;
  if (pad_bits & 0x100) s.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 32767;
  if (pad_bits & 0x200) s.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 32767;
  return s;
}

}  // namespace

void LevelMenus::more_level_files(std::vector<std::string>& files,
                                  std::vector<test::DirGroup>& groups) {
  LevelFrontEnd::more_level_files(files, groups);
  make_file(MENU_BANK_FILE_NAME, test::sound_bank_file(u32(guest::MENU_LOOP_BANK), 0x100));
}

// The menus' script and the strings their screens and the boot flow's pages show.
void LevelMenus::more_front_end(FrontEndPacks& packs) {
  packs.bank0 = {{30, u"FF"}, {53, u"FFF"}};
  packs.bank5 = {{9, u"FFFF"}, {1000, u"FFFFF"}};
  // The credits' lines are ids 1 on (1 is the pack's own): a line of the second style, then two.
  packs.menu_strings = {{TITLE_STRING, u"FFFF"}, {CAPTION_STRING, u"FF"},
                        {2, u"1"}, {3, u"FFF"}, {4, u"FF FF FF"}};
  for (u32 i = 0; i < std::size(MAIN_ENTRIES); ++i)
    packs.menu_strings.push_back({ENTRY_STRINGS + i, std::u16string(i + 1, u'F')});
  packs.menu_groups = {{SCRIPT_KIND, 0, {{TYPE_SCRIPT, MENU_PACK_RESOURCES}}}};
  packs.menu_resources = {test::build_script_image(0, menus_script()).bytes};
}

// Game data no document gives that the phases reach, each planting with what it stands for.
void LevelMenus::more_game_data() {
  using namespace guest;
  LevelFrontEnd::more_game_data();
  // The phases' tables as the game-mode contract and their documents give them: init, enter,
  // leave, update. The start mode's leave and update are no document's operations: its leave has
  // no work (the shared empty function) and its update reports completion at once (an entry that
  // returns 1).
  put_words_at(gs::VT_PHASE1, {{12, 0x2abe40}, {16, 0x2abf50}, {20, RETURN_VOID}, {24, RETURN_ONE}});
  put_words_at(gs::VT_PHASE2, {{12, 0x2aa3c0}, {16, 0x2aa420}, {20, 0x2aa520}, {24, 0x2aa5e0}});
  put_words_at(gs::VT_PHASE3, {{12, 0x2a3d20}, {16, 0x2a3d60}, {20, 0x2a3de0}, {24, 0x2a3e90}});
  put_words_at(GAME_STATE_VT, {{8, RETURN_VOID}, {24, RETURN_VOID}});
  put_string(PROGRAM_NAME, "cdrom0:\\TARVEK.ELF");
  put_u32(PROGRAM_ARGV, PROGRAM_NAME);
  // The start mode's and the boot flow's texts (variable names, log lines) and the boot flow's
  // page colour.
  put_string(STM_PLAY_VAR, "PlayNow");
  put_string(STM_BOOT_VAR_A, "BootA");
  put_string(STM_BOOT_VAR_B, "BootB");
  for (u32 at : {STM_FMT_BUILD, STM_FMT_LINE, STM_FMT_SUM_BAD, STM_FMT_SUM_GOOD})
    put_string(at, "start\n");
  put_string(BF_DEBUG_VAR, "BootDebug");
  put_bytes(BF_TEXT_COLOUR, {200, 180, 160, 255});
  // The boot flow's dispatch by state and its two fade dispatches: distinct cases in the order
  // of their code, the states' as the boot flow's states number them, the fades' as the stored
  // fade states (faded out, fully shown, the rest).
  for (u32 k = 0; k < BF_STATE_COUNT; ++k) put_u32(BF_STATE_TABLE + 4 * k, BF_UPDATE_ENTRY + 0x40 + 8 * k);
  for (auto [table, entry] : {std::pair{BF_FINAL_FADE_TABLE, BF_FINAL_ENTRY},
                              std::pair{BF_DIALOG_FADE_TABLE, BF_DIALOG_ENTRY}})
    put_words(table, {entry + 0x20, entry + 0x60, entry + 0x40, entry + 0x60, entry + 0x60,
                      entry + 0x60});
  // The boot flow's UiWidget (its dialog): update, caption, frame.
  put_words_at(gs::VT_UI_WIDGET, {{12, WIDGET_UPDATE}, {16, WIDGET_CAPTION}, {20, WIDGET_FRAME}});
  // The music requests: eleven distinct cases in the order of their code, request k track k.
  for (u32 k = 0; k < MUSIC_ACTION_COUNT; ++k)
    put_u32(MUSIC_ACTIONS + 4 * k, MUSIC_REQUEST_ENTRY + 0x20 + 0x20 * k);
  // The pad's key tables as the pad tests plant them: every key but the motors is the same bit of
  // the button word, each analog key its byte of the pad data.
  u32 i = 0;
  for (const pad_test::KeyByte& k : pad_test::KEY_BYTES)
    put_words(pad_test::KEY_BYTE_TABLE + 8 * i++, {k.key, k.byte});
  for (u32 b = 0; b < 56; ++b)
    put_words(pad_test::KEY_BITS_TABLE + 8 * b,
              b < 30 ? std::initializer_list<u32>{1u << b, 1u << b}
                     : std::initializer_list<u32>{0xdead0000u + b, 0});
  // The menus' mode switch is the game's jump table, which no document gives whole. Planted are the
  // modes the menus' documents settle: the results 0 to 2 select no screen; the front end starts
  // its menus in mode 4, the start-up check's (the menus' first screen, which hands on to mode 3);
  // mode 3, to which the start-up check, a text view opened from it, a load that did not happen and
  // a stage select left return, is the main menu's. The others (among them 6, 8, 9, 11 and 12,
  // which the main menu's entries name) are left out with the entries' actions.
  for (s32 mode : {0, 1, 2}) put_u32(MENU_MODE_TABLE + 4 * u32(mode), MENU_MODE_CASE_FIRST);
  put_u32(MENU_MODE_TABLE + 4 * 3, MENU_MODE_CASE_FIRST + MENU_MODE_CASE_STEP * 1);
  put_u32(MENU_MODE_TABLE + 4 * 4, MENU_MODE_CASE_FIRST + MENU_MODE_CASE_STEP * 11);
  // The screens' class tables by the roles of the menu manager's entries: reset, idle query, enter,
  // leave, update, draw, refresh. The start-up check's and the main menu's as their documents give
  // them (their other entries the class's own empty functions and the start-up check's idle query
  // its return of 0); every other screen only resets at the game's start (its reset, where its
  // document gives one, else the shared empty function).
  put_words_at(MENU_VT_STARTCHK, {{12, 0x2e1df0}, {16, 0x2e1de0}, {20, 0x2e1dd0}, {24, 0x2e1dc0},
                                  {28, 0x2e1eb0}, {32, 0x2e20f0}, {36, 0x2e1dc0}});
  put_words_at(MENU_VT_FE_A, {{12, MAIN_MENU_EMPTY}, {16, 0x2a4930}, {20, 0x2a4970},
                              {24, MAIN_MENU_EMPTY}, {28, 0x2a49e0}, {32, 0x2a4be0},
                              {36, 0x2a4e50}});
  for (u32 vt : {MENU_VT_DIFFICULTY, MENU_VT_FE_B, MENU_VT_SAVE, MENU_VT_OPTIONS, MENU_VT_TEXTVIEW,
                 MENU_VT_RESULTS, MENU_VT_MOVLIST, MENU_VT_STAGESEL})
    put_u32(vt + MOBJ_OP_RESET, RETURN_VOID);
  // The main menu's delegates: their invoker, and the member functions their constants name,
  // by what their targets do (the main page's input, an entry's choice, the title's input); the
  // fourth constant names none.
  put_u32(MENU_DELEGATE_VT + 8, MENU_DELEGATE_INVOKE);
  for (u32 k = 0; k < 3; ++k) put_words(MAIN_MENU_PMF[k], {0, 0xffffffff, MAIN_MENU_TARGETS[k]});
  // The element classes' tables: the node's, the screen's, the label's and the text's own
  // operations where their documents give them, the element base's for the others (focus changed:
  // its one-line setter of the focus state); what no element of theirs has (a text's input
  // and focus, a label's update) the game's shared empty function and return of 0.
  struct Table {
    u32 vt, draw, update, set_size, input, can_focus, attached, add_child;
  };
  const Table tables[] = {
      {UI_NODE_VT, NODE_DRAW, NODE_UPDATE, ELEM_SET_SIZE, RETURN_ZERO, RETURN_ZERO, NODE_ATTACH,
       NODE_ADD_CHILD},
      {UI_SCREEN_VT, SCREEN_DRAW, SCREEN_UPDATE, ELEM_SET_SIZE, RETURN_ZERO, RETURN_ZERO,
       NODE_ATTACH, SCREEN_ADD_CHILD},
      {UI_LABEL_VT, LABEL_DRAW, RETURN_VOID, LABEL_SET_SIZE, LABEL_INPUT, CAN_FOCUS, ELEM_PLACE, 0},
      {UI_TEXT_VT, TEXT_DRAW, RETURN_VOID, ELEM_SET_SIZE, RETURN_ZERO, RETURN_ZERO, TEXT_ATTACH, 0},
      {UI_CHOICE_VT, CHOICE_DRAW, RETURN_VOID, CHOICE_SET_SIZE, CHOICE_INPUT, CAN_FOCUS,
       ELEM_PLACE, 0},
      {UI_METER_VT, METER_DRAW, RETURN_VOID, ELEM_SET_SIZE, METER_INPUT, CAN_FOCUS, ELEM_PLACE, 0},
  };
  // The tables lie one after another: a leaf element's ends at its attached operation (+44), a
  // node's and a screen's go on to the add child (+48) and the init hook (+56).
  for (const Table& t : tables) {
    put_words_at(t.vt, {{8, t.draw}, {12, t.update}, {16, ELEM_SET_POSITION}, {20, t.set_size},
                        {24, ELEM_SET_FOCUS}, {28, t.input}, {32, t.can_focus},
                        {40, ELEM_SET_ALPHA}, {44, t.attached}});
    if (t.add_child != 0) put_words_at(t.vt, {{48, t.add_child}, {56, RETURN_VOID}});
  }
  put_u32(UI_CHOICE_VT + 24, CHOICE_SET_STATE);  // its own focus change
  // The rectangle's, the bar's and the line's: their draws, the bar's update, position and alpha
  // (its members' set size the element base's); nothing of theirs takes input or the focus.
  for (auto [vt, draw] : {std::pair{UI_RECT_VT, 0x292a20u}, std::pair{UI_BAR_VT, 0x291640u},
                          std::pair{UI_LINE_VT, 0x293490u}})
    put_words_at(vt, {{8, draw}, {12, RETURN_VOID}, {16, ELEM_SET_POSITION}, {20, ELEM_SET_SIZE},
                      {24, ELEM_SET_FOCUS}, {28, RETURN_ZERO}, {32, RETURN_ZERO},
                      {40, ELEM_SET_ALPHA}, {44, ELEM_PLACE}});
  put_words_at(UI_BAR_VT, {{12, 0x291690}, {16, 0x291730}, {40, 0x2917a0}});
  // The credits roll's: its draw, update and set size, the element base's set position.
  put_words_at(CREDITS_ROLL_VT, {{8, 0x1e9af0}, {12, 0x1e9a70}, {16, ELEM_SET_POSITION},
                                 {20, 0x1e9900}, {24, ELEM_SET_FOCUS}, {28, RETURN_ZERO},
                                 {32, RETURN_ZERO}, {40, ELEM_SET_ALPHA}, {44, ELEM_PLACE}});
  // The pause menu's class (the level fixture plants its table): its listeners' targets, by the
  // members its documents say they reach (the screen's input reaches the menu's input member; the
  // child activation and the focus change the screen panel's own); the panels' listener classes'
  // invokers and their records, which name the screen panel's forwarders to those entries; its
  // items' continuations, in item order; its member panels' listeners (by what each answers).
  put_words_at(PSM_VT, {{SPN_OP_72, 0x2dd430}, {SPN_OP_76, 0x2dc990}, {SPN_OP_80, 0x2dd440}});
  // Its closed notice: the member no listener record names, which resumes play (a menu that
  // closed with play left paused could not be left).
  put_u32(PSM_VT + SPN_OP_CLOSED, 0x2dce40);
  // The member panels the player opens: the screen panel's entries by their roles (the open
  // test and the closing test the screen panel's only members of those roles, the opacity and
  // the fade amount its fade level, the pad its player's last pad, the two notices nothing of
  // their own), and each panel's own members where its document gives their entries: the confirm
  // panel's open, input and text and listener setters, the settings panel's update, open, close
  // and child activation, the paged list's draw, open, owner key and input (its screen's input
  // listener's target), the cross-fade panel's.
  const std::pair<u32, u32> panel_entries[] = {
      {SPN_OP_RESET, 0x2dcfe0},   {SPN_OP_UPDATE, 0x2dcff0},   {SPN_OP_DRAW, 0x2dd0b0},
      {SPN_OP_OPEN, 0x2dd150},    {SPN_OP_CLOSE, 0x2dd1f0},    {SPN_OP_HIDE, 0x2dd250},
      {SPN_OP_SET_OWNER, 0x2dd3c0}, {SPN_OP_CLOSED, RETURN_VOID}, {SPN_OP_SHOWN, RETURN_VOID},
      {SPN_OP_ACTIVE, 0x2dd2b0},  {SPN_OP_KEEP, 0x2dd300},     {SPN_OP_OPACITY, 0x2dd350},
      {SPN_OP_FADE, 0x2dd350},    {SPN_OP_OWNER, 0x2dd3b0},    {SPN_OP_72, 0x2dd430},
      {SPN_OP_76, 0x2dd3e0},      {SPN_OP_80, 0x2dd440},       {SPN_OP_SOUND, 0x2dd5f0},
      {SPN_OP_INPUT_SOURCE, 0x2dd460}, {SPN_OP_PAD, 0x2dd4f0}};
  for (u32 vt : {CFP_VT, SETP_VT, PLS_VT, XFP_VT, CHP_VT})
    for (auto [slot, fn] : panel_entries) put_u32(vt + slot, fn);
  // The cross-fade panel is a host panel: the host panel's entries by their roles, then its own.
  put_words_at(XFP_VT, {{SPN_OP_RESET, 0x2dd6c0}, {SPN_OP_CLOSE, 0x2dd850}, {SPN_OP_HIDE, 0x2dd890},
                        {SPN_OP_SET_OWNER, 0x2dd9f0}, {SPN_OP_OPACITY, 0x2dd980},
                        {SPN_OP_FADE, 0x2dd8f0}, {SPN_OP_SET_SUB, 0x2ddaa0},
                        {SPN_OP_REMEMBER, 0x2dda40}, {SPN_OP_UPDATE, 0x2ddd60},
                        {SPN_OP_DRAW, 0x2ddda0}, {SPN_OP_OPEN, 0x2ddc70}, {SPN_OP_72, 0x2de030},
                        {SPN_OP_76, 0x2ddf80}, {XFP_OP_SET_LISTENER, 0x2de0f0}});
  put_words_at(PLS_VT, {{SPN_OP_DRAW, 0x2dae20}, {SPN_OP_OPEN, 0x2dadd0},
                        {SPN_OP_SET_OWNER, 0x2daea0}, {SPN_OP_76, 0x2dad30}});
  put_words_at(CFP_VT, {{SPN_OP_OPEN, 0x2de180}, {SPN_OP_76, 0x2de1f0},
                        {CFP_OP_SET_MESSAGE, 0x2de300}, {CFP_OP_SET_MESSAGE_ID, 0x2de2c0},
                        {CFP_OP_SET_TITLE, 0x2de380}, {CFP_OP_SET_TITLE_ID, 0x2de340},
                        {CFP_OP_SET_LISTENER, 0x2de4b0}, {CFP_OP_SET_ANSWERS, 0x2de3c0}});
  // The choice panel's open and input, its text, message and listener setters.
  put_words_at(CHP_VT, {{SPN_OP_OPEN, 0x2e5920}, {SPN_OP_76, 0x2e59b0},
                        {CHP_OP_SET_TEXT, 0x2e5ab0}, {CHP_OP_SET_MESSAGE, 0x2e5a70},
                        {CHP_OP_SET_LISTENER, 0x2e5af0}});
  put_words_at(SETP_VT, {{SPN_OP_UPDATE, 0x2b5d80}, {SPN_OP_OPEN, 0x2b5c50},
                         {SPN_OP_CLOSE, 0x2b5d50}, {SPN_OP_72, 0x2b5e70}});
  put_u32(SPN_CB_VT + PNL_CB_OP_INVOKE, 0x2ddbc0);
  put_u32(SPN_CB_VT2 + PNL_CB_OP_INVOKE, 0x2ddb50);
  put_u32(PSM_CB_VT + PNL_CB_OP_INVOKE, 0x2dce50);
  for (auto [record, function] : {std::pair{SPN_PMF_ACTIVATE, 0x2dd5d0u},
                                  std::pair{SPN_PMF_INPUT, 0x2dd5c0u},
                                  std::pair{SPN_PMF_FOCUS, 0x2dd5e0u},
                                  std::pair{PSM_PMF_A, 0x2dca60u}, std::pair{PSM_PMF_B, 0x2dcaa0u},
                                  std::pair{PSM_PMF_C, 0x2dcae0u}})
    put_words(record, {0, 0xffffffff, function});
  put_words(PSM_ITEM_TABLE, {PSM_CASE_RESUME, PSM_CASE_CHOICE_A, PSM_CASE_CHOICE_B, PSM_CASE_XFADE,
                             PSM_CASE_LIST, PSM_CASE_SETTINGS, PSM_CASE_CONFIRM});
  // The texts the menus' load and script name.
  put_string(MENU_BANK_FILE, MENU_BANK_FILE_NAME);
  put_string(MENU_FMT_NO_SCRIPT, "menus: no script\n");
  put_string(BOUND_FUNCTION_NAME, "Bound");
  for (const NativeName& n : NATIVES) put_string(n.at, n.name);
}

template <class Until>
bool LevelMenus::hold(u32 buttons, u32 most, Until until) {
  host::input_publish(buttons != 0 ? pressing(buttons) : host::InputSnapshot{});
  bool held = false;
  for (u32 n = 0; n < most && !held; ++n) {
    if (guest::game_frame_step(ctx, gs::MACHINE) != 0) break;
    ++frames_;
    note_repeats();
    held = until();
  }
  host::input_publish({});
  return held;
}

void LevelMenus::note_repeats() {
  const u32 now = get_u32(pad_test::AREA0 + pad_test::A_REPEATING);
  for (u32 i = 0; i < 32; ++i) {
    const u32 bit = 1u << i;
    if ((now & ~repeating_ & bit) != 0) pause_seen_.repeat_set[i] = frames_ - pause_from_;
    if ((repeating_ & ~now & bit) != 0) pause_seen_.repeat_cleared[i] = frames_ - pause_from_;
  }
  repeating_ = now;
}

void LevelMenus::idle_until(u32 from, u32 frames) {
  if (frames_ - from < frames) hold(0, frames - (frames_ - from), [] { return false; });
}

// The machine's phases from the start: the start mode, the boot flow through its notices and the
// card check (the player confirms each notice once it takes input), then the front end: its menus'
// start-up check, the title page (the player presses its button), the main page (the player moves
// through its entries). The front end is then left for play.
void LevelMenus::front_end() {
  using namespace guest;
  seen_ = {};
  put_u32(PHASE_TABLE + 4 * u32(GMODE_FRONT_END), CASE_FRONT_END);
  game_fsm_construct(ctx, gs::MACHINE);
  game_fsm_start(ctx, gs::MACHINE, PROGRAM_ARGV);
  put_u32(gs::G_MACHINE_PTR, gs::MACHINE);
  const u32 flow = gs::MACHINE + gs::FSM_PHASE2, front = gs::MACHINE + gs::FSM_PHASE3;
  auto phase = [this] { return s32(get_u32(gs::MACHINE + gs::FSM_INDEX)); };
  constexpr u32 BOOT_FRAMES = 1500, MENU_FRAMES = 120;
  // The boot flow: each notice confirmed once its timer lets it be.
  for (u32 n = 0; n < BOOT_FRAMES && phase() != GMODE_FRONT_END; ++n) {
    const s32 state = s32(get_u32(flow + BF_STATE));
    if (phase() == GMODE_BOOT && u32(state) < 32) seen_.boot_states |= 1u << state;
    const bool notice = phase() == GMODE_BOOT && (state == BF_FIRST_NOTICE || state == BF_NO_SAVE) &&
                        get_f32(flow + BF_TIMER) >= BF_NOTICE_MIN;
    if (notice) {
      hold(PAD_SELECT, PRESS_FRAMES, [&] { return s32(get_u32(flow + BF_STATE)) != state; });
    } else if (game_frame_step(ctx, gs::MACHINE) != 0) {
      break;
    }
    ++seen_.boot_frames;
  }
  if (phase() == GMODE_FRONT_END) {
    seen_.boot_done = true;
    seen_.menus_loaded = get_u8(MENU_SYSTEM + MSYS_LOADED);
    seen_.first_mode = s32(get_u32(MENU_SYSTEM + MSYS_MODE));
    // The start-up check hands on to the main menu.
    hold(0, 10, [&] { return s32(get_u32(MENU_SYSTEM + MSYS_MODE)) != seen_.first_mode; });
    seen_.startchk_state = get_u32(MENU_SYSTEM + MSYS_STARTCHK + 8);
    seen_.mode_after = s32(get_u32(MENU_SYSTEM + MSYS_MODE));
    const u32 menu = MENU_SYSTEM + MSYS_FE_A;
    auto page = [this, menu](u32 at) { return get_u32(menu + at); };
    // The title page takes input once it is a quarter shown; its button leaves it for the main
    // page.
    hold(0, MENU_FRAMES, [&] {
      const u32 title = page(MM_TITLE);
      return title != 0 && get_f32(title + US_SHOW_FADE + SF_LEVEL) >= 0.5f;
    });
    seen_.screens[0] = page(MM_TITLE);
    seen_.title_shown = seen_.screens[0] != 0;
    hold(PAD_TRIANGLE, PRESS_FRAMES, [&] { return page(MM_TITLE) == 0; });
    hold(0, MENU_FRAMES, [&] {
      const u32 main = page(MM_MAIN);
      return main != 0 && ui_node_is_shown(ctx, main) != 0;
    });
    seen_.screens[1] = page(MM_MAIN);
    seen_.screens[2] = page(MM_BACKDROP);
    for (s32 id : {BACKDROP_RECT, BACKDROP_BAR, BACKDROP_LINE, BACKDROP_CREDITS})
      if (seen_.screens[2] != 0 && ui_node_find_child(ctx, seen_.screens[2], id) != 0) ++seen_.shapes;
    if (const u32 main = seen_.screens[1]; main != 0 && ui_node_is_shown(ctx, main) != 0) {
      seen_.main_shown = true;
      auto focused = [&] {
        const u32 f = get_u32(main + US_FOCUS);
        return f != 0 ? s32(get_u32(f + UE_ID)) : -1;
      };
      seen_.focus.push_back(focused());
      for (u32 buttons : {PAD_R2, PAD_R2, PAD_L2}) {
        const s32 before = focused();
        hold(buttons, PRESS_FRAMES, [&] { return focused() != before; });
        hold(0, SETTLE_FRAMES, [] { return false; });
        seen_.focus.push_back(focused());
      }
    }
    // The player's choice of play: which entry gives it no document says. The front end leaves
    // with play's outcome, as the mode manager leaves a mode.
    put_u32(front + FEM_OUTCOME, u32(FEM_OUTCOME_PLAY));
    cxx_vcall(ctx, front, gs::PHASE_LEAVE);
  }
  put_u32(PHASE_TABLE + 4 * u32(GMODE_FRONT_END), CASE_NONE);
}

// The level's script builds the pause menu's screen: its seven items.
void LevelMenus::more_script(test::ScriptImageDesc& desc) {
  ScreenCode b;
  b.screen(PAUSE_SCREEN);
  for (u32 i = 0; i < std::size(PAUSE_ITEMS); ++i)
    b.label(PAUSE_SCREEN, PAUSE_ITEMS[i], 0.2f + 0.08f * f32(i), ENTRY_STRINGS + i);
  b.screen(CONFIRM_SCREEN);
  b.text(CONFIRM_SCREEN, CONFIRM_TITLE, TITLE_STRING);
  b.text(CONFIRM_SCREEN, CONFIRM_MESSAGE, CAPTION_STRING);
  b.label(CONFIRM_SCREEN, CONFIRM_YES, 0.6f, ENTRY_STRINGS);
  b.label(CONFIRM_SCREEN, CONFIRM_NO, 0.7f, ENTRY_STRINGS + 1);
  b.screen(SETTINGS_SCREEN);
  b.choice(SETTINGS_SCREEN, SETTINGS_OUTPUT, 0.2f, ENTRY_STRINGS, ENTRY_STRINGS, SETTINGS_OUTPUTS);
  b.meter(SETTINGS_SCREEN, SETTINGS_LEVEL, 0.3f, ENTRY_STRINGS + 1);
  b.choice(SETTINGS_SCREEN, SETTINGS_YES_NO, 0.4f, ENTRY_STRINGS + 2, ENTRY_STRINGS, 2);
  b.choice(SETTINGS_SCREEN, SETTINGS_VIBRATION, 0.5f, ENTRY_STRINGS + 3, ENTRY_STRINGS, 2);
  b.screen(LIST_SCREEN);
  for (s32 row = 0; row < 8; ++row) {
    b.label(LIST_SCREEN, LIST_LABELS + row, 0.2f + 0.05f * f32(row), ENTRY_STRINGS);
    b.text(LIST_SCREEN, LIST_TEXTS + row, ENTRY_STRINGS + 1);
  }
  b.text(LIST_SCREEN, LIST_CAPTION, TITLE_STRING);
  b.text(LIST_SCREEN, LIST_HINT, CAPTION_STRING);
  b.screen(XFADE_SCREEN);
  b.choice(XFADE_SCREEN, XFADE_SWITCH, 0.4f, ENTRY_STRINGS + 4, ENTRY_STRINGS, 2);
  if (asks_choices()) {
    b.screen(CHOICE_SCREEN);
    b.text(CHOICE_SCREEN, CHOICE_MESSAGE, CAPTION_STRING);
    for (u32 i = 0; i < std::size(CHOICE_OPTIONS); ++i)
      b.label(CHOICE_SCREEN, CHOICE_OPTIONS[i], 0.5f + 0.08f * f32(i), ENTRY_STRINGS + i);
  }
  add_screen_builder(desc, "PauseScreens", b.code);
}

// The player pauses (the play phase's pause button) and the pause menu opens on its first item.
// Once it takes input: back round to its last item, the confirm panel, answered no; up to the
// settings, where the sound output, the level and vibration are set to the player's targets
// (the same whatever a play before left them at), then back out; up to the list, paged past its
// end; up to the cross-fade panel, its switch set to the inversion's target, then back out; up
// round to the first item, chosen: play goes on once the menu has closed.
// The player chooses an item only when the focus is on it (a menu whose screens were built
// otherwise is backed out of).
void LevelMenus::player_starts() {
  using namespace guest;
  pause_seen_ = {};
  pause_from_ = frames_;
  repeating_ = get_u32(pad_test::AREA0 + pad_test::A_REPEATING);
  constexpr u32 PAUSE_FRAMES = 60;
  const u32 p = gs::PLAY_PHASE, menu = gs::PLAY_PHASE + gs::PP_MENU_WIDGET;
  const u32 confirm = menu + PSM_CONFIRM, settings = menu + PSM_SETTINGS;
  auto state = [this, p] { return get_u32(p + gs::PP_STATE); };
  auto note = [&] {
    if (state() < 32) pause_seen_.states |= 1u << state();
    return false;
  };
  auto node_of = [this](u32 panel) { return get_u32(panel + SPN_NODE); };
  // A screen takes input while it is visible and at least a quarter shown.
  auto taking_input = [&](u32 panel) {
    const u32 node = node_of(panel);
    return node != 0 && get_u8(node + US_VISIBLE) != 0 &&
           get_f32(node + US_SHOW_FADE + SF_LEVEL) >= 0.25f;
  };
  auto sub = [&] { return get_u32(menu + HPN_SUB); };
  // A press of the buttons, held until `until` holds (or a few frames), then let go.
  auto press = [&](u32 buttons, auto until) {
    hold(buttons, PRESS_FRAMES, [&] { return note(), until(); });
    hold(0, 1, note);
  };
  auto focused = [&](u32 panel) {
    const u32 f = node_of(panel) != 0 ? get_u32(node_of(panel) + US_FOCUS) : 0;
    return f != 0 ? s32(get_u32(f + UE_ID)) : -1;
  };
  auto move_to = [&](u32 buttons, s32 item) {
    press(buttons, [&] { return focused(menu) == item; });
    pause_seen_.focus.push_back(focused(menu));
    return focused(menu) == item;
  };
  // The menu's member panel in front: shown, then, once it is hidden again, the menu back.
  auto member = [&](u32 panel, bool& shown, bool& left, auto moves) {
    press(PAD_SELECT, [&] { return sub() == panel; });
    if (sub() != panel || !hold(0, PAUSE_FRAMES, [&] { return note(), taking_input(panel); }))
      return false;
    shown = true;
    moves();
    left = hold(0, PAUSE_FRAMES, [&] { return note(), sub() == 0; });
    return left;
  };
  // A control's value (the word at `at` of the child, one of `values`) pressed on to the target
  // (bounded by its count of values), then, from a frame of the tour that does not depend on what
  // it found, down to the value before the target and back onto it: the last change and each
  // key's last press land on the same frames of the tour whatever a play before left (a key's
  // repeat timer keeps the time it had left when the key was let go), so a play again ends as a
  // first play does. The tour takes as many frames from `start` whatever it had to change.
  constexpr u32 MOVES = 4 * (PRESS_FRAMES + 1);
  auto settle = [&](u32 child, u32 at, u32 values, u32 target, u32 start) {
    auto towards = [&](u32 to, u32 most) {
      for (u32 k = 0; k < most && get_u32(child + at) != to; ++k) {
        const u32 before = get_u32(child + at);
        press(get_u32(child + at) < to ? PAD_R1 : PAD_L1, [&] { return get_u32(child + at) != before; });
      }
    };
    towards(target, values);
    idle_until(start, values * (PRESS_FRAMES + 1));
    const u32 back = back_presses(values, target);
    towards(target == 0 ? values - 1 : target - 1, back);
    towards(target, back);
    idle_until(start, settle_frames(values, target));
  };
  note();
  hold(PAD_TRIANGLE, PRESS_FRAMES, [&] { return note(), state() == gs::PLAY_PAUSED; });
  hold(0, 1, note);
  pause_seen_.shown = hold(0, PAUSE_FRAMES, [&] { return note(), taking_input(menu); });
  pause_seen_.screen = node_of(menu);
  if (!pause_seen_.shown) return;
  pause_seen_.focus.push_back(focused(menu));
  bool through = focused(menu) == PAUSE_ITEMS[0] && move_to(PAD_L2, PAUSE_ITEMS[6]) &&
                 member(confirm, pause_seen_.confirm_shown, pause_seen_.confirm_left, [&] {
                   press(PAD_SELECT, [&] { return get_u8(node_of(confirm) + US_VISIBLE) == 0; });
                 });
  through = through && move_to(PAD_L2, PAUSE_ITEMS[5]) &&
            member(settings, pause_seen_.settings_shown, pause_seen_.settings_left, [&] {
              const u32 screen = node_of(settings), from = frames_;
              // Down to the control (bounded by the page's controls), then set (`settle`). A
              // control not on the page is left as it is, and no press lands on another.
              auto tour = [](u32 values, u32 target) { return MOVES + settle_frames(values, target); };
              auto set_to = [&](s32 id, u32 at, u32 values, u32 target) {
                const u32 child = ui_node_find_child(ctx, screen, id), start = frames_;
                if (child == 0) return;
                for (u32 k = 0; k < 4 && focused(settings) != id; ++k) {
                  const s32 before = focused(settings);
                  press(PAD_R2, [&] { return focused(settings) != before; });
                }
                if (focused(settings) != id) return;
                idle_until(start, MOVES);
                settle(child, at, values, target, frames_);
                idle_until(start, tour(values, target));
              };
              set_to(SETTINGS_OUTPUT, UCH_INDEX, SETTINGS_OUTPUTS, OUTPUT_TARGET);
              set_to(SETTINGS_LEVEL, UMT_LEVEL, SETTINGS_LEVEL_STEPS + 1, LEVEL_TARGET);
              set_to(SETTINGS_VIBRATION, UCH_INDEX, 2, VIBRATION_TARGET);
              idle_until(from, tour(SETTINGS_OUTPUTS, OUTPUT_TARGET) +
                                   tour(SETTINGS_LEVEL_STEPS + 1, LEVEL_TARGET) +
                                   tour(2, VIBRATION_TARGET));
              pause_seen_.output = state_get_w60(ctx, MENU_GAME_STATE);
              pause_seen_.level = state_get_f64(ctx, MENU_GAME_STATE);
              pause_seen_.vibration = state_get_b8d(ctx, MENU_GAME_STATE);
              press(PAD_START, [&] { return get_u8(screen + US_VISIBLE) == 0; });
            });
  // Up to the list, paged forward past its last page, which closes it.
  const u32 list = menu + PSM_LIST, xfade = menu + PSM_XFADE;
  through = through && move_to(PAD_L2, PAUSE_ITEMS[4]) &&
            member(list, pause_seen_.list_shown, pause_seen_.list_left, [&] {
              for (u32 k = 0; k < 8 && get_u8(node_of(list) + US_VISIBLE) != 0; ++k) {
                const u32 page = get_u8(list + PLS_PAGE);
                press(PAD_SELECT, [&] { return get_u8(list + PLS_PAGE) != page; });
                pause_seen_.list_pages = page;
              }
            });
  // Up to the cross-fade panel: its switch set on, then backed out of.
  through = through && move_to(PAD_L2, PAUSE_ITEMS[3]) &&
            member(xfade, pause_seen_.xfade_shown, pause_seen_.xfade_left, [&] {
              const u32 child = ui_node_find_child(ctx, node_of(xfade), XFADE_SWITCH), from = frames_;
              if (child != 0) settle(child, UCH_INDEX, 2, INVERSION_TARGET, from);
              idle_until(from, settle_frames(2, INVERSION_TARGET));
              pause_seen_.inverted = state_get_b16f8(ctx, MENU_GAME_STATE);
              press(PAD_START, [&] { return get_u8(node_of(xfade) + US_VISIBLE) == 0; });
            });
  // Up through the two questions (each asked and backed out of, by a level that asks them), to
  // the first item.
  const u32 choice = menu + PSM_CHOICE;
  for (u32 q = 0; q < 2; ++q) {
    through = through && move_to(PAD_L2, PAUSE_ITEMS[2 - q]);
    if (asks_choices())
      through = through && member(choice, pause_seen_.choice_shown[1 - q],
                                  pause_seen_.choice_left[1 - q], [&] {
                                    pause_seen_.choice_message[1 - q] = get_u32(choice + CHP_TEXT);
                                    if (const u32 text = ui_node_find_child(ctx, node_of(choice),
                                                                            CHOICE_MESSAGE))
                                      pause_seen_.choice_shows[1 - q] = get_u32(text + SPN_CHILD_TEXT);
                                    press(PAD_START,
                                          [&] { return get_u8(node_of(choice) + US_VISIBLE) == 0; });
                                  });
  }
  through = through && move_to(PAD_L2, PAUSE_ITEMS[0]);
  // The first item chosen, or the menu backed out of: it closes, and play goes on once it has
  // faded out.
  if (sub() == 0)
    press(through ? PAD_SELECT : PAD_START,
          [&] { return get_u8(pause_seen_.screen + US_VISIBLE) == 0; });
  hold(0, PAUSE_FRAMES, [&] { return note(), state() == gs::PLAY_RUNNING; });
  pause_seen_.resumed = through && state() == gs::PLAY_RUNNING;
}

void LevelMenus::TearDown() {
  host::input_publish({});
  LevelFrontEnd::TearDown();
}

}  // namespace level_menus
