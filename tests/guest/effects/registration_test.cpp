// Every guest entry of the effect emitters is in the function table and, reached through
// ps2_call, has its own effect.
#include <functional>

#include "guest/system/system.h"
#include "tests/guest/effects/effects_fixture.h"

namespace fx_test {
namespace registration_test {

using namespace guest;

using Registration = EffectsTest;
using R = Registration;

// The run bodies capture nothing. The fixture comes in as the first argument, so a plain function
// such as draw_row and a lambda fit the same row type.
struct Row {
  u32 address;
  std::function<void(R&, u32)> run;  // the address again, for shared bodies
};

// Scratch guest memory for the rows. V holds a vector or a billboard list and M a matrix or a
// packet target. They lie 64 bytes apart, so up to 64 bytes written at V leave M untouched.
constexpr u32 V = 0x530000, M = 0x530040, ARENA_FREE = 0x540000, ARENA = 0x550000;

constexpr u32 DATA = 0x560000, ATLAS = 0x560100, SURFACE = 0x560200, CAMERA = 0x570000;
constexpr u32 DEFINITION = 0x568000;

// Loaded effect data with an atlas of one 64 x 32 surface (one page) and a camera of layer 0.
void effect_data(R& t) {
  // The data pointer, the atlas and the surface sizes are all written before the call to 0x1fe870,
  // so that entry runs on complete data. The value 40 in the second slot field comes back in
  // pass_row, as the slot offset expected for pass kind 1.
  t.put_u32(PS_EFFECT_DATA, DATA);
  t.put_u32(DATA + ED_ATLAS, ATLAS);
  t.put_u32(ATLAS + FTA_SURFACE_A, SURFACE);
  t.put_u32(ATLAS + FTA_SECOND_SLOT, 40);
  t.put_u16(SURFACE + 8, 64);
  t.put_u16(SURFACE + 10, 32);
  t.call<void>(0x1fe870);
  rstate_init(t.ctx);
  rstate_set_viewport(t.ctx, 640, 448, 2);
}

// An emitter of pass kind `kind` listed under the camera.
u32 listed(R& t, u32 kind) {
  const u32 e = t.bound(0);
  // This overwrites the whole status halfword, so flags that were in it before are gone and only
  // the pass kind remains.
  t.put_u16(e + EM_STATUS, u16(kind << EMF_PASS_SHIFT));
  t.put_u8(PARAMS + EP_FREE_KIND, 4);
  t.call<void>(0x1fe8d0, e, CAMERA, 0u);
  return e;
}

// Checks three entries that end in the same state: block 0 has the camera as its first key, and
// the emitter is in the second word of its first list. 0x207490 is given the instance and has to
// reach the bound emitter through it, while the other two are given the emitter itself.
void draw_row(R& t, u32 a) {
  effect_data(t);
  const u32 e = t.bound(0);
  t.call<void>(a, a == 0x207490 ? INSTANCE : e, CAMERA, 0u);
  EXPECT_EQ(t.get_u32(fx_render_block(0) + FRB_KEYS), CAMERA);
  EXPECT_EQ(t.get_u32(fx_render_block(0) + FRB_LISTS + 4), e);
}

void upload_row(R& t, u32 a) {
  effect_data(t);
  t.put_u32(SURFACE + SURFACE_IMAGE, SURFACE + SURFACE_BYTES);  // its texels behind its header
  t.watch_raw_packet();
  const u32 block = fx_render_block(0);
  // The two upload entries differ in the flags and count they use: 0x204910 goes with the B fields
  // and the other with the A fields. One flagged page and a count of 1 give one upload, whose
  // packet is 160 bytes, or ten quadwords.
  const bool second = a == 0x204910;
  t.put_u8(block + (second ? FRB_PAGE_FLAGS_B : FRB_PAGE_FLAGS_A), 1);
  t.put_u32(block + (second ? FRB_PAGE_COUNT_B : FRB_PAGE_COUNT_A), 1);
  t.call<void>(a, block, SURFACE);
  EXPECT_EQ(t.committed - t.reserved, 160u);
}

void offscreen_row(R& t, u32 a) {
  effect_data(t);
  t.call<void>(a, SURFACE);
  const u32 n = a == 0x1ff680 ? 5 + 4 * 10 : 7;
  // The mask keeps the low 15 bits of the tag, where a GIF tag has its loop count, and drops the
  // end of packet bit above them. The expected count is 45 for 0x1ff680 and 7 for the other entry.
  EXPECT_EQ(t.get_u32(t.get_u32(DIRECT_PKT_TAG)) & 0x7fff, n);
}

void pass_row(R& t, u32 a) {
  effect_data(t);
  t.put_u32(ATLAS + FTA_SURFACE_B, SURFACE);
  // The kind must agree in three places: the emitter's status, the current pass kind and the
  // render block handed to the entry. For 0x200110 that is kind 1 and block 1, and for the others
  // kind 0 and block 0.
  const u32 kind = a == 0x200110 ? 1 : 0;
  listed(t, kind);
  t.put_u32(PS_CURRENT_PASS_KIND, kind);
  // 7 is neither of the expected results, so finding 0 or 40 afterwards proves that the entry
  // wrote the offset. With 7 left out, an entry of kind 0 that did nothing could pass.
  t.put_u32(PS_SLOT_INDEX_OFFSET, 7);
  const R::Scissor rect{10, 20, 300, 200, 1700, 1800};
  t.plant_viewport(CAMERA, rect);
  // 0x2002f0 takes the kind as a number, whereas the other entries take the address of the render
  // block.
  if (a == 0x2002f0)
    t.call<void>(a, 0, kind);
  else
    t.call<void>(a, 0, fx_render_block(kind));
  EXPECT_EQ(t.scissor_packet(), rect);  // the camera's copy drawn, its scissor in effect
  if (a != 0x1fefd0) {
    EXPECT_EQ(t.get_u32(PS_SLOT_INDEX_OFFSET), kind == 1 ? 40u : 0u);
  }
}

// One particle or list entry of size 1: the renderer's one batch starts the program.
void quad_row(R& t, u32 a) {
  effect_data(t);
  t.watch_closed_blocks();
  const u32 e = t.bound(0);
  // The particle is linked by hand as a list of one, and billboard list 1 gets an entry of the
  // same size. Both sources are filled because two of the entries take the emitter, while 0x202440
  // takes no emitter and works from the list.
  t.put_u32(e + EM_HEAD, t.particle(0));
  t.put_u16(e + EM_LIVE, 1);
  t.put_u32(t.particle(0) + PT_NEXT, 0);
  t.put_f32(t.particle(0) + PT_SIZE, 1.0f);
  t.put_u32(PS_BILLBOARD_LIST1, V);
  t.put_u32(PS_BILLBOARD_COUNT1, 1);
  t.put_f32(V + BB_SIZE, 1.0f);
  t.put_u32(V + BB_SLOT, 0);
  if (a == 0x202440)
    t.call<void>(a, 0u, CAMERA);
  else
    t.call<void>(a, e, CAMERA, 0u, 0u);
  // back() on an empty container is undefined, so this has to stop the body first. A failed ASSERT
  // returns from this function only, and the loop in the test goes on with the next row.
  ASSERT_FALSE(t.closed.empty());
  const R::Block last = t.closed.back();
  EXPECT_EQ(t.get_u32(last.start), 0x14000000u);  // MSCAL
  EXPECT_EQ(last.end, last.start + 16 * 13);      // one record
}

// One particle or list 0 entry of size 6.5: one sprite batch of one record.
void sprite_row(R& t, u32 a) {
  effect_data(t);
  t.watch_closed_blocks();
  const u32 e = t.bound(0);
  // As in quad_row, both sources are ready: the emitter's particle for 0x201d50 and billboard list
  // 0 for 0x2021b0, which gets just a number. Both carry size 6.5, so one set of checks serves
  // either entry.
  t.give_particles(e, {0});
  t.put_f32(t.particle(0) + PT_SIZE, 6.5f);
  t.put_u32(PS_BILLBOARD_LIST0, V);
  t.put_u32(PS_BILLBOARD_COUNT0, 1);
  t.put_f32(V + BB_SIZE, 6.5f);
  t.put_u32(V + BB_SLOT, 0);
  if (a == 0x2021b0)
    t.call<void>(a, 0u);
  else
    t.call<void>(a, e, CAMERA, 0u, 0u);
  const auto b = t.program_batches(0x6c00c000);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].second - b[0].first, 16u * 6);
  // Offset 32 + 44 = 76 is the last float of the fifth quadword in the 96 byte batch. 6.5 is exact
  // in binary, so comparing for equality is sound.
  EXPECT_EQ(t.get_f32(b[0].first + 32 + 44), 6.5f);
}

