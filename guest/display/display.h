// Display set-up and drawing routines: the video standard with the display metrics the whole
// game reads, and the Surface record, the game's descriptor of every texture, palette, frame
// buffer and depth buffer. Translated guest functions that other translated code calls
// directly; records are guest addresses.
#pragma once
#include <utility>
#include <vector>

#include "guest/system/write_check.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- video standard and display metrics ----

// Display globals (zero until the first disp_set_video_standard).
constexpr u32 DISP_VIDEO_STANDARD = 0x3999f4;  // u8: 0 NTSC, else PAL
constexpr u32 DISP_PROGRESSIVE = 0x3999f8;     // u8: progressive output at the next reset
constexpr u32 DISP_WIDTH = 0x3999b4, DISP_HEIGHT = 0x3999bc;            // s32 pixels
constexpr u32 DISP_HALF_WIDTH = 0x3999b8, DISP_HALF_HEIGHT = 0x3999c0;  // s32
constexpr u32 DISP_WIDTH_F = 0x3999c4, DISP_HEIGHT_F = 0x3999c8;        // f32
constexpr u32 DISP_FIELD_LINES = 0x3999d0, DISP_FRAME_LINES = 0x3999cc;  // f32
constexpr u32 DISP_FIELD_RATE = 0x3999d4;    // f32 fields per second
constexpr u32 DISP_FRAME_PERIOD = 0x3999d8;  // f32 seconds per frame of two fields
constexpr u32 DISP_SAFE_X = 0x3999dc, DISP_SAFE_Y = 0x3999e0;  // s32 title-safe margins
constexpr u32 DISP_FRONT_FORMAT = 0x3999ac;  // s32 Surface format of the displayed surface
constexpr u32 DISP_ASPECT_MODE = 0x3999e8;   // s32
constexpr u32 DISP_ASPECT_RATIO = 0x3999ec, DISP_ASPECT_SCALE = 0x3999f0;  // f32
constexpr u32 DISP_BAR_HEIGHT = 0x3999b0;    // s32 height of one letterbox bar
constexpr u32 DISP_CIRCUIT_BLEND = 0x3991d0;  // u8, initialised data of the executable

// The display Surfaces: shown, drawn into, depth.
constexpr u32 DISP_FRONT = 0x3ce200, DISP_BACK = 0x3ce280, DISP_DEPTH = 0x3ce300;

void disp_set_video_standard(GuestContext& c, u8 standard, u8 progressive, s32 aspect_mode);
void disp_set_progressive(GuestContext& c, u8 flag);
void disp_set_aspect_mode(GuestContext& c, s32 mode);
void disp_get_video_metrics(GuestContext& c, u32 left, u32 right, u32 top, u32 bottom);
void disp_get_picture_rect(GuestContext& c, u32 left, u32 right, u32 top, u32 bottom);
void disp_get_center_margin(GuestContext& c, u32 x, u32 y);
u32 disp_get_circuit_blend(GuestContext& c);

// ---- the Surface record (128-byte header; three plane words follow for formats 12-15) ----

constexpr u32 SURFACE_MAGIC0 = 0, SURFACE_MAGIC1 = 1, SURFACE_VERSION = 2,
              SURFACE_IMAGE_BYTES = 4, SURFACE_WIDTH = 8, SURFACE_HEIGHT = 10,
              SURFACE_FORMAT = 12, SURFACE_WORD_16 = 16, SURFACE_WORD_20 = 20,
              SURFACE_WORD_24 = 24, SURFACE_LEVEL_COUNT = 28, SURFACE_PALETTE_COUNT = 29,
              SURFACE_BYTE_30 = 30, SURFACE_LEVEL_DATA = 32, SURFACE_LEVEL_GS_ADDR = 60,
              SURFACE_STORED_FORMAT = 88, SURFACE_PALETTE_GS_ADDR = 92,
              SURFACE_PALETTE_DATA = 96, SURFACE_WORD_100 = 100, SURFACE_LEVEL_TBW = 104,
              SURFACE_PLANES = 128;
