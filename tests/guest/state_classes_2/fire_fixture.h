// The firing and aiming states' tests: the handler fixture's runner and LargeObject O (D is the
// state's data object P) with the sound manager running (bank 10 holds events 300 and 4000), the
// effect registry lending one effect object EFF as handle 5 (its class table and its transform
// helper's, game data, are recorders; the helper's set-matrix keeps the matrix on EFF), O's
// outer state matrix, spawn definitions of table category 5 (kind 0, whose objects the kind
// pool makes: kind_spawns.h) and sound records of category 8, and O's pad.
#pragma once
#include <algorithm>
#include <utility>

#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/st12.h"
#include "guest/state_classes_2/fire_handlers.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "guest/tables/tables.h"
#include "tests/guest/kind_objects/kind_spawns.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/state_classes_2/effects_plant.h"
#include "tests/guest/state_handlers/handler_fixture.h"
#include "tests/support/model_sockets.h"

namespace fire_test {

using namespace sh_test;
using namespace guest::fire_handlers;
using test::Mat4;
using test::Vec4;

constexpr u32 D = P;
constexpr u32 HANDLER = 0x5d8000;
constexpr u32 EFF = 0x5c8000, FX_DEFINITIONS = 0x5c8800, HELPER = 0x5c9800, VT_HELPER = 0x5c9a00;
constexpr u32 EFF_OP_BASE = 0x01f40000, HANDLE = 5;
constexpr u32 COMPONENT = 0x5ca000, NODE_RECORD = 0x5ca100, NODE_ARRAY = 0x5ca200;
constexpr u32 NODE_ENTRY = 0x5ca300, NODE_DEFINITION = 0x5ca800;
constexpr u32 SPAWN_IMAGE = 0x5caf00, SPAWN_DEFS = 0x5cb000, SPAWN_DEF_BYTES = 64;
constexpr u32 SOUND_IMAGE = 0x5cbf00, SOUND_RECS = 0x5cc000, SOUND_REC_BYTES = 32;
constexpr u32 TABLE16 = 0x5cd000, BONES = 0x5ce000, TRIANGLE = 0x5cf000;
constexpr u32 REGISTRY_SLOTS = 0x3ac9b0, RUMBLE_ENABLED = 0x399a9c, RUMBLE_EFFECTS = 0x3cfd00;
constexpr u32 PAD_OF_O = 1, PAD_DEVICE = 0x3ce450, VT_PAD_DEVICE = 0x5c9c00;
constexpr u32 PAD_DEVICE_OP_INDEX_VALID = 136;

class FireTest : public sound_test::SoundFixture<Handlers> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // Bank 10: event 300 (the stream) and event 4000 (the charge).
    bank10 = ready_bank(10, {{.id = FH_EVENT_STREAM, .kind = sound_test::K_PLAIN},
                             {.id = FH_EVENT_CHARGE, .kind = sound_test::K_PLAIN}});
    // The effect registry: EFF, lent as HANDLE for the firing effect, with its transform helper.
    for (u32 slot = 0; slot < 80; slot += 4) stub(EFF_OP_BASE + slot);
    sc2_test::plant_effect_definitions(ctx, EFF_OP_BASE, {s32(FH_EFFECT_TYPE)}, FX_DEFINITIONS);
    // The helper pool as the game's first use sets it up, its records' tables (game data) with
    // the pool's own operations.
    guest::objhelper_pool_init(ctx, guest::HELPER_POOL);
    put_u8(guest::HELPER_POOL_READY, 1);
    const std::pair<u32, u32> node_slots[] = {
        {8, 0x250350},  {12, 0x250430}, {16, 0x250870}, {20, 0x2504c0}, {24, 0x250550}, {28, 0x2506a0},
        {32, 0x2507e0}, {36, 0x2507d0}, {40, 0x250800}, {44, 0x2507f0}, {48, 0x2508b0}, {52, 0x250970}};
    for (auto [slot, fn] : node_slots) put_u32(guest::XNODE_VT + slot, fn);
    put_words(guest::XBIND_VT + 8, {0x250160, 0x250220, 0x2501d0});
    sc2_test::plant_effect_objects(ctx, {EFF});
    put_u32(guest::HREG_NEXT_ID, HANDLE);
    put_u32(EFF + guest::GOBJ_XFORM_HELPER, HELPER);
    put_u32(EFF + guest::GOBJ_LINK_HELPER, HELPER + 0x100);
    put_u32(HELPER, VT_HELPER);
    put_u32(VT_HELPER + FH_HELPER_OP_MATRIX, EFF_OP_BASE + 0x100);
    stub_with(EFF_OP_BASE + 0x100, [this](GuestContext& c) { helper_matrices.push_back(get_mat4(reg_u32(c, R_A1))); });
    put_u32(VT_HELPER + guest::HELPER_SLOT_SET_MATRIX, EFF_OP_BASE + 0x118);
    stub_with(EFF_OP_BASE + 0x118, [this](GuestContext& c) {
      effect_matrices.push_back(get_mat4(reg_u32(c, R_A1)));
      put_mat4(EFF + FH_EFF_MATRIX, effect_matrices.back());
      put_vec4(EFF + guest::GOBJ_POSITION, effect_matrices.back()[3]);
    });
    put_mat4(EFF + FH_EFF_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}}});
    // The kind pool makes the spawned objects.
    kinds.plant(ctx);
    // O's outer state: the matrix of the path ride state (560 bytes) its controller's main
    // machine is in, the only state of its definition.
    put_u32(o.o + LOBJ_CONTROLLER, COMPONENT);
    put_u32(COMPONENT + BCTL_RUNNER + RUNNER_DEF, NODE_DEFINITION);
    put_u32(NODE_DEFINITION + DEF_STATE_COUNT, 1);
    put_u32(COMPONENT + BCTL_RUNNER + RUNNER_CURRENT, NODE_RECORD);
    put_u32(NODE_RECORD + STATE_POSITION, 0);
    put_u32(COMPONENT + BCTL_RUNNER + RUNNER_ENTRIES, NODE_ARRAY);
    put_u32(NODE_ARRAY, NODE_ENTRY);
    put_u32(NODE_ENTRY, guest::state_classes_2::PRH_VTABLE_ADDRESS);
    put_mat4(NODE_ENTRY + NODE_MATRIX, outer);
    // O's model: bone 2 at (1, 2, 3).
    give_instance(o);
    test::plant_model_sockets(o.o + 0x3a00, BONES, BONES + 0x800, 3);
    put_vec4(BONES + guest::MINST_SOCKET_BYTES * 2 + 48, {1, 2, 3, 1});
    // Spawn definitions 0, 7 and 9; sound record 4.
    guest::table_register(ctx, s32(FH_SPAWN_TABLE), SPAWN_DEF_BYTES, SPAWN_IMAGE, SPAWN_DEFS);
    put_u32(SPAWN_IMAGE + guest::TIMAGE_ROW_COUNT, 3);
    for (u32 i = 0; i < 3; ++i) put_u32(spawn_def(i), i == 0 ? 0 : i == 1 ? 7 : 9);
    guest::table_register(ctx, s32(TIH_SOUND_TABLE), SOUND_REC_BYTES, SOUND_IMAGE, SOUND_RECS);
    put_u32(SOUND_IMAGE + guest::TIMAGE_ROW_COUNT, 1);
    put_words(SOUND_RECS, {4, 0, 0, 10, FH_EVENT_STREAM, 0, 0, FH_EVENT_CHARGE});
    // O holds registry slot 0 on pad 1; rumbles are enabled on both pads.
    registry_slot(0, o.o, 1);
    put_u32(REGISTRY_SLOTS + 8, PAD_OF_O);
    put_u32(REGISTRY_SLOTS + 16 + 4, 0xffffffff);
    for (u32 pad = 0; pad < 2; ++pad) put_u8(RUMBLE_ENABLED + pad, 1);
    // The pad device names no slot valid, so a pad's reset only clears its rumbles.
    put_u32(PAD_DEVICE, VT_PAD_DEVICE);
    put_u32(VT_PAD_DEVICE + PAD_DEVICE_OP_INDEX_VALID, EFF_OP_BASE + 0x200);
    stub(EFF_OP_BASE + 0x200, 0);
    stub(op(FH_OBJ_OP_SPAWN_DEF));
    put_u32(VT_LOBJ + FH_OBJ_OP_SPAWN_DEF, op(FH_OBJ_OP_SPAWN_DEF));
    put_u32(VT_LOBJ + FH_OBJ_OP_PULSE, op(FH_OBJ_OP_PULSE));
    stub(op(FH_OBJ_OP_PULSE));
  }

  u32 spawn_def(u32 i) const { return SPAWN_DEFS + SPAWN_DEF_BYTES * i; }
  // The registry with no effect object to lend: no effect is made.
  void no_effects() { sc2_test::plant_effect_definitions(ctx, EFF_OP_BASE, {s32(FH_EFFECT_TYPE)}, FX_DEFINITIONS); }
  // Where the newest effect was placed.
  Vec4 effect_at() { return get_vec4(EFF + guest::GOBJ_POSITION); }
  // The objects spawned, in order.
  const std::vector<kind_spawn_test::KindSpawn>& spawned() const { return kinds.made; }
  // The state's data read from these words.
  u32 read_with(u32 entry, std::initializer_list<u32> words) {
    Handlers::data(words);  // the sound fixture's data() is the bank's
    return read(entry);
  }
  f32 f(u32 field) { return get_f32(D + field); }
  u32 w(u32 field) { return get_u32(D + field); }
  s32 enter(u32 entry) { return call<s32>(entry, HANDLER, RUNNER); }
  s32 update(u32 entry, f32 dt) { return call<s32>(entry, HANDLER, RUNNER, dt); }
  // The event of the newest sound instance (0: none) and whether it is released.
  u32 sound_event() {
    return active_instances() == 0 ? 0 : get_u32(sound_test::M + guest::SM_INSTANCES + guest::SI_EVENT);
  }
  // The sound instances that play an event record.
  u32 instances_of(u32 event) {
    u32 n = 0;
    for (u32 i = 0; i < guest::SOUND_INSTANCE_COUNT; ++i)
      n += get_u32(sound_test::M + guest::SM_INSTANCES + guest::SI_BYTES * i + guest::SI_EVENT) == event;
    return n;
  }
  u32 event_300() { return event_at(bank10, 0); }
  u32 event_4000() { return event_at(bank10, 1); }
  // The rumbles running on a pad: motor, time, strength.
  struct Rumble {
    u32 motor;
    f32 time, strength;
    bool operator==(const Rumble&) const = default;
  };
  std::vector<Rumble> rumbles(u32 pad) {
    std::vector<Rumble> out;
    for (u32 i = 0; i < 10; ++i) {
      const u32 e = RUMBLE_EFFECTS + 120 * pad + 12 * i;
      if (get_f32(e + 4) > 0) out.push_back({get_u32(e), get_f32(e + 4), get_f32(e + 8)});
    }
    return out;
  }

  u32 bank10 = 0;
  std::vector<Mat4> helper_matrices;
  std::vector<Mat4> effect_matrices;  // the effect's set-matrix operation
  kind_spawn_test::KindSpawns kinds;
  Mat4 outer{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
};

