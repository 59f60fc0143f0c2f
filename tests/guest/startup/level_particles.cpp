#include "tests/guest/startup/level_particles.h"

#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/effects/effects.h"
#include "guest/particles/particles.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_particles {

using test::Op;

namespace {

namespace gs = guest::startup;

constexpr u32 TYPE_EFFECTS = 1002;
constexpr u32 SCRIPTABLE_TABLE = 0x3954d0, LINKED_NOTIFY = 0x237770;
// The effect object's operations the level wires up: its update and draw, and its taking and
// returning of its pooled parts.
constexpr u32 EFFECTOBJ_UPDATE = 0x15cd90, EFFECTOBJ_DRAW = 0x15cf50,
              EFFECTOBJ_ATTACH_PARTS = 0x15d020, EFFECTOBJ_RELEASE_PARTS = 0x15d0e0;
constexpr u32 SLOT_ENTERED = 36, SLOT_LEAVING = 40;
// The behaviour that does nothing: the default record's stand-in.
constexpr u16 BEHAVIOUR_NOTHING = 2016;
// The effect natives' names, 32 bytes apart.
constexpr u32 EFFECT_NATIVE_NAMES = 0x36de20;
constexpr const char* EFFECT_NATIVES[] = {"FxCreate", "FxCreateKept", "FxPlace", "FxTurn",
                                          "FxFollow", "FxStop", "FxDestroy"};

// The condition cases of the emitter start and stop and of the light's start and stop, each
// table's eight codes in order.
struct CaseTable {
  u32 table;
  u32 codes[8];
};
// Start codes: 0 always, 1 after a time, 2 when an emitter has particles, 3 when it is
// stopping, 4 when it has finished, 5 to 7 never. Stop codes: 0 never, 1 when an emitter has
// particles, 2 when it is stopping, 3 never (the step's own timed stop), 4 when it has finished,
// 5 always, 6 and 7 never. The light's stop has a time case, its code 3.
constexpr CaseTable CASE_TABLES[] = {
    {0x381d60, {0x206ba0, 0x206ab0, 0x206ad8, 0x206b10, 0x206b58, 0x206ba8, 0x206ba8, 0x206ba8}},
    {0x381d40, {0x206cd8, 0x206c08, 0x206c40, 0x206cd8, 0x206c88, 0x206cd0, 0x206cd8, 0x206cd8}},
    {0x381d20, {0x206e34, 0x206e3c, 0x206e58, 0x206e84, 0x206ec0, 0x206ef8, 0x206ef8, 0x206ef8}},
    {0x381d00, {0x20722c, 0x20718c, 0x2071b8, 0x207170, 0x2071f4, 0x207168, 0x20722c, 0x20722c}},
};
constexpr u8 START_ALWAYS = 0, START_AFTER = 1, START_HAS_PARTICLES = 2, START_STOPPING = 3;
constexpr u8 STOP_NEVER = 0, STOP_HAS_PARTICLES = 1, STOP_TIMED = 3, STOP_NONE = 8;
constexpr u8 LIGHT_STOP_AFTER = 3;

// The task natives, by the addresses of their names, and the task kinds' tables with the steps
// and starts the pool's pass and the natives call (slot +8 step, +12 start).
constexpr std::pair<u32, const char*> TASK_NATIVES[] = {
    {0x370f70, "TaskPathMove"}, {0x370f90, "TaskPathTurn"}, {0x370fb0, "TaskSpin"},
    {0x370fd0, "TaskSpinFor"},  {0x370ff0, "TaskSwing"},    {0x371010, "TaskStop"},
    {0x371030, "TaskAnchor"},   {0x371070, "TaskWobble"},   {0x371090, "TaskRemove"},
    {0x3710a8, "TaskTurn"},     {0x382ee0, "SoundFollow"},  {0x382f00, "SoundFollowFire"},
    {0x382f30, "SoundFollowStop"}, {0x382f50, "SoundPath"}, {0x382f70, "SoundPathStop"}};
struct TaskTable {
  u32 table, step, start;
};
constexpr TaskTable TASK_TABLES[] = {
    {0x3957d0, 0x24c830, 0x24ca40},  // spin
    {0x3957c0, 0x24ca70, 0x24ca40},  // swing (the spin's start)
    {0x3957b0, 0x24cd00, 0},         // anchor
    {0x3957a0, 0x24cd80, 0},         // turn
    {0x3957f0, 0x24bc50, 0x24bb90},  // path move (the path task's start)
    {0x3957e0, 0x24bdd0, 0x24bb90},  // path turn
    {0x394b70, 0x19bc80, 0},         // wobble
    {0x395830, 0x24d820, 0},         // sound following its object
    {0x395820, 0x24dab0, 0},         // sound along a line of points
};
// The tasks instance's data: a path of three keys (positions, rotations), linear, passes of
// 0.1 s back and forth, two of them.
constexpr u32 PATH_KEYS = 0, PATH_POSITIONS = 4, PATH_ROTATIONS = 196, PATH_MODE = 452,
              PATH_DURATION = 460, PATH_PING_PONG = 464, PATH_PASSES = 468, PATH_BYTES = 476;

u32 f(f32 v) { return std::bit_cast<u32>(v); }

// One emitter of an effect: its four behaviour ids (0: none), the behaviours' integer
// parameters (by record offset), and its parameter record's values.
struct EmitterSpec {
  u16 a, b, c, d;
  u8 kind, blend;
  u8 path = 0;       // +31 bit 0
  u8 flags = 0;      // +30
  u8 start = START_ALWAYS, stop = STOP_NEVER;
  u32 start_arg = 0, stop_arg = 0;
  u8 frame_flags = 0;
  std::map<u32, u32> ints = {};
};
struct EffectSpec {
  u32 id;
  std::vector<EmitterSpec> emitters;
  bool light = false;
  bool offscreen = false;  // drawn through the off-screen pass with the second texture
};

// The behaviour records' floats: every range, size, speed and time a behaviour reads is small
// and positive, and every range it draws from is a single value (boxes from +8 whose minimum is
// their maximum): a level played again draws what it drew the first time, whatever the random
// generator has come to.
constexpr u32 BEHAVIOUR_PARAM_BYTES = 160;
u32 behaviour_float(u32 at) {
  constexpr f32 VALUES[3] = {0.1f, 0.25f, 0.4f};
  return f(VALUES[(at - guest::BR_PARAMS) / 4 % 3]);
}

std::vector<EffectSpec> effects() {
  using E = EmitterSpec;
  return {
      {level_effects::EFFECT_ID,
       {
           // Billboards (list 0), cross-faded frames, a timed stop fading the particles out.
           E{1000, 2000, 2001, 3000, 0, 0, 0, 0x04, START_ALWAYS, STOP_TIMED, 0, f(0.06f), 0x08},
           // Billboards (list 1), starting after a time.
           E{1001, 2008, 2018, 3001, 0, 0, 1, 0, START_AFTER, STOP_NONE, f(0.01f), 0, 0},
           // Blended billboards, starting once the first has particles; frames held.
           E{1002, 2009, 2002, 3002, 0, 1, 1, 0, START_HAS_PARTICLES, STOP_NONE, 1, 0, 0x02},
           // Blended sprites in the emitter's frame, starting once the first is stopping.
           E{1008, 2003, 0, 3003, 0, 2, 0, 0x08, START_STOPPING, STOP_NONE, 1},
           // Trail ribbons of four-node chains.
           E{1003, 2004, 0, 3000, 1, 0, 0, 0, START_ALWAYS, STOP_NONE, 0, 0, 0, {{56, 4}}},
           // Curve ribbons and lightning chains of four points.
           E{1005, 2006, 0, 3000, 3, 0, 0, 0, START_ALWAYS, STOP_NONE, 0, 0, 0, {{80, 4}}},
           // Oriented quads in the emitter's position-only frame.
           E{1007, 2007, 2019, 3000, 4, 0, 0, 0x28},
           // Particles with sub-lists of three.
           E{1013, 2015, 0, 3000, 5, 0, 0, 0, START_ALWAYS, STOP_NONE, 0, 0, 0, {{80, 3}}},
       },
       true},
      {SECOND_EFFECT_ID,
       {
           E{1009, 2010, 2011, 3000, 0, 0},
           E{1010, 2012, 0, 3000, 0, 3, 1},
           // Stops once the first has particles.
           E{1011, 2014, 0, 3000, 0, 0, 0, 0, START_ALWAYS, STOP_HAS_PARTICLES, 0, 1},
           // Trail ribbons of four-node chains from a turned box, drifting.
           E{1012, 2013, 0, 3000, 1, 0, 0, 0, START_ALWAYS, STOP_NONE, 0, 0, 0, {{80, 4}}},
           // Moved by nothing of its own: the default behaviour steps it.
           E{1006, BEHAVIOUR_NOTHING, 0, 3000, 0, 0},
           // Model particles.
           E{1004, 2005, 0, 3000, 2, 0},
       },
       false, true},
  };
}

}  // namespace

