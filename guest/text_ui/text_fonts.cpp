// The text module's state and fonts: the font table, a loaded font file turned into a Font in
// place (offsets become addresses, one FontPage per texture page), glyph and icon lookup, and
// the counted use that keeps a font's pages resident in GS memory while text is drawn.
#include "guest/display/display.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "runtime/host/diag.h"

namespace guest {
namespace text_fonts_detail {

constexpr u32 FONT_PAGE_INIT = 8;  // slot of the page class's table
constexpr u32 TEX_PARTS_ALL = 3;   // what the module asks of the texture upload

// A slot that holds no font has no header: no glyphs, icons or pages.
u32 header(u32 font) { return text_absent(font) ? 0 : mem_load32(font + FONT_HEADER); }

bool refuse(u32 image, const char* why, const char* detail = nullptr) {
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[text] font image 0x%08x refused: %s%s%s\n", image, why, detail ? ": " : "",
               detail ? detail : "");
  return false;
}

// A font file image comes from the disc: before anything is written, its tables must lie in the
// bytes that came with it (what its pack read for it, else its memory region), every bucket must
// name one of its glyph records, and its texture pages' Surfaces, which the pages lay out, must
// lie in those bytes without writing the font's tables or each other.
bool image_ok(u32 image) {
  if (image == 0) return refuse(image, "no font file");
  const u64 bytes = res_bytes_left(image);
  if (bytes < FH_BUCKET_TABLE) return refuse(image, "header outside its bytes");
  const u64 glyphs = mem_load16(image + FH_GLYPH_COUNT), buckets = mem_load16(image + FH_BUCKETS);
  const u64 pages = mem_load16(image + FH_PAGE_COUNT), icons = mem_load16(image + FH_ICON_COUNT);
  if (glyphs == 0 || buckets == 0) return refuse(image, "no glyphs or no buckets");
  if (pages > FONT_MAX_PAGES) return refuse(image, "too many pages");
  const u64 table = FH_BUCKET_TABLE + 4 * buckets;
  if (table > bytes) return refuse(image, "bucket table outside its bytes");
  const u64 first = mem_load32(image + FH_GLYPHS), records = FG_BYTES * glyphs;
  if (first + records > bytes) return refuse(image, "glyph records outside its bytes");
  if (icons != 0 && mem_load32(image + FH_ICONS) + u64(FI_BYTES) * icons > bytes)
    return refuse(image, "icon records outside its bytes");
  for (u64 b = 0; b < buckets; ++b) {
    const u64 r = mem_load32(image + FH_BUCKET_TABLE + 4 * u32(b));
    if (r % FG_BYTES != 0 || r >= records) return refuse(image, "bucket outside the glyph records");
  }
  // The counts stay as checked; font_init rewrites the offsets, page words and buckets before the
  // pages lay their Surfaces out.
  SurfaceCheck surfaces(image, u64(image) + bytes, true);
  surfaces.keep(image, FH_GLYPHS);
  surfaces.writes(u64(image) + FH_GLYPHS, FH_PAGE_IMAGES - FH_GLYPHS);
  surfaces.writes(u64(image) + FH_PAGE_IMAGES, 4 * FONT_MAX_PAGES);
  surfaces.writes(u64(image) + FH_BUCKET_TABLE, 4 * buckets);
  for (u64 i = 0; i <= pages; ++i) {  // the pages in use, then the icon image
    const u32 word = i < pages ? FH_PAGE_IMAGES + 4 * u32(i) : FH_ICON_IMAGE;
    if (i == pages && icons == 0) break;
    const u64 at = u64(image) + mem_load32(image + word);
    if (at > 0xffffffffu || !surfaces.add(u32(at)))
      return refuse(image, "a texture page's Surface", surfaces.why());
  }
  if (!surfaces.settled()) return refuse(image, "a texture page's Surface", surfaces.why());
  return true;
}

// A FontPage for one texture image, built as its constructors chain; 0 when the heap is full.
u32 new_font_page(GuestContext& c, u32 image) {
  const u32 page = heap_alloc(c, FP_BYTES);
  if (page == 0) return 0;
  mem_store32(page, FONT_PAGE_VT_BASE);
  for (u32 o = 4; o <= 12; o += 4) mem_store32(page + o, 0);
  mem_store32(page, FONT_PAGE_VT_MID);
  mem_store32(page, FONT_PAGE_VT);
  mem_store32(page + FP_IMAGE, image);
  return page;
}

// The font's page slots in order, then the icon page; empty slots, and a page whose layout
// dropped its Surface, are skipped.
template <typename F>
void for_each_page(u32 font, F&& f) {
  auto one = [&f](u32 p) {
    if (p != 0 && mem_load32(p + FP_IMAGE) != 0) f(p);
  };
  if (text_absent(header(font))) return;  // a font refused or never loaded has no pages
  const u32 pages = mem_load16(header(font) + FH_PAGE_COUNT);
  for (u32 i = 0; i < pages && i < FONT_MAX_PAGES; ++i) one(mem_load32(font + FONT_PAGES + 4 * i));
  one(mem_load32(font + FONT_ICON_PAGE));
}

}  // namespace text_fonts_detail