// O as the aiming kind (ScriptType12), whose own services are called directly.
constexpr u32 TARGET = 0x604000;  // large object 1

class AimKind : public FireTest {
 protected:
  void SetUp() override {
    FireTest::SetUp();
    put_u32(o.o + guest::GOBJ_DESCRIPTOR, guest::ST12_CLASS);
    target = large_object(1);
    put_u32(o.o + FH_ST12_TARGET, TARGET);
    put_u32(VT_LOBJ + guest::LO_SLOT_COMPONENT_DRIVEN, op(guest::LO_SLOT_COMPONENT_DRIVEN));
    stub(op(guest::LO_SLOT_COMPONENT_DRIVEN), 0);  // frames are the objects' own matrices
    // The kind's animation events: in state 0 every event is queued; the ids of events 0 to 11.
    for (u32 e = 0; e < guest::ST12_ANIM_EVENTS_PER_STATE; ++e) put_u8(guest::ST12_ANIM_EVENTS + e, u8(guest::ST12_ANIM_QUEUE));
    put_words(guest::ST12_ANIM_IDS, {1, 11, 2, 3, 42, 4, 5, 6, 7, 8, 9, 10});
    put_u8(o.o + guest::ST12_ANIM_STATE, 0);
    put_u8(o.o + guest::ST12_ANIM_BUSY, 0);
    put_u8(o.o + guest::ST12_PENDING_EVENT, 0xff);
  }
  // The animation event the kind has queued, -1 none.
  s32 pending_event() { return s8(get_u8(o.o + guest::ST12_PENDING_EVENT)); }
  void place(u32 x, Vec4 at, Vec4 row1) {
    put_vec4(x + 96, at);
    put_vec4(x + 64, row1);
  }
  Obj target;
};

}  // namespace fire_test