constexpr u32 SURFACE_HEADER_BYTES = 128, SURFACE_PLANE_COUNT = 3;
constexpr u8 SURFACE_MAGIC0_VALUE = 0x70, SURFACE_MAGIC1_VALUE = 0x62;  // 'p', 'b'
constexpr u16 SURFACE_VERSION_VALUE = 5;
constexpr u32 SURFACE_NOT_RESIDENT = 0xffffffff;  // a GS address word of an absent image

// Format indices the code tells apart.
constexpr s32 SURFACE_FMT_RGBA32 = 0, SURFACE_FMT_IDX8 = 4, SURFACE_FMT_IDX4 = 6,
              SURFACE_FMT_IDX8_PAL256 = 10, SURFACE_FMT_PLANAR_FIRST = 12,
              SURFACE_FMT_PLANAR_LAST = 15;
// A format whose image already lives in GS memory: nothing to upload.
constexpr s32 SURFACE_FMT_IN_GS = 11;
inline bool surface_format_is_planar(s32 format) {
  return format >= SURFACE_FMT_PLANAR_FIRST && format <= SURFACE_FMT_PLANAR_LAST;
}

// Per-format tables of the executable: GS pixel storage mode (u8), bytes per texel (f32),
// bytes per texel of the index data of indexed formats (f32: 1.0 8-bit, 0.5 4-bit).
constexpr u32 SURFACE_PSM_TABLE = 0x35d070, SURFACE_TEXEL_BYTES_TABLE = 0x35d080,
              SURFACE_INDEX_BYTES_TABLE = 0x35d0c0;
inline u8 surface_format_psm(s32 format) { return mem_load8(SURFACE_PSM_TABLE + u32(format)); }
// The formats the tables hold.
constexpr u32 SURFACE_FORMATS = 16;

// An animated Surface's words: how many images (frames) it stores one after another, and the one
// its texture uses take, which the animation steps.
constexpr u32 SURFACE_FRAME_COUNT = SURFACE_WORD_100, SURFACE_FRAME = 111;

// A stored Surface's levels as its upload sends them. Level 0 has the record's size, or, for the
// 32-bit view of an indexed image (a stored format not its own), half its width and half (8-bit)
// or a quarter (4-bit) of its height; each next level is half as wide and high. A level's bytes
// are its texels times the stored format's bytes per texel, counted in single precision; the
// stored images of a level lie `stride` apart, each of formats 4 and 6 followed by its palette.
struct SurfaceLevels {
  explicit SurfaceLevels(u32 s);
  u32 bytes() const;
  u32 stride(u32 bytes) const;
  void next() { w >>= 1, h >>= 1; }

  s32 format, stored;
  bool same;
  f32 texel_bytes, index_bytes;
  u32 w, h;
};

// The record's limits: its level words hold seven levels, as many as the GS takes. Three-plane
// images whose planes are three-plane images again: the game's data nests one level; the layout
// follows a deeper chain (only damaged data makes one) this many levels down, not without end on
// the host stack.
constexpr u32 SURFACE_MAX_LEVELS = 7, SURFACE_PLANE_NESTING = 4;

// The check of the Surfaces a preparation lays out, made before any of them is: each Surface
// and its planes (as deep as the layout follows them) lie in [lo, hi), hold at most
// SURFACE_MAX_LEVELS levels, a three-plane image is laid out once, and no two writes (the
// layouts', the caller's) meet, nor does a write meet a field a layout reads or the bytes the
// caller keeps: each Surface is then laid out as checked. With `forward` the Surfaces are a
// file's: a plane lies at or after its Surface, as a resource's offsets place it, and what
// texture uses read of each (surface_data_outside) lies in [lo, hi) too; without, a plane's
// offset wraps as the layout adds it.
class SurfaceCheck {
 public:
  SurfaceCheck(u64 lo, u64 hi, bool forward) : lo_(lo), hi_(hi), forward_(forward) {}
  // Bytes that no layout may write (the caller reads them afterwards).
  void keep(u64 at, u64 bytes);
  // Bytes that the caller writes, which no layout may write or read.
  void writes(u64 at, u64 bytes);
  // The Surface at s, which its layout will be given; false (why()) when it does not fit.
  bool add(u32 s);
  // After every add: no write meets another, a field a layout reads or a kept byte.
  bool settled();
  const char* why() const { return why_; }

