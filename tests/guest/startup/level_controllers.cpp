#include "tests/guest/startup/level_controllers.h"

#include <bit>
#include <string>
#include <vector>

#include "guest/script_types_1/script_types_1.h"
#include "tests/support/script_asm.h"

namespace level_controllers {

using test::Op;

namespace {

constexpr u32 RETURN_VOID = 0x1247b0, SCRIPTABLE_ENABLE = 0x23d360, SCRIPTABLE_DISABLE = 0x23d3d0;
constexpr const char* SELECTOR_CLASS = "CameraSelector";
// The world-item-for-a-view operation that a class without its own forwards to its world item.
constexpr u32 FORWARD_WORLD_ITEM = 0x14c780;
// Selectors the last one names, each kept in a global by the selector itself: the first (a
// target), the path pair's, the path eye's and the focus quad's (blended to).
constexpr u32 FIRST_GLOBAL = 40, PAIR_GLOBAL = 44, EYE_GLOBAL = 48, QUAD_GLOBAL = 52;
constexpr std::pair<u32, u32> KEPT[] = {{0, FIRST_GLOBAL}, {2, PAIR_GLOBAL}, {6, EYE_GLOBAL},
                                        {8, QUAD_GLOBAL}};
// The last selector's timers: a blend to the path eye's controller, then one to the focus
// quad's, which also gives up the first selector as a target.
constexpr f32 EYE_BLEND_AT = 0.07f, QUAD_BLEND_AT = 0.11f;
// The natives the last selector calls, by the addresses of their names.
constexpr std::pair<u32, const char*> NATIVES[] = {
    {0x3710c0, "CameraZoom"},   {0x3710e0, "CameraShake"}, {0x371138, "SwitchBlend"},
    {0x371148, "ViewPush"},     {0x371180, "ViewDistance"}, {0x3711a0, "TargetAdd"},
    {0x3711e0, "TargetRelease"}, {0x372510, "TaskRemoveRef"}};

// The modifier node classes' tables and their apply operations (zoom, shake).
constexpr std::pair<u32, u32> NODE_APPLY[] = {{0x3930d8, 0x14e020}, {0x3930e8, 0x14e570}};

u32 f(f32 v) { return std::bit_cast<u32>(v); }

// One controller class as its selector makes it: its factory (a method of the selector), the
// class's table of virtual operations with the entries the director calls (transition begins,
// activate, update, world item, world item for a view), and the parameter record: its cells, the
// cells that name the selector's own instance (subjects), and where the listener cells begin.
struct ControllerClass {
  const char* method;
  u32 factory;
  u32 table;
  u32 ops[5];
  std::vector<std::pair<u32, u32>> cells;
  std::vector<u32> self_cells;
  u32 listeners;
  // When not 0: the time of the selector's own timer, whose handler stops it and blends to the
  // selector's controller (a blend that starts at once, from whatever is active), and the global
  // that keeps the timer.
  f32 turn_at = 0;
  u32 turn_global = 0;
};

// A control-point list at `at`: its count and three (or four) points (x, y, z) along the room at
// `z`.
void points(std::vector<std::pair<u32, u32>>& cells, u32 at, f32 z, u32 n = 3) {
  const f32 p[4][3] = {{-8, -6, z}, {0, -4, z + 1}, {8, -6, z}, {9, 2, z}};
  cells.push_back({at, n});
  for (u32 i = 0; i < n; ++i)
    for (u32 k = 0; k < 3; ++k) cells.push_back({at + 4 + 12 * i + 4 * k, f(p[i][k])});
}
// Three floats from `at`.
void vec(std::vector<std::pair<u32, u32>>& cells, u32 at, f32 x, f32 y, f32 z) {
  cells.insert(cells.end(), {{at, f(x)}, {at + 4, f(y)}, {at + 8, f(z)}});
}
// The four corners of a quad round the room's centre at height `z`, from `at`.
void corners(std::vector<std::pair<u32, u32>>& cells, u32 at, f32 z) {
  vec(cells, at, -10, -10, z);
  vec(cells, at + 12, 10, -10, z);
  vec(cells, at + 24, 10, 10, z);
  vec(cells, at + 36, -10, 10, z);
}

std::vector<ControllerClass> controller_classes() {
  std::vector<ControllerClass> v;
  {  // follow: subject and focus objects, distance, heights, turn factor, pitch band
    ControllerClass k{"MakeFollow", 0x1583a0, 0x393140,
                      {RETURN_VOID, 0x14ec60, 0x14ec70, 0x14eee0, FORWARD_WORLD_ITEM}, {}, {0, 4}, 44};
    k.cells = {{8, f(8.0f)}, {12, f(3.0f)}, {16, 1}, {20, f(50.0f)}, {24, 0},
               {28, f(1.5f)}, {32, f(0.5f)}, {36, f(10.0f)}, {40, f(30.0f)}};
    v.push_back(k);
  }
  {  // pivot: pivot point, extra rotation, distance, rate, offsets, cone, pitch band
    ControllerClass k{"MakePivot", 0x158460, 0x3931a0,
                      {0x14f4e0, 0x14efe0, 0x14eff0, 0x14f4d0, FORWARD_WORLD_ITEM}, {}, {}, 64};
    vec(k.cells, 0, 0, 0, 2);
    vec(k.cells, 12, 0.1f, 0.2f, 0);
    k.cells.insert(k.cells.end(), {{24, f(10.0f)}, {28, f(0.5f)}, {32, f(30.0f)}, {36, f(60.0f)},
                                   {40, f(50.0f)}, {44, 0}, {48, f(1.0f)}, {52, f(10.0f)},
                                   {56, f(0.0f)}, {60, f(40.0f)}});
    v.push_back(k);
  }
  for (u32 flight : {0u, 1u}) {  // path pair: eye and look-at paths, segment, both modes, zone
    ControllerClass k{flight ? "MakeFlight" : "MakePathPair", 0x158520, 0x3931d0,
                      {0x14f870, 0x14f780, 0x14f790, 0x14f8d0, 0x14f8e0}, {}, {}, 828};
    points(k.cells, 0, 6.0f);
    points(k.cells, 388, 1.0f);
    vec(k.cells, 776, -10, 0, 0);
    vec(k.cells, 788, 10, 0, 0);
    k.cells.insert(k.cells.end(), {{800, flight}, {804, f(0.1f)}, {808, f(50.0f)}, {812, 0},
                                   {820, f(0.5f)}, {824, 0}});
    v.push_back(k);
  }
  {  // orbit: distance limits, world item, fov
    ControllerClass k{"MakeOrbit", 0x1586a0, 0x393200,
                      {0x150260, 0x14fae0, 0x14fb00, 0x150280, FORWARD_WORLD_ITEM}, {}, {}, 60};
    k.cells = {{20, f(6.0f)}, {24, f(20.0f)}, {52, 0}, {56, f(45.0f)}};
    v.push_back(k);
  }
  {  // point: eye and look-at points
    ControllerClass k{"MakePoint", 0x158760, 0x393230,
                      {0x1503b0, 0x1502c0, 0x1502d0, 0x150430, FORWARD_WORLD_ITEM}, {}, {}, 32};
    vec(k.cells, 0, 5, 5, 5);
    vec(k.cells, 12, 0, 0, 0);
    k.cells.insert(k.cells.end(), {{24, f(45.0f)}, {28, 0}});
    v.push_back(k);
  }
  {  // path eye: the path, look-at speed, distance band and its speeds, pitch band
    ControllerClass k{"MakePathEye", 0x1588e0, 0x393260,
                      {0x1506f0, 0x150520, 0x150530, 0x150780, 0x150790}, {}, {}, 448};
    points(k.cells, 0, 5.0f);
    k.cells.insert(k.cells.end(), {{388, f(0.5f)}, {392, 0}, {404, 0}, {408, f(0.5f)},
                                   {412, f(0.5f)}, {416, f(4.0f)}, {420, f(12.0f)}, {424, 0},
                                   {428, f(50.0f)}, {440, f(0.0f)}, {444, f(40.0f)}});
    v.push_back(k);
  }
  {  // follow quad: its corners, subject, chase values, pitch band
    ControllerClass k{"MakeFollowQuad", 0x1589a0, 0x393290,
                      {RETURN_VOID, 0x1508e0, 0x1508f0, 0x150b10, FORWARD_WORLD_ITEM}, {}, {48}, 88};
    corners(k.cells, 0, 3.0f);
    k.cells.insert(k.cells.end(), {{52, f(8.0f)}, {56, f(3.0f)}, {60, 1}, {64, f(50.0f)},
                                   {68, 0}, {72, f(1.5f)}, {76, f(0.5f)}, {80, f(10.0f)},
                                   {84, f(30.0f)}});
    v.push_back(k);
  }
  for (u32 angles : {0u, 1u}) {  // focus quad: its corners, distance limits or fixed angles
    ControllerClass k{angles ? "MakeFocusAngles" : "MakeFocusQuad", 0x158a60, 0x3932c0,
                      {0x150f10, 0x150c60, 0x150c70, 0x150fd0, FORWARD_WORLD_ITEM}, {}, {}, 104};
    corners(k.cells, 0, 4.0f);
    k.cells.insert(k.cells.end(), {{48, f(0.5f)}, {52, 0}, {56, f(5.0f)}, {60, f(0.5f)},
                                   {64, f(0.5f)}, {68, f(4.0f)}, {72, f(12.0f)}, {76, f(50.0f)},
                                   {80, angles}, {84, f(20.0f)}, {88, f(45.0f)}, {92, 0},
                                   {96, f(0.0f)}, {100, f(40.0f)}});
    v.push_back(k);
  }
  for (u32 fit_fov : {0u, 1u}) {  // cone: eye point, cone, framing by the eye or by the fov
    ControllerClass k{fit_fov ? "MakeConeFov" : "MakeCone", 0x158b20, 0x3932f0,
                      {0x151040, 0x151050, 0x151060, 0x1512a0, FORWARD_WORLD_ITEM}, {}, {}, 68};
    vec(k.cells, 0, 8, 8, 6);
    vec(k.cells, 12, 0, 0, 0);
    k.cells.insert(k.cells.end(), {{24, f(50.0f)}, {28, f(60.0f)}, {32, f(0.5f)}, {36, 0},
                                   {40, fit_fov}, {44, f(2.0f)}, {48, 0}, {52, f(1.0f)}, {56, 0},
                                   {60, f(0.0f)}, {64, f(40.0f)}});
    v.push_back(k);
  }
  {  // behind-path: the path, segment, distance and height behind the focus, zone
    ControllerClass k{"MakeBehindPath", 0x158be0, 0x393320,
                      {0x1514e0, 0x151400, 0x151410, 0x151500, 0x151510}, {}, {}, 452};
    points(k.cells, 0, 4.0f);
    vec(k.cells, 388, -10, 0, 0);
    vec(k.cells, 400, 10, 0, 0);
    k.cells.insert(k.cells.end(), {{412, f(50.0f)}, {428, f(6.0f)}, {432, f(2.0f)}, {436, 1},
                                   {440, 0}, {444, f(0.5f)}, {448, 0}});
    v.push_back(k);
  }
  // The state-handler classes' controllers, whose first listener cell names the selector itself.
  // Their tables' slots are the director's operations by
  // what each method does: the restart that runs the update activates, the update steps, the
  // parameter word getter is the world item, the rail's zone word the world item for a view; the
  // class file's empty method (the rail's curve measuring) is the transition's beginning.
  {  // offset: fov, height, distance, pull-back bounds, direction, world item
    ControllerClass k{"MakeOffset", 0x158820, 0x395e90,
                      {0x29a290, 0x299fd0, 0x299ff0, 0x29a320, FORWARD_WORLD_ITEM}, {}, {36}, 36};
    k.cells = {{0, f(45.0f)}, {4, f(1.5f)}, {8, f(8.0f)}, {12, f(0.0f)}, {16, f(5.0f)},
               {20, f(0.5f)}, {24, f(-0.5f)}, {28, f(0.5f)}, {32, 0}};
    k.turn_at = 0.01f;
    k.turn_global = 56;
    v.push_back(k);
  }
  {  // anchor: fov, height, line placement, distance, bounds, world item, anchor, pitch band
    ControllerClass k{"MakeAnchor", 0x158e20, 0x395ec0,
                      {0x29a800, 0x29a440, 0x29a460, 0x29a810, FORWARD_WORLD_ITEM}, {}, {52}, 52};
    k.cells = {{0, f(45.0f)}, {4, f(1.5f)}, {8, 1}, {12, f(8.0f)}, {16, f(0.0f)},
               {20, f(5.0f)}, {24, 0}, {40, f(0.0f)}, {44, f(40.0f)}, {48, f(40.0f)}};
    vec(k.cells, 28, 6, 6, 5);
    k.turn_at = 0.04f;
    k.turn_global = 60;
    v.push_back(k);
  }
  {  // rail: fov, height, bounds, track rate, world item, track and view curves, two zones
    ControllerClass k{"MakeRail", 0x158d60, 0x395f50,
                      {0x29ba30, 0x29b740, 0x29b760, 0x29bab0, 0x29bac0}, {}, {836}, 836};
    k.cells = {{0, f(45.0f)}, {4, f(1.5f)}, {8, f(0.0f)}, {12, f(5.0f)}, {16, f(2.0f)},
               {20, 0}, {800, 2}, {804, f(0.5f)}, {808, f(1.0f)}, {820, 0}, {824, 0}};
    points(k.cells, 24, 1.0f, 4);
    points(k.cells, 412, 6.0f, 4);
    k.turn_at = 0.075f;
    k.turn_global = 64;
    v.push_back(k);
  }
  {  // follow: fov, height, pull-back bounds, world item
    ControllerClass k{"MakeChase", 0x1582e0, 0x396070,
                      {0x29e130, 0x29dd60, 0x29df50, 0x29e180, FORWARD_WORLD_ITEM}, {}, {36}, 36};
    k.cells = {{0, f(45.0f)}, {4, f(1.5f)}, {12, f(0.0f)}, {16, f(5.0f)}, {32, 0}};
    k.turn_at = 0.1f;
    k.turn_global = 68;
    v.push_back(k);
  }
  {  // aim: fov, yaw and pitch limits and rates, the object it follows, world item
    ControllerClass k{"MakeAim", 0x1585e0, 0x396810,
                      {0x2adfc0, 0x2ae030, 0x2ae040, 0x2ae5f0, FORWARD_WORLD_ITEM}, {}, {20, 28}, 28};
    k.cells = {{0, f(45.0f)}, {4, f(20.0f)}, {8, f(10.0f)}, {12, f(0.5f)}, {16, f(0.5f)},
               {24, 0}};
    k.turn_at = 0.14f;
    k.turn_global = 72;
    v.push_back(k);
  }
  {  // segment path: the path, segment, look-at, zone, pitch band
    ControllerClass k{"MakeSegPath", 0x158ee0, 0x393350,
                      {0x151840, 0x151700, 0x151710, 0x1518b0, 0x1518e0}, {}, {}, 448};
    points(k.cells, 0, 4.0f);
    vec(k.cells, 388, -10, 0, 0);
    vec(k.cells, 400, 10, 0, 0);
    k.cells.insert(k.cells.end(), {{412, f(50.0f)}, {416, f(0.5f)}, {420, f(0.0f)}, {424, 0},
                                   {428, 0}, {432, f(0.5f)}, {436, 0}, {440, f(0.0f)},
                                   {444, f(40.0f)}});
    v.push_back(k);
  }
  return v;
}

}  // namespace

// Game data no document gives that the controllers reach: the selector's further method names
// and their member functions (which binding reaches which factory is the game's: this is our
// assignment, after the camera level's two), each class's table of virtual operations in the five
// slots the director calls (the entries the class table names for them; the transition-begins
// operation of a class with none of its own the shared empty function, the world item for a view
// of a class with none of its own the forwarder to its world item), the apply operation of the
// zoom and shake nodes' tables, and the names of the natives the last selector calls.
void LevelControllers::more_game_data() {
  using namespace guest;
  LevelCameras::more_game_data();
  const std::vector<ControllerClass> classes = controller_classes();
  u32 method = 2;
  std::vector<u32> named;
  for (const ControllerClass& k : classes) {
    for (u32 i = 0; i < 5; ++i) put_u32(k.table + 8 + 4 * i, k.ops[i]);
    bool seen = false;
    for (u32 fn : named) seen = seen || fn == k.factory;
    if (seen) continue;
    named.push_back(k.factory);
    put_string(ST22_METHOD_NAMES[method], k.method);
    put_words(ST22_MEMBERS + 16 * method, {0, 0xffffffff, k.factory});
    ++method;
  }
  for (auto [at, name] : NATIVES) put_string(at, name);
  for (auto [table, apply] : NODE_APPLY) put_u32(table + 8, apply);
  // The selector's enable and disable operations, which the director calls on a controller's
  // listeners: the scriptable object's own, which its class does not override.
  put_u32(ST22_VTABLE + 60, SCRIPTABLE_ENABLE);
  put_u32(ST22_VTABLE + 64, SCRIPTABLE_DISABLE);
}

// The selectors, one instance of its own class each: at the level's start it names its own
// instance in its subject cells, makes its controller and activates it; the first keeps its
// instance in a global, the last then adds the targets, nodes and switches.
void LevelControllers::more_script(test::ScriptImageDesc& desc) {
  LevelCameras::more_script(desc);
  // A blended switch of the given mode (the eye's weighting; the other channels eased) to the
  // object the code has pushed, its world item asked of the controller.
  const auto blend = [](test::ScriptCode& code, u32 mode) {
    code.push(mode).pushf(BLEND_SECONDS).push(0).pushf(BLEND_SECONDS).push(0)
        .pushf(BLEND_SECONDS).push(u32(-1)).native(Op::CALLN, "SwitchBlend", 8);
  };
  desc.strings.insert(desc.strings.end(), {"OnEye", "OnQuad", "OnTurn"});
  for (auto [at, name] : NATIVES) desc.natives.push_back(name);
  desc.globals = std::max(desc.globals, 80u);
  const std::vector<ControllerClass> classes = controller_classes();
  for (size_t n = 0; n < classes.size(); ++n) {
    const ControllerClass& k = classes[n];
    // The factory's method name is the one registered for its factory.
    std::string make = k.method;
    for (const ControllerClass& o : classes)
      if (o.factory == k.factory) {
        make = o.method;
        break;
      }
    const u32 cls = u32(desc.classes.size());
    test::ScriptCode code;
    for (u32 cell : k.self_cells)
      code.op(Op::PUSHTHIS).op(Op::STORE, s32(guest::ST22_INSTANCE_DATA + cell), test::MEMBER);
    for (auto [index, global] : KEPT)
      if (n == index) code.op(Op::PUSHTHIS).op(Op::STORE, s32(global), test::GLOBAL);
    code.method(Op::CALLBT, cls, make, 0).method(Op::CALLBT, cls, "Activate", 0);
    if (k.turn_at != 0)
      code.op(Op::PUSHTHIS).pushf(k.turn_at).push(test::script_hash("OnTurn"))
          .native(Op::CALLN, "TimerStartNamed", 3).op(Op::STORE, s32(k.turn_global), test::GLOBAL);
    if (n + 1 == classes.size()) {
      for (const std::string& target : {std::string("self"), std::string("first")}) {
        if (target == "self")
          code.op(Op::PUSHTHIS);
        else
          code.op(Op::LOAD, FIRST_GLOBAL, test::GLOBAL);
        code.push(0).pushf(2.0f).pushf(3.0f).pushf(0.0f).pushf(0.0f).pushf(1.0f)
            .native(Op::CALLN, "TargetAdd", 7);
      }
      code.op(Op::PUSHTHIS).pushf(30.0f).pushf(0.1f).pushf(0.5f).native(Op::CALLN, "CameraZoom", 4)
          .op(Op::PUSHTHIS).pushf(0.2f).pushf(0.2f).pushf(0.1f).pushf(0.2f).pushf(8.0f)
          .pushf(0.0f).pushf(0.0f).pushf(0.0f).pushf(50.0f).native(Op::CALLN, "CameraShake", 10)
          .pushf(12.0f).native(Op::CALLN, "ViewDistance", 1)
          .native(Op::CALLN, "ViewPush", 0)
          .op(Op::LOAD, PAIR_GLOBAL, test::GLOBAL);
      blend(code, 5);
      code.push(0);
      blend(code, 0);
      code.op(Op::PUSHTHIS).pushf(EYE_BLEND_AT).push(test::script_hash("OnEye"))
          .native(Op::CALLN, "TimerStartNamed", 3)
          .op(Op::PUSHTHIS).pushf(QUAD_BLEND_AT).push(test::script_hash("OnQuad"))
          .native(Op::CALLN, "TimerStartNamed", 3);
    }
    test::ScriptClassDesc selector{std::string("Ctl") + std::to_string(n), SELECTOR_CLASS, 0, {},
                                   {make, "Activate"}};
    std::vector<test::ScriptFunctionDesc> state;
    state.emplace_back("LevelStart", code.ret(1, 0));
    if (k.turn_at != 0) {
      test::ScriptCode turn = test::ScriptCode()
                                  .push(0)
                                  .op(Op::ADDR, s32(k.turn_global), test::GLOBAL)
                                  .native(Op::CALLN, "TaskRemoveRef", 1)
                                  .op(Op::PUSHTHIS);
      blend(turn, 1);
      state.emplace_back("OnTurn", turn.ret(1, 0));
    }
    if (n + 1 == classes.size()) {
      test::ScriptCode eye = test::ScriptCode().op(Op::LOAD, EYE_GLOBAL, test::GLOBAL);
      blend(eye, 2);
      state.emplace_back("OnEye", eye.ret(1, 0));
      test::ScriptCode quad = test::ScriptCode().op(Op::LOAD, QUAD_GLOBAL, test::GLOBAL);
      blend(quad, 3);
      quad.op(Op::LOAD, FIRST_GLOBAL, test::GLOBAL).native(Op::CALLN, "TargetRelease", 1);
      state.emplace_back("OnQuad", quad.ret(1, 0));
    }
    selector.states.push_back(state);
    desc.classes.push_back(selector);
    test::ScriptInstanceDesc inst;
    inst.name = "ctl" + std::to_string(n);
    inst.cls = cls;
    inst.native = test::script_hash(SELECTOR_CLASS);
    inst.members.assign(k.listeners / 4 + 5, 0);
    for (auto [at, value] : k.cells) inst.members[at / 4] = value;
    desc.instances.push_back(inst);
  }
}

}  // namespace level_controllers
