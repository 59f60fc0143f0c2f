// The detachable model part: set-up on the owner's model, drawing by state, the break-off start
// with its random flight, the flight steps and the self-destruction, and every entry.
#include <cmath>
#include <functional>

#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "tests/guest/script_types_2/link_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/pack_file_notes.h"

namespace link_test {
namespace {

constexpr u32 PART = 0x1cc0000, PART_OWNER = 0x1cc1000, PART_OWNER_TABLE = 0x1cc2000, PART_MODEL = 0x1cc3000,
              MODEL_TABLE = 0x1cc4000, LINK_HELPER = 0x1cc5000, NODE = 0x1cc6000,
              NODE_TABLE = 0x1cc7000, COMP = 0x1cc8000, KEYS = 0x1cc9000, KEY_ENTRY = 0x1cca000,
              KEY_VALUE = 0x1ccb000, OFFSET = 0x1ccc000, ANGLES = 0x1ccd000, NAME = 0x1cce000;
constexpr u32 PART_OPS = 0x0e9a00;

// Puts one part on a planted owner, model and node. Guest operations the part calls are replaced
// by recorders, so the tests can check what it asked of its surroundings and in what order.
class ModelPart : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // Recorders: the object's own operations, the owner's signal, the node's offset setter, the
    // model's query (answers 0), the cue request.
    for (u32 slot : {GO464_SLOT_DESTROY, GO464_SLOT_NOTIFY, GO464_SLOT_LINK_NODE}) {
      put_u32(GO464_VTABLE + slot, PART_OPS + slot);
      on_call(PART_OPS + slot, [this, slot](GuestContext& c) {
        calls.push_back({slot, reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2)});
      });
    }
    put_u32(PART_OWNER + GOBJ_VTABLE, PART_OWNER_TABLE);
    put_u32(PART_OWNER_TABLE + GO464_OWNER_SLOT_SIGNAL, PART_OPS + 0x100);
    // Logged under the literal 216, which the flight test compares with, so the owner's signal
    // stands apart from the part's own slots in the shared log.
    on_call(PART_OPS + 0x100, [this](GuestContext& c) { calls.push_back({216, reg_u32(c, R_A0), reg_u32(c, R_A1), 0}); });
    put_u32(NODE, NODE_TABLE);
    put_u32(NODE_TABLE + GO464_HELPER_SLOT_SET_OFFSET, PART_OPS + 0x104);
    // The matrix is copied during the call, since the address passed need not stay valid after it.
    on_call(PART_OPS + 0x104, [this](GuestContext& c) { node_offset = get_mat4(reg_u32(c, R_A1)); });
    put_u32(PART_MODEL, MODEL_TABLE);
    put_u32(MODEL_TABLE + 8, PART_OPS + 0x108);
    on_call(PART_OPS + 0x108, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
    cue_test::plant_cue_requests();
    put_u32(PART_OWNER + GO464_OWNER_MODEL, PART_MODEL);
    put_u32(PART_MODEL + GO464_MODEL_NODE_WORD, 0x777);
    put_string(NAME, "arm");
    put_u32(PART_OWNER + GOBJ_NAME, NAME);
    // Keyed table slot 3: (2, 9) whose counted table gives key 2000.
    put_u32(0x3ba840 + 12, KEYS);
    // One entry, keyed (2, 9). The 9 is what setup passes on, and the entry leads through
    // KEY_VALUE to the resource 0x4440.
    put_words(KEYS + 8, {1, KEY_ENTRY});
    put_words(KEY_ENTRY, {2, 9, 1, 2000, 0, 0, KEY_VALUE});
    test::plant_holder(KEY_VALUE, RES_CLASS_DRAW, 0x4440);
    res_prepared_mark(0x4440);  // stands for a draw resource the directory prepared
    put_u8(HELPER_POOL_READY, 1);
    put_u32(LINK_HELPER + GO464_HELPER_NODE, NODE);
    go464_ctor(ctx, PART);
    // The transform helper's set-matrix operation moves the object.
    const u32 xform = LINK_HELPER + 0x100, xform_table = LINK_HELPER + 0x200;
    put_u32(xform, xform_table);
    put_u32(xform_table + HELPER_SLOT_SET_MATRIX, PART_OPS + 0x10c);
    on_call(PART_OPS + 0x10c, [this](GuestContext& c) {
      const u32 m = reg_u32(c, R_A1);
      // The matrix and the position are written together, with the position taken from the
      // translation row at +48, so the two agree after every move in the flight.
      put_mat4(PART + GOBJ_MATRIX, get_mat4(m));
      put_vec4(PART + GOBJ_POSITION, get_vec4(m + 48));
    });
    // Written after the constructor has run, so these are the helpers the part holds when a test
    // begins: the transform helper first, then the one that leads to NODE.
    put_words(PART + GOBJ_XFORM_HELPER, {xform, LINK_HELPER});
  }
  void setup(s32 mode, s32 bank, s32 event) {
    put_vec4(OFFSET, {1, 0, 0, 0});
    put_words(ANGLES, {0, 0, f32_bits(90)});
    // The guest function takes nine arguments and eight travel in registers. The event is the
    // ninth and goes in the first stack word, so the frame has to stay open across the call.
    GuestFrame frame(ctx, 16);
    put_u32(frame.at(0), u32(event));
    go464_setup(ctx, PART, PART_OWNER, 9, 0, mode, OFFSET, ANGLES, bank);
  }
  struct Call {
    u32 slot, a0, a1, a2;
  };
  std::vector<Call> calls;
  test::Mat4 node_offset{};
};

