// On-screen caption slots: sixteen text boxes that fade in, stay (for good or for a time) and
// fade out, placed by a kind at a screen edge, in the centre or at an explicit position, and
// five script natives that create, show, hide, dismiss and release them by id. Lookups go by id
// alone, so an operation on an id whose slot has been freed changes that free slot unseen.
#include "guest/front_end/front_end.h"
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/startup/overlays_private.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "runtime/core/calls.h"
#include "runtime/core/jump_cases.h"
#include "runtime/host/diag.h"

namespace guest {

namespace text_slots_detail {

constexpr f32 STEXT_FADE_RATE = 5.0f;
// Show and hide write the first two states and allocation starts a slot at idle. The update also
// reads idle as the sign that a fade-out has ended.
constexpr u32 STEXT_FADE_IN = 1, STEXT_FADE_OUT = 3, STEXT_FADE_IDLE = 0;
// The width given to the layout call and the width of the box that is placed. Right and centred
// placements therefore position a box of 512, however short the text is.
constexpr s32 STEXT_BOX_WIDTH = 512;
constexpr u32 STEXT_FONT = 0;

inline u32 stext_slot_at(u32 table, u32 i) {
  return table + startup::STEXT_SLOTS + startup::STEXT_SLOT_BYTES * i;
}

// The placements in the order of their code in the slot draw (a kind's case address placed by
// jump_case_rank).
enum StextPlacement : s32 {
  // These are ranks, not the kind numbers kept in the slots. Moving an enumerator would send kinds
  // to another placement's case.
  STEXT_TOP_LEFT, STEXT_TOP_CENTRE, STEXT_TOP_RIGHT, STEXT_MIDDLE_LEFT, STEXT_MIDDLE_RIGHT,
  STEXT_BOTTOM_LEFT, STEXT_BOTTOM_CENTRE, STEXT_BOTTOM_RIGHT, STEXT_EXPLICIT, STEXT_CENTRED
};

// Natives that take one id and act on it when it is not 0.
template <typename Act>
void stext_native_on_id(GuestContext& c, Act act) {
  // The popped id stays in this frame and its address is handed on, because game_stext_show_for
  // reads the id through an address. The address is good only while the act runs.
  GuestFrame frame(c, 16);
  const u32 id_word = frame.at(0);
  script_pop_int(c, id_word);
  if (mem_load32(id_word) != 0) act(id_word);
}

}  // namespace text_slots_detail

// Sets the text and kind alone. The position words keep what they held, so a caller that wants an
// explicit placement has to store them itself.
u32 game_stext_desc_init(GuestContext&, u32 desc) {
  mem_store32(desc + startup::STD_TEXT, 0);
  mem_store32(desc + startup::STD_KIND, 2);
  return desc;
}
GUEST_FUNCTION(game_stext_desc_init, 0x19d870)

void game_stext_init(GuestContext& c) {
  using namespace startup;
  // Only the free flag is written, as allocation fills in the other fields that a slot in use
  // needs.
  for (u32 i = 0; i < STEXT_SLOT_COUNT; ++i)
    mem_store8(text_slots_detail::stext_slot_at(STEXT_TABLE, i) + ST_FREE, 1);
  // Ids start at 1 because 0 means no caption: creation returns it on failure and the natives
  // ignore it.
  mem_store32(STEXT_TABLE + STEXT_NEXT_ID, 1);
  game_stext_register_natives(c);
}
GUEST_FUNCTION(game_stext_init, 0x19d890)

void game_stext_update_all(GuestContext& c, f32 dt) {
  using namespace startup;
  for (u32 i = 0; i < STEXT_SLOT_COUNT; ++i) {
    const u32 slot = text_slots_detail::stext_slot_at(STEXT_TABLE, i);
    if (mem_load8(slot + ST_FREE) == 0) game_stext_update(c, slot, dt);
  }
}
GUEST_FUNCTION(game_stext_update_all, 0x19d8e0)

// A caption drawn low on the screen hides both HUD panels for the frame.
void game_stext_draw_all(GuestContext& c) {
  using namespace startup;
  using namespace overlays;
  using namespace text_slots_detail;
  mem_store8(OV_TS_ALT_LAYOUT, 1);
  mem_store32(OV_TEXT_STATE + OV_TS_WORD0, 0);
  mem_store32(OV_TEXT_STATE + OV_TS_WORD4, 0);
  text_select_font(c, STEXT_FONT);
  // Has to be paired with the release at the end of the pass, so a return added in between would
  // have to release the font too.
  text_font_acquire(c, STEXT_FONT);  // the pass's use of the font, which its end releases
  mem_store8(OV_TS_FLAG_B, 1);
  mem_store32(OV_TEXT_STATE + OV_TS_WORD52, 2);
  mem_store32(OV_TEXT_STATE + OV_TS_WORD56, 1);
  bool low = false;
  for (u32 i = 0; i < STEXT_SLOT_COUNT; ++i) {
    const u32 slot = stext_slot_at(STEXT_TABLE, i);
    // A slot in use without its text (none was set) has nothing to draw.
    if (mem_load8(slot + ST_FREE) != 0 || mem_load32(slot + ST_TEXT) == 0) continue;
    // The height is measured before the draw call, which needs it for the centred and bottom
    // placements.
    const s32 height = s32(text_layout_markup(c, mem_load32(slot + ST_TEXT), 0, STEXT_BOX_WIDTH));
    if (game_stext_draw(c, slot, STEXT_BOX_WIDTH, height) != 0) low = true;
  }
  // Both panels are set on every pass, so a hide lasts until the first pass without a low caption,
  // and a panel hidden elsewhere is shown again here.
  for (u32 panel = 0; panel < 2; ++panel)
    hud_set_panel_shown(c, panel, low ? 0 : 1);
  text_font_release(c, STEXT_FONT);
}
GUEST_FUNCTION(game_stext_draw_all, 0x19d950)

u32 game_stext_create(GuestContext& c, u32 desc) {
  // The result is 0 when all sixteen slots are in use. A new caption is idle at level 0, so it is
  // not drawn until something raises its fade level.
  const u32 slot = game_stext_alloc(c, startup::STEXT_TABLE, desc);
  return slot == 0 ? 0 : mem_load32(slot + startup::ST_ID);
}
GUEST_FUNCTION(game_stext_create, 0x19daa0)

void game_stext_show(GuestContext& c, u32 id) {
  using namespace startup;
  const u32 slot = game_stext_find(c, STEXT_TABLE, id);
  if (slot == 0) return;
  // In this mode the update neither counts down nor frees the slot, so showing a timed or closing
  // caption again also cancels its end.
  mem_store32(slot + ST_MODE, ST_SHOWN);
  mem_store32(slot + ST_FADE + FADE_STATE, text_slots_detail::STEXT_FADE_IN);
}
GUEST_FUNCTION(game_stext_show, 0x19dad0)

void game_stext_hide(GuestContext& c, u32 id) {
  using namespace startup;
  const u32 slot = game_stext_find(c, STEXT_TABLE, id);
  if (slot == 0) return;
  // Idle rather than closing: the slot survives the fade-out and the same id can be shown again. A
  // slot hidden this way stays in use until it is released or dismissed.
  mem_store32(slot + ST_MODE, ST_IDLE);
  mem_store32(slot + ST_FADE + FADE_STATE, text_slots_detail::STEXT_FADE_OUT);
}
GUEST_FUNCTION(game_stext_hide, 0x19db10)

void game_stext_show_for(GuestContext& c, u32 id_word, f32 seconds) {
  using namespace startup;
  const u32 slot = game_stext_find(c, STEXT_TABLE, mem_load32(id_word));
  if (slot == 0) return;
  // Only the time and the mode change. The fade is not started here, unlike in game_stext_show.
  mem_storef(slot + ST_SECONDS, seconds);
  mem_store32(slot + ST_MODE, ST_TIMED);
}
GUEST_FUNCTION(game_stext_show_for, 0x19db50)

void game_stext_release(GuestContext& c, u32 id_word) {
  using namespace startup;
  const u32 slot = game_stext_find(c, STEXT_TABLE, mem_load32(id_word));
  // Frees the slot at once, without a fade-out.
  if (slot != 0) game_stext_free(c, STEXT_TABLE, slot);
}
GUEST_FUNCTION(game_stext_release, 0x19dba0)

u32 game_stext_alloc(GuestContext&, u32 table, u32 desc) {
  using namespace startup;
  using namespace text_slots_detail;
  u32 slot = 0;
  // The lowest free slot wins, since the loop stops as soon as one is found.
  for (u32 i = 0; i < STEXT_SLOT_COUNT && slot == 0; ++i)
    if (mem_load8(stext_slot_at(table, i) + ST_FREE) != 0) slot = stext_slot_at(table, i);
  // Returning before anything is written means that a failed creation uses up no id.
  if (slot == 0) return 0;
  mem_store32(slot + ST_MODE, ST_IDLE);
  mem_storef(slot + ST_FADE + FADE_RATE, STEXT_FADE_RATE);
  mem_store32(slot + ST_FADE + FADE_STATE, STEXT_FADE_IDLE);
  mem_storef(slot + ST_FADE + FADE_LEVEL, 0.0f);
  // Ids belong to captions, not to slots: if slot 0 held id 1 and is reused after id 2 was given
  // out, it gets id 3.
  const u32 id = mem_load32(table + STEXT_NEXT_ID);
  mem_store32(slot + ST_ID, id);
  mem_store32(table + STEXT_NEXT_ID, id + 1);
  // The text is kept by address and not copied, so it has to stay in place for as long as the slot
  // may be drawn.
  mem_store32(slot + ST_TEXT, mem_load32(desc + STD_TEXT));
  const u32 kind = mem_load32(desc + STD_KIND);
  mem_store32(slot + ST_KIND, kind);
  // Other kinds leave an earlier caption's position in the slot, which does no harm because the
  // draw reads it for the explicit placement alone.
  if (kind == ST_KIND_EXPLICIT) {
    mem_store32(slot + ST_X, mem_load32(desc + STD_X));
    mem_store32(slot + ST_Y, mem_load32(desc + STD_Y));
  }
  mem_store8(slot + ST_FREE, 0);
  return slot;
}
GUEST_FUNCTION(game_stext_alloc, 0x19dbe0)

void game_stext_free(GuestContext&, u32, u32 slot) { mem_store8(slot + startup::ST_FREE, 1); }
GUEST_FUNCTION(game_stext_free, 0x19dc90)

u32 game_stext_find(GuestContext&, u32 table, u32 id) {
  using namespace startup;
  for (u32 i = 0; i < STEXT_SLOT_COUNT; ++i) {
    const u32 slot = text_slots_detail::stext_slot_at(table, i);
    // Reuse overwrites the id, so an old id finds nothing once its slot has a new caption and
    // cannot act on that one.
    if (mem_load32(slot + ST_ID) == id) return slot;
  }
  return 0;
}
GUEST_FUNCTION(game_stext_find, 0x19dca0)

void game_stext_update(GuestContext& c, u32 slot, f32 dt) {
  using namespace startup;
  using namespace text_slots_detail;
  // The fade advances before the mode is looked at, so a closing caption whose fade ends in this
  // update is freed in the same update.
  fade_update(c, slot + ST_FADE, dt);
  const u32 mode = mem_load32(slot + ST_MODE);
  if (mode == ST_CLOSING) {
    if (mem_load32(slot + ST_FADE + FADE_STATE) == STEXT_FADE_IDLE) mem_store8(slot + ST_FREE, 1);
  } else if (mode == ST_TIMED) {
    // With 1.0 second left and a dt of 0.4, the updates leave 0.6, 0.2 and then about -0.2, so the
    // third one starts the closing.
    const f32 left = fpu_sub(mem_loadf(slot + ST_SECONDS), dt);
    mem_storef(slot + ST_SECONDS, left);
    if (left <= 0.0f) {
      // The fade state must leave idle together with the change to closing. Otherwise the next
      // update could find it idle and free the slot without a fade-out.
      mem_store32(slot + ST_FADE + FADE_STATE, STEXT_FADE_OUT);
      mem_store32(slot + ST_MODE, ST_CLOSING);
    }
  }
}
GUEST_FUNCTION(game_stext_update, 0x19dce0)

u32 game_stext_draw(GuestContext& c, u32 slot, s32 w, s32 h) {
  using namespace startup;
  using namespace overlays;
  using namespace text_slots_detail;
  const f32 level = fade_get_level(c, slot + ST_FADE);
  // An invisible caption also reports that it is not low, so it does not hide the HUD panels.
  if (level == 0.0f) return 0;
  const s32 screen_w = s32(mem_load32(G_SCREEN_W)), screen_h = s32(mem_load32(G_SCREEN_H));
  const s32 mx = s32(mem_load32(G_MARGIN_X)), my = s32(mem_load32(G_MARGIN_Y));
  // For a 640 by 448 screen, margins of 32 and a box of 512 by 40, the centre is (64, 204), right
  // is 96 and bottom is 376.
  const s32 centre_x = (screen_w - w) / 2, centre_y = (screen_h - h) / 2;
  const s32 left = mx, right = screen_w - w - mx, top = my, bottom = screen_h - h - my;
  // Starting from the centre lets each case set only the axis that differs. A kind beyond the
  // table skips the switch and is drawn centred.
  s32 x = centre_x, y = centre_y;
  const u32 kind = mem_load32(slot + ST_KIND);
  if (kind < STEXT_PLACEMENT_COUNT) {
    const u32 word = mem_load32(STEXT_PLACEMENTS + 4 * kind);
    switch (jump_case_rank(STEXT_PLACEMENTS, STEXT_PLACEMENT_COUNT, kind, STEXT_DRAW_ENTRY,
                           STEXT_DRAW_END)) {
      case STEXT_TOP_LEFT: x = left, y = top; break;
      case STEXT_TOP_CENTRE: y = top; break;
      case STEXT_TOP_RIGHT: x = right, y = top; break;
      case STEXT_MIDDLE_LEFT: x = left; break;
      case STEXT_MIDDLE_RIGHT: x = right; break;
      case STEXT_BOTTOM_LEFT: x = left, y = bottom; break;
      case STEXT_BOTTOM_CENTRE: y = bottom; break;
      case STEXT_BOTTOM_RIGHT: x = right, y = bottom; break;
      case STEXT_EXPLICIT:
        // The position is stored as floats and gives the box's top left corner. Neither the
        // margins nor the screen size is applied to it.
        x = fpu_cvt_w(mem_loadf(slot + ST_X));
        y = fpu_cvt_w(mem_loadf(slot + ST_Y));
        break;
      case STEXT_CENTRED: break;
      default:
        // A word of the placement table that leads to no code (0: the table not loaded) is not
        // followed: the text is not drawn.
        if (!guest_function_exists(word)) {
          // The limit is static and so shared by all slots, which keeps a bad word met on every
          // frame from filling the log.
          static host::DiagLimit limit(4);
          if (limit.take())
            host::diag("[stext] placement %u's word 0x%08x leads to no code: the text is not drawn\n",
                       kind, word);
          return 0;
        }
        // The word leads to code that is none of the known cases, so that code takes over the draw
        // and its result register becomes this function's answer.
        ps2_call_tail(c, word);
        return reg_u32(c, R_V0);
    }
  }
  // A level of 1.0 gives 255 and 0.5 gives 127, the fraction being cut off. The narrowing to a
  // byte relies on a level from 0 to 1.
  const u8 alpha = u8(fpu_cvt_w(fpu_mul(255.0f, level)));
  // White and black share one alpha, so the two colours fade together.
  const u8 colours[2][4] = {{255, 255, 255, alpha}, {0, 0, 0, alpha}};
  for (u32 k = 0; k < 4; ++k) {
    mem_store8(OV_TEXT_STATE + OV_TS_COLOUR_A + k, colours[0][k]);
    mem_store8(OV_TEXT_STATE + OV_TS_COLOUR_B + k, colours[1][k]);
  }
  text_reset_layout(c);
  mem_store32(OV_TEXT_STATE + OV_TS_BOX_X, u32(x));
  mem_store32(OV_TEXT_STATE + OV_TS_BOX_Y, u32(y));
  mem_store32(OV_TEXT_STATE + OV_TS_BOX_W, u32(w));
  mem_store32(OV_TEXT_STATE + OV_TS_BOX_H, u32(h));
  text_layout(c, mem_load32(slot + ST_TEXT));
  text_draw(c);
  // The test uses the top edge of the box and is strict: on a screen 448 high the bound is 336, so
  // y = 376 counts as low and y = 336 does not.
  return fpu_cvt_s(y) > fpu_mul(0.75f, fpu_cvt_s(screen_h)) ? 1 : 0;
}
GUEST_FUNCTION(game_stext_draw, 0x19dd80)

void game_stext_register_natives(GuestContext& c) {
  using namespace overlays;
  // Natives are registered by guest address, so each number has to match the address in that
  // native's GUEST_FUNCTION line below.
  script_register_native(c, STEXT_NAME_CREATE, 0x19e110);
  script_register_native(c, STEXT_NAME_SHOW, 0x19e190);
  script_register_native(c, STEXT_NAME_HIDE, 0x19e1c0);
  script_register_native(c, STEXT_NAME_DISMISS, 0x19e1f0);
  script_register_native(c, STEXT_NAME_RELEASE, 0x19e230);
}
GUEST_FUNCTION(game_stext_register_natives, 0x19e090)

// The descriptor's position words, read only for kind 9, would be whatever the stack held; they
// are stored as 0.
void game_stext_native_create(GuestContext& c) {
  using namespace startup;
  GuestFrame frame(c, 8 + STD_BYTES);
  const u32 args = frame.at(0), desc = frame.at(8);
  // The first value popped selects the string and the second is the placement kind.
  script_pop_int(c, args);
  script_pop_int(c, args + 4);
  const u32 text = ui_string_get(c, overlays::STEXT_BANK, mem_load32(args));
  if (text == 0) {
    // Every path pushes exactly one result, so the script gets its value even when there is no
    // text. No slot is taken in that case.
    script_push_int(c, 0);
    return;
  }
  mem_storef(desc + STD_X, 0.0f);
  mem_storef(desc + STD_Y, 0.0f);
  game_stext_desc_init(c, desc);
  // Text and kind go in after the initialiser, which would overwrite them.
  mem_store32(desc + STD_TEXT, text);
  // The kind is not checked here; the draw handles one outside its table. An explicit kind from a
  // script starts at (0, 0), the top left corner, because of the zeros stored above.
  mem_store32(desc + STD_KIND, mem_load32(args + 4));
  script_push_int(c, s32(game_stext_create(c, desc)));
}
GUEST_FUNCTION(game_stext_native_create, 0x19e110)

void game_stext_native_show(GuestContext& c) {
  text_slots_detail::stext_native_on_id(
      c, [&](u32 id_word) { game_stext_show(c, mem_load32(id_word)); });
}
GUEST_FUNCTION(game_stext_native_show, 0x19e190)

void game_stext_native_hide(GuestContext& c) {
  text_slots_detail::stext_native_on_id(
      c, [&](u32 id_word) { game_stext_hide(c, mem_load32(id_word)); });
}
GUEST_FUNCTION(game_stext_native_hide, 0x19e1c0)

// No time left: the caption starts its fade-out at the next update and its slot is then freed.
void game_stext_native_dismiss(GuestContext& c) {
  text_slots_detail::stext_native_on_id(
      c, [&](u32 id_word) { game_stext_show_for(c, id_word, 0.0f); });
}
GUEST_FUNCTION(game_stext_native_dismiss, 0x19e1f0)

void game_stext_native_release(GuestContext& c) {
  GuestFrame frame(c, 16);
  // This native takes a reference to the script's variable and not the id itself, so that it can
  // clear the variable afterwards.
  script_pop_instance_2(c, frame.at(0));
  const u32 variable = mem_load32(frame.at(0));
  // A reference of 0, or one outside the script's memory, names no variable: nothing to release.
  if (script_no_variable(variable, "the screen text release native") || mem_load32(variable) == 0)
    return;
  game_stext_release(c, variable);
  // Cleared only after the release has read the id from it. A second release through the same
  // variable then finds 0 and does nothing.
  mem_store32(variable, 0);
}
GUEST_FUNCTION(game_stext_native_release, 0x19e230)

}  // namespace guest
