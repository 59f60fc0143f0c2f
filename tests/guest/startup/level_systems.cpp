#include "tests/guest/startup/level_systems.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "tests/support/draw_path.h"
#include "tests/support/drawn_level.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_systems {

using test::Op;

const std::u16string MARKUP_TEXT =
    u"{Color r=200 G=300 b=50}AA{normal}A\\A{image=none}{other}A{image namefirst}A"
    u"{IMAGE star placement=top}";

namespace {

constexpr u32 RETURN_VOID = 0x1247b0, LINKED_NOTIFY = 0x237770;
// The natives the script imports, by the addresses of their names (the names are our own).
const std::pair<u32, const char*> NATIVE_NAMES[] = {
    {0x382e18, "SoundPlayAt"},       {0x382ee0, "SoundFollow"},
    {0x382f00, "SoundFollowFire"},   {0x382f30, "SoundFollowStop"},
    {0x382f50, "SoundPathStart"},    {0x382f70, "SoundPathStop"},
    {0x382f90, "SoundNotify"},       {0x383000, "Sound3dRanges"},
    {0x383020, "SoundLog"},          {0x383030, "SoundDistanceScale"},
    {0x3830e0, "SoundCategoryLimit"}, {0x383100, "SoundBusLevel"},
    {0x3724a8, "TimerOnce"}};
// The script functions the sound natives and the messages name: the one the notice calls, the
// one a value message calls; the sound log's format.
constexpr u32 NOTIFY_FUNCTION = 0x382da0, VALUE_FUNCTION = 0x382650, SOUND_LOG_FORMAT = 0x382dc0;
// The scriptable object's methods: their class's name, the six names and the six member-function
// constants (12 bytes each, 16 apart), its invoker table.
constexpr u32 METHOD_CLASS = 0x382738, METHOD_NAMES = 0x382748, METHOD_MEMBERS = 0x35e110;
const char* const METHODS[6] = {"SetPosition", "SetRotation", "SetProperty",
                                "GetPosition", "GetVector2",  "GetProperty"};
constexpr u32 METHOD_BODIES[6] = {0x23d470, 0x23d4c0, 0x23d510, 0x23d550, 0x23d560, 0x23d570};
constexpr u32 SCRIPTABLE_INVOKERS = 0x3954b8, INVOKE = 0x12fad0;
constexpr u32 SCRIPTABLE_TABLE = 0x3954d0, SLOT_REFRESH = 12, SLOT_MOVED = 16, SLOT_SET_PROPERTY = 44,
              SLOT_SET_MATRIX = 52, STORE_MATRIX = 0x2378d0;
// The timer without a name (kind 1) and its step; the two message classes of kind 4 (the expiry
// and the one of a value) and the dispatch bodies that read what they carry.
constexpr u32 TIMER_ONCE_TABLE = 0x394cb0, TIMER_ONCE_STEP = 0x1aa660;
constexpr u32 EXPIRY_MESSAGE = 0x3953f0, VALUE_MESSAGE = 0x3953e0;
constexpr u32 DISPATCH_RESUME = 0x236a00, DISPATCH_VALUE = 0x236a40;
// The sound tasks' tables and their steps.
constexpr u32 FOLLOW_STEP = 0x24d820, LINE_STEP = 0x24dab0;
constexpr u32 BANK = level_fixture::BANK;
constexpr u32 POSITIONAL = 11;  // the bank's positional event at a fixed random angle
constexpr u32 SUSPEND_BYTES = 256;
// The markup's keywords (UTF-16 texts of the game's data, our own): the expansion tag's name as
// the measuring and as the drawing parser know it, its placement attribute and values, the
// colour-reset and the colour tag's names; the default tag handler's table and its expansion.
const std::pair<u32, const char16_t*> KEYWORDS[] = {
    {0x3811b8, u"image"}, {0x3811c8, u"image"}, {0x3811e0, u"placement"}, {0x3811f8, u"top"},
    {0x381200, u"centre"}, {0x381210, u"bottom"}, {0x381230, u"normal"}, {0x381240, u"color"}};
constexpr u32 TAG_HANDLER_TABLE = 0x395180, TAG_EXPAND = 0x1e53b0;
// The menus' tag handler the game installs over it: its class's handling entry, its two tag names
// (ten characters each, our own), the string of bank 3 its first name becomes.
constexpr u32 MENU_TAG_TABLE = 0x398df0, MENU_TAG_HANDLE = 0x2e21f0;
const std::pair<u32, const char16_t*> MENU_TAG_NAMES[] = {{0x364a20, u"namefirst"},
                                                            {0x364a40, u"namesecnd"}};
constexpr u32 MENU_TAG_STRING = 53;
// The sorted draw's table of the blend packets, one word a blend mode.
constexpr u32 BLEND_PACKET_TABLE = 0x35de10;
const std::u16string MENU_TAG_TEXT = u"AA";

// The fixture's instance "lamp" (its second); the pack's resources of the statue's animation and
// skin.
constexpr u32 LAMP = 1;
constexpr s32 STATUE_ANIM = 4, STATUE_SKIN = 6;
// The node draw ids mesh binding gives the props' types (in PROP_TYPES' order).
constexpr u32 PROP_ROW_IDS[] = {0x2020, 0x2030, 0x2040, 0x2070, 0x2080, 0x2028};
static_assert(std::size(PROP_ROW_IDS) == std::size(PROP_TYPES));

test::ScriptCode vec(test::ScriptCode code, const std::array<f32, 3>& v) {
  return code.pushf(v[0]).pushf(v[1]).pushf(v[2]);
}

test::ScriptCode sounds_start(u32 lamp_ref, u32 cls) {
  using test::GLOBAL;
  test::ScriptCode c;
  c.op(Op::PUSHTHIS).push(BANK).push(POSITIONAL).native(Op::CALLN, "SoundFollow", 3);
  c.op(Op::STORE, s32(SYS_FOLLOW), GLOBAL);
  c.op(Op::PUSHTHIS).push(BANK).push(8).native(Op::CALLN, "SoundFollowFire", 3);
  c.op(Op::PUSHTHIS).push(BANK).push(POSITIONAL).push(u32(SOUND_PATH.size()));
  for (u32 i = 0; i < 8; ++i) c = vec(c, SOUND_PATH[i < SOUND_PATH.size() ? i : 0]);
  c.native(Op::CALLN, "SoundPathStart", 28).op(Op::STORE, s32(SYS_PATH), GLOBAL);
  c.pushf(10.0f).pushf(80.0f).native(Op::CALLN, "Sound3dRanges", 2);
  c.pushf(1.0f).pushf(1.0f).native(Op::CALLN, "SoundDistanceScale", 2);
  c.push(4).push(1).native(Op::CALLN, "SoundCategoryLimit", 2);
  c.push(1).pushf(-6.0f).native(Op::CALLN, "SoundBusLevel", 2);
  c.push(1).pushf(0.0f).pushf(0.0f).pushf(0.0f).pushf(0.0f).native(Op::CALLN, "SoundLog", 5);
  c.op(Op::PUSHTHIS).pushf(NOTIFY_A).pushf(NOTIFY_B).push(1).native(Op::CALLN, "SoundNotify", 4);
  // The scriptable object's methods, on itself and on the lamp.
  c = vec(c, SYS_AT).method(Op::CALLBT, cls, "SetPosition", 3);
  c.method(Op::CALLBT, cls, "GetPosition", 0);
  for (s32 k = 2; k >= 0; --k) c.op(Op::STORE, s32(SYS_POSITION + 4 * u32(k)), GLOBAL);
  c.pushf(0.0f).pushf(0.0f).pushf(0.5f).method(Op::CALLBT, cls, "SetRotation", 3);
  c.push(u32(SYS_PROPERTY_VALUE)).method(Op::CALLBT, cls, "SetProperty", 1);
  c.method(Op::CALLBT, cls, "GetProperty", 0).op(Op::STORE, s32(SYS_PROPERTY), GLOBAL);
  c.method(Op::CALLBT, cls, "GetVector2", 0);
  for (int k = 0; k < 3; ++k) c.op(Op::STORE, s32(SYS_SCRATCH), GLOBAL);
  c = vec(c.push(lamp_ref), LAMP_AT).method(Op::CALLBO, cls, "SetPosition", 4);
  // The caption of markup.
  c.push(MARKUP_STRING).push(MARKUP_KIND).native(Op::CALLN, "TextCreate", 2);
  c.op(Op::STORE, s32(MARKUP_GLOBAL), GLOBAL).op(Op::LOAD, s32(MARKUP_GLOBAL), GLOBAL);
  c.native(Op::CALLN, "TextShow", 1);
  // The script trace, marked and unmarked.
  c.op32(Op::TRACEPUSH, 0x5157).op(Op::TRACEPOP);
  // A one-shot timer on itself, then the wait for its expiry.
  c.pushf(SYS_WAIT).native(Op::CALLMT, "TimerOnce", 1).op32(Op::SUSPEND, 1);
  // Resumed in a frame, when the sound system takes events: each event of the bank, the
  // positional ones at points of the room (one twice).
  c = vec(c.push(BANK).push(POSITIONAL), {2.0f, -3.0f, 1.0f}).native(Op::CALLN, "SoundPlayAt", 5);
  for (int twice = 0; twice < 2; ++twice)
    c = vec(c.push(BANK).push(8), {0.0f, -2.0f, 0.0f}).native(Op::CALLN, "SoundPlayAt", 5);
  for (u32 event : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u})
    c.push(BANK).push(event).pushf(0.0f).pushf(0.0f).native(Op::CALLN, "SoundPlay", 4);
  c.push(0).op(Op::ADDR, s32(SYS_FOLLOW), GLOBAL).native(Op::CALLN, "SoundFollowStop", 1);
  c.push(0).op(Op::ADDR, s32(SYS_PATH), GLOBAL).native(Op::CALLN, "SoundPathStop", 1);
  c.op(Op::LOAD, s32(SYS_RESUMED), GLOBAL).op(Op::INC).op(Op::STORE, s32(SYS_RESUMED), GLOBAL);
  return c.ret(1, 0);
}

}  // namespace