 private:
  bool visit(u64 s, u32 depth);
  bool inside(u64 at, u64 bytes) const;
  u32 trusted(u64 at, u32 bytes);
  bool fail(const char* why) {
    if (why_ == nullptr) why_ = why;
    return false;
  }

  u64 lo_, hi_;
  bool forward_;
  const char* why_ = nullptr;
  std::vector<u64> seen_;
  std::vector<std::pair<u32, bool>> uploaded_;  // a file's Surfaces that uses upload; planes
  WriteCheck writes_;
};

// Why what texture uses read of the stored Surface at s, not laid out yet, would not lie in
// [lo, hi) once it is: its palettes and each level of every image they may ask for (its frames),
// where its layout puts them, and the format tables' rows; nullptr where it all does. A
// three-plane image's own data is its planes' (but a `plane`, which its image's use uploads, is
// read as a plain image whatever its format), and an image that lives only in GS memory has none.
const char* surface_data_outside(u32 s, u64 lo, u64 hi, bool plane = false);

void surface_init(GuestContext& c, u32 s, u32 levels, u32 width, u32 height, s32 format);
// Lays a stored Surface out, or refuses it with one line and writes nothing when its layout
// would not lie in its bytes (the bytes its pack read for the resource that holds it, else its
// memory region; see SurfaceCheck).
void surface_layout(GuestContext& c, u32 s);
// The same; whether the Surface was laid out.
bool surface_layout_checked(GuestContext& c, u32 s);
// Why surface_layout would refuse the Surface at s as it is now, or nullptr; nothing written.
const char* surface_layout_refusal(u32 s);
u32 surface_data_ptr(GuestContext& c, u32 s, s32 n);
void surface_init_clut(GuestContext& c, u32 s, u32 colours, s32 format, u32 palette);
// The same palette reorder as the render core's; one body serves both entries.
void render_clut_swizzle(GuestContext& c, u32 dst, u32 src);
inline void surface_swizzle_clut256(GuestContext& c, u32 dst, u32 src) {
  render_clut_swizzle(c, dst, src);
}

// ---- frame cycle, display Surfaces and GS display mode ----

// Engine words the frame cycle reads and writes.
constexpr u32 VBLANK_FLAG = 0x399b2c;       // u8: set by the vertical-blank handler
constexpr u32 VBLANK_TWO_MODE = 0x399b30;   // u8: start queued frames every second blank
constexpr u32 RENDER_PASS_INDEX = 0x399c58; // s32: pass of the draw-type processing, else 0
constexpr u32 DISP_SHOWN_INDEX = 0x3999a4;  // s32: display Surface last shown

void disp_frame_begin(GuestContext& c);
void disp_frame_end(GuestContext& c);
void disp_present(GuestContext& c);
void disp_clear_surface(GuestContext& c, u32 red, u32 green, u32 blue, u32 depth);
void disp_wait_packets(GuestContext& c);
void disp_wait_vblank(GuestContext& c);
void disp_set_two_vblank_mode(GuestContext& c, u32 flag);

void disp_init_surfaces(GuestContext& c);
void disp_reset_display(GuestContext& c);
void disp_blank(GuestContext& c);
void disp_mode_apply(GuestContext& c);
void disp_show_surface(GuestContext& c, s32 index);
void disp_set_display_regs(GuestContext& c, u32 surface);

// ---- 2D drawing ----

// Module-wide 2D settings, read by each 2D set-up.
constexpr u32 DRAW2D_CLIP_X0 = 0x3999fc, DRAW2D_CLIP_Y0 = 0x399a00, DRAW2D_CLIP_X1 = 0x399a04,
              DRAW2D_CLIP_Y1 = 0x399a08;            // s32, inclusive
constexpr u32 DRAW2D_ALPHA_TEST_FLAG = 0x399a0c;    // u8: bit 0 becomes ATE
constexpr u32 DRAW2D_ALPHA_METHOD = 0x399a10;       // u32: ATST
constexpr u32 DRAW2D_ALPHA_REF = 0x399a14;          // u32: its low byte is AREF
constexpr u32 DRAW2D_BLEND_OFF = 0x399a18;          // u8: non-zero switches 2D blending off
constexpr u32 DRAW2D_QUAD_CURSOR = 0x399a1c;        // write position of the image quad

