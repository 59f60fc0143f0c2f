// The attachment object: its model's set-up from a definition record, its pooled parts, the
// forwarding to its model and its light mask.
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"
#include "tests/guest/model_draw/model_fixture.h"
#include "tests/guest/script_types_4/st53_fixture.h"

namespace st53_test {
namespace attachment_object_test {

constexpr u32 OBJ = 0x600000, MODEL = 0x610000, ENTRY = 0x7d1000, LIST = 0x630000,
              LIGHTS = 0x631000;

class St53AttachmentTest : public St53Test {
 protected:
  void SetUp() override {
    St53Test::SetUp();
    plant_table(ATTOBJ_VTABLE);
    attobj_ctor(ctx, OBJ);
    put_words(ATTOBJ_CALLBACK_A, {0x11, 0xffffffff, 0x2c0210});
    put_words(ATTOBJ_CALLBACK_B, {0x22, 0xffffffff, 0x2c0210});
    put_words(ATTOBJ_VOLUME_CONST_A, {1, 2, 3});
    put_words(ATTOBJ_VOLUME_CONST_B, {4, 5, 6});
    put_u32(MODEL, MO_TABLE);
  }
};

TEST_F(St53AttachmentTest, TheRecordsValuesReachTheModelsSetUpInOrder) {
  // Ids 8500 and 8503 of the seven set-up words, and every value id with its own number.
  std::vector<std::pair<s32, u32>> items = {{ST4M_WORDS_KEY, 0xa1}, {ST4M_WORDS_KEY + 3, 0xa4}};
  for (s32 id : {0, 1, 2, 3, 20, 21, 22, 23, 150, 151, 152, 153, 154, 155, 156})
    items.push_back({id, 0x1000u + u32(id)});
  definition(ENTRY, 1, 2, items);
  attobj_init_from_record(ctx, OBJ, ENTRY);
  const u32 model = get_u32(OBJ + ATTOBJ_MODEL);
  ASSERT_NE(model, 0u);
  const auto attach = calls(model_ops, MO_SLOT_ATTACH);
  ASSERT_EQ(attach.size(), 2u);  // the creation's and its own
  EXPECT_EQ(attach[1].a[0], OBJ);
  const auto setup = calls(model_ops, ST4M_SLOT_SETUP);
  ASSERT_EQ(setup.size(), 1u);
  const u32 regs[7] = {0x1001, 0x1000, 0x1002, 0x1003, 0x1014, 0x1015, 0x1016};
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(setup[0].a[i], regs[i]) << i;
  const u32 stack[9] = {0x1017, 0x1096, 0x1097, 0x1098, 0x1099, 0x109a, 0x109b, 0x109c, 2};
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(setup[0].stack[i], stack[i]) << i;
  EXPECT_EQ(setup[0].stack[10], 0u);
  const std::array<u32, 7> words = {0xa1, 0, 0, 0xa4, 0, 0, 0};
  EXPECT_EQ(setup[0].words, words);
  EXPECT_EQ(get_u32(OBJ + GOBJ_XFORM_HELPER), S53_HELPER);
}

// The model made through the class's table as the executable holds it: its set-up and frame
// step at their documented entries, its attach (+76) a word no registration knows (no document
// gives it). The attachment becomes the model's owner, and each frame step brings the model to
// the attachment's position and keeps the animation's root motion (the update holds the owner in
// place). The holders' resources are real (an animation resource of four bones, an empty mesh);
// the mesh holder's palette query and the draw object's table, game data no document gives, are
// stand-ins.
TEST_F(St53AttachmentTest, ItsModelThroughTheGameTableFollowsTheAttachment) {
  constexpr u32 ANIM = 0x680000, MESH = 0x690000, ANIM_HOLDER = 0x691000, MESH_HOLDER = 0x691040;
  constexpr u32 MESH_HOLDER_TABLE = 0x691080, TEX_HOLDER = 0x6910c0, SURFACE = 0x691100;
  constexpr u32 PALETTES = 0x7e8000, DRAW_OPS = 0x7e8100, ATTACH_WORD = MO_CODE_FIRST + 0x40;
  ASSERT_FALSE(guest_function_exists(ATTACH_WORD));
  put_u32(MO_TABLE + MO_SLOT_INIT, 0x2339f0);
  put_u32(MO_TABLE + ST4M_SLOT_ADVANCE, 0x233ee0);
  put_u32(MO_TABLE + MO_SLOT_ATTACH, ATTACH_WORD);
  put_bytes(ANIM, model_test::build(model_test::sample_desc(), ANIM).bytes);
  put_u32(ANIM_HOLDER + RES_HOLDER_RESOURCE, ANIM);
  for (u32 i = 0; i < 0x80; i += 4) put_u32(MESH + i, 0);
  put_u16(MESH + MRES_PREPARED, 1);
  guest::res_bound_mark(MESH);  // a mesh a binding prepared
  put_u32(MESH_HOLDER, MESH_HOLDER_TABLE);
  put_u32(MESH_HOLDER + RES_HOLDER_RESOURCE, MESH);
  put_u32(MESH_HOLDER_TABLE + MESH_HOLDER_SLOT_VALUE, PALETTES);
  on_call(PALETTES, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
  put_u32(TEX_HOLDER + RES_HOLDER_RESOURCE, SURFACE);
  for (u32 slot : {MDRAW_SLOT_DETAIL, MDRAW_SLOT_DETAIL + 4, MDRAW_SLOT_LAYER_CHANGED}) {
    put_u32(MDRAW_VTABLE + slot, DRAW_OPS + slot);
    on_call(DRAW_OPS + slot, [](GuestContext&) {});
  }
  definition(ENTRY, 1, 2, {{1, ANIM_HOLDER}, {0, MESH_HOLDER}, {2, TEX_HOLDER}});
  attobj_init_from_record(ctx, OBJ, ENTRY);
  const u32 model = get_u32(OBJ + ATTOBJ_MODEL);
  ASSERT_NE(model, 0u);
  EXPECT_EQ(get_u32(model + MO_OWNER), OBJ);
  const u32 inst = get_u32(model + MO_INSTANCE);
  ASSERT_NE(inst, 0u);
  EXPECT_EQ(get_u32(inst + MINST_RESOURCE), ANIM);
  const test::Vec4 places[] = {{10, 20, 30, 1}, {-5, 7, 1, 1}};
  for (const test::Vec4& at : places) {
    put_vec4(OBJ + GOBJ_POSITION, at);
    put_vec4(inst + MINST_ROOT_MOTION, {2, 0, 0, 0});
    attobj_update(ctx, OBJ, 0.25f);
    EXPECT_EQ(get_vec4(model + MO_WORLD_TRANSLATION), (test::Vec4{at[0], at[1], at[2], 1}));
    EXPECT_EQ(get_vec4(model + MO_ROOT_MOTION), (test::Vec4{2, 0, 0, 0}));
    EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), at) << "held in place";
  }
}

TEST_F(St53AttachmentTest, NoRecordLeavesTheObjectWithoutAModel) {
  attobj_init_from_record(ctx, OBJ, 0);
  EXPECT_EQ(get_u32(OBJ + ATTOBJ_MODEL), 0u);
  EXPECT_TRUE(model_ops.empty());
}

TEST_F(St53AttachmentTest, EnableTakesTheCallbackElementAndVolumeOnce) {
  put_u32(OBJ + ATTOBJ_MODEL, MODEL);
  attobj_enable(ctx, OBJ);
  attobj_enable(ctx, OBJ);
  EXPECT_EQ(elements_used(), 1u);
  EXPECT_EQ(volumes_used(), 1u);
  const u32 e = get_u32(OBJ + ATTOBJ_ELEMENT), v = get_u32(OBJ + ATTOBJ_VOLUME);
  EXPECT_EQ(get_u32(e + 28 + 12 * 2), 0x11u);  // callback slots 2 and 5
  EXPECT_EQ(get_u32(e + 28 + 12 * 5), 0x22u);
  EXPECT_EQ(get_u32(e + 28 + 12 * 3), 0u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(get_u32(v + ST4P_VOLUME_WORDS_A + 4 * i), 1 + i);
    EXPECT_EQ(get_u32(v + ST4P_VOLUME_WORDS_B + 4 * i), 4 + i);
    EXPECT_EQ(get_f32(v + CV_BOX_MIN + 4 * i), S53_BOX_MIN[i]);
    EXPECT_EQ(get_f32(v + CV_BOX_MAX + 4 * i), S53_BOX_MAX[i]);
  }
  EXPECT_EQ(calls(model_ops, ST4M_SLOT_WORLD_BOX).at(0).a[0], OBJ + GOBJ_MATRIX);
  EXPECT_EQ(get_u8(OBJ + ATTOBJ_ENABLED), 1u);
  EXPECT_EQ(get_u8(OBJ + ATTOBJ_UPDATED), 0u);
}

TEST_F(St53AttachmentTest, DisableGivesBothBackAndALaterTeardownNothingTwice) {
  attobj_enable(ctx, OBJ);
  attobj_disable(ctx, OBJ);
  EXPECT_EQ(get_u32(OBJ + ATTOBJ_ELEMENT), 0u);
  EXPECT_EQ(get_u32(OBJ + ATTOBJ_VOLUME), 0u);
  EXPECT_EQ(elements_used(), 0u);
  EXPECT_EQ(volumes_used(), 0u);
  attobj_disable(ctx, OBJ);
  attobj_teardown(ctx, OBJ);
  EXPECT_EQ(elements_used(), 0u);
  EXPECT_EQ(volumes_used(), 0u);
  // The pools still hand out every element they hold.
  for (u32 i = 0; i < 4; ++i) EXPECT_NE(pool188_take(ctx, ST4P_ELEMENT_POOL), 0u) << i;
  EXPECT_EQ(pool188_take(ctx, ST4P_ELEMENT_POOL), 0u);
}

TEST_F(St53AttachmentTest, TeardownOfAnEnabledObjectReleasesWithoutDetach) {
  attobj_enable(ctx, OBJ);
  attobj_teardown(ctx, OBJ);
  EXPECT_EQ(elements_used(), 0u);
  EXPECT_EQ(volumes_used(), 0u);
  EXPECT_EQ(get_u32(OBJ + ATTOBJ_ELEMENT), 0u);
}

TEST_F(St53AttachmentTest, ForwardingWaitsForTheFirstUpdateAfterEnable) {
  put_u32(OBJ + ATTOBJ_MODEL, MODEL);
  put_u32(OBJ + ATTOBJ_LIGHT_MASK, 0x31);
  attobj_enable(ctx, OBJ);
  attobj_pass_to_model(ctx, OBJ, 1, 2, 3);
  attobj_pass_to_model_lit(ctx, OBJ, 4, 5);
  EXPECT_TRUE(calls(model_ops, ST4M_SLOT_PASS).empty());
  EXPECT_TRUE(calls(model_ops, ST4M_SLOT_PASS_LIT).empty());
  put_u32(OBJ + GOBJ_PROPERTY, 0x77);
  attobj_update(ctx, OBJ, 0.25f);
  const auto advance = calls(model_ops, ST4M_SLOT_ADVANCE);
  ASSERT_EQ(advance.size(), 1u);
  EXPECT_EQ(advance[0].a[0], 1u);
  EXPECT_EQ(advance[0].f[0], 0.25f);
  EXPECT_EQ(get_u32(get_u32(OBJ + ATTOBJ_VOLUME) + ST4P_VOLUME_OWNER_WORD), 0x77u);
  attobj_pass_to_model(ctx, OBJ, 1, 2, 3);
  attobj_pass_to_model_lit(ctx, OBJ, 4, 5);
  const auto pass = calls(model_ops, ST4M_SLOT_PASS), lit = calls(model_ops, ST4M_SLOT_PASS_LIT);
  ASSERT_EQ(pass.size(), 1u);
  ASSERT_EQ(lit.size(), 1u);
  EXPECT_EQ(pass[0].object, MODEL);
  EXPECT_EQ((std::array<u32, 3>{pass[0].a[0], pass[0].a[1], pass[0].a[2]}), (std::array<u32, 3>{1, 2, 3}));
  EXPECT_EQ((std::array<u32, 3>{lit[0].a[0], lit[0].a[1], lit[0].a[2]}), (std::array<u32, 3>{4, 0x31, 5}));
}

TEST_F(St53AttachmentTest, TheLightMaskKeepsTheThreeNearestLights) {
  struct Case {
    u32 lights;
    u32 mask;
  };
  // Light i stands i + 1 units away and has bit number 3 + i.
  for (const Case k : {Case{0, 0}, Case{2, 0x18}, Case{5, 0x38}}) {
    SCOPED_TRACE(k.lights);
    put_u32(LIST, 0);
    u32 link = LIST;
    for (u32 i = 0; i < k.lights; ++i) {
      const u32 node = LIGHTS + 32 * i, light = LIGHTS + 0x400 + 32 * i;
      put_u32(link, node);
      put_words(node, {0, light});
      put_u32(light + LE_INDEX, i);
      put_vec4(light + LE_POSITION, {f32(i + 1), 0, 0, 0});
      put_u32(LIGHT_TABLE + LIGHT_ENTRY_BYTES * i, 3 + i);
      link = node;
    }
    put_u32(OBJ + ATTOBJ_LIGHT_MASK, 0xffffffff);
    attobj_select_lights(ctx, OBJ, LIST);
    EXPECT_EQ(get_u32(OBJ + ATTOBJ_LIGHT_MASK), k.mask);
  }
}

}  // namespace attachment_object_test
}  // namespace st53_test
