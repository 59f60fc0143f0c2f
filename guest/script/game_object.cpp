// The base of every scene object: construction with a serial id, the transform setters (through
// the transform helper when the object has one, else its own set-matrix operation), the two
// helper records from the helper pool that attach objects in the transform hierarchy, the
// component and task lists, teardown, the object's name, and the generic routines that move
// component records between a component manager's chains and an object's component list.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script_internal.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"

namespace guest {

namespace game_object_detail {

// Scene objects, helpers and component records live here as guest memory addresses, with every
// field reached through mem_load and mem_store at an offset. A position, rotation or matrix change
// is built as a full 4x4 matrix and leaves through apply_matrix, while attachment passes a
// parent's node to the object's transform helper. A component record sits on two lists at once,
// its manager's chain and its object's component list, so the immediate attach and unlink routines
// update both. Deferred requests wait on separate manager lists until obj_lists_call_detach
// replays them through the manager's table. Teardown detaches records while their owner words are
// still set.
constexpr u32 LINKED_MESSAGE_VTABLE = 0x395450;  // the two-word property message

// Works in whole words, so the byte count should be a multiple of 4: 12 clears offsets 0, 4 and 8.
inline void zero_words(u32 at, u32 bytes) {
  for (u32 i = 0; i < bytes; i += 4) mem_store32(at + i, 0);
}

inline void copy_words(u32 to, u32 from, u32 bytes) {
  for (u32 i = 0; i < bytes; i += 4) mem_store32(to + i, mem_load32(from + i));
}

// x, y, z of row 3 (the translation) from a vector; row 3's w stays.
inline void set_translation(u32 matrix, u32 xyz) { copy_words(matrix + 48, xyz, 12); }

// The one way a transform reaches the object: its transform helper, else its own operation.
void apply_matrix(GuestContext& c, u32 object, u32 matrix) {
  // The helper takes precedence even when the object has a set-matrix operation of its own.
  // Neither path stores to GOBJ_MATRIX here; the receiver is handed only the address of the
  // matrix, which for most callers is in a temporary frame.
  const u32 helper = mem_load32(object + GOBJ_XFORM_HELPER);
  if (helper != 0) {
    cxx_vcall(c, helper, HELPER_SLOT_SET_MATRIX, matrix);
    return;
  }
  // An object of no table or of no set-matrix operation takes no transform, one line.
  const u32 table = mem_load32(object + GOBJ_VTABLE);
  const u32 op = table != 0 ? mem_load32(table + GOBJ_SLOT_SET_MATRIX) : 0;
  if (op == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[object] %08x (table %08x) has no set-matrix operation: not moved\n", object,
                 table);
    return;
  }
  obj_vcall<void>(c, object, GOBJ_SLOT_SET_MATRIX, matrix);
}

// The pool is set up on first use, and the ready byte is written after the initialisation. Both
// obj_ensure_helpers and obj_release_helpers come through here, so neither depends on the other
// having run first.
void ensure_pool(GuestContext& c) {
  if (mem_load8(HELPER_POOL_READY) == 0) {
    objhelper_pool_init(c, HELPER_POOL);
    mem_store8(HELPER_POOL_READY, 1);
  }
}

// The node through which other objects attach to `object`: word +4 of its link helper (no
// node while the helper pool gave the object no link helper).
inline u32 attach_node_of(u32 object) {
  const u32 link = mem_load32(object + GOBJ_LINK_HELPER);
  return link == 0 ? 0 : mem_load32(link + LINK_HELPER_NODE);
}

// Unlinks `node` from the list whose head word is at `head` (nodes linked through +0); true
// when it was there.
bool unlink_component(GuestContext& c, u32 head, u32 node, u32 loop_head) {
  // `head` is the address of the head word, not the first node, so removing the first node
  // rewrites that word in place. With A, B, C and B to go, prev is A when B is found and A's next
  // becomes C. `loop_head` is the calling guest function's address, passed on to guest_back_edge.
  // A node that is not found is left unchanged, and CLINK_MANAGER is not touched in either case.
  u32 prev = 0;
  for (u32 n = mem_load32(head); n != 0; n = mem_load32(n + CLINK_NEXT)) {
    if (n == node) {
      mem_store32(prev == 0 ? head : prev + CLINK_NEXT, mem_load32(node + CLINK_NEXT));
      mem_store32(node + CLINK_NEXT, 0);
      mem_store32(node + CLINK_OWNER, 0);
      return true;
    }
    prev = n;
    guest_back_edge(c, loop_head);
  }
  return false;
}

// Detaches every node of a component list from its manager and forgets the list.
void destroy_components(GuestContext& c, u32 head) {
  for (u32 node = mem_load32(head); node != 0;) {
    const u32 next = mem_load32(node + CLINK_NEXT);  // the detach may unlink the node
    const u32 pool = mem_load32(node + CLINK_MANAGER);
    // The last argument 0 asks for an immediate detach. The owner word must still be set at this
    // point, because obj_link_unlink_wrap returns at once for a record with no owner; that is why
    // it is cleared after the call.
    if (pool != 0) cxx_vcall(c, pool, CMGR_SLOT_DETACH, node, 0u);
    mem_store32(node + CLINK_NEXT, 0);
    mem_store32(node + CLINK_OWNER, 0);
    node = next;
    guest_back_edge(c, 0x237430);
  }
  mem_store32(head, 0);
}

}  // namespace game_object_detail

