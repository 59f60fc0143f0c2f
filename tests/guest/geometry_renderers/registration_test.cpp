// Every guest entry of the geometry renderer modules is in the function table and does its own
// work when reached through ps2_call.
#include <functional>

#include "guest/render_lists/render_lists.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace geometry_test {
namespace geometry_registration_test {

using Registration = GeometryTest;

// Walks a table of guest entries, and for each one looks up its address, prepares memory, loads
// the argument registers, calls it through ps2_call and checks one visible effect. The rows share
// one fixture and run in table order, and many use what earlier rows left behind, such as a
// registered patch, a projector or a saved stack depth. A row that is moved, added or removed can
// therefore break later ones. After the table, the empty callbacks are checked to share one body.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  // Each program gets its own 0x100 bytes, so 38 lies at 0x5ca600 and 39 at 0x5ca700. Programs
  // that later modules draw with are planted in the rows that first need them.
  for (s32 id : {38, 39, 58}) plant_program(id, 0x5c8000 + 0x100 * u32(id));
  guest::vu1prog_reset(ctx);
  // Ring position shared by the rows. The lambdas capture it by reference, so the value a row's
  // before() stores is the one its check sees; a copy would stay at 0.
  u32 pos = 0;
  // Reads at check time. The pointer chains below, such as w(w(a) + 60), follow addresses that the
  // entries themselves have just stored.
  auto w = [this](u32 a) { return get_u32(a); };
  // Sets float argument i, counted from FPR 12. The call loop loads integer registers but no float
  // ones, so a row must set each float that its entry depends on.
  auto f = [this](u32 i, f32 v) { ctx.fpr[12 + i].f = v; };
  // True if anything was sent since pos was last stored. A row that uses it must store ring_pos()
  // in its own before(), or packets of an earlier row would satisfy the check.
  auto emitted = [&] { return !tags_since(pos).empty(); };
  struct Entry {
    // Used both for the lookup in the function table and for the call, so a row proves that this
    // very address is registered.
    u32 address;
    // Raw register values in order; those left out are passed as 0. Some are wider than the field
    // they end in: 300 given to 0x260b10 must come back as the byte 300 - 256 = 44, and 0x101
    // given to 0x258e10 as 1.
    std::vector<u32> args;
    // before() often plants a value that differs from the expected result, such as a 9 where the
    // entry should store 0. Without it the check could pass on memory that already held the right
    // value.
    std::function<void()> before, check;
  } entries[] = {
      {0x255910, {}, [&] { put_u32(0x399f90, 7); }, [&] { EXPECT_EQ(w(0x399f90), 0u); }},
      {0x255940, {1}, [] {}, [&] { EXPECT_EQ(get_u8(0x399f98), 1); }},
      {0x255950, {}, [&] { f(0, 3.0f); }, [&] { EXPECT_EQ(get_f32(0x399320), 3.0f); }},
      {0x255960, {}, [&] { f(0, 0.5f); }, [&] { EXPECT_EQ(get_f32(0x399f90), 0.5f); }},
      {0x255970, {}, [&] { f(0, 1.0f); }, [&] { EXPECT_EQ(w(0x399f8c), 1u); }},
      {0x255a90, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x256250, {}, [] {}, [&] { EXPECT_EQ(get_u16(0x540c80 + 256 + 8), 384); }},
      {0x256360, {}, [&] { f(0, 0.0f); }, [&] { EXPECT_NE(w(0x540a50), 0u); }},
      {0x258160, {0x540ec0}, [] {}, [&] { EXPECT_EQ(w(0x540ec0 + 192 + 12), 0x3f490fdbu); }},  // its camera's field of view
      {0x258100, {0x540ec0, 0}, [&] { put_u16(0x540ec0 + 2086, 9); }, [&] { EXPECT_EQ(get_u16(0x540ec0 + 2086), 0); }},
      {0x2580e0, {0}, [&] { put_u16(0x540ec0 + 9 * 2176 + 2086, 9); }, [&] { EXPECT_EQ(get_u16(0x540ec0 + 9 * 2176 + 2086), 0); }},
      {0x256580, {0x5b0000, CAMERA},
       [&] {
         // Registers one distortion patch. The rows for 0x256060 and 0x256200 further down need
         // it, since that pass emits nothing while the patch count is 0, and 0x256240 has to
         // follow them because it clears the count.
         put_vec4(0x5b0000, {0, 50, 0, 1});
         // Puts the patch in front of the camera: (0, 50, 0, 1) becomes x = y = 2048 x 50 with w =
         // 50, so it projects to (2048, 2048). Its depth of 50 is well beyond the near limit of
         // 10, below which a patch is dropped.
         put_mat4(CAMERA + 1376, {{{100, 0, 0, 0}, {2048, 2048, 0, 1}, {0, -100, 0, 0}, {0, 0, 0, 0}}});
         // With the offset on the next line this centres the patch on the 640 x 448 display: 2048
         // - 1728 = 320 and 2048 - 1824 = 224.
         put_u16(CAMERA + 1900, 1728);
         put_u16(CAMERA + 1902, 1824);
         // The entry takes seven floats, FPR 12 to 18, besides its two pointers.
         for (u32 i = 0; i < 7; ++i) f(i, 2.0f);
       },
       [&] { EXPECT_EQ(w(0x399fb0), 1u); }},
      {0x256fb0, {0x540c80, 0, 0}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x256060, {}, [&] { put_u32(0x399c58, 1); pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x256200, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x257940, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x257bb0, {512, 512, 0, 0, 0x540ec0}, [&] { pos = ring_pos(); }, [&] { EXPECT_EQ(tags_since(pos).back().qwc(), 16u); }},
      {0x256240, {}, [] {}, [&] { EXPECT_EQ(w(0x399fb0), 0u); }},
      {0x258dc0, {}, [] {}, [&] { EXPECT_EQ(get_f32(0x399fb8), 5.0f); }},
      {0x258df0, {}, [&] { f(0, 9.0f); }, [&] { EXPECT_EQ(get_f32(0x399fb8), 9.0f); }},
      {0x258e00, {}, [&] { f(0, 0.5f); }, [&] { EXPECT_EQ(get_f32(0x399fbc), 0.5f); }},
      {0x258e10, {0x101, 2, 3}, [] {}, [&] { EXPECT_EQ(w(0x399fc0), 1u); }},
      {0x258e30, {1}, [] {}, [&] { EXPECT_EQ(get_u8(0x399fcc), 1); }},
      {0x258e40, {}, [&] { put_f32(0x39992c, 0.5f); pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x258190, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x2585f0, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x259d40, {}, [&] { f(0, 0.5f); }, [&] { EXPECT_EQ(get_f32(0x399ff0), 0.5f); }},
      {0x259d50, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x25a300, {}, [&] { f(0, 0.2f); f(1, 0.3f); f(2, 0.4f); }, [&] { EXPECT_EQ(get_f32(0x399334), 0.4f); }},
      {0x25a330, {}, [] {}, [&] { EXPECT_EQ(get_u16(0x5476d0 + 12), 38); }},
      {0x25a450, {0x5b0100, CAMERA, 0x5b0200, 0}, [&] { put_mat4(0x5b0200, IDENTITY); }, [&] { EXPECT_EQ(w(0x399ff4), 1u); }},
      {0x25a550, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x25a5c0, {0x5b0300}, [&] { put_u32(0x5b0304, 0x1234); }, [&] { EXPECT_EQ(w(0x399ff8), 0x1234u); }},
      {0x25a5d0, {}, [&] { f(0, 1.0f); }, [&] { EXPECT_EQ(get_f32(0x399338), 3141.5928f + 1.0f); }},
      {0x25a5f0, {0x5b0400}, [&] { put_u32(0x399ff8, 0); put_u32(0x5b0404, 0x5476d0); put_u32(0x5b040c, CAMERA); },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      {0x25b390, {}, [] {}, [&] { EXPECT_EQ(w(0x399ff4), 0u); }},
      {0x25fa40, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      // module d: growing model flash
      {0x255900, {}, [&] { put_u8(guest::D_ACTIVE, 1); }, [&] { EXPECT_EQ(get_u8(guest::D_ACTIVE), 0); }},
      {0x2558a0, {CAMERA}, [&] { put_u8(guest::D_ACTIVE, 1); put_f32(guest::D_DURATION, 9.0f); f(0, 0.5f); },
       [&] { EXPECT_EQ(get_f32(guest::D_TIMER), 0.5f); }},
      {0x2556b0, {},
       [&] {
         pos = ring_pos();
         // The flash finds its texture through a chain of pointers: the object's word at +28, then
         // that block's word at +4, then the surface. Each link is planted here, as the memory
         // behind them is plain scratch space.
         put_u32(guest::D_OBJECT, 0x5b0e00);
         put_u32(0x5b0e00 + 28, 0x5b0e40);
         put_u32(0x5b0e40 + 4, 0x5b0e80);
         // The last link has to be a filled-in surface, not just an address, because the draw sets
         // up a texture from it.
         render_core_test::plant_surface(0x5b0e80, {64, 64, 0, 1, 0, -1, 0, 0x200000});
       },
       [&] { EXPECT_TRUE(emitted()); EXPECT_EQ(w(guest::DRAW_VU1_MODE), 1u); }},
      // module l's parameters
      {0x260ab0, {}, [] {}, [&] { EXPECT_EQ(get_f32(guest::L_INTENSITY), 0.6f); }},
      {0x260af0, {}, [&] { f(0, 2.0f); }, [&] { EXPECT_EQ(get_f32(guest::L_INTENSITY), 2.0f); }},
      {0x260b00, {}, [&] { f(0, 3.0f); }, [&] { EXPECT_EQ(get_f32(guest::L_SPREAD), 3.0f); }},
      {0x260b10, {300, 1, 2}, [] {}, [&] { EXPECT_EQ(get_u8(guest::L_RED), 44); }},
      {0x260b20, {0}, [&] { put_u8(guest::L_ENABLE, 1); }, [&] { EXPECT_EQ(get_u8(guest::L_ENABLE), 0); }},
      {0x260b30, {0x5b0800, 0x5b0804, 0x5b0808, 0x5b0809, 0x5b080a}, [] {}, [&] { EXPECT_EQ(get_f32(0x5b0800), 2.0f); }},
      {0x260b60, {}, [&] { put_u8(guest::L_ENABLE, 1); pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      // module j: the ripple field
      {0x25de30, {}, [&] { put_u32(0x399a6c, 0x1800000); put_u32(0x399a64, 0x100000); put_f32(guest::J_PALETTE_SLOPE, 1.0f); },
       [&] { EXPECT_NE(w(guest::J_SURF_A), 0u); EXPECT_EQ(get_u8(guest::J_BUILD_FLAGS), 1); }},
      {0x25d8b0, {}, [&] { put_f32(guest::J_PALETTE_SLOPE, 0.0f); }, [&] { EXPECT_EQ(w(0x548800), 0x80808080u); }},
      {0x25d2c0, {}, [&] { put_u8(guest::J_BUILD_FLAGS + 1, 0); }, [&] { EXPECT_EQ(get_u8(guest::J_BUILD_FLAGS + 1), 1); }},
      {0x25d440, {}, [&] { put_u32(0x547970, 0); }, [&] { EXPECT_EQ(get_u16(w(0x547970 + 12)) & 0x7fff, 32); }},
      {0x25e550, {0x2000}, [] {}, [&] { EXPECT_EQ(get_u64(guest::texstate_current() + guest::TS_TEX0) >> 20 & 0x1b, 0x1bu); }},
      {0x25e570, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); EXPECT_NE(w(w(guest::J_SURF_D) + 60), 0xffffffffu); }},
      {0x25e5e0, {}, [] {}, [&] { EXPECT_EQ(w(w(guest::J_SURF_D) + 60), 0xffffffffu); }},
      {0x25c8d0, {0, 0, 256, 128, 128}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x25cb40, {guest::DISP_BACK, 0, 0, 128, 128, 0}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x25cf30, {128, 0, 128, 128, guest::DISP_BACK}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x25b3e0, {guest::DISP_BACK, guest::DISP_BACK, 0xff00ffff}, [] {}, [&] { EXPECT_EQ(get_u16(w(0x547930 + 12)) & 0x7fff, 5); }},
      {0x25c5c0, {0x5479b0, guest::DISP_BACK, 0x547f80}, [] {}, [&] { EXPECT_EQ(get_u16(w(0x5479b0 + 12)) & 0x7fff, 3); }},
      {0x25b6a0, {0x5b0d00, 0x5b0d00, 0x5b0d00, 0x547d30, 0x800000, 0xff00ffff, 1},
       [] { render_core_test::plant_surface(0x5b0d00, {128, 128, 0, 1, 0, -1, 0, 0x100000}); },
       [&] { EXPECT_EQ(get_u16(w(0x547d30 + 12)) & 0x7fff, 71); }},
      {0x25eb10, {}, [&] { f(0, 3.0f); f(1, 4.0f); f(2, 1.0f); }, [&] { EXPECT_EQ(w(guest::J_DROPS + 4), 4u); }},
      {0x25ec90, {guest::DISP_BACK}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x25ec00, {}, [&] { put_f32(0x39992c, 0.5f); }, [&] { EXPECT_EQ(w(guest::J_RING_TAIL), w(guest::J_RING_HEAD)); }},
      {0x25e5f0, {}, [&] { put_f32(0x399928, 9.0f); put_u32(guest::J_BUFFER_INDEX, 0); }, [&] { EXPECT_EQ(w(guest::J_BUFFER_INDEX), 1u); }},
      // module m: ribbon trails
      {0x260b90, {}, [] {}, [&] { EXPECT_EQ(get_f32(guest::M_BASIS + 24), 0.2f); }},
      {0x260cb0, {0x5b0900, 0x5b0900, 0x5b0900, 0x5b0900, 0, 0}, [] {}, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 10u); }},
      {0x260ea0, {10, 0x5b0900, 0x5b0900}, [] {}, [&] { EXPECT_EQ(w(guest::M_SLOTS + 7360 * 10 + 24), 1u); }},
      {0x260fc0, {CAMERA}, [&] { put_u32(guest::M_SLOTS + 7360 * 10 + 24, 4); f(0, 0.1f); }, [&] { EXPECT_EQ(w(guest::M_LIST_COUNT), 1u); }},
      {0x261140, {}, [&] { plant_program(9, 0x5c9000); put_u32(guest::M_LAST_CAMERA, 5); }, [&] { EXPECT_EQ(w(guest::M_LAST_CAMERA), 0u); }},
      {0x261e90, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); EXPECT_EQ(w(guest::M_LIST_COUNT), 0u); }},
      {0x2611d0, {guest::M_SLOTS + 7360 * 10}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x260e80, {10}, [&] { f(0, 0.4f); }, [&] { EXPECT_EQ(get_f32(guest::M_SLOTS + 7360 * 10 + 16), 0.4f); }},
      {0x262030, {0x5b0a00}, [] {}, [&] { EXPECT_EQ(w(0x5b0a00 + 64 + 12), 0x3f490fdbu); }},
      {0x261fd0, {0x5b0a00, 0}, [&] { put_u16(0x5b0a00 + 64 + 1894, 9); }, [&] { EXPECT_EQ(get_u16(0x5b0a00 + 64 + 1894), 0); }},
      {0x261fb0, {0}, [&] { put_u16(guest::M_SLOTS + 7360 * 29 + 64 + 1894, 9); }, [&] { EXPECT_EQ(get_u16(guest::M_SLOTS + 7360 * 29 + 64 + 1894), 0); }},
      // module n: camera dome and screen blend
      {0x262060, {}, [&] { put_u32(guest::N_REQUEST_COUNT, 3); }, [&] { EXPECT_EQ(w(guest::N_REQUEST_COUNT), 0u); EXPECT_EQ(get_u16(guest::N_SURFACE_A + 8), 64); }},
      {0x2620b0, {0, 0x5b0900, 5}, [] {}, [&] { EXPECT_EQ(get_u8(guest::N_REQUESTS + 36), 5); }},
      {0x262120, {1}, [] {}, [&] { EXPECT_EQ(get_u8(guest::N_DOME_PRESENT), 1); }},
      {0x2622a0, {0x5b1000, 0x5b0000},
       [&] { put_u32(0x399a60, 0x1000000);  // the heap's bottom: the mesh
             // Starts a new registry in which 0x1094 has index 0. The row for 0x262e00 looks for
             // its batch in node 0, so no other node may be queued between this row and that one.
             registry({0x1094});  // the set's one batch of a registered type
             // The set holds offsets, not addresses, and the second argument, 0x5b0000, is their
             // base: 0x2000 leads to the batch at 0x5b2000.
             put_u32(0x5b1000, 1); put_u32(0x5b1000 + 12, 1); put_u32(0x5b1000 + 16, 0x2000);
             // The batch's own offset at +32 is relocated in the same way. 0x3000 must become
             // 0x5b3000, which the check reads back.
             put_u16(0x5b2000 + 14, 0x1094); put_u32(0x5b2000 + 32, 0x3000);
             // Gives the mesh a grid of 4 by 4; the size has to be in place before the call, as
             // this entry builds the mesh.
             put_f32(guest::N_GRID_U, 4.0f); put_f32(guest::N_GRID_V, 4.0f); f(0, 10.0f); },
       [&] { EXPECT_NE(w(guest::N_DOME_MESH), 0u); EXPECT_EQ(w(0x5b2000 + 32), 0x5b3000u); }},
      {0x262e00, {0}, [] {}, [&] { EXPECT_EQ(w(guest::DTYPE_NODES + guest::DN_BATCH), 0x5b2000u); }},
      {0x262d20, {}, [&] { plant_program(15, 0x5ca000); pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x262140, {0x5b0b00}, [&] { put_u32(0x5b0b04, 0x5b2000); put_u32(0x5b0b0c, CAMERA); }, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
      {0x262950, {CAMERA, 0x5b0c00, 0x5b3000, 0}, [&] { put_mat4(0x5b0c00, IDENTITY); pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x262dc0, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x262e40, {}, [&] { put_f32(guest::N_BLEND_AMOUNT, 1.0f); }, [&] { EXPECT_EQ(get_f32(guest::N_BLEND_AMOUNT), 0.0f); }},
      {0x2637f0, {}, [&] { f(0, 0.5f); }, [&] { EXPECT_EQ(get_f32(guest::N_BLEND_AMOUNT), 0.5f); }},
      {0x263800, {1}, [] {}, [&] { EXPECT_EQ(get_u8(guest::N_BLEND_ON), 1); }},
      {0x263810, {}, [&] { put_u32(guest::N_WORK_W, 128); put_u32(guest::N_WORK_H, 128); pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      {0x262e50, {}, [&] { pos = ring_pos(); }, [&] { EXPECT_TRUE(emitted()); }},
      // module b: texture projectors (position 0x5d4000, matrix 0x5d4040, holder 0x5d4100)
      {0x253790, {}, [&] { put_u32(guest::B_COPY_COUNT, 5); },
       [&] { EXPECT_EQ(w(guest::B_COPY_COUNT), 0u); EXPECT_EQ(w(guest::B_COPY_BATCHES + 20), 0x254040u); }},
      {0x253cb0, {0x5d4000, 0x5d4040, 0x5d4100},
       [&] { put_mat4(0x5d4040, IDENTITY); put_vec4(0x5d4000, {1, 1, 1, 1}); test::plant_holder(0x5d4100, guest::RES_CLASS_SURFACE, 0x5d4200);
             // This surface and its holder outlive the row: 0x253da0 passes the same holder again,
             // and 0x253fd0 draws with the surface at 0x5d4200.
             render_core_test::plant_surface(0x5d4200, {64, 64, 0, 1, 0, -1, 0, 0x200000});
             test::note_image_surface(0x5d4200);
             // The three float arguments are set again with the same values in the next row, which
             // adds a second projector and expects a count of 2.
             f(0, 1.0f); f(1, 0.0f); f(2, 1.0f); },
       [&] { EXPECT_EQ(w(guest::B_PROJECTORS_IN_USE), 1u); EXPECT_EQ(w(guest::B_PROJECTORS + 4), 0x5d4100u); }},
      {0x253da0, {0x5d4000, 0x5d4100}, [&] { f(0, 1.0f); f(1, 0.0f); f(2, 1.0f); },
       [&] { EXPECT_EQ(w(guest::B_PROJECTORS_IN_USE), 2u); }},
      {0x2538a0, {0x5d4300, 0},
       [&] { put_string(0x5d4f00, "t");
             // Adds a type to the registry that the camera dome's row left behind, instead of
             // starting a new one.
             guest::dtype_register(ctx, 0x1011, 0x5d4f00, 0, 0, 0, -1);
             put_u32(guest::DTYPE_VIEW, CAMERA);
             // Start of a hand-built model instance: its position at +16 and, at +84, the pointer
             // to its model data.
             put_vec4(0x5d4300 + 16, {2, 2, 2, 0}); put_u32(0x5d4300 + 84, 0x5d4400);
             // The model has one part, reached through two pointers: 0x5d4480 holds the address of
             // the element at 0x5d4500.
             put_u32(0x5d4400, 1); put_u32(0x5d4400 + 16, 0x5d4480); put_u32(0x5d4480, 0x5d4500);
             // The element has the layout the capture dome test checks: the batch count at +8 and
             // the batch pointer at +12.
             put_u32(0x5d4500 + 8, 1); put_u32(0x5d4500 + 12, 0x5d4540);
             // The type just registered is the last one, so its index is the count less 1; a fixed
             // number would break if the registry held more types. The check expects 2 copies: one
             // batch for each of the two projectors that the rows above put in use.
             put_u16(0x5d4540 + 14, u16(w(guest::DTYPE_COUNT) - 1)); },
       [&] { EXPECT_EQ(w(guest::B_COPY_COUNT), 2u); }},
      {0x253ea0, {}, [&] { f(0, 5.0f); }, [&] { EXPECT_EQ(w(guest::B_PROJECTORS_IN_USE), 0u); }},
      {0x253f40, {}, [&] { put_u32(0x5d4f80, w(guest::RSTATE_DEPTH)); },
       [&] { EXPECT_EQ(w(guest::RSTATE_DEPTH), w(0x5d4f80) + 1); }},
      {0x2541b0, {}, [] {}, [&] { EXPECT_EQ(w(guest::RSTATE_DEPTH), w(0x5d4f80)); EXPECT_EQ(w(guest::B_COPY_COUNT), 0u); }},
      {0x253fd0, {0x5d4600}, [&] { put_u32(0x5d4604, 0x5d4200); pos = ring_pos(); put_u32(0x5d4f84, get_u16(guest::TEX_TRANSIENT_USES)); },
       [&] { EXPECT_TRUE(emitted()); EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), w(0x5d4f84) + 1); }},
      {0x2541a0, {0x5d4600}, [] {}, [&] { EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), w(0x5d4f84)); }},
      {0x254040, {0x5d4700},
       [&] { put_u32(0x5d4704, guest::B_COPY_BATCHES); put_f32(guest::B_PROJECTORS + 20, 0.5f); pos = ring_pos(); },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0u); EXPECT_EQ(tags_since(pos).at(0).data.at(3)[3], 64u); }},
      // module c: refraction sphere (centre 0x5d5000, axis 0x5d5010, overlay record 0x5d5100)
      {0x254200, {}, [] {}, [&] { EXPECT_NE(w(guest::C_PHASE_OFFSETS + 124), 0u); }},
      {0x254510, {}, [&] { put_u32(guest::C_OVERLAY, 5); },
       [&] { EXPECT_EQ(w(guest::C_OVERLAY), 0u); EXPECT_EQ(w(guest::C_BANDS + 12), 0x6c51c000u); }},
      {0x254c50, {}, [&] { f(0, 1.0f); f(1, 3.0f); f(2, 0.5f); f(3, 0.75f); ctx.fpr[16].f = 0.25f; },
       [&] { EXPECT_EQ(ctx.fpr[0].f, 2.0f); }},
      {0x254cf0, {}, [&] { f(0, 1.0f); f(1, 2.0f); f(2, 3.0f); f(3, 4.0f); }, [&] { EXPECT_EQ(get_f32(guest::C_ENV_SPEED_TF), 4.0f); }},
      {0x254d10, {}, [&] { f(0, 0.5f); }, [&] { EXPECT_EQ(get_f32(guest::C_ENV_AMP_S), 0.5f); }},
      {0x254d30, {}, [&] { f(1, 6.0f); }, [&] { EXPECT_EQ(get_f32(guest::C_ENV_SIZE_P), 6.0f); }},
      {0x254d50, {}, [&] { f(2, 0.25f); }, [&] { EXPECT_EQ(get_f32(guest::C_ENV_SHIFT_TR), 0.25f); }},
      {0x254cd0, {}, [&] { f(0, 0.1f); f(1, 0.9f); }, [&] { EXPECT_EQ(get_f32(guest::C_ENV_OVL_S), 30.0f); EXPECT_EQ(get_f32(guest::C_ENV_OVL_TF), 0.9f); }},
      {0x254cc0, {0x5d5100}, [] {}, [&] { EXPECT_EQ(w(guest::C_OVERLAY), 0x5d5100u); }},
      {0x254d70, {0x5d5000, 0x5d5010}, [&] { put_vec4(0x5d5000, {1, 2, 3, 0}); f(0, 2.0f); f(1, 1.0f); },
       [&] { EXPECT_EQ(get_u8(guest::C_ACTIVE), 1); EXPECT_EQ(get_f32(guest::C_CENTRE + 4), 2.0f); }},
      {0x254dc0, {0x5d5010, 0x5d5000}, [] {}, [&] { EXPECT_EQ(get_f32(guest::C_CENTRE + 4), 0.0f); }},
      {0x254250, {}, [&] { put_f32(guest::C_SPEED, 1.0f); put_f32(guest::C_PHASE, 0.0f); f(0, 0.5f); },
       [&] { EXPECT_EQ(get_f32(guest::C_PHASE), 0.5f); }},
      {0x255330, {}, [&] { put_u32(guest::C_OVERLAY, 0); f(0, 0.5f); }, [&] { EXPECT_EQ(get_f32(guest::C_ELAPSED), 0.5f); }},
      {0x254df0, {CAMERA, 0}, [&] { plant_program(43, 0x5c9800); pos = ring_pos(); },
       [&] { EXPECT_EQ(tags_since(pos).back().addr, guest::C_BANDS); }},
      {0x255460, {0x5d5200}, [&] { put_u32(0x5d5200 + 12, CAMERA); pos = ring_pos(); },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); EXPECT_TRUE(emitted()); }},
      {0x254db0, {}, [] {}, [&] { EXPECT_EQ(get_u8(guest::C_ACTIVE), 0); }},
      // module h: capture dome
      {0x258ef0, {}, [] {}, [&] { EXPECT_NE(w(guest::H_PHASE_OFFSETS + 124), 0u); }},
      {0x259170, {}, [] {}, [&] { EXPECT_EQ(get_f32(guest::H_DURATION), -1.0f); EXPECT_EQ(w(guest::H_BLOCK + 12), 0x6c664030u); }},
      {0x258f40, {}, [&] { put_f32(guest::H_WAVE_RATE, 2.0f); put_f32(guest::H_PHASE, 0.0f); f(0, 0.25f); },
       [&] { EXPECT_EQ(get_f32(guest::H_PHASE), 0.5f); }},
      {0x259b00, {}, [&] { put_u8(guest::H_ACTIVE, 1); put_f32(guest::H_DURATION, 4.0f); put_f32(guest::H_ELAPSED, 0.0f); f(0, 1.0f); },
       [&] { EXPECT_EQ(get_f32(guest::H_FADE), 0.75f); }},
      {0x259b90, {}, [&] { plant_program(41, 0x5ca800); put_u32(0x5d4f88, w(guest::RSTATE_DEPTH)); },
       [&] { EXPECT_EQ(w(guest::RSTATE_DEPTH), w(0x5d4f88) + 1); }},
      {0x259560, {CAMERA}, [&] { put_vec4(guest::H_CENTRE, {0, 1, 0, 0}); put_vec4(guest::H_REFERENCE, {0, 0, 0, 0}); pos = ring_pos(); },
       [&] { EXPECT_EQ(tags_since(pos).back().addr, guest::H_BLOCK); }},
      {0x259cc0, {0x5d6000}, [&] { put_u32(0x5d6000 + 12, CAMERA); pos = ring_pos(); },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); EXPECT_EQ(tags_since(pos).size(), 2u); }},
      {0x259cf0, {}, [] {}, [&] { EXPECT_EQ(w(guest::RSTATE_DEPTH), w(0x5d4f88)); }},
      // module p: strand field (record 0x5d0000, batch 0x5d0040, field 0x5d1000)
      {0x21f410, {0x5d1000},
       [&] { put_u32(0x5d1000, 1); put_vec4(0x5d1030, {0, 0, 0, 0}); f(0, 1.0f); },
       [&] { EXPECT_EQ(get_f32(0x5d1038), 2.25f); }},
      {0x21f720, {0x5d0000},
       [&] { put_u32(0x5d0004, 0x5d0040); put_u32(0x5d000c, CAMERA); put_u16(0x5d0040 + 28, 1);
             // The batch leads to the field at 0x5d1000, which the row before has set up, so the
             // two rows must stay in this order.
             put_u16(0x5d0040 + 30, 1); put_u32(0x5d0040 + 36, 0x5d1000); put_u32(guest::P_CHUNK_SIZE, 4);
             // The check compares P_LAST_CAMERA with the camera from the record's word at +12,
             // which shows that the draw went through the record and not just returned 1.
             put_mat4(CAMERA + 1376, IDENTITY); pos = ring_pos(); },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); EXPECT_EQ(w(guest::P_LAST_CAMERA), CAMERA); }},
      // module a: cloth sheets (sheet 0x5d2000, particle 0x5d3000, spring 0x5d2800)
      {0x252800, {0x5d2800},
       [&] { put_u32(0x5d2800, 0x5d3000); put_u32(0x5d2804, 0x5d3060); put_vec4(0x5d3060, {0, 3, 4, 0}); },
       [&] { EXPECT_EQ(get_f32(0x5d2808), 5.0f); }},
      {0x2528f0, {0x5d2000},
       [&] { put_u32(0x5d2000 + 32, 0x5d3000); put_u32(0x5d2000 + 48, 1); put_u32(0x5d2000 + 52, 1);
             // With a single particle the result stored in the sheet at +16 is that particle's
             // position, (1, 2, 3). The next row moves the same particle, so its starting x of 1
             // comes from here.
             put_f32(0x5d3000 + 76, 1.0f); put_vec4(0x5d3000, {1, 2, 3, 0}); put_vec4(0x5d3010, {0, 0, 0, 0}); },
       [&] { EXPECT_EQ(get_vec4(0x5d2010), (test::Vec4{1, 2, 3, 0})); }},
      {0x2533e0, {},
       [&] { put_u32(guest::A_SHEET_TABLE, 0x5d2000); put_u32(guest::A_SHEET_COUNT, 1);
             // The vector at particle +16 moves it by 1 per second along x: 1 + 1 x 0.02 = 1.02.
             // The sheet table is pointed at the one sheet, with a count of 1.
             put_vec4(0x5d3010, {1, 0, 0, 0}); f(0, 0.02f); },
       [&] { EXPECT_EQ(get_f32(0x5d3000), 1.02f); }},
      {0x252780, {}, [&] { f(0, 2.0f); }, [&] { EXPECT_EQ(w(guest::A_TIMER_MODE), 0u); EXPECT_EQ(get_f32(guest::A_TIMER_VALUE), 2.0f); }},
      {0x2527c0, {}, [&] { f(0, 2.0f); }, [&] { EXPECT_EQ(w(guest::A_TIMER_MODE), 1u); }},
      {0x252db0, {0x5d2000, 0}, [&] { pos = ring_pos(); }, [&] { EXPECT_EQ(tags_since(pos).at(0).data.size(), 3u); }},
      {0x253470, {CAMERA},
       [&] { plant_program(8, 0x5c8800); put_u32(0x5d2000 + 56, 0x5d2400); put_u32(0x5d2400 + 20, 0x5d2500);
             // The sheet's word at +56 leads to a texture record whose word at +20 is this
             // surface, the same +20 link that the refraction sphere's overlay uses.
             render_core_test::plant_surface(0x5d2500, {64, 64, 0, 1, 0, -1, 0, 0x200000});
             // 7 is a value the entry does not leave behind. It writes 0 or 1 here, so a result
             // below 2 proves that it stored something.
             put_u32(0x5d2000 + 60, 7); pos = ring_pos(); },
       [&] { EXPECT_TRUE(emitted()); EXPECT_LT(w(0x5d2000 + 60), 2u); }},
  };
  // Goes strictly in table order, for the sake of the state that the rows hand on.
  for (const Entry& e : entries) {
    // Fails with the address in hex before anything is called; ASSERT leaves the test at once, so
    // ps2_call is not reached with an address that has no function.
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    // Runs ahead of the register loop because set-up helpers such as dtype_register work on the
    // same context and could overwrite arguments already loaded. It also sees the memory as the
    // row before left it.
    e.before();
    // The guest passes integer arguments in A0 to A3 and then T0 onward. Seven are enough for the
    // longest list in the table, that of 0x25b6a0; an eighth argument in a row would be dropped
    // without notice.
    const u32 regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2};
    // Registers without an argument are cleared, so an entry cannot pick up a value left by the
    // previous call.
    for (u32 i = 0; i < 7; ++i) reg_set_u32(ctx, regs[i], i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
    // Runs straight after the call, while V0, FPR 0 and the ring still show this entry's result.
    e.check();
    // Stops at the first row that fails. Later rows build on its state, and their failures would
    // hide the real cause.
    if (testing::Test::HasFailure()) {
      // The checks are shared lambdas that do not print their row, so the address is added here.
      ADD_FAILURE() << "at entry " << std::hex << e.address;
      break;
    }
  }
  // the modules' empty callbacks (the refraction sphere's type's among them) are entries of the
  // shared empty body
  for (u32 a : {0x255930u, 0x25b380u, 0x262130u, 0x262290u, 0x2541f0u, 0x255440u, 0x255450u,
                0x255680u, 0x255690u, 0x2556a0u, 0x259cb0u, 0x259ce0u}) {
    // Needed beside the comparison below: if neither address were in the table, both lookups would
    // give null and count as equal.
    EXPECT_NE(guest_function_find(a), nullptr) << std::hex << a;
    // 0x1247b0 is the shared empty body, so equal lookups mean these callbacks run exactly that
    // function.
    EXPECT_EQ(guest_function_find(a), guest_function_find(0x1247b0)) << std::hex << a;
  }
}

}  // namespace geometry_registration_test
}  // namespace geometry_test
