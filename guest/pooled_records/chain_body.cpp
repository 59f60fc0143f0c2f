// The chain soft body a model carries (the kind-1 record): built from a description of the
// model's animation resource into chains of points ordered by id, with their constraints, a
// collider against parts of the owner model, ribbon strips and the chains' anchor and bend
// records; stepped each frame; the owner's pose pass reads the chains.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"

namespace guest {

// The model object's part queries (guest/model; its header's list records clash by name with the
// draw items' in this library's unity batches).
u32 model_obj_has_part(GuestContext& c, u32 obj, u32 key);
void model_obj_collect_parts(GuestContext& c, u32 obj, u32 list, u32 key, u32 word);

namespace chain_body_detail {

inline u32 node_at(u32 rec, u32 n) { return rec + REC704_NODES + CHAIN_NODE_BYTES * n; }
inline u32 chain_head(u32 rec, u32 k) { return mem_load32(rec + REC704_CHAINS + 4 * k); }
inline u32 node_point(u32 node) { return mem_load32(node + CHAIN_NODE_POINT); }
inline u32 node_next(u32 node) { return mem_load32(node + CHAIN_NODE_NEXT); }
inline u32 order_of(u32 id) { return id & 0xffff; }
inline s32 chain_of(u32 id) { return s32(id) >> 16; }

void set_direction(u32 dirs, u32 k, u32 entry) {
  for (u32 w = 0; w < 12; w += 4) mem_store32(dirs + 16 * k + w, mem_load32(entry + SDPT_DIR + w));
  mem_store32(dirs + 16 * k + 12, 0);
}

// Files node N (of entry id `id`) into its chain, before the first node of greater order.
void file_node(GuestContext& c, u32 rec, u32 node, u32 id, u32 entry, u32 dirs) {
  const u32 chains = mem_load32(rec + REC704_CHAIN_COUNT);
  for (u32 k = 0; k < chains; ++k) {
    const u32 head = chain_head(rec, k);
    if (chain_of(mem_load32(node_point(head) + SPT_ID)) != chain_of(id)) continue;
    if (mem_load8(entry + SDPT_HAS_DIR) != 0) set_direction(dirs, k, entry);
    u32 prev = 0;
    for (u32 x = head; x != 0; prev = x, x = node_next(x), guest_back_edge(c, 0x23fa20)) {
      if (order_of(mem_load32(node_point(x) + SPT_ID)) <= order_of(id)) continue;
      mem_store32(node + CHAIN_NODE_NEXT, x);
      mem_store32(prev == 0 ? rec + REC704_CHAINS + 4 * k : prev + CHAIN_NODE_NEXT, node);
      return;
    }
    mem_store32(prev + CHAIN_NODE_NEXT, node);
    return;
  }
  // A new chain; the chain table holds 16.
  if (chains >= REC704_MAX_CHAINS) return;
  mem_store32(rec + REC704_CHAINS + 4 * chains, node);
  if (mem_load8(entry + SDPT_HAS_DIR) != 0) set_direction(dirs, chains, entry);
  mem_store32(rec + REC704_CHAIN_COUNT, chains + 1);
}

void mark_attachment(u32 rec, u32 p, u32 a) {
  mem_store32(p + SPT_ATTACHMENT, a);
  const u32 chains = mem_load32(rec + REC704_CHAIN_COUNT);
  for (u32 k = 0; k < chains; ++k) {
    const u32 head = chain_head(rec, k);
    if (node_point(head) != p) continue;
    for (u32 x = node_next(head); x != 0; x = node_next(x)) mem_store32(node_point(x) + SPT_ATTACHMENT, a);
    return;
  }
}

}  // namespace chain_body_detail

using namespace chain_body_detail;

u32 pooled_rec704_construct(GuestContext& c, u32 rec) {
  pooled_rec_construct(c, rec);
  mem_store32(rec + PREC_VTABLE, PREC_VT_704);
  for (u32 f : {REC704_OWNER, REC704_CHAIN_COUNT, REC704_NODE_COUNT, REC704_HANDLE_COUNT}) mem_store32(rec + f, 0);
  for (u32 i = 0; i < REC704_MAX_HANDLES; ++i) mem_store32(rec + REC704_HANDLES + 4 * i, u32(-1));
  return rec;
}
GUEST_FUNCTION(pooled_rec704_construct, 0x23f9a0)

// The description's limits (48 points, 16 chains, the free points) are kept here: the points
// end where the nodes or the point pool run out, a chain beyond the table is not made, and
// entries that run out of the description's bytes end the build or the strips.
void rec704_build(GuestContext& c, u32 rec, u32 desc) {
  prec_vcall(c, rec, PREC_SLOT_CLEAN_A);
  prec_vcall(c, rec, PREC_SLOT_CLEAN_B);
  mat4_identity(c, rec + PREC_TRANSFORM);
  mem_store32(rec + REC704_CHAIN_COUNT, 0);
  mem_store32(rec + REC704_NODE_COUNT, 0);
  mem_store32(rec + REC704_HANDLE_COUNT, 0);
  // The header is read only where it lies in the description's bytes.
  if (!softrec_entry_fits(desc, desc, SDESC_ENTRIES)) return;
  mem_store32(rec + PREC_GRAVITY, mem_load32(desc + SDESC_GRAVITY));
  const u32 handle = mem_load32(rec + PREC_HANDLE), owner = mem_load32(rec + REC704_OWNER);
  GuestFrame frame(c, 32 + 16 * REC704_MAX_CHAINS);
  const u32 scratch = frame.at(0), out = frame.at(16), dirs = frame.at(32);
  for (u32 k = 0; k < 16 * REC704_MAX_CHAINS; k += 4) mem_store32(dirs + k, 0);

  const s32 points = s32(mem_load32(desc + SDESC_POINT_COUNT));
  u32 e = desc + SDESC_ENTRIES;
  for (s32 i = 0; i < points; ++i, e += SDPT_BYTES, guest_back_edge(c, 0x23fa20)) {
    const u32 nodes = mem_load32(rec + REC704_NODE_COUNT);
    const u32 p = nodes < REC704_MAX_NODES ? softrec_make_point(c, rec, desc, e, scratch) : 0;
    if (p == 0) {
      e = desc + SDESC_ENTRIES + SDPT_BYTES * u32(points);
      break;
    }
    const u32 node = node_at(rec, nodes);
    mem_store32(rec + REC704_NODE_COUNT, nodes + 1);
    mem_store32(node + CHAIN_NODE_POINT, p);
    mem_store32(node + CHAIN_NODE_NEXT, 0);
    file_node(c, rec, node, mem_load32(e + SDPT_ID), e, dirs);
  }

  const s32 constraints = s32(mem_load32(desc + SDESC_CONSTRAINT_COUNT));
  for (s32 i = 0; i < constraints; ++i, guest_back_edge(c, 0x23fa20)) {
    if (const u32 size = softrec_build_constraint(c, rec, desc, e, scratch, out)) {
      e += size;
      continue;
    }
    if (!softrec_entry_fits(desc, e, SDC_ATTACH_BYTES) || mem_load32(e + SDC_TYPE) != 2) return;
    if (const u32 a = soft_create_attach(c, handle, out)) {
      const u32 p = rec_point_find(c, rec, mem_load32(e + SDC_ID_A));
      soft_bind_point(c, a, p);
      soft_bone_bind(c, a, owner, mem_load32(e + SDC_ATTACH_WORD));
      if (p != 0) mark_attachment(rec, p, a);
    }
    e += SDC_ATTACH_BYTES;
  }

  // A record allocated without an owner has no model whose parts could collide.
  if (points != 0 && owner != 0 &&
      model_obj_has_part(c, owner, mem_load32(desc + SDESC_PART_ID)) == 1) {
    if (const u32 k = soft_create_collide(c, handle, out)) {
      const u32 n = mem_load32(rec + REC704_HANDLE_COUNT);
      mem_store32(rec + REC704_HANDLES + 4 * n, mem_load32(k + SCON_HANDLE));
      mem_store32(rec + REC704_HANDLE_COUNT, n + 1);
      mem_store32(k + SCON_COLL_COUNT, 0);
      soft_bind_point(c, k, 0);
      model_obj_collect_parts(c, owner, k, mem_load32(desc + SDESC_PART_ID), handle);
    }
  }
  e += SDC_SKIP_BYTES * mem_load32(desc + SDESC_SKIP_COUNT);
  const u32 extras = mem_load32(desc + SDESC_EXTRA_COUNT);
  mem_store32(rec + PREC_EXTRA_COUNT, extras);
  if (extras != 0) {
    mem_store32(rec + PREC_EXTRA_TABLE, e);
    e += SDX_BYTES * extras;
  }
  const s32 strips = s32(mem_load32(desc + SDESC_STRIP_COUNT));
  for (s32 i = 0; i < strips && softrec_strip_fits(desc, e); ++i, e += SDS_BYTES,
           guest_back_edge(c, 0x23fa20))
    tube_add_strand(c, e, e + mem_load32(e + SDS_IDS), rec);

  const u32 chains = mem_load32(rec + REC704_CHAIN_COUNT);
  for (u32 k = 0; k < chains; ++k) {
    const u32 f = chain_head(rec, k);
    if (node_next(f) != 0 && mem_loadf(node_point(f) + SPT_SPRING) > 0.0f)
      softforce_anchor_add(c, node_point(f), node_point(node_next(f)), dirs + 16 * k);
    for (u32 x = f; x != 0; x = node_next(x), guest_back_edge(c, 0x23fa20)) {
      const u32 y = node_next(x);
      if (y == 0 || !(mem_loadf(node_point(y) + SPT_SPRING) > 0.0f) || node_next(y) == 0) continue;
      softforce_bend_add(c, node_point(x), node_point(y), node_point(node_next(y)));
    }
  }
  mem_store8(rec + PREC_BUILT, 1);
}
GUEST_FUNCTION(rec704_build, 0x23fa20)

void rec704_release(GuestContext& c, u32 rec) {
  const u32 n = mem_load32(rec + REC704_HANDLE_COUNT);
  for (u32 i = 0; i < n && i < REC704_MAX_HANDLES; ++i) {
    soft_free(c, mem_load32(rec + REC704_HANDLES + 4 * i));
    mem_store32(rec + REC704_HANDLES + 4 * i, u32(-1));
  }
  mem_store32(rec + REC704_HANDLE_COUNT, 0);
  rec_points_release(c, rec);
}
GUEST_FUNCTION(rec704_release, 0x240120)

u32 rec704_is_built(GuestContext&, u32 rec) { return mem_load8(rec + PREC_BUILT) != 0 ? 1 : 0; }
GUEST_FUNCTION(rec704_is_built, 0x240290)

}  // namespace guest