using namespace text_fonts_detail;

void text_init(GuestContext&) {
  mem_store32(TEXT_STATE + TLS_SHADOW_COLOUR, 0xff000000);  // 0, 0, 0, 255
  for (u32 i = 0; i < TEXT_FONT_SLOTS; ++i) mem_store32(TEXT_STATE + TLS_FONTS + 4 * i, 0);
  mem_store32(TEXT_STATE + TLS_TAG_HANDLER, TEXT_DEFAULT_HANDLER);
  mem_store32(TEXT_STATE + TLS_SHADOW_X, 0);
  mem_store32(TEXT_STATE + TLS_SHADOW_Y, 0);
  mem_store8(TEXT_STATE + TLS_SHADOW_ON, 0);
}
GUEST_FUNCTION(text_init, 0x1e31e0)

void text_startup(GuestContext& c) { text_init(c); }
GUEST_FUNCTION(text_startup, 0x1e31b0)

u32 text_set_font(GuestContext&, s32 slot, u32 font) {
  mem_store32(TEXT_STATE + TLS_FONTS + 4 * u32(slot), font);
  return 1;
}
GUEST_FUNCTION(text_set_font, 0x1e31c0)

void text_select_font(GuestContext&, s32 slot) { mem_store32(TEXT_STATE + TLS_FONT_SLOT, u32(slot)); }
GUEST_FUNCTION(text_select_font, 0x1e3230)

u32 text_font_line_height(GuestContext&, s32 slot) {
  const u32 font = text_font_in_slot(slot);
  return font == 0 || text_absent(header(font)) ? 0 : mem_load16(header(font) + FH_LINE_HEIGHT);
}
GUEST_FUNCTION(text_font_line_height, 0x1e3240)

s32 text_char_advance(GuestContext& c, s32 slot, u32 ch) {
  const u32 g = font_find_glyph(c, text_font_in_slot(slot), ch);
  return g == 0 ? 0 : text_scaled_x(s8(mem_load8(g + FG_ADVANCE)));
}
GUEST_FUNCTION(text_char_advance, 0x1e3530)

u32 text_font_acquire(GuestContext& c, s32 slot) {
  const u32 font = text_font_in_slot(slot);
  if (text_absent(font)) return 0;
  font_tex_acquire(c, font);
  return text_absent(header(font)) ? 0 : 1;
}
GUEST_FUNCTION(text_font_acquire, 0x1e3590)

void text_font_release(GuestContext& c, s32 slot) {
  const u32 font = text_font_in_slot(slot);
  if (!text_absent(font)) font_tex_release(c, font);
}
GUEST_FUNCTION(text_font_release, 0x1e3660)

