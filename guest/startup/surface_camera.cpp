// Small virtual methods of the main module: accessors of an object that refers to a Surface,
// a one-word setter, and the destructors of the cameras that the static initialisers build.
#include "guest/display/display.h"
#include "guest/oslib/oslib_io.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup_private.h"
#include "guest/system/system.h"

namespace guest {

using namespace startup;

namespace surface_camera_detail {

constexpr u32 HOLDER_SURFACE = 20, OBJ_WORD96 = 96;
// Surface fields.
constexpr u32 SURF_WIDTH = 8, SURF_HEIGHT = 10, SURF_FORMAT = 12, SURF_ENTRY_COUNT = 100,
              SURF_ENTRIES = 104;
constexpr u32 ENTRY_BYTES = 32, ENTRY_TYPE = 0, ENTRY_COUNT = 8;
constexpr u32 FORMAT_4 = 4;
constexpr u32 ENTRIES_LOOP_HEAD = 0x127f20;
// The viewport word that a camera's destructor clears, in a camera and in the holder.
constexpr u32 CAMERA_VIEWPORT_WORD = 1894, HOLDER_CAMERA = 64;

u32 destroy_camera_part(GuestContext& c, u32 object, s16 flags, u32 offset) {
  if (object == 0) return 0;
  mem_store16(object + offset, 0);
  if (flags > 0) operator_delete(c, object);
  return object;
}

}  // namespace surface_camera_detail

using namespace surface_camera_detail;

// A holder without a Surface has none to lay out; one whose Surface does not lie in its bytes
// drops it, and is then one without. A pack resource's Surface is laid out once however many
// holders its file has (another id of the same file): the run-time keeps that it laid it out, or
// refused it, and a later holder takes it as it is, or drops it too (a three-plane image laid out
// again would move its planes twice). Its takers take only a Surface so laid out.
u32 game_surfref_layout(GuestContext& c, u32 holder) {
  const u32 s = mem_load32(holder + HOLDER_SURFACE);
  if (shared_return_1(c) == 0) return 0;
  if (s == 0 || res_laid_out(s)) return 1;
  const bool resource = res_bytes_starts(s);
  if (resource && res_refused_for_another_id(s, holder, "Surface")) {
    mem_store32(holder + HOLDER_SURFACE, 0);
    return 1;
  }
  if (!surface_layout_checked(c, s)) {
    mem_store32(holder + HOLDER_SURFACE, 0);
    if (resource) res_refused_mark(s);
    return 1;
  }
  if (resource) res_laid_out_mark(s);
  return 1;
}
GUEST_FUNCTION(game_surfref_layout, 0x127e00)

u32 game_surfref_is_format4(GuestContext&, u32 holder) {
  const u32 s = mem_load32(holder + HOLDER_SURFACE);
  if (s == 0) return 0;
  return mem_load32(s + SURF_FORMAT) == FORMAT_4 ? 1 : 0;
}
GUEST_FUNCTION(game_surfref_is_format4, 0x127e50)

u32 game_surfref_get_size(GuestContext&, u32 holder, u32 width_out, u32 height_out) {
  const u32 s = mem_load32(holder + HOLDER_SURFACE);
  if (s == 0) return 0;
  mem_store32(width_out, mem_load16(s + SURF_WIDTH));
  mem_store32(height_out, mem_load16(s + SURF_HEIGHT));
  return 1;
}
GUEST_FUNCTION(game_surfref_get_size, 0x127e70)

void game_set_word96(GuestContext&, u32 object, u32 value) {
  mem_store32(object + OBJ_WORD96, value);
}
GUEST_FUNCTION(game_set_word96, 0x127ee0, 0x2e5af0)

// The surface pointer is not tested: callers ask only holders that have one.
u32 game_surfref_get_dim(GuestContext&, u32 holder, u32 axis) {
  const u32 s = mem_load32(holder + HOLDER_SURFACE);
  if (axis == 1) return mem_load16(s + SURF_HEIGHT);
  if (axis == 0) return mem_load16(s + SURF_WIDTH);
  return 0;
}
GUEST_FUNCTION(game_surfref_get_dim, 0x127ef0)

u32 game_surfref_has_entries(GuestContext& c, u32 holder) {
  const u32 s = mem_load32(holder + HOLDER_SURFACE);
  s32 sum = 0;
  for (s32 i = 0; i < s32(mem_load32(s + SURF_ENTRY_COUNT));
       ++i, guest_back_edge(c, ENTRIES_LOOP_HEAD)) {
    const u32 e = mem_load32(s + SURF_ENTRIES) + ENTRY_BYTES * u32(i);
    if (mem_load16(e + ENTRY_TYPE) == 1) sum += mem_load16(e + ENTRY_COUNT);
  }
  return sum > 0 ? 1 : 0;
}
GUEST_FUNCTION(game_surfref_has_entries, 0x127f20)

u32 game_camera_dtor(GuestContext& c, u32 camera, s16 flags) {
  return destroy_camera_part(c, camera, flags, CAMERA_VIEWPORT_WORD);
}
GUEST_FUNCTION(game_camera_dtor, 0x127f70)

u32 game_camera_holder_dtor(GuestContext& c, u32 holder, s16 flags) {
  return destroy_camera_part(c, holder, flags, HOLDER_CAMERA + CAMERA_VIEWPORT_WORD);
}
GUEST_FUNCTION(game_camera_holder_dtor, 0x127fd0)

}  // namespace guest