TEST_F(ModelPart, SetupOnTheOwnersModel) {
  // State 2 stands both for a part not yet set up and for one whose flight is over. Setup changes
  // it to 0, attached, and the break-off to 1, in flight.
  EXPECT_EQ(get_u32(PART + GO464_STATE), 2u) << "constructed";
  setup(1, 3, 4);
  EXPECT_EQ(get_u32(PART + GO464_ITEM + DITEM_RESOURCE), 0x4440u);
  EXPECT_EQ(get_u32(PART + GOBJ_NAME), NAME) << "the owner's text, not a copy";
  EXPECT_EQ(get_u32(PART + GOBJ_NAME_HASH), name_hash(ctx, NAME));
  // The single recorded call is the link to the model's node, which gets the node word from the
  // owner's model and the entry the model reports for the resource list.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].slot, GO464_SLOT_LINK_NODE);
  EXPECT_EQ(calls[0].a1, 0x777u);
  EXPECT_EQ(calls[0].a2, u32(model_obj_res_list_entry(ctx, PART_MODEL, 0, 0)));
  EXPECT_EQ((std::vector<u32>{get_u32(PART + GO464_OWNER), get_u32(PART + GO464_STATE),
                              get_u32(PART + GO464_MODE), get_u32(PART + GO464_BANK),
                              get_u32(PART + GO464_EVENT)}),
            (std::vector<u32>{PART_OWNER, 0, 1, 3, 4}));
  EXPECT_EQ(get_f32(PART + GO464_FADE), 1.0f);
  // Angles (0, 0, 90) in degrees: a quarter turn about z; the offset is the translation.
  EXPECT_EQ(node_offset[3], (Vec4{1, 0, 0, 1}));
  // The absolute value leaves the direction of the turn open; only its size is checked here.
  EXPECT_NEAR(std::fabs(node_offset[0][1]), 1.0f, 1e-5f);
  EXPECT_NEAR(node_offset[0][0], 0.0f, 1e-5f);
}

// An owner the heap gave no model object (0 at +468) and no name copy (0 at +12): the part hangs
// from no node, has no name, and nothing is read or written from address 0 up, where low memory
// holds a pattern; the rest of the set-up goes on.
TEST_F(ModelPart, SetupOnAnOwnerWithoutAModelObjectOrAName) {
  put_u32(PART_OWNER + GO464_OWNER_MODEL, 0);
  put_u32(PART_OWNER + GOBJ_NAME, 0);
  // The whole setup runs inside the check, so a stray access through either null pointer would
  // show as a change to the pattern.
  EXPECT_TRUE(test::low_memory_kept([&] { setup(1, 3, 4); }));
  EXPECT_TRUE(calls.empty()) << "linked to no node";
  EXPECT_EQ(get_u32(PART + GOBJ_NAME), 0u);
  EXPECT_EQ(get_u32(PART + GOBJ_NAME_HASH), 0u);
  EXPECT_EQ(get_u32(PART + GO464_OWNER), PART_OWNER);
  EXPECT_EQ(get_u32(PART + GO464_STATE), 0u);
}

