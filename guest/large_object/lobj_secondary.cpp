// The large object's secondary update: its parts record's step, the queued pair requests (one
// pair at most per frame), the script flags handed over once, the component's step and the input
// reset the state runner asks for. Also the model set-up from a keyed table, the moving code and
// the heading of a pad direction relative to the camera, whose own heading is kept while the
// input stays steady.
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_behaviour.h"
#include "guest/large_object/lobj_secondary_private.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/state_handlers/state_handlers.h"
#include "runtime/host/diag.h"

namespace guest {
namespace losec {

constexpr u32 EVENT_PAIR_FORMED = 162;
constexpr f32 FLAG_A_RADIUS = 20.0f, FLAG_A_HEIGHT = 5.0f;
// Keys of the model set-up table: the seven words, the register and stack values, its named part.
constexpr s32 SETUP_WORDS_KEY = 8500, SETUP_WORD_COUNT = 7, SETUP_PART_KEY = 8600;
constexpr s32 SETUP_REGISTER_KEYS[7] = {1, 0, 2, 3, 20, 21, 22};
constexpr s32 SETUP_STACK_KEYS[8] = {23, 150, 151, 152, 153, 154, 155, 156};

// The pair the first request that succeeds forms: event 162, then the events of the object's own
// record of that pair.
void pair_events(GuestContext& c, u32 o) {
  raise(c, o, EVENT_PAIR_FORMED);
  const u32 model = mem_load32(o + LO_MODEL);  // 0: the heap gave none, no record
  const u32 record = model != 0 ? mem_load32(model + PLINK_RECORD) : 0;
  for (s32 j = 0; record != 0 && j < s32(mem_load32(record + PAIRREC_EVENT_COUNT)); ++j) {
    raise(c, o, mem_load32(record + PAIRREC_EVENTS + 4 * u32(j)));
    guest_back_edge(c, 0x178610);
  }
}

void pair_queue(GuestContext& c, u32 o) {
  for (s32 i = 0; i < s32(mem_load32(o + LO_PAIR_COUNT)); ++i) {
    guest_back_edge(c, 0x178610);
    if (target(c, o) == 0 || !is_large(c, target(c, o))) continue;
    const u32 request = mem_load32(o + LOSEC_PAIR_REQUESTS + 4 * u32(i));
    if (obj_vcall<u32>(c, o, LOSEC_PAIR_SLOT, target(c, o), request) == 0) continue;
    pair_events(c, o);
    break;
  }
  mem_store32(o + LO_PAIR_COUNT, 0);
}

// Once past the tolerances the cache is refreshed; within them it is kept only where the camera
// allows it, the previous state of the bit otherwise.
bool within(u32 o, f32 w, f32 heading) {
  const f32 dw = std::fabs(fpu_sub(w, mem_loadf(o + LOSEC_CAMERA_W)));
  const f32 dh = std::fabs(fpu_sub(heading, mem_loadf(o + LOSEC_CAMERA_INPUT)));
  return dw <= mem_loadf(LOSEC_CAMERA_W_TOLERANCE) &&
         dh <= fpu_mul(f32_from_bits(0x3c8efa35), mem_loadf(LOSEC_CAMERA_ANGLE_TOLERANCE));
}

f32 wrap(f32 a) {
  if (a >= MATH_PI) a = fpu_sub(a, MATH_TWO_PI);
  if (a <= -MATH_PI) a = fpu_add(a, MATH_TWO_PI);
  return a;
}

// The behaviour's condition flags are set for the frame before its update: the object's own
// operation in the slot where the large object's table holds their clearing (a player character
// hands over its items' flags there).
void condition_flags(GuestContext& c, u32 o) {
  const u32 op = cxx_vslot_holding(o, LO_VTABLE_ADDRESS, LOSEC_CLEAR_BLOCK_ENTRY, LO_VTABLE);
  if (op != 0) {
    ps2_invoke<void>(c, op, o);
    return;
  }
  static host::DiagLimit limit(1);
  if (limit.take())
    host::diag("[lobj] table 0x%08x holds no clearing of the condition flags: they stay as they were\n",
               LO_VTABLE_ADDRESS);
}

}  // namespace losec

void lobj_secondary_update(GuestContext& c, u32 o, f32 dt) {
  if (!losec::has_bits(o, LO_F495, LOSEC_F495_UPDATED) || losec::has_bits(o, LO_F488, LO_F488_SUSPENDED)) return;
  lobj_behaviours_update(c, o + LO_PARTS, dt);
  losec::pair_queue(c, o);
  lobj_script_flags_flush(c, o);
  const u32 component = mem_load32(o + LO_COMPONENT);
  if (component != 0 && losec::has_bits(o, LO_F488, LOSEC_F488_STEP_COMPONENT)) {
    losec::condition_flags(c, o);
    bctl_update(c, component, dt);
  }
  const u32 runner = mem_load32(o + LO_RUNNER);
  if (runner == 0 || cxx_vcall<u32>(c, runner, LOSEC_RUNNER_INPUT_SLOT) != 1) return;
  const u32 holders = mem_load32(o + LO_INPUT_HOLDERS);
  if (registry_is_kind_of_36f088(c, o) == 0 && holders == 0) return;
  const u32 holder = holders != 0 ? objkind_chain_last(c, holders) : o + LO_PARAMS;
  cobj_input_clear_latches(c, holder, 1u);
}
GUEST_FUNCTION(lobj_secondary_update, 0x178610)

void lobj_script_flags_flush(GuestContext& c, u32 o) {
  const u32 fresh = mem_load32(o + LO_SCRIPT_FLAGS_REQ) & ~mem_load32(o + LO_SCRIPT_FLAGS_DONE);
  mem_store32(o + LO_SCRIPT_FLAGS_REQ, fresh);
  if (fresh == 0) return;
  const u32 second = mem_load32(o + LO_RELATED_B);
  const u32 part = losec::script_part(mem_load32(o + LO_COMPONENT));
  if ((fresh & LOSEC_SCRIPT_FLAG_A) != 0) {
    script_call(c, losec::instance_of(o), LOSEC_FLAG_A_FUNCTION);
    if (second != 0) script_call(c, losec::instance_of(second), LOSEC_FLAG_A_FUNCTION);
    if (part != 0) losec::script_event(c, part, LOSEC_FLAG_A_EVENT);
    objkind_table_lookup_apply(c, o, LOSEC_FLAG_A_KEY, 0, 0, 0, losec::FLAG_A_RADIUS, losec::FLAG_A_HEIGHT);
    if (losec::target(c, o) != 0 && losec::is_large(c, losec::target(c, o)))
      lobj_request_cue_against(c, o, losec::target(c, o));
  }
  if ((mem_load32(o + LO_SCRIPT_FLAGS_REQ) & LOSEC_SCRIPT_FLAG_B) != 0) {
    if (second != 0) script_call(c, losec::instance_of(second), LOSEC_FLAG_B_FUNCTION);
    if (part != 0) losec::script_event(c, part, LOSEC_FLAG_B_EVENT);
  }
  mem_store32(o + LO_SCRIPT_FLAGS_DONE, mem_load32(o + LO_SCRIPT_FLAGS_DONE) | mem_load32(o + LO_SCRIPT_FLAGS_REQ));
  mem_store32(o + LO_SCRIPT_FLAGS_REQ, 0);
}
GUEST_FUNCTION(lobj_script_flags_flush, 0x178940)

// An object the heap gave no model object sets nothing up but keeps the table.
void lobj_model_setup(GuestContext& c, u32 o, u32 table) {
  using namespace losec;
  const u32 model = mem_load32(o + LO_MODEL);
  if (model == 0) {
    mem_store32(o + LO_MODEL_TABLE, table);
    return;
  }
  auto v = [&](s32 key) { return table16_find(c, table, key); };
  // Twelve stack arguments in 8-byte slots, then the seven words whose address is one of them.
  GuestFrame frame(c, 128);
  const u32 words = frame.at(96);
  u32 present = 0;
  for (s32 k = 0; k < SETUP_WORD_COUNT; ++k) {
    const u32 w = v(SETUP_WORDS_KEY + k);
    mem_store32(words + 4 * u32(k), w);
    present += w != 0 ? 1 : 0;
  }
  u32 regs[7];
  for (u32 k = 0; k < 7; ++k) regs[k] = v(SETUP_REGISTER_KEYS[k]);
  u32 slot = 0;
  for (s32 key : SETUP_STACK_KEYS) mem_store64(frame.at(8 * slot++), v(key));
  mem_store64(frame.at(8 * slot++), present);
  mem_store64(frame.at(8 * slot++), words);
  mem_store64(frame.at(8 * slot), 0);
  ps2_invoke<void>(c, mo_vslot(model, LOSEC_MODEL_SETUP_SLOT), model, regs[0], regs[1], regs[2], regs[3],
                   regs[4], regs[5], regs[6]);
  const u32 part = v(SETUP_PART_KEY);
  if (part != 0) model_obj_apply_named_part(c, model, part);
  mem_store32(o + LO_MODEL_TABLE, table);
}
GUEST_FUNCTION(lobj_model_setup, 0x16bad0)

u32 lobj_moving_code(GuestContext& c, u32 o) {
  return mo_vcall<u32>(c, mem_load32(o + LO_MODEL), LO_MODEL_SLOT_MODE) == LO_MODE_MOVING ? 1 : 7;
}
GUEST_FUNCTION(lobj_moving_code, 0x16bd90)

f32 lobj_camera_heading(GuestContext& c, u32 o, f32 x, f32 y, f32 w) {
  using namespace losec;
  const f32 input = math_atan2_poly_2(c, x, y);
  // Without a director (the heap had no room for it) the input is read against the world's axes.
  const u32 camera = objslot_get(c, 0);
  if (!within(o, w, input))
    lobj_clear_bits(o, LO_F495, LOSEC_F495_CAMERA_CACHE);
  else if (camera != 0 && has_bits(camera, LOSEC_CAMERA_FLAGS, LOSEC_CAMERA_KEEP))
    lobj_set_bits(o, LO_F495, LOSEC_F495_CAMERA_CACHE);
  f32 heading;
  if (!has_bits(o, LO_F495, LOSEC_F495_CAMERA_CACHE)) {
    const u32 row = camera + LOSEC_CAMERA_ROW1;
    heading =
        camera != 0 ? math_atan2_poly_2(c, mem_loadf(row), fpu_neg(mem_loadf(row + 4))) : 0.0f;
    mem_storef(o + LOSEC_CAMERA_HEADING, heading);
    mem_storef(o + LOSEC_CAMERA_INPUT, input);
    mem_storef(o + LOSEC_CAMERA_W, w);
  } else {
    heading = mem_loadf(o + LOSEC_CAMERA_HEADING);
  }
  return wrap(fpu_add(input, heading));
}
GUEST_FUNCTION(lobj_camera_heading, 0x16b520)

}  // namespace guest
