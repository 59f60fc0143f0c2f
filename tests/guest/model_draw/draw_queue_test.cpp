// The model draw queue, its flush with the draw-type and state callbacks, the clock, the pass
// steps and the draw-object operations (bone-0 layers, section variant, level-of-detail setters).
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "guest/model_draw/model_draw.h"
#include "tests/guest/model_draw/model_fixture.h"
#include "tests/guest/model_draw/neighbour_state.h"

namespace model_test {
namespace draw_queue_test {

constexpr u32 QUEUE_ADD = 0x20cb90, QUEUE_FLUSH = 0x20cc00, QUEUE_RESET = 0x20cb80;
constexpr u32 CLOCK_RESET = 0x2093f0, FRAME_STEP = 0x209400, PASS_BEGIN = 0x20eaf0;
constexpr u32 PASS_END = 0x20eb00, BONE0_ANIM = 0x2088e0, BONE0_A = 0x2089d0, BONE0_B = 0x208a50;
constexpr u32 SECTION_VARIANT = 0x209570, SET_LOD_DISTANCE = 0x20ce10, SET_LOD_ENABLE = 0x20ce20;
constexpr u32 QUEUE = 0x4f35c0, COUNT = 0x399cf8, FLUSHING = 0x399cfc;
constexpr u32 TYPES = 0x448200, TYPE_BYTES = 7808, TYPE_COUNT = 0x399c4c;
// Callback stand-ins: type begin/end, state begin/end (the game data's words), and the draw: the
// flush calls an item's draw only when it is one of its type's node draws, so the stand-in is at
// the entry of a model draw (the model renderer's mdraw_draw_by_component).
constexpr u32 CB_TYPE_BEGIN = 0x5c0000, CB_TYPE_END = 0x5c0100, CB_STATE_BEGIN = 0x5c0200;
constexpr u32 CB_STATE_END = 0x5c0300, CB_DRAW = 0x209d90, CB_STATE_BEGIN2 = 0x5c0500;
// The registry's three types of the test: model draw types (the queue takes no other).
constexpr u32 TYPE_IDS[] = {0x2020, 0x2028, 0x2030};
constexpr u32 ITEMS = 0x5d0000, MATERIALS = 0x5d1000, OBJ = 0x5d2000, INST = 0x5d3000;
constexpr u32 MIXER = 0x5d4000, SLOTS = 0x5d4100, ENABLES = 0x5d4200, LAYERS = 0x5d5000;
constexpr u32 MESH = 0x5d6000, PACKETS = 0x5d6100, MORPH = 0x5d7000;

class DrawQueue : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    auto rec = [this](const char* name, bool with_arg) {
      return [this, name, with_arg](GuestContext& c) {
        log.push_back(std::string(name) +
                      (with_arg ? ":" + std::to_string(reg_u32(c, R_A0) - base_of(name)) : ""));
      };
    };
    on_call(CB_TYPE_BEGIN, rec("tb", false));
    on_call(CB_TYPE_BEGIN + 4, rec("tb2", false));
    on_call(CB_TYPE_END, rec("te", false));
    on_call(CB_STATE_BEGIN, rec("sb", true));
    on_call(CB_STATE_BEGIN2, rec("sb2", true));
    on_call(CB_STATE_END, rec("se", true));
    on_call(CB_DRAW, rec("draw", true));
    put_u32(TYPE_COUNT, 3);  // three types registered, their callbacks the test's
    type(0, CB_TYPE_BEGIN, CB_TYPE_END);
    type(1, CB_TYPE_BEGIN + 4, 0);
    type(2, 0, CB_TYPE_END);
  }

 public:
  static u32 base_of(const char* name) { return std::string(name) == "draw" ? QUEUE : MATERIALS; }
  void type(u32 i, u32 begin, u32 end) {
    put_u32(TYPES + TYPE_BYTES * i, TYPE_IDS[i]);
    put_u32(TYPES + TYPE_BYTES * i + 12, begin);
    put_u32(TYPES + TYPE_BYTES * i + 16, end);
  }
  // Item i of draw type t with material m (words +4, +8, +12 = k).
  u32 item(u32 i, u16 t, u32 m, u32 k2, u32 draw = CB_DRAW, u32 begin = CB_STATE_BEGIN) {
    const u32 it = ITEMS + 32 * i, mat = MATERIALS + 16 * m;
    put_u32(it + 4, mat);
    put_u16(it + 14, t);
    put_u32(it + 16, begin);
    put_u32(it + 20, draw);
    put_u32(it + 24, CB_STATE_END);
    put_words(mat, {0, 7, k2, 9});
    return it;
  }
  // Item i's type index, rewritten after it was queued.
  void set_type(u32 i, u16 t) { put_u16(ITEMS + 32 * i + 14, t); }
  void add(u32 it, u32 flags = 0x41) { call<u32>(QUEUE_ADD, 0x600u, it, flags, OBJ, 0x77u); }
  std::vector<std::string> log;
};