// The effect data image: header, effect table, the effects' definitions, their emitters'
// definitions, behaviour records and parameter records, then the atlas of eight frames and its
// surface.
std::vector<u8> LevelParticles::effect_data() {
  using namespace guest;
  const std::vector<EffectSpec> list = effects();
  std::vector<u8> b(0x40, 0);
  auto put = [&b](u32 at, u32 v) { test::put_le32(b, at, v); };
  auto grow = [&b](u32 bytes) {
    const u32 at = u32(b.size());
    b.resize(at + ((bytes + 15) & ~15u), 0);
    return at;
  };
  const u32 table = grow(8 * u32(list.size()));
  put(ED_EFFECT_COUNT, u32(list.size()));
  put(ED_EFFECTS, table);
  put(ED_RESOURCE_COUNT, 0);
  put(ED_RESOURCES, table);
  constexpr u32 FRAMES = 2, SLOTS = 8;
  for (size_t i = 0; i < list.size(); ++i) {
    const EffectSpec& fx = list[i];
    const u32 def = grow(EFFECT_DEF_BYTES);
    put(table + 8 * u32(i), fx.id);
    put(table + 8 * u32(i) + 4, def);
    // Stepped whether or not it was drawn since: an effect not yet drawn would be stepped on a
    // random one frame in twenty, and a level played again would not show what it showed.
    b[def + 32] = 1;
    if (fx.offscreen) b[def + 76] = 1;
    if (fx.light) {
      b[def + 33] = 1;  // light kind 0, its range faded
      b[def + 34] = START_ALWAYS;
      b[def + 35] = LIGHT_STOP_AFTER;
      put(def + 36, 0xff804000);
      put(def + 40, f(5.0f));
      put(def + 44, f(1.0f));
      put(def + 48, f(0.02f));
      put(def + 52, f(0.02f));
      put(def + 64, f(1.0f));
      put(def + 72, f(0.04f));
    }
    for (size_t k = 0; k < fx.emitters.size(); ++k) {
      const EmitterSpec& e = fx.emitters[k];
      const u32 ed = grow(EMITTER_DEF_BYTES);
      put(def + 4 * u32(k), ed);
      const u16 ids[4] = {e.a, e.b, e.c, e.d};
      const u32 fields[4] = {EMD_A, EMD_B, EMD_C, EMD_D};
      for (u32 r = 0; r < 4; ++r) {
        if (ids[r] == 0) continue;
        const u32 rec = grow(BR_PARAMS + BEHAVIOUR_PARAM_BYTES);
        put(ed + fields[r], rec);
        b[rec + BR_ID] = u8(ids[r]);
        b[rec + BR_ID + 1] = u8(ids[r] >> 8);
        for (u32 at = rec + BR_PARAMS; at < rec + BR_PARAMS + BEHAVIOUR_PARAM_BYTES; at += 4)
          put(at, behaviour_float(at - rec));
        if (r == 0)
          for (auto [at, v] : e.ints) put(rec + at, v);
        if (r == 3) put(rec + BR_PARAMS, ids[r] == 3000 ? f(0.05f) : f(0.0f));
      }
      const u32 params = grow(EP_FRAMES + 4 * FRAMES);
      put(ed + EMD_PARAMS, params);
      // Each range a single value (see behaviour_float).
      put(params + EP_COLOUR_A, 0x80ff8040);
      put(params + EP_COLOUR_B, 0x80ff8040);
      put(params + EP_SIZE, f(0.25f));
      put(params + EP_SIZE + 4, f(0.25f));
      put(params + EP_LIFETIME, f(0.05f));
      put(params + EP_LIFETIME + 4, f(0.05f));
      test::put_le32(b, params + EP_RATE, 120u | 6u << 16);  // rate, most live
      b[params + EP_FREE_KIND] = u8(e.kind | e.blend << 4);
      b[params + EP_END_MODE] = u8(e.start | e.stop << 4);
      b[params + EP_FLAGS] = e.flags;
      b[params + EP_FLAGS + 1] = e.path;
      put(params + EP_START_ARG, e.start_arg);
      put(params + EP_EMIT_TIME, e.stop_arg);
      // Chain and node particles hold their chain words where sprites keep their frames: they
      // have no frames.
      const bool chained = e.kind == 1 || e.kind == 3 || e.kind == 5;
      b[params + EP_FRAME_COUNT] = u8(chained ? 0 : FRAMES);
      b[params + EP_FRAME_FLAGS] = e.frame_flags;
      put(params + EP_FRAME_TIME, f(0.05f));
      for (u32 n = 0; n < FRAMES; ++n) put(params + EP_FRAMES + 4 * n, (u32(k) + n) % SLOTS);
    }
  }
  const u32 atlas = grow(FTA_SLOTS + FX_SLOT_BYTES * SLOTS);
  put(ED_ATLAS, atlas);
  for (u32 s = 0; s < SLOTS; ++s) {
    const u32 slot = atlas + FTA_SLOTS + FX_SLOT_BYTES * s;
    put(slot, f(0.125f * f32(s)));
    put(slot + 4, f(0.0f));
    put(slot + 8, f(0.125f * f32(s + 1)));
    put(slot + 12, f(1.0f));
  }
  // Two surfaces, each one level of 32-bit texels behind its header; the second one's slots from
  // SECOND_SLOT on, uploaded page by page.
  constexpr u32 SECOND_SLOT = 4;
  const u16 width = 64, height = 32;
  for (u32 field : {FTA_SURFACE_A, FTA_SURFACE_B}) {
    const u32 surface = grow(SURFACE_BYTES + 4u * width * height);
    put(atlas + field, surface);
    std::memcpy(&b[surface + SURFACE_WIDTH], &width, 2);
    std::memcpy(&b[surface + SURFACE_HEIGHT], &height, 2);
    put(surface + SURFACE_FORMAT, u32(SURFACE_FMT_RGBA32));
    b[surface + SURFACE_LEVEL_COUNT] = 1;
    if (field == FTA_SURFACE_B) put(surface + SURFACE_PAGED, 1);
    for (u32 t = 0; t < 4u * width * height; t += 4)
      put(surface + SURFACE_BYTES + t, 0x80000000u | (t * 0x01010101u & 0x00ffffffu));
  }
  put(atlas + FTA_SECOND_SLOT, SECOND_SLOT);
  return b;
}

