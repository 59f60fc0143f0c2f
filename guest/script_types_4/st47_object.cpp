// ScriptType47, the map overlay: construction, the screen layout, the image loading and the
// enable, disable and teardown overrides. The sprites join the tick list when their images are
// loaded and stay there for the object's life; the bar joins it while the object is enabled.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st47.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "guest/world/world.h"

namespace guest {
namespace st47_object_detail {

using state_classes_2::SIMG_CENTRED;
using state_classes_2::SIMG_HEIGHT;
using state_classes_2::SIMG_IMAGE;
using state_classes_2::SIMG_SCALE;
using state_classes_2::SIMG_VISIBLE;
using state_classes_2::SIMG_WIDTH;

const f32 ST47O_TOP = f32_from_bits(0x44894666);    // 1098.2
const f32 ST47O_LEFT = f32_from_bits(0xc4845ccd);   // -1058.9
const f32 ST47O_SPAN = f32_from_bits(0x451474cd);   // 2375.3
const f32 ST47O_MAP_GROWTH = f32_from_bits(0x3f870a3d);  // 1.055
const f32 ST47O_ANCHOR_X = f32_from_bits(0x3f0ccccd);    // 0.55 of the map's width
const f32 ST47O_ANCHOR_Y = f32_from_bits(0x3ee66666);    // 0.45 of its height
constexpr f32 ST47O_SCREEN_WIDTH = 640.0f, ST47O_BAR_SHARE = 0.75f, ST47O_BAR_DX = 25.0f,
              ST47O_BAR_DY = 20.0f, ST47O_BAR_FLASH_HIGH = 0.25f;

// The safe screen area (left, right, top, bottom).
struct St47Metrics {
  s32 left, right, top, bottom;
};
St47Metrics st47_metrics(GuestContext& c) {
  GuestFrame frame(c, 16);
  disp_get_video_metrics(c, frame.at(0), frame.at(4), frame.at(8), frame.at(12));
  return {s32(mem_load32(frame.at(0))), s32(mem_load32(frame.at(4))),
          s32(mem_load32(frame.at(8))), s32(mem_load32(frame.at(12)))};
}

// The sprite's height and width from an image's size; an image the table did not hold is not
// asked (the sprite keeps the size it had).
bool st47_image_size(GuestContext& c, u32 image, s32& w, s32& h) {
  if (image == 0) return false;
  state_classes_1::hud_image_size(c, image, w, h);
  return true;
}
void st47_size_sprite(u32 sprite, s32 w, s32 h) {
  mem_storef(sprite + SIMG_HEIGHT, fpu_cvt_s(h));
  mem_storef(sprite + SIMG_WIDTH, fpu_cvt_s(w));
}
void st47_show_sprite(u32 sprite, u32 image, u8 visible, u8 centred) {
  mem_store32(sprite + SIMG_IMAGE, image);
  mem_store8(sprite + SIMG_VISIBLE, visible);
  mem_store8(sprite + SIMG_CENTRED, centred);
}

void st47_call_layout(GuestContext& c, u32 object) {
  obj_vcall<void>(c, object, ST47_SLOT_LAYOUT);
}

}  // namespace st47_object_detail

using namespace st47_object_detail;

u32 st47_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST47_VTABLE);
  simg_construct(c, object + ST47_MAP);
  simg_construct(c, object + ST47_CENTRE);
  for (u32 i = 0; i < ST47_SLOTS; ++i) simg_construct(c, st47_marker(object, i));
  for (u32 i = 0; i < ST47_SLOTS; ++i) simg_construct(c, st47_warning(object, i));
  hud_gauge_init(c, object + ST47_BAR);
  for (u32 f = ST47_ELEMENT; f <= ST47_STAGES + 4 * (ST47_SLOTS - 1); f += 4)
    mem_store32(object + f, 0);
  for (u32 f : {ST47_SHOWN, ST47_LOADED, ST47_ENABLED}) mem_store8(object + f, 0);
  mem_store32(object + ST47_BAR_SOURCE, 0);
  mem_store32(object + ST47_BAR_IMAGE_A, 0);
  // The map covers the same span of the world in x and y.
  mem_storef(object + ST47_MAP_TOP, ST47O_TOP);
  mem_storef(object + ST47_MAP_BOTTOM, fpu_sub(ST47O_TOP, ST47O_SPAN));
  mem_storef(object + ST47_MAP_LEFT, ST47O_LEFT);
  mem_storef(object + ST47_MAP_RIGHT, fpu_add(ST47O_LEFT, ST47O_SPAN));
  mem_storef(object + ST47_PULSE, 1.0f);
  mem_storef(object + ST47_PULSE_RATE, 1.0f);
  st47_call_layout(c, object);
  return object;
}
GUEST_FUNCTION(st47_ctor, 0x2bddc0)

