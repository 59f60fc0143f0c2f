// Binding of the world's draw resources (in the world image and in streamed blocks): reference
// fields relocated through the paged map, texture ids turned into registered texture entries,
// each batch given the material callbacks of its draw type, the address words of its DMA chains
// relocated once, and the batches handed to the draw-type registry.
//
// The resource comes from the world file and lies in the page map's memory (the resident image,
// or a streamed block's slot): the binding reads and writes only inside those bytes. The whole
// resource is walked first, without writing, as the binding will walk it: every record, batch and
// chain tag it follows, translated through the page map, must lie in them (an offset the map does
// not map translates into page 0), every reference word is relocated once, every chain tag once
// however many walks reach it, and no count, flag or tag it follows lies where the binding (or
// the registry after it, or the callers' entry mark) writes, so what was walked is what the
// binding finds. A resource that breaks this is not bound at all: one "[draw]" line, nothing
// written, nothing handed to the registry.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/oslib/oslib.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/write_check.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw_binding_detail {

constexpr u32 TAG_BYTES = 16, TAG_ADDRESS = 4, ADDRESS_MASK = 0x7fffffff, SPR_FLAG = 0x80000000;
// A batch's chain that the binding does not walk.
constexpr u32 NOT_WALKED = 0xffffffff;

// Whether a tag of this id carries an address that binding relocates (refe, next, ref, refs,
// call).
bool carries_address(u32 id) { return id != 1 && id != 6 && id != 7; }

// The walk of a resource before it is bound, over the bytes that hold it. Kept in one static
// record: nothing with a destructor lives across the calls into guest code.
class BindWalk {
 public:
  // A walk over [start, start + bytes).
  void start(GuestContext& c, u32 start, u32 bytes) {
    c_ = &c;
    lo_ = start, hi_ = u64(start) + bytes;
    why_ = nullptr, where_ = 0, parts_ = 0;
    refs_.clear(), tags_.clear(), outer_.clear(), inner_.clear(), chains_.clear();
    writes_.clear();
    tag_words.clear(), walked.clear();
  }
  bool ok() const { return why_ == nullptr; }
  const char* why() const { return why_; }
  u64 where() const { return where_; }

  // The resource at `r` as draw_res_bind binds it.
  bool resource(u32 r) {
    if (!span(r, DRB_TABLE + 4)) return fail(r, "resource outside its bytes");
    const s32 n = s32(trusted(r + DRB_COUNT, 4));
    if (n == 0) return true;
    const u32 table = relocated(r + DRB_TABLE);
    for (s32 i = 0; i < n && ok(); ++i) entry(relocated(u64(table) + 4 * u64(i)));
    return settled();
  }
  // A chain on its own, as draw_res_chain_relocate relocates it.
  bool chain(u32 t) {
    walk(t);
    return settled();
  }

  // The chains' address words in the order the walks relocate them, each once, and for each
  // batch in binding order the end of its chain's words among them (NOT_WALKED: not walked).
  std::vector<u32> tag_words, walked;

 private:
  void entry(u64 e) {
    if (!ok()) return;
    if (!span(e, DRBE_BATCHES + 4)) return void(fail(e, "entry outside its bytes"));
    writes(e + DRBE_BYTE2, 1);  // the callers mark a bound entry
    const s32 n = s32(trusted(e + DRBE_BATCH_COUNT, 4));
    const u32 array = relocated(e + DRBE_BATCHES);
    chains_.clear();
    for (s32 j = 0; j < n && ok(); ++j) {
      const u64 b = u64(array) + DBATCH_BYTES * u64(j);
      if (!span(b, DBATCH_BYTES)) return void(fail(b, "batch outside its bytes"));
      // The words below the flag: the binding's and the registry's (owner, texture, state slot,
      // draw type, callbacks, node draw).
      writes(b, DBATCH_NO_CHAIN);
      const u32 chain = relocated(b + DBATCH_DATA);
      relocated(b + DBATCH_PARAMS);
      // A chain that an earlier batch of the entry is drawn by was walked with that batch; one
      // that an earlier batch only sends by count was not.
      const bool walk = trusted(b + DBATCH_NO_CHAIN, 2) == 0 && chain != 0 &&
                        chains_.insert(chain).second;
      if (walk) this->walk(chain);
      walked.push_back(walk ? u32(tag_words.size()) : NOT_WALKED);
    }
  }

