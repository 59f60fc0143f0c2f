#include "tests/guest/startup/level_world_kinds.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "guest/script_types_3/prop_types.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/guest/startup/level_world.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_world {

const KindShot KIND_SHOTS[KIND_SHOT_COUNT] = {
    {SHOT_ZONE, 0, {2.0f, -1.0f, 0.6f}, 0.0f, -1, -1, "kind 0: zone on the floor"},
    {SHOT_BOUNCE, 0, {0.0f, -8.0f, 0.6f}, 0.0f, -1, -1, "kind 0: bounce off the floor"},
    {SHOT_HOMING, 1, {0.0f, -4.0f, 0.3f}, 0.0f, s32(URN_INSTANCE), -1, "kind 1: at the urn"},
    {SHOT_LEADING, 2, {13.0f, -4.0f, 1.0f}, 0.0f, s32(CHEST_INSTANCE), s32(URN_INSTANCE),
     "kind 2: the urn's, at the chest"},
    {SHOT_TAILED, 3, {-4.0f, -5.0f, 0.6f}, 0.0f, -1, s32(URN_INSTANCE), "kind 3: the urn's, bounces"},
    {SHOT_TAILED_5, 5, {-12.0f, -5.0f, 0.6f}, 0.0f, -1, s32(URN_INSTANCE), "kind 5: the urn's, bounces"},
    {SHOT_CURVED, 7, {-4.0f, 0.0f, 0.3f}, 0.0f, s32(URN_INSTANCE), -1, "kind 7: at the urn"},
    {SHOT_PIECES, 0, {4.0f, -5.0f, 0.6f}, 0.0f, -1, s32(URN_INSTANCE), "kind 0: the urn's, breaks"},
    {SHOT_LOB, 0, {-8.0f, -12.0f, 0.6f}, 0.0f, -1, -1, "kind 0: lobbed at its elevation"},
    {SHOT_HIT, 0, {0.0f, 3.0f, 0.45f}, 0.0f, -1, -1, "kind 0: into the urn's box"},
};