using namespace game_object_detail;

bool obj_has_operation(u32 object, u32 slot, u32 table_field) {
  // The sum is widened to 64 bits before the range check. In 32 bits an object address such as
  // 0xfffffffc plus 4 would wrap to 0 and pass as inside RAM. A pointer that fails the check gives
  // table 0, which then fails the table check too, so neither load goes out of range.
  const u32 table = object >= NULL_PAGE_END && u64(object) + table_field + 4 <= RAM_SIZE
                        ? mem_load32(object + table_field)
                        : 0;
  const u32 op = table >= NULL_PAGE_END && u64(table) + slot + 4 <= RAM_SIZE
                     ? mem_load32(table + slot)
                     : 0;
  // A nonzero word is not enough: it must also be the address of a known guest function before a
  // caller may go through it.
  if (op != 0 && guest_function_exists(op)) return true;
  static host::DiagOnce lines(64);
  if (lines.take(table + slot))
    host::diag("[object] the table 0x%08x of the object at 0x%08x holds no operation at +%u: "
               "the call is left out\n", table, object, slot);
  return false;
}

void obj_constructor(GuestContext& c, u32 object) {
  for (u32 f : {0u, 4u, GOBJ_NAME, GOBJ_NAME_HASH}) mem_store32(object + f, 0);
  mem_store32(object + GOBJ_DESCRIPTOR, CLASS_ROOT);
  // The counter is raised before it is used, so a counter of 0 gives the first object serial 1,
  // and the counter holds the last serial handed out.
  const u32 serial = mem_load32(GOBJ_SERIAL_COUNTER) + 1;
  mem_store32(GOBJ_SERIAL_COUNTER, serial);
  mem_store32(object + GOBJ_SERIAL, serial);
  mem_store32(object + GOBJ_VTABLE, GOBJ_VTABLE_ADDR);
  mat4_identity(c, object + GOBJ_MATRIX);
  zero_words(object + GOBJ_POSITION, 32);
  mem_store8(object + GOBJ_ROTATION_LOCK, 0);
  zero_words(object + GOBJ_COMPONENTS, 12);
  mem_store8(object + GOBJ_OWN_TASKS, 0);
  // the GameObject part proper, over the root class's
  mem_store32(object + GOBJ_DESCRIPTOR, CLASS_GAME_OBJECT);
  mat4_identity(c, object + GOBJ_MATRIX);
  zero_words(object + GOBJ_POSITION, 32);
  mem_store8(object + GOBJ_ROTATION_LOCK, 0);
  mem_store32(object + GOBJ_PROPERTY, 0);
  mem_store32(object + GOBJ_WORD28, 0xffffffff);
  mem_store32(object + GOBJ_WORLD_HANDLE, 0xffffffff);
  // Zero is what obj_ensure_helpers takes as not yet allocated, so both helper words must be
  // cleared before any attach or transform call on the object.
  mem_store32(object + GOBJ_XFORM_HELPER, 0);
  mem_store32(object + GOBJ_LINK_HELPER, 0);
}
GUEST_FUNCTION(obj_constructor, 0x236f60)