TEST_F(DrawQueue, AddFillsTheEntryAndStopsAt64) {
  const u32 it = item(0, 0, 0, 1);
  for (u32 i = 0; i < 65; ++i) add(it, 0xc5);
  EXPECT_EQ(get_u32(COUNT), 64u);
  const u32 e = QUEUE + 40 * 63;
  EXPECT_EQ(get_u32(e), 0x600u);
  EXPECT_EQ(get_u32(e + 4), it);
  EXPECT_EQ(get_u32(e + 8), 0xc5u);
  EXPECT_EQ(get_u32(e + 12), OBJ);
  EXPECT_EQ(get_u32(e + 16), 0x77u);
  EXPECT_EQ(get_u32(e + 20), 0u);
  EXPECT_EQ(get_u32(e + 24), it);
  EXPECT_EQ(get_u8(e + 28), 0x05u);
  EXPECT_EQ(get_u8(e + 29), 3u);
  EXPECT_EQ(get_u16(e + 30), 0u);
  EXPECT_EQ(get_u32(e + 32), 0x600u);
  EXPECT_EQ(get_u32(e + 36), OBJ);
  EXPECT_EQ(get_u32(QUEUE + 40 * 64), 0u);  // the 65th was dropped
  call<u32>(QUEUE_FLUSH);
  u32 draws = 0;
  for (const std::string& s : log) draws += s.rfind("draw", 0) == 0;
  EXPECT_EQ(draws, 64u);
}

TEST_F(DrawQueue, FlushBracketsRunsWithTypeAndStateCallbacks) {
  struct Case {
    const char* name;
    std::function<void(DrawQueue&)> queue;
    std::vector<std::string> log;
  } cases[] = {
      {"three alike",
       [](DrawQueue& t) {
         for (u32 i = 0; i < 3; ++i) t.add(t.item(i, 0, 0, 1));
       },
       {"tb", "sb:0", "draw:20", "draw:60", "draw:100", "se:0", "te"}},
      {"material word +8 differs",
       [](DrawQueue& t) {
         t.add(t.item(0, 0, 0, 1));
         t.add(t.item(1, 0, 1, 2));
       },
       {"tb", "sb:0", "draw:20", "se:0", "sb:16", "draw:60", "se:16", "te"}},
      {"equal words of another material batch together",
       [](DrawQueue& t) {
         t.add(t.item(0, 0, 0, 1));
         t.add(t.item(1, 0, 1, 1));
       },
       {"tb", "sb:0", "draw:20", "draw:60", "se:0", "te"}},
      {"another state callback",
       [](DrawQueue& t) {
         t.add(t.item(0, 0, 0, 1));
         t.add(t.item(1, 0, 0, 1, CB_DRAW, CB_STATE_BEGIN2));
       },
       {"tb", "sb:0", "draw:20", "se:0", "sb2:0", "draw:60", "se:0", "te"}},
      {"a type without begin keeps the open type",
       [](DrawQueue& t) {
         t.add(t.item(0, 0, 0, 1));
         t.add(t.item(1, 2, 0, 1));
         t.add(t.item(2, 1, 0, 1));
         t.set_type(2, 7);  // out of range once queued: no type, and no draw
       },
       {"tb", "sb:0", "draw:20", "draw:60", "se:0", "te"}},
      {"a new type ends the open one",
       [](DrawQueue& t) {
         t.add(t.item(0, 0, 0, 1));
         t.add(t.item(1, 1, 0, 1));
         t.add(t.item(2, 0, 0, 1));
       },
       {"tb", "sb:0", "draw:20", "te", "tb2", "draw:60", "tb", "draw:100", "se:0", "te"}},
      {"no draw callback",
       [](DrawQueue& t) { t.add(t.item(0, 0, 0, 1, 0)); },
       {"tb", "sb:0", "se:0", "te"}},
  };
  for (const Case& k : cases) {
    log.clear();
    put_u32(COUNT, 0);
    k.queue(*this);
    // the flushing byte is up while the callbacks run
    on_call(CB_TYPE_BEGIN, [this](GuestContext&) {
      log.push_back(get_u8(FLUSHING) == 1 ? "tb" : "tb(not flushing)");
    });
    call<u32>(QUEUE_FLUSH);
    EXPECT_EQ(log, k.log) << k.name;
    EXPECT_EQ(get_u32(COUNT), 0u) << k.name;
    EXPECT_EQ(get_u8(FLUSHING), 0u) << k.name;
  }
  // an empty queue returns at once, flushing byte untouched
  log.clear();
  put_u8(FLUSHING, 5);
  call<u32>(QUEUE_FLUSH);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(get_u8(FLUSHING), 5u);
}