// One particle with one trail node, one point: one ribbon batch of one strip.
void ribbon_row(R& t, u32 a) {
  effect_data(t);
  // Puts the ribbon state at its start, space 66 and state 1, as the row of 0x2079e0 checks. The
  // watch begins after it, so the blocks recorded come from the renderer under test.
  t.call<void>(0x2079e0);
  t.watch_closed_blocks();
  const u32 e = t.bound(0);
  t.give_particles(e, {0});
  t.put_u32(t.particle(0) + PT_SLOT_WORD, 0);
  // Particle 1 serves as the trail node here. It isn't among the emitter's particles, which are
  // just particle 0, and its null next pointer ends the chain after one node.
  t.put_u32(t.particle(0) + PT_CHAIN_FIRST, t.particle(1));
  t.put_u32(t.particle(0) + PT_CHAIN_COUNT, 1);
  t.put_u32(t.particle(0) + PT_CURVE_POINTS, 1);
  t.put_u32(t.particle(1) + PN_NEXT, 0);
  t.call<void>(a, e, CAMERA);
  const auto b = t.program_batches(0x6c00c000);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(t.get_u32(b[0].first + 96), 1u);
  EXPECT_EQ(b[0].second - b[0].first, 16u * 15);
}

void alloc_row(R& t, u32 a) {
  const u32 e = t.bound(0);
  // Both words of the size pair are 3.0, so the result is 3.0 whichever value between them is
  // chosen. The single frame does the same for the slot: the choice can only be 0x55.
  t.put_u32(PARAMS + EP_SIZE, f32_bits(3.0f));
  t.put_u32(PARAMS + EP_SIZE + 4, f32_bits(3.0f));
  t.put_u8(PARAMS + EP_FRAME_COUNT, 1);  // a table of one frame
  t.put_u32(PARAMS + EP_FRAMES, 0x55);
  EXPECT_EQ(t.call(a, e, 0.5f), t.particle(0));
  EXPECT_EQ(t.get_f32(t.particle(0) + PT_SIZE), 3.0f);
  EXPECT_EQ(t.get_f32(t.particle(0) + PT_AGE), 0.5f);
  // The entries store the chosen frame differently: 0x205f60 as a byte, 0x206280 and 0x2065a0 as a
  // whole word. For 0x205c80 no slot is checked, just the returned particle, its size and its age.
  if (a == 0x205f60) {
    EXPECT_EQ(t.get_u8(t.particle(0) + PT_SLOT), 0x55u);
  }
  if (a == 0x206280 || a == 0x2065a0) {
    EXPECT_EQ(t.get_u32(t.particle(0) + PT_SLOT_WORD), 0x55u);
  }
}

