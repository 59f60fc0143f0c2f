// A model's own batch set reaching the model renderer's draws through the draw-type registry, on
// a drawable model: submitted with its draw object (as the model object's draw submits its
// groups), its batch of a model draw type is drawn by mdraw_draw_by_component through the model
// draw queue while the model fades, and by the frame's draw while it does not, exactly as the
// draw called directly with the same record draws it. The same set handed on as any other
// (its owner the data's) reaches neither: nothing is read through its owner and the draw is
// never called.
#include <cstdio>
#include <string>
#include <utility>

#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "runtime/host/diag.h"
#include "tests/guest/model_draw/draw_scene.h"

namespace model_submission_test {

using namespace draw_scene;

constexpr u32 BY_COMPONENT = 0x209d90;
constexpr u16 MODEL_TYPE = 0x2020;

class ModelSubmission : public DrawScene {
 protected:
  void SetUp() override {
    DrawScene::SetUp();
    // The registry's one type, a model draw type, drawn in every pass with no callbacks; no pass
    // hooks.
    const u32 e = guest::dtype_entry(0);
    put_u32(guest::DTYPE_COUNT, 1);
    put_u32(e + guest::DTE_ID, MODEL_TYPE);
    put_u32(e + guest::DTE_REGISTERED, 1);
    put_u32(e + guest::DTE_PASS, 0xffffffff);
    put_u32(guest::DTYPE_PASS_HOOKS, 0);
    put_u32(guest::DTYPE_PASS_HOOKS + 4, 0);
    // The item as a bound batch of that type in a set of kind 3: its selector record is the set.
    put_u8(SEL_REC + guest::DBS_KIND, 3);
    put_u32(SEL_REC + guest::DBS_COUNT, 1);
    put_u32(SEL_REC + guest::DBS_BATCHES, ITEM);
    put_u16(ITEM + guest::DB_TYPE, 0);
    put_u32(ITEM + guest::DB_SLOT, 0);
    put_u32(ITEM + guest::DB_NODE_DRAW, BY_COMPONENT);
    model_draw_test::plant_anim_box(INST, ANIMS, {box_x, -1, -1, 0}, {box_x + 2, 1, 1, 0});
  }
  // The pre-built packet's kicks of one frame in which the set is handed on, by the model's own
  // submission or as any other, the frame's lists drawn and the model draw queue flushed.
  u32 kicks_of_a_frame(bool by_model) {
    hold_texture();
    guest::dtype_frame_begin(ctx);
    guest::mdraw_queue_reset(ctx);
    guest::dtype_set_current(ctx, CAMERA, 0);
    if (by_model)
      guest::dtype_process_model_item(ctx, SEL_REC, 0, OBJ, 0);
    else
      guest::dtype_process_item(ctx, SEL_REC, 0, OBJ, 0);
    queued = get_u32(guest::MDQ_COUNT);
    guest::dtype_draw_frame(ctx);
    guest::mdraw_queue_flush(ctx);
    return emitted().kicks;
  }
  // The kicks of the draw called directly with the draw call its record makes.
  u32 kicks_drawn_directly() {
    put_u8(DRAW_CALL + 9, 3);
    EXPECT_EQ(draw(BY_COMPONENT), 1u);
    return emitted().kicks;
  }
  u32 queued = 0;
};

TEST_F(ModelSubmission, AModelsOwnBatchIsDrawnThroughTheQueueWhileItFades) {
  for (const auto& [a, b] : {std::pair{1.0f, 0.5f}, std::pair{1.0f, 1.0f}}) {
    const bool fading = b != 1.0f;
    SCOPED_TRACE(fading ? "fading" : "opaque");
    TearDown();
    SetUp();
    opacity(a, b);
    const u32 direct = kicks_drawn_directly();
    ASSERT_NE(direct, 0u);
    TearDown();
    SetUp();
    opacity(a, b);
    EXPECT_EQ(kicks_of_a_frame(true), direct);
    EXPECT_EQ(queued, fading ? 1u : 0u) << "the model draw queue takes it while it fades";
  }
}

TEST_F(ModelSubmission, AnyOtherSetWithTheSameBatchIsNeverDrawnByTheModelDraw) {
  for (const auto& [a, b] : {std::pair{1.0f, 0.5f}, std::pair{1.0f, 1.0f}}) {
    SCOPED_TRACE(b);
    TearDown();
    SetUp();
    opacity(a, b);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(kicks_of_a_frame(false), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(queued, 0u);
    char line[160];
    std::snprintf(line, sizeof line,
                  "[draw] batch at %08x: its node draw 0x%08x draws a model's draw object, and no "
                  "model queued it with one: left out\n",
                  ITEM, BY_COMPONENT);
    EXPECT_EQ(err, line);
  }
}

}  // namespace model_submission_test