// Draw2dVertex (12 bytes): screen pixel position, texel position, colour bytes as sent.
constexpr u32 D2V_X = 0, D2V_Y = 2, D2V_U = 4, D2V_V = 6, D2V_COLOUR = 8;
constexpr u32 D2V_BYTES = 12;
// Draw2dVertexF (16 bytes): float position, colour bytes, texel position.
constexpr u32 D2F_X = 0, D2F_Y = 4, D2F_COLOUR = 8, D2F_U = 12, D2F_V = 14;
constexpr u32 D2F_BYTES = 16;
// The Surface an image holder draws, and the image's size query in its class's table (a1, a2:
// addresses of the s32 width and height).
constexpr u32 IMAGE_HOLDER_SURFACE = 20, IMAGE_HOLDER_OP_SIZE = 20;
// The Surface of an image holder that is a keyed directory entry's value: the first object made
// for its image's key, whatever class took it. It names one only when it is an object the
// directory made of the data class (res_holder_of), and its word only where a pack resource of
// that class starts (RES_CLASS_SURFACE, by the record of its bytes) that holds a Surface's header
// and that its class laid out; a save object's size, a font made on the heap, a world object's
// name or another class's file names none, and acquiring that "texture" would write GS addresses
// there (through a three-plane image's plane words, wherever they point). 0 for any other holder
// or word (one "[image]" line, unless `say` is false: a taker that steps the image without drawing
// it leaves the line to its draw), for a word of 0 and for no holder. The records the run-time or
// the text module builds reach only the generic 2D routines, which read IMAGE_HOLDER_SURFACE as it
// is.
u32 keyed_image_surface(u32 holder, bool say = true);
// The size of the image of such a holder into the words at `width_out` and `height_out`, by its
// class's size query: asked only where the holder names a Surface its class laid out
// (keyed_image_surface, quietly: the image's draw says why), as the operation is the data class's;
// any other holder's image has no size (0 x 0), and its table is not called.
void keyed_image_size(GuestContext& c, u32 holder, u32 width_out, u32 height_out);

void draw2d_sprites(GuestContext& c, u32 first, u32 second, u32 texture);
void draw2d_sprite_packet(GuestContext& c, u32 first, u32 second);
void draw2d_quad(GuestContext& c, u32 v1, u32 v2, u32 v3, u32 v4, u32 texture);
void disp_clip_reset(GuestContext& c);
void draw2d_reset_clip(GuestContext& c);
void draw2d_set_clip(GuestContext& c, s32 x0, s32 y0, s32 x1, s32 y1);
void draw2d_set_blend(GuestContext& c, u32 off);
u32 draw2d_get_blend(GuestContext& c);
void draw2d_set_alpha_test(GuestContext& c, u32 on);
void draw2d_set_alpha_method(GuestContext& c, u32 method);
void draw2d_set_alpha_ref(GuestContext& c, u32 ref);

// Colours are the address of four bytes red, green, blue, alpha (0..255).
void draw2d_fill_rect(GuestContext& c, s32 x, s32 y, s32 width, s32 height, u32 colour);
void draw2d_fill_rect_vgrad(GuestContext& c, s32 x, s32 y, s32 width, s32 height, u32 top,
                            u32 bottom);
void draw2d_fill_rect_hgrad(GuestContext& c, s32 x, s32 y, s32 width, s32 height, u32 left,
                            u32 right);
void draw2d_line(GuestContext& c, s32 x0, s32 y0, s32 x1, s32 y1, u32 colour);
void draw2d_line_gradient(GuestContext& c, s32 x0, s32 y0, s32 x1, s32 y1, u32 start, u32 end);

void draw2d_surface_rect(GuestContext& c, u32 surface, u32 first, u32 second);
void draw2d_image_rect(GuestContext& c, u32 holder, u32 first, u32 second);
void draw2d_image_at(GuestContext& c, u32 holder, s32 x, s32 y, u32 colour);
void draw2d_batch_begin(GuestContext& c, u32 holder);
void draw2d_batch_rect(GuestContext& c, u32 first, u32 second);
void draw2d_batch_end(GuestContext& c);

void draw2d_sprite_record(GuestContext& c, u32 holder, u32 first, u32 second);
void draw2d_sprites_f(GuestContext& c, u32 first, u32 second, u32 texture);
void draw2d_image_quad(GuestContext& c, u32 holder, u32 vertices);

