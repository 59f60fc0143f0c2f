// A font of one glyph for the tests that lay out or draw text: 'A', 10 wide and 16 high, in one
// bucket, built by the real font_init from an image the test writes, and set in text slots.
#pragma once
#include <initializer_list>

#include <gtest/gtest.h>

#include "guest/text_ui/text_ui.h"
#include "runtime/core/context.h"
#include "runtime/core/memory.h"

namespace startup_test {

inline void plant_test_font(GuestContext& ctx, u32 font, u32 image, u16 line_height,
                            std::initializer_list<s32> slots) {
  constexpr u32 GLYPHS = guest::FH_BUCKET_TABLE + 4;
  for (u32 k = 0; k < GLYPHS + guest::FG_BYTES; k += 4) mem_store32(image + k, 0);
  mem_store16(image + guest::FH_GLYPH_COUNT, 1);
  mem_store16(image + guest::FH_LINE_HEIGHT, line_height);
  mem_store16(image + guest::FH_BUCKETS, 1);
  mem_store32(image + guest::FH_GLYPHS, GLYPHS);
  mem_store16(image + GLYPHS + guest::FG_CODE, u'A');
  mem_store8(image + GLYPHS + guest::FG_WIDTH, 10);
  mem_store8(image + GLYPHS + guest::FG_ADVANCE, 10);
  mem_store16(image + GLYPHS + guest::FG_HEIGHT, 16);
  mem_storef(guest::TEXT_SCALE_X, 1.0f);
  mem_storef(guest::TEXT_SCALE_Y, 1.0f);
  guest::font_clear(ctx, font);
  ASSERT_EQ(guest::font_init(ctx, font, image, 0), 1u);
  for (s32 slot : slots) guest::text_set_font(ctx, slot, font);
}

}  // namespace startup_test