// Game data no document gives that the level reaches (besides the texts level's), and where the
// documents give it:
// - the markup's keywords and the menus' tag names (our own), the default tag handler's expansion
//   and the menus' handler's handling in their tables' slots, as the documents place them;
// - the sorted draw's blend packet of each mode, as the documents give the table;
// - the callback-id pairs of the props' types' row ids, each the model renderer's draw by the
//   display component (as the fixture's pair of the statue's);
// - the names of the natives and methods the script imports, and of the functions the notice and
//   the value message call, and the sound log's format (our own);
// - the scriptable object's methods: their class's name (the scriptable object's class name),
//   their member-function constants in the order of their bodies' entries (which name goes with
//   which body is the executable's; this is our pairing), its invoker table's invoke (one of the
//   shared invoker's identical entries); its table's refresh after a transform change and the
//   notice its matrix store gives, which no document places (the shared empty function: nothing
//   of its own here), its set-property, the base behaviour the documents name, and its
//   set-matrix, the game object's own matrix store;
// - the one-shot timer's table, its step the one that reads no name; the kind-4 message classes'
//   dispatch, paired by what each carries (the expiry nothing: its receiver's script resumes; the
//   other a value: it is handed to the value function);
// - the sound tasks' tables, their steps as the documents place them.
// The texts level's files, its font with an icon and bank 6 with the markup string besides.
void LevelSystems::more_level_files(std::vector<std::string>& files,
                                    std::vector<test::DirGroup>& groups) {
  LevelTexts::more_level_files(files, groups);
  make_file("LEVELS/FONT.FNT", test::glyph_font_file_with_icon(level_texts::GLYPH,
                                                                u8(level_texts::GLYPH_ADVANCE),
                                                                ICON_NAME, ICON_SIDE, ICON_SIDE));
  std::vector<std::pair<u32, std::u16string>> messages;
  for (u32 i = 0; i < 3; ++i)
    messages.push_back({level_texts::MESSAGE_IDS[i], level_texts::MESSAGE_TEXTS[i]});
  messages.push_back({MENU_TAG_STRING, MENU_TAG_TEXT});
  std::ranges::sort(messages);
  make_file("LEVELS/BANK3.STR", test::string_block_file(messages));
  // The props' meshes, after the files, and their groups.
  const test::ModelBatchShape shape{3, {0, 0, 0, 6}, 1, 1.0f, 1.0f};
  for (u32 i = 0; i < std::size(PROP_TYPES); ++i) {
    const std::string name = "LEVELS/PROP" + std::to_string(i) + ".MSH";
    make_file(name, test::model_mesh_file(test::model_plate_packets(1, 4.0f, shape), PROP_TYPES[i],
                                          shape.bones));
    files.push_back(name);
    groups.push_back(test::statue_group(u32(PROP_KEY1) + i, 1, STATUE_ANIM, s32(files.size() - 1),
                                        STATUE_SKIN));
  }
  make_file("LEVELS/BANK6.STR",
            test::string_block_file({{level_texts::CAPTION_STRING, level_texts::CAPTION_TEXT},
                                     {MARKUP_STRING, MARKUP_TEXT}}));
}