// The queue takes only items of a model draw type: an item of a world type (0x1012), of the
// capture dome's type (0x8040) or of no registered type (index 9) is left out, one line each;
// the draws of the queue read its entries' draw calls as a model's.
TEST_F(DrawQueue, TakesOnlyItemsOfAModelDrawType) {
  put_u32(TYPE_COUNT, 5);
  put_u32(TYPES + TYPE_BYTES * 3, 0x1012);
  put_u32(TYPES + TYPE_BYTES * 4, 0x8040);
  const struct {
    u16 index;
    u32 id;
  } others[] = {{3, 0x1012}, {4, 0x8040}, {9, 0}};
  std::string lines;
  testing::internal::CaptureStderr();
  for (u32 i = 0; i < std::size(others); ++i) {
    const u32 it = item(i, others[i].index, 0, 1);
    add(it);
    add(it);  // one line for an item
    char line[160];
    std::snprintf(line, sizeof line,
                  "[model] batch at %08x: its draw type (index %u, id 0x%04x) is no model draw "
                  "type: left out of the model draw queue\n",
                  it, others[i].index, others[i].id);
    lines += line;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), lines);
  EXPECT_EQ(get_u32(COUNT), 0u);
  add(item(3, 1, 0, 1));
  EXPECT_EQ(get_u32(COUNT), 1u) << "a model draw type's item is queued";
  call<u32>(QUEUE_FLUSH);
  EXPECT_EQ(log, (std::vector<std::string>{"tb2", "sb:0", "draw:20", "se:0"}));
}

// The flush calls an item's draw only when it is a node draw of the item's type (for a model
// type, the model renderer's seven): a word where no function starts, another type's draw (the
// capture dome's) and a draw resource's (the strand field's) are not called; a state call is made
// only when a function starts at its word, and only for an item with a material (a state whose
// begin was not made is not ended). Each left out with one line; the rest of the run goes on.
// The other draws are stand-ins at their entries.
TEST_F(DrawQueue, FlushCallsOnlyTheTypesNodeDrawsAndStateCallsThatAreFunctions) {
  constexpr u32 NO_CODE = 0x5a5a5a5a, DOME_DRAW = 0x259cc0, STRAND_DRAW = 0x21f720;
  on_call(DOME_DRAW, [this](GuestContext&) { log.push_back("dome"); });
  on_call(STRAND_DRAW, [this](GuestContext&) { log.push_back("strand"); });
  for (u32 i = 0; i < 4; ++i) {
    const u32 draws[] = {NO_CODE, DOME_DRAW, STRAND_DRAW, CB_DRAW};
    add(item(i, 0, 0, 1, draws[i]));
  }
  const u32 no_begin = item(4, 0, 1, 2, CB_DRAW, NO_CODE);  // a state of its own
  add(no_begin);
  const u32 no_end = item(5, 0, 2, 3);
  put_u32(no_end + 24, NO_CODE + 4);
  add(no_end);
  const u32 bare = item(6, 0, 3, 4);  // no material: no state calls
  put_u32(bare + 4, 0);
  add(bare);
  testing::internal::CaptureStderr();
  call<u32>(QUEUE_FLUSH);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, (std::vector<std::string>{"tb", "sb:0", "draw:140", "se:0", "draw:180",
                                           "sb:32", "draw:220", "draw:260", "te"}));
  char lines[4][160];
  std::snprintf(lines[0], sizeof lines[0],
                "[model] queued batch at %08x: no function starts at its draw 0x%08x: not "
                "called\n",
                ITEMS, NO_CODE);
  for (u32 k = 1; k < 3; ++k)
    std::snprintf(lines[k], sizeof lines[k],
                  "[model] queued batch at %08x: its draw 0x%08x is no node draw of its type "
                  "0x2020: not called\n",
                  ITEMS + 32 * k, k == 1 ? DOME_DRAW : STRAND_DRAW);
  std::snprintf(lines[3], sizeof lines[3],
                "[model] queued batch at %08x: no function starts at its state begin 0x%08x: not "
                "called\n",
                no_begin, NO_CODE);
  char end_line[160];
  std::snprintf(end_line, sizeof end_line,
                "[model] queued batch at %08x: no function starts at its state end 0x%08x: not "
                "called\n",
                no_end, NO_CODE + 4);
  EXPECT_EQ(err, std::string(lines[0]) + lines[1] + lines[2] + lines[3] + end_line);
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u8(FLUSHING), 0u);
}

