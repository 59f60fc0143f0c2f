// The draw queue renderer: for every camera of a slot drawn in the current render pass it sends
// the camera's matrices and scissor, then per state and geometry record packs the instances into
// batches of per-instance data, each followed by a reference to the geometry block that VU1
// program 40 draws once per instance. The opaque variant fills batches from list A; the
// translucent one sends every instance of list B in a batch of its own under a blending state.
#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw_queue_render_detail {

constexpr u32 DQ_UNPACK_TOPS = 0x6c00c000, DQ_GEOMETRY_ENTRY = 0x0f;
constexpr u16 DQ_KIND_LIT = 22, DQ_KIND_POINT_LIGHT = 31;

// Size of one element of instance data (Q) and the VU1 entry of the batch kind's geometry (E).
struct KindRow {
  u16 kind;
  u32 q, entry;
};
constexpr KindRow DQ_KINDS[] = {{20, 10, 0x1e}, {21, 5, 0x50}, {22, 14, 0x2d},
                                {23, 6, 0x3c},  {30, 5, 0x23}, {31, 7, 0x32}};
const KindRow* dq_kind(u16 kind) {
  for (const KindRow& k : DQ_KINDS)
    if (k.kind == kind) return &k;
  return nullptr;
}


bool dq_slot_has_work(u32 slot) {
  return s32(mem_load32(slot + DQS_CAMERA_COUNT)) > 0 &&
         mem_load32(mem_load32(slot + DQS_TYPE_ENTRY) + DTYPE_ENTRY_REGISTERED) != 0;
}

// One draw call over a range of slots.
class QueueDraw {
 public:
  QueueDraw(GuestContext& c, bool translucent, u32 scratch)
      : c_(c), translucent_(translucent), pass_(mem_load32(RENDER_PASS_INDEX)),
        ctx_(mem_load32(DPK_VIF1_CONTEXT_WORD)), inverse_(scratch), positions_(scratch + 64),
        colours_(scratch + 96) {}

  void run(s32 first, s32 count) {
    if (pass_ == 0 && mem_load8(DRAWQ_PASS0) == 0) return;
    bool work = false;
    for (s32 s = first; s < first + count && !work; ++s) work = dq_slot_has_work(slot(s));
    if (!work) return;
    vu1prog_acquire(c_, DRAWQ_PROGRAM);
    drawq_upload_constants(c_);
    for (s32 s = first; s < first + count; ++s) {
      const u32 sl = slot(s);
      if (mem_load32(sl + DQS_CAMERA_COUNT) == 0 ||
          mem_load32(mem_load32(sl + DQS_TYPE_ENTRY) + DTYPE_ENTRY_REGISTERED) == 0)
        continue;
      if (const u32 pre = mem_load32(sl + DQS_PRE); pre != 0) ps2_call(c_, pre);
      const s32 cameras = s32(mem_load32(sl + DQS_CAMERA_COUNT));
      for (s32 i = 0; i < cameras && i < DRAWQ_MAX_CAMERAS; ++i) camera(sl + DQS_CAMERAS + DQC_BYTES * u32(i));
      if (const u32 post = mem_load32(sl + DQS_POST); post != 0) ps2_call(c_, post);
    }
  }

 private:
  static u32 slot(s32 i) { return DRAWQ_SLOTS + DRAWQ_SLOT_BYTES * u32(i); }
  u32 list_of(u32 g) const { return mem_load32(g + (translucent_ ? DQG_LIST_B : DQG_LIST_A)); }

  void camera(u32 e) {
    const u32 cam = mem_load32(e + DQC_CAMERA);
    if (mem_load32(cam + DCAM_PASS) != pass_ && mem_load8(e + DQC_BOTH) == 0) return;
    drawq_upload_camera(c_, cam);
    disp_scissor_from_rect(c_, cam + DCAM_VIEWPORT, 1);
    for (u32 r = mem_load32(e + DQC_STATES); r != 0; r = mem_load32(r + DQR_NEXT)) {
      state(r);
      guest_back_edge(c_, translucent_ ? 0x231e40 : 0x2315a0);
    }
  }