// Loading again reloads the images and sizes; the sprites already listed stay listed once.
void st47_load_images(GuestContext& c, u32 object) {
  const u32 entry = game_keytable_find(c, ST47_KEY_SLOT, ST47_KEY1, ST47_KEY2);
  if (entry == 0) return;
  mem_store8(object + ST47_LOADED, 1);
  const u8 shown = mem_load8(object + ST47_SHOWN);
  s32 w = 0, h = 0;

  const u32 centre_image = table16_find(c, entry, ST47_ID_CENTRE);
  mem_store32(object + ST47_CENTRE_IMAGE, centre_image);
  const u32 centre = object + ST47_CENTRE;
  st47_show_sprite(centre, centre_image, shown, 1);
  if (st47_image_size(c, centre_image, w, h)) st47_size_sprite(centre, w, h);
  ticklist_add(c, centre);

  mem_store32(object + ST47_MARKER_IMAGE, table16_find(c, entry, ST47_ID_MARKER));
  mem_store32(object + ST47_WARNING_IMAGE, table16_find(c, entry, ST47_ID_WARNING));
  // The target marker's size serves both markers of every slot.
  const bool sized = st47_image_size(c, mem_load32(object + ST47_MARKER_IMAGE), w, h);
  for (u32 i = 0; i < ST47_SLOTS; ++i) {
    const u32 marker = st47_marker(object, i), warning = st47_warning(object, i);
    st47_show_sprite(marker, mem_load32(object + ST47_MARKER_IMAGE), shown, 1);
    if (sized) st47_size_sprite(marker, w, h);
    ticklist_add(c, marker);
    st47_show_sprite(warning, mem_load32(object + ST47_WARNING_IMAGE), 0, 1);
    if (sized) st47_size_sprite(warning, w, h);
    ticklist_add(c, warning);
  }

  const u32 map_image = table16_find(c, entry, ST47_ID_MAP);
  mem_store32(object + ST47_MAP_IMAGE, map_image);
  const u32 map = object + ST47_MAP;
  st47_show_sprite(map, map_image, shown, 0);
  if (st47_image_size(c, map_image, w, h)) {
    mem_storef(object + ST47_MAP_WIDTH, fpu_mul(fpu_cvt_s(w), ST47O_MAP_GROWTH));
    mem_storef(object + ST47_MAP_HEIGHT, fpu_mul(fpu_cvt_s(h), ST47O_MAP_GROWTH));
    mem_storef(map + SIMG_HEIGHT, mem_loadf(object + ST47_MAP_HEIGHT));
    mem_storef(map + SIMG_WIDTH, mem_loadf(object + ST47_MAP_WIDTH));
  }
  ticklist_add(c, map);
  // The anchor follows the map's new size.
  st47_call_layout(c, object);

  mem_store32(object + ST47_BAR_IMAGE_A, table16_find(c, entry, ST47_ID_BAR_A));
  gauge_set_frame_image(c, object + ST47_BAR, mem_load32(object + ST47_BAR_IMAGE_A));
  mem_store32(object + ST47_BAR_IMAGE_B, table16_find(c, entry, ST47_ID_BAR_B));
  gauge_set_icon_image(c, object + ST47_BAR, mem_load32(object + ST47_BAR_IMAGE_B));
}
GUEST_FUNCTION(st47_load_images, 0x2bdf00)

