// UiWidget record and items: the constructed record, the pool and list, selection, and every
// one-field setter and getter reached through its guest entry.
#include <functional>

#include "tests/guest/text_ui/widget_fixture.h"

namespace text_ui_test {
namespace widget_items_test {

using namespace guest;

// Runs the guest's widget routines on a record in guest memory and reads the fields back by
// offset. A widget owns a fixed pool of cells: adding takes a cell from the free list and links it
// at the tail, clearing returns the pool to its initial order, and selecting walks the linked list
// from its head. The current pointer and the index are separate fields that adding and clearing do
// not keep in step, so the tests check both. Memory is often filled with a marker first, which
// tells a stored value from one that was already there.
class WidgetItems : public WidgetTest {};

TEST_F(WidgetItems, ConstructorFillsTheRecord) {
  // The marker makes every word the constructor skips recognisable; on zeroed memory a missing
  // store of 0 would pass unnoticed.
  for (u32 i = 0; i < W_BYTES; i += 4) put_u32(WIDGET + i, 0xcdcdcdcd);
  construct(1, -3, 0.25f);
  struct Word {
    u32 offset, value;
  };
  // The fade time of 0.25 s gives both fades a rate of 1 / 0.25 = 4, which is 0x40800000. The
  // current pointer already names cell 0 although the count is 0, so it does not tell whether the
  // widget has items.
  const Word words[] = {
      {W_RESERVED12, 0}, {W_CHANGE_CB, 0}, {W_CHANGE_TAG, 0}, {W_RESERVED16, 0},
      {W_CAPTION_FONT, 1}, {W_COLOR1, 0xffffffff}, {W_ITEM_FONT, 0}, {W_COLOR2, 0xffffffff},
      {W_COLOR3, 0xff404040}, {W_COLOR4, 0xff0000ff}, {W_X, 40}, {W_Y, 60}, {W_WIDTH, 300},
      {W_HEIGHT, 200}, {W_CAPTION, CAPTION}, {W_BODY, BODY}, {W_SCALE, 0x3f800000},
      {W_ALPHA, 0x3f800000}, {W_TIMEOUT, 0}, {W_STATE, UIW_ACTIVE}, {W_COUNT, 0},
      {W_FREE, widget_cell(WIDGET, 0)}, {W_HEAD, 0}, {W_TAIL, 0},
      {W_CURRENT, widget_cell(WIDGET, 0)}, {W_INDEX, 0}, {W_FADE + WF_STATE, 1},
      {W_FADE + WF_LEVEL, 0}, {W_FADE + WF_RATE, 0x40800000}, {W_BACKDROP_FADE + WF_STATE, 1},
      {W_BACKDROP_FADE + WF_LEVEL, 0}, {W_BACKDROP_FADE + WF_RATE, 0x40800000},
      {W_COLOR5, 0xff000030}, {W_COLOR6, 0xff000018}, {W_FRAME_IMAGE, 0},
      {W_FRAME_ALPHA, 0x3f800000}, {W_HIGHLIGHT, 0x80ffffff}, {W_PULSE_PHASE, 0},
      {W_COLOR7, 0xff000000}, {W_SHADOW_DX, 2}, {W_SHADOW_DY, 2}, {W_INDENT, 0},
      {W_INPUT_MODE, u32(-3)}, {W_EXCLUDED_SLOT, u32(-1)}, {W_EVENT_MASK, 0xffffffff},
      // Unwritten: the value column, the frame box and the listeners keep what memory held.
      {W_VALUE_COLUMN, 0xcdcdcdcd}, {W_BOX_W, 0xcdcdcdcd}, {W_OPEN_LISTENER, 0xcdcdcdcd}};
  for (const Word& w : words) EXPECT_EQ(get_u32(WIDGET + w.offset), w.value) << "+" << w.offset;
  // These flags are single bytes in a row, so they are checked one by one rather than as words.
  const u8 bytes[] = {1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1};  // +2644 .. +2656
  for (u32 i = 0; i < sizeof bytes; ++i)
    EXPECT_EQ(get_u8(WIDGET + W_TEXT_SHADOW + i), bytes[i]) << "+" << W_TEXT_SHADOW + i;
  // The free list holds every cell in address order; the cells themselves are not cleared.
  for (u32 i = 0; i < WIDGET_CELLS; ++i) {
    // The last cell ends the free list with 0.
    EXPECT_EQ(get_u32(widget_cell(WIDGET, i) + UI_NEXT), i + 1 < WIDGET_CELLS ? widget_cell(WIDGET, i + 1) : 0);
    EXPECT_EQ(get_u32(widget_cell(WIDGET, i) + UI_KIND), 0xcdcdcdcdu);
  }
}

TEST_F(WidgetItems, ClosedConstructionFadesOutAndRateFollowsTheFadeTime) {
  construct(0, 2, 0.0f);
  // With open_now 0 the widget starts in its closing state, with the fade already on the way out.
  EXPECT_EQ(state(), UIW_CLOSING);
  EXPECT_EQ(fade_state(), 3);
  // An IEEE division would give infinity, 0x7f800000, instead.
  EXPECT_EQ(get_u32(WIDGET + W_FADE + WF_RATE), 0x7f7fffffu);  // 1 / 0 is the largest float
  EXPECT_EQ(get_u32(WIDGET + W_INPUT_MODE), 2u);
}

TEST_F(WidgetItems, AddingFillsThePoolUntilItIsFull) {
  construct();
  // Cells reach the pool uncleared, so the stale 77 proves that adding resets the value itself.
  for (u32 i = 0; i < WIDGET_CELLS; ++i) put_u32(widget_cell(WIDGET, i) + UI_VALUE, 77);  // stale
  for (s32 i = 0; i < s32(WIDGET_CELLS); ++i) {
    const u32 cell = add(10 + i, 1, 0.5f, 1, 4);
    ASSERT_EQ(cell, widget_cell(WIDGET, u32(i)));
    // Each added item becomes the current one.
    EXPECT_EQ(current(), cell);
    EXPECT_EQ(get_u32(cell + UI_ID), u32(10 + i));
    EXPECT_EQ(get_u32(cell + UI_VALUE), 0u);
    EXPECT_EQ(get_u32(cell + UI_KIND), 0u);
    EXPECT_EQ(get_u32(cell + UI_VALIGN), 4u);
    // The 1 is the horizontal alignment that the add helper always passes.
    EXPECT_EQ(get_u32(cell + UI_HALIGN), 1u);
    EXPECT_EQ(get_f32(cell + UI_DELAY), 0.5f);
    EXPECT_EQ(get_u32(cell + UI_PREV), i == 0 ? 0 : widget_cell(WIDGET, u32(i - 1)));
  }
  // On a full pool adding returns 0 and leaves the count, the current item and the tail alone.
  EXPECT_EQ(add(99), 0u);
  EXPECT_EQ(get_u32(WIDGET + W_COUNT), WIDGET_CELLS);
  EXPECT_EQ(current(), widget_cell(WIDGET, WIDGET_CELLS - 1));
  EXPECT_EQ(get_u32(WIDGET + W_TAIL), widget_cell(WIDGET, WIDGET_CELLS - 1));
  // The current pointer is at the last cell while the index still says 0; selecting an item sets
  // the two together.
  EXPECT_EQ(index(), 0);  // adding never moves the index
}

TEST_F(WidgetItems, ClearingRebuildsThePool) {
  construct();
  for (s32 i = 0; i < 5; ++i) add(i);
  // Planted by hand, since adding five items leaves the index at 0.
  put_u32(WIDGET + W_INDEX, 4);
  call<void>(CLEAR_ITEMS, WIDGET);
  for (s32 i = 0; i < 3; ++i) add(20 + i);
  EXPECT_EQ(get_u32(WIDGET + W_COUNT), 3u);
  EXPECT_EQ(get_u32(WIDGET + W_HEAD), widget_cell(WIDGET, 0));
  EXPECT_EQ(get_u32(widget_cell(WIDGET, 0) + UI_NEXT), widget_cell(WIDGET, 1));
  // In the rebuilt free list cell 2 pointed to cell 3. Linking must cut that pointer, or a walk
  // over the three items would run on into free cells.
  EXPECT_EQ(get_u32(widget_cell(WIDGET, 2) + UI_NEXT), 0u);
  EXPECT_EQ(current(), widget_cell(WIDGET, 2));
  EXPECT_EQ(index(), 4);  // left as it was
  EXPECT_EQ(get_u32(WIDGET + W_FREE), widget_cell(WIDGET, 3));
}

TEST_F(WidgetItems, SelectingFindsTheFirstItemWithTheId) {
  construct();
  add(7);
  add(8);
  add(8);
  struct Case {
    s32 id;
    u32 cell;
    s32 index;
  };
  // Id 8 occurs twice and the earlier cell wins, at index 1. Id 9 is missing, so the selection
  // falls back to the first item, whose id 7 is then reported as the current one.
  for (const Case& k : {Case{7, 0, 0}, Case{8, 1, 1}, Case{9, 0, 0}}) {
    call<void>(SELECT_ITEM, WIDGET, k.id);
    EXPECT_EQ(current(), widget_cell(WIDGET, k.cell)) << k.id;
    EXPECT_EQ(index(), k.index) << k.id;
    EXPECT_EQ(call<s32>(CURRENT_ID, WIDGET), k.id == 9 ? 7 : k.id);
  }
  call<void>(CLEAR_ITEMS, WIDGET);
  // With no first item to fall back on, the current pointer becomes null, unlike after
  // construction, where it names cell 0.
  call<void>(SELECT_ITEM, WIDGET, 7);
  EXPECT_EQ(current(), 0u);  // an empty list selects nothing
}

TEST_F(WidgetItems, SelectingEndsOnACycleInTheList) {
  construct();
  add(1);
  add(2);
  // The tail now leads back to the head, so a search for the missing id 3 that waits for a null
  // link would never return. It has to notice the cycle and end like any other failed search, on
  // the first item.
  put_u32(widget_cell(WIDGET, 1) + UI_NEXT, widget_cell(WIDGET, 0));  // corrupt: a cycle
  call<void>(SELECT_ITEM, WIDGET, 3);
  EXPECT_EQ(current(), widget_cell(WIDGET, 0));
  EXPECT_EQ(index(), 0);
}

// Every setter and getter through its guest entry (both entries of the shared setters).
TEST_F(WidgetItems, SettersAndGettersStoreTheirField) {
  construct();
  constexpr u32 COLOURS = 0x540001;  // not word aligned
  // Read in little-endian order the first four bytes are 0x04030201 and the next four 0x08070605,
  // which shows which pointer fed which field.
  put_bytes(COLOURS, {1, 2, 3, 4, 5, 6, 7, 8});
  put_u32(WIDGET + W_FADE + WF_LEVEL, 0x3fc00000);  // 1.5: the fade getter clamps
  // The calls differ in their argument types, so each row wraps its own; the entry address only
  // labels a failure.
  struct Row {
    u32 entry;
    std::function<void()> run;
    u32 offset, value;
  };
  // Where two entries share a field they store different values, such as 66 and 67 for y. The
  // setter at 0x1e5d40 has two rows because it fills two colours from separate pointers.
  const Row rows[] = {
      {0x1e5bf0, [&] { call<void>(0x1e5bf0, WIDGET, -5); }, W_X, u32(-5)},
      {0x1e5c00, [&] { call<void>(0x1e5c00, WIDGET, 66); }, W_Y, 66},
      {0x154f90, [&] { call<void>(0x154f90, WIDGET, 67); }, W_Y, 67},
      {0x1e5c10, [&] { call<void>(0x1e5c10, WIDGET, -1); }, W_INPUT_MODE, u32(-1)},
      {0x1e5ca0, [&] { call<void>(0x1e5ca0, WIDGET, 0x123456u); }, W_CAPTION, 0x123456},
      {0x1e5cb0, [&] { call<void>(0x1e5cb0, WIDGET, 3u); }, W_CAPTION_FONT, 3},
      {0x2d21e0, [&] { call<void>(0x2d21e0, WIDGET, 4u); }, W_CAPTION_FONT, 4},
      {0x1e5cc0, [&] { call<void>(0x1e5cc0, WIDGET, 2u); }, W_ITEM_FONT, 2},
      {0x2516d0, [&] { call<void>(0x2516d0, WIDGET, 5u); }, W_ITEM_FONT, 5},
      {0x1e5cd0, [&] { call<void>(0x1e5cd0, WIDGET, COLOURS); }, W_COLOR2, 0x04030201},
      {0x1e5d40, [&] { call<void>(0x1e5d40, WIDGET, COLOURS + 4, COLOURS); }, W_COLOR5, 0x08070605},
      {0x1e5d40, [&] { call<void>(0x1e5d40, WIDGET, COLOURS + 4, COLOURS); }, W_COLOR6, 0x04030201},
      {0x1e5db0, [&] { call<void>(0x1e5db0, WIDGET, 11, 12); }, W_BOX_H, 12},
      {0x1e5e00, [&] { call<void>(0x1e5e00, WIDGET, 0.25f); }, W_ALPHA, 0x3e800000},
      {0x1e5e10, [&] { call<void>(0x1e5e10, WIDGET, 2.0f); }, W_TIMEOUT, 0x40000000},
      {0x1e5f70, [&] { call<void>(0x1e5f70, WIDGET, OPEN_LISTENER); }, W_OPEN_LISTENER, OPEN_LISTENER},
      {0x1e5f80, [&] { call<void>(0x1e5f80, WIDGET, CLOSE_LISTENER); }, W_CLOSE_LISTENER, CLOSE_LISTENER},
      {0x1e97c0, [&] { call<void>(0x1e97c0, WIDGET, 2); }, W_EXCLUDED_SLOT, 2},
  };
  for (const Row& r : rows) {
    // Without the marker a row could pass on the value left by the row before it.
    put_u32(WIDGET + r.offset, 0xeeeeeeee);
    r.run();
    EXPECT_EQ(get_u32(WIDGET + r.offset), r.value) << std::hex << r.entry;
  }
  // The timeout setter, run in the table above, also arms the timeout.
  EXPECT_EQ(get_u8(WIDGET + W_TIMEOUT_ARMED), 1);
  struct Flag {
    u32 entry, offset;
  };
  const Flag flags[] = {{0x1e5d00, W_TEXT_SHADOW}, {0x1e5d10, W_DROP_SHADOW}, {0x1e5d20, W_FRAME_ON},
                        {0x1e5d30, W_BACKDROP_ON}, {0x1e5dc0, W_ARROW_ON}, {0x1e5dd0, W_BACK_CLOSES},
                        {0x1e5de0, W_CANCEL_CLOSES}, {0x1e5df0, W_CONFIRM_CLOSES_EMPTY}};
  for (const Flag& f : flags) {
    // The flags are neighbouring bytes, so a setter that stored a whole word would overwrite the
    // next three. Of 0x1207 only 07 may arrive, with the marker intact above it.
    put_u32(WIDGET + f.offset, 0xeeeeeeee);
    call<void>(f.entry, WIDGET, 0x1207u);  // only the low byte is stored
    EXPECT_EQ(get_u32(WIDGET + f.offset), 0xeeeeee07u) << std::hex << f.entry;
  }
  // The frame image takes the size the widget has now; a later resize does not reach it.
  call<void>(0x1e5d90, WIDGET, 0x777000u);
  call<void>(0x1e5bf0, WIDGET, 0);
  put_u32(WIDGET + W_WIDTH, 999);
  EXPECT_EQ(get_u32(WIDGET + W_FRAME_IMAGE), 0x777000u);
  // The table above left the box height at 12, so the 300 x 200 must come from setting the image,
  // and it survives the width change to 999.
  EXPECT_EQ(get_u32(WIDGET + W_BOX_W), 300u);
  EXPECT_EQ(get_u32(WIDGET + W_BOX_H), 200u);
  // The stored level is 1.5, so the getter limits what it returns to 1.
  EXPECT_EQ(call<f32>(GET_FADE, WIDGET), 1.0f);
  put_u32(WIDGET + W_STATE, 6);
  EXPECT_EQ(call<s32>(GET_STATE, WIDGET), 6);
  // The pool primitives on their own.
  const u32 cell = call<u32>(ITEM_ALLOC, WIDGET);
  EXPECT_EQ(cell, widget_cell(WIDGET, 0));
  // Allocating moves the free list on to the next cell.
  EXPECT_EQ(get_u32(WIDGET + W_FREE), widget_cell(WIDGET, 1));
  // Taking a cell and linking it are separate steps. This widget has had no items, so the linked
  // cell becomes the head and the count goes from 0 to 1.
  call<void>(ITEM_LINK, WIDGET, cell);
  EXPECT_EQ(get_u32(WIDGET + W_HEAD), cell);
  EXPECT_EQ(get_u32(WIDGET + W_COUNT), 1u);
}

}  // namespace widget_items_test
}  // namespace text_ui_test