namespace {

using test::Op;

// The category-5 columns the definitions fill (the addresses of their names in the game's data;
// the four the fixture names keep its names) and the category-3 columns of the rows.
constexpr u32 C5_ID = 0x36b8c0, C5_KIND = 0x36b8d0, C5_ROW = 0x36b8f0, C5_COLLIDES = 0x36bef0;
constexpr u32 C5_SPEED = 0x36b9b0, C5_SPIN = 0x36b9f0, C5_LENGTH = 0x36ba30, C5_RANGE = 0x36ba50,
              C5_LIFETIME = 0x36ba70, C5_TURN_RATE = 0x36bad0, C5_RELEASE = 0x36baf0;
constexpr u32 C5_SOUND_BANK = 0x36bbe0, C5_SOUND_EVENT = 0x36bc00, C5_IMPACT_BANK = 0x36bc20,
              C5_IMPACT_EVENT = 0x36bc40, C5_LAUNCH_A = 0x36bc60, C5_LAUNCH_B = 0x36bc80;
constexpr u32 C5_HEIGHT_LOW = 0x36bd80, C5_HEIGHT_HIGH = 0x36bdb0;
constexpr u32 C5_ELEVATION = 0x36b9d0, C5_GRAVITY = 0x36ba10, C5_EFFECT = 0x36bb50, C5_IMPACT_EFFECT = 0x36bb90;
constexpr u32 C5_TIMER = 0x36be40, C5_ZONE_TIME = 0x36be80, C5_ZONE_ROW = 0x36bed0;
constexpr u32 C5_OBJECT_HIT_ENDS = 0x36b930, C5_WORLD_HIT_STOPS = 0x36b950,
              C5_WORLD_HIT_ZONE = 0x36be20, C5_FLIGHT_SOUND = 0x36bbb0, C5_NOTIFY = 0x36bf10,
              C5_VIEW_LIMITED = 0x36bfe0;
constexpr u32 C3_ID = 0x369410, C3_BITS = 0x369418, C3_AREA_BITS = 0x369430,
              C3_RADIUS = 0x369440, C3_STRENGTH = 0x369450, C3_WORD = 0x369428;
constexpr u32 FIXTURE_COLUMNS[] = {C5_ID, C5_KIND, C5_ROW, C5_COLLIDES, C3_ID};

// The level's one sound bank and its positional event.
constexpr f32 BANK = f32(level_fixture::BANK), EVENT = 11.0f;

// A column's name: the fixture's for the ones it names, else one of ours ("c" and the address).
std::string column_name(u32 at) {
  switch (at) {
    case C5_ID: case C3_ID: return "Id";
    case C5_KIND: return "Kind";
    case C5_ROW: return "DamageRow";
    case C5_COLLIDES: return "Collides";
    default: {
      char name[8];
      std::snprintf(name, sizeof name, "c%05x", at & 0xfffff);
      return name;
    }
  }
}

using Row = std::vector<std::pair<u32, f32>>;

// Every shot: its kind, its damage row, colliding, four seconds of life, fired 3 units ahead
// and 3 below (it meets the floor in its first frames) at 12 units a second.
Row shot_row(s32 id, u32 kind) {
  return {{C5_ID, f32(id)},      {C5_KIND, f32(kind)},    {C5_ROW, f32(DAMAGE_ROW)},
          {C5_COLLIDES, 1.0f},   {C5_LIFETIME, 4.0f},     {C5_RANGE, 3.0f},
          {C5_SPEED, 12.0f},     {C5_HEIGHT_LOW, -3.0f},  {C5_HEIGHT_HIGH, -3.0f}};
}
// `r` with the columns of `more` set (a row holds a column once).
Row with(Row r, const Row& more) {
  for (const auto& [column, value] : more) {
    bool set = false;
    for (auto& cell : r)
      if (cell.first == column) cell.second = value, set = true;
    if (!set) r.emplace_back(column, value);
  }
  return r;
}

std::vector<Row> definition_rows() {
  using level_fixture::SHOT_DEFINITION, level_fixture::SHOT_KIND;
  // Aimed at a prop: a unit above its place, at twice the speed, ending on what it hits.
  const Row aimed = {{C5_HEIGHT_LOW, 0.0f}, {C5_HEIGHT_HIGH, 0.0f}, {C5_RANGE, 10.0f},
                     {C5_SPEED, 24.0f}, {C5_OBJECT_HIT_ENDS, 1.0f}};
  const Row bounces = {{C5_WORLD_HIT_STOPS, 0.0f}};
  return {
      // The fixture's shot (kind 6, not colliding).
      {{C5_ID, f32(SHOT_DEFINITION)}, {C5_KIND, f32(SHOT_KIND)}, {C5_ROW, f32(SHOT_DEFINITION)},
       {C5_COLLIDES, 0.0f}},
      with(shot_row(SHOT_ZONE, 0),
           {{C5_WORLD_HIT_STOPS, 1.0f}, {C5_WORLD_HIT_ZONE, 1.0f}, {C5_TIMER, 0.02f},
            {C5_ZONE_TIME, 0.25f}, {C5_ZONE_ROW, f32(ZONE_ROW)}, {C5_IMPACT_BANK, BANK},
            {C5_IMPACT_EVENT, EVENT}, {C5_SOUND_BANK, BANK}, {C5_SOUND_EVENT, EVENT},
            {C5_NOTIFY, 1.0f}, {C5_IMPACT_EFFECT, f32(KIND_EFFECT)}}),
      with(with(shot_row(SHOT_BOUNCE, 0), bounces),
           {{C5_FLIGHT_SOUND, 1.0f}, {C5_SOUND_BANK, BANK}, {C5_SOUND_EVENT, EVENT},
            {C5_VIEW_LIMITED, 1.0f}, {C5_LIFETIME, 0.15f}}),
      with(with(with(shot_row(SHOT_HOMING, 1), aimed), bounces),
           {{C5_TURN_RATE, 360.0f}, {C5_RELEASE, 0.25f}}),
      with(shot_row(SHOT_LEADING, 2), aimed),
      with(with(shot_row(SHOT_TAILED, 3), bounces), {{C5_LENGTH, 0.5f}}),
      with(with(shot_row(SHOT_TAILED_5, 5), bounces), {{C5_LENGTH, 0.5f}}),
      with(shot_row(SHOT_CURVED, 7), aimed),
      with(shot_row(SHOT_PIECES, 0),
           {{C5_WORLD_HIT_STOPS, 1.0f}, {C5_LAUNCH_A, 1.0f}, {C5_LAUNCH_B, 1.0f},
            {C5_IMPACT_BANK, BANK}, {C5_IMPACT_EVENT, EVENT}, {C5_SPIN, 6.0f}}),
      // A negative speed: the launch takes the definition's elevation (45 degrees) instead.
      with(shot_row(SHOT_LOB, 0), {{C5_SPEED, -1.0f}, {C5_ELEVATION, 30.0f},
                                   {C5_EFFECT, f32(KIND_EFFECT)}}),
      // Without gravity, straight down into the urn's box (its near face before the floor).
      with(with(shot_row(SHOT_HIT, 0), aimed),
           {{C5_RANGE, 6.0f}, {C5_HEIGHT_LOW, -0.45f}, {C5_HEIGHT_HIGH, -0.45f},
            {C5_GRAVITY, 0.0f}, {C5_NOTIFY, 1.0f}}),
  };
}

std::vector<u8> table_of(const std::vector<Row>& rows) {
  test::TableImage t;
  for (const Row& r : rows) {
    t.row();
    for (auto [column, value] : r) t.cellf(test::script_hash(column_name(column)), value);
  }
  return t.bytes();
}

// The category-3 rows: the fixture's shot's (its id only), the shots' damage row (area damage of
// strength 10 within 4 units) and the zone's row (its pulses reach 5 units); both with bit sets.
std::vector<u8> damage_rows() {
  test::TableImage t;
  auto cell = [&t](u32 column, f32 value) { t.cellf(test::script_hash(column_name(column)), value); };
  auto bits = [&t](u32 column, const char* list) {
    t.cell(test::script_hash(column_name(column)), t.text(list));
  };
  t.row(), cell(C3_ID, f32(level_fixture::SHOT_DEFINITION));
  t.row(), cell(C3_ID, f32(DAMAGE_ROW)), cell(C3_RADIUS, 4.0f), cell(C3_STRENGTH, 10.0f);
  cell(C3_WORD, 5.0f), bits(C3_BITS, "1"), bits(C3_AREA_BITS, "2");
  t.row(), cell(C3_ID, f32(ZONE_ROW)), cell(C3_RADIUS, 5.0f), cell(C3_STRENGTH, 3.0f);
  bits(C3_BITS, "3");
  return t.bytes();
}

// The launching instance's function: each shot of KIND_SHOTS by KindSpawnOwned, its result kept
// in turn in KINDS_GLOBAL.
test::ScriptCode launches(const std::vector<u32>& refs) {
  test::ScriptCode code;
  for (const KindShot& k : KIND_SHOTS) {
    if (k.owner < 0)
      code.op(Op::PUSHTHIS);
    else
      code.push(refs[u32(k.owner)]);
    code.push(u32(k.id));
    code.push(k.target < 0 ? 0 : refs[u32(k.target)]);
    code.pushf(k.from[0]).pushf(k.from[1]).pushf(k.from[2]);
    code.pushf(0.0f).pushf(0.0f).pushf(k.heading);
    code.pushf(-1.0f).pushf(-1.0f).push(u32(-1)).push(0).push(0);
    code.pushf(0.0f).pushf(0.0f).pushf(0.0f);
    code.native(Op::CALLN, "KindSpawnOwned", 17).op(Op::STORE, s32(KINDS_GLOBAL), test::GLOBAL);
  }
  return code.ret(1, 0);
}

}  // namespace