  // A chain walk: a call tag's chain, which the DMAC runs before it goes on after the call's
  // data, is walked too, up to its ret (a call inside it is relocated, not followed: the DMAC's
  // address stack holds the frame's call and this one). Each part of a walk (its own chain, a
  // call's) notes the tags it goes on from, outside a call and inside one; from a tag that an
  // earlier part went on from the same way the walk follows what that part relocated, and a part
  // that comes back to a tag of its own runs in a cycle.
  void walk(u32 chain) {
    const u32 own = ++parts_;
    u32 part = own;
    u64 back = 0;
    bool inner = false;
    for (u64 t = chain; t != 0 && ok();) {
      if (!span(t, TAG_BYTES)) return void(fail(t, "chain tag outside its bytes"));
      const auto [mark, first] = (inner ? inner_ : outer_).try_emplace(u32(t), part);
      if (!first && mark->second == part) return void(fail(t, "chain without an end"));
      if (!first) {
        if (!inner) return;
        inner = false, part = own, t = back;
        continue;
      }
      const u32 head = trusted(t, 4), id = (head >> 28) & 7;
      const u32 to = carries_address(id) ? tag_address(u32(t)) & ADDRESS_MASK : 0;
      const u64 after = t + TAG_BYTES * (u64(head & 0xffff) + 1);
      switch (id) {
        case 1: t = after; break;
        case 5:
          if (!inner && to != 0) {
            back = after, inner = true, part = ++parts_, t = to;
          } else {
            t = after;
          }
          break;
        case 2: t = to; break;
        case 3: case 4: t += TAG_BYTES; break;
        default:  // refe, ret and end stop the walk, or the called chain's
          if (!inner) return;
          inner = false, part = own, t = back;
          break;
      }
    }
  }

  bool span(u64 a, u64 n) const { return a >= lo_ && a + n <= hi_; }
  // A reference word relocated (once) through the page map; its value after relocation.
  u32 relocated(u64 w) {
    if (!ok()) return 0;
    if (!span(w, 4)) return fail(w, "reference outside its bytes"), 0;
    if (!refs_.insert(u32(w)).second) return fail(w, "reference relocated twice"), 0;
    writes(w, 4);
    const u32 v = mem_load32(u32(w));
    return v == 0 ? 0 : pagemap_translate(*c_, v);
  }
  // A tag's address as its relocation leaves it: relocated when a walk of this resource first
  // reaches the tag, and not again.
  u32 tag_address(u32 t) {
    const u32 w = t + TAG_ADDRESS;
    if (const auto it = tags_.find(w); it != tags_.end()) return it->second;
    writes(w, 4);
    const u32 v = mem_load32(w);
    const u32 moved = (pagemap_translate(*c_, v & ADDRESS_MASK) & ADDRESS_MASK) | (v & SPR_FLAG);
    tags_.emplace(w, moved);
    tag_words.push_back(w);
    return moved;
  }
  // A count, flag or tag head of `n` bytes that the walk follows.
  u32 trusted(u64 a, u32 n) {
    writes_.trusted(a, n);
    return n == 2 ? mem_load16(u32(a)) : mem_load32(u32(a));
  }
  void writes(u64 a, u64 n) { writes_.writes(a, n); }
  // After the walk: no two writes meet and nothing the walk followed lies where one writes.
  bool settled() {
    if (!ok()) return false;
    u64 at = 0;
    switch (writes_.settle(&at)) {
      case WriteCheck::Fault::OVERLAP: return fail(at, "records overlap where binding writes");
      case WriteCheck::Fault::TRUSTED_WRITTEN:
        return fail(at, "a count, flag or tag where binding writes");
      case WriteCheck::Fault::NONE: return true;
    }
    return true;
  }
  bool fail(u64 at, const char* why) {
    if (why_ == nullptr) why_ = why, where_ = at;
    return false;
  }

  GuestContext* c_ = nullptr;
  u64 lo_ = 0, hi_ = 0;
  const char* why_ = nullptr;
  u64 where_ = 0;
  u32 parts_ = 0;
  std::unordered_set<u32> refs_, chains_;
  std::unordered_map<u32, u32> tags_, outer_, inner_;  // tag word: value; tag: part
  WriteCheck writes_;
};

BindWalk& bind_walk() {
  static BindWalk walk;
  return walk;
}

// Starts the walk over the page map's memory that holds `at`; false (one line) when none does.
bool walk_from(GuestContext& c, u32 at, const char* what) {
  u32 start = 0, bytes = 0;
  if (!pagemap_memory_holding(at, &start, &bytes)) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[draw] %s %08x not bound: it lies outside the page map's memory\n", what, at);
    return false;
  }
  bind_walk().start(c, start, bytes);
  return true;
}

bool refused(u32 at, const char* what, const BindWalk& w) {
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[draw] %s %08x not bound: %s (%08llx)\n", what, at, w.why(),
               (unsigned long long)w.where());
  return false;
}

// The chain words that the walk relocates, from `from` to `to`, each once; then the data cache
// written back for the DMA controller.
void relocate_tags(GuestContext& c, const BindWalk& w, size_t from, size_t to) {
  for (size_t k = from; k < to; ++k, guest_back_edge(c, 0x22c820)) {
    const u32 word = w.tag_words[k], v = mem_load32(word);
    mem_store32(word, (pagemap_translate(c, v & ADDRESS_MASK) & ADDRESS_MASK) | (v & SPR_FLAG));
  }
  os_syscall(c, 0x22c820, SYS_FLUSH_CACHE, 0);
}

void relocate(GuestContext& c, u32 word) { pagemap_fixup_ref(c, word); }

