// The level of scene-driven models (level_models.h) played: the scene's creator record has the
// host make a large object with the statue's model and its chain for its member, whose tracks carry it from
// where the record put it, whose animation record starts the props' animation 1 on its model and
// whose walk sets it steering, whose model takes the scene's own animation resource, and which
// carries the second member; the scene reaches its end record within the frames and hands the
// member back, the created object leaving the global object list.
#include <string>
#include <vector>

#include "guest/large_object/large_object.h"
#include "guest/model/model.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "tests/guest/startup/level_models.h"

namespace level_models {
namespace {

class LevelModelsTest : public LevelModels {
 protected:
  // The scene's data as the directory loaded it.
  u32 scene() { return get_u32(record(3, MODELS_SCENE, 1003) + 20); }
  // The running slot of the scene, or 0.
  u32 slot() {
    using namespace guest;
    const u32 table = get_u32(SEQ_TABLE), data = scene();
    for (s32 i = 0; i < s32(get_u32(SEQ_SLOT_COUNT)); ++i) {
      const u32 s = table + SEQSLOT_BYTES * u32(i);
      if (get_u32(s + SEQSLOT_KIND) == u32(SEQ_KIND_SCENE) && get_u32(s + SEQSLOT_SCENE) == data)
        return s;
    }
    return 0;
  }
  // The slot's list-1 member of `id`, or 0.
  u32 member(u32 s, s32 id) {
    for (u32 m = s != 0 ? get_u32(s + guest::SEQSLOT_HEAD_L1) : 0, k = 0; m != 0 && k < 16;
         m = get_u32(m + guest::SEQL1_NEXT), ++k)
      if (s32(get_u32(m + guest::SEQL1_ID)) == id) return m;
    return 0;
  }
  bool listed(u32 object) {
    for (u32 o = get_u32(guest::startup::G_OBJLIST_HEAD), k = 0; o != 0 && k < 256;
         o = get_u32(o), ++k)
      if (o == object) return true;
    return false;
  }
};

TEST_F(LevelModelsTest, ItsSceneMakesDrivesAndHandsBackALargeObjectMember) {
  using namespace guest;
  boot();
  make_play_phase();
  enter_level();
  u32 object = 0, model = 0, ended_at = 0;
  bool steered = false, animated = false, held = false, aux = false;
  test::Vec4 first{}, last{};
  for (u32 frame = 1; frame <= 30 && ended_at == 0; ++frame) {
    ASSERT_TRUE(frames(1));
    const u32 s = slot();
    const u32 m = member(s, ACTOR);
    if (const u32 carried = member(s, CARRIED);
        carried != 0 && (get_u32(carried + SEQL1_FLAGS) & SEQL1F_HELD) != 0)
      held = true;
    if (m == 0) {
      if (object != 0) ended_at = frame;
      continue;
    }
    if (object == 0) {
      object = get_u32(m + SEQL1_OBJECT);
      model = get_u32(m + SEQL1_MODEL);
      first = get_vec4(object + GOBJ_POSITION);
      // Its creation built its resource's chain: a soft body of three points in one chain.
      ASSERT_EQ(get_u32(object + LO_HANDLE_COUNT), 1u);
      const u32 chain = rec_handle_resolve(ctx, s32(get_u32(object + LO_HANDLES)));
      ASSERT_NE(chain, 0u);
      EXPECT_EQ(get_u8(chain + PREC_BUILT), 1u);
      EXPECT_EQ(get_u32(chain + PREC_POINT_COUNT), 3u);
      EXPECT_EQ(get_u32(chain + REC704_CHAIN_COUNT), 1u);
    }
    ASSERT_EQ(get_u32(m + SEQL1_OBJECT), object) << "one member all along";
    last = get_vec4(object + GOBJ_POSITION);
    if (seq_l1_mode(get_u32(m + SEQL1_FLAGS), SEQL1F_MODE_A) == SEQL1_MODE_STEER) steered = true;
    if (s32(get_u32(model + MO_CURRENT_ANIM)) == 1) animated = true;
    if (get_u32(m + SEQL1_WORD40) == scene() + AUX_ANIM_AT) aux = true;
  }
  ASSERT_NE(object, 0u) << "the creator record made the member";
  EXPECT_EQ(get_u32(object + GOBJ_DESCRIPTOR), LO_CLASS) << "a large object";
  EXPECT_EQ(get_u32(object + LO_MODEL), model);
  EXPECT_NE(model, 0u) << "with its model object";
  EXPECT_NEAR(first[0], ACTOR_AT[0], 1e-4f);
  EXPECT_NEAR(first[1], ACTOR_AT[1], 1e-4f);
  EXPECT_NEAR(last[0], 2.0f, 1e-3f) << "its position track carried it to its last key";
  EXPECT_NEAR(last[1], -1.0f, 1e-3f);
  EXPECT_TRUE(animated) << "its animation record started animation 1";
  EXPECT_TRUE(steered) << "its walk record set it walking";
  EXPECT_TRUE(held) << "it carried the second member";
  EXPECT_TRUE(aux) << "the scene's own animation resource was set on its model";
  EXPECT_NE(ended_at, 0u) << "the scene ended within the frames";
  EXPECT_FALSE(listed(object)) << "the created member left the object list as it was handed back";
}

}  // namespace
}  // namespace level_models
