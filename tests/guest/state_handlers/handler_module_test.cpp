// Small functions of the handler module; the top-level handler factory; the side tests.
#include <functional>
#include <string>

#include "tests/guest/state_handlers/sh_fixture.h"
#include "tests/support/low_memory.h"

namespace sh_test {
namespace handler_module_test {

// Guest entry addresses, handed to call<> as its first argument with the expected result type in
// the brackets. The functions see guest memory only, so each test first plants its records there
// with the put_ helpers and then reads back the result or the memory that was changed.
constexpr u32 CONTACT_PUSH = 0x12a040, PARSE = 0x12a580, PARSE_2 = 0x12a600;
constexpr u32 GLOBAL_SET = 0x12a6f0, GLOBAL_GET = 0x12a700, GAP = 0x12a960;
constexpr u32 NODE_MATRIX_FN = 0x12aa30, IN_BOX = 0x12aa70, LINKED_SET_POSITION = 0x129d80;
constexpr u32 FLOAT_2208 = 0x129da0, FLAGS_488 = 0x12b210, DESCRIPTOR = 0x12cab0;
constexpr u32 CREATE = 0x12e500;
constexpr u32 SIDE_OF = 0x12cb80, PAIR_TEST = 0x12cc70, SAME_SIDE = 0x12ccd0;
constexpr u32 SIDES_OPPOSED = 0x12cd30, PTR_EQUAL = 0x12cdb0;
// Scratch guest addresses shared by the tests. TEXT has 0x400 bytes before VEC begins, enough for
// the 257 characters of the long bit list but not for a text of more than 1023.
constexpr u32 TEXT = 0x5d0000, VEC = 0x5d0400, MAT = 0x5d0500, EXTENTS = 0x5d0600;

using HandlerModule = StateHandlerTest;

// Each number in the text sets the bit of that number: "1 2,5" gives 0x2 + 0x4 + 0x20 = 0x26.
// Numbers wrap at 32, so "33" sets bit 1. A word that is no number counts as 0 and sets bit 0,
// while an empty text sets nothing. Both parser entries must agree on every case.
TEST_F(HandlerModule, BitListsByNumber) {
  put_string(BIT_LIST_DELIMITERS, " ,");
  const struct {
    const char* text;
    u32 mask;
  } cases[] = {{"3", 0x8}, {"0", 0x1}, {"33", 0x2}, {"1 2,5", 0x26}, {"", 0}, {"x", 0x1},
               {"31", 0x80000000}};
  for (u32 entry : {PARSE, PARSE_2})
    for (const auto& k : cases) {
      put_string(TEXT, k.text);
      EXPECT_EQ(call<u32>(entry, TEXT), k.mask) << k.text;
    }
}

TEST_F(HandlerModule, ALongBitListIsCutToTheWorkingBuffer) {
  // The delimiters are read from guest memory, so they have to be planted before the parser is
  // called.
  put_string(BIT_LIST_DELIMITERS, " ");
  std::string text;
  while (text.size() < 254) text += "1 ";
  // The loop leaves 254 characters, so the 4 is character 255 and the last one kept. The mask is
  // then bits 1 and 4, 0x12; had the 7 been read too, it would be 0x92.
  text += "4 7";  // the 7 lies beyond 255 characters
  put_string(TEXT, text);
  const u32 sp = reg_u32(ctx, R_SP);
  // A marker at the stack pointer: an overlong copy into the parser's stack buffer would run
  // upwards into this word and change it.
  put_u32(sp, 0xc0ffee);  // the caller's frame above the buffer
  EXPECT_EQ(call<u32>(PARSE, TEXT), 0x12u);
  EXPECT_EQ(get_u32(sp), 0xc0ffeeu);
}

TEST_F(HandlerModule, LiftBodiesRaiseTheVector) {
  const Obj o = large_object(0);
  const u32 fast = OBJ_BASE + 4 * OBJ_STRIDE, slow = fast + 0x400, other = fast + 0x800;
  const u32 plain = fast + 0xc00, unmasked = fast + 0x1000;
  // The body needs both the lift class and a kind that lifts. The plain one has a lifting kind
  // with the wrong class, and the other one has the right class with a kind that adds nothing.
  for (u32 b : {fast, slow, other, unmasked}) put_u32(b + 8, CLASS_LIFT_BODY);
  put_u32(fast + LIFT_KIND, 3);
  put_u32(unmasked + LIFT_KIND, 3);
  put_u32(slow + LIFT_KIND, 2);
  put_u32(other + LIFT_KIND, 5);
  put_u32(plain + 8, CLASS_LARGE_OBJECT);
  put_u32(plain + LIFT_KIND, 3);
  put_vec4(VEC, {1, 2, 3, 4});
  EXPECT_EQ(call<u32>(CONTACT_PUSH, o.o, 0u, VEC, 0.5f), 0u);  // nothing found
  EXPECT_EQ(get_vec4(VEC), (test::Vec4{1, 2, 3, 4}));
  // Bodies about the object the cylinder scan meets; one outside the lifts' mask is not met.
  for (u32 b : {fast, other, plain, slow}) world.scanned(b, {0, 0, 0, 1}, MASK_LIFTS);
  world.scanned(unmasked, {0, 0, 0, 1}, ~MASK_LIFTS);
  call<u32>(CONTACT_PUSH, o.o, 0u, VEC, 0.5f);
  // Kinds 3 and 2 add 64 and 33 between them in a single call, and just the z component changes.
  // The first call left the vector alone, so z starts from 3 and ends at 100. A contribution from
  // any of the other three bodies would show in this sum.
  EXPECT_EQ(get_vec4(VEC), (test::Vec4{1, 2, 3 + 64 + 33, 4}));
}

// The gap is the distance between the positions less both radii, and it may go negative. The steps
// build on each other: b stays a point once its class is changed, so the last check, with a's
// definition gone too, gets the bare distance of 5.
TEST_F(HandlerModule, GapBetweenObjectsLessTheirRadii) {
  const Obj a = large_object(0), b = large_object(1);
  put_vec4(a.o + LOBJ_POSITION, {0, 0, 0, 1});
  put_vec4(b.o + LOBJ_POSITION, {3, 4, 0, 1});
  put_f32(b.def + LDEF_RADIUS, 2.0f);
  EXPECT_EQ(call<f32>(GAP, a.o, b.o), 2.0f);  // 5 - 1 - 2
  put_f32(b.def + LDEF_RADIUS, 5.0f);
  EXPECT_EQ(call<f32>(GAP, a.o, b.o), -1.0f);  // overlapping
  put_u32(b.o + 8, CLASS_PUSH_OBJECT);         // not a LargeObject: a point
  EXPECT_EQ(call<f32>(GAP, a.o, b.o), 4.0f);
  put_u32(a.o + LOBJ_DEF, 0);  // no definition record: a point too
  EXPECT_EQ(call<f32>(GAP, a.o, b.o), 5.0f);
}

TEST_F(HandlerModule, PointInBoxWithMargin) {
  // The box is turned a quarter about z and moved to x = 10: its local x axis points along world y
  // and its local y axis along world -x. The point (8, 0, 0) is 2 units along -x from the centre,
  // so its local y is 2, just at that extent. Faces count as inside, and the margin widens each
  // extent: 1.5 passes against 1 + 0.5.
  put_mat4(MAT, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  put_vec4(EXTENTS, {1, 2, 3, 0});
  const struct {
    test::Vec4 p;
    f32 margin;
    u32 inside;
  } cases[] = {
      {{10, 1, 0, 1}, 0, 1},    // on a face (local x = 1)
      {{10, 1.5f, 0, 1}, 0, 0}, // past it
      {{10, 1.5f, 0, 1}, 0.5f, 1},
      {{8, 0, 0, 1}, 0, 1},     // local y = 2
      {{10, 0, 3.5f, 1}, 0, 0},
  };
  for (const auto& k : cases) {
    put_vec4(VEC, k.p);
    EXPECT_EQ(call<u32>(IN_BOX, VEC, MAT, EXTENTS, k.margin), k.inside) << k.p[0] << " " << k.p[1];
  }
  EXPECT_EQ(get_vec4(MAT + 48), (test::Vec4{10, 0, 0, 1}));  // the caller's matrix is kept
}

TEST_F(HandlerModule, SmallMethods) {
  const Obj o = large_object(0);
  call<void>(GLOBAL_SET, 0x1234u);
  EXPECT_EQ(get_u32(HANDLER_GLOBAL), 0x1234u);
  EXPECT_EQ(call<u32>(GLOBAL_GET), 0x1234u);
  put_f32(o.o + LOBJ_F2208, 2.5f);
  EXPECT_EQ(call<f32>(FLOAT_2208, o.o), 2.5f);
  // The answer is 1 when bit 0x08 is set and bit 0x02 is clear. The value 0xf9 shows that bits 0
  // and 4 to 7 have no say.
  for (auto [bits, result] : {std::pair<u8, u32>{0x08, 1}, {0x0a, 0}, {0x00, 0}, {0xf9, 1}}) {
    put_u8(o.o + LOBJ_FLAGS488, bits);
    EXPECT_EQ(call<u32>(FLAGS_488, o.o), result) << int(bits);
  }
  EXPECT_EQ(call<u32>(DESCRIPTOR, o.o), 0x35b380u);
  // The node matrix lies in the object the controller's main machine keeps for its current
  // state (its third of three), a path ride's state of 560 bytes as the factory makes it.
  constexpr u32 CONTROLLER = 0x5d1000, RECORD = 0x5d1100, TABLE = 0x5d1200, ENTRY = 0x5d1400;
  // Both tables also appear in CASES, the first with a block of 560 bytes and the second with one
  // of 4. The first word of a state object is thus enough to tell how large its block is.
  constexpr u32 DEFINITION = 0x5d1300, RIDE_TABLE = 0x396880, SMALL_TABLE = 0x392920;
  const u32 runner = CONTROLLER + BCTL_RUNNER;
  const test::Mat4 m = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  // Rebuilds the whole path from the object through controller, runner and entry table to the
  // state object. It runs before each missing case, so that exactly one link is broken at a time.
  // Position 2 picks the third word of the table, at TABLE + 8.
  auto plant = [&] {
    put_u32(o.o + LOBJ_CONTROLLER, CONTROLLER);
    put_u32(runner + RUNNER_DEF, DEFINITION);
    put_u32(DEFINITION + DEF_STATE_COUNT, 3);
    put_u32(runner + RUNNER_CURRENT, RECORD);
    put_u32(RECORD + STATE_POSITION, 2);
    put_u32(runner + RUNNER_ENTRIES, TABLE);
    put_words(TABLE, {0, 0, ENTRY});
    put_u32(ENTRY, RIDE_TABLE);
    put_mat4(ENTRY + NODE_MATRIX, m);
  };
  plant();
  call<void>(NODE_MATRIX_FN, MAT, o.o);
  EXPECT_EQ(get_mat4(MAT), m);
  // Without the component (the heap gave none), its current state, the table or the entry, a
  // position outside the machine's states, or a state object too small to hold the matrix (a
  // state of a 4-byte kind, whose +368 lies past its block), the node is at the object: its own
  // matrix; nothing is read from address 0 up.
  const test::Mat4 own = get_mat4(o.o + LOBJ_MATRIX);
  const std::function<void()> missing[] = {
      [&] { put_u32(TABLE + 8, 0); },
      [&] { put_u32(runner + RUNNER_ENTRIES, 0); },
      [&] { put_u32(runner + RUNNER_CURRENT, 0); },
      [&] { put_u32(RECORD + STATE_POSITION, 3); },
      [&] { put_u32(RECORD + STATE_POSITION, 0xffffffff); },
      [&] { put_u32(runner + RUNNER_DEF, 0); },
      [&] { put_u32(ENTRY, SMALL_TABLE); },
      [&] { put_u32(o.o + LOBJ_CONTROLLER, 0); }};
  for (const auto& take_away : missing) {
    plant();
    take_away();
    // The output starts out holding the node's matrix, so a call that returns without writing
    // leaves m there instead of the object's own matrix.
    put_mat4(MAT, m);
    EXPECT_TRUE(test::low_memory_kept([&] { call<void>(NODE_MATRIX_FN, MAT, o.o); }));
    EXPECT_EQ(get_mat4(MAT), own);
  }
  // The receiver's linked object (+96) is placed through its set-matrix operation (+52).
  constexpr u32 RECEIVER = 0x5d2000;
  put_u32(RECEIVER + MODEL_HEADING_RECORD, o.o);
  put_vec4(VEC, {7, 8, 9, 1});
  test::Mat4 handed{};
  // The stub copies the matrix during the call, since the argument is just a guest address whose
  // contents need not outlast it. The position arrives in row 3.
  stub_with(op(52), [&](GuestContext& c) { handed = get_mat4(reg_u32(c, R_A1)); });
  call<void>(LINKED_SET_POSITION, RECEIVER, VEC);
  EXPECT_EQ(last(op(52)).a[0], o.o);
  EXPECT_EQ(handed[3], (test::Vec4{7, 8, 9, 1}));
}

// ---- the factory of the 27 handler kinds ----

struct HandlerCase {
  u32 entry, size, vtable;
};
// The entry is the address planted in the kind table, the size is what the handler takes from the
// heap before rounding, and the vtable is the word expected at its start.
constexpr HandlerCase CASES[27] = {
    {0x12e534, 4, 0x392920},   {0x12e564, 4, 0x392e58}, {0x12e594, 4, 0x396038},
    {0x12e5c4, 4, 0x3970c0},   {0x12e5f4, 4, 0x392d68}, {0x12e624, 8, 0x392eb8},
    {0x12e654, 4, 0x392e88},   {0x12e684, 4, 0x392df8}, {0x12e6b4, 4, 0x392d38},
    {0x12e6e4, 4, 0x392ee8},   {0x12e714, 4, 0x392d10}, {0x12e744, 4, 0x392e28},
    {0x12e774, 4, 0x392d98},   {0x12e7a4, 4, 0x392dc8}, {0x12e7d4, 48, 0x395db0},
    {0x12e804, 4, 0x395e10},   {0x12e834, 4, 0x396158}, {0x12e864, 4, 0x396678},
    {0x12e894, 4, 0x396648},   {0x12e8c4, 4, 0x396750}, {0x12e8f4, 4, 0x3967d8},
    {0x12e924, 368, 0x397ee0}, {0x12e954, 560, 0x396880}, {0x12e984, 4, 0x396dc0},
    {0x12e9b4, 4, 0x397128},   {0x12e9e4, 4, 0x397158}, {0x12ea14, 4, 0x398d90},
};
constexpr u32 RECORD = 0x5d3000;

class Factory : public StateHandlerTest {
 protected:
  void SetUp() override {
    StateHandlerTest::SetUp();
    // The table maps kind k to case (4 k + 5) mod 27: the table, not the kind, picks the case.
    for (u32 k = 0; k < 27; ++k) put_u32(HANDLER_KIND_TABLE + 4 * k, CASES[case_of(k)].entry);
  }
  // Since 4 and 27 share no factor, the 27 kinds reach 27 different cases and none is left out.
  // Kind 0 goes to case 5, the 8-byte handler, and kind 7 to 33 mod 27 = 6.
  static u32 case_of(u32 kind) { return (4 * kind + 5) % 27; }
  u32 free_bytes() { return get_u32(HEAP_ARENA_FREE); }
};

// Handlers are expected back to back from the start of the arena, each block rounded up to 16
// bytes: 4 and 8 take 16, while 48, 368 and 560 are already multiples. The address for the next
// round is worked out from the size, so a wrong size in one case upsets the following one as well.
TEST_F(Factory, EveryKindGetsItsCasesHandler) {
  u32 next = HEAP_ARENA;
  for (u32 kind = 0; kind < 27; ++kind) {
    const HandlerCase& k = CASES[case_of(kind)];
    SCOPED_TRACE(testing::Message() << "kind " << kind << " case 0x" << std::hex << k.entry);
    put_u32(next + 4, 0xabababab);  // what the heap block held
    put_u32(RECORD + STATE_KIND, kind);
    const u32 before = free_bytes();
    const u32 handler = call<u32>(CREATE, RECORD);
    EXPECT_EQ(handler, next);
    EXPECT_EQ(get_u32(handler), k.vtable);
    EXPECT_EQ(get_u32(handler + 4), 0xababababu);  // nothing else is written
    EXPECT_EQ(before - free_bytes(), (k.size + 15) / 16 * 16);
    next = handler + (k.size + 15) / 16 * 16;
  }
}

TEST_F(Factory, KindsOutsideTheTableAndAFullHeapGiveNothing) {
  // 27 is the first kind past the table. The two large values would be negative as signed numbers,
  // so a signed upper-bound check alone would let them through.
  for (u32 kind : {27u, 28u, 0xffffffffu, 0x80000000u}) {
    put_u32(RECORD + STATE_KIND, kind);
    EXPECT_EQ(call<u32>(CREATE, RECORD), 0u);
    EXPECT_EQ(free_bytes(), 0x100000u);
  }
  // Kind 0 needs 8 bytes, rounded to 16, which would just fit by size. The 0 returned therefore
  // comes from the reserve, and the vtable must not be stored when no block was given.
  put_u32(HEAP_ARENA_FREE, 16);  // the heap keeps its reserve: no room at all
  put_u32(RECORD + STATE_KIND, 0);
  EXPECT_EQ(call<u32>(CREATE, RECORD), 0u);
  EXPECT_EQ(get_u32(HEAP_ARENA), 0u);  // no table written
}

TEST_F(Factory, AnUnknownCaseIsFollowed) {
  constexpr u32 OTHER = 0x01f90000;
  stub(OTHER, 0x4242);
  // The address in the table is none of the 27 cases. Control still goes there with the record as
  // argument, its result is handed back unchanged and the heap is not touched.
  put_u32(HANDLER_KIND_TABLE + 4 * 7, OTHER);
  put_u32(RECORD + STATE_KIND, 7);
  EXPECT_EQ(call<u32>(CREATE, RECORD), 0x4242u);
  EXPECT_EQ(last(OTHER).a[0], RECORD);
  EXPECT_EQ(free_bytes(), 0x100000u);
}

// ---- sides ----

class Sides : public StateHandlerTest {
 protected:
  u32 object(u32 i, u32 descriptor) {
    const u32 o = OBJ_BASE + OBJ_STRIDE * i;
    put_u32(o + 8, descriptor);
    return o;
  }
  // The side is written to the definition, not to the object, which is why clearing LOBJ_DEF
  // leaves the object without one.
  u32 large(u32 i, s32 side) {
    const Obj o = large_object(i);
    put_u32(o.def + LDEF_SIDE, u32(side));
    return o.o;
  }
};

// Large and controlled objects take the side from their definition, one script class through a
// record it points to, and the other from its own field. A null object, a missing record or any
// other class tested here gives -1, which stands for no side.
TEST_F(Sides, ASideComesFromTheClass) {
  const u32 large0 = large(0, 5);
  const u32 nodef = large(1, 5);
  put_u32(nodef + LOBJ_DEF, 0);
  const u32 controlled = large(2, 2);
  put_u32(controlled + 8, CLASS_CONTROLLED_OBJECT);
  const u32 stb1 = object(3, CLASS_SCRIPT_TYPE_BASE1);
  put_u32(stb1 + LOBJ_SIDE_376, 0x5d4000);
  put_u32(0x5d4000 + STB1_SIDE, 7);
  const u32 stb1_none = object(4, CLASS_SCRIPT_TYPE_BASE1);
  const u32 st17 = object(5, CLASS_SCRIPT_TYPE17);
  put_u32(st17 + ST17_SIDE, 9);
  const u32 other = object(6, CLASS_PUSH_OBJECT);
  const struct {
    u32 object;
    s32 side;
  } cases[] = {{0, -1},  {large0, 5},     {nodef, -1}, {controlled, 2},
               {stb1, 7}, {stb1_none, -1}, {st17, 9},   {other, -1}};
  for (const auto& k : cases) EXPECT_EQ(call<s32>(SIDE_OF, k.object), k.side) << std::hex << k.object;
}

// Equal sides are never opposed, and unequal ones are, unless one of them is side 1. Against 1,
// sides 0 and -1 give 0, and the others give the option byte itself: with the option at 7, the
// pair 1 and 5 answers 7, not 1.
TEST_F(Sides, SidesOpposed) {
  const struct {
    s32 a, b;
    u8 option;
    u32 result;
  } cases[] = {
      {3, 3, 1, 0},  {1, 1, 1, 0},  {1, 5, 0, 0},  {5, 1, 0, 0},  {1, 5, 7, 7},  {2, 1, 1, 1},
      {1, 0, 1, 0},  {-1, 1, 1, 0}, {0, -1, 0, 1}, {2, 3, 0, 1},  {-1, -1, 1, 0},
  };
  for (const auto& k : cases) {
    put_u8(SIDE_OPTION, k.option);
    EXPECT_EQ(call<u32>(SIDES_OPPOSED, k.a, k.b), k.result) << k.a << " " << k.b;
  }
}

// The two tests are not opposites of each other. An object without a side (-1) against side 1 is
// neither opposed nor the same, yet it is opposed to side 4, and two objects without a side count
// as the same. The option is set to 1 here, since a against b depends on it.
TEST_F(Sides, ObjectTests) {
  put_u8(SIDE_OPTION, 1);
  const u32 a = large(0, 1), b = large(1, 4), c = large(2, 4);
  const u32 x = object(3, CLASS_PUSH_OBJECT), y = object(4, CLASS_LIFT_BODY);
  const struct {
    u32 a, b, opposed, same;
  } cases[] = {
      {a, b, 1, 0}, {b, c, 0, 1}, {x, y, 0, 1}, {x, a, 0, 0}, {x, b, 1, 0}, {0, a, 0, 0},
      {a, 0, 0, 0},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(call<u32>(PAIR_TEST, k.a, k.b), k.opposed) << std::hex << k.a << " " << k.b;
    EXPECT_EQ(call<u32>(SAME_SIDE, k.a, k.b), k.same) << std::hex << k.a << " " << k.b;
  }
  EXPECT_EQ(call<u32>(PTR_EQUAL, 5u, 5u), 1u);
  EXPECT_EQ(call<u32>(PTR_EQUAL, 5u, 6u), 0u);
}

}  // namespace handler_module_test
}  // namespace sh_test