TEST_F(ModelPart, DrawByState) {
  setup(0, -1, -1);
  // Every draw passes a different lights value, so the value left in the item tells which draw was
  // the last to go through.
  go464_draw(ctx, PART, 0, 0x55, 0, WORK);
  EXPECT_EQ(get_u32(PART + GO464_ITEM + DITEM_LIGHTS), 0u) << "no component 2: not drawn";
  put_u32(PART_OWNER + GOBJ_COMPONENTS, COMP);
  put_u32(COMP + CLINK_KEY, 2);
  put_vec4(COMP + GO464_COMP_COLOUR, {0.5f, 0.25f, 1, 9});
  put_f32(COMP + GO464_COMP_FADE_A, 0.5f);
  put_f32(COMP + GO464_COMP_FADE_B, 0.5f);
  // The word is little-endian, so its first byte is 1 and its second 2; they end up in the item's
  // bytes 124 and 125.
  put_words(COMP + GO464_COMP_BYTE68, {0x0201});
  put_f32(PART + GO464_FADE, 0.5f);
  go464_draw(ctx, PART, 0, 0x55, 0, WORK);
  EXPECT_EQ(get_u32(PART + GO464_ITEM + DITEM_LIGHTS), 0x55u);
  // The component's fourth colour value, 9, is not used: the item gets 1 there.
  EXPECT_EQ(get_vec4(PART + GO464_ITEM_COLOUR), (Vec4{0.5f, 0.25f, 1, 1}));
  // While attached, the part's own fade and both of the component's are multiplied: 0.5 * 0.5 *
  // 0.5 = 0.125.
  EXPECT_EQ(get_f32(PART + GO464_ITEM_FADE), 0.125f);
  EXPECT_EQ(get_u8(PART + GO464_ITEM_BYTE124), 1u);
  EXPECT_EQ(get_u8(PART + GO464_ITEM_BYTE125), 2u);
  put_u32(PART + GO464_STATE, 1);
  put_f32(PART + GO464_FADE, 0.75f);
  go464_draw(ctx, PART, 0, 0x66, 0, WORK);
  // In flight only the part's own fade counts; the component still holds its two halves, which
  // would have given 0.1875.
  EXPECT_EQ(get_f32(PART + GO464_ITEM_FADE), 0.75f);
  EXPECT_EQ(get_u32(PART + GO464_ITEM + DITEM_LIGHTS), 0x66u);
  put_u32(PART + GO464_STATE, 2);
  go464_draw(ctx, PART, 0, 0x77, 0, WORK);
  EXPECT_EQ(get_u32(PART + GO464_ITEM + DITEM_LIGHTS), 0x66u) << "finished: not drawn";
}

TEST_F(ModelPart, StartAndFlight) {
  // Mode 5 makes an attached part signal its owner on a step. Bank -1 leaves it without a
  // break-off sound, so the start requests only the cue.
  setup(5, -1, 4);
  go464_step(ctx, PART, 0.5f);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ((std::vector<u32>{calls[1].slot, calls[1].a0, calls[1].a1}), (std::vector<u32>{216, PART_OWNER, 267}))
      << "mode 5 signals the owner while attached";
  // The node's world matrix is where the part has to be when it comes loose, so the placement (2,
  // 3, 4) is expected back from the object.
  put_mat4(NODE + GO464_NODE_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 3, 4, 1}}});
  EXPECT_EQ(go464_start(ctx, PART), 1u);
  EXPECT_EQ(go464_start(ctx, PART), 0u) << "only from the attached state";
  EXPECT_EQ(node_offset[3], (Vec4{0, 0, 0, 1})) << "the attachment offset reset";
  EXPECT_EQ(get_vec4(PART + GOBJ_MATRIX + 48), (Vec4{2, 3, 4, 1})) << "keeps its world placement";
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{25}) << "cue without the sound";
  const Vec4 v = get_vec4(PART + GO464_VELOCITY);
  // The velocity is random, so only its ranges can be checked: -6 to 6 in x and y, and 6 to 18 in
  // z, which means it is thrown upward each time. The upper ends are excluded.
  EXPECT_TRUE(v[0] >= -6 && v[0] < 6 && v[1] >= -6 && v[1] < 6 && v[2] >= 6 && v[2] < 18 && v[3] == 0);
  const Vec4 axis = get_vec4(PART + GO464_AXIS);
  EXPECT_NEAR(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2], 1.0f, 1e-5f);
  const f32 rate = get_f32(PART + GO464_RATE);
  // The upper limit is 4 pi.
  EXPECT_TRUE(rate >= 0.0f && rate < 12.566371f);
  // Two steps of 0.5: the second ends the flight and the object destroys itself.
  put_f32(PART + GO464_RATE, 0.0f);
  // Random values are replaced by fixed ones to make the steps exact, and a rate of 0 keeps the
  // spin out of the matrix.
  put_vec4(PART + GO464_VELOCITY, {2, 0, 10, 0});
  go464_step(ctx, PART, 0.5f);
  EXPECT_EQ(get_f32(PART + GO464_TIME), 0.5f);
  EXPECT_EQ(get_f32(PART + GO464_FADE), 0.5f);
  // Gravity takes 32 per unit of time from z: 10 - 32 * 0.5 = -6.
  EXPECT_EQ(get_vec4(PART + GO464_VELOCITY), (Vec4{2, 0, -6, 0}));
  // The move uses the velocity from before gravity: x is 2 + 2 * 0.5 = 3 and z is 4 + 10 * 0.5 =
  // 9. With the new velocity z would be 1.
  EXPECT_EQ(get_vec4(PART + GOBJ_MATRIX + 48), (Vec4{3, 3, 9, 1}));
  go464_step(ctx, PART, 0.5f);
  // The fade is what remains of a flight time of 1, so it reaches 0 with the second step, and the
  // state change and the destroy call happen in that same step.
  EXPECT_EQ(get_f32(PART + GO464_FADE), 0.0f);
  EXPECT_EQ(get_vec4(PART + GO464_VELOCITY)[2], -6.0f) << "unchanged at the end";
  EXPECT_EQ(get_u32(PART + GO464_STATE), 2u);
  EXPECT_EQ(calls.back().slot, GO464_SLOT_DESTROY);
  const size_t n = calls.size();
  go464_step(ctx, PART, 0.5f);
  // The destroy operation is only a recorder, so the part is still there to be stepped. A second
  // destroy call would lengthen the log.
  EXPECT_EQ(calls.size(), n) << "finished: no step";
}