TEST_F(Registration, EveryEntryHasItsEffect) {
  const std::vector<Row> rows = {
      {0x2068f0, [](R& t, u32 a) {
         t.put_u32(ARENA_FREE, 0x10000);
         heap_set_arena(t.ctx, ARENA, ARENA_FREE);
         EXPECT_EQ(t.call(a, INSTANCE), 1u);
         // Offset 28 is the eighth pointer, slot 7. Finding it at seven emitter sizes past the
         // arena's start shows that the emitters are laid out back to back from there.
         EXPECT_EQ(t.get_u32(INSTANCE + FI_EMITTERS + 28), ARENA + 7 * EMITTER_BYTES);
       }},
      {0x205190, [](R& t, u32 a) {
         EXPECT_EQ(t.call(a, EMITTERS), EMITTERS);
         EXPECT_EQ(t.get_u16(EMITTERS + EM_KILL_ID), BEHAVIOUR_NONE);
       }},
      {0x205460, [](R& t, u32 a) {
         t.call<void>(a, EMITTERS, PARAMS, REC_A, 0u, 0u, REC_D);
         EXPECT_EQ(t.get_u32(EMITTERS + EM_KILL), REC_D);
       }},
      {0x205340, [](R& t, u32 a) {
         t.call<void>(a, t.bound(0));
         EXPECT_EQ(t.state(EMITTERS), EMS_EMITTING);
       }},
      {0x205270, [](R& t, u32 a) {
         t.call<void>(a, t.bound(0));
         EXPECT_EQ(t.state(EMITTERS), EMS_STOPPING);
       }},
      {0x2052b0, [](R& t, u32 a) {
         t.call<void>(a, t.bound(0));
         EXPECT_EQ(t.state(EMITTERS), EMS_FINISHED);
       }},
      {0x2053d0, [](R& t, u32 a) {
         t.call<void>(a, t.bound(0));
         EXPECT_EQ(t.get_u32(EMITTERS + EM_SPAWNER), 0u);
       }},
      {0x205be0, [](R& t, u32 a) {
         t.put_vec4(V, {1, 2, 3, 4});
         t.call<void>(a, t.bound(0), V, M);
         EXPECT_EQ(t.get_f32(EMITTERS + EM_POSITION + 8), 3.0f);
       }},
      {0x205c30, [](R& t, u32 a) {
         t.put_vec4(V, {1, 2, 3, 4});
         t.call<void>(a, t.bound(0), V);
         EXPECT_EQ(t.get_f32(EMITTERS + EM_POSITION + 4), 2.0f);
       }},
      {0x205c50, [](R& t, u32 a) {
         t.put_vec4(V, {1, 2, 3, 4});
         t.call<void>(a, t.bound(0), V);
         EXPECT_EQ(t.get_f32(EMITTERS + EM_TARGET), 1.0f);
       }},
      {0x2055e0, [](R& t, u32 a) {
         t.call<void>(a, t.bound(0), 0.25f, 1.0f);
         EXPECT_EQ(t.get_f32(EMITTERS + EM_AGE), 0.25f);
       }},
      {0x205c80, alloc_row},
      {0x205f60, alloc_row},
      {0x206280, alloc_row},
      {0x2065a0, alloc_row},
      {0x2062c0, [](R& t, u32 a) {
         t.put_u32(PS_FREE_MODEL_PARTICLES, MODEL_PARTICLES);
         EXPECT_EQ(t.call(a, t.bound(0), 0.0f), MODEL_PARTICLES);
       }},
      {0x2065e0, [](R& t, u32 a) {
         t.put_u16(PARAMS + EP_RATE, 12);
         EXPECT_EQ(t.call<f32>(a, t.bound(0)), 12.0f);
       }},
      {0x2069a0, [](R& t, u32 a) {
         t.put_u32(INSTANCE + guest::FI_DEF, DEFINITION);  // its definition, of no light
         t.bound(0);
         t.put_u8(PARAMS + EP_END_MODE, 0xff);
         t.call<void>(a, INSTANCE, 0.5f, 1.0f);
         EXPECT_EQ(t.get_f32(INSTANCE + FI_AGE), 0.5f);
       }},
      {0x207860, [](R& t, u32 a) {
         // The same call before and after binding shows both answers: 1 while no emitter is bound,
         // 0 once slot 0 has one.
         EXPECT_EQ(t.call(a, INSTANCE), 1u);
         t.bound(0);
         EXPECT_EQ(t.call(a, INSTANCE), 0u);
       }},
      {0x206620, [](R& t, u32 a) {
         t.call(a, INSTANCE);
         EXPECT_EQ(s32(t.get_u32(INSTANCE + FI_LIGHT_INDEX)), -1);
       }},
      {0x1fe580, [](R& t, u32 a) {
         constexpr u32 DATA = 0x560000;
         t.put_u32(PS_EFFECT_DATA, DATA);
         t.put_u32(DATA + ED_EFFECT_COUNT, 1);
         // The table position is an offset from DATA, so 0x40 means DATA + 0x40, whereas the atlas
         // field holds a full address. The table entry is a pair, id 3 and then the definition's
         // address, and looking up 3 must store that address in the instance.
         t.put_u32(DATA + ED_EFFECTS, 0x40);
         t.put_u32(DATA + ED_ATLAS, DATA + 0x80);
         t.put_u32(DATA + 0x40, 3);
         t.put_u32(DATA + 0x44, DATA + 0x100);
         EXPECT_EQ(t.call(a, INSTANCE, 3), 1u);
         EXPECT_EQ(t.get_u32(INSTANCE + FI_DEF), DATA + 0x100);
       }},
      {0x206960, [](R& t, u32 a) {
         t.call<void>(a, INSTANCE, 0x1234u);
         EXPECT_EQ(t.get_u32(INSTANCE + FI_DEF), 0x1234u);
       }},
      {0x2075f0, [](R& t, u32 a) {
         t.bound(4);
         EXPECT_EQ(t.call(a, INSTANCE, 4), R::emitter(4));
       }},
      {0x207600, [](R& t, u32 a) {
         t.call<void>(a, INSTANCE, 6, R::emitter(6), PARAMS, REC_A, 0u, 0u, REC_D);
         EXPECT_EQ(t.get_u32(INSTANCE + FI_EMITTERS + 24), R::emitter(6));
         EXPECT_EQ(t.get_u32(R::emitter(6) + EM_SPAWNER), REC_A);
       }},
      {0x207510, [](R& t, u32 a) {
         t.put_vec4(V, {1, 2, 3, 4});
         t.call<void>(a, INSTANCE, V, M);
         EXPECT_EQ(t.get_f32(INSTANCE + FI_POSITION), 1.0f);
       }},
      {0x207680, [](R& t, u32 a) {
         t.put_vec4(V, {1, 2, 3, 4});
         t.call<void>(a, INSTANCE, V);
         EXPECT_EQ(t.get_f32(INSTANCE + FI_POSITION + 12), 4.0f);
       }},
      {0x2077e0, [](R& t, u32 a) {
         // Only the fourth row is written, at byte 48 of the matrix, and the check reads its first
         // float back from the instance's copy.
         t.put_vec4(M + 48, {7, 8, 9, 1});
         t.call<void>(a, INSTANCE, M);
         EXPECT_EQ(t.get_f32(INSTANCE + FI_MATRIX + 48), 7.0f);
       }},
      {0x207710, [](R& t, u32 a) {
         const u32 e = t.bound(0);
         t.call<void>(a, INSTANCE, V);
         EXPECT_EQ(t.flags(e) & EMF_END_POINT, EMF_END_POINT);
       }},
      {0x207780, [](R& t, u32 a) {
         const u32 e = t.bound(0);
         t.call<void>(a, INSTANCE, 1u);
         EXPECT_EQ(t.flags(e) & EMF_START_FOLLOWS, EMF_START_FOLLOWS);
       }},
      {0x207630, [](R& t, u32 a) {
         t.give_particles(t.bound(0), {0});
         EXPECT_EQ(t.call(a, INSTANCE), 1u);
       }},
      {0x2066e0, [](R& t, u32 a) {
         t.call<void>(a, INSTANCE);
         EXPECT_EQ(t.get_u8(INSTANCE + FI_STOP), 1u);
       }},
      {0x206790, [](R& t, u32 a) {
         t.put_u32(INSTANCE + FI_LIGHT_INDEX, u32(-1));
         t.call<void>(a, INSTANCE);
         EXPECT_EQ(t.get_u32(INSTANCE + FI_LIGHT_STATE), u32(FIL_DONE));
       }},
      {0x206820, [](R& t, u32 a) {
         t.put_u32(INSTANCE + FI_LIGHT_INDEX, u32(-1));
         // A nonzero word is planted first, so the zero read afterwards shows that the entry
         // cleared the position.
         t.put_u32(INSTANCE + FI_POSITION, 5);
         t.call<void>(a, INSTANCE);
         EXPECT_EQ(t.get_u32(INSTANCE + FI_POSITION), 0u);
       }},
      {0x204c60, [](R& t, u32 a) {
         // Colliders are 64 bytes apart and start with their type, -1 meaning free. Entry 0 is
         // taken and entry 1 is free, so the search returns 1. The rows below use the same stride:
         // index 2 is at 128 and index 3 at 192.
         t.put_u32(FX_COLLIDERS, 0);
         t.put_u32(FX_COLLIDERS + 64, u32(-1));
         EXPECT_EQ(t.call<s32>(a), 1);
       }},
      {0x204ca0, [](R& t, u32 a) {
         t.call<void>(a, 2);
         EXPECT_EQ(s32(t.get_u32(FX_COLLIDERS + 128)), -1);
       }},
      {0x204ce0, [](R& t, u32 a) {
         t.call<void>(a, 1, V, 3.0f);
         EXPECT_EQ(t.get_f32(FX_COLLIDERS + 64 + COL_RADIUS), 3.0f);
         EXPECT_EQ(s32(t.get_u32(FX_COLLIDERS + 64)), COL_SPHERE);
       }},
      {0x204d40, [](R& t, u32 a) {
         t.call<void>(a, 1, V, 3.0f);
         EXPECT_EQ(s32(t.get_u32(FX_COLLIDERS + 64)), COL_CYLINDER);
       }},
      {0x204da0, [](R& t, u32 a) {
         t.call<void>(a, 3, V, V);
         EXPECT_EQ(s32(t.get_u32(FX_COLLIDERS + 192)), COL_PLANE);
       }},
      {0x205120, [](R& t, u32 a) {
         t.call<void>(a);
         EXPECT_EQ(s32(t.get_u32(FX_COLLIDERS + 192)), COL_FREE);
       }},
      {0x207490, draw_row},
      {0x1fe8d0, draw_row},
      {0x205bd0, draw_row},
      {0x204b90, [](R& t, u32 a) {
         EXPECT_EQ(t.call(a, fx_render_block(1), CAMERA), fx_render_block(1) + FRB_LISTS);
         EXPECT_EQ(t.get_u32(fx_render_block(1)), 1u);
       }},
      {0x204c20, [](R& t, u32 a) {
         // The block's first word is its number of keys. With none, index 0 gives 0, and with two,
         // index 1 gives the second list, 4100 bytes after the first.
         EXPECT_EQ(t.call(a, fx_render_block(2), 0), 0u);
         t.put_u32(fx_render_block(2), 2);
         EXPECT_EQ(t.call(a, fx_render_block(2), 1), fx_render_block(2) + FRB_LISTS + 4100);
       }},
      {0x204690, upload_row},
      {0x204910, upload_row},
      {0x1ff680, offscreen_row},
      {0x1ffc80, offscreen_row},
      {0x1fefd0, pass_row},
      {0x1ff570, pass_row},
      {0x200110, pass_row},
      {0x2002f0, pass_row},
      {0x200bb0, quad_row},
      {0x202d80, quad_row},
      {0x202440, quad_row},
      {0x201d50, sprite_row},
      {0x2021b0, sprite_row},
      {0x2038a0, ribbon_row},
      {0x203c40, ribbon_row},
      {0x2078c0, [](R& t, u32 a) {
         t.watch_closed_blocks();
         t.put_vec4(V, {1, 2, 3, 4});
         t.call<void>(a, M, V, 6.0f);
         ASSERT_EQ(t.closed.size(), 1u);
         EXPECT_EQ(t.get_u32(t.closed[0].start), 0x11000000u);
         EXPECT_EQ(t.get_f32(t.closed[0].start + 88), 3.0f);
         // The vector's own fourth value, 4, is replaced by the 6.0 passed separately, while its
         // third value, 3, arrives unchanged just before it.
         EXPECT_EQ(t.get_f32(t.closed[0].start + 92), 6.0f);
       }},
      {0x2079e0, [](R& t, u32 a) {
         t.put_u32(RB_SPACE, 3);
         t.call<void>(a);
         EXPECT_EQ(t.get_u32(RB_SPACE), 66u);
         EXPECT_EQ(t.get_u32(RB_STATE), 1u);
       }},
      {0x207a10, [](R& t, u32 a) {
         // Opening a batch returns the place for its data, one quadword past the header, and moves
         // the state from its start to 2.
         const u32 out = t.call(a, M);
         EXPECT_EQ(t.get_u32(RB_HEADER), out - 16);
         EXPECT_EQ(t.get_u32(RB_STATE), 2u);
       }},
      {0x207bc0, [](R& t, u32 a) {
         // A batch must be open before it can be closed, and the pointer from opening it is passed
         // on as the end of the data. The closing code goes exactly there, the cursor moves 16
         // bytes past it and the state returns to 1.
         const u32 out = t.call(0x207a10, M);
         t.call<void>(a, 0u, 0u, out);
         EXPECT_EQ(t.get_u32(out), 0x17000000u);
         EXPECT_EQ(t.get_u32(RB_CURSOR), out + 16);
         EXPECT_EQ(t.get_u32(RB_STATE), 1u);
       }},
      {0x207ce0, [](R& t, u32 a) {
         t.put_u32(RB_STATE, 2);
         t.call<void>(a);
         EXPECT_EQ(t.get_u32(RB_STATE), 0u);
       }},
      {0x207db0, [](R& t, u32 a) {
         // 17 is the boundary for these sizes: 10 still fits and 11 doesn't. The next row shows
         // that 10 takes 16 units of space, from 66 down to 50.
         t.put_u32(RB_SPACE, 17);
         EXPECT_EQ(t.call(a, 10), 1u);
         EXPECT_EQ(t.call(a, 11), 0u);
       }},
      {0x207dd0, [](R& t, u32 a) {
         t.put_u32(RB_SPACE, 66);
         t.call<void>(a, 10);
         EXPECT_EQ(t.get_u32(RB_SPACE), 50u);
       }},
      {0x2003e0, [](R& t, u32 a) {
         const u32 e = t.bound(0);
         t.give_particles(e, {2});
         t.put_u32(PS_BILLBOARD_LIST0, V);
         t.put_u32(PS_PARTICLE_COUNT, 4);
         t.put_u32(PS_BILLBOARD_COUNT0, 0);
         // The size of 6.5 brings the particle into list 0, the list that sprite_row draws from.
         // The count starts at 0, so the entry must be written at V itself.
         t.put_f32(t.particle(2) + PT_SIZE, 6.5f);
         t.call<void>(a, e, CAMERA);
         EXPECT_EQ(t.get_u32(PS_BILLBOARD_COUNT0), 1u);
         EXPECT_EQ(t.get_f32(V + BB_SIZE), 6.5f);
       }},
      {0x2007c0, [](R& t, u32 a) {
         // Eight different words, so a swapped or skipped one shows up. The 32 bytes end before M,
         // and source and target don't overlap.
         for (u32 i = 0; i < 8; ++i) t.put_u32(V + 4 * i, 0x1000 + i);
         t.call<void>(a, M, V);
         for (u32 i = 0; i < 8; ++i) EXPECT_EQ(t.get_u32(M + 4 * i), 0x1000 + i);
       }},
      {0x2007e0, [](R& t, u32 a) {
         t.put_u32(PS_BILLBOARD_LIST1, V);
         t.put_u32(PS_BILLBOARD_SORT, ARENA);
         // Two entries with depths 9 and 3 are the smallest list that needs sorting. They must end
         // as 3 and 9, in ascending order. ARENA is lent as the sort's work space.
         t.put_u32(PS_BILLBOARD_COUNT1, 2);
         t.put_u16(V + BB_DEPTH, 9);
         t.put_u16(V + BB_BYTES + BB_DEPTH, 3);
         t.call<void>(a, 1u);
         EXPECT_EQ(t.get_u16(V + BB_DEPTH), 3u);
         EXPECT_EQ(t.get_u16(V + BB_BYTES + BB_DEPTH), 9u);
       }},
      {0x205160, [](R& t, u32 a) {
         EXPECT_EQ(t.call(a, MODEL_PARTICLES, 0u), MODEL_PARTICLES);
         EXPECT_EQ(t.get_f32(MODEL_PARTICLES + MODEL_PARTICLE_ITEM + 160), 1.0f);
       }},
  };
  for (const Row& row : rows) {
    // Many rows share a body, so a failure's line alone doesn't tell which entry failed. The trace
    // adds the address in hex.
    SCOPED_TRACE(testing::Message() << std::hex << row.address);
    // A missing entry ends the whole test here, before the call, unlike an ASSERT inside a body,
    // which ends just that row.
    ASSERT_TRUE(guest_function_exists(row.address));
    // Each row gets a fresh fixture, so guest memory set by one can't help or upset the next.
    // TearDown comes first because the framework has already run SetUp, and it will also run the
    // TearDown that matches the last SetUp here, so the calls stay paired.
    TearDown();
    SetUp();
    row.run(*this, row.address);
  }
}

}  // namespace registration_test
}  // namespace fx_test