// ---- copy passes ----

void draw2d_copy_strips(GuestContext& c, u32 src, u32 dst, u32 frame_mask, s32 width,
                        s32 height, u32 raw, u32 filter);
void draw2d_copy_rect_strips(GuestContext& c, u32 src, u32 dst, s32 x, s32 y, s32 width,
                             s32 height);
void draw2d_stretch_copy(GuestContext& c, u32 dst, u32 src, u32 filter);
// ---- full-area pass frame and the three-plane texture passes ----

// The plane Surfaces of a three-plane image: A gives the colour, B the colour blended in by the
// mask, C the mask.
constexpr u32 SURFACE_PLANE_A = SURFACE_PLANES, SURFACE_PLANE_B = SURFACE_PLANES + 4,
              SURFACE_PLANE_C = SURFACE_PLANES + 8;

// The frame of every full-area pass: both states pushed and the defaults loaded; at the end both
// popped and emitted again (render state first), so the GS is left in the caller's state.
void pass_frame_begin(GuestContext& c);
void pass_frame_end(GuestContext& c);
// Smallest k with 2^k >= n (0 for 0 and 1): TW and TH of a size.
u32 pass_log2_ceil(u32 n);
// FRAME_1 of a Surface bound inline: FBP, FBW (width / 64), PSM, FBMSK.
u64 pass_frame_value(u32 s, u32 psm, u32 frame_mask);
// TEX0_1 of a Surface bound inline: TBP0, TBW, PSM, TW, TH of `height`, TCC 1, DECAL, no
// palette.
u64 pass_tex0_value(u32 s, u32 psm, u32 height);
constexpr u64 PASS_TEX1_BILINEAR = 0x60;  // MMAG and MMIN linear
constexpr u32 PASS_FAR_Z = 0xffffffff;

// Three-plane texture passes.
void draw2d_scaled_copy_columns(GuestContext& c, u32 dst, u32 src, u32 frame_mask, u32 filter);
void draw2d_split_palette_copy(GuestContext& c, u32 dst, u32 src, u32 frame_mask, u32 filter);
void draw2d_blend_by_dest_alpha(GuestContext& c, u32 dst, u32 src, u32 frame_mask);

// ---- texel samplers, fill, invert, palette remap, byte move and alpha mask passes ----

// Position tables of the executable for indexed images in the 32-bit stored layout.
constexpr u32 SURFACE_IDX8_POSITIONS = 0x373f60;  // s16[8192]
constexpr u32 SURFACE_IDX4_POSITIONS = 0x377f60;  // u16[128 * 128]

// Colour at normalised (u, v), red in the lowest byte; the caller picks by format.
u32 surface_sample_idx8(GuestContext& c, u32 s, f32 u, f32 v);
u32 surface_sample_idx4(GuestContext& c, u32 s, f32 u, f32 v);
u32 surface_sample_rgb24(GuestContext& c, u32 s, f32 u, f32 v);
u32 surface_sample_rgba32(GuestContext& c, u32 s, f32 u, f32 v);
void surface_remap_idx8(GuestContext& c, u32 s, u32 px, u32 py);

// Full-area passes (between frame begin and frame end).
void draw2d_fill_strips(GuestContext& c, u32 s, u32 frame_mask, u32 red, u32 green, u32 blue,
                        u32 alpha);
void draw2d_invert_strips(GuestContext& c, u32 s);
// The palette Surface of the remap pass and the executable's 256 colours it is built from.
constexpr u32 PALETTE_REMAP_SURFACE = 0x3d3f00, PALETTE_REMAP_COLOURS = 0x35cc70;
void draw2d_palette_remap_pass(GuestContext& c, u32 target, u32 source, u32 frame_mask);
void draw2d_sprite_grid_pass(GuestContext& c, u32 dest, u32 source, u32 flag);
void draw2d_alpha_from_texture(GuestContext& c, u32 source, u32 mask, u32 alpha);
void draw2d_modulate_by_alpha(GuestContext& c, u32 target, u32 mask);
void draw2d_scale_where_alpha(GuestContext& c, u32 target, u32 texture, u32 factor,
                              u32 frame_mask);

}  // namespace guest
