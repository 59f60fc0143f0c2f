#include "tests/guest/state_handlers/sh_fixture.h"

#include <cmath>
#include <memory>

#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st21.h"
#include "guest/script_types_5/st12.h"
#include "guest/system/system.h"

namespace sh_test {
namespace {

// The slots of the object and model tables that get stand-ins.
constexpr u32 OBJ_SLOTS[] = {12,  32,  44,  52,  56,  72,  108, 112, 116, 120, 124, 140,
                             160, 168, 196, 212, 216, 220, 224, 232, 260, 264, 304, 424};
constexpr u32 MODEL_SLOTS[] = {32, 40, 48, 52, 64, 68};
// Class descriptors and their parents (ScriptableObject under GameObject under the root).
constexpr std::pair<u32, u32> DESCRIPTORS[] = {
    {0x3826f8, 0},        {0x382660, 0x3826f8}, {0x382710, 0x382660},
    {CLASS_LARGE_OBJECT, 0x382710}, {CLASS_CONTROLLED_OBJECT, CLASS_LARGE_OBJECT},
    {CLASS_SCRIPT_TYPE_BASE1, 0x382710}, {CLASS_SCRIPT_TYPE17, 0x382710},
    {CLASS_PUSH_OBJECT, 0x382710}, {CLASS_LIFT_BODY, 0x382710},
    // The kinds some states read the words of, the order, the group and the path objects.
    {guest::ST06_CLASS, CLASS_CONTROLLED_OBJECT}, {guest::ST12_CLASS, CLASS_LARGE_OBJECT},
    {ST16_DESCRIPTOR, 0x382710}, {guest::ST21_CLASS, 0x382710},
    {guest::ST39_CLASS, 0x382710}, {guest::ST40_CLASS, guest::ST39_CLASS},
};

}  // namespace

void StateHandlerTest::SetUp() {
  GuestTest::SetUp();
  // A test may run SetUp again for a fresh world: the fixture's own answers start over too.
  log.clear();
  placed.clear();
  messages.clear();
  gravity = 10.0f;
  air_veto = 0;
  takes_pushes = 1;
  input_heading = 0.0f;
  reset_world();
  // The word at + 4 of a descriptor is its parent, and 0 ends the chain: CLASS_PUSH_OBJECT leads
  // to 0x382710, 0x382660, 0x3826f8 and then 0.
  for (auto [d, parent] : DESCRIPTORS) put_u32(d + 4, parent);
  for (u32 slot : OBJ_SLOTS) put_u32(VT_LOBJ + slot, op(slot));
  for (u32 slot : MODEL_SLOTS) put_u32(VT_MODEL + slot, model_op(slot));
  for (u32 slot : OBJ_SLOTS) stub(op(slot));
  // Registered after the loop, this replaces the slot's plain stub. It reads the field at the time
  // of the call, so a test may change takes_pushes after SetUp.
  stub_with(op(72), [this](GuestContext& c) { reg_set_u32(c, R_V0, takes_pushes); });
  stub_with(op(108), [this](GuestContext& c) { c.fpr[0].f = input_heading; });
  stub_with(op(232), [this](GuestContext& c) { reg_set_u32(c, R_V0, takes_pushes); });
  stub_with(op(260), [this](GuestContext& c) { c.fpr[0].f = gravity; });
  stub_with(op(424), [this](GuestContext& c) { reg_set_u32(c, R_V0, air_veto); });
  stub(model_op(32));
  stub(model_op(48));
  stub(model_op(52));
  stub(model_op(64));
  stub(model_op(68));
  stub_with(model_op(40), [this](GuestContext& c) { placed.push_back(get_vec4(reg_u32(c, R_A1))); });
  // The coefficients of the VU0 sine and cosine (game data): the reduction rounds u / (2 pi)
  // with 1.5 * 2^23, folds it to |r| - 0.25 and evaluates the sine by its Taylor terms.
  constexpr u32 SINCOS_TABLE = 0x3732f0;
  const double tau = 6.283185307179586;
  // The signs are those of a negated sine, because cos(2 pi r) = -sin(2 pi (|r| - 0.25)). For r =
  // 0 that is -sin(-pi / 2) = 1. The divisors are 3!, 5! and 7!, and 9! follows in the next
  // vector.
  put_vec4(SINCOS_TABLE, {f32(-tau), f32(tau * tau * tau / 6), f32(-std::pow(tau, 5) / 120),
                          f32(std::pow(tau, 7) / 5040)});
  put_vec4(SINCOS_TABLE + 16, {f32(-std::pow(tau, 9) / 362880), 1.5707964f, f32(1 / tau),
                               std::ldexp(1.0f, -30)});
  // 1.5 * 2^53 times the 2^-30 above is 1.5 * 2^23, the rounding constant. Floats of that size are
  // 1 apart, so a sum with it cannot keep a fraction.
  put_vec4(SINCOS_TABLE + 32, {std::ldexp(1.5f, 53), std::ldexp(1.5f, 53), 0, 0});
  put_vec4(SINCOS_TABLE + 48, {0.25f, 0.25f, 0, 0});
  // The free word lies 16 bytes below the arena and is written before the arena is set. 0x100000
  // bytes from 0x700000 end at 0x800000, below SCRIPT_IMAGE.
  put_u32(HEAP_ARENA_FREE, 0x100000);
  guest::heap_set_arena(ctx, HEAP_ARENA, HEAP_ARENA_FREE);
}

void StateHandlerTest::stub_with(u32 address, std::function<void(GuestContext&)> fn) {
  // The arguments are logged before fn runs, since fn may overwrite registers. a[0] to a[3] come
  // from a0 to a3 and a[4] to a[7] from t0 to t3, whether or not the operation uses them.
  on_call(address, [this, address, fn](GuestContext& c) {
    Call call;
    call.address = address;
    for (u32 i = 0; i < 8; ++i) call.a[i] = reg_u32(c, i < 4 ? R_A0 + i : R_T0 + i - 4);
    for (u32 i = 0; i < 4; ++i) call.f[i] = c.fpr[12 + i].f;
    log.push_back(call);
    fn(c);
  });
}

std::vector<Call> StateHandlerTest::calls(u32 address) const {
  std::vector<Call> out;
  for (const Call& c : log)
    if (c.address == address) out.push_back(c);
  return out;
}

Call StateHandlerTest::last(u32 address) const {
  const std::vector<Call> all = calls(address);
  // A missing call fails the test without ending it; the empty Call returned then keeps back() off
  // an empty vector.
  EXPECT_FALSE(all.empty()) << std::hex << address;
  return all.empty() ? Call{} : all.back();
}

Obj StateHandlerTest::large_object(u32 i, u32 descriptor) {
  Obj r;
  // The model, the definition and the component areas all fit in the object's 0x4000 bytes. Object
  // 64 would start at 0x700000, where the heap arena lies.
  r.o = OBJ_BASE + OBJ_STRIDE * i;
  r.model = r.o + 0x3000;
  r.def = r.o + 0x3800;
  put_u32(r.o + 8, descriptor);
  put_u32(r.o + LOBJ_VTABLE, VT_LOBJ);
  put_u32(r.o + 196, SCRIPT_INSTANCE + 0x40 * i);
  put_u32(r.o + LOBJ_MODEL, r.model);
  put_u32(r.o + LOBJ_DEF, r.def);
  put_u8(r.o + LOBJ_FLAGS495, F495_COLLIDE);
  put_u8(r.o + LOBJ_FLAGS494, F494_AIRBORNE);
  put_u32(r.model, VT_MODEL);
  put_u32(r.model + MODEL_HEADING_RECORD, r.o);
  put_f32(r.def + LDEF_RADIUS, 1.0f);
  put_f32(r.def + LDEF_COLL_RADIUS, 0.5f);
  put_f32(r.def + LDEF_HEIGHT, 2.0f);
  put_f32(r.def + LDEF_MASS, 1.0f);
  put_vec4(r.o + 48, {1, 0, 0, 0});
  put_vec4(r.o + 64, {0, 1, 0, 0});
  put_vec4(r.o + 80, {0, 0, 1, 0});
  put_vec4(r.o + 96, {0, 0, 0, 1});
  put_vec4(r.model + MODEL_POSITION, {0, 0, 0, 1});
  return r;
}

void StateHandlerTest::set_model_position(const Obj& o, test::Vec4 p) {
  // The position is kept in the model, in the object's position field and in the last row of its
  // matrix; all three are written so that handlers agree whichever they read.
  put_vec4(o.model + MODEL_POSITION, p);
  put_vec4(o.o + LOBJ_POSITION, p);
  put_vec4(o.o + 96, p);
}

u32 StateHandlerTest::add_component(u32 object, u32 key) {
  // The node's place follows from its key: key 12 lies at object + 0x3d80, and keys above 31 would
  // run into the next object. The node becomes the new head of the list at + 160, so adding a key
  // again while its node is the head would link the node to itself.
  const u32 node = object + 0x3c00 + 0x20 * key;
  put_u32(node + 0, get_u32(object + 160));
  put_u32(node + 20, key);
  put_u32(object + 160, node);
  return node;
}

void StateHandlerTest::record_messages(u32 bytes) {
  // Takes the place of the plain stub of operation 32. The words are copied during the call, as
  // the sender may reuse the message's memory afterwards; the call is still logged.
  stub_with(op(32), [this, bytes](GuestContext& c) {
    std::vector<u32> words;
    for (u32 i = 0; i < bytes; i += 4) words.push_back(get_u32(reg_u32(c, R_A1) + i));
    messages.push_back(words);
  });
}

std::vector<u32> StateHandlerTest::events(u32 object) const {
  std::vector<u32> out;
  for (const Call& c : calls(op(216)))
    if (c.a[0] == object) out.push_back(c.a[1]);
  return out;
}

void StateHandlerTest::registry_slot(u32 i, u32 object, u8 active) {
  // Slots are 16 bytes apart, so slot 2 is at 0x3ac9d0. The count of active objects is a separate
  // word, which registry_active_count sets.
  const u32 slot = 0x3ac9b0 + 16 * i;
  put_u32(slot + 0, i);
  put_u32(slot + 4, object);
  put_u8(slot + 12, active);
}

void StateHandlerTest::component_code(u32 object, u32 code) {
  u32 component = get_u32(object + LOBJ_CONTROLLER);
  // A controller the object already has is kept. A new one goes to object + 0x3b00 with its state
  // at + 0x3b80, below the component nodes at + 0x3c00.
  if (component == 0) put_u32(object + LOBJ_CONTROLLER, component = object + 0x3b00);
  put_u32(component + 52, component + 0x80);  // the component's current state
  put_u32(component + 0x80 + STATE_KIND, code);
}

void StateHandlerTest::reset_world() {
  world.reset();
  // The sides differ, 2000 by 2003, to keep the origin off the diagonal the two triangles share:
  // at x = 0 the diagonal is at y = 1.5, so the origin lies within the first triangle.
  floor_tri = world.quad(FLOOR_ITEM, {-1000, -1000, 0, 1}, {2000, 0, 0, 0}, {0, 2003, 0, 0});
}

void StateHandlerTest::floor(f32 z) {
  // The corners repeat those of reset_world in the same order, so the floor keeps facing up; 1003
  // is -1000 + 2003. The second triangle's record follows 64 bytes after the first.
  world.move(floor_tri, {-1000, -1000, z, 1}, {1000, -1000, z, 1}, {1000, 1003, z, 1});
  world.move(floor_tri + 64, {-1000, -1000, z, 1}, {1000, 1003, z, 1}, {-1000, 1003, z, 1});
}

u32 StateHandlerTest::wall(test::Vec4 point, test::Vec4 normal, u16 flags) {
  // Two edges across the normal, in the order that makes the square face it.
  test::Vec4 e1{}, e2{};
  const int axis = normal[0] != 0 ? 0 : normal[1] != 0 ? 1 : 2;
  // Taken in cyclic order, the u and v axes have a cross product along the positive normal axis;
  // the negative sign of e2 below turns it round for a negative normal.
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  e1[u] = 40.0f;
  e2[v] = normal[axis] > 0 ? 40.0f : -40.0f;
  // The point off the diagonal the two triangles share.
  test::Vec4 corner = point;
  // For the point (5, 0, 0) and the normal (1, 0, 0) the corner is (5, -12, -20), so the wall
  // spans y from -12 to 28 and z from -20 to 20.
  corner[u] -= e1[u] * 0.3f;
  corner[v] -= e2[v] / 2;
  return world.quad(WALL_ITEM, corner, e1, e2, flags);
}

void StateHandlerTest::scanned(std::initializer_list<u32> objects) {
  // The body gets the position the object has now; an object should be placed before it is given
  // here.
  for (u32 o : objects) world.scanned(o, get_vec4(o + LOBJ_POSITION));
}

void StateHandlerTest::script_args(std::initializer_list<u32> cells) {
  constexpr u32 FRAME = 0x5f8000;
  put_u32(0x5224f8, FRAME);  // the value stack's frame register
  put_u32(0x399e8c, u32(cells.size()));  // cells the running native has not popped
  // The first cell has the lowest address: two cells lie at 0x5f7ff8 and 0x5f7ffc. The next cell
  // to pop is thus always four bytes times the remaining count below the frame.
  u32 at = FRAME - 4 * u32(cells.size());
  for (u32 cell : cells) put_u32(at, cell), at += 4;
}

void StateHandlerTest::state_data(u32 state, u32 at, std::initializer_list<u32> words) {
  put_words(at, words);
  put_u32(state + STATE_DATA, at);
  put_u32(state + STATE_DATA_BYTES, u32(words.size() * 4));
}

test::ScriptImage StateHandlerTest::counting_script(
    u32 object, const std::vector<std::pair<std::string, u32>>& functions, s32 args) {
  using test::Op;
  test::script_plant_handlers();
  test::script_plant_value_forms();
  test::ScriptClassDesc cls;
  cls.name = "Thing";
  cls.native_name = "NThing";
  std::vector<test::ScriptFunctionDesc> state;
  // g is a byte offset from the image's base, as script_global reads it, so functions counted
  // separately need offsets at least 4 apart.
  for (const auto& [name, g] : functions)
    state.push_back({name, test::ScriptCode()
                               .op(Op::LOAD, s32(g), test::GLOBAL)
                               .op(Op::INC)
                               .op(Op::STORE, s32(g), test::GLOBAL)
                               .ret(1 + args, 0)});
  cls.states.push_back(state);
  test::ScriptImageDesc desc;
  desc.classes.push_back(cls);
  desc.globals = 64;
  test::ScriptInstanceDesc self;
  self.name = "self";
  self.members = {0, 0, 0, 0};
  desc.instances.push_back(self);
  const test::ScriptImage img = test::write_script_image(SCRIPT_IMAGE, desc);
  EXPECT_NE(guest::script_load_image(ctx, SCRIPT_IMAGE), 0u);
  // Links the object to its instance; the instance's own word for its native object is not written
  // here.
  put_u32(object + guest::SCRIPTABLE_INSTANCE, img.instances[0]);
  return img;
}

}  // namespace sh_test