TEST_F(DrawQueue, ClockFrameStepAndPasses) {
  put_f32(0x399ce8, 4.0f);
  put_f32(0x399cec, 4.0f);
  put_u8(0x399cf0, 1);
  call<u32>(CLOCK_RESET);
  EXPECT_EQ(get_f32(0x399ce8), 0.0f);
  EXPECT_EQ(get_f32(0x399cec), 0.0f);
  EXPECT_EQ(get_u8(0x399cf0), 0u);
  put_u32(COUNT, 12);
  call<u32>(FRAME_STEP, 0.016f);
  EXPECT_EQ(get_u32(COUNT), 0u);
  call<u32>(FRAME_STEP, 0.017f);
  EXPECT_EQ(get_f32(0x399ce8), 0.016f + 0.017f);
  EXPECT_EQ(get_f32(0x399cec), 0.017f);
  put_u32(COUNT, 3);
  call<u32>(QUEUE_RESET);
  EXPECT_EQ(get_u32(COUNT), 0u);
  model_draw_test::plant_vu1_programs(false);
  put_u32(0x399d28, 2);
  EXPECT_EQ(call<u32>(PASS_BEGIN, 5u), 2u);
  EXPECT_EQ(get_u32(0x399d24), 2u);
  EXPECT_EQ(get_u32(0x399d28), 5u);
  EXPECT_EQ(model_draw_test::vu1_program_asked(), 6);  // index 5 is program 6
  call<u32>(PASS_END);
  EXPECT_EQ(get_u32(0x399d24), 1u);
}

TEST_F(DrawQueue, LayersDrivingBoneZero) {
  put_u32(OBJ + 8, INST);
  put_u32(INST + 132, MIXER);
  put_words(MIXER, {3, SLOTS});
  put_u32(MIXER + 24, ENABLES);
  // channel 0 drives bones 1, channel 1 bones 0 and 5, channel 2 bone 0 again
  put_u32(SLOTS, 0x2);
  put_u32(SLOTS + 32, 0x21);
  put_u32(SLOTS + 64, 0x1);
  const u32 a = LAYERS, b = LAYERS + 0x100;
  put_u32(SLOTS + 32 + 16, a);
  put_u32(SLOTS + 32 + 20, b);
  put_u32(a + 4, 0);
  put_u32(b + 4, 1);
  put_u32(a + 44, 7);
  put_u32(b + 44, 12);
  put_u8(ENABLES, 1);
  put_u8(ENABLES + 1, 1);
  EXPECT_EQ(call<s32>(BONE0_ANIM, OBJ), 12);
  EXPECT_EQ(call<u32>(BONE0_A, OBJ), a);
  EXPECT_EQ(call<u32>(BONE0_B, OBJ), b);
  put_u8(ENABLES + 1, 0);  // the second layer disabled
  EXPECT_EQ(call<s32>(BONE0_ANIM, OBJ), 7);
  EXPECT_EQ(call<u32>(BONE0_B, OBJ), 0u);
  put_u32(SLOTS + 32 + 16, 0);
  EXPECT_EQ(call<s32>(BONE0_ANIM, OBJ), -1);
  EXPECT_EQ(call<u32>(BONE0_A, OBJ), 0u);
  // no channel for bone 0 below the count
  put_u32(MIXER, 1);
  EXPECT_EQ(call<s32>(BONE0_ANIM, OBJ), -1);
  EXPECT_EQ(call<u32>(BONE0_A, OBJ), 0u);
  put_u32(MIXER, 3);
  put_u32(SLOTS + 32 + 16, a);
  EXPECT_EQ(call<u32>(BONE0_A, OBJ), a);
  put_u32(INST + 132, 0);  // no mixer
  EXPECT_EQ(call<s32>(BONE0_ANIM, OBJ), -1);
  EXPECT_EQ(call<u32>(BONE0_A, OBJ), 0u);
  EXPECT_EQ(call<u32>(BONE0_B, OBJ), 0u);
}

