// The text module's readers of game data: a font file image built into a font in place (offsets
// turned into addresses, glyph buckets, icons), then a string with markup laid out in both wrap
// modes, measured and sized against it; and a string block of the string banks searched by id
// and by name, and as the strings of the boot flow's card message, composed into its buffer; the
// string is also a counter display's label.
//
// Input: u16 box width, u16 string length n (characters), n UTF-16 characters, u16 string block
// size m (its low 15 bits), m bytes of string block, then the font file image (at most 64 KiB,
// placed so that it ends where guest RAM ends). Any access that leaves guest memory for the I/O
// dispatch is a finding. The font page class's initialiser is the game's, which the table names
// (the data class's prepare, which lays the page's Surface out). With bit 15 of the block size
// the font file is a pack's file of its bytes, noted as the keyed directory notes a resource's
// bytes, whose pack record claims 0x400 bytes more: those lie behind it, cleared, at the end of
// RAM, and a write into them is a finding. The card message must end inside its 4096 bytes and
// write nothing behind them.

#include <cstdlib>

#include "guest/front_end/counter_display.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/game_modes.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t MAX_IMAGE = 0x10000, MAX_CHARS = 2048, MAX_BLOCK = 0x8000;
constexpr u32 FONT = 0x10000, STRING = 0x20000, BLOCK = 0x30000, NAME = 0x2f000;
constexpr u32 PAGE_INIT = 0x127e00, BANK_ARRAY = 0x2e000;  // game_surfref_layout
constexpr u32 IN_A_PACK = 0x8000, CLAIMED_MORE = 0x400, LEVEL_SLOT = 3;
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64, HEAP_AT = 0x100000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr u32 COUNTER = 0x2c000, COUNTER_RECORD = 0x2c100, COUNTER_DIGITS = 0x2c200,
              COUNTER_TEXT = 0x2c400;