  void state(u32 r) {
    if (translucent_) {
      bool any = false;
      for (u32 g = mem_load32(r + DQR_GEOMETRY); g != 0 && !any; g = mem_load32(g + DQG_NEXT))
        any = list_of(g) != 0;
      if (!any) return;
    }
    const u32 b = mem_load32(r + DQR_BATCH);
    // As the frame's draw: a batch without a material (its texture record none) has no material
    // call, which would take the record at address 0 for its own.
    const bool calls = db_material(b) != 0 && dtype_batch_material_calls_ok(b);
    if (const u32 begin = mem_load32(b + DBATCH_BEGIN); begin != 0 && calls)
      ps2_invoke<void>(c_, begin, mem_load32(b + DBATCH_TEXTURE));
    kind_ = dq_kind(mem_load16(b + DBATCH_KIND));
    if (kind_ == nullptr) {
      // No size or entry for this kind: its geometry is not drawn.
      static host::DiagLimit limit(8);
      if (limit.take()) host::diag("[draw] queue batch kind %u not drawn\n", mem_load16(b + DBATCH_KIND));
    } else {
      const u32 capacity = translucent_ ? 1 : DRAWQ_BATCH_QWORDS / kind_->q;
      for (u32 g = mem_load32(r + DQR_GEOMETRY); g != 0; g = mem_load32(g + DQG_NEXT)) {
        if (list_of(g) != 0) geometry(g, capacity);
        guest_back_edge(c_, translucent_ ? 0x231e40 : 0x2315a0);
      }
    }
    if (const u32 end = mem_load32(b + DBATCH_END); end != 0 && calls)
      ps2_invoke<void>(c_, end, mem_load32(b + DBATCH_TEXTURE));
  }

  void open() {
    const u32 q = kind_->q;
    header_ = translucent_ ? dmapkt_open_cnt(c_, ctx_, q + 1, 0, DQ_UNPACK_TOPS | (q + 1) << 16)
                           : dmapkt_open(c_, ctx_, capacity_ * q + 1);
    w_ = header_ + 16;
    n_ = 0;
  }
  void finish(u32 g) {
    const u32 q = kind_->q;
    mem_store32(header_, n_);
    mem_store32(header_ + 4, n_ * q);
    if (translucent_) {
      dmapkt_close_cnt(c_, ctx_, n_ == 1 ? w_ : w_ + 16 * q);
    } else {
      dmapkt_close_cnt_codes(c_, ctx_, w_, 0, DQ_UNPACK_TOPS | (n_ * q + 1) << 16);
    }
    if (n_ > 0)
      dmapkt_add_ref(c_, ctx_, mem_load32(g + DQG_BLOCK), mem_load16(g + DQG_QWC),
                     vu1prog_mscal(c_, DRAWQ_PROGRAM, DQ_GEOMETRY_ENTRY),
                     vu1prog_mscal(c_, DRAWQ_PROGRAM, kind_->entry));
  }

  void geometry(u32 g, u32 capacity) {
    capacity_ = capacity;
    open();
    const bool point = kind_->kind == DQ_KIND_POINT_LIGHT;
    s32 lights = 0, light = 0;
    for (u32 inst = list_of(g); inst != 0;) {
      const u32 item = mem_load32(inst + DQI_ITEM);
      if (mem_load8(inst + DQI_PASS) == pass_) {
        if (point && lights == 0) {
          lights = drawq_lights_point(c_, positions_, colours_, 0, mem_load32(item + DITEM_LIGHTS));
          light = 0;
        }
        if (n_ == capacity_) {
          finish(g);
          open();
        }
        element(inst, item, u32(light));
        w_ += 16 * kind_->q;
        ++n_;
        if (point) ++light;
      }
      if (!point || light >= lights) {
        inst = mem_load32(inst + DQI_NEXT);
        lights = 0;
        light = 0;
      }
      guest_back_edge(c_, translucent_ ? 0x231e40 : 0x2315a0);
    }
    finish(g);
  }