// The effect data after the fixture's files, named by the level's group in place of the
// fixture's.
void LevelParticles::more_level_files(std::vector<std::string>& files,
                                      std::vector<test::DirGroup>& groups) {
  make_file("LEVELS/PARTICLE.FX", effect_data());
  files.push_back("LEVELS/PARTICLE.FX");
  for (test::DirGroup& g : groups)
    if (g.key1 == 1 && g.key2 == 0)
      for (test::DirEntry& e : g.entries)
        if (e.type == TYPE_EFFECTS) e.key = s32(files.size() - 1);
}

// Game data no document gives that the effects reach, besides the effects level's:
// - the effect object's update subscription and draw: the constant its pooled element copies
//   for its channel (0x35c080) and the words its collision volume takes for its draw callback
//   (0x35c090), member pointers no document gives: here its update and its draw, the class's
//   only operations of those roles;
// - its table's entering and leaving operations (which entries hold its two part operations is
//   the table's): here its taking and returning of its pooled parts, which the registry's link
//   and unlink reach;
// - the jump tables of the emitters' and lights' start and stop conditions: their codes to the
//   documented cases, in the order the cases are listed (one table word per code);
// - the particle system's default behaviour record: the behaviour that does nothing;
// - the names of the effect natives;
// - the task kinds' tables in the slots the pool's pass and the task natives call (each the
//   documented step or start of its kind), the scriptable object's link-value operation (the
//   game object's), and the names of the task natives.
void LevelParticles::more_game_data() {
  using namespace guest;
  LevelEffects::more_game_data();
  put_words(EOBJ_ELEMENT_VEC, {0, 0xffffffff, EFFECTOBJ_UPDATE});
  put_words(EOBJ_VOLUME_WORDS, {0, 0xffffffff, EFFECTOBJ_DRAW});
  put_u32(EOBJ_VTABLE + SLOT_ENTERED, EFFECTOBJ_ATTACH_PARTS);
  put_u32(EOBJ_VTABLE + SLOT_LEAVING, EFFECTOBJ_RELEASE_PARTS);
  for (const CaseTable& t : CASE_TABLES)
    for (u32 k = 0; k < 8; ++k) put_u32(t.table + 4 * k, t.codes[k]);
  put_u16(PS_DEFAULT_BEHAVIOUR + BR_ID, BEHAVIOUR_NOTHING);
  for (u32 i = 0; i < std::size(EFFECT_NATIVES); ++i)
    put_string(EFFECT_NATIVE_NAMES + 32 * i, EFFECT_NATIVES[i]);
  for (auto [at, name] : TASK_NATIVES) put_string(at, name);
  // The scriptable object's link-value operation, the game object's (the path task hands its
  // owner the item it moves in).
  put_u32(SCRIPTABLE_TABLE + 44, LINKED_NOTIFY);
  for (const TaskTable& t : TASK_TABLES) {
    put_u32(t.table + gs::TASK_SLOT_STEP, t.step);
    if (t.start != 0) put_u32(t.table + TASK_SLOT_START, t.start);
  }
}

