// A model object the heap gave no instance (its holders all set, its instance word 0), and one
// the heap could not give at all (0 where its owner keeps it): every operation that needs the
// instance leaves it out and answers as for an object without animation data, and nothing is
// read or written from address 0 up. Low memory holds a pattern while the operations run, so a
// read through 0 would answer the pattern and a write through 0 would change i
#include <functional>
#include <string>
#include <vector>

#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "runtime/core/owned_memory.h"
#include "tests/guest/model/model_object_fixture.h"
#include "tests/support/low_memory.h"

namespace model_test {
namespace no_instance_test {


class NoInstance : public ModelObjectTest {
 protected:
  static constexpr u32 MATRIX = 0x5c3000, LO = 0x5c3100, HI = 0x5c3110, HELPER = 0x5c3200;
  static constexpr u32 TARGET = 0x5c3300, FACE = 0x5c3400, BEST = 0x5c3410, START = 0x5c3420;
  void SetUp() override {
    ModelObjectTest::SetUp();
    put_u32(OBJ + MO_ANIM_HOLDER, ANIM_HOLDER);
    put_u32(OBJ + MO_MESH_HOLDER, MESH_HOLDER);
    put_u32(OBJ + MO_TEX_HOLDERS, TEX_HOLDER);
    put_u32(OBJ + MO_INSTANCE, 0);
    put_u32(OBJ + MO_DRAW_OBJECT, DRAW);
    put_u32(OBJ + MO_CURRENT_ANIM, 7);
    put_vec4(OWNER + GOBJ_POSITION, {10, 20, 30, 1});
    put_vec4(OBJ + MO_WORLD_TRANSLATION, {1, 2, 3, 4});
    put_mat4(MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
    put_words(HELPER + XNODE_MATRIX_COUNT, {0x11});
    put_words(HELPER + XNODE_MATRICES, {0x22});
  }
  // Runs `op` with low memory holding the pattern; false when a byte of it changed.
  bool is_identity(u32 m) {
    for (u32 r = 0; r < 4; ++r)
      for (u32 k = 0; k < 4; ++k)
        if (get_f32(m + 16 * r + 4 * k) != (r == k ? 1.0f : 0.0f)) return false;
    return true;
  }
};

struct Case {
  const char* what;
  std::function<void()> check;  // runs the operation and checks its answer
};

TEST_F(NoInstance, EveryUserOfTheInstanceLeavesItOut) {
  using namespace guest;
  const Case cases[] = {
      {"the frame step", [this] {
         call<void>(0x233ee0, OBJ, 0u, 0.016f);
         EXPECT_EQ(get_vec4(OBJ + MO_WORLD_TRANSLATION), (Vec4{1, 2, 3, 4})) << "it did not follow";
         EXPECT_TRUE(calls_to(OP_SET_MATRIX).empty());
       }},
      {"the pose", [this] { call<void>(0x234030, OBJ); }},
      {"the draw", [this] {
         put_u32(DTYPE_VIEW, 0x777);
         call<void>(0x2340c0, OBJ, 0x1234u, 1u, 2u);
         EXPECT_EQ(get_u32(DTYPE_VIEW), 0x777u) << "no view set, nothing drawn";
         EXPECT_EQ(get_u32(OBJ + MO_CAMERA), 0u);
       }},
      {"the world box: the point the matrix places it at", [this] {
         call<void>(0x234640, OBJ, MATRIX, LO, HI);
         EXPECT_EQ(get_vec4(LO), (Vec4{5, 6, 7, 0}));
         EXPECT_EQ(get_vec4(HI), (Vec4{5, 6, 7, 0}));
       }},
      {"the bounds: the default box round the owner", [this] {
         call<void>(0x2348c0, OBJ, LO, HI, 0u);
         EXPECT_EQ(get_vec4(LO), (Vec4{7, 17, 30, 0}));
         EXPECT_EQ(get_vec4(HI), (Vec4{13, 23, 36, 0}));
       }},
      {"the time", [this] { call<void>(0x235fb0, OBJ, 1.5f); }},
      {"a start by number", [this] {
         call<void>(0x234220, OBJ, 3u, 0u, 0u, 1u, 0xffffffffu, 0u, 1.0f);
         EXPECT_TRUE(calls_to(OP_MAY_START).empty()) << "not even asked";
         EXPECT_EQ(get_u32(OBJ + MO_CURRENT_ANIM), 7u);
       }},
      {"a direct start", [this] {
         call<void>(0x234550, OBJ, 3u, 0u, 0u, 0u, 0u, 0u, 1u, 1.0f);
         EXPECT_EQ(get_u32(OBJ + MO_CURRENT_ANIM), 7u);
       }},
      {"the resume", [this] {
         call<void>(0x234710, OBJ);
         EXPECT_NE(get_u8(OBJ + MO_FLAGS) & MOF_ANIMATING, 0) << "the object's own state";
       }},
      {"the frame rate", [this] {
         call<void>(0x234650, OBJ, 2.0f);
         EXPECT_EQ(call<f32>(0x234670, OBJ), 1.0f);
       }},
      {"the channel rates", [this] { call<void>(0x234680, OBJ, 3u, 0.5f); }},
      {"the frame queries", [this] {
         EXPECT_EQ(call<s32>(0x234980, OBJ, 3u), -1);
         EXPECT_EQ(call<u32>(0x234990, OBJ, 3u, 0u), 1u) << "frame -1 of no animation";
         EXPECT_EQ(call<u32>(0x234a50, OBJ), 0u);
       }},
      {"the resources", [this] {
         call<void>(0x234a80, OBJ, 0x5c3500u);
         EXPECT_EQ(call<u32>(0x234aa0, OBJ), 0u);
         EXPECT_EQ(call<u32>(0x234540, OBJ, 0u), 0u);
         EXPECT_EQ(call<u32>(0x234de0, OBJ, 3u), 0u);
         EXPECT_EQ(call<s32>(0x234e10, OBJ, 3u, 0u), -1);
         EXPECT_EQ(call<s32>(0x234e80, OBJ, 0u), -1);
         EXPECT_EQ(call<s32>(0x234ed0, OBJ, 0u), -1);
         EXPECT_EQ(call<u32>(0x234d40, OBJ), 0u);
         EXPECT_EQ(call<u32>(0x234cf0, OBJ), 0u);
       }},
      {"the bones: at rest", [this] {
         for (u32 entry : {0x234d10u, 0x234d70u, 0x234da0u}) {
           const u32 m = call<u32>(entry, OBJ, 3u);
           EXPECT_EQ(m, owned::MODEL_REST_BONE + (entry == 0x234da0u ? 64 : 0))
               << std::hex << entry;
           EXPECT_TRUE(is_identity(m)) << std::hex << entry;
         }
       }},
      {"the channel override: kept on the object alone", [this] {
         put_vec4(TARGET, {1, 2, 3, 0});
         call<void>(0x2350c0, OBJ, TARGET, 0.5f);
         EXPECT_NE(get_u8(OBJ + MO_FLAGS) & MOF_OVERRIDE, 0);
         EXPECT_EQ(get_vec4(OBJ + MO_OVERRIDE_TARGET), (Vec4{1, 2, 3, 0}));
         call<void>(0x2350c0, OBJ, 0u, 0.0f);
         EXPECT_EQ(get_u8(OBJ + MO_FLAGS) & MOF_OVERRIDE, 0);
       }},
      {"the segment test: no volume to hit", [this] {
         put_f32(BEST, 1.0f);
         put_f32(BEST + 4, 0.5f);
         EXPECT_EQ(call<s32>(0x234f40, OBJ, START, START, FACE, BEST, BEST + 4), -1);
         EXPECT_EQ(get_f32(BEST), 1.0f);
       }},
      {"the root motion flag", [this] { call<void>(0x234000, OBJ, 1u); }},
      {"the binding of its bones", [this] {
         model_obj_bind_matrices(ctx, OBJ, HELPER);
         EXPECT_EQ(get_u32(HELPER + XNODE_MATRIX_COUNT), 0x11u) << "nothing bound";
         EXPECT_EQ(get_u32(HELPER + XNODE_MATRICES), 0x22u);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    calls.clear();
    EXPECT_TRUE(test::low_memory_kept([&] { k.check(); })) << "low memory changed";
  }
}

// A model object the heap could not give: its owner's field holds 0, which the owner hands on.
TEST_F(NoInstance, AModelObjectTheHeapCouldNotGiveAnswersNothingAndTakesNoCall) {
  using namespace guest;
  std::string err;
  EXPECT_TRUE(test::low_memory_kept([&] {
    EXPECT_EQ(call<u32>(0x234cf0, 0u), 0u);
    EXPECT_EQ(call<u32>(0x234aa0, 0u), 0u);
    EXPECT_EQ(call<s32>(0x234e10, 0u, 3u, 0u), -1);
    EXPECT_EQ(call<s32>(0x234980, 0u, 3u), -1);
    EXPECT_EQ(call<u32>(0x234d10, 0u, 2u), owned::MODEL_REST_BONE);
    EXPECT_EQ(call<u32>(0x234d70, 0u, 2u), owned::MODEL_REST_BONE);
    call<void>(0x234000, 0u, 1u);
    err = stderr_of([&] {
      EXPECT_EQ(mo_vcall<u32>(ctx, 0u, MO_SLOT_MAY_START), 0u);
      mo_attach(ctx, 0u, OWNER);
    });
  }));
  EXPECT_NE(err.find("[model] no model object (the heap gave none): its call +64 is left out\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("its call +76 is left out\n"), std::string::npos) << err;
}

// With an instance but no draw object (the heap had no room for it, or a detail level's draw
// object it could not give) nothing is drawn: the groups would be handed the draw object 0.
TEST_F(NoInstance, WithoutItsDrawObjectNothingIsDrawn) {
  using namespace guest;
  put_u32(OBJ + MO_INSTANCE, INST);
  put_u32(OBJ + MO_DRAW_OBJECT, 0);
  put_u32(DTYPE_VIEW, 0x777);
  call<void>(0x2340c0, OBJ, 0x1234u, 1u, 2u);
  EXPECT_EQ(get_u32(DTYPE_VIEW), 0x777u);
  EXPECT_EQ(get_u32(OBJ + MO_CAMERA), 0u);
}

}  // namespace no_instance_test
}  // namespace model_test
