// The menu natives run through the script interpreter on one image that imports all 26: their
// binding, what each creates or changes on the real element classes (the classes' tables hold
// the real position, size and placement operations; attaching is recorded), the log line and
// the untouched heap of a missing screen or node, and the rounding, defaults and limits of the
// text natives.
#include <functional>
#include <string>

#include "guest/display/display.h"
#include "guest/front_end/credits_roll.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/menu_natives.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"
#include "tests/guest/script/native_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace menu_natives_test {

using namespace guest;
using script_test::F;
using script_test::I;
using script_test::NativeRow;

constexpr u32 REGISTER = 0x2cb900;
constexpr u32 ATTACHED = 0x5e9000, TEXT_ATTACHED = 0x5e9010, INIT_HOOK = 0x5e9020,
              TEXEL_SIZE = 0x5e9030;
constexpr u32 SET_POSITION = 0x1ea0d0, SET_SIZE = 0x1ea430, ADD_CHILD = 0x293230,
              SCREEN_ADD_CHILD = 0x28fb90, LABEL_SET_SIZE = 0x291b50, CHOICE_SET_SIZE = 0x2920f0;
constexpr u32 BANKS = 0x5b0000, BLOCK = 0x5b1000, KEY_IMAGE = 0x5b2000, KEY_RECORD = 0x5b3000;
constexpr u32 PICTURE = 0x5b4000, PICTURE_VT = 0x5b4100, PICTURE_SURFACE = 0x5b4400;
constexpr s32 BANK = 1, SLOT = 2, KEY = 7, SUB_KEY = 3, W = 640, H = 448;
constexpr u32 RED = 0xff0000ff, BLUE = 0xffff0000;

// The 26 natives in registration order, with the cells each pops (and pushes).
const NativeRow ROWS[] = {
    {0x38b7d0, 0x2cbf60, "add_screen", 11, 0},     {0x38b7e0, 0x2cc4f0, "add_image", 14, 0},
    {0x38b800, 0x2cc6f0, "set_image_uv", 6, 0},    {0x38b820, 0x2cc780, "set_image_mode", 3, 0},
    {0x38b840, 0x2cc7e0, "add_anim_image", 14, 0}, {0x38b860, 0x2cc2f0, "add_line", 8, 0},
    {0x38b880, 0x2cc140, "add_rect", 13, 0},       {0x38b8a0, 0x2cc9e0, "add_button", 10, 0},
    {0x38b8c0, 0x2ccf80, "set_button_image", 7, 0}, {0x38b8e0, 0x2cd0c0, "add_text", 15, 0},
    {0x38b900, 0x2cd2c0, "set_text_style", 7, 0},  {0x38b920, 0x2cd3b0, "add_label", 11, 0},
    {0x38b940, 0x2cd780, "set_label_style", 8, 0}, {0x38b960, 0x2cd8d0, "add_choice", 11, 0},
    {0x38b980, 0x2cdbd0, "add_choice_option", 4, 0},
    {0x38b9a0, 0x2cdc80, "set_choice_value_box", 11, 0},
    {0x38b9c0, 0x2cda80, "set_choice_style", 8, 0},
    {0x38b9e0, 0x2cdf30, "set_choice_value_style", 7, 0},
    {0x38ba00, 0x2ce040, "add_meter", 11, 0},      {0x38ba20, 0x2ce460, "set_meter_style", 8, 0},
    {0x38ba40, 0x2ce590, "set_meter_pips", 11, 0}, {0x38ba60, 0x2cbca0, "add_bar", 9, 0},
    {0x38ba80, 0x2cbe30, "set_bar_fill", 9, 0},    {0x38baa0, 0x2cbb30, "add_credits", 8, 0},
    {0x38bac0, 0x2cc070, "add_container", 7, 0},   {0x38bad8, 0x2cbb20, "return_zero", 0, 1},
};

// Every log format the natives use, with the number of ids it prints.
const std::pair<u32, int> FORMATS[] = {
    {MN_FMT_SCREEN_EXISTS, 1},      {MN_FMT_TABLE_FULL, 1},         {MN_FMT_CREDITS, 1},
    {MN_FMT_BAR, 1},                {MN_FMT_BAR_FILL_SCREEN, 1},    {MN_FMT_BAR_FILL_NODE, 1},
    {MN_FMT_RECT, 1},               {MN_FMT_LINE, 1},               {MN_FMT_IMAGE, 1},
    {MN_FMT_IMAGE_NODE, 2},         {MN_FMT_BUTTON, 1},             {MN_FMT_TEXT, 1},
    {MN_FMT_TEXT_STYLE, 1},         {MN_FMT_LABEL, 1},              {MN_FMT_LABEL_STYLE_SCREEN, 1},
    {MN_FMT_LABEL_STYLE_NODE, 1},   {MN_FMT_CHOICE, 1},             {MN_FMT_CHOICE_STYLE_SCREEN, 1},
    {MN_FMT_CHOICE_STYLE_NODE, 1},  {MN_FMT_OPTION_SCREEN, 1},      {MN_FMT_OPTION_NODE, 1},
    {MN_FMT_VALUE_BOX_SCREEN, 1},   {MN_FMT_VALUE_BOX_NODE, 1},     {MN_FMT_VALUE_STYLE_SCREEN, 1},
    {MN_FMT_VALUE_STYLE_NODE, 1},   {MN_FMT_METER, 1},              {MN_FMT_METER_STYLE_SCREEN, 1},
    {MN_FMT_METER_STYLE_NODE, 1},   {MN_FMT_PIPS_SCREEN, 1},        {MN_FMT_PIPS_NODE, 1},
};
std::string format_text(u32 format, int ids) {
  char buf[32];
  snprintf(buf, sizeof buf, "f%x", format);
  std::string s = buf;
  for (int i = 0; i < ids; ++i) s += " %d";
  return s + "\n";
}
std::string logged_line(u32 format, std::initializer_list<s32> ids) {
  char buf[32];
  snprintf(buf, sizeof buf, "f%x", format);
  std::string s = buf;
  for (s32 id : ids) s += " " + std::to_string(id);
  return s;
}