constexpr u32 FLOW = 0x29000, MESSAGE = 0x2a000, MESSAGE_GUARD = 0x800, CARD_BANKS = 6;
constexpr u8 GUARD = 0xbb;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  fuzz::Input in(data, size);
  const s32 box = s32(in.half());
  const u32 chars = in.half() % MAX_CHARS;
  for (u32 i = 0; i < chars; ++i) mem_store16(STRING + 2 * i, in.half());
  mem_store16(STRING + 2 * chars, 0);
  const u32 block_word = in.half(), block_bytes = block_word % MAX_BLOCK;
  const bool in_a_pack = (block_word & IN_A_PACK) != 0;
  for (u32 i = 0; i < block_bytes; ++i) mem_store8(BLOCK + i, in.byte());
  size_t n = 0;
  const u32 image = fuzz::place_before_ram_end(in, MAX_IMAGE, in_a_pack ? CLAIMED_MORE : 0, &n);
  if (in_a_pack) res_bytes_note(LEVEL_SLOT, image, u32(n));

  GuestContext& c = g_main_context;
  // The guest stack far below the font file, which ends where RAM does (the counter's text
  // buffer is a frame of 512 bytes).
  reg_set_u32(c, R_SP, STACK_TOP);
  mem_store32(HEAP_BOTTOM_WORD, HEAP_AT);
  mem_store32(HEAP_FREE_WORD, 0x10000);
  mem_store32(FONT_PAGE_VT + 8, PAGE_INIT);
  mem_store32(TEXT_DEFAULT_HANDLER, TEXT_HANDLER_TABLE);
  mem_store32(TEXT_HANDLER_TABLE + TEXT_HANDLER_EXPAND, 0x1e53b0);  // the default expand
  const char16_t* keywords[] = {u"image", u"image", u"placement", u"top", u"center", u"bottom",
                                u"/color", u"color"};
  const u32 at[] = {TAG_EXPAND_MEASURE, TAG_EXPAND_DRAW, TAG_PLACE, TAG_PLACE_TOP,
                    TAG_PLACE_CENTRE, TAG_PLACE_BOTTOM, TAG_COLOUR_RESET, TAG_COLOUR};
  for (u32 k = 0; k < 8; ++k) {
    u32 i = 0;
    for (; keywords[k][i] != 0; ++i) mem_store16(at[k] + 2 * i, u16(keywords[k][i]));
    mem_store16(at[k] + 2 * i, 0);
  }

  const fuzz::IoTrap trap;
  text_init(c);
  font_clear(c, FONT);
  font_init(c, FONT, image, 0);
  if (in_a_pack)
    for (u32 a = image + u32(n); a < RAM_SIZE; ++a)
      if (mem_load8(a) != 0) std::abort();  // written past the file
  text_set_font(c, 0, FONT);
  text_select_font(c, 0);
  mem_store32(TEXT_STATE + TLS_BOX_W, u32(box));
  for (u8 mode : {0, 1}) {
    text_reset_layout(c);
    mem_store8(TEXT_STATE + TLS_WORD_MODE, mode);
    text_layout(c, STRING);
  }
  text_measure(c, 0, STRING);
  text_layout_markup(c, STRING, 0, box);
  for (u32 p = STRING; mem_load16(p) != 0; p += 2)
    if (mem_load16(p) == '{') text_tag_draw(c, TEXT_STATE, p, FONT, 1, 1);

  // The string as a counter display's label, its value the box width: the text it measures and
  // draws ends in the blank and the value, and no tag of the label is left open over them.
  for (u32 o = 0; o < CD_BYTES; o += 4) mem_store32(COUNTER + o, 0);
  mem_store32(COUNTER + CD_LABEL, STRING);
  mem_store32(COUNTER + CD_RECORD, COUNTER_RECORD);
  mem_store32(COUNTER_RECORD + CD_RECORD_VALUE, u32(box));
  counter_text(c, COUNTER, COUNTER_TEXT);
  counter_measure(c, COUNTER);
  u16str_from_int(c, COUNTER_DIGITS, box);
  const u32 shown = u16str_len(c, COUNTER_TEXT), digits = u16str_len(c, COUNTER_DIGITS);
  if (shown < digits + 1 || shown > CD_TEXT_BYTES / 2 - 1) std::abort();
  const u32 value = COUNTER_TEXT + 2 * (shown - digits);
  for (u32 i = 0; i < digits; ++i)
    if (mem_load16(value + 2 * i) != mem_load16(COUNTER_DIGITS + 2 * i)) std::abort();
  if (mem_load16(value - 2) != ' ') std::abort();
  for (u32 p = COUNTER_TEXT; p < value; p += 2)
    if (mem_load16(p) == '{' && (p = text_tag_after(p) - 2) >= value - 2) std::abort();

  // The block as bank 0's strings in both forms.
  mem_store32(UI_BANK_COUNT, 1);
  mem_store32(UI_BANK_TABLE, BANK_ARRAY);
  mem_store32(BANK_ARRAY, BLOCK);
  for (u32 id = 0; id < 8; ++id) {
    ui_string_find(c, 0, id);
    ui_string_get(c, 0, id * 0x1000);
  }
  mem_store32(NAME, 0x6d616e);  // "nam"
  ui_string_get_by_name(c, 0, NAME);

  // The block as the strings of every bank up to 5: the card message of each id from banks 5
  // and 0, in its buffer of the boot flow's record. The block is a pack's resource, as the
  // boot flow's string blocks are, so that no string starts past its bytes.
  if (block_bytes != 0) res_bytes_note(LEVEL_SLOT, BLOCK, block_bytes);
  mem_store32(UI_BANK_COUNT, CARD_BANKS);
  for (u32 b = 0; b < CARD_BANKS; ++b)
    for (u32 v = 0; v < UI_BANK_VARIANTS; ++v)
      mem_store32(BANK_ARRAY + UI_BANK_BYTES * b + 4 * v, v == 0 ? BLOCK : 0);
  mem_store32(FLOW + BF_MESSAGE, MESSAGE);
  for (u32 id = 1; id <= 4; ++id) {
    for (u32 i = 0; i < MESSAGE_GUARD; ++i) mem_store8(MESSAGE + BF_MESSAGE_BYTES + i, GUARD);
    mem_store16(MESSAGE, 0);
    flow_compose_card_text(c, FLOW, 5, id);
    for (u32 i = 0; i < MESSAGE_GUARD; ++i)
      if (mem_load8(MESSAGE + BF_MESSAGE_BYTES + i) != GUARD) std::abort();
    bool ended = false;
    for (u32 i = 0; i < BF_MESSAGE_BYTES && !ended; i += 2) ended = mem_load16(MESSAGE + i) == 0;
    if (!ended) std::abort();
  }
  return 0;
}
