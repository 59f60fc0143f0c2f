// The model instance: the run-time state of one skinned model, built from its animation
// resource with its bone matrices, palettes, socket records, counters and animation mixer.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/libc.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace model_instance_detail {

constexpr f32 MINST_NO_BOX = 3.4028235e38f;  // FLT_MAX: min.x of a box that is not there

inline void minst_store_quad(u32 a, f32 x, f32 y, f32 z, f32 w) {
  Reg128 q;
  q.f[0] = x, q.f[1] = y, q.f[2] = z, q.f[3] = w;
  mem_store128(a, &q);
}
inline void minst_store_words(u32 a, u32 x, u32 y, u32 z, u32 w) {
  Reg128 q;
  q.w[0] = x, q.w[1] = y, q.w[2] = z, q.w[3] = w;
  mem_store128(a, &q);
}

void minst_set_identities(GuestContext& c, u32 first, u32 count) {
  for (u32 i = 0; i < count; ++i) mat4_identity(c, first + MAT4_BYTES * i);
}

}  // namespace model_instance_detail

using namespace model_instance_detail;

u32 model_anim_resource(u32 holder) {
  return keyed_holder_is(holder, res_type_class(u32(MODEL_ANIM_TYPE)), "model", "animation")
             ? mem_load32(holder + MODEL_RES_MESH)
             : 0;
}

u32 model_sound_anim_resource(u32 holder) {
  const u32 r = model_anim_resource(holder);
  if (r == 0 || anim_res_valid(r, true)) return r;
  static host::DiagLimit limit(16);
  if (limit.take()) host::diag("[model] animation resource at %08x refused: malformed\n", r);
  return 0;
}

