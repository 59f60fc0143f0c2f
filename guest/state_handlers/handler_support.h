// What the state-handler classes share: the runner's object and the current state's parameter
// record, the object's clip start, and the reading of a parameter record from its state's data.
#pragma once
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/lobj_definition.h"
#include "guest/large_object/lobj_behaviour.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest::handlers {

using namespace state_handlers;

inline u32 object_of(u32 runner) { return mem_load32(runner + RUNNER_OWNER); }
// The entry of the runner's per-state array for its current state: the parameter record of a
// sub-runner's state, the flag entry of a main runner's. 0 when there is none: no current state,
// no array (the heap had no room for it), a position of the state's record outside the
// definition's states, or an entry the heap could not give.
inline u32 params_of(u32 runner) {
  const u32 state = mem_load32(runner + RUNNER_CURRENT);
  const u32 entries = mem_load32(runner + RUNNER_ENTRIES);
  const u32 def = mem_load32(runner + RUNNER_DEF);
  if (state == 0 || entries == 0 || def == 0) return 0;
  const s32 position = s32(mem_load32(state + STATE_POSITION));
  if (position < 0 || position >= s32(mem_load32(def + DEF_STATE_COUNT))) return 0;
  return mem_load32(entries + u32(position) * 4);
}
// The current state's data object for a state operation; without one (params_of's 0) the
// operation does nothing that needs it, with one line.
inline u32 state_data(u32 runner) {
  const u32 d = params_of(runner);
  if (d == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[fsm] runner %08x: its current state has no data object: the state does "
                 "nothing\n", runner);
  }
  return d;
}
// Whether the runner's object is of the class the state's operations read (their fields lie
// past the words of a plain large object); another class's object is none, with one line.
inline bool state_object_is(GuestContext& c, u32 o, u32 descriptor, const char* state) {
  if (o != 0 && obj_is_kind_of(c, o, descriptor)) return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[fsm] %s: the object at %08x is not of class %08x: the state does nothing\n",
               state, o, descriptor);
  return false;
}

// The object's operation `slot` (table at +24) with the object in a0, and its event operation.
template <typename R = void, typename... A>
R lobj_op(GuestContext& c, u32 object, u32 slot, A... args) {
  return obj_vcall<R>(c, object, slot, args...);
}
inline void lobj_event(GuestContext& c, u32 object, u32 code) {
  lobj_op(c, object, LOBJ_OP_EVENT, code);
}

// The object's clip start (operation +124): animation, integer argument, flag, rate (a3 is 0
// but for one caller).
inline void clip_start(GuestContext& c, u32 object, u32 anim, u32 arg, u32 flag, f32 rate,
                       u32 a3 = 0) {
  obj_vcall<void>(c, object, LOBJ_OP_CLIP_START, anim, arg, a3, flag, u32(-1), 0u, rate);
}
// A clip's integer argument kept as a float: truncated, saturating.
inline u32 clip_arg(u32 field) { return u32(fpu_cvt_w(mem_loadf(field))); }

constexpr f32 NO_EFFECT_FLOAT = -1.0f;  // the float argument of an effect's handle

// The controlling input of an object: the input block of the last object of its controlling
// chain, or its own.
inline u32 input_source(GuestContext& c, u32 o) {
  const u32 link = mem_load32(o + LOBJ_CONTROLLING);
  return link == 0 ? o + LOBJ_INPUT : objkind_chain_last(c, link);
}
// The input's x, y and z written at the three addresses (zeros first).
inline void read_input(GuestContext& c, u32 o, u32 x, u32 y, u32 z) {
  for (u32 a : {x, y, z}) mem_storef(a, 0.0f);
  cobj_get_input_vec3(c, input_source(c, o), x, y, z);
}
// The input's stick pair written at the two addresses (zeros first).
inline void read_stick(GuestContext& c, u32 o, u32 x, u32 y) {
  for (u32 a : {x, y}) mem_storef(a, 0.0f);
  cobj_get_input_vec2(c, input_source(c, o), x, y);
}

// The model object's operation +68 with 1.0 (a missing model object is passed over).
inline void model_op68(GuestContext& c, u32 model) {
  if (model != 0) mo_vcall(c, model, MODEL_OP_68, 1.0f);
}

// Bit 0 of +489 mirrored into bit 2 of +1732; while set, the four parts' words +148 cleared.
inline void couple_flags(GuestContext& c, u32 o) {
  const u32 word = mem_load32(o + LOBJ_FLAGS1732);
  if ((mem_load8(o + LOBJ_FLAGS489) & F489_COUPLED) == 0) {
    mem_store32(o + LOBJ_FLAGS1732, word & ~F1732_COUPLED);
    return;
  }
  lobj_parts_clear148(c, o + LOBJ_PARTS);
  mem_store32(o + LOBJ_FLAGS1732, mem_load32(o + LOBJ_FLAGS1732) | F1732_COUPLED);
}

// The reading of a parameter record: a StreamCursor over the state's data on the stack; a read
// after one that failed reads nothing, so the fields after it keep what they held.
class ParamStream {
 public:
  ParamStream(GuestContext& c, u32 state)
      : c_(c), state_(state), frame_(c, 16), pointer_(frame_.at(0)), left_(frame_.at(4)) {
    mem_store32(pointer_, mem_load32(state + STATE_DATA));
    mem_store32(left_, mem_load32(state + STATE_DATA_BYTES));
  }
  bool word(u32 dst) { return read(stream_read_u32, dst); }
  bool real(u32 dst) { return read(stream_read_f32, dst); }
  bool flag(u32 dst) { return read(stream_read_bool, dst); }
  // A text with its NUL into `capacity` bytes at dst.
  bool text(u32 dst, s32 capacity) {
    ok_ = ok_ && stream_read_string(c_, state_, pointer_, left_, dst, capacity) != 0;
    return ok_;
  }
  // The last read's result: 1 when every field was read.
  u32 result() const { return ok_ ? 1 : 0; }

 private:
  bool read(u32 (*reader)(GuestContext&, u32, u32, u32, u32), u32 dst) {
    ok_ = ok_ && reader(c_, state_, pointer_, left_, dst) != 0;
    return ok_;
  }
  GuestContext& c_;
  u32 state_;
  GuestFrame frame_;
  u32 pointer_, left_;  // the cursor's two words (fixed: later frames move sp)
  bool ok_ = true;
};

// The start of every reader: flags word 0, first field -1.
// Sends `to` (through its operation +32) the code-3 ObjMessage built at msg: a reference to
// `to`, the name key of the text at `name`, and `sender` linked.
void send_code3_message(GuestContext& c, u32 msg, u32 to, u32 sender, u32 name);

inline void params_reset(u32 params) {
  mem_store32(params + PARAMS_FLAGS, 0);
  mem_store32(params + PARAMS_FIRST, u32(-1));
}

}  // namespace guest::handlers