class MenuNatives : public script_test::NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    put_u32(0x3999b4, W);
    put_u32(0x3999bc, H);
    put_f32(DISP_WIDTH_F, f32(W));
    put_f32(DISP_HEIGHT_F, f32(H));
    for (const auto& [format, ids] : FORMATS) put_string(format, format_text(format, ids));
    // The classes' tables (game data): set position +16, set size +20, attached +44,
    // add child +48, init hook +56.
    auto table = [this](u32 vt, u32 set_size, u32 attached, u32 add_child) {
      put_vtable(vt, {0, 0, 0, 0, SET_POSITION, set_size, 0, 0, 0, 0, 0, attached, add_child, 0,
                      INIT_HOOK});
    };
    table(UI_NODE_VT, SET_SIZE, ATTACHED, ADD_CHILD);
    table(UI_SCREEN_VT, SET_SIZE, ATTACHED, SCREEN_ADD_CHILD);
    table(UI_LABEL_VT, LABEL_SET_SIZE, ATTACHED, 0);
    table(UI_CHOICE_VT, CHOICE_SET_SIZE, ATTACHED, 0);
    table(UI_TEXT_VT, SET_SIZE, TEXT_ATTACHED, 0);
    for (u32 vt : {UI_METER_VT, UI_RECT_VT, UI_LINE_VT, UI_IMAGE_VT, UI_ANIM_IMAGE_VT,
                   UI_BUTTON_VT, UI_BAR_VT, CREDITS_ROLL_VT})
      table(vt, SET_SIZE, ATTACHED, 0);
    on_call(INIT_HOOK, [](GuestContext&) {});
    // Attaching is recorded (with the text box width at that moment) and places the element.
    on_call(ATTACHED, [this](GuestContext& c) {
      attached.push_back(reg_u32(c, R_A0));
      ui_elem_place(c, reg_u32(c, R_A0));
    });
    on_call(TEXT_ATTACHED, [this](GuestContext& c) {
      attached.push_back(reg_u32(c, R_A0));
      box_at_attach = get_u32(reg_u32(c, R_A0) + UTX_BOX + UTB_W);
      ui_layout_on_attach(c, reg_u32(c, R_A0));
    });
    // One string bank with ids 1 to 3.
    put_u32(UI_BANK_TABLE, BANKS);
    put_u32(UI_BANK_COUNT, 4);
    put_u32(BANKS + UI_BANK_BYTES * BANK, BLOCK);
    put_u32(BLOCK + SB_LAST, 2);
    const std::u16string texts[] = {u"one", u"two", u"three"};
    u32 at = SB_ENTRIES + SB_ID_BYTES * 3;
    for (u32 i = 0; i < 3; ++i) {
      put_words(BLOCK + SB_ENTRIES + SB_ID_BYTES * i, {i + 1, at});
      put_u16string(BLOCK + at, texts[i]);
      at += 16;
    }
    // Keyed table slot 2: one image record (23, KEY) holding the picture under SUB_KEY.
    put_u32(startup::KEY_DIRS + 4 * SLOT, KEY_IMAGE);
    put_words(KEY_IMAGE + KIMAGE_COUNT, {1, KEY_RECORD});
    put_words(KEY_RECORD, {23, u32(KEY), 2});
    put_words(KEY_RECORD + KRECORD_ITEMS, {u32(SUB_KEY) + 1, 0, 0, PICTURE + 0x80});
    put_words(KEY_RECORD + KRECORD_ITEMS + KITEM_BYTES, {u32(SUB_KEY), 0, 0, PICTURE});
    put_vtable(PICTURE_VT, {0, 0, 0, 0, 0, TEXEL_SIZE});
    // The picture's Surface, its pack resource as the directory notes and lays it out: its size
    // query is asked only of a holder of such a Surface.
    test::plant_holder(PICTURE, RES_CLASS_SURFACE, PICTURE_SURFACE, PICTURE_VT);
    test::note_image_surface(PICTURE_SURFACE);
    on_call(TEXEL_SIZE, [this](GuestContext& c) {
      put_u32(reg_u32(c, R_A1), 64);
      put_u32(reg_u32(c, R_A2), 32);
    });
    setup(std::vector<NativeRow>(std::begin(ROWS), std::end(ROWS)), REGISTER);
  }

  // Runs a native; every argument it was given must be popped.
  void run(const std::string& name, const std::vector<u32>& args) {
    run_native(name, args);
    EXPECT_EQ(unpopped(), 0) << name;
  }
  u32 screen(s32 id) {
    run("add_screen", {I(id), F(0.1f), F(0.2f), F(0.5f), F(0.5f), I(1), 1, 1, F(9), F(9), F(9)});
    return ui_screen_find(ctx, id);
  }
  u32 node(s32 screen_id, s32 id) { return ui_screen_find_node(ctx, screen_id, id); }
  u32 heap_free() { return get_u32(script_test::HEAP_FREE_WORD); }
  s32 word(u32 at) { return s32(get_u32(at)); }
  std::vector<std::string> lines() { return log_lines(); }

  std::vector<u32> attached;
  u32 box_at_attach = 0;
};