// ---- transform ----

void obj_set_position(GuestContext& c, u32 object, u32 position) {
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  // Starting from a copy of the current matrix keeps the rotation rows and row 3's w; only x, y
  // and z of the translation are replaced.
  copy_words(m, object + GOBJ_MATRIX, 64);
  // Clearing the low four bits rounds the address down to a 16-byte boundary: a vector passed at
  // an address ending in 0x18 is read from the one ending in 0x10.
  set_translation(m, position & ~15u);  // a quadword load
  apply_matrix(c, object, m);
}
GUEST_FUNCTION(obj_set_position, 0x237110)

void obj_set_rotation(GuestContext& c, u32 object, u32 angles) {
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  // The matrix is built afresh from three consecutive floats, so nothing of the old rotation
  // survives. The translation has to be put back from GOBJ_POSITION afterwards, or the object
  // would lose its place.
  mat4_from_euler(c, m, mem_loadf(angles), mem_loadf(angles + 4), mem_loadf(angles + 8));
  set_translation(m, object + GOBJ_POSITION);
  apply_matrix(c, object, m);
}
GUEST_FUNCTION(obj_set_rotation, 0x237190)

void obj_set_matrix(GuestContext& c, u32 object, u32 matrix) { apply_matrix(c, object, matrix); }
GUEST_FUNCTION(obj_set_matrix, 0x237210)

void obj_reset_rotation(GuestContext& c, u32 object, f32 angle) {
  // The lock byte stops this routine only; obj_set_position, obj_set_rotation and obj_set_matrix
  // do not test it. When unlocked, the first two angles become zero and `angle` is passed as the
  // third.
  if (mem_load8(object + GOBJ_ROTATION_LOCK) != 0) return;
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_from_euler(c, m, 0.0f, 0.0f, angle);
  set_translation(m, object + GOBJ_POSITION);
  apply_matrix(c, object, m);
}
GUEST_FUNCTION(obj_reset_rotation, 0x237260)

// ---- helpers and attachment ----

// An exhausted helper pool leaves the helper word 0: no call goes through a missing helper.
void obj_ensure_helpers(GuestContext& c, u32 object) {
  ensure_pool(c);
  // The transform helper comes first because the link helper is attached to it below. A new helper
  // is given the object's current matrix, so the object does not jump when apply_matrix starts to
  // prefer the helper. Helpers already present are kept, which makes repeated calls harmless.
  if (mem_load32(object + GOBJ_XFORM_HELPER) == 0) {
    const u32 helper = objhelper_pool_alloc(c, HELPER_POOL);
    mem_store32(object + GOBJ_XFORM_HELPER, helper);
    if (helper != 0) cxx_vcall(c, helper, HELPER_SLOT_SET_MATRIX, object + GOBJ_MATRIX);
  }
  if (mem_load32(object + GOBJ_LINK_HELPER) == 0) {
    const u32 link = objhelper_pool_alloc_binding(c, HELPER_POOL, object);
    mem_store32(object + GOBJ_LINK_HELPER, link);
    if (link != 0) cxx_vcall(c, link, HELPER_SLOT_ATTACH, mem_load32(object + GOBJ_XFORM_HELPER));
  }
}
GUEST_FUNCTION(obj_ensure_helpers, 0x237830)

