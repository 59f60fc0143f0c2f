// The global object list: every native object that enters the game is linked at its head (and
// hears of it through its own operation, when its class's table holds one), and unlinked when it
// leaves. Also the script native
// that starts a timed task on an object.
#include "guest/front_end/screen_effects.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/startup/level_private.h"

namespace guest {

using namespace startup;

namespace object_list_detail {

constexpr u32 FIND_HEAD = 0x1a2470;
constexpr u32 TASK_RECORD_BYTES = 64;

}  // namespace object_list_detail

// The objects keep their old link words until they are linked again.
void game_objlist_clear(GuestContext&) { mem_store32(G_OBJLIST_HEAD, 0); }
GUEST_FUNCTION(game_objlist_clear, 0x1a23a0, 0x38f590)

u32 game_objlist_link(GuestContext& c, u32 object) {
  const u32 head = mem_load32(G_OBJLIST_HEAD);
  mem_store32(object + OBJ_NEXT, head);
  mem_store32(object + OBJ_PREV, 0);
  if (head != 0) mem_store32(head + OBJ_PREV, object);
  mem_store32(G_OBJLIST_HEAD, object);
  return obj_vcall<u32>(c, object, OBJ_ENTERED);
}
GUEST_FUNCTION(game_objlist_link, 0x1a23b0)

// The object must be in the list: nothing tests it.
void game_objlist_unlink(GuestContext& c, u32 object) {
  const u32 next = mem_load32(object + OBJ_NEXT), prev = mem_load32(object + OBJ_PREV);
  if (mem_load32(G_OBJLIST_HEAD) == object) mem_store32(G_OBJLIST_HEAD, next);
  if (prev != 0) mem_store32(prev + OBJ_NEXT, next);
  if (next != 0) mem_store32(next + OBJ_PREV, prev);
  mem_store32(object + OBJ_PREV, 0);
  mem_store32(object + OBJ_NEXT, 0);
  obj_vcall<void>(c, object, OBJ_LEAVING);
  obj_vcall<void>(c, object, OBJ_NOTIFY, 0u);
}
GUEST_FUNCTION(game_objlist_unlink, 0x1a23e0)

u32 game_objlist_find(GuestContext& c, u32 key) {
  for (u32 o = mem_load32(G_OBJLIST_HEAD); o != 0; o = mem_load32(o + OBJ_NEXT)) {
    if (mem_load32(o + OBJ_KEY) == key) return o;
    guest_back_edge(c, object_list_detail::FIND_HEAD);
  }
  return 0;
}
GUEST_FUNCTION(game_objlist_find, 0x1a2470)

// Script native (object, a, b): a task on the object, built from the native object of the
// object's script instance and the two floats.
void game_nat_task_start(GuestContext& c) {
  GuestFrame frame(c, 16);
  const u32 object_word = frame.at(0), a_word = frame.at(4), b_word = frame.at(8);
  script_pop_native_object(c, object_word);
  script_pop_float(c, a_word);
  script_pop_float(c, b_word);
  const u32 object = mem_load32(object_word);
  if (object == 0 ||
      !rec_task_owner_usable(object, "game_nat_task_start", OBJ_SCRIPT_INSTANCE + SINST_NATIVE))
    return;
  const u32 task = rec_task_alloc(c, object_list_detail::TASK_RECORD_BYTES);
  if (task == 0) return;
  const u32 owner = mem_load32(object + OBJ_SCRIPT_INSTANCE + SINST_NATIVE);
  // The task builder answers the record it was given, or nothing: the record itself is attached.
  shake_task_init(c, task, owner, mem_loadf(a_word), mem_loadf(b_word));
  rec_task_attach(c, task, object);
}
GUEST_FUNCTION(game_nat_task_start, 0x1a24b0)

}  // namespace guest