// Arguments of the creating natives on screen `s` for node 5 (and the label family's).
std::vector<u32> label_args(s32 s, f32 w = 0.25f) {
  return {I(s), I(5), F(0.5f), F(0.25f), F(w), F(0.125f), I(1), I(2), 1, I(BANK), I(2)};
}
std::vector<u32> image_args(s32 s, f32 w, f32 h, s32 sub_key = SUB_KEY) {
  return {I(s), I(5), I(0), I(0), 1, 1, F(10), F(20), F(w), F(h), RED, I(SLOT), I(KEY), I(sub_key)};
}
std::vector<u32> style_args(s32 s, s32 node_id, s32 index) {
  return {I(s), I(node_id), I(index), I(3), RED, I(2), I(-1), BLUE};
}

// Each native reached through its import, with its own effect on screen 1.
TEST_F(MenuNatives, EveryNativeIsBoundAndDoesItsWork) {
  for (u32 i = 0; i < std::size(ROWS); ++i)
    EXPECT_EQ(get_u32(img.native_cells[i]), ROWS[i].entry) << ROWS[i].name;
  const u32 s = screen(1);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(get_u32(s + UE_VTABLE), UI_SCREEN_VT);
  EXPECT_EQ(word(s + US_ALIGN), 1);
  EXPECT_EQ(get_f32(s + US_OFFSET_X), 0.1f);
  EXPECT_EQ(get_f32(s + US_SIZE_H), 0.5f);
  EXPECT_EQ(get_u8(s + US_OFFSET_PX), 1);
  EXPECT_EQ(get_u8(s + US_SIZE_PX), 0);
  EXPECT_EQ(get_f32(s + UE_OFFSET_X), 0.0f);

  struct Case {
    const char* name;
    std::vector<u32> args;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"add_container", {I(2), F(0.5f), F(0.25f), 1, F(0.75f), F(0.5f), 0}, [&] {
         const u32 n = ui_screen_find(ctx, 2);
         ASSERT_NE(n, 0u);
         EXPECT_EQ(get_u32(n + UE_VTABLE), UI_NODE_VT);
         EXPECT_EQ(get_f32(n + UE_OFFSET_Y), 0.25f);
         EXPECT_EQ(get_f32(n + UE_SIZE_W), 0.75f);
         EXPECT_EQ(get_u8(n + UE_OFFSET_PX), 1);
       }},
      {"add_credits", {I(1), I(5), F(0.25f), F(0.5f), F(0.5f), F(0.25f), F(30), I(3)}, [&] {
         const u32 r = node(1, 5);
         EXPECT_EQ(get_u32(r + UE_VTABLE), CREDITS_ROLL_VT);
         EXPECT_EQ(word(r + CR_BANK), 3);
         EXPECT_EQ(get_f32(r + CR_SPEED), 30.0f);
         EXPECT_EQ(word(r + UE_W), W / 2);
         EXPECT_EQ(word(r + UE_H), H / 4);
         EXPECT_EQ(word(r + UE_X), W / 4);
       }},
      {"add_bar", {I(1), I(5), F(0.25f), F(0.5f), F(0.5f), F(0.25f), RED, BLUE, 1}, [&] {
         const u32 b = node(1, 5);
         EXPECT_EQ(get_u32(b + UE_VTABLE), UI_BAR_VT);
         EXPECT_EQ(word(b + UBR_FULL_W), W / 2);
       }},
      {"set_bar_fill", {I(1), I(5), F(0.125f), F(0.25f), F(0.25f), F(0.5f), BLUE, RED, 0}, [&] {
         const u32 b = node(1, 5);
         EXPECT_EQ(word(b + UBR_FILL_DX), W / 8);
         EXPECT_EQ(word(b + UBR_FILL_DY), H / 4);
       }},
      {"add_rect", {I(1), I(5), I(0), I(0), F(0.5f), F(0.5f), 0, F(0.25f), F(0.25f), 0, RED, BLUE, 1},
       [&] {
         const u32 r = node(1, 5);
         EXPECT_EQ(word(r + URC_MODE), UI_RECT_LEFT_RIGHT);
         EXPECT_EQ(word(r + UE_X), W / 2);
         EXPECT_EQ(word(r + UE_W), W / 4);
       }},
      {"add_line", {I(1), I(5), F(0.5f), F(0.25f), F(0.25f), F(0.5f), RED, RED}, [&] {
         const u32 l = node(1, 5);
         EXPECT_EQ(word(l + UE_X), W / 2);
         EXPECT_EQ(word(l + ULN_END_X), W / 4);
         EXPECT_EQ(word(l + ULN_END_Y), H / 2);
         EXPECT_EQ(word(l + ULN_TWO_COLOURS), 0);
         EXPECT_EQ(get_f32(l + UE_SIZE_W), -0.25f);
         EXPECT_EQ(get_u32(l + ULN_COLOUR1), RED);
       }},
      {"add_image", image_args(1, 0.25f, 0.0f), [&] {
         const u32 m = node(1, 5);
         EXPECT_EQ(get_u32(m + UE_VTABLE), UI_IMAGE_VT);
         EXPECT_EQ(get_u32(m + UIM_IMAGE), PICTURE);
         EXPECT_EQ(get_u32(m + UIM_COLOUR), RED);
         EXPECT_EQ(get_f32(m + UIM_SRC_RIGHT), 64.0f);
         EXPECT_EQ(get_f32(m + UE_SIZE_W), 0.25f);  // given: kept
         EXPECT_EQ(get_f32(m + UE_SIZE_H), 32.0f);  // zero: the texel height
       }},
      {"set_image_uv", {I(1), I(5), F(1), F(2), F(3), F(4)}, [&] {
         EXPECT_EQ(get_f32(node(1, 5) + UIM_SRC_TOP), 2.0f);
         EXPECT_EQ(get_f32(node(1, 5) + UIM_SRC_BOTTOM), 4.0f);
       }},
      {"set_image_mode", {I(1), I(5), 1}, [&] { EXPECT_EQ(get_u8(node(1, 5) + UIM_MODE), 1); }},
      {"add_anim_image", image_args(1, 0.0f, 0.0f), [&] {
         const u32 m = node(1, 5);
         EXPECT_EQ(get_u32(m + UE_VTABLE), UI_ANIM_IMAGE_VT);
         EXPECT_EQ(word(m + UE_W), 64);  // size in pixels: the texel size
         EXPECT_EQ(word(m + UE_H), 32);
       }},
      {"add_button", {I(1), I(5), F(10), F(20), F(0), F(0), RED, I(SLOT), I(KEY), I(SUB_KEY)}, [&] {
         const u32 b = node(1, 5);
         EXPECT_EQ(get_u32(b + UE_VTABLE), UI_BUTTON_VT);
         EXPECT_EQ(word(b + UE_W), 64);
         EXPECT_EQ(get_u32(b + UB_IMAGE0_WORD), PICTURE);
       }},
      {"set_button_image", {I(1), I(5), I(1), BLUE, I(SLOT), I(KEY), I(SUB_KEY) + 1}, [&] {
         const u32 m = node(1, 5) + UB_IMAGES + UB_IMAGE_BYTES;
         EXPECT_EQ(get_u32(m + UIM_IMAGE), PICTURE + 0x80);
         EXPECT_EQ(get_u32(m + UIM_COLOUR), BLUE);
       }},
      {"add_text",
       {I(1), I(5), I(0), I(0), F(0.5f), F(0.5f), 0, F(0.25f), F(0.5f), 0, I(1), I(2), 1, I(BANK), I(3)},
       [&] {
         const u32 t = node(1, 5);
         EXPECT_EQ(get_u16string(get_u32(t + UTX_STRING)), u"three");
         EXPECT_EQ(word(t + UTX_BOX + UTB_W), W / 4);  // the placement's pixel size
         EXPECT_EQ(word(t + UTX_BOX + UTB_ALIGN_Y), 2);
         EXPECT_EQ(get_u8(t + UTX_BOX + UTB_WORD_MODE), 1);
       }},
      {"set_text_style", {I(1), I(5), I(3), RED, I(2), I(-1), BLUE}, [&] {
         const u32 t = node(1, 5) + UTX_STYLE;
         EXPECT_EQ(word(t + UTS_FONT), 3);
         EXPECT_EQ(get_u32(t + UTS_COLOUR), RED);
         EXPECT_EQ(word(t + UTS_SHADOW_Y), -1);
         EXPECT_EQ(get_u32(t + UTS_SHADOW_COLOUR), BLUE);
       }},
      {"add_label", label_args(1), [&] {
         const u32 l = node(1, 5);
         EXPECT_EQ(get_u32(l + UE_VTABLE), UI_LABEL_VT);
         EXPECT_EQ(get_u16string(get_u32(l + ULB_STRING)), u"two");
         EXPECT_EQ(word(l + ULB_BOX + UTB_W), W / 4);
         EXPECT_EQ(word(l + ULB_BOX + UTB_ALIGN_X), 1);
         EXPECT_EQ(word(l + UE_X), W / 2);
       }},
      {"set_label_style", style_args(1, 5, 1), [&] {
         EXPECT_EQ(word(node(1, 5) + 96 + UTS_FONT), 3);  // the focused state's style
         EXPECT_EQ(word(node(1, 5) + 76 + UTS_FONT), 0);
       }},
      {"add_choice", label_args(1), [&] {
         const u32 ch = node(1, 5);
         EXPECT_EQ(get_u32(ch + UE_VTABLE), UI_CHOICE_VT);
         EXPECT_EQ(word(ch + UCH_VALUE_DX), W / 4);
         EXPECT_EQ(word(ch + UCH_LABEL_BOX + UTB_ALIGN_Y), 2);
       }},
      {"add_choice_option", {I(1), I(5), I(BANK), I(1)}, [&] {
         EXPECT_EQ(word(node(1, 5) + UCH_COUNT), 1);
         EXPECT_EQ(get_u16string(get_u32(node(1, 5) + UCH_OPTIONS)), u"one");
       }},
      {"set_choice_value_box", {I(1), I(5), F(2.5f), F(-2.5f), 1, F(0.5f), F(0.5f), 0, I(2), I(1), 1},
       [&] {
         const u32 ch = node(1, 5);
         EXPECT_EQ(word(ch + UCH_VALUE_DX), 3);
         EXPECT_EQ(word(ch + UCH_VALUE_DY), -3);
         EXPECT_EQ(word(ch + UCH_VALUE_BOX + UTB_W), W / 2);
         EXPECT_EQ(word(ch + UCH_VALUE_BOX + UTB_ALIGN_X), 2);
       }},
      {"set_choice_style", style_args(1, 5, 3), [&] {
         EXPECT_EQ(get_u32(node(1, 5) + 136 + UTS_COLOUR), RED);
       }},
      {"set_choice_value_style", {I(1), I(5), I(4), BLUE, I(1), I(1), RED}, [&] {
         EXPECT_EQ(word(node(1, 5) + UCH_VALUE_STYLE + UTS_FONT), 4);
         EXPECT_EQ(get_u32(node(1, 5) + UCH_VALUE_STYLE + UTS_COLOUR), BLUE);
       }},
      {"add_meter", label_args(1), [&] {
         const u32 m = node(1, 5);
         EXPECT_EQ(get_u32(m + UE_VTABLE), UI_METER_VT);
         EXPECT_EQ(word(m + UMT_LABEL_BOX + UTB_W), W / 4);
         EXPECT_EQ(word(m + UMT_PIPS), 10);
       }},
      {"set_meter_style", style_args(1, 5, 0), [&] {
         EXPECT_EQ(word(node(1, 5) + 76 + UTS_SHADOW_X), 2);
       }},
      {"set_meter_pips", {I(1), I(5), F(0.5f), F(0.25f), 0, 4, 5, 6, RED, BLUE, I(7)}, [&] {
         const u32 m = node(1, 5);
         EXPECT_EQ(word(m + UMT_ROW_DX), W / 2);
         EXPECT_EQ(word(m + UMT_ROW_DY), H / 4);
         EXPECT_EQ(word(m + UMT_PIP_W), 4);
         EXPECT_EQ(word(m + UMT_GAP), 6);
         EXPECT_EQ(get_u32(m + UMT_ON_COLOUR), RED);
         EXPECT_EQ(get_u32(m + UMT_OFF_COLOUR), BLUE);
         EXPECT_EQ(word(m + UMT_PIPS), 7);
       }},
  };
  // Each creating native starts from an empty screen 1, each setting native works on the node
  // the one before it made.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string name = k.name;
    if (name.rfind("add_", 0) == 0 && name != "add_choice_option") ui_node_clear_children(ctx, s);
    run(k.name, k.args);
    k.check();
  }
  run_native("return_zero", {});
  EXPECT_EQ(result(0), 0u);
  EXPECT_EQ(unpopped(), 0);
}

