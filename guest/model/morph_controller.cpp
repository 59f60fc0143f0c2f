// The morph controller of a mesh with morph records: per record a state with two vertex buffers
// and two pre-built DMA chains that send the computed vertices to VU1 before the record's own
// packets, per morph target a weight slot, and two tracks for morph animations. The draw side
// asks it for the strongest target weights of a record.
#include <algorithm>

#include "guest/model/model.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace morph_controller_detail {

constexpr u32 MC_TAG_REF = 0x30000000, MC_TAG_RET = 0x60000000;
constexpr u32 MC_VIF_STCYCL_3_2 = 0x01000203, MC_VIF_UNPACK_V3 = 0x6800c001;
constexpr u32 MC_BATCH_VERTS = 0, MC_BATCH_FIRST = 4, MC_BATCH_QWC = 8, MC_BATCH_PACKET = 12;
constexpr u32 MC_BATCH_BYTES = 16;
constexpr u32 MC_MAX_BATCH_VERTS = 126;  // 2 x the even count must fit the 8-bit NUM field
constexpr u32 MC_MAX_QWC = 0xffff;

u32 mc_even(u32 n) { return (n + 1) & ~1u; }

// The record's vertex slots: its batches' vertex counts, each raised to an even count, summed
// and raised to a multiple of 4.
u64 mc_slots(u64 batches, u32 b) {
  u64 sum = 0;
  for (u32 k = 0; k < b; ++k)
    sum += mc_even(mem_load32(u32(batches + MC_BATCH_BYTES * k + MC_BATCH_VERTS)));
  return (sum + 3) & ~u64(3);
}

// A morph record the controller takes: as the binding accepted it, or as a named part's block
// left it (one line for each refused, when `report`).
bool mc_record_usable(GuestContext& c, u32 mesh, u32 rec, u32 i, bool report) {
  if (mem_load16(rec + MPKT_KIND) != MPKT_KIND_MORPH) return false;
  const char* fault = morph_record_fault(c, rec, i, {0, 0, 0, 0x2167b0});
  if (fault == nullptr) return true;
  static host::DiagLimit limit(8);
  if (report && limit.take())
    host::diag("[model] morph record %u of mesh %08x refused: %s\n", i, mesh, fault);
  return false;
}

void mc_write_chain(u32 chain, u32 batches, u32 b, u32 buffer) {
  u32 q = chain;
  auto tag = [&q](u32 w0, u32 w1, u32 w2, u32 w3) {
    mem_store32(q, w0);
    mem_store32(q + 4, w1);
    mem_store32(q + 8, w2);
    mem_store32(q + 12, w3);
    q += 16;
  };
  for (u32 k = 0; k < b; ++k) {
    const u32 at = batches + MC_BATCH_BYTES * k;
    const u32 n = mem_load32(at + MC_BATCH_VERTS);
    if (n != 0) {
      const u32 ne = mc_even(n);
      tag((3 * ne / 2) | MC_TAG_REF, buffer + 48 * (mem_load32(at + MC_BATCH_FIRST) / 2),
          MC_VIF_STCYCL_3_2, MC_VIF_UNPACK_V3 | ((2 * ne) << 16));
    }
    tag(mem_load32(at + MC_BATCH_QWC) | MC_TAG_REF, mem_load32(at + MC_BATCH_PACKET), 0, 0);
  }
  tag(MC_TAG_RET, 0, 0, 0);
}

void mc_swap_pairs(u32 list, u32 a, u32 b) {
  const u32 pa = list + MWL_PAIRS + MWL_PAIR_BYTES * a, pb = list + MWL_PAIRS + MWL_PAIR_BYTES * b;
  const u64 va = mem_load64(pa), vb = mem_load64(pb);
  mem_store64(pa, vb);
  mem_store64(pb, va);
}

}  // namespace morph_controller_detail