// A draw object whose model has no instance (the heap had no room for it), and a draw object the
// heap could not give: no mixer, nothing driving bone 0, whatever low memory holds (an instance
// at 0 would name a mixer at its +132, a draw object at 0 an instance at its +8).
TEST_F(DrawQueue, NoInstanceOrNoDrawObjectDrivesNoBone) {
  put_u32(8, INST);
  put_u32(132, MIXER);
  put_u32(INST + 132, MIXER);
  put_words(MIXER, {1, SLOTS});
  put_u32(MIXER + 24, ENABLES);
  put_u32(SLOTS, 0x1);
  put_u32(SLOTS + 16, LAYERS);
  put_u32(LAYERS + 44, 7);
  put_u8(ENABLES, 1);
  for (u32 object : {OBJ, 0u}) {
    SCOPED_TRACE(object);
    put_u32(OBJ + 8, 0);
    EXPECT_EQ(call<s32>(BONE0_ANIM, object), -1);
    EXPECT_EQ(call<u32>(BONE0_A, object), 0u);
    EXPECT_EQ(call<u32>(BONE0_B, object), 0u);
  }
  put_u32(OBJ + 8, INST);
  EXPECT_EQ(call<s32>(BONE0_ANIM, OBJ), 7) << "with its instance, the layer drives bone 0";
}

TEST_F(DrawQueue, SectionVariantSwitchesRecordsAndMorphSlots) {
  put_u32(OBJ + 80, MESH);
  put_u32(OBJ + 12, MORPH);
  put_u32(MESH + 100, 4);
  put_u32(MESH + 104, PACKETS);
  const u8 flags[] = {0x02, 0x01, 0x00, 0x03};
  struct Case {
    u32 on;
    u8 after[4];
    u8 slot0, slot1, obj_bit;
  } cases[] = {{1, {0x02, 0x05, 0x00, 0x03}, 1, 9, 1},
               {0, {0x06, 0x01, 0x00, 0x07}, 0, 0, 0},
               // non-zero switches the records on, while the object keeps bit 0 of it
               {0x100, {0x02, 0x05, 0x00, 0x03}, 1, 9, 0}};
  for (const Case& k : cases) {
    for (u32 i = 0; i < 4; ++i) put_u8(PACKETS + 32 * i + 3, flags[i]);
    put_u8(MORPH + 40, 9);
    put_u8(MORPH + 41, 9);
    put_u8(OBJ + 120, 0xf0);
    call<u32>(SECTION_VARIANT, OBJ, k.on);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u8(PACKETS + 32 * i + 3), k.after[i]) << k.on << i;
    EXPECT_EQ(get_u8(MORPH + 40), k.slot0) << k.on;
    EXPECT_EQ(get_u8(MORPH + 41), k.slot1) << k.on;
    EXPECT_EQ(get_u8(OBJ + 120), 0xf0u | k.obj_bit) << k.on;
  }
  // switching twice returns to the plain flags
  for (u32 i = 0; i < 4; ++i) put_u8(PACKETS + 32 * i + 3, flags[i]);
  call<u32>(SECTION_VARIANT, OBJ, 1u);
  call<u32>(SECTION_VARIANT, OBJ, 0u);
  call<u32>(SECTION_VARIANT, OBJ, 1u);
  EXPECT_EQ(get_u8(PACKETS + 32 + 3), 0x05u);
  // a mesh without records leaves the morph controller alone
  put_u32(MESH + 100, 0);
  put_u8(MORPH + 40, 9);
  call<u32>(SECTION_VARIANT, OBJ, 0u);
  EXPECT_EQ(get_u8(MORPH + 40), 9u);
}

TEST_F(DrawQueue, LevelOfDetailSetters) {
  call<u32>(SET_LOD_DISTANCE, OBJ, 42.5f);
  EXPECT_EQ(get_f32(OBJ + 116), 42.5f);
  call<u32>(SET_LOD_ENABLE, OBJ, 0x301u);
  EXPECT_EQ(get_u8(OBJ + 112), 1u);
  EXPECT_EQ(get_u8(OBJ + 113), 0u);
}

}  // namespace draw_queue_test
}  // namespace model_test