void WorldLevel::kind_files(std::vector<std::string>& files, std::vector<test::DirGroup>& groups) {
  constexpr u32 TYPE_TABLE_5 = 3002, TYPE_TABLE_3 = 3004;
  auto add = [&](const std::string& name, const std::vector<u8>& bytes) {
    make_file(name, bytes);
    files.push_back(name);
    return s32(files.size() - 1);
  };
  const s32 kinds = add("LEVELS/KINDS.TBL", table_of(definition_rows()));
  const s32 damage = add("LEVELS/DAMAGE.TBL", damage_rows());
  for (test::DirGroup& g : groups) {
    if (g.key1 == 1 && g.key2 == 0)
      for (test::DirEntry& e : g.entries) {
        if (e.type == TYPE_TABLE_5) e.key = kinds;
        if (e.type == TYPE_TABLE_3) e.key = damage;
      }
    // The urn's draw resource is also what its shots take (the key its launch reads).
    if (g.key1 == u32(URN_KEY1) && g.key2 == u32(PROP_KEY2))
      for (const test::DirEntry& e : std::vector<test::DirEntry>(g.entries))
        if (e.type == u32(guest::PROP_KEY_DRAW)) g.entries.push_back({URN_SPAWN_KEY, e.key});
  }
}

// Besides the columns' names: the math library's VU0 sine and cosine coefficients (0x3732f0),
// game data no document gives, by which the shots turn to where they fly (left 0, every turn is
// to no direction at all); the math tests' table stands in for them.
void WorldLevel::kind_game_data() {
  test::plant_sincos_table();
  for (const Row& r : definition_rows())
    for (auto [column, value] : r) put_string(column, column_name(column));
  for (u32 column : {C3_BITS, C3_AREA_BITS, C3_RADIUS, C3_STRENGTH, C3_WORD})
    put_string(column, column_name(column));
  for (u32 column : FIXTURE_COLUMNS) put_string(column, column_name(column));
}

// The instance "kinds": as the level starts it launches the shots. The instances' references (the
// offsets of their records in script memory) are the image's layout, which the code does not move.
void WorldLevel::kind_script(test::ScriptImageDesc& desc) {
  test::ScriptClassDesc kinds{"Kinds", "Scriptable", 0, {}, {}};
  kinds.states.push_back({{"LevelStart", test::ScriptCode().ret(1, 0)}});
  desc.classes.push_back(kinds);
  add_instance(desc, "kinds", "Scriptable");
  const test::ScriptImage layout = test::build_script_image(0, desc);
  std::vector<u32> refs;
  for (u32 inst : layout.instances) refs.push_back(inst - layout.base);
  desc.classes.back().states[0].clear();
  desc.classes.back().states[0].emplace_back("LevelStart", launches(refs));
}

}  // namespace level_world