// A native whose screen is not in the table pops everything, logs once and allocates nothing.
TEST_F(MenuNatives, MissingScreenIsOneLogLineAndNoChange) {
  const u32 s = screen(1);
  const std::pair<const char*, u32> natives[] = {
      {"add_credits", MN_FMT_CREDITS},   {"add_bar", MN_FMT_BAR},
      {"set_bar_fill", MN_FMT_BAR_FILL_SCREEN}, {"add_rect", MN_FMT_RECT},
      {"add_line", MN_FMT_LINE},         {"add_image", MN_FMT_IMAGE},
      {"add_anim_image", MN_FMT_IMAGE},  {"add_button", MN_FMT_BUTTON},
      {"set_button_image", MN_FMT_BUTTON}, {"add_text", MN_FMT_TEXT},
      {"set_text_style", MN_FMT_TEXT_STYLE}, {"add_label", MN_FMT_LABEL},
      {"set_label_style", MN_FMT_LABEL_STYLE_SCREEN}, {"add_choice", MN_FMT_CHOICE},
      {"set_choice_style", MN_FMT_CHOICE_STYLE_SCREEN}, {"add_choice_option", MN_FMT_OPTION_SCREEN},
      {"set_choice_value_box", MN_FMT_VALUE_BOX_SCREEN},
      {"set_choice_value_style", MN_FMT_VALUE_STYLE_SCREEN}, {"add_meter", MN_FMT_METER},
      {"set_meter_style", MN_FMT_METER_STYLE_SCREEN}, {"set_meter_pips", MN_FMT_PIPS_SCREEN},
  };
  for (const auto& [name, format] : natives) {
    SCOPED_TRACE(name);
    const NativeRow* row = nullptr;
    for (const NativeRow& r : ROWS)
      if (name == std::string(r.name)) row = &r;
    std::vector<u32> args(row->args, 0);
    args[0] = I(9);
    args[1] = I(5);
    const size_t before = lines().size();
    const u32 free = heap_free();
    run(name, args);
    const auto now = lines();
    ASSERT_EQ(now.size(), before + 1);
    EXPECT_EQ(now.back(), logged_line(format, {9}));
    EXPECT_EQ(heap_free(), free);
  }
  EXPECT_EQ(get_u32(ui_node_slot(s, 0)), 0u);
}