// The level's instance "particles": at the level's start it starts the second effect at a point
// of the room, moves and turns it and has it follow its object; its timer stops the effect.
void LevelParticles::more_script(test::ScriptImageDesc& desc) {
  LevelEffects::more_script(desc);
  for (const char* n : EFFECT_NATIVES) desc.natives.push_back(n);
  desc.globals = std::max(desc.globals, 64u);
  test::ScriptClassDesc cls{"Particles", "Scriptable", 0, {}, {}};
  cls.states.push_back(
      {{"LevelStart", test::ScriptCode()
                          .push(SECOND_EFFECT_ID).pushf(1.0f).pushf(2.0f).pushf(0.5f)
                          .pushf(0.0f).pushf(0.0f).pushf(0.0f).push(0)
                          .native(Op::CALLN, "FxCreate", 8)
                          .op(Op::STORE, HANDLE_GLOBAL, test::GLOBAL)
                          .op(Op::LOAD, HANDLE_GLOBAL, test::GLOBAL)
                          .pushf(1.5f).pushf(2.0f).pushf(0.5f).native(Op::CALLN, "FxPlace", 4)
                          .op(Op::LOAD, HANDLE_GLOBAL, test::GLOBAL)
                          .pushf(0.0f).pushf(0.0f).pushf(1.0f).native(Op::CALLN, "FxTurn", 4)
                          .op(Op::LOAD, HANDLE_GLOBAL, test::GLOBAL).op(Op::PUSHTHIS)
                          .native(Op::CALLN, "FxFollow", 2)
                          .op(Op::PUSHTHIS).pushf(0.1f).push(test::script_hash("OnStop"))
                          .native(Op::CALLN, "TimerStartNamed", 3)
                          .ret(1, 0)},
       {"OnStop", test::ScriptCode()
                      .push(0).op(Op::ADDR, HANDLE_GLOBAL, test::GLOBAL)
                      .native(Op::CALLN, "FxStop", 1)
                      .ret(1, 0)}});
  desc.strings.push_back("OnStop");
  desc.classes.push_back(cls);
  test::ScriptInstanceDesc inst;
  inst.name = "particles";
  inst.cls = u32(desc.classes.size() - 1);
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  desc.instances.push_back(inst);
  more_tasks(desc);
}