// A helper the pool took back since the object took it (a reset, the level's leave) is no longer
// its own: nothing is called through it and it is not given back a second time.
void obj_release_helpers(GuestContext& c, u32 object) {
  ensure_pool(c);
  const u32 word_helper = mem_load32(object + GOBJ_XFORM_HELPER);
  const u32 word_link = mem_load32(object + GOBJ_LINK_HELPER);
  const u32 helper = objhelper_in_use(word_helper) ? word_helper : 0;
  const u32 link = objhelper_in_use(word_link) ? word_link : 0;
  // Both helpers are attached to 0 before either goes back to the pool, so neither is freed while
  // it may still refer to the other.
  if (helper != 0) cxx_vcall(c, helper, HELPER_SLOT_ATTACH, 0u);
  if (link != 0) cxx_vcall(c, link, HELPER_SLOT_ATTACH, 0u);
  if (helper != 0) objhelper_pool_free(c, HELPER_POOL, helper);
  if (link != 0) objhelper_pool_free_binding(c, HELPER_POOL, link);
  // The words are cleared even when the pool had already taken the helpers back, so a later
  // obj_ensure_helpers allocates new ones instead of trusting stale addresses.
  mem_store32(object + GOBJ_XFORM_HELPER, 0);
  mem_store32(object + GOBJ_LINK_HELPER, 0);
}
GUEST_FUNCTION(obj_release_helpers, 0x237070)

void obj_attach_node(GuestContext& c, u32 object, u32 node) {
  // Node 0 does not create helpers just to detach them: an object without a transform helper is
  // left as it is, and one that has it gets the 0 passed on.
  if (node != 0) obj_ensure_helpers(c, object);
  const u32 helper = mem_load32(object + GOBJ_XFORM_HELPER);
  if (helper != 0) cxx_vcall(c, helper, HELPER_SLOT_ATTACH, node);
}
GUEST_FUNCTION(obj_attach_node, 0x2372e0)

void obj_attach_to(GuestContext& c, u32 object, u32 parent) {
  // Both objects need helpers before the attach: the child is moved through its transform helper,
  // while the parent's node is read from its link helper. If the parent got no link helper, node 0
  // is passed. The property then goes through the object's own table, so a class with its own
  // setter sees the change.
  obj_ensure_helpers(c, object);
  obj_ensure_helpers(c, parent);
  obj_ensure_helpers(c, parent);
  const u32 helper = mem_load32(object + GOBJ_XFORM_HELPER);
  if (helper != 0) cxx_vcall(c, helper, HELPER_SLOT_ATTACH, attach_node_of(parent));
  obj_vcall<void>(c, object, GOBJ_SLOT_SET_PROPERTY,
             mem_load32(parent + GOBJ_PROPERTY));
}
GUEST_FUNCTION(obj_attach_to, 0x237340)

void obj_attach_to_point(GuestContext& c, u32 object, u32 parent, u32 point) {
  obj_ensure_helpers(c, object);
  obj_ensure_helpers(c, parent);
  obj_ensure_helpers(c, parent);
  const u32 helper = mem_load32(object + GOBJ_XFORM_HELPER);
  if (helper != 0) cxx_vcall(c, helper, HELPER_SLOT_ATTACH_POINT, attach_node_of(parent), point);
  obj_vcall<void>(c, object, GOBJ_SLOT_SET_PROPERTY,
             mem_load32(parent + GOBJ_PROPERTY));
}
GUEST_FUNCTION(obj_attach_to_point, 0x2373b0)

void obj_linked_notify(GuestContext& c, u32 object, u32 value) {
  // An unchanged value ends here and sends no message. A new value is stored even when there is no
  // helper to tell.
  if (mem_load32(object + GOBJ_PROPERTY) == value) return;
  mem_store32(object + GOBJ_PROPERTY, value);
  const u32 helper = mem_load32(object + GOBJ_XFORM_HELPER);
  if (helper == 0) return;
  GuestFrame frame(c, 16);
  // The message lives in this call's frame, so the receiver must take the value during the call
  // and not keep the address.
  const u32 message = frame.at(0);
  mem_store32(message, LINKED_MESSAGE_VTABLE);
  mem_store32(message + 4, value);
  cxx_vcall(c, helper, HELPER_SLOT_MESSAGE, message);
}
GUEST_FUNCTION(obj_linked_notify, 0x237770)

