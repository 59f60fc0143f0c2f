// The path ride's tests: the handler fixture's runner and LargeObject (D is the state record P),
// the game data's constants, path objects built by the real ScriptType39 code (straight along +y
// unless a test builds its own), the object's pad with its stick, the controller set's camera
// looking along +y from the origin on a 640 x 448 display, and an empty collision world
// (coll_world.h) that the real sweeps search.
#pragma once
#include <cmath>
#include <functional>

#include "guest/display/display.h"
#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "guest/world/world_collision.h"
#include "tests/guest/state_classes_2/effects_plant.h"
#include "tests/guest/state_handlers/handler_fixture.h"

namespace sc2_test {

using namespace sh_test;
using namespace guest::state_classes_2;
using test::Mat4;
using test::Vec4;

constexpr u32 D = P;  // the state record
constexpr u32 HANDLER = 0x5d8000;
constexpr u32 PATH = 0x5c0000, OLD_PATH = 0x5c2000;
constexpr u32 PAD_DEVICE = 0x3ce450, VT_PAD_DEVICE = 0x5e3000, VT_PAD_SLOT = 0x5e3400;
constexpr u32 PAD_OP_BASE = 0x01f30000;
constexpr u32 OBJSLOT_ENTRY0 = 0x3997d0, CAMSET = 0x5c4000, SCRATCH_CAM = 0x5c6000;
constexpr u32 SCRATCH = 0x5c5800;
constexpr u32 REGISTRY = 0x3ac9b0, INVERT_OPTION = 0x3ab9b8, RENDER_VALUE = 0x399ff0;
constexpr u32 RUMBLE_ENABLED = 0x399a9c, RUMBLE_EFFECTS = 0x3cfd00;
constexpr u32 ENTER = 0x2aeb10, UPDATE = 0x2aec60, FOLLOW = 0x2af550, LOOK = 0x2afd40;
constexpr u32 BUILD = 0x2afe90, POSITION = 0x2afe60, KEEP = 0x2b02e0;
constexpr u32 REDERIVE_X = 0x2b0140, REDERIVE_Z = 0x2b01c0, REDERIVE_MOTION = 0x2b0240;
constexpr f32 PI4 = 0.7853982f;

// The game data's values used throughout.
constexpr f32 LIMIT_X = 6.0f, LIMIT_Z = 4.0f, SLOW_LIMIT_X = 3.0f, SLOW_LIMIT_Z = 2.0f;
constexpr f32 BASE_SPEED = 1.0f, SLOW_K = 0.5f, BOOST_K = 2.0f, APPROACH = 2.0f;
constexpr f32 COOL_DURATION = 1.5f, DIVISOR = 1.0f, DIVISOR_BOOST = 1.25f;
constexpr f32 RENDER_NORMAL = 0.25f, RENDER_BOOST = 0.75f, NOW = 100.0f, CLOCK_STEP = 0.5f;
constexpr f32 LOOK_AHEAD = 0.125f, BANK_RATE = 2.0f, BANK_SCALE = 30.0f;
constexpr f32 YAW_GAIN = 0.5f, PITCH_GAIN = 0.375f, YAW_LIMIT = 0.25f, PITCH_DOWN = 0.125f;
constexpr f32 PITCH_UP = 0.25f, LOOK_RATE = 4.0f, DISTANCE = 10.0f, HEIGHT = 2.0f;

class RideTest : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    const std::pair<u32, f32> constants[] = {
        {PRH_LIMIT_X_NORMAL, LIMIT_X}, {PRH_LIMIT_Z_NORMAL, LIMIT_Z},
        {PRH_LIMIT_X_SLOW, SLOW_LIMIT_X}, {PRH_LIMIT_Z_SLOW, SLOW_LIMIT_Z},
        {PRH_BASE_SPEED_K, BASE_SPEED}, {PRH_SLOW_K, SLOW_K}, {PRH_BOOST_K, BOOST_K},
        {PRH_APPROACH_RATE, APPROACH}, {PRH_COOL_DURATION, COOL_DURATION},
        {PRH_DIVISOR_NORMAL, DIVISOR}, {PRH_DIVISOR_BOOST, DIVISOR_BOOST},
        {PRH_RENDER_BOOST, RENDER_BOOST}, {PRH_RENDER_NORMAL, RENDER_NORMAL},
        {PRH_CLOCK_TIME, NOW}, {PRH_CLOCK_STEP, CLOCK_STEP}, {PRH_LOOK_AHEAD, LOOK_AHEAD},
        {PRH_BANK_RATE, BANK_RATE}, {PRH_BANK_SCALE, BANK_SCALE}, {PRH_BANK_EXPONENT, 1.0f},
        {PRH_YAW_GAIN, YAW_GAIN}, {PRH_PITCH_GAIN, PITCH_GAIN}, {PRH_YAW_LIMIT, YAW_LIMIT},
        {PRH_PITCH_DOWN, PITCH_DOWN}, {PRH_PITCH_UP, PITCH_UP}, {PRH_LOOK_RATE, LOOK_RATE},
    };
    for (auto [a, v] : constants) put_f32(a, v);
    // The ride's sine and cosine coefficients: the same values as the math library's table.
    for (u32 k = 0; k < 64; k += 4) put_u32(PRH_SINCOS_TABLE + k, get_u32(0x3732f0 + k));
    // The object (the pad-driven kind, whose words the ride uses) rides PATH; its definition
    // record.
    put_u32(o.o + guest::GOBJ_DESCRIPTOR, guest::ST06_CLASS);
    put_u32(VT_LOBJ + PRH_OBJ_OP_PATH, op(PRH_OBJ_OP_PATH));
    stub(op(PRH_OBJ_OP_PATH), PATH);
    put_u32(VT_LOBJ + PRH_OBJ_OP_EVENT_CALL, op(PRH_OBJ_OP_EVENT_CALL));
    stub(op(PRH_OBJ_OP_EVENT_CALL));
    put_f32(o.def + PRH_LDEF_DISTANCE, DISTANCE);
    put_f32(o.def + PRH_LDEF_BANK_LIMIT, 0.5f);
    put_f32(o.def + PRH_LDEF_BANK_RATE, 3.0f);
    put_f32(o.def + PRH_LDEF_PITCH_LIMIT, 0.375f);
    put_f32(o.def + PRH_LDEF_PITCH_RATE, 1.5f);
    // Path objects: straight lines along +y at 80 a unit of time unless a test builds its own.
    // The path's turn is measured one unit of time behind and ahead of the time itself (game
    // data of ScriptType39; its exponent and scale are the ride's bank exponent and scale).
    put_f32(guest::ST39_TURN_LOOKAHEAD, 0.0f);
    put_f32(guest::ST39_TURN_AHEAD, 1.0f);
    put_f32(guest::ST39_TURN_BEHIND, 1.0f);
    line_path(PATH, {0, 0, 0, 1}, {0, 80, 0, 0}, HEIGHT);
    line_path(OLD_PATH, {0, 0, 0, 1}, {0, 80, 0, 0}, 4.0f);
    // The pad device (ready) and its two slots, whose value query answers the stick.
    put_u32(PAD_DEVICE, VT_PAD_DEVICE);
    put_u32(VT_PAD_DEVICE + 136, PAD_OP_BASE + 136);
    stub(PAD_OP_BASE + 136, 1);
    for (u32 i = 0; i < 2; ++i) put_u32(PAD_DEVICE + 28 + 48 * i, VT_PAD_SLOT);
    put_u32(VT_PAD_SLOT + PRH_PAD_OP_VALUE, PAD_OP_BASE + PRH_PAD_OP_VALUE);
    stub_with(PAD_OP_BASE + PRH_PAD_OP_VALUE, [this](GuestContext& c) {
      const u32 mask = reg_u32(c, R_A1);
      c.fpr[0].f = mask == PRH_STICK_X ? stick_x : mask == PRH_STICK_Z ? stick_z : 99.0f;
    });
    // The object holds registry slot 0, active, on pad 1.
    registry_slot(0, o.o, 1);
    put_u32(REGISTRY + 8, 1);
    put_u32(REGISTRY + 16 + 4, 0xffffffff);  // slot 1 holds no object
    for (u32 pad = 0; pad < 2; ++pad) put_u8(RUMBLE_ENABLED + pad, 1);
    // The controller set's camera: at the origin looking along +y.
    put_u32(guest::DISP_WIDTH, 640);
    put_u32(guest::DISP_HEIGHT, 448);
    put_f32(guest::DISP_WIDTH_F, 640.0f);
    put_f32(guest::DISP_HEIGHT_F, 448.0f);
    put_f32(guest::DISP_ASPECT_RATIO, 1.25f);
    put_f32(guest::DISP_ASPECT_SCALE, 0.75f);
    put_u32(guest::DISP_ASPECT_MODE, 0);
    put_mat4(guest::CAMERA_G1, {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}});
    put_mat4(guest::CAMERA_G2, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, -1, 1}}});
    guest::camera_init(ctx, CAMSET);
    guest::camera_set_projection(ctx, CAMSET, PI4, 1.25f, 0.75f, 1.0f, 100.0f);
    guest::camera_apply_viewport(ctx, CAMSET);
    put_u32(OBJSLOT_ENTRY0, CAMSET);
    // The world: nothing in it (no floor) until a test puts something there.
    world.reset();
  }

  // A path object: constructed, keys at times 0, 1, 2, .. at `points`, the start and end slopes
  // of its three curves, the curves built; a ScriptType40, whose first own word is the ride's
  // height.
  void path(u32 at, const std::vector<Vec4>& points, Vec4 start_slope, Vec4 end_slope, f32 height) {
    guest::st39_ctor(ctx, at);
    put_u32(at + guest::GOBJ_DESCRIPTOR, guest::ST40_CLASS);
    put_u32(at + guest::ST39_KEY_COUNT, u32(points.size()));
    for (u32 i = 0; i < points.size(); ++i) {
      put_f32(at + guest::ST39_KEY_TIMES + 4 * i, f32(i));
      put_f32(at + guest::ST39_KEY_X + 4 * i, points[i][0]);
      put_f32(at + guest::ST39_KEY_Y + 4 * i, points[i][1]);
      put_f32(at + guest::ST39_KEY_Z + 4 * i, points[i][2]);
    }
    for (u32 i = 0; i < 3; ++i) {
      put_f32(at + guest::ST39_START_SLOPES + 4 * i, start_slope[i]);
      put_f32(at + guest::ST39_END_SLOPES + 4 * i, end_slope[i]);
    }
    guest::st39_build_curves(ctx, at);
    put_f32(at + PRH_PATH_HEIGHT, height);
  }
  // A straight path through `origin` moving by `velocity` a unit of time (keys at times 0 .. 7).
  void line_path(u32 at, Vec4 origin, Vec4 velocity, f32 height) {
    std::vector<Vec4> points;
    for (u32 i = 0; i < 8; ++i)
      points.push_back({origin[0] + f32(i) * velocity[0], origin[1] + f32(i) * velocity[1],
                        origin[2] + f32(i) * velocity[2], 1});
    path(at, points, velocity, velocity, height);
  }
  // A path through (0, 0), (0, 80) and (-80, 80) at times 0, 1 and 2 (`left`; else through
  // (80, 80)), with `x` added across: at time 1 it turns a quarter circle, so that its turn
  // there is the full bank scale (negative to the left).
  void bent_path(u32 at, bool left, f32 height, f32 x = 0) {
    const f32 s = left ? -80.0f : 80.0f;
    path(at, {{x, 0, 0, 1}, {x, 80, 0, 1}, {x + s, 80, 0, 1}}, {0, 80, 0, 0}, {s, 0, 0, 0}, height);
  }
  // Where the path object puts time t, and its turn there (the real ScriptType39 routines).
  Vec4 path_point(u32 at, f32 t) {
    guest::st39_eval_position(ctx, SCRATCH + 0x700, at, t);
    return get_vec4(SCRATCH + 0x700);
  }
  f32 turn(u32 at, f32 t) { return guest::st39_turn_amount(ctx, at, t); }

  // The state entered (accelerations planted as the loader would have them).
  void entered() {
    EXPECT_EQ(call<s32>(ENTER, HANDLER, RUNNER), -1);
    const f32 accels[6] = {40, 20, 100, 30, 10, 50};  // oppose, agree, brake; x then z
    for (u32 i = 0; i < 6; ++i) put_f32(D + PRH_ACC_X_OPPOSE + 4 * i, accels[i]);
  }
  s32 update(f32 dt) { return call<s32>(UPDATE, HANDLER, RUNNER, dt); }
  f32 f(u32 field) { return get_f32(D + field); }
  Vec4 v(u32 field) { return get_vec4(D + field); }
  // An orthonormal eye frame at the origin looking along +y, and the same path frame.
  void plain_frames() {
    put_vec4(D + PRH_EYE, {0, 0, 0, 1});
    put_vec4(D + PRH_EYE_SIDE, {1, 0, 0, 0});
    put_vec4(D + PRH_EYE_FORWARD, {0, 1, 0, 0});
    put_vec4(D + PRH_EYE_UP, {0, 0, 1, 0});
    put_vec4(D + PRH_SIDE, {1, 0, 0, 0});
    put_vec4(D + PRH_FORWARD, {0, 1, 0, 0});
    put_vec4(D + PRH_UP, {0, 0, 1, 0});
    put_f32(D + PRH_DISTANCE, DISTANCE);
    put_f32(D + PRH_OBJ_BANK, 0);
    put_f32(D + PRH_OBJ_PITCH, 0);
  }
  // Where the world point lands on the screen through a copy of the set's camera with the
  // field of view divided as given, and the visible rectangle.
  Vec4 screen_of(Vec4 point, f32 divisor) {
    guest::camera_init_copy(ctx, SCRATCH_CAM, CAMSET);
    guest::camera_set_projection(ctx, SCRATCH_CAM, PI4 / divisor, get_f32(SCRATCH_CAM + 16),
                                 get_f32(SCRATCH_CAM + 20), get_f32(SCRATCH_CAM),
                                 get_f32(SCRATCH_CAM + 4));
    put_vec4(SCRATCH, point);
    guest::camera_world_to_screen(ctx, SCRATCH_CAM, SCRATCH, SCRATCH);
    return get_vec4(SCRATCH);
  }
  std::array<s32, 4> rect() {
    guest::disp_get_picture_rect(ctx, SCRATCH, SCRATCH + 4, SCRATCH + 8, SCRATCH + 12);
    return {s32(get_u32(SCRATCH)), s32(get_u32(SCRATCH + 4)), s32(get_u32(SCRATCH + 8)),
            s32(get_u32(SCRATCH + 12))};
  }

  // The vibration effects running on a pad: motor, time, strength.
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
  // The lateral offset that puts the object of plain_frames() at screen x `sx`, and the
  // vertical one for screen y (the projection is affine at a fixed depth).
  f32 x_for(f32 sx, f32 divisor = 1.0f) {
    const f32 a = screen_of({0, DISTANCE, 0, 1}, divisor)[0];
    const f32 b = screen_of({1, DISTANCE, 0, 1}, divisor)[0] - a;
    return (sx - a) / b;
  }
  f32 z_for(f32 sy) {
    const f32 a = screen_of({0, DISTANCE, 0, 1}, 1.0f)[1];
    const f32 b = screen_of({0, DISTANCE, 1, 1}, 1.0f)[1] - a;
    return (sy - a) / b;
  }

  f32 stick_x = 0.0f, stick_z = 0.0f;

  // A surface (flags 1) of the world across the whole ride, facing the way back toward the
  // path's start: a plane through (0, 16, 0) whose normal is u side + w up - forward of the path
  // frame as the straight path has it (side +x, forward +y, up +z). A ride from the origin meets
  // it at the end of its first update, and its push direction (the normal on the side and up
  // axes) is (u, w) made a unit pair: none when both are 0.
  static constexpr u32 SURFACE_ITEM = 4;
  void surface(f32 u, f32 w, u16 flags = PRH_WORLD_SURFACE) {
    const f32 len = std::sqrt(u * u + w * w + 1);
    const Vec4 n = {u / len, -1 / len, w / len, 0};
    const Vec4 h = std::fabs(n[2]) < 0.9f ? Vec4{0, 0, 1, 0} : Vec4{1, 0, 0, 0};
    auto cross = [](Vec4 a, Vec4 b) {
      return Vec4{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0};
    };
    auto unit = [](Vec4 a) {
      const f32 l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      return Vec4{a[0] / l * 2000, a[1] / l * 2000, a[2] / l * 2000, 0};
    };
    const Vec4 e1 = unit(cross(h, n)), e2 = unit(cross(n, e1));  // e1 x e2 along n
    const Vec4 corner = {-(e1[0] + e2[0]) / 2, 16 - (e1[1] + e2[1]) / 2, -(e1[2] + e2[2]) / 2, 1};
    if (surface_tri == 0) surface_tri = world.quad(SURFACE_ITEM, corner, e1, e2, flags);
    else world.move_quad(surface_tri, corner, e1, e2);
  }
  u32 surface_tri = 0;
  // The ride settled, its effects not due, and the surface of surface(u, w) ahead.
  void settle_with_push(f32 u, f32 w) {
    put_u8(D + PRH_SETTLED, 1);
    put_f32(D + PRH_EFFECT_TIME, NOW + 100.0f);
    surface(u, w);
  }
  // The object's model: an instance, its animation resource with lists 19 and 20 whose first
  // entries name nodes 0x19 and 0x20, the node records 3 and 5 of its six (other ids are
  // missing).
  static constexpr u32 MODEL_INSTANCE = 0x5cd000, MODEL_RES = 0x5cd400, MODEL_BONES = 0x5ce000;
  void probes(Vec4 a, Vec4 b) {
    put_u32(o.model + guest::MO_INSTANCE, MODEL_INSTANCE);
    put_u32(MODEL_INSTANCE + guest::MINST_RESOURCE, MODEL_RES);
    put_u32(MODEL_INSTANCE + guest::MINST_SOCKETS, MODEL_BONES);
    put_u32(MODEL_RES + 12, 0x10);                   // the skeleton at +0x10
    put_u32(MODEL_RES + 0x10 + 20, 0x20);            // its index block at +0x30
    const u32 x = MODEL_RES + 0x30, t = x + 0x10;
    put_u32(x + 8, 21);                               // 21 lists
    put_u32(x + 12, 0x10);                            // their offsets' table at x + 0x10
    put_u32(t + 4 * 19, 0x80);
    put_words(t + 0x80, {1, 0x19});
    put_u32(t + 4 * 20, 0x90);
    put_words(t + 0x90, {1, 0x20});
    put_u32(x + guest::ANIM_INDEX_SOCKET_COUNT, 6);
    put_u32(x + guest::ANIM_INDEX_SOCKETS, 0x200);
    put_u32(x + 0x200 + guest::ANIM_SOCKET_BYTES * 3, 0x19);
    put_u32(x + 0x200 + guest::ANIM_SOCKET_BYTES * 5, 0x20);
    move_probes(a, b);
  }
  void move_probes(Vec4 a, Vec4 b) {
    put_vec4(MODEL_BONES + 128 * 5 + 48, a);
    put_vec4(MODEL_BONES + 128 * 3 + 48, b);
  }

  // The effect handle registry (effects_plant.h) whose objects' operations record, their
  // set-matrix operation also moving them; the live effects with their positions.
  static constexpr u32 FX_OP_BASE = 0x01f40000;
  void effect_registry(u32 n, std::initializer_list<s32> ids) {
    for (u32 slot = 0; slot < 80; slot += 4) stub(FX_OP_BASE + slot);
    stub_with(FX_OP_BASE + 52, [this](GuestContext& c) {
      const u32 x = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
      log.push_back({FX_OP_BASE + 52, {x, m}, {}});
      for (u32 w = 0; w < 64; w += 4) put_u32(x + 48 + w, get_u32(m + w));
      for (u32 w = 0; w < 16; w += 4) put_u32(x + 112 + w, get_u32(m + 48 + w));
    });
    plant_effects(ctx, FX_OP_BASE, ids, n);
  }
  struct Live {
    s32 id;
    u32 object;
    Vec4 at;
  };
  std::vector<Live> live_effects() {
    std::vector<Live> out;
    for (const LiveEffect& e : sc2_test::live_effects()) out.push_back({e.id, e.object, get_vec4(e.object + 112)});
    return out;
  }
};

inline bool near(const Vec4& a, const Vec4& b, f32 tol = 1e-4f) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > tol) return false;
  return true;
}

}  // namespace sc2_test