// The level's instance "tasks": at the level's start it sets its own object spinning (for two
// turns, and for a time with the ramps), swinging, anchored, turning, wobbling and running along
// the path its data holds, moved and turned; its timer stops the spin and the swing and removes
// the wobble.
void LevelParticles::more_tasks(test::ScriptImageDesc& desc) {
  for (auto [at, name] : TASK_NATIVES) desc.natives.push_back(name);
  const auto self2 = [](test::ScriptCode& c) { c.op(Op::PUSHTHIS).op(Op::PUSHTHIS); };
  const auto vec = [](test::ScriptCode& c, f32 x, f32 y, f32 z) { c.pushf(x).pushf(y).pushf(z); };
  test::ScriptCode start;
  self2(start);
  start.pushf(360.0f).push(2);
  vec(start, 0, 0, 1);
  vec(start, 0, 0, 0);
  start.pushf(0.0f).push(0).native(Op::CALLN, "TaskSpin", 12)
      .op(Op::STORE, SPIN_GLOBAL, test::GLOBAL);
  self2(start);
  start.pushf(360.0f).pushf(0.1f);
  vec(start, 1, 0, 0);
  vec(start, 0, 0, 0);
  start.pushf(0.0f).push(1).native(Op::CALLN, "TaskSpinFor", 12).op(Op::STORE, 0, test::TOP);
  self2(start);
  start.pushf(90.0f).push(2);
  vec(start, 0, 1, 0);
  vec(start, 0, 0, 0);
  start.pushf(45.0f).pushf(0.05f).push(1).push(0).native(Op::CALLN, "TaskSwing", 14)
      .op(Op::STORE, SWING_GLOBAL, test::GLOBAL);
  self2(start);
  start.op(Op::PUSHTHIS);
  vec(start, 0, 0, 0.5f);
  start.native(Op::CALLN, "TaskAnchor", 6).op(Op::STORE, 0, test::TOP);
  start.op(Op::PUSHTHIS);
  vec(start, 0, 0, 1.5f);
  start.pushf(0.1f).push(1).native(Op::CALLN, "TaskTurn", 6);
  self2(start);
  start.native(Op::CALLN, "TaskPathMove", 2);
  self2(start);
  start.native(Op::CALLN, "TaskPathTurn", 2);
  self2(start);
  for (f32 k : {1.0f, 2.0f, 3.0f}) {
    vec(start, 0.1f * k, 0.2f, 0.0f);
    start.pushf(k).pushf(0.5f * k);
  }
  start.native(Op::CALLN, "TaskWobble", 17).op(Op::STORE, WOBBLE_GLOBAL, test::GLOBAL);
  // The sounds: one following the object (and one more fired and forgotten), one along a line of
  // three points (eight popped whatever the count).
  start.op(Op::PUSHTHIS).push(level_fixture::BANK).push(1).push(3);
  for (u32 k = 0; k < 8; ++k) vec(start, f32(k), 1.0f, 0.0f);
  start.native(Op::CALLN, "SoundPath", 28).op(Op::STORE, PATH_SOUND_GLOBAL, test::GLOBAL);
  start.op(Op::PUSHTHIS).pushf(0.05f).push(test::script_hash("OnTasks"))
      .native(Op::CALLN, "TimerStartNamed", 3);
  test::ScriptCode stop;
  for (auto [global, native] : {std::pair<u32, const char*>{SPIN_GLOBAL, "TaskStop"},
                                {SWING_GLOBAL, "TaskStop"}, {WOBBLE_GLOBAL, "TaskRemove"}})
    stop.op(Op::PUSHTHIS).push(0).op(Op::ADDR, s32(global), test::GLOBAL)
        .native(Op::CALLN, native, 2);
  stop.push(0).op(Op::ADDR, s32(PATH_SOUND_GLOBAL), test::GLOBAL)
      .native(Op::CALLN, "SoundPathStop", 1);
  // The sounds following the object, at the timer's firings (the level's bank is loaded by
  // then): the bank's event is no positional one, so it plays once and makes no task.
  stop.op(Op::PUSHTHIS).push(level_fixture::BANK).push(1).native(Op::CALLN, "SoundFollow", 3)
      .op(Op::STORE, FOLLOW_GLOBAL, test::GLOBAL)
      .op(Op::PUSHTHIS).push(level_fixture::BANK).push(1).native(Op::CALLN, "SoundFollowFire", 3)
      .push(0).op(Op::ADDR, s32(FOLLOW_GLOBAL), test::GLOBAL)
      .native(Op::CALLN, "SoundFollowStop", 1);
  test::ScriptClassDesc cls{"Tasks", "Scriptable", 0, {}, {}};
  cls.states.push_back({{"LevelStart", start.ret(1, 0)}, {"OnTasks", stop.ret(1, 0)}});
  desc.strings.push_back("OnTasks");
  desc.classes.push_back(cls);
  test::ScriptInstanceDesc inst;
  inst.name = "tasks";
  inst.cls = u32(desc.classes.size() - 1);
  inst.native = test::script_hash("Scriptable");
  inst.members.assign(PATH_BYTES / 4, 0);
  inst.members[PATH_KEYS / 4] = 3;
  for (u32 k = 0; k < 3; ++k) {
    for (u32 i = 0; i < 3; ++i)
      inst.members[(PATH_POSITIONS + 12 * k) / 4 + i] = f(i == 0 ? f32(k) : 0.0f);
    inst.members[(PATH_ROTATIONS + 16 * k) / 4 + 3] = f(1.0f);
  }
  inst.members[PATH_MODE / 4] = 1;
  inst.members[PATH_DURATION / 4] = f(0.1f);
  inst.members[PATH_PING_PONG / 4] = 1;
  inst.members[PATH_PASSES / 4] = 2;
  desc.instances.push_back(inst);
}

}  // namespace level_particles