void LevelSystems::more_game_data() {
  using namespace guest;
  LevelTexts::more_game_data();
  for (const auto& list : {std::vector(std::begin(KEYWORDS), std::end(KEYWORDS)),
                           std::vector(std::begin(MENU_TAG_NAMES), std::end(MENU_TAG_NAMES))})
    for (auto [at, word] : list)
      for (u32 i = 0;; ++i) {
        put_u16(at + 2 * i, word[i]);
        if (word[i] == 0) break;
      }
  put_u32(TAG_HANDLER_TABLE + 12, TAG_EXPAND);
  put_u32(MENU_TAG_TABLE + 12, MENU_TAG_HANDLE);
  // Pairs 1 on of the callback-id table (pair 0 is the fixture's): the props' row ids.
  for (u32 k = 0; k < std::size(PROP_ROW_IDS); ++k)
    put_words(DTYPE_CALLBACK_IDS + DTYPE_CALLBACK_ID_BYTES * (1 + k),
              {0, PROP_ROW_IDS[k], DTYPE_NODE_DRAWS[DTYPE_MODEL_DRAWS]});
  for (u32 m = 0; m < 8; ++m)
    put_u32(BLEND_PACKET_TABLE + 4 * m, RLIST_BLEND_PACKETS + RLIST_BLEND_PACKET_STRIDE * m);
  for (auto [at, name] : NATIVE_NAMES) put_string(at, name);
  put_string(NOTIFY_FUNCTION, "OnNotify");
  put_string(VALUE_FUNCTION, "OnValue");
  put_string(SOUND_LOG_FORMAT, "sound %d\n");
  put_string(METHOD_CLASS, "Scriptable");
  for (u32 i = 0; i < 6; ++i) {
    put_string(METHOD_NAMES + 16 * i, METHODS[i]);
    put_words(METHOD_MEMBERS + 16 * i, {0, 0xffffffff, METHOD_BODIES[i]});
  }
  put_u32(SCRIPTABLE_INVOKERS + 8, INVOKE);
  put_u32(SCRIPTABLE_TABLE + SLOT_REFRESH, RETURN_VOID);
  put_u32(SCRIPTABLE_TABLE + SLOT_MOVED, RETURN_VOID);
  put_u32(SCRIPTABLE_TABLE + SLOT_SET_PROPERTY, LINKED_NOTIFY);
  put_u32(SCRIPTABLE_TABLE + SLOT_SET_MATRIX, STORE_MATRIX);
  put_u32(TIMER_ONCE_TABLE + 8, TIMER_ONCE_STEP);
  put_u32(EXPIRY_MESSAGE + 8, DISPATCH_RESUME);
  put_u32(VALUE_MESSAGE + 8, DISPATCH_VALUE);
  put_u32(TASK_VT_SOUND_FOLLOW + 8, FOLLOW_STEP);
  put_u32(TASK_VT_SOUND_LINE + 8, LINE_STEP);
}