u32 bind_callback(u32 id, bool begin) {
  switch (id & 0xffff) {
    case 0x1090: return begin ? DTYPE_CB_BEGIN_GLOW : DTYPE_CB_END;
    case 0x0010: case 0x1011: case 0x1012: case 0x1013: case 0x1014: case 0x1040: case 0x109a:
    case 0x10e8: case 0x10e9: case 0x10ea: case 0x10eb: case 0x3010:
      return begin ? DTYPE_CB_BEGIN : DTYPE_CB_END;
    default: return 0;
  }
}

}  // namespace draw_binding_detail

using namespace draw_binding_detail;

u32 draw_bind_begin_callback(GuestContext&, u32 id) { return bind_callback(id, true); }
GUEST_FUNCTION(draw_bind_begin_callback, 0x22ac90)

u32 draw_bind_end_callback(GuestContext&, u32 id) { return bind_callback(id, false); }
GUEST_FUNCTION(draw_bind_end_callback, 0x22ad80)

void draw_res_bind(GuestContext& c, u32 res, u32 owner) {
  if (!walk_from(c, res, "resource")) return;
  BindWalk& w = bind_walk();
  if (!w.resource(res)) return void(refused(res, "resource", w));
  if (mem_load32(res + DRB_COUNT) == 0) return;
  relocate(c, res + DRB_TABLE);
  size_t batch = 0, tag = 0;
  for (s32 i = 0; i < s32(mem_load32(res + DRB_COUNT)); ++i, guest_back_edge(c, 0x22c550)) {
    const u32 slot = mem_load32(res + DRB_TABLE) + 4 * u32(i);
    relocate(c, slot);
    const u32 e = mem_load32(slot);
    relocate(c, e + DRBE_BATCHES);
    for (s32 j = 0; j < s32(mem_load32(e + DRBE_BATCH_COUNT)); ++j, guest_back_edge(c, 0x22c550)) {
      const u32 b = mem_load32(e + DRBE_BATCHES) + DBATCH_BYTES * u32(j);
      mem_store32(b + DBATCH_OWNER, e);
      mem_store32(b + DBATCH_TEXTURE, dtype_lookup_indexed(c, s32(mem_load32(b + DBATCH_TEXTURE))));
      mem_store32(b + DBATCH_BEGIN, draw_bind_begin_callback(c, mem_load16(b + DBATCH_TYPE)));
      mem_store32(b + DBATCH_END, draw_bind_end_callback(c, mem_load16(b + DBATCH_TYPE)));
      relocate(c, b + DBATCH_DATA);
      relocate(c, b + DBATCH_PARAMS);
      // The chain's tags that this batch's walk reached first: each relocated once in the
      // resource's binding, whichever walk reached it.
      if (const u32 end = w.walked[batch++]; end != NOT_WALKED) {
        relocate_tags(c, w, tag, end);
        tag = end;
      }
    }
  }
  // The pass above read the draw-type ids; the registry replaces them by its indices.
  for (s32 i = 0; i < s32(mem_load32(res + DRB_COUNT)); ++i, guest_back_edge(c, 0x22c550))
    dtype_bind_records(c, mem_load32(mem_load32(res + DRB_TABLE) + 4 * u32(i)), owner);
}
GUEST_FUNCTION(draw_res_bind, 0x22c550)

void draw_res_set_entry_byte2(GuestContext& c, u32 res, u32 byte) {
  // The entries lie with their resource in the page map's memory.
  u32 start = 0, bytes = 0;
  const bool held = pagemap_memory_holding(res, &start, &bytes);
  auto inside = [&](u64 a, u64 n) { return held && a >= start && a + n <= u64(start) + bytes; };
  if (!inside(res, DRB_TABLE + 4)) return;
  for (s32 i = 0; i < s32(mem_load32(res + DRB_COUNT)); ++i, guest_back_edge(c, 0x22c7e0)) {
    const u64 slot = u64(mem_load32(res + DRB_TABLE)) + 4 * u64(i);
    const u64 mark = inside(slot, 4) ? u64(mem_load32(u32(slot))) + DRBE_BYTE2 : 0;
    if (!inside(mark, 1)) {
      static host::DiagLimit limit(16);
      if (limit.take()) host::diag("[draw] resource %08x: entry %d outside its bytes\n", res, i);
      return;
    }
    mem_store8(u32(mark), u8(byte));
  }
}
GUEST_FUNCTION(draw_res_set_entry_byte2, 0x22c7e0)

void draw_res_chain_relocate(GuestContext& c, u32, u32 chain) {
  if (chain != 0 && walk_from(c, chain, "chain")) {
    BindWalk& w = bind_walk();
    if (w.chain(chain)) return relocate_tags(c, w, 0, w.tag_words.size());
    refused(chain, "chain", w);
  }
  os_syscall(c, 0x22c820, SYS_FLUSH_CACHE, 0);
}
GUEST_FUNCTION(draw_res_chain_relocate, 0x22c820)

}  // namespace guest