u32 obj_helper_subobject(GuestContext& c, u32 object) {
  // Walks from the transform helper to the node in its word +4, then to the binding found for that
  // node, and returns that binding's owner. A missing step, or a binding whose own node word is 0,
  // gives 0.
  const u32 helper = mem_load32(object + GOBJ_XFORM_HELPER);
  if (helper == 0) return 0;
  const u32 node = mem_load32(helper + 4);
  if (node == 0) return 0;
  const u32 link = xnode_find_binding(c, node);
  if (link == 0 || mem_load32(link + LINK_HELPER_NODE) == 0) return 0;
  return mem_load32(link + LINK_HELPER_OWNER);
}
GUEST_FUNCTION(obj_helper_subobject, 0x2377d0)

// ---- component list ----

u32 obj_find_component(GuestContext& c, u32 object, u32 key) {
  for (u32 n = mem_load32(object + GOBJ_COMPONENTS); n != 0; n = mem_load32(n + CLINK_NEXT)) {
    // obj_add_component pushes at the head, so when several records share a key the one added last
    // is returned.
    if (mem_load32(n + CLINK_KEY) == key) return n;
    guest_back_edge(c, 0x237560);
  }
  return 0;
}
GUEST_FUNCTION(obj_find_component, 0x237560, 0x2375a0)

u32 obj_has_component(GuestContext& c, u32 object, u32 key) {
  for (u32 n = mem_load32(object + GOBJ_COMPONENTS); n != 0; n = mem_load32(n + CLINK_NEXT)) {
    if (mem_load32(n + CLINK_KEY) == key) return 1;
    guest_back_edge(c, 0x2375e0);
  }
  return 0;
}
GUEST_FUNCTION(obj_has_component, 0x2375e0)

void obj_add_component(GuestContext&, u32 object, u32 node) {
  mem_store32(node + CLINK_NEXT, mem_load32(object + GOBJ_COMPONENTS));
  mem_store32(node + CLINK_OWNER, object);
  mem_store32(object + GOBJ_COMPONENTS, node);
}
GUEST_FUNCTION(obj_add_component, 0x237620)

void obj_remove_component(GuestContext& c, u32 object, u32 node) {
  // The caller need not know which of the two component lists holds the node; the second is
  // searched only when the first does not have it.
  if (!unlink_component(c, object + GOBJ_COMPONENTS, node, 0x237640))
    unlink_component(c, object + GOBJ_COMPONENTS2, node, 0x237640);
}
GUEST_FUNCTION(obj_remove_component, 0x237640)

// ---- own task list ----

u32 obj_task_find(GuestContext& c, u32 object, u32 kind, u32 out) {
  for (u32 n = mem_load32(object + GOBJ_TASKS); n != 0; n = mem_load32(n + TASK_NEXT)) {
    if (u32(mem_load16(n + TASK_KIND)) == kind) {
      // `out` may be 0 when the caller only wants to know whether such a task exists. It is
      // written only on a match, so after a result of 0 it still holds its earlier content.
      if (out != 0) mem_store32(out, n);
      return 1;
    }
    guest_back_edge(c, 0x237510);
  }
  return 0;
}
GUEST_FUNCTION(obj_task_find, 0x237510)

void obj_task_push(GuestContext&, u32 object, u32 node) {
  mem_store32(node + TASK_NEXT, mem_load32(object + GOBJ_TASKS));
  mem_store32(node + TASK_OWNER, object);
  mem_store32(object + GOBJ_TASKS, node);
}
GUEST_FUNCTION(obj_task_push, 0x2376e0)

void obj_task_remove(GuestContext& c, u32 object, u32 node) {
  u32 prev = 0;
  for (u32 n = mem_load32(object + GOBJ_TASKS); n != 0; n = mem_load32(n + TASK_NEXT)) {
    if (n == node) {
      mem_store32(prev == 0 ? object + GOBJ_TASKS : prev + TASK_NEXT, mem_load32(n + TASK_NEXT));
      mem_store32(n + TASK_NEXT, 0);
      mem_store32(n + TASK_OWNER, 0);
      // The in-use bit is cleared only for a node found on this object's list, and the other flag
      // bits are kept. obj_destroy_lists does not touch the bit itself but hands each node to
      // rec_task_detach.
      mem_store8(n + TASK_FLAGS, mem_load8(n + TASK_FLAGS) & ~TASK_IN_USE);
      return;
    }
    prev = n;
    guest_back_edge(c, 0x237700);
  }
}
GUEST_FUNCTION(obj_task_remove, 0x237700)

