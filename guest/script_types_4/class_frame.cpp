// The frame every class of the group shares: the pooled enable, disable and teardown steps. A class's own copies of the binding's member setter and invoker are entries of the
// shared bodies in guest/script.
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/world/world.h"

namespace guest {

bool st4_is_enabled(GuestContext& c, u32 object) {
  return obj_vcall<u32>(c, object, ST4_SLOT_IS_ENABLED) != 0;
}

void st4_pooled_enable(GuestContext& c, u32 object, u32 pool_word, const St4Callback* callbacks,
                       u32 count) {
  if (st4_is_enabled(c, object)) return;
  scriptable_enable(c, object);
  const u32 element = pool188_take(c, ST4_CALLBACK_POOL);
  mem_store32(object + pool_word, element);
  if (element == 0) return;
  for (u32 i = 0; i < count; ++i)
    obj_set_vec3_at(c, element, s32(callbacks[i].phase), callbacks[i].member);
  pool188_attach(c, ST4_CALLBACK_POOL, element, object, 0);
}

void st4_pooled_disable(GuestContext& c, u32 object, u32 pool_word) {
  if (!st4_is_enabled(c, object)) return;
  scriptable_disable(c, object);
  const u32 element = mem_load32(object + pool_word);
  if (element == 0) return;
  pool188_detach(c, ST4_CALLBACK_POOL, element, 0);
  pool188_release(c, ST4_CALLBACK_POOL, element, 0);
  mem_store32(object + pool_word, 0);
}

void st4_pooled_teardown(GuestContext& c, u32 object, u32 pool_word) {
  obj_destroy_lists(c, object);
  const u32 element = mem_load32(object + pool_word);
  if (element == 0) return;
  pool188_release(c, ST4_CALLBACK_POOL, element, 0);
  mem_store32(object + pool_word, 0);
}

}  // namespace guest