const char* morph_record_fault(GuestContext& c, u32 rec, u32 index, const MorphRecordPlace& place) {
  using namespace morph_controller_detail;
  // An entry word of 0 names nothing and stays 0; a batch's packet word is relocated whatever
  // its value.
  auto word = [&place](u32 at) -> u64 {
    const u32 v = mem_load32(at);
    return place.base == 0 || v == 0 ? v : u64(place.base) + v;
  };
  auto packet = [&place](u32 at) -> u64 { return u64(place.base) + mem_load32(at); };
  auto holds = [&place](u64 a, u64 n) {
    if (a == 0) return false;
    if (place.hi != 0) return a >= place.lo && a <= place.hi && n <= place.hi - a;
    return a <= 0xffffffffu && res_bytes_hold(u32(a), n);
  };
  if (mem_load8(rec + MPKT_MORPH_STATE) != index) return "a morph record names another's state";
  const u32 b = mem_load16(rec + MPKT_BATCHES);
  const u64 batches = word(rec + MPKT_BATCH_TABLE);
  if (b != 0 && !holds(batches, u64(MC_BATCH_BYTES) * b))
    return "a morph record's batch table passes its bytes";
  for (u32 k = 0; k < b; ++k, guest_back_edge(c, place.loop_head)) {
    const u32 at = u32(batches + MC_BATCH_BYTES * k);
    const u32 qwc = mem_load32(at + MC_BATCH_QWC);
    if (mem_load32(at + MC_BATCH_VERTS) > MC_MAX_BATCH_VERTS || qwc > MC_MAX_QWC)
      return "a morph batch passes its tags' fields";
    if (qwc != 0 && !holds(packet(at + MC_BATCH_PACKET), 16 * u64(qwc)))
      return "a morph batch's packet passes its bytes";
  }
  // Each batch's vertex tag sends its vertices from the buffer at its first vertex, rounded down
  // to an even one: they lie in the record's slots.
  const u64 slots = mc_slots(batches, b);
  for (u32 k = 0; k < b; ++k, guest_back_edge(c, place.loop_head)) {
    const u32 at = u32(batches + MC_BATCH_BYTES * k);
    const u32 n = mem_load32(at + MC_BATCH_VERTS);
    if (n != 0 && u64(mem_load32(at + MC_BATCH_FIRST) & ~1u) + mc_even(n) > slots)
      return "a morph batch's vertices pass its record's buffers";
  }
  const u32 m = mem_load16(rec + MPKT_TARGETS), stride = mem_load16(rec + MPKT_TARGET_STRIDE);
  if (m > 0xff) return "a morph record has more targets than its state counts";
  // The build reads as many groups as the state keeps.
  const u32 groups = u16(slots / 4);
  if (groups != 0 && !holds(word(rec + MPKT_GROUPS), u64(MDRAW_MORPH_GROUP_BYTES) * groups))
    return "a morph record's vertex groups pass its bytes";
  u64 data = 0;
  for (u32 j = 0; j < m; ++j)
    data = std::max(data, mdraw_morph_target_bytes(groups, u16(j * stride)));
  if (data != 0 && !holds(word(rec + MPKT_TARGET_DATA), data))
    return "a morph record's target data passes its bytes";
  return nullptr;
}