namespace {

// The floor's batch, of the sorted type, holds an element set: two elements over the floor (their
// centres and their VIF data blocks of nine quadwords, VU1 no-ops), of a blend mode that writes
// the frame's alpha.
std::vector<u32> floor_element_set() {
  constexpr u32 ELEMENTS = 2, ELEMENT_WORDS = 36, BLEND = 4;
  const auto f = [](f32 v) { return std::bit_cast<u32>(v); };
  std::vector<u32> set = {f(0.0f), f(-8.0f), f(0.0f), f(12.0f), ELEMENTS, 16 * ELEMENTS, BLEND, 0};
  const f32 centres[ELEMENTS][2] = {{-6.0f, -8.0f}, {6.0f, -14.0f}};
  for (const auto& c : centres) set.insert(set.end(), {f(c[0]), f(c[1]), f(0.0f), f(1.0f)});
  set.resize(set.size() + ELEMENTS * ELEMENT_WORDS, 0);
  return set;
}

}  // namespace

std::vector<u8> LevelSystems::level_world(const std::vector<std::vector<u32>>& floor) {
  test::RoomBatches batches{};
  for (u32 i = 0; i < test::ROOM_SURFACE_COUNT; ++i) batches[i].type = SYSTEMS_ROOM_TYPES[i];
  batches[0].params = floor_element_set();
  return test::room_world_file(floor, batches);
}