// A setting native whose node is not on the screen logs the node id (the image natives both ids).
TEST_F(MenuNatives, MissingNodeIsOneLogLineWithItsId) {
  screen(1);
  const std::tuple<const char*, u32, bool> natives[] = {
      {"set_bar_fill", MN_FMT_BAR_FILL_NODE, false},
      {"set_image_uv", MN_FMT_IMAGE_NODE, true},
      {"set_image_mode", MN_FMT_IMAGE_NODE, true},
      {"set_label_style", MN_FMT_LABEL_STYLE_NODE, false},
      {"set_choice_style", MN_FMT_CHOICE_STYLE_NODE, false},
      {"add_choice_option", MN_FMT_OPTION_NODE, false},
      {"set_choice_value_box", MN_FMT_VALUE_BOX_NODE, false},
      {"set_choice_value_style", MN_FMT_VALUE_STYLE_NODE, false},
      {"set_meter_style", MN_FMT_METER_STYLE_NODE, false},
      {"set_meter_pips", MN_FMT_PIPS_NODE, false},
  };
  for (const auto& [name, format, both] : natives) {
    SCOPED_TRACE(name);
    const NativeRow* row = nullptr;
    for (const NativeRow& r : ROWS)
      if (name == std::string(r.name)) row = &r;
    std::vector<u32> args(row->args, 0);
    args[0] = I(1);
    args[1] = I(8);
    const size_t before = lines().size();
    run(name, args);
    const auto now = lines();
    ASSERT_EQ(now.size(), before + 1);
    EXPECT_EQ(now.back(), both ? logged_line(format, {8, 1}) : logged_line(format, {8}));
  }
  // The two without a node line leave nothing logged and nothing written.
  const size_t before = lines().size();
  run("set_text_style", {I(1), I(8), I(3), RED, I(2), I(-1), BLUE});
  run("set_button_image", {I(1), I(8), I(0), BLUE, I(SLOT), I(KEY), I(SUB_KEY)});
  EXPECT_EQ(lines().size(), before);
}

