// The state-class tests' object: the handler fixture's runner and LargeObject, its input record
// (the stick's tilt and its pair, straight ahead to start with), the controller set's camera
// looking along -y, and a model instance whose one channel plays a sequence at a frame.
#pragma once
#include <cmath>

#include "guest/controlled_objects/controlled_objects.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "tests/guest/state_handlers/handler_fixture.h"

namespace sc1_test {

using namespace sh_test;
using namespace guest::state_classes_1;
using test::Vec4;

constexpr u32 OBJSLOT_ENTRY0 = 0x3997d0;  // the camera director's object table
constexpr u32 CAMSET = 0x5c0000, INSTANCE = 0x5c8000, MIXER = 0x5c8400, SLOTS = 0x5c8500;
constexpr u32 LAYER = 0x5c8600, ENABLES = 0x5c8700, RESOURCE = 0x5c9000;
constexpr f32 K = 57.29578f;

class ClassTest : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    put_u8(o.o + LOBJ_INPUT + guest::PIR_INPUT_ENABLED, 1);
    stick(0, 1);  // straight ahead: angle 0
    put_u32(OBJSLOT_ENTRY0, CAMSET);
    put_vec4(CAMSET + guest::CAMERA_VIEW + 16, {0, -1, 0, 0});  // heading 0
    put_u32(STATE + STATE_DATA_BYTES, 0);
    for (u32 slot : {LOBJ_OP_NOTIFICATION, LOBJ_OP_TAKE_LINKED}) {  // recorded like the others
      put_u32(VT_LOBJ + slot, op(slot));
      stub(op(slot));
    }
  }
  // A heading d whose degrees come out exactly as `deg` (d x 57.29578 rounds to it).
  static f32 heading_for(f32 deg) {
    f32 d = deg / K;
    for (int i = 0; i < 64 && d * K != deg; ++i) d = std::nextafter(d, d * K < deg ? 10.0f : -10.0f);
    EXPECT_EQ(d * K, deg);
    return d;
  }
  // The object's model plays `seq` at `frame`; every sequence of its resource is `length` long.
  void playing(s32 seq, s32 frame, u32 length = 1000) {
    put_u32(o.model + guest::MO_INSTANCE, INSTANCE);
    put_u32(INSTANCE + guest::MINST_MIXER, MIXER);
    put_u32(MIXER + guest::MIX_CHANNELS, 1);
    put_u32(MIXER + guest::MIX_SLOTS, SLOTS);
    put_u32(MIXER + guest::MIX_ENABLES, ENABLES);
    put_u32(SLOTS + guest::SLOT_LAYER_A, LAYER);
    put_u32(LAYER + guest::CHOBJ_INDEX, 0);
    put_u8(ENABLES, 1);
    put_u32(LAYER + guest::LAYER_ANIM, u32(seq));
    put_u32(LAYER + guest::LAYER_FRAME, u32(frame));
    put_u32(INSTANCE + guest::MINST_RESOURCE, RESOURCE);
    put_u16(RESOURCE + guest::ANIM_RES_ENTRIES, 400);
    put_u16(RESOURCE + guest::ANIM_RES_SETS, 1);
    put_u32(RESOURCE + guest::ANIM_RES_ENTRY_TABLE, 0x40);
    put_u32(RESOURCE + 0x40, 0x800);  // every entry falls back to entry 0
    put_u32(RESOURCE + 0x800 + guest::ANIM_ENTRY_LENGTH, length);
  }
  s32 seq() { return s32(get_u32(P + PARAMS_FIRST)); }
  Vec4 velocity() { return get_vec4(o.o + LOBJ_VELOCITY); }
  // The stick's tilt, and its pair, in the object's input record.
  void tilt(f32 m) { put_f32(o.o + LOBJ_INPUT + guest::PIR_STICK1_MAG, m); }
  void stick(f32 x, f32 y) {
    put_f32(o.o + LOBJ_INPUT + guest::PIR_STICK1_X, x);
    put_f32(o.o + LOBJ_INPUT + guest::PIR_STICK1_Y, y);
  }
};

}  // namespace sc1_test