  // One element of instance data at the write pointer.
  void element(u32 inst, u32 item, u32 light) {
    const u32 matrix = mem_load32(inst + DQI_MATRIX), w = w_;
    draw_copy_qwords(w, matrix, 4);
    mem_store32(w + 64, 0);
    mem_store32(w + 68, 0);
    mem_store32(w + 72, 0);
    mem_store32(w + 76, mem_load32(item + DITEM_OPACITY));
    const u16 kind = kind_->kind;
    if (kind == 20 || kind == DQ_KIND_LIT || kind == DQ_KIND_POINT_LIGHT) {
      draw_copy_qwords(inverse_, matrix, 4);
      mat4_invert_rigid(c_, inverse_);
    }
    if (kind == 20 || kind == DQ_KIND_LIT) {
      draw_copy_qwords(w + 80, inverse_, 4);
      draw_copy_qwords(w + 144, item + DITEM_TINT, 1);
    }
    if (kind == DQ_KIND_LIT)
      drawq_lights_attenuated(c_, w + 160, w + 192, item + DITEM_MATRIX,
                              mem_load32(item + DITEM_LIGHTS));
    if (kind == DRAWQ_PULSE_KIND) draw_copy_qwords(w + 80, item + DITEM_PULSE_OUT, 1);
    if (kind == DQ_KIND_POINT_LIGHT) {
      // p' = r3 + p.x r0 + p.y r1 + p.z r2 with the inverse's rows, on VU0.
      using namespace vu0;
      for (u32 r = 0; r < 4; ++r) lqc2(c_, 1 + r, inverse_ + 16 * r);
      lqc2(c_, 5, positions_ + 16 * light);
      vmulabc(c_, XYZW, 4, 0, BW);
      vmaddabc(c_, XYZW, 1, 5, BX);
      vmaddabc(c_, XYZW, 2, 5, BY);
      vmaddbc(c_, XYZW, 6, 3, 5, BZ);
      sqc2(c_, 6, w + 80);
      mem_storef(w + 92, fpu_div(1.0f, mem_loadf(positions_ + 16 * light + 12)));
      draw_copy_qwords(w + 96, colours_ + 16 * light, 1);
    }
  }

  GuestContext& c_;
  bool translucent_;
  u32 pass_, ctx_, inverse_, positions_, colours_;
  const KindRow* kind_ = nullptr;
  u32 capacity_ = 0, header_ = 0, w_ = 0, n_ = 0;
};

void dq_draw(GuestContext& c, bool translucent, s32 first, s32 count) {
  GuestFrame f(c, 160);  // the inverted matrix, two light positions, two light colours
  QueueDraw(c, translucent, f.at(0)).run(first, count);
}

}  // namespace draw_queue_render_detail

void drawq_draw_opaque(GuestContext& c, s32 first, s32 count) {
  draw_queue_render_detail::dq_draw(c, false, first, count);
}
GUEST_FUNCTION(drawq_draw_opaque, 0x2315a0)

void drawq_draw_translucent(GuestContext& c, s32 first, s32 count) {
  draw_queue_render_detail::dq_draw(c, true, first, count);
}
GUEST_FUNCTION(drawq_draw_translucent, 0x231e40)

void drawq_opaque_end_a(GuestContext& c) { drawq_draw_opaque(c, 0, 5); }
GUEST_FUNCTION(drawq_opaque_end_a, 0x232640)

void drawq_opaque_end_b(GuestContext& c) { drawq_draw_opaque(c, 5, 4); }
GUEST_FUNCTION(drawq_opaque_end_b, 0x232650)

void drawq_translucent_begin(GuestContext& c) {
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_depth_test(c, 2);
  rstate_set_depth_write(c, 1);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_alpha_test(c, 0);
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 1, 0, 1, 0);
  rstate_set_wrap_s(c, 0);
  rstate_set_wrap_t(c, 0);
  rstate_emit(c);
}
GUEST_FUNCTION(drawq_translucent_begin, 0x231d70)

void drawq_translucent_end(GuestContext& c) {
  drawq_draw_translucent(c, 0, 5);
  drawq_draw_translucent(c, 5, 4);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(drawq_translucent_end, 0x231e00)

}  // namespace guest
