// What the state-handler classes share: the runner's object and the current state's parameter
// record, the object's clip start, and the reading of a parameter record from its state's data.
#pragma once
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/system/system.h"

namespace guest::handlers {

using namespace state_handlers;

inline u32 object_of(u32 runner) { return mem_load32(runner + RUNNER_OWNER); }
// The entry of the runner's per-state array for its current state: the parameter record of a
// sub-runner's state, the flag entry of a main runner's.
inline u32 params_of(u32 runner) {
  const s32 position = s32(mem_load32(mem_load32(runner + RUNNER_CURRENT) + STATE_POSITION));
  return mem_load32(mem_load32(runner + RUNNER_ENTRIES) + u32(position) * 4);
}

// The object's operation `slot` (table at +24) with the object in a0, and its event operation.
template <typename R = void, typename... A>
R lobj_op(GuestContext& c, u32 object, u32 slot, A... args) {
  return ps2_invoke<R>(c, cxx_vslot(object, slot, LOBJ_VTABLE), object, args...);
}
inline void lobj_event(GuestContext& c, u32 object, u32 code) {
  lobj_op(c, object, LOBJ_OP_EVENT, code);
}

// The object's clip start (operation +124): animation, integer argument, flag, rate.
inline void clip_start(GuestContext& c, u32 object, u32 anim, u32 arg, u32 flag, f32 rate) {
  ps2_invoke<void>(c, cxx_vslot(object, LOBJ_OP_CLIP_START, LOBJ_VTABLE), object, anim, arg, 0u,
                   flag, u32(-1), 0u, rate);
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
inline void params_reset(u32 params) {
  mem_store32(params + PARAMS_FLAGS, 0);
  mem_store32(params + PARAMS_FIRST, u32(-1));
}

}  // namespace guest::handlers
