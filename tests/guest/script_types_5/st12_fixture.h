// ScriptType12's fixture: a constructed object (and a second one as its companion) whose class
// table records every slot except the class's own stop and track query, which are planted as
// the game's table holds them; the camera in the object-slot table with a frustum that sees
// everything until a test hides the object; a model with bone records; a ScriptType39 track
// built from straight keys along +y, with trigger children of recorded tables.
#pragma once
#include <map>
#include <utility>
#include <vector>

#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/st12.h"
#include "tests/guest/script_types_5/types5_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/support/script_asm.h"
#include "tests/support/model_sockets.h"

namespace types5_test {

constexpr u32 S12 = 0x600000, S12_PARTNER = 0x604000, S12_ANCHOR = 0x608000, S12_TRACK = 0x610000;
constexpr u32 S12_CAMERA = 0x618000, S12_MODEL = 0x61c000, S12_INST = 0x61d000,
              S12_SOCKETS = 0x61e000, S12_COMPONENT = 0x61f000, S12_OUT = 0x620000,
              S12_CHILDREN = 0x622000, S12_CHILD_TABLE = 0x623000, S12_MODEL_TABLE = 0x624000;
constexpr u32 S12_IMAGE = 0x980000;
constexpr u32 S12_FN = 0x7e8000, S12_MODEL_FN = 0x7e9000, S12_SLOTS = 128;
// Game-data entries the class table holds for the slots the tests let run for real.
constexpr u32 S12_STOP = 0x2d5530, S12_GET_TRACK = 0x2d3d60, S12_PLAY_ANIM = 0x2d59e0;
constexpr u32 S12_ST39_BUILD = 0x2b84a0;

struct S12Op {
  u32 object, slot, a1, a2;
  f32 f12;
};

class St12Test : public Types5Test {
 protected:
  void SetUp() override {
    Types5Test::SetUp();
    for (u32 s = 0; s < 4 * S12_SLOTS; s += 4) {
      put_u32(ST12_VTABLE + s, S12_FN + s);
      on_call(S12_FN + s, [this, s](GuestContext& c) {
        s12_ops.push_back({reg_u32(c, R_A0), s, reg_u32(c, R_A1), reg_u32(c, R_A2), c.fpr[12].f});
        const auto it = s12_answers.find({reg_u32(c, R_A0), s});
        reg_set_u32(c, R_V0, it == s12_answers.end() ? 0 : it->second);
        c.fpr[0].f = 0.0f;
      });
    }
    put_u32(ST12_VTABLE + GOBJ_SLOT_IS_ENABLED, T5_IS_ENABLED);
    // The set-matrix operation makes the matrix the world matrix and keeps a copy.
    on_call(S12_FN + GOBJ_SLOT_SET_MATRIX, [this](GuestContext& c) {
      const u32 o = reg_u32(c, R_A0);
      matrices.push_back(get_mat4(reg_u32(c, R_A1)));
      put_mat4(o + ST12_WORLD_MATRIX, matrices.back());
    });
    put_u32(ST12_VTABLE + ST12_SLOT_STOP, S12_STOP);
    put_u32(ST12_VTABLE + ST12_SLOT_TRACK, S12_GET_TRACK);
    // The model's operations are recorded; its may-start query says no.
    for (u32 s = 0; s < 4 * 32; s += 4) {
      put_u32(S12_MODEL_TABLE + s, S12_MODEL_FN + s);
      on_call(S12_MODEL_FN + s, [this, s](GuestContext& c) {
        s12_model_ops.push_back({reg_u32(c, R_A0), s, reg_u32(c, R_A1), reg_u32(c, R_A2), c.fpr[12].f});
        reg_set_u32(c, R_V0, 0);
      });
    }
    put_u32(S12_MODEL + MO_VTABLE, S12_MODEL_TABLE);
    put_u32(S12_MODEL + MO_INSTANCE, S12_INST);
    put_u32(S12_MODEL + MO_DRAW_OBJECT, S12_MODEL + 0x800);
    test::plant_model_sockets(S12_INST, S12_SOCKETS, S12_SOCKETS + 0x800, 2);
    // The camera: every frustum plane passes everything; identity view at the origin.
    put_u32(OBJSLOT_ENTRY0, S12_CAMERA);
    put_mat4(S12_CAMERA + CAMERA_WORLD, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    // The sound-cue module on, so the cues the object asks for can be read back.
    cue_test::plant_cue_requests();
    made(S12);
  }

  // A constructed object at `at`, its memory first filled with `fill`.
  u32 made(u32 at, u8 fill = 0) {
    for (u32 k = 0; k < ST12_BYTES; ++k) put_u8(at + k, fill);
    call<u32>(0x2d3b80, at);
    return at;
  }
  // A component whose ordered word the large object's stop sets.
  void component(u32 object) {
    for (u32 k = 0; k < 64; k += 4) put_u32(S12_COMPONENT + k, 0);
    put_u32(object + LO_COMPONENT, S12_COMPONENT);
  }
  void place(u32 object, f32 x, f32 y, f32 z) {
    put_vec4(object + ST12_WORLD_POSITION, {x, y, z, 1.0f});
  }
  // The anchor object at (x, y, z), its world matrix its component matrix (its table answers 0 to
  // the component-driven query); linked to the object.
  void anchor(f32 x, f32 y, f32 z) {
    put_u32(S12_ANCHOR + GOBJ_VTABLE, ST12_VTABLE);
    put_mat4(S12_ANCHOR + ST12_WORLD_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}});
    put_u32(S12 + ST12_ANCHOR, S12_ANCHOR);
  }
  // The camera's frustum rejects every point (or passes every one again).
  void camera_sees(bool everything) {
    put_vec4(S12_CAMERA + CAMERA_FRUSTUM + 320, {0, 0, 0, everything ? 0.0f : 1.0f});
  }
  // A track with `keys` keys one second apart along +x at `speed` units per second.
  u32 track(f32 speed = 100.0f, u32 keys = 3) {
    st39_ctor(ctx, S12_TRACK);
    plant_table(ST39_VTABLE);
    put_u32(S12_TRACK + ST39_KEY_COUNT, keys);
    for (u32 i = 0; i < keys; ++i) {
      put_f32(S12_TRACK + ST39_KEY_TIMES + 4 * i, f32(i));
      put_f32(S12_TRACK + ST39_KEY_X + 4 * i, speed * f32(i));
      put_f32(S12_TRACK + ST39_KEY_Y + 4 * i, 0.0f);
      put_f32(S12_TRACK + ST39_KEY_Z + 4 * i, 0.0f);
    }
    if (keys != 0) call<void>(S12_ST39_BUILD, S12_TRACK);
    return S12_TRACK;
  }
  // Trigger child `i` of the track at key time `time`, enabled, with a recorded table.
  u32 child(u32 i, f32 time) {
    const u32 o = S12_CHILDREN + 0x100 * i;
    plant_table(S12_CHILD_TABLE);
    put_u32(o + GOBJ_VTABLE, S12_CHILD_TABLE);
    put_u8(o + SCRIPTABLE_ENABLED, 1);
    put_f32(o + ST39_TRIGGER_TIME, time);
    put_u32(o + ST39_TRIGGER_NEXT, 0);
    st39_insert_trigger(ctx, S12_TRACK, o);
    return o;
  }
  // The children whose fire operation ran, in order.
  std::vector<u32> fired() const {
    std::vector<u32> out;
    for (const T5Op& k : ops)
      if (k.slot == ST39_TRIGGER_SLOT_FIRE) out.push_back(k.object);
    return out;
  }
  std::vector<S12Op> s12_at(u32 object, u32 slot) const {
    std::vector<S12Op> out;
    for (const S12Op& k : s12_ops)
      if (k.object == object && k.slot == slot) out.push_back(k);
    return out;
  }
  // A script image whose one instance, bound to `object`, counts the calls of its function
  // named by the game's deactivation string.
  void counting_script(u32 object) {
    test::script_plant_handlers();
    test::script_plant_value_forms();
    test::ScriptImageDesc desc = test::counting_image_desc("Flyer", "Gone");
    put_string(ST12_DEACTIVATE_FN_NAME, "Gone");
    img = test::write_script_image(S12_IMAGE, desc);
    EXPECT_NE(script_load_image(ctx, S12_IMAGE), 0u);
    put_u32(img.instances[0] + SINST_NATIVE, object);
  }
  u32 script_calls() { return get_u32(img.base); }
  std::array<f32, 3> xyz(u32 at) { return {get_f32(at), get_f32(at + 4), get_f32(at + 8)}; }

  std::vector<S12Op> s12_ops, s12_model_ops;
  std::vector<test::Mat4> matrices;
  std::map<std::pair<u32, u32>, u32> s12_answers;
  test::ScriptImage img;
};

}  // namespace types5_test