// A setting native writes the fields of the class it is meant for: given a node of another
// class (a line, the smallest element with its own table) it writes nothing of the node or of
// what follows it, calls nothing, and says so (one line).
TEST_F(MenuNatives, ASettingNativeLeavesANodeOfAnotherClassAlone) {
  screen(1);
  run("add_line", {I(1), I(5), F(0.1f), F(0.1f), F(0.5f), F(0.5f), RED, BLUE});
  const u32 line = node(1, 5);
  ASSERT_NE(line, 0u);
  ASSERT_EQ(get_u32(line), UI_LINE_VT);
  constexpr u32 WATCHED = 0x1000;  // the line and the heap behind it
  auto watched = [&] {
    std::vector<u8> v;
    for (u32 i = 0; i < WATCHED; ++i) v.push_back(get_u8(line + i));
    return v;
  };
  struct Case {
    const char* name;
    std::vector<u32> args;
  };
  const Case cases[] = {
      {"set_bar_fill", {I(1), I(5), F(0.1f), F(0.1f), F(0.5f), F(0.5f), RED, BLUE, 1}},
      {"set_image_uv", {I(1), I(5), F(1), F(2), F(3), F(4)}},
      {"set_image_mode", {I(1), I(5), 1}},
      {"set_button_image", {I(1), I(5), I(3), BLUE, I(SLOT), I(KEY), I(SUB_KEY)}},
      {"set_text_style", {I(1), I(5), I(3), RED, I(2), I(-1), BLUE}},
      {"set_label_style", style_args(1, 5, 3)},
      {"set_choice_style", style_args(1, 5, 3)},
      {"set_meter_style", style_args(1, 5, 3)},
      {"add_choice_option", {I(1), I(5), I(BANK), I(2)}},
      {"set_choice_value_box", {I(1), I(5), F(2.5f), F(1), 1, F(8), F(9), 1, I(1), I(2), 1}},
      {"set_choice_value_style", {I(1), I(5), I(3), RED, I(2), I(-1), BLUE}},
      {"set_meter_pips", {I(1), I(5), F(1), F(1), 1, 3, 3, 3, RED, BLUE, I(12)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<u8> before = watched();
    attached.clear();
    testing::internal::CaptureStderr();
    run(k.name, k.args);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(watched(), before);
    EXPECT_TRUE(attached.empty());
    EXPECT_NE(said.find("is of another class"), std::string::npos) << said;
    host::diag_limits_reset();
  }
}

// A script's image names its keyed table by number: one of the four tables, or no image (one
// line), never a word past the tables taken for one.
TEST_F(MenuNatives, AnImageOfNoKeyedTableHasNoImage) {
  screen(1);
  testing::internal::CaptureStderr();
  for (s32 slot : {4, -1, 100000}) {
    std::vector<u32> args = image_args(1, 0.0f, 0.0f);
    args[11] = I(slot);
    args[1] = I(20 + slot % 7);
    run("add_image", args);
    const u32 image = node(1, 20 + slot % 7);
    ASSERT_NE(image, 0u) << slot;
    EXPECT_EQ(get_u32(image + UIM_IMAGE), 0u) << slot;
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("names keyed table 4"), std::string::npos);
  run("add_image", image_args(1, 0.0f, 0.0f));  // node 5, slot 2
  EXPECT_EQ(get_u32(node(1, 5) + UIM_IMAGE), PICTURE);
}

TEST_F(MenuNatives, ScreenIdsAndTheFullTable) {
  const u32 first = screen(4);
  const size_t before = lines().size();
  const u32 free = heap_free();
  EXPECT_EQ(screen(4), first);  // the second add_screen creates nothing
  EXPECT_EQ(heap_free(), free);
  ASSERT_EQ(lines().size(), before + 1);
  EXPECT_EQ(lines().back(), logged_line(MN_FMT_SCREEN_EXISTS, {4}));
  // Containers do not test the id: two are registered, the first is found.
  const std::vector<u32> container = {I(6), F(0), F(0), 0, F(1), F(1), 0};
  run("add_container", container);
  const u32 c1 = ui_screen_find(ctx, 6);
  run("add_container", container);
  EXPECT_EQ(ui_screen_find(ctx, 6), c1);
  const u32 c2 = get_u32(UI_SCREEN_TABLE + 8);
  EXPECT_EQ(get_u32(UI_SCREEN_TABLE + 4), c1);
  ASSERT_NE(c2, 0u);
  EXPECT_NE(c2, c1);
  EXPECT_EQ(word(c2 + UE_ID), 6);
  // Fill the table; the 65th screen is logged and cannot be found.
  for (s32 id = 100; id < 161; ++id) ASSERT_NE(screen(id), 0u) << id;
  const size_t full = lines().size();
  EXPECT_EQ(screen(999), 0u);
  ASSERT_EQ(lines().size(), full + 1);
  EXPECT_EQ(lines().back(), logged_line(MN_FMT_TABLE_FULL, {999}));
}

TEST_F(MenuNatives, LinesImagesRectsAndButtons) {
  const u32 s = screen(1);
  struct LineCase {
    u32 colour2;
    s32 two_colours;
  };
  for (const LineCase& k : {LineCase{RED, 0}, LineCase{RED & 0x00ffffff, 1}, LineCase{BLUE, 1}}) {
    ui_node_clear_children(ctx, s);
    run("add_line", {I(1), I(5), F(0.5f), F(0.5f), F(0.25f), F(0.75f), RED, k.colour2});
    EXPECT_EQ(word(node(1, 5) + ULN_TWO_COLOURS), k.two_colours) << std::hex << k.colour2;
  }
  // Equal colours shade nothing whatever the direction flag asks.
  for (u32 horizontal : {0u, 1u}) {
    ui_node_clear_children(ctx, s);
    run("add_rect", {I(1), I(5), I(0), I(0), F(0), F(0), 0, F(1), F(1), 0, BLUE, BLUE, horizontal});
    EXPECT_EQ(word(node(1, 5) + URC_MODE), UI_RECT_FLAT);
  }
  // No image under the key: no size query, nothing to show.
  ui_node_clear_children(ctx, s);
  run("add_image", image_args(1, 0.5f, 0.5f, 99));
  EXPECT_EQ(get_u32(node(1, 5) + UIM_IMAGE), 0u);
  EXPECT_EQ(get_f32(node(1, 5) + UIM_SRC_RIGHT), 0.0f);
  // The button's unused floats change nothing; every state shows the first image until one is
  // set, and setting state 2 changes only that member.
  ui_node_clear_children(ctx, s);
  attached.clear();
  run("add_button", {I(1), I(5), F(10), F(20), F(0.5f), F(7), RED, I(SLOT), I(KEY), I(SUB_KEY)});
  const u32 b = node(1, 5);
  ASSERT_EQ(attached.size(), 2u);
  EXPECT_EQ(attached[0], b);
  EXPECT_EQ(attached[1], b + UB_IMAGES);
  EXPECT_EQ(word(b + UE_X), 10);
  EXPECT_EQ(word(b + UE_H), 32);
  for (u32 i = 1; i < UB_PARTS; ++i)
    for (u32 o = UE_ID; o < UIM_BYTES; o += 4)
      ASSERT_EQ(get_u32(b + UB_IMAGES + UB_IMAGE_BYTES * i + o), get_u32(b + UB_IMAGES + o))
          << i << " +" << o;
  EXPECT_EQ(get_u32(b + UB_IMAGES + UE_VTABLE), UI_IMAGE_VT);
  EXPECT_EQ(get_f32(b + UB_IMAGES + UIM_SRC_BOTTOM), 32.0f);
  EXPECT_EQ(get_u32(b + UB_TEXTS + UB_TEXT_BYTES + UTX_STYLE + UTS_COLOUR), 0xffffffffu);
  ui_node_clear_children(ctx, s);
  run("add_button", {I(1), I(5), F(10), F(20), F(-3), F(1e9f), RED, I(SLOT), I(KEY), I(SUB_KEY)});
  for (u32 o = UE_ID; o < UB_BYTES; o += 4) ASSERT_EQ(get_u32(node(1, 5) + o), get_u32(b + o)) << o;
  const u32 member0 = get_u32(b + UB_IMAGES + UIM_IMAGE);
  run("set_button_image", {I(1), I(5), I(2), BLUE, I(SLOT), I(KEY), I(SUB_KEY) + 1});
  const u32 b2 = node(1, 5);
  for (u32 i = 0; i < UB_PARTS; ++i) {
    const u32 m = b2 + UB_IMAGES + UB_IMAGE_BYTES * i;
    EXPECT_EQ(get_u32(m + UIM_IMAGE), i == 2 ? PICTURE + 0x80 : member0) << i;
    EXPECT_EQ(get_f32(m + UIM_SRC_RIGHT), 64.0f) << i;
  }
  // A state outside the four writes nothing.
  const u32 after = get_u32(b2 + UB_BYTES);
  run("set_button_image", {I(1), I(5), I(4), BLUE, I(SLOT), I(KEY), I(SUB_KEY) + 1});
  EXPECT_EQ(get_u32(b2 + UB_BYTES), after);
}

TEST_F(MenuNatives, TextsChoicesAndMeters) {
  const u32 s = screen(1);
  // The raw size of a text, saturated, stands until the placement puts the pixel size there.
  run("add_text", {I(1), I(5), I(0), I(0), F(0), F(0), 0, F(1e10f), F(20), 1, I(0), I(0), 0, I(BANK), I(1)});
  EXPECT_EQ(box_at_attach, 0x7fffffffu);
  EXPECT_EQ(word(node(1, 5) + UTX_BOX + UTB_H), 20);
  // The value box: pixels round half away from zero, fractions are of the display.
  ui_node_clear_children(ctx, s);
  run("add_choice", label_args(1));
  struct Box {
    f32 dx;
    u8 px;
    s32 want;
  };
  for (const Box& k : {Box{2.5f, 1, 3}, Box{-2.5f, 1, -3}, Box{2.49f, 1, 2}, Box{0.5f, 0, W / 2},
                       Box{-0.0016f, 0, -1}}) {
    run("set_choice_value_box", {I(1), I(5), F(k.dx), F(0), k.px, F(0), F(0), 0, I(0), I(0), 0});
    EXPECT_EQ(word(node(1, 5) + UCH_VALUE_DX), k.want) << k.dx;
  }
  // Sixteen options keep the first fifteen.
  for (s32 i = 0; i < 16; ++i) run("add_choice_option", {I(1), I(5), I(BANK), I(1 + i % 3)});
  EXPECT_EQ(word(node(1, 5) + UCH_COUNT), 15);
  // A meter before its pip row is set: ten pips of 2 x 2, gaps of 2, white on dark grey.
  ui_node_clear_children(ctx, s);
  run("add_meter", label_args(1));
  const u32 m = node(1, 5);
  EXPECT_EQ(word(m + UMT_PIP_W), 2);
  EXPECT_EQ(word(m + UMT_PIP_H), 2);
  EXPECT_EQ(word(m + UMT_GAP), 2);
  EXPECT_EQ(get_u32(m + UMT_ON_COLOUR), 0xffffffffu);
  EXPECT_EQ(get_u8(m + UMT_OFF_COLOUR), 0x44);
  EXPECT_EQ(get_u8(m + UMT_OFF_COLOUR + 3), 0xff);
  EXPECT_EQ(word(m + UMT_PIPS), 10);
  for (u32 i = 0; i < UI_FOCUS_STATES; ++i)
    EXPECT_EQ(get_u32(m + UMT_STYLES + UTS_BYTES * i + UTS_COLOUR), 0xffffffffu) << i;
  // A style index outside the four writes nothing (neither the pip row nor the placement).
  std::vector<u32> before_words;
  for (u32 o = 0; o < UMT_BYTES; o += 4) before_words.push_back(get_u32(m + o));
  run("set_meter_style", style_args(1, 5, 4));
  run("set_meter_style", style_args(1, 5, -1));
  for (u32 o = 0; o < UMT_BYTES; o += 4) ASSERT_EQ(get_u32(m + o), before_words[o / 4]) << o;
  // After the table is cleared (a new script image), the screens are gone for every native.
  ui_screen_table_clear(ctx);
  const size_t before = lines().size();
  run("add_label", label_args(1));
  ASSERT_EQ(lines().size(), before + 1);
  EXPECT_EQ(lines().back(), logged_line(MN_FMT_LABEL, {1}));
}

}  // namespace menu_natives_test