void obj_destroy_lists(GuestContext& c, u32 object) {
  destroy_components(c, object + GOBJ_COMPONENTS);
  destroy_components(c, object + GOBJ_COMPONENTS2);
  for (u32 node = mem_load32(object + GOBJ_TASKS); node != 0;) {
    // The next pointer is read before the detach and before the link is zeroed, since either could
    // lose the rest of the list.
    const u32 next = mem_load32(node + TASK_NEXT);
    rec_task_detach(c, node);
    mem_store32(node + TASK_NEXT, 0);
    mem_store32(node + TASK_OWNER, 0);
    node = next;
    guest_back_edge(c, 0x237430);
  }
  mem_store32(object + GOBJ_TASKS, 0);
}
GUEST_FUNCTION(obj_destroy_lists, 0x237430)

u32 name_hash_of(GuestContext& c, u32 name) { return name != 0 ? name_hash(c, name) : 0; }

// A heap that cannot hold the copy leaves the object unnamed (but with the text's hash) rather
// than copying the text to guest address 0.
void str_dup_alloc(GuestContext& c, u32 object, u32 text) {
  const u32 n = strlen(c, text);
  // The extra byte holds the terminating zero: a four-letter name takes 5 bytes.
  const u32 copy = heap_alloc(c, n + 1);
  if (copy == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[script] object at %08x: no room on the heap for its name (%u bytes): it has "
                 "none\n", object, n + 1);
    mem_store32(object + GOBJ_NAME, 0);
    mem_store32(object + GOBJ_NAME_HASH, name_hash(c, text));
    return;
  }
  strcpy(c, copy, text);
  mem_store32(object + GOBJ_NAME, copy);
  mem_store32(object + GOBJ_NAME_HASH, name_hash(c, copy));
}
GUEST_FUNCTION(str_dup_alloc, 0x23d1b0)

// ---- component records on a manager's chains ----

void obj_link_attach(GuestContext& c, u32 pool, u32 element, u32 object, u32 deferred) {
  // A deferred request only queues the record through CLINK_DEFERRED and notes the object in the
  // owner word, where obj_lists_call_detach reads it back. The manager's chain and the object's
  // component list are not changed yet.
  if (deferred != 0) {
    mem_store32(element + CLINK_DEFERRED, mem_load32(pool + CMGR_DEFERRED_ATTACH));
    mem_store32(element + CLINK_OWNER, object);
    mem_store32(pool + CMGR_DEFERRED_ATTACH, element);
    return;
  }
  if (mem_load32(element + CLINK_OWNER) != 0) return;  // attached already
  // The chain uses CLINK_CHAIN and the object's list uses CLINK_NEXT, so one record can be on
  // both. The owner word is filled in by obj_add_component at the end.
  mem_store32(element + CLINK_CHAIN, mem_load32(pool + CMGR_CHAIN));
  mem_store32(element + CLINK_DEFERRED, 0);
  mem_store32(pool + CMGR_CHAIN, element);
  mem_store32(element + CLINK_MANAGER, pool);
  obj_add_component(c, object, element);
}
GUEST_FUNCTION(obj_link_attach, 0x236dd0)

void obj_link_unlink(GuestContext& c, u32 pool, u32 element, u32 deferred) {
  if (deferred != 0) {
    mem_store32(element + CLINK_DEFERRED, mem_load32(pool + CMGR_DEFERRED_DETACH));
    mem_store32(pool + CMGR_DEFERRED_DETACH, element);
    return;
  }
  u32 prev = 0;
  for (u32 e = mem_load32(pool + CMGR_CHAIN); e != 0; e = mem_load32(e + CLINK_CHAIN)) {
    if (e == element) {
      // The chain is singly linked, so the predecessor must be found by walking it. A record that
      // is not on this manager's chain is left alone, including its place on the object's list.
      mem_store32(prev == 0 ? pool + CMGR_CHAIN : prev + CLINK_CHAIN, mem_load32(e + CLINK_CHAIN));
      mem_store32(e + CLINK_CHAIN, 0);
      mem_store32(e + CLINK_DEFERRED, 0);
      mem_store32(e + CLINK_MANAGER, 0);
      // The owner is read here because obj_remove_component clears it while taking the record off
      // the object's list, which completes the removal from both sides.
      const u32 owner = mem_load32(e + CLINK_OWNER);
      if (owner != 0) obj_remove_component(c, owner, e);
      return;
    }
    prev = e;
    guest_back_edge(c, 0x236e30);
  }
}
GUEST_FUNCTION(obj_link_unlink, 0x236e30)