u32 model_instance_init(GuestContext& c, u32 inst, u32 record, u16 palette_a, u16 palette_b) {
  // No record (a definition without an animation entry) is no resource; nor is a record that is
  // no animation holder the directory made. A resource that fails its checks gives a model
  // without skeleton or channels.
  const u32 r = model_sound_anim_resource(record);
  mem_store32(inst + MINST_RESOURCE2, 0);
  mem_store32(inst + MINST_RESOURCE, r);
  const u32 bones = r != 0 ? anim_res_section_count(c, r) : 0;
  mem_store32(inst + MINST_BONES, bones);
  mem_store16(inst + MINST_PALETTE_A, palette_a);
  mem_store16(inst + MINST_PALETTE_B, palette_b);

  mem_store32(inst + MINST_BONE_MATRICES, 0);
  mem_store32(inst + MINST_PALETTES, 0);
  mem_store32(inst + MINST_PALETTE_B_START, 0);
  mem_storef(inst + MINST_TIME_FACTOR, 1.0f);
  mem_storef(inst + MINST_TIME_STEP, 0.0f);
  mem_store8(inst + MINST_FLAGS,
             mem_load8(inst + MINST_FLAGS) & ~(MINST_FLAG_3 | MINST_FLAG_POSED));
  minst_store_quad(inst + MINST_ROOT_MOTION, 0, 0, 0, 0);
  mem_storef(inst + MINST_ROOT_SCALE, 1.0f);
  mem_storef(inst + MINST_ROOT_Z, 0.0f);
  mem_store8(inst + MINST_FLAGS,
             (mem_load8(inst + MINST_FLAGS) | MINST_FLAG_4) & ~MINST_FLAG_ROOT_INCOMING);
  minst_store_quad(inst + MINST_LOOK, 0, 0, 0, 0);
  minst_store_quad(inst + MINST_LOOK_TARGET, 0, 0, 0, 0);
  mem_storef(inst + MINST_FLAG4_TIME, 0.0f);
  mem_storef(inst + MINST_FLAG4_LENGTH, 0.0f);
  mem_store32(inst + MINST_COUNTERS, 0);

  u32 x = 0;
  if (r != 0) {
    x = anim_res_index_block(c, r);
    minst_store_words(inst + MINST_REF_BOX_MIN, mem_load32(x + ANIM_INDEX_BOX_MIN),
                      mem_load32(x + ANIM_INDEX_BOX_MIN + 4),
                      mem_load32(x + ANIM_INDEX_BOX_MIN + 8), 0);
    minst_store_words(inst + MINST_REF_BOX_MAX, mem_load32(x + ANIM_INDEX_BOX_MAX),
                      mem_load32(x + ANIM_INDEX_BOX_MAX + 4),
                      mem_load32(x + ANIM_INDEX_BOX_MAX + 8), 0);
  } else {
    minst_store_quad(inst + MINST_REF_BOX_MIN, MINST_NO_BOX, MINST_NO_BOX, MINST_NO_BOX, 0);
    minst_store_quad(inst + MINST_REF_BOX_MAX, -MINST_NO_BOX, -MINST_NO_BOX, -MINST_NO_BOX, 0);
  }

  // The socket pass writes the records only when the owner poses the model in the world; until
  // then a reader finds both matrices of each at rest.
  const u32 sockets = x != 0 ? mem_load16(x + ANIM_INDEX_SOCKET_COUNT) : 0;
  const u32 socket_records =
      sockets == 0 ? 0 : heap_alloc_aligned(c, MINST_SOCKET_BYTES * sockets, 64);
  mem_store32(inst + MINST_SOCKETS, socket_records);
  if (socket_records != 0)
    minst_set_identities(c, socket_records, MINST_SOCKET_BYTES / MAT4_BYTES * sockets);

  const u32 p = r != 0 ? anim_res_block80(c, r) : 0;
  if (p != 0) {
    const s32 n = anim_block80_count(c, p);
    if (n != 0) {
      const u32 counters = heap_alloc(c, 4 * u32(n));
      mem_store32(inst + MINST_COUNTERS, counters);
      if (n > 0 && counters != 0) memset(c, counters, 0, 4 * u32(n));
    }
  }

  const u32 mixer = heap_alloc(c, MIX_BYTES);
  if (mixer != 0) anim_mixer_init(c, mixer, r, inst);
  mem_store32(inst + MINST_MIXER, mixer);

  // Matrices are written only into blocks the heap handed out. Without them the instance poses
  // no bone and sends no palette, so the pose and its transfer from the scratchpad write
  // nothing from address 0 up.
  const u32 matrices = heap_alloc_aligned(c, MAT4_BYTES * (bones + 1), 128);
  mem_store32(inst + MINST_BONE_MATRICES, matrices);
  if (matrices != 0)
    minst_set_identities(c, matrices, bones + 1);
  else
    mem_store32(inst + MINST_BONES, 0);
  const u32 palette_count = u32(palette_a) + palette_b;
  const u32 palettes = heap_alloc_aligned(c, MAT4_BYTES * palette_count, 128);
  mem_store32(inst + MINST_PALETTES, palettes);
  if (palettes != 0) {
    minst_set_identities(c, palettes, palette_count);
  } else {
    mem_store16(inst + MINST_PALETTE_A, 0);
    mem_store16(inst + MINST_PALETTE_B, 0);
  }
  mem_store32(inst + MINST_PALETTE_B_START, palettes != 0 ? palettes + MAT4_BYTES * palette_a : 0);
  static host::DiagLimit no_room(16);
  if ((matrices == 0 || palettes == 0) && no_room.take())
    host::diag("[model] instance at %08x: no room on the heap for its %s\n", inst,
               matrices == 0 ? "bone matrices: it poses no bone" : "palettes: it sends none");

  // Primary channel: the first whose bone set holds bone 0, among channels 0 to 7.
  u32 primary = 0;
  if (mixer != 0) {
    const u32 channels = mem_load32(mixer + MIX_CHANNELS), slots = mem_load32(mixer + MIX_SLOTS);
    for (u32 ch = 0; ch < channels; ++ch) {
      if ((mem_load32(slots + SLOT_BYTES * ch) & 1) == 0) continue;
      primary = ch < 8 ? 1u << ch : 0;
      break;
    }
  }
  mem_store8(inst + MINST_PRIMARY_SET, u8(primary));
  u32 layer_a = 0, layer_b = 0;
  if (primary != 0) {
    u32 k = 0;
    while ((primary >> (k + 1)) != 0) ++k;
    const u32 slot = mem_load32(mixer + MIX_SLOTS) + SLOT_BYTES * k;
    layer_a = mem_load32(slot + SLOT_LAYER_A);
    layer_b = mem_load32(slot + SLOT_LAYER_B);
  }
  mem_store32(inst + MINST_PRIMARY_LAYER_A, layer_a);
  mem_store8(inst + MINST_PRIMARY_INDEX_A, layer_a != 0 ? mem_load8(layer_a + CHOBJ_INDEX) : 0);
  mem_store32(inst + MINST_PRIMARY_LAYER_B, layer_b);
  mem_store8(inst + MINST_PRIMARY_INDEX_B, layer_b != 0 ? mem_load8(layer_b + CHOBJ_INDEX) : 0);

  mem_store32(inst + MINST_HANDLE_COUNT, 0);
  mem_store32(inst + MINST_LISTENER, 0);
  // No object owns the instance until the object layer says so: 0 is no owner, and nothing is
  // read through it. The foot-contact pass first finds both feet off the ground, last at height
  // 0, as on a cleared record, whatever the heap held before.
  mem_store32(inst + MINST_OWNER, 0);
  mem_storef(inst + MINST_FOOT_A_HEIGHT, 0.0f);
  mem_storef(inst + MINST_FOOT_B_HEIGHT, 0.0f);
  mem_store8(inst + MINST_FLAGS,
             mem_load8(inst + MINST_FLAGS) & u8(~(MINST_FLAG_FOOT_A | MINST_FLAG_FOOT_B)));
  mem_store32(inst + MINST_BOUND, 0);
  mem_store32(inst + MINST_ANIM, 0xffffffff);
  mem_store32(inst + MINST_ANIM_SET, 0);
  mem_storef(inst + MINST_ANIM_RATE, 0.0f);
  mem_store8(inst + MINST_ANIM_LOOP, 0);
  mem_store32(inst + MINST_ANIM_START, 0);
  mem_store32(inst + MINST_ANIM_MASK, 0xffffffff);
  return inst;
}
GUEST_FUNCTION(model_instance_init, 0x212410)

}  // namespace guest
