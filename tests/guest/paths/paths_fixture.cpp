/*
 * Builds the guest memory that the camera director's tests run on and gives the test controllers
 * their behaviour. SetUp plants tables whose operations land in host lambdas; the activate and
 * update ones log the state they were handed in seen, then answer from the views map that
 * controller() fills. Placing a set is a separate step, left to the tests that need one. Reference
 * matrices are computed on a scratch copy, so the set's own camera stays as it was.
 */
#include "tests/guest/paths/paths_fixture.h"

#include "guest/script/script.h"

namespace paths_test {
namespace {
constexpr u32 PAD_DEVICE = 0x3ce450, PAD_DEVICE_TABLE = 0x615000, PAD_NONE = 0x6f0400;
}  // namespace

void PathsTest::SetUp() {
  GuestTest::SetUp();
  // The inner lambda runs after SetUp has returned, so it holds the address by value.
  auto recorder = [this](u32 address) {
    on_call(address, [this, address](GuestContext& c) {
      Call k{address, {}, {}};
      // The callee's signature isn't known here, so registers past its real arguments are logged
      // with whatever they held.
      for (u32 i = 0; i < 8; ++i) k.a[i] = reg_u32(c, R_A0 + i);
      for (u32 i = 0; i < 5; ++i) k.f[i] = c.fpr[12 + i].f;
      calls.push_back(k);
    });
  };
  recorder(OP_BEGINS);
  // An engine heap below the test records (the orbit controller's default record comes from it).
  put_u32(HEAP_BOTTOM_WORD, HEAP_BASE);
  put_u32(HEAP_FREE_WORD, HEAP_BYTES);
  auto propose = [this](u32 op) {
    return [this, op](GuestContext& c) {
      u32 ctrl = reg_u32(c, R_A0), s = reg_u32(c, R_A1);
      // Logged before the outputs are written, because CVS_VALUE is both read here and overwritten
      // below.
      seen.push_back({ctrl, op, get_u32(s + CVS_FLAGS), get_f32(s + CVS_STEP),
                      get_f32(s + CVS_VALUE), get_vec4(s + CVS_FOCUS), get_vec4(s + CVS_EYE),
                      get_u32(s + CVS_SUBJECT), get_u8(s + CVS_DONE)});
      // A controller that was never planted gets a default TestView here: zero vectors, field of
      // view 45, result 1.
      const TestView& v = views[ctrl];
      if (v.result != 0) {
        put_vec4(s + CVS_OUT_EYE, v.eye);
        put_vec4(s + CVS_OUT_LOOK_AT, v.look_at);
        put_f32(s + CVS_FOV, v.fov);
        put_f32(s + CVS_ROLL, v.roll);
        put_f32(s + CVS_VALUE, v.value);
        put_u32(s + CVS_AT_MAX_BACKOFF, u32(v.backoff));
      }
      reg_set_u32(c, R_V0, v.result);
    };
  };
  on_call(OP_ACTIVATE, propose(CTRL_OP_ACTIVATE));
  on_call(OP_UPDATE, propose(CTRL_OP_UPDATE));
  on_call(OP_ITEM_VIEW,
          [this](GuestContext& c) { reg_set_s32(c, R_V0, views[reg_u32(c, R_A0)].item); });
  // The extra 100 tells this answer from that of OP_ITEM_VIEW: item 4 gives 104 here.
  on_call(OP_ITEM,
          [this](GuestContext& c) { reg_set_s32(c, R_V0, views[reg_u32(c, R_A0)].item + 100); });
  put_vtable(CTRL_TABLE, {0, 0, OP_BEGINS, OP_ACTIVATE, OP_UPDATE, OP_ITEM, OP_ITEM_VIEW});
  // The orbit class's table as the game's data holds it: empty, activate, update, world item.
  put_vtable(CTRL_ORBIT_TABLE, {0, 0, 0x150260, 0x14fae0, 0x14fb00, 0x150280, 0x14c780});
  // An empty slot is marked by key -1, not 0, so it has to be written.
  for (u32 slot = 0; slot < REGISTRY_SLOT_COUNT; ++slot) player(slot, -1, 0, 0);
  // A pad device with no valid port: every operation of its table answers 0.
  on_call(PAD_NONE, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  put_u32(PAD_DEVICE, PAD_DEVICE_TABLE);
  for (u32 k = 0; k < 64; ++k) put_u32(PAD_DEVICE_TABLE + 4 * k, PAD_NONE);
  put_f32(DISPLAY_ASPECT, 4.0f / 3.0f);
  put_f32(DISPLAY_VSCALE, 1.0f);
}

std::pair<test::Mat4, test::Mat4> PathsTest::camera_view(Vec4 eye, Vec4 target, f32 roll) {
  for (u32 o = 0; o < CAMERA_RECORD_BYTES; o += 4) put_u32(REF_CAMERA + o, get_u32(SET + PCS_CAMERA + o));
  put_vec4(REF_POINTS, eye);
  put_vec4(REF_POINTS + 16, target);
  // Aim, roll and viewport are applied in this order, and the matrices are read only after all
  // three.
  camera_look_at(ctx, REF_CAMERA, REF_POINTS, REF_POINTS + 16);
  camera_rotate_y(ctx, REF_CAMERA, roll);
  camera_apply_viewport(ctx, REF_CAMERA);
  return {get_mat4(REF_CAMERA + CAMERA_VIEW), get_mat4(REF_CAMERA + CAMERA_WORLD)};
}

std::vector<Call> PathsTest::calls_to(u32 address) const {
  std::vector<Call> out;
  for (const Call& k : calls)
    if (k.address == address) out.push_back(k);
  return out;
}

void PathsTest::controller(u32 ctrl, const TestView& v) {
  // This first word is what leads virtual calls to the test operations; without it the view would
  // never be asked for.
  put_u32(ctrl, CTRL_TABLE);
  views[ctrl] = v;
}

void PathsTest::object(u32 o, Vec4 position, Vec4 point2) {
  put_vec4(o + GOBJ_POSITION, position);
  put_vec4(o + GOBJ_VECTOR2, point2);
}

void PathsTest::player(u32 slot, s32 key, u32 object, u8 active) {
  const u32 r = REGISTRY_SLOTS + RSLOTREC_BYTES * slot;
  put_u32(r + RSLOTREC_KEY, u32(key));
  put_u32(r + RSLOTREC_OBJECT, object);
  put_u8(r + RSLOTREC_ACTIVE, active);
}

// Resets only the fields written here, so a second call on a used set keeps its active controller
// and view stack.
void PathsTest::place_set() {
  put_u32(OBJSLOT_COUNT, 1);
  put_u32(OBJSLOT_ENTRY0, SET);
  put_f32(SET + PCS_FOV, 45.0f);
  put_f32(SET + PCS_PREV_FOV, 45.0f);
  put_f32(SET + PCS_ASPECT, 4.0f / 3.0f);
  put_f32(SET + PCS_VIEW_DISTANCE, 1024.0f);
  put_u32(SET + PCS_PRIMARY_INDEX, 0xffffffffu);
  put_f32(SET + PCS_HOLD_TIME, 2.0f);
  for (u32 i = 0; i < PCS_TARGET_SLOTS; ++i) {
    put_u32(SET + PCS_TARGET_LEAVING + 4 * i, 2);
    put_u32(SET + PCS_TARGET_KIND + 4 * i, 1);
    put_f32(SET + PCS_TARGET_RATE + 4 * i, 1.0f);
  }
}

}  // namespace paths_test
