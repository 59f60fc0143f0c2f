// The collision module's other fixed pools: collision volumes, rigid-body attachments with the
// 128 rigid-body blocks, and update subscriptions with their seven ordered channels; and the two
// small routines the module hooks use on several registries.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/system/system.h"
#include "guest/world/world_private.h"

namespace guest {

using namespace world;

// ---- collision volumes ----

void pool272_construct(GuestContext&, u32 pool) {
  registry_construct(pool, KEY_VOLUME, VOLUME_POOL_TABLE);
}
GUEST_FUNCTION(pool272_construct, 0x143b90)

void pool272_create(GuestContext& c, u32 pool, u32 capacity) {
  // The counters and the element initialiser given here must be the ones pool272_take passes,
  // since both calls work on the same set of elements.
  pool_create(c, pool, capacity, VOLUME_POOL_COUNTERS, CV_BYTES, volume_element_init, 0x143bd0);
}
GUEST_FUNCTION(pool272_create, 0x143bd0)

u32 pool272_take(GuestContext& c, u32 pool) {
  return pool_take(c, pool, VOLUME_POOL_COUNTERS, volume_element_init);
}
GUEST_FUNCTION(pool272_take, 0x143c60)

void pool272_attach(GuestContext& c, u32 pool, u32 element, u32 owner, u32 deferred) {
  obj_link_attach(c, pool, element, owner, deferred);
  // The hook comes after the link, so it is called on an element that has already been given its
  // owner. A deferred attach makes the link only and skips the hook.
  if (deferred == 0) volume_element_attach_hook(c, element);
}
GUEST_FUNCTION(pool272_attach, 0x143d50)

void pool272_detach(GuestContext& c, u32 pool, u32 element, u32 deferred) {
  if (mem_load32(element + CLINK_OWNER) == 0) return;
  // The reverse of the attach order: the hook runs while the owner word tested above is still set,
  // and only then is the element unlinked. An element with owner 0 gets neither step.
  if (deferred == 0) volume_element_detach_hook(c, element);
  obj_link_unlink(c, pool, element, deferred);
}
GUEST_FUNCTION(pool272_detach, 0x143d90)

void pool272_reset(GuestContext& c, u32 pool) {
  // The next link is read after the hook has run, so volume_element_detach_hook must leave the
  // element's CLINK_CHAIN word usable. This loop itself changes no element; only the pool's chain
  // head is dropped afterwards.
  for (u32 e = mem_load32(pool + CMGR_CHAIN); e != 0; e = mem_load32(e + CLINK_CHAIN)) {
    volume_element_detach_hook(c, e);
    guest_back_edge(c, 0x143d00);
  }
  mem_store32(pool + CMGR_CHAIN, 0);
}
GUEST_FUNCTION(pool272_reset, 0x143d00)

// ---- rigid-body attachments ----

void pool144_construct(GuestContext&, u32 pool) {
  registry_construct(pool, KEY_BODYLINK, BODYLINK_TABLE);
}
GUEST_FUNCTION(pool144_construct, 0x144450)

void pool144_create(GuestContext& c, u32 pool, u32 capacity) {
  pool_create(c, pool, capacity, BODYLINK_POOL_COUNTERS, BL_BYTES, rbody_element_init, 0x1445f0);
}
GUEST_FUNCTION(pool144_create, 0x1445f0)

u32 pool144_take(GuestContext& c, u32 pool) {
  return pool_take(c, pool, BODYLINK_POOL_COUNTERS, rbody_element_init);
}
GUEST_FUNCTION(pool144_take, 0x144680)

void pool144_release(GuestContext&, u32 pool, u32 element, u32 deferred) {
  pool_release(pool, BODYLINK_POOL_COUNTERS, element, deferred);
}
GUEST_FUNCTION(pool144_release, 0x1446e0)

void pool144_attach(GuestContext& c, u32 pool, u32 element, u32 owner, u32 deferred) {
  obj_link_attach(c, pool, element, owner, deferred);
  if (deferred == 0) rbody_element_attach_hook(c, element);
}
GUEST_FUNCTION(pool144_attach, 0x144720)

void pool144_detach(GuestContext& c, u32 pool, u32 element, u32 deferred) {
  if (mem_load32(element + CLINK_OWNER) == 0) return;
  if (deferred == 0) rbody_element_detach_hook(c, element);
  obj_link_unlink(c, pool, element, deferred);
}
GUEST_FUNCTION(pool144_detach, 0x144760)

void pool144_frame(GuestContext& c, u32 pool) {
  // The detach pass goes first, so that elements waiting to be detached are dealt with before the
  // pool takes back its deferred ones.
  obj_lists_call_detach(c, pool);
  pool_return_deferred(c, pool, BODYLINK_POOL_COUNTERS, 0x1447e0);
}
GUEST_FUNCTION(pool144_frame, 0x1447e0)

// A block the heap could not give stays out of the free list (its table word is 0).
void rigidbody_blocks_init(GuestContext& c, u32) {
  u32 last = 0;
  mem_store32(RBLOCK_FREE, 0);
  for (u32 i = 0; i < RBLOCK_COUNT; ++i) {
    const u32 block = heap_alloc(c, RBLOCK_BYTES);
    // Stored even when it is 0, so table index i still stands for the i-th allocation.
    mem_store32(RBLOCK_TABLE + 4 * i, block);
    if (block != 0) {
      mem_store32(block + RBLOCK_LINK, 0);
      // Appends at the tail, which keeps allocation order. If the third of four allocations fails,
      // the free list runs block 0, block 1, block 3, and the first take gives block 0. While no
      // allocation has succeeded, `last` is 0 and the list head itself is written.
      mem_store32(last == 0 ? RBLOCK_FREE : last + RBLOCK_LINK, block);
      last = block;
    }
    guest_back_edge(c, 0x144490);
  }
  mem_store32(RBLOCK_TAKEN, 0);
}
GUEST_FUNCTION(rigidbody_blocks_init, 0x144490)

// With every block taken there is none to give: 0, and both lists stay as they are.
u32 rigidbody_block_take(GuestContext&, u32) {
  const u32 block = mem_load32(RBLOCK_FREE);
  if (block == 0) return 0;
  // The free head must move on before the next line reuses the block's single link word for the
  // taken list.
  mem_store32(RBLOCK_FREE, mem_load32(block + RBLOCK_LINK));
  mem_store32(block + RBLOCK_LINK, mem_load32(RBLOCK_TAKEN));
  mem_store32(RBLOCK_TAKEN, block);
  return block;
}
GUEST_FUNCTION(rigidbody_block_take, 0x144840)

void rigidbody_block_give(GuestContext&, u32, u32, u32 block) {
  // Accepts the 0 that rigidbody_block_take answers when no block is left.
  if (block == 0) return;
  mem_store32(RBLOCK_TAKEN, mem_load32(block + RBLOCK_LINK));
  mem_store32(block + RBLOCK_LINK, mem_load32(RBLOCK_FREE));
  mem_store32(RBLOCK_FREE, block);
}
GUEST_FUNCTION(rigidbody_block_give, 0x144860)

// ---- update subscriptions ----

namespace {

u32 channel_head(u32 pool, u32 k) { return pool + UPOOL_CHANNELS + 4 * k; }
// An element has a separate link word for each channel, so one subscription can sit in several
// channels at once; channel 3's link lies 12 bytes after channel 0's.
u32 channel_link(u32 element, u32 k) { return element + UPDSUB_CHANNEL_LINKS + 4 * k; }

// Whether slot k of the subscription holds a callback (copied out as the game does).
bool subscription_slot_set(GuestContext& c, u32 element, u32 k) {
  GuestFrame frame(c, 16);
  cbtable_get_slot(c, frame.at(0), element, s32(k));
  return cxx_pmf_nonnull(c, frame.at(0)) != 0;
}

}  // namespace

void pool188_construct(GuestContext& c, u32 pool) {
  registry_construct(pool, KEY_UPDSUB, UPDSUB_TABLE);
  cbtable_set_slot_count(c, 7);
  // A virtual call on the pool, so it has to follow registry_construct, which is given the pool's
  // table.
  cxx_vcall(c, pool, REGISTRY_SLOT_RESET);
}
GUEST_FUNCTION(pool188_construct, 0x144880)

void pool188_create(GuestContext& c, u32 pool, u32 capacity) {
  pool_create(c, pool, capacity, UPDSUB_POOL_COUNTERS, UPDSUB_BYTES, cbtable_element_init, 0x1448f0);
}
GUEST_FUNCTION(pool188_create, 0x1448f0)

u32 pool188_take(GuestContext& c, u32 pool) {
  return pool_take(c, pool, UPDSUB_POOL_COUNTERS, cbtable_element_init);
}
GUEST_FUNCTION(pool188_take, 0x144980)

void pool188_release(GuestContext&, u32 pool, u32 element, u32 deferred) {
  pool_release(pool, UPDSUB_POOL_COUNTERS, element, deferred);
}
GUEST_FUNCTION(pool188_release, 0x1449e0)

void pool188_attach(GuestContext& c, u32 pool, u32 element, u32 owner, u32 deferred) {
  obj_link_attach(c, pool, element, owner, deferred);
  if (deferred != 0) return;
  // Membership follows the slots as they are at this moment. pool188_detach tests them again to
  // choose the channels to leave, so a slot that is set or emptied in between must have its
  // channel link kept in step.
  for (u32 k = 0; k < UPOOL_CHANNEL_COUNT; ++k)
    if (subscription_slot_set(c, element, k)) pool188_channel_link(c, pool, element, k);
}
GUEST_FUNCTION(pool188_attach, 0x144a20)

void pool188_detach(GuestContext& c, u32 pool, u32 element, u32 deferred) {
  obj_link_unlink(c, pool, element, deferred);
  if (deferred != 0) return;
  for (u32 k = 0; k < UPOOL_CHANNEL_COUNT; ++k)
    if (subscription_slot_set(c, element, k)) pool188_channel_unlink(c, pool, element, k);
}
GUEST_FUNCTION(pool188_detach, 0x144ac0)

void pool188_channel_link(GuestContext&, u32 pool, u32 element, u32 k) {
  // Pushes at the head, so the latest subscriber runs first. One linked during a walk of the same
  // channel lands behind the cursor and waits for the next frame. The element must not be in the
  // channel already: linking the current head again would point its link at itself and the walk
  // would not end.
  mem_store32(channel_link(element, k), mem_load32(channel_head(pool, k)));
  mem_store32(channel_head(pool, k), element);
}
GUEST_FUNCTION(pool188_channel_link, 0x144c90)

// The running walk's cursor is moved past a removed element, so a callback may detach any
// subscriber of the channel being run.
void pool188_channel_unlink(GuestContext& c, u32 pool, u32 element, u32 k) {
  if (mem_load32(pool + UPOOL_CURSOR) == element)
    mem_store32(pool + UPOOL_CURSOR, mem_load32(channel_link(element, k)));
  // Taken now because the element's link is zeroed at the end.
  const u32 next = mem_load32(channel_link(element, k));
  if (mem_load32(channel_head(pool, k)) == element) {
    mem_store32(channel_head(pool, k), next);
  } else {
    // The list is singly linked, so the predecessor has to be searched for. With A, B, C in the
    // channel and B leaving, the search stops at A, whose link then becomes C.
    u32 prev = mem_load32(channel_head(pool, k));
    while (prev != 0 && mem_load32(channel_link(prev, k)) != element) {
      prev = mem_load32(channel_link(prev, k));
      guest_back_edge(c, 0x144cb0);
    }
    // The element is not in this channel, or the channel is empty: the list and the element's link
    // stay as they are.
    if (prev == 0) return;
    mem_store32(channel_link(prev, k), next);
  }
  mem_store32(channel_link(element, k), 0);
}
GUEST_FUNCTION(pool188_channel_unlink, 0x144cb0)

void pool188_reset(GuestContext&, u32 pool) {
  // Only the pool's own words are cleared; the elements keep their links. With the cursor at 0, a
  // walk whose callback resets the pool ends when that callback returns, and the later channels
  // are found empty.
  mem_store32(pool + CMGR_CHAIN, 0);
  for (u32 k = 0; k < UPOOL_CHANNEL_COUNT; ++k) mem_store32(channel_head(pool, k), 0);
  mem_store32(pool + UPOOL_CURSOR, 0);
}
GUEST_FUNCTION(pool188_reset, 0x144b70)

void pool188_frame(GuestContext& c, u32 pool, f32 dt) {
  for (u32 k = 0; k < UPOOL_CHANNEL_COUNT; ++k) {
    for (u32 node = mem_load32(channel_head(pool, k)); node != 0;) {
      // The successor is saved in the pool, not in a local, because the callback may unlink `node`
      // and so zero its link, or may unlink the successor. With A, B, C queued and A running, the
      // cursor holds B; if B is unlinked from this channel, the cursor moves to C and C runs next.
      mem_store32(pool + UPOOL_CURSOR, mem_load32(channel_link(node, k)));
      GuestFrame frame(c, 16);
      cbtable_get_slot(c, frame.at(0), node, s32(k));
      // The callback is a member function called on the subscription's owner, not on the
      // subscription element.
      cxx_pmf_invoke<void>(c, frame.at(0), mem_load32(node + CLINK_OWNER), dt);
      node = mem_load32(pool + UPOOL_CURSOR);
      // Between callbacks the cursor is 0, so an unlink made outside a walk matches no element
      // there.
      mem_store32(pool + UPOOL_CURSOR, 0);
      guest_back_edge(c, 0x144ba0);
    }
  }
  // Runs once all channels are finished, so deferred elements are not returned to the pool in the
  // middle of a walk.
  obj_lists_call_detach(c, pool);
  pool_return_deferred(c, pool, UPDSUB_POOL_COUNTERS, 0x144ba0);
}
GUEST_FUNCTION(pool188_frame, 0x144ba0)

// ---- registry routines of the module hooks ----

void registry_chain_forget(GuestContext&, u32 registry) { mem_store32(registry + CMGR_CHAIN, 0); }
// One body serves three guest addresses. It drops the chain head alone: unlike pool272_reset it
// calls no hook, and the elements' own words are untouched.
GUEST_FUNCTION(registry_chain_forget, 0x143b80, 0x1447d0, 0x23d190)

void registry_clear(GuestContext& c, u32 registry) { obj_link_chains_clear(c, registry); }
GUEST_FUNCTION(registry_clear, 0x1447c0, 0x144b60, 0x23d180)

}  // namespace guest