u32 morph_ctrl_init(GuestContext& c, u32 ctl, u32 anim_record, u32 mesh_record) {
  using namespace morph_controller_detail;
  // The mesh its binding bound: a holder's word names one only where a mesh of the class of
  // meshes starts that a binding, which comes first (and says why when it does not), bound; one
  // refused since is none. Its records lie in its bytes.
  u32 mesh = keyed_bound_mesh(mesh_record);
  if (mesh != 0 && res_refused(mesh)) mesh = 0;
  const u32 records = mesh == 0 ? 0 : mem_load32(mesh + MESH_PACKETS);
  if (mesh != 0) {
    const s64 n = s32(mem_load32(mesh + MESH_PACKET_COUNT));
    const u64 end = u64(mesh) + res_bytes_left(mesh);
    if (n > 0 && (records < mesh || u64(records) + MPKT_BYTES * u64(n) > end)) {
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[model] morph controller at %08x: the records of mesh %08x pass its bytes\n",
                   ctl, mesh);
      mesh = 0;
    }
  }
  mem_store32(ctl + MORPH_CTL_MESH, mesh);
  mem_store32(ctl + MORPH_CTL_RES, model_anim_resource(anim_record));
  mem_store32(ctl + MORPH_CTL_RES2, 0);
  mem_storef(ctl + MORPH_CTL_SCALE, 1.0f);
  mem_store32(ctl + MORPH_CTL_STOPS, 0);
  for (u32 k = 0; k < 2; ++k) {
    const u32 track = ctl + MORPH_CTL_TRACK_A + MTRACK_BYTES * k;
    morph_track_reset(c, track);
    mem_store32(ctl + MORPH_CTL_SLOT0 + 4 * k, track);
    mem_store8(ctl + MORPH_CTL_ACTIVE0 + k, 0);
  }
  mem_store32(ctl + MORPH_CTL_TARGET_COUNT, 0);
  mem_store32(ctl + MORPH_CTL_TARGETS, 0);
  mem_store32(ctl + MORPH_CTL_PARTS, 0);
  mem_store32(ctl + MORPH_CTL_SELECTOR, 1);
  // No mesh (refused, or none) has no records.
  mem_store32(ctl + MORPH_CTL_PART_COUNT, mesh == 0 ? 0 : mem_load32(mesh + MESH_PACKET_COUNT));
  auto count = [ctl] { return s32(mem_load32(ctl + MORPH_CTL_PART_COUNT)); };
  for (s32 i = 0; i < count(); ++i, guest_back_edge(c, 0x2167b0)) {
    const u32 rec = records + MPKT_BYTES * u32(i);
    if (!mc_record_usable(c, mesh, rec, u32(i), true)) continue;
    mem_store32(ctl + MORPH_CTL_TARGET_COUNT,
                mem_load32(ctl + MORPH_CTL_TARGET_COUNT) + mem_load16(rec + MPKT_TARGETS));
  }
  const u32 targets = mem_load32(ctl + MORPH_CTL_TARGET_COUNT);
  if (targets == 0 || count() <= 0) return ctl;
  const u32 target_array = heap_alloc_aligned(c, MORPH_TARGET_BYTES * targets, 128);
  const u32 parts = heap_alloc_aligned(c, MORPH_PART_BYTES * u32(count()), 128);
  if (target_array == 0 || parts == 0) {
    // Without its arrays the controller has no targets: nothing is written through a failed
    // allocation.
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[model] morph controller at %08x: the heap is exhausted\n", ctl);
    mem_store32(ctl + MORPH_CTL_TARGET_COUNT, 0);
    return ctl;
  }
  mem_store32(ctl + MORPH_CTL_TARGETS, target_array);
  mem_store32(ctl + MORPH_CTL_PARTS, parts);
  u32 cursor = 0, ordinal = 0;
  for (s32 i = 0; i < count(); ++i, guest_back_edge(c, 0x2167b0)) {
    const u32 rec = records + MPKT_BYTES * u32(i), s = parts + MORPH_PART_BYTES * u32(i);
    mem_store16(s + MORPH_PART_INDEX, u16(i));
    mem_store8(s + MORPH_PART_BUFFER, 255);
    mem_store8(s + MORPH_PART_TARGETS, 0);
    mem_store32(s + MORPH_PART_FIRST_TARGET, 0);
    mem_store16(s + MORPH_PART_PAIRS, 0);
    for (u32 w = MORPH_PART_VERTS; w <= MORPH_PART_CHAIN1; w += 4) mem_store32(s + w, 0);
    if (mem_load16(rec + MPKT_KIND) != MPKT_KIND_MORPH) continue;
    const u32 m = mem_load16(rec + MPKT_TARGETS);
    // The records are as the first pass found them (nothing here writes them); a record that
    // took more targets now than then would write past the target array.
    if (cursor / MORPH_TARGET_BYTES + m > targets || !mc_record_usable(c, mesh, rec, u32(i), false))
      continue;
    mem_store8(s + MORPH_PART_TARGETS, u8(m));
    mem_store32(s + MORPH_PART_FIRST_TARGET, target_array + cursor);
    const u32 b = mem_load16(rec + MPKT_BATCHES), batches = mem_load32(rec + MPKT_BATCH_TABLE);
    u32 q = 1;
    for (u32 k = 0; k < b; ++k)
      q += mem_load32(batches + MC_BATCH_BYTES * k + MC_BATCH_VERTS) != 0 ? 2 : 1;
    const u32 a = u32(mc_slots(batches, b));
    mem_store16(s + MORPH_PART_PAIRS, u16(a / 2));
    mem_store16(s + MORPH_PART_GROUPS, u16(a / 4));
    const u32 verts = heap_alloc_aligned(c, 48 * a, 128);
    const u32 chain0 = heap_alloc_aligned(c, 16 * q, 128);
    const u32 chain1 = heap_alloc_aligned(c, 16 * q, 128);
    if (verts != 0 && chain0 != 0 && chain1 != 0) {
      mem_store32(s + MORPH_PART_VERTS, verts);
      mem_store32(s + MORPH_PART_BUF0, verts);
      mem_store32(s + MORPH_PART_BUF1, verts + 24 * a);
      mem_store32(s + MORPH_PART_CHAIN0, chain0);
      mem_store32(s + MORPH_PART_CHAIN1, chain1);
      mc_write_chain(chain0, batches, b, verts);
      mc_write_chain(chain1, batches, b, verts + 24 * a);
    }
    for (u32 j = 0; j < m; ++j, cursor += MORPH_TARGET_BYTES) {
      const u32 t = target_array + cursor;
      mem_store16(t + MORPH_TARGET_ORDINAL, u16(ordinal));
      mem_store16(t + MORPH_TARGET_INDEX, u16(j));
      mem_store16(t + MORPH_TARGET_RECORD, u16(i));
      mem_store16(t + MORPH_TARGET_DATA, u16(j * mem_load16(rec + MPKT_TARGET_STRIDE)));
      mem_storef(t + MORPH_TARGET_WEIGHT, 0.0f);
      mem_storef(t + MORPH_TARGET_SLOT1, 0.0f);
    }
    ++ordinal;
  }
  return ctl;
}
GUEST_FUNCTION(morph_ctrl_init, 0x2167b0)