// The anchor lies inside the lower right corner of the safe area by the map's unscaled size.
void st47_layout(GuestContext& c, u32 object) {
  const St47Metrics m = st47_metrics(c);
  const f32 scale = fpu_div(fpu_cvt_s(s32(u32(m.left) + u32(m.right))), ST47O_SCREEN_WIDTH);
  mem_storef(object + ST47_SCALE, scale);
  mem_storef(object + ST47_CENTRE + SIMG_SCALE, scale);
  mem_storef(object + ST47_MAP + SIMG_SCALE, scale);
  for (u32 i = 0; i < ST47_SLOTS; ++i) {
    mem_storef(st47_marker(object, i) + SIMG_SCALE, scale);
    mem_storef(st47_warning(object, i) + SIMG_SCALE, scale);
  }
  const u32 map = object + ST47_MAP;
  mem_storef(object + ST47_ANCHOR_X,
             fpu_sub(fpu_cvt_s(m.right), fpu_mul(ST47O_ANCHOR_X, mem_loadf(map + SIMG_WIDTH))));
  mem_storef(object + ST47_ANCHOR_Y,
             fpu_sub(fpu_cvt_s(m.bottom), fpu_mul(ST47O_ANCHOR_Y, mem_loadf(map + SIMG_HEIGHT))));
}
GUEST_FUNCTION(st47_layout, 0x2be140)

// The shown byte follows every call; the rest only a change of state. An exhausted pool leaves
// the object enabled without per-frame callbacks.
void st47_enable(GuestContext& c, u32 object) {
  mem_store8(object + ST47_SHOWN, 1);
  if (obj_op_is_enabled(c, object)) return;
  scriptable_enable(c, object);
  mem_store8(object + ST47_ENABLED, 1);
  const St47Metrics m = st47_metrics(c);
  const f32 bar_scale = fpu_div(
      fpu_mul(fpu_cvt_s(s32(u32(m.left) + u32(m.right))), ST47O_BAR_SHARE), ST47O_SCREEN_WIDTH);
  const u32 bar = object + ST47_BAR;
  gauge_set_visible(c, bar, 1);
  gauge_set_position(c, bar, fpu_add(fpu_cvt_s(m.left), ST47O_BAR_DX),
                     fpu_add(fpu_cvt_s(m.top), ST47O_BAR_DY));
  gauge_set_max(c, bar, 1.0f);
  gauge_set_blink_range(c, bar, 0.0f, ST47O_BAR_FLASH_HIGH);
  gauge_set_scale(c, bar, bar_scale);
  ticklist_add(c, bar);

  const u32 element = pool188_take(c, ST4_CALLBACK_POOL);
  mem_store32(object + ST47_ELEMENT, element);
  if (element == 0) return;
  for (const auto& k : ST47_CALLBACKS) obj_set_vec3_at(c, element, s32(k[0]), k[1]);
  pool188_attach(c, ST4_CALLBACK_POOL, element, object, 0);
}
GUEST_FUNCTION(st47_enable, 0x2be260)

void st47_disable(GuestContext& c, u32 object) {
  mem_store8(object + ST47_SHOWN, 0);
  if (!obj_op_is_enabled(c, object)) return;
  scriptable_disable(c, object);
  if (const u32 element = mem_load32(object + ST47_ELEMENT); element != 0) {
    pool188_detach(c, ST4_CALLBACK_POOL, element, 0);
    pool188_release(c, ST4_CALLBACK_POOL, element, 0);
    mem_store32(object + ST47_ELEMENT, 0);
  }
  mem_store8(object + ST47_ENABLED, 0);
  gauge_set_visible(c, object + ST47_BAR, 0);
  ticklist_remove(c, object + ST47_BAR);
}
GUEST_FUNCTION(st47_disable, 0x2be410)

// The sprites stay in the tick list: the object's memory is never given back.
void st47_teardown(GuestContext& c, u32 object) {
  st4_pooled_teardown(c, object, ST47_ELEMENT);
}
GUEST_FUNCTION(st47_teardown, 0x2be4a0)

}  // namespace guest