void LevelSystems::more_script(test::ScriptImageDesc& desc) {
  LevelTexts::more_script(desc);
  desc.globals = 96;
  for (auto [at, name] : NATIVE_NAMES) desc.natives.push_back(name);
  const u32 cls = u32(desc.classes.size());
  test::ScriptClassDesc sounds{"Sounds", "Scriptable", 0, {}, {}};
  for (const char* m : METHODS) sounds.methods.push_back(m);
  // OnNotify keeps the three values it is given.
  test::ScriptCode notified;
  for (u32 k = 0; k < 3; ++k)
    notified.op(Op::LOAD, -s32(4 * (3 - k)), test::FRAME).op(Op::STORE, s32(SYS_NOTIFIED + 4 * k), test::GLOBAL);
  sounds.states.push_back({{"LevelStart", test::ScriptCode().ret(1, 0)},
                           {"OnNotify", notified.ret(4, 0)}});
  desc.classes.push_back(sounds);
  test::ScriptInstanceDesc inst;
  inst.name = "sounds";
  inst.cls = cls;
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  inst.buffer = SUSPEND_BYTES;
  desc.instances.push_back(inst);
  // The props: each takes its definition and is enabled as the level starts.
  const u32 first_prop = u32(desc.instances.size());
  for (u32 i = 0; i < std::size(PROP_TYPES); ++i) {
    const u32 k = u32(desc.classes.size());
    test::ScriptClassDesc prop{"Prop" + std::to_string(i), level_fixture::STATUE_CLASS, 0, {},
                               {"Init", "Enable"}};
    prop.states.push_back({{"LevelStart", test::ScriptCode()
                                              .push(u32(PROP_KEY1) + i).push(1).push(0)
                                              .method(Op::CALLBT, k, "Init", 3)
                                              .method(Op::CALLBT, k, "Enable", 0)
                                              .ret(1, 0)}});
    desc.classes.push_back(prop);
    test::ScriptInstanceDesc p;
    p.name = "prop" + std::to_string(i);
    p.cls = k;
    p.native = test::script_hash(level_fixture::STATUE_CLASS);
    p.members = {0, 0, 0, 0};
    desc.instances.push_back(p);
  }
  const test::ScriptImage layout = test::build_script_image(0, desc);
  lamp_ref_ = layout.instances[LAMP] - layout.base;
  for (u32 i = 0; i < prop_refs_.size(); ++i)
    prop_refs_[i] = layout.instances[first_prop + i] - layout.base;
  desc.classes[cls].states[0][0] = test::ScriptFunctionDesc("LevelStart", sounds_start(lamp_ref_, cls));
}

}  // namespace level_systems