u32 font_init(GuestContext& c, u32 font, u32 image, u32) {
  if (!image_ok(image)) return 0;  // the font stays cleared: nothing is drawn with it
  mem_store32(font + FONT_HEADER, image);
  for (u32 o : {FH_GLYPHS, FH_ICONS, FH_ICON_IMAGE}) mem_store32(image + o, mem_load32(image + o) + image);
  const u32 glyphs = mem_load32(image + FH_GLYPHS);
  mem_store32(font + FONT_GLYPHS_END, glyphs + FG_BYTES * mem_load16(image + FH_GLYPH_COUNT));
  const u32 buckets = mem_load16(image + FH_BUCKETS);
  for (u32 i = 0; i < buckets; ++i, guest_back_edge(c, 0x1e5430)) {
    const u32 w = image + FH_BUCKET_TABLE + 4 * i;
    mem_store32(w, mem_load32(w) + glyphs);
  }
  for (u32 i = 0; i < FONT_MAX_PAGES; ++i) {
    const u32 w = image + FH_PAGE_IMAGES + 4 * i;
    mem_store32(w, mem_load32(w) + image);
  }
  const u32 pages = mem_load16(image + FH_PAGE_COUNT);
  for (u32 i = 0; i < pages && i < FONT_MAX_PAGES; ++i) {
    const u32 page = new_font_page(c, mem_load32(image + FH_PAGE_IMAGES + 4 * i));
    if (page == 0) continue;
    mem_store32(font + FONT_PAGES + 4 * i, page);
    cxx_vcall(c, page, FONT_PAGE_INIT);
  }
  mem_store32(font + FONT_ICON_PAGE, 0);
  if (mem_load16(image + FH_ICON_COUNT) != 0) {
    if (const u32 page = new_font_page(c, mem_load32(image + FH_ICON_IMAGE)); page != 0) {
      mem_store32(font + FONT_ICON_PAGE, page);
      cxx_vcall(c, page, FONT_PAGE_INIT);
    }
  }
  mem_store32(font + FONT_USES, 0);
  return 1;
}
GUEST_FUNCTION(font_init, 0x1e5430)

void font_clear(GuestContext&, u32 font) {
  mem_store32(font + FONT_HEADER, 0);
  for (u32 i = 0; i < FONT_MAX_PAGES; ++i) mem_store32(font + FONT_PAGES + 4 * i, 0);
  mem_store32(font + FONT_ICON_PAGE, 0);
}
GUEST_FUNCTION(font_clear, 0x1e5690)

u32 font_find_glyph(GuestContext& c, u32 font, u32 code) {
  const u32 h = header(font);
  if (text_absent(h)) return 0;  // a font refused or never loaded has no glyphs
  const u32 bucket = code & (mem_load16(h + FH_BUCKETS) - 1u);
  u32 r = mem_load32(h + FH_BUCKET_TABLE + 4 * bucket);
  if (mem_load16(r + FG_CODE) == (code & 0xffff)) return r;
  const u32 end = mem_load32(font + FONT_GLYPHS_END);
  for (r += FG_BYTES; r < end; r += FG_BYTES, guest_back_edge(c, 0x1e56d0))
    if (mem_load16(r + FG_CODE) == (code & 0xffff)) return r;
  return 0;
}
GUEST_FUNCTION(font_find_glyph, 0x1e56d0)

void font_tex_acquire(GuestContext& c, u32 font) {
  const s32 n = s32(mem_load32(font + FONT_USES));
  mem_store32(font + FONT_USES, u32(n + 1));
  if (n != 0) return;
  for_each_page(font, [&](u32 page) { render_tex_acquire(c, mem_load32(page + FP_IMAGE), 0, TEX_PARTS_ALL, 0, 0); });
}
GUEST_FUNCTION(font_tex_acquire, 0x1e5730)

// A release without a use to end releases nothing: the count stays at 0, so the next use takes
// the pages again.
void font_tex_release(GuestContext& c, u32 font) {
  const s32 uses = s32(mem_load32(font + FONT_USES));
  if (uses <= 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[text] font 0x%08x released with %d uses: nothing to release\n", font, uses);
    return;
  }
  const s32 n = uses - 1;
  mem_store32(font + FONT_USES, u32(n));
  if (n != 0) return;
  for_each_page(font, [&](u32 page) { render_tex_release_a(c, mem_load32(page + FP_IMAGE)); });
}
GUEST_FUNCTION(font_tex_release, 0x1e57e0)

u32 font_find_icon(GuestContext& c, u32 font, u32 name) {
  const u32 h = header(font);
  if (text_absent(h)) return 0;
  const u32 count = mem_load16(h + FH_ICON_COUNT);
  u32 icon = mem_load32(h + FH_ICONS);
  for (u32 i = 0; i < count; ++i, icon += FI_BYTES, guest_back_edge(c, 0x1e5870))
    if (u16str_casecmp(c, icon + FI_NAME, name) == 0) return icon;
  return 0;
}
GUEST_FUNCTION(font_find_icon, 0x1e5870)

u32 font_icon_page(GuestContext&, u32 font) { return mem_load32(font + FONT_ICON_PAGE); }
GUEST_FUNCTION(font_icon_page, 0x1e5920)

}  // namespace guest
