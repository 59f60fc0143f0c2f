// Fixture of the render lists' tests: the 2D drawing fixture (real packet contexts, DMAC, render
// and texture states, a 640 x 448 display), the registry brought up as the engine start-up does,
// small builders of batch sets, views and materials, and a reader of what the drawing appended
// to the VIF1 ring. The callbacks that the registry reaches through the words of its entries,
// batches and pass hooks are the test's own: they record their arguments and append a marker to
// the VIF1 packet, so that the ring shows them in order with the drawing around them.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/render_lists/render_lists.h"
#include "tests/guest/display/draw2d_test_support.h"
#include "tests/guest/draw_methods/draw_items_fixture.h"

namespace rl_test {

using draw_methods_test::Tag;

// Where the tests put their records.
constexpr u32 DATA = 0x600000, VIEW_A = 0x680000, VIEW_B = 0x681000;
constexpr u32 HEAP_BOTTOM = 0x399a60;
// The test's callbacks live here (no guest function has an entry in this range).
constexpr u32 CALLBACKS = 0x700000, CALLBACKS_END = 0x710000;
// The world frame word the dispatch keeps in each node.
constexpr u32 WORLD_FRAME_WORD = 0x509b40;
constexpr u32 MSCAL_3C = 0x1400003c, GS_SCISSOR_1 = 0x40;

struct Call {
  u32 address;
  std::array<u32, 6> a;  // a0..a3, t0, t1
  f32 f12;
};

// One batch of a set: type id, VU1 program, material, callbacks, data.
struct BatchDesc {
  u16 type;
  u16 program = 0;
  u32 material = 0;
  u32 mat_begin = 0, node_draw = 0, mat_end = 0;
  u32 data = 0;
  u16 qwords = 0;
  u32 params = 0;
};

class RenderListsTest : public draw2d_test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    put_u32(HEAP_BOTTOM, 0x800000);  // the engine heap's lower end, under the fixture's top
    begin(render_test::VIF1);        // a VIF1 frame open for what the code appends
  }

 public:
  // A callback of the test's own at `address`: records its arguments, appends a marker (a
  // reference of no qwords to `marker`, in the callbacks' range: its own address unless it stands
  // at a translated function's entry) to the VIF1 packet and answers v0.
  void callback(u32 address, u32 v0 = 0, u32 marker = 0) {
    const u32 at = marker != 0 ? marker : address;
    on_call(address, [this, address, at, v0](GuestContext& c) {
      calls.push_back({address,
                       {reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3),
                        reg_u32(c, R_T0), reg_u32(c, R_T1)},
                       c.fpr[12].f});
      guest::dmapkt_add_ref(c, mem_load32(guest::DPK_VIF1_CONTEXT_WORD), at, 0, 0, 0);
      reg_set_u32(c, R_V0, v0);
    });
  }
  std::vector<Call> calls_to(u32 address) const {
    std::vector<Call> out;
    for (const Call& k : calls)
      if (k.address == address) out.push_back(k);
    return out;
  }

  // VU1 code memory of pairs that end a microprogram at once: the draws' MSCALs start and stop
  // when a test runs the VIF1 chain (no microprogram is under test here).
  void vu1_ends_at_once() {
    for (u32 i = 0; i < VU1_MEM_SIZE / 8; ++i) put_vu_code(1, i, {{test::LNOP, test::UNOP_E}});
  }

  // The VIF1 ring: its write position, and the tags appended since `from`.
  u32 ring_pos() { return draw_methods_test::vif1_ring_pos(ctx); }
  std::vector<Tag> tags_since(u32 from) { return draw_methods_test::vif1_tags(from, ring_pos()); }
  // What the tags are to these tests: "mark A" for a callback's marker; "scissor X" for the
  // scissor packet of a view whose rectangle starts at X; "camera" for the
  // 14-qword matrix packet of a view; "light" for a light's three-qword upload; "draw A" for a
  // batch's VU1 data at A sent by the call table, "draw A +" when the reference also starts the
  // program's entry. Program uploads, texture transfers and other packets are left out.
  static std::vector<std::string> events(const std::vector<Tag>& tags) {
    std::vector<std::string> out;
    char text[32];
    for (const Tag& t : tags) {
      if (t.id() == 3 && t.addr >= CALLBACKS && t.addr < CALLBACKS_END && t.qwc() == 0) {
        std::snprintf(text, sizeof text, "mark %x", t.addr);
      } else if (t.id() == 1 && t.vif1 == render_test::vif_direct(3) && t.data.size() == 3 &&
                 t.data[1][2] == GS_SCISSOR_1) {
        std::snprintf(text, sizeof text, "scissor %u", t.data[1][0] & 0x7ff);
      } else if (t.id() == 1 && t.qwc() == 14 && t.vif1 == guest::vif_unpack4(4)) {
        std::snprintf(text, sizeof text, "camera");
      } else if (t.id() == 1 && t.qwc() == 3 && t.vif1 == guest::vif_unpack4(2)) {
        std::snprintf(text, sizeof text, "light");
      } else if ((t.id() == 3 || t.id() == 5) && (t.vif1 == 0 || t.vif1 == MSCAL_3C)) {
        std::snprintf(text, sizeof text, t.vif1 == 0 ? "draw %x" : "draw %x +", t.addr);
      } else {
        continue;
      }
      out.push_back(text);
    }
    return out;
  }
  // The tags of one kind of event among `tags`.
  static std::vector<Tag> tags_of(const std::vector<Tag>& tags, const std::string& kind) {
    std::vector<Tag> out;
    for (const Tag& t : tags) {
      const std::vector<std::string> e = events({t});
      if (!e.empty() && e[0].compare(0, kind.size(), kind) == 0) out.push_back(t);
    }
    return out;
  }
  // The view's VU1 matrix block (+1376) as the camera packet sends it first.
  std::vector<render_test::Qword> view_matrix_rows(u32 view) {
    return qwords(view + guest::DCAM_SCREEN, view + guest::DCAM_SCREEN + 64);
  }

  // The name texts of the registration table and the default name, then the start-up.
  void bring_up_registry() {
    put_string(guest::DTYPE_DEFAULT_NAME, "unused");
    for (u32 a = 0x3817e0; a <= 0x381c90; a += 8) put_string(a, "t" + std::to_string(a & 0xfff));
    call<void>(0x1f2160);
    call<void>(0x1f1530);
  }

  // A view record of pass `pass`.
  u32 view(u32 at, u32 pass) {
    put_u32(at + guest::VIEW_PASS, pass);
    return at;
  }

  // A batch set of `kind` at `at` with its batches right after it.
  u32 batch_set(u32 at, s8 kind, const std::vector<BatchDesc>& batches) {
    put_u8(at + guest::DBS_KIND, u8(kind));
    put_u32(at + guest::DBS_COUNT, u32(batches.size()));
    const u32 array = at + 16;
    put_u32(at + guest::DBS_BATCHES, array);
    for (size_t i = 0; i < batches.size(); ++i) {
      const BatchDesc& d = batches[i];
      const u32 b = array + guest::DB_BYTES * u32(i);
      put_u32(b + guest::DB_OWNER, at);
      put_u32(b + guest::DB_MATERIAL, d.material);
      put_u16(b + guest::DB_PROGRAM, d.program);
      put_u16(b + guest::DB_TYPE, d.type);
      put_u32(b + guest::DB_MAT_BEGIN, d.mat_begin);
      put_u32(b + guest::DB_NODE_DRAW, d.node_draw);
      put_u32(b + guest::DB_MAT_END, d.mat_end);
      put_u16(b + guest::DB_QWORDS, d.qwords);
      put_u32(b + guest::DB_DATA, d.data);
      put_u32(b + guest::DB_PARAMS, d.params);
    }
    return at;
  }
  static u32 batch(u32 set, u32 i) { return set + 16 + guest::DB_BYTES * i; }

  // A Material {key, Surface, second Surface, word}.
  u32 material(u32 at, u32 key, u32 surface, u32 w2 = 0, u32 w3 = 0) {
    put_words(at, {key, surface, w2, w3});
    return at;
  }

  u32 entry_of(u32 id) { return guest::dtype_entry(call(0x1f3320, id)); }

  std::vector<Call> calls;
};

// Reads of the I/O space while it lives: a walk that leaves guest memory lands there.
class IoReads {
 public:
  IoReads() : saved_(io_handlers) {
    count_ = 0;
    io_handlers.reg_read64 = [](u32, u64* v) {
      ++count_;
      *v = 0;
      return true;
    };
  }
  ~IoReads() { io_handlers = saved_; }
  IoReads(const IoReads&) = delete;
  IoReads& operator=(const IoReads&) = delete;
  static u32 count() { return count_; }

 private:
  IoHandlers saved_;
  static inline u32 count_ = 0;
};

}  // namespace rl_test