void obj_lists_call_detach(GuestContext& c, u32 pool) {
  // Queued attaches are replayed before queued detaches. Each list was filled at its head, so
  // requests made in the order A, B are replayed as B, A.
  for (u32 e; (e = mem_load32(pool + CMGR_DEFERRED_ATTACH)) != 0;) {
    const u32 next = mem_load32(e + CLINK_DEFERRED);
    cxx_vcall(c, pool, CMGR_SLOT_ATTACH, e, mem_load32(e + CLINK_OWNER), 0u);
    mem_store32(pool + CMGR_DEFERRED_ATTACH, next);
    guest_back_edge(c, 0x236d40);
  }
  for (u32 e; (e = mem_load32(pool + CMGR_DEFERRED_DETACH)) != 0;) {
    // Read before the call because an immediate obj_link_unlink writes 0 to CLINK_DEFERRED when it
    // finds the record, and the rest of the queue would be lost.
    const u32 next = mem_load32(e + CLINK_DEFERRED);
    cxx_vcall(c, pool, CMGR_SLOT_DETACH, e, 0u);
    mem_store32(pool + CMGR_DEFERRED_DETACH, next);
    guest_back_edge(c, 0x236d40);
  }
}
GUEST_FUNCTION(obj_lists_call_detach, 0x236d40)

void obj_link_chains_clear(GuestContext& c, u32 pool) {
  // Forgets the records without calling their detach operation. Their owner words and component
  // lists stay, so they still hang on their objects; with the manager word at 0,
  // destroy_components later skips the call to the manager.
  for (u32 e = mem_load32(pool + CMGR_CHAIN); e != 0;) {
    const u32 next = mem_load32(e + CLINK_CHAIN);
    mem_store32(e + CLINK_CHAIN, 0);
    mem_store32(e + CLINK_MANAGER, 0);
    e = next;
    guest_back_edge(c, 0x236ed0);
  }
  mem_store32(pool + CMGR_CHAIN, 0);
  for (u32 list : {CMGR_DEFERRED_ATTACH, CMGR_DEFERRED_DETACH}) {
    for (u32 e = mem_load32(pool + list); e != 0;) {
      const u32 next = mem_load32(e + CLINK_DEFERRED);
      mem_store32(e + CLINK_DEFERRED, 0);
      mem_store32(e + CLINK_MANAGER, 0);
      e = next;
      guest_back_edge(c, 0x236ed0);
    }
    mem_store32(pool + list, 0);
  }
}
GUEST_FUNCTION(obj_link_chains_clear, 0x236ed0)

// The link manager's records need no hook of their own: the hook is the game's empty function.
void obj_link_attach_wrap(GuestContext& c, u32 pool, u32 element, u32 object, u32 deferred) {
  obj_link_attach(c, pool, element, object, deferred);
  if (deferred == 0) shared_return_void(c);
}
GUEST_FUNCTION(obj_link_attach_wrap, 0x23d0e0)

void obj_link_unlink_wrap(GuestContext& c, u32 pool, u32 element, u32 deferred) {
  // A record without an owner is not attached, so there is nothing to detach and no hook to run.
  // For an immediate detach the hook comes before the unlink, while the record still has its owner
  // and chain links; on attach it comes after the linking.
  if (mem_load32(element + CLINK_OWNER) == 0) return;
  if (deferred == 0) shared_return_void(c);
  obj_link_unlink(c, pool, element, deferred);
}
GUEST_FUNCTION(obj_link_unlink_wrap, 0x23d120)

}  // namespace guest