// The break-off sound of an event that is not positional plays at the request's neutral levels,
// not at what its frame held.
class ModelPartSound : public sound_test::SoundFixture<ModelPart> {};

TEST_F(ModelPartSound, ABreakOffSoundThatIsNotPositionalPlaysAtNeutralLevels) {
  // Bank 6 holds the plain sound 4, the pair that setup gives the part, so the start has a real
  // sound to request.
  ready_bank(6, {{.id = 4, .kind = sound_test::K_PLAIN}});
  setup(5, 6, 4);
  // The stack is filled with junk first, so a level left unset in the request would come out as
  // that junk and not as a neutral value by chance.
  dirty_stack();
  EXPECT_EQ(go464_start(ctx, PART), 1u);
  expect_neutral_levels();
}

// Every entry, each with its own effect.
TEST_F(ModelPart, EveryEntryIsReachedThroughPs2Call) {
  // A separate address for the constructor's row, so that it does not disturb PART, which the
  // other rows work on.
  constexpr u32 B = 0x1cd0000;
  u32 v0 = 0;
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // The rows follow the life of one part and depend on their order: setup attaches it, the draw
  // needs it attached, the start puts it in flight and the step then advances its time.
  const std::vector<Entry> entries = {
      {0x168030, [&] { v0 = inv(0x168030, {B}); }, [&] { return v0 == B && get_u32(B + GO464_STATE) == 2; }},
      {0x168080, [&] {
         put_vec4(OFFSET, {0, 0, 0, 0});
         put_words(ANGLES, {0, 0, 0});
         GuestFrame frame(ctx, 16);
         put_u32(frame.at(0), 8);
         inv(0x168080, {PART, PART_OWNER, 9, 0, 0, OFFSET, ANGLES, 7});
       },
       [&] { return get_u32(PART + GO464_EVENT) == 8 && get_u32(PART + GO464_BANK) == 7; }},
      {0x168220, [&] {
         // An attached part is drawn only when its owner has a component with key 2, so one is
         // planted for this row.
         put_u32(PART_OWNER + GOBJ_COMPONENTS, COMP);
         put_u32(COMP + CLINK_KEY, 2);
         inv(0x168220, {PART, 0, 0x99, 0, WORK});
       },
       [&] { return get_u32(PART + GO464_ITEM + DITEM_LIGHTS) == 0x99; }},
      {0x168470, [&] { v0 = inv(0x168470, {PART}); },
       [&] { return v0 == 1 && get_u32(PART + GO464_STATE) == 1; }},
      {0x168330, [&] { inv(0x168330, {PART}, 0.25f); }, [&] { return get_f32(PART + GO464_TIME) == 0.25f; }},
      {0x1686e0, [&] { put_words(WORK, {1, 2, 3, 4}); inv(0x1686e0, {WORK}); },
       [&] { return get_u32(WORK) == 1 && get_u32(WORK + 4) == 0 && get_u32(WORK + 8) == 0 && get_u32(WORK + 12) == 4; }},
  };
  for (const Entry& e : entries) {
    // A missing entry ends the test here, before anything is called at that address.
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

}  // namespace
}  // namespace link_test