void morph_track_reset(GuestContext&, u32 track) {
  mem_store32(track + MTRACK_TIME, 0);
  mem_store32(track + MTRACK_PREV, 0);
  mem_store32(track + MTRACK_LENGTH, 0);
  mem_storef(track + MTRACK_RATE, 1.0f);
  mem_store32(track + MTRACK_ANIM, 0xffffffffu);
  mem_storef(track + MTRACK_FADE_WEIGHT, 1.0f);
  for (u32 b = MTRACK_SETUP; b <= MTRACK_UNUSED35; ++b) mem_store8(track + b, 0);
  mem_store32(track + MTRACK_FADE_ELAPSED, 0);
  mem_store32(track + MTRACK_FADE_LENGTH, 0);
  mem_store16(track + MTRACK_UNUSED44, 0);
  mem_store16(track + MTRACK_CHANNEL_COUNT, 0);
  mem_store32(track + MTRACK_RESOURCE, 0);
  mem_store32(track + MTRACK_CHANNELS, 0);
  mem_store32(track + MTRACK_ENTRY, 0);
}
GUEST_FUNCTION(morph_track_reset, 0x2162d0)

void morph_ctrl_part(GuestContext&, u32 ctl, u32 index, u32 out) {
  mem_store32(out, mem_load32(ctl + MORPH_CTL_PARTS) + MORPH_PART_BYTES * (index & 0xffff));
}
GUEST_FUNCTION(morph_ctrl_part, 0x217890)

void morph_collect_weights(GuestContext& c, u32 ctl, u32 index, u32 list) {
  const u32 s = mem_load32(ctl + MORPH_CTL_PARTS) + MORPH_PART_BYTES * (index & 0xffff);
  mem_store32(list + MWL_COUNT, 0);
  for (u32 k = 0; k < mem_load8(s + MORPH_PART_TARGETS); ++k, guest_back_edge(c, 0x217760)) {
    const u32 t = mem_load32(s + MORPH_PART_FIRST_TARGET) + MORPH_TARGET_BYTES * k;
    const f32 w = mem_loadf(t + MORPH_TARGET_WEIGHT);
    if (w <= 0.0f) continue;
    const u32 n = mem_load32(list + MWL_COUNT);
    const u32 pair = list + MWL_PAIRS + MWL_PAIR_BYTES * n;
    mem_store32(pair, mem_load32(t + MORPH_TARGET_WEIGHT));
    mem_store32(pair + 4, mem_load16(t + MORPH_TARGET_DATA));
    mem_store32(list + MWL_COUNT, n + 1);
    if (n + 1 == MWL_MAX_PAIRS) return;
  }
  const u32 n = mem_load32(list + MWL_COUNT);
  if (n < MWL_KEEP + 1) return;
  u32 lo = 0, hi = n - 1;
  for (;;) {
    guest_back_edge(c, 0x217760);
    const u32 p = morph_weight_partition(c, list, lo, hi, lo);
    if (p + 1 < MWL_KEEP) lo = p + 1;
    else if (p + 1 > MWL_KEEP) hi = p - 1;
    else break;
  }
  mem_store32(list + MWL_COUNT, MWL_KEEP);
}
GUEST_FUNCTION(morph_collect_weights, 0x217760)

u32 morph_weight_partition(GuestContext& c, u32 list, u32 lo, u32 hi, u32 x) {
  using namespace morph_controller_detail;
  auto weight = [list](u32 k) { return mem_loadf(list + MWL_PAIRS + MWL_PAIR_BYTES * k); };
  const f32 pw = weight(x);
  mc_swap_pairs(list, x, hi);
  u32 store = lo;
  for (u32 i = lo; i < hi; ++i, guest_back_edge(c, 0x217670)) {
    if (!(pw > weight(i))) {
      mc_swap_pairs(list, i, store);
      ++store;
    }
  }
  mc_swap_pairs(list, store, hi);
  return store;
}
GUEST_FUNCTION(morph_weight_partition, 0x217670)

}  // namespace guest
