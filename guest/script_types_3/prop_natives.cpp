// The animated props' natives (init from three script ints, the animation request, the wait for
// its end and the busy byte) and their binders, which register each class's 13 methods through
// the game's member constants.
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/prop_types.h"

namespace guest {

namespace {

// Three script ints: key 1, key 2, collision kind.
void prop_pop_init(GuestContext& c, u32 frame) {
  for (u32 i = 0; i < 3; ++i) script_pop_int(c, frame + 4 * i);
}

// Animation, transition, mode (its low byte, sign-extended), rate and flag, then the request.
void prop_pop_play(GuestContext& c, u32 object,
                   void (*play)(GuestContext&, u32, s32, s32, s8, u8, s32, f32)) {
  GuestFrame frame(c, 32);
  script_pop_int(c, frame.at(0));
  script_pop_int(c, frame.at(4));
  script_pop_int(c, frame.at(8));
  script_pop_float(c, frame.at(12));
  script_pop_bool(c, frame.at(16));
  play(c, object, s32(mem_load32(frame.at(0))), s32(mem_load32(frame.at(4))),
       s8(mem_load8(frame.at(8))), mem_load8(frame.at(16)), -1, mem_loadf(frame.at(12)));
}

}  // namespace

void st37_native_init(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  prop_pop_init(c, frame.at(0));
  stb1_op(c, object, PROP_OP_INIT_HOOK);
  st37_init(c, object, s32(mem_load32(frame.at(0))), s32(mem_load32(frame.at(4))),
            s32(mem_load32(frame.at(8))));
}
GUEST_FUNCTION(st37_native_init, 0x18e6b0)

void st37_native_play_anim(GuestContext& c, u32 object) { prop_pop_play(c, object, st37_play_anim); }
GUEST_FUNCTION(st37_native_play_anim, 0x18e710)

// Also the world prop's wait and busy natives: the same offsets of their own objects.
void st37_native_wait_anim(GuestContext&, u32 object) { mem_store8(object + ST37_WAITING, 1); }
GUEST_FUNCTION(st37_native_wait_anim, 0x18e780, 0x196ac0)

void st37_native_anim_busy(GuestContext& c, u32 object) {
  script_push_bool(c, mem_load8(object + ST37_BUSY));
}
GUEST_FUNCTION(st37_native_anim_busy, 0x18e790, 0x196ad0)

void st37_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST37_INVOKERS, ST37_MEMBERS, ST37_CLASS_NAME, ST37_METHOD_NAMES, 13);
}
GUEST_FUNCTION(st37_bind_natives, 0x18e7a0)

void st36_native_init(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  prop_pop_init(c, frame.at(0));
  stb1_op(c, object, PROP_OP_INIT_HOOK);
  stb1_init(c, object, s32(mem_load32(frame.at(0))), s32(mem_load32(frame.at(4))),
            s32(mem_load32(frame.at(8))));
}
GUEST_FUNCTION(st36_native_init, 0x18fa90)

void st36_native_play_anim(GuestContext& c, u32 object) { prop_pop_play(c, object, st36_play_anim); }
GUEST_FUNCTION(st36_native_play_anim, 0x18faf0)

void st36_native_wait_anim(GuestContext&, u32 object) { mem_store8(object + ST36_WAITING, 1); }
GUEST_FUNCTION(st36_native_wait_anim, 0x18fb60)

void st36_native_anim_busy(GuestContext& c, u32 object) {
  script_push_bool(c, mem_load8(object + ST36_BUSY));
}
GUEST_FUNCTION(st36_native_anim_busy, 0x18fb70)

void st36_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST36_INVOKERS, ST36_MEMBERS, ST36_CLASS_NAME, ST36_METHOD_NAMES, 13);
}
GUEST_FUNCTION(st36_bind_natives, 0x18fb80)

}  // namespace guest
