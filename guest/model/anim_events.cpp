// Animation events: after a frame step the layers' one-step flags, the event keys passed by the
// playing animations and the timed records of channel 0's animations go to the owner's listener.
// Layer and key events of one kind and animation from several channels merge into one call
// whose channel mask holds all their bits; two shared queues hold them during one collection.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"

namespace guest {
namespace anim_events_detail {

// Layer flag bytes in the order they are noted, with their kinds.
constexpr struct {
  // The kind picks the slot inside a queue entry and reaches the listener as kind - 1, so
  // LAYER_EV_STARTED (3) arrives as code 2. The row order fixes the order in which one layer's
  // events are noted, and thereby delivered.
  u32 flag, kind;
} EVT_LAYER_FLAGS[] = {{LAYER_EV_STARTED, 3}, {LAYER_EV_BOUNDARY, 4}, {LAYER_EV_FADE_START, 1},
                       {LAYER_EV_FADE_DONE, 2}};

// Channel 33 gives the same bit as channel 1; without the & 31 a shift by 32 or more would be
// undefined in C++.
inline u32 evt_bit(u32 ch) { return 1u << (ch & 31); }  // as the shift by register does

}  // namespace anim_events_detail

using namespace anim_events_detail;

// Calls the listener's event operation. d and e are not in the call's argument list: they travel
// in the frame's first two 8-byte slots, sign-extended, so 0xffffffff arrives as 64 one bits.
// Bytes 16 to 31 hold a zero vector that stands in when vec is 0, so the listener gets the address
// of a vector either way.
void model_event_send(GuestContext& c, u32 listener, u32 anim, u32 mask, u32 code, u32 a, u32 b,
                      u32 word_c, u32 d, u32 e, u32 vec) {
  GuestFrame frame(c, 32);
  mem_store64(frame.at(0), u64(s64(s32(d))));
  mem_store64(frame.at(8), u64(s64(s32(e))));
  u32 zero = frame.at(16);
  for (u32 i = 0; i < 16; i += 4) mem_store32(zero + i, 0);
  if (vec != 0) zero = vec;
  cxx_vcall(c, listener, LISTENER_OP_EVENT, anim, mask, code, a, b, zero, word_c);
}

// Runs the three sources in a fixed order: layer flags, then key events, then timed records. The
// first two go through their shared queues and are delivered before the next source starts; the
// timed records are sent directly.
void model_anim_events_run(GuestContext& c, u32 inst) {
  model_layer_events_collect(c, inst);
  model_key_events_collect(c, inst);
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  // Slot 0 is read below, so a mixer without channels has to stop here.
  if (mixer == 0 || mem_load32(mixer + MIX_CHANNELS) == 0) return;
  // Both layers fire their timed records during a cross-fade, unlike the key events, which come
  // from one layer per channel.
  for (u32 field : {SLOT_LAYER_A, SLOT_LAYER_B}) {
    const u32 layer = mem_load32(mixer_slot(mixer, 0) + field);
    if (!chobj_enabled(mixer, layer)) continue;
    model_timed_records_fire(c, inst, s32(mem_load32(layer + LAYER_ANIM)),
                             s32(mem_load32(layer + LAYER_SET)),
                             mem_load32(layer + LAYER_PREV_FRAME), mem_load32(layer + LAYER_FRAME));
  }
}
GUEST_FUNCTION(model_anim_events_run, 0x213c00)

void model_layer_events_collect(GuestContext& c, u32 inst) {
  // The queue is shared between instances, so the count is reset before the mixer test; even an
  // instance without a mixer leaves no old entries behind.
  mem_store32(LAYER_EVQ + LAYER_EVQ_COUNT, 0);
  const u32 mixer = mem_load32(inst + MINST_MIXER);
  if (mixer == 0) return;
  const u32 n = mem_load32(mixer + MIX_CHANNELS);
  for (u32 ch = 0; ch < n; ++ch, guest_back_edge(c, 0x213ce0)) {
    const u32 slot = mixer_slot(mixer, ch);
    // With the first layer off the whole channel is passed over, whatever the state of the second.
    if (!chobj_enabled(mixer, mem_load32(slot + SLOT_LAYER_A))) continue;
    for (u32 field : {SLOT_LAYER_A, SLOT_LAYER_B}) {
      const u32 layer = mem_load32(slot + field);
      if (!chobj_enabled(mixer, layer)) continue;
      // The flag bytes are only read here; this pass does not clear them.
      for (const auto& f : EVT_LAYER_FLAGS)
        if (mem_load8(layer + f.flag) != 0)
          anim_layer_evq_note(c, LAYER_EVQ, f.kind, s32(mem_load32(layer + LAYER_ANIM)),
                              evt_bit(ch));
    }
  }
  if (mem_load32(LAYER_EVQ + LAYER_EVQ_COUNT) != 0)
    anim_layer_evq_dispatch(c, LAYER_EVQ, mem_load32(inst + MINST_LISTENER));
}
GUEST_FUNCTION(model_layer_events_collect, 0x213ce0)

u32 anim_layer_evq_new(GuestContext&, u32 queue) {
  const u32 n = mem_load32(queue + LAYER_EVQ_COUNT);
  // A full queue takes no more entries (past it lie the count and other data).
  if (n >= LAYER_EVQ_MAX) return 0;
  const u32 e = queue + LEVQ_ENTRY_BYTES * n;
  mem_store32(queue + LAYER_EVQ_COUNT, n + 1);
  // The entry's memory is reused from earlier collections, so the four noted bytes are cleared.
  // The animation and mask words keep old values and mean nothing until their slot is noted.
  for (u32 k = 0; k < 4; ++k) mem_store8(e + LEVQ_SLOT_BYTES * k + LEVQ_NOTED, 0);
  return e;
}
GUEST_FUNCTION(anim_layer_evq_new, 0x211fc0)

void anim_layer_evq_note(GuestContext& c, u32 queue, u32 kind, s32 anim, u32 bit) {
  // Kinds are 1 to 4; kind 0 would wrap in the slot offset below and address memory outside the
  // entry.
  if (kind < 1 || kind > 4) return;
  const u32 slot_ofs = LEVQ_SLOT_BYTES * (kind - 1);
  const u32 n = mem_load32(queue + LAYER_EVQ_COUNT);
  for (u32 i = 0; i < n && i < LAYER_EVQ_MAX; ++i) {
    const u32 s = queue + LEVQ_ENTRY_BYTES * i + slot_ofs;
    // Merges on the same kind and animation. When channels 0 and 2 both start animation 7 in one
    // step, the first note makes an entry with mask 1 and the second turns it into 5.
    if (mem_load8(s + LEVQ_NOTED) != 0 && s32(mem_load32(s + LEVQ_ANIM)) == anim) {
      mem_store32(s + LEVQ_MASK, mem_load32(s + LEVQ_MASK) | bit);
      return;
    }
  }
  const u32 e = anim_layer_evq_new(c, queue);
  // With the queue full a new event is dropped, while events that match an existing entry are
  // still merged above.
  if (e == 0) return;
  mem_store8(e + slot_ofs + LEVQ_NOTED, 1);
  mem_store32(e + slot_ofs + LEVQ_ANIM, u32(anim));
  mem_store32(e + slot_ofs + LEVQ_MASK, bit);
}
GUEST_FUNCTION(anim_layer_evq_note, 0x211ff0)

void anim_layer_evq_dispatch(GuestContext& c, u32 queue, u32 listener) {
  // The count is read from guest memory again on each pass, so a change made during a listener
  // call takes effect at once.
  for (u32 i = 0; i < mem_load32(queue + LAYER_EVQ_COUNT) && i < LAYER_EVQ_MAX; ++i) {
    for (u32 k = 1; k <= 4; ++k) {
      const u32 s = queue + LEVQ_ENTRY_BYTES * i + LEVQ_SLOT_BYTES * (k - 1);
      if (mem_load8(s + LEVQ_NOTED) == 0) continue;
      model_event_send(c, listener, mem_load32(s + LEVQ_ANIM), mem_load32(s + LEVQ_MASK), k - 1,
                       0, 0, 0, 0, 0xffffffff);
    }
  }
}
GUEST_FUNCTION(anim_layer_evq_dispatch, 0x212220)

// The key events a level's animations queued are its own: at its leave the queue holds none.
void anim_key_evq_forget() {
  // Clears the count and the whole entry area word by word, whereas a collection resets just the
  // count and leaves old data addresses in the entries.
  for (u32 a = 0; a < KEY_EVQ_ENTRIES + KEVQ_ENTRY_BYTES * KEY_EVQ_MAX; a += 4) mem_store32(KEY_EVQ + a, 0);
}

void model_key_events_collect(GuestContext& c, u32 inst) {
  // The count is the queue's first word. It is reset before the early returns, so entries of the
  // previous instance are never sent to this one.
  mem_store32(KEY_EVQ, 0);
  const u32 mixer = mem_load32(inst + MINST_MIXER), r = mem_load32(inst + MINST_RESOURCE);
  if (mixer == 0 || r == 0) return;
  const u32 n = mem_load32(mixer + MIX_CHANNELS);
  for (u32 ch = 0; ch < n; ++ch, guest_back_edge(c, 0x2140f0)) {
    const u32 slot = mixer_slot(mixer, ch);
    if (!chobj_enabled(mixer, mem_load32(slot + SLOT_LAYER_A))) continue;
    const u32 backward = mem_loadf(inst + MINST_TIME_FACTOR) < 0.0f ? 1 : 0;
    const u32 b = mem_load32(slot + SLOT_LAYER_B);
    // During a cross-fade only the incoming animation gives events.
    const u32 layer = chobj_enabled(mixer, b) ? b : mem_load32(slot + SLOT_LAYER_A);
    const u32 anim = mem_load32(layer + LAYER_ANIM);
    // Animations of the second resource give no key events; their timed records are still handled
    // by model_timed_records_fire.
    if ((anim & ANIM_SECOND_RES) != 0) continue;
    const u32 e = anim_res_entry(c, r, anim & ~ANIM_SECOND_RES, mem_load32(layer + LAYER_SET));
    if (e == 0 || mem_load32(e + ANIM_ENTRY_EVENT_COUNT) == 0) continue;
    // The key and data tables are stored as offsets from the entry. Frames, count and animation
    // number are cut to 16 bits, the width the scan works in.
    anim_key_evq_scan_body(KEY_EVQ, mem_load32(layer + LAYER_PREV_FRAME) & 0xffff,
                           mem_load32(layer + LAYER_FRAME) & 0xffff, backward,
                           e + mem_load32(e + ANIM_ENTRY_EVENT_KEYS),
                           e + mem_load32(e + ANIM_ENTRY_EVENT_DATA),
                           mem_load32(e + ANIM_ENTRY_EVENT_COUNT) & 0xffff, anim & 0xffff,
                           evt_bit(ch));
  }
  const u32 listener = mem_load32(inst + MINST_LISTENER);
  for (u32 j = 0; j < mem_load32(KEY_EVQ) && j < KEY_EVQ_MAX; ++j) {
    const u32 q = KEY_EVQ + KEY_EVQ_ENTRIES + KEVQ_ENTRY_BYTES * j;
    // The listener receives the guest address of the key's data, not a copy, followed by the key's
    // id.
    model_event_send(c, listener, mem_load16(q + KEVQ_ANIM), mem_load32(q + KEVQ_MASK),
                     MODEL_EV_KEY, mem_load32(q + KEVQ_DATA), mem_load32(q + KEVQ_ID), 0, 0,
                     0xffffffff);
  }
}
GUEST_FUNCTION(model_key_events_collect, 0x2140f0)

u32 anim_key_evq_scan_body(u32 queue, u32 prev, u32 cur, u32 backward, u32 keys, u32 data,
                           u32 count, u32 anim, u32 bit) {
  prev &= 0xffff, cur &= 0xffff, anim &= 0xffff;
  // Playing backward swaps the ends, so the same test serves both directions: prev 14 and cur 10
  // give the window 10 to 14.
  const u32 lo = backward == 0 ? prev : cur, hi = backward == 0 ? cur : prev;
  for (u32 k = 0; k < (count & 0xffff); ++k) {
    const u32 t = mem_load16(keys + ANIM_EVENT_KEY_BYTES * k);
    const u32 id = mem_load16(keys + ANIM_EVENT_KEY_BYTES * k + 2);
    const u32 d = data + ANIM_EVENT_DATA_BYTES * k;
    // The window holds lo but not hi. From 10 to 14 the keys 10 to 13 pass and key 14 waits for
    // the next step, so no key fires twice. When lo > hi the step went over the loop point: prev
    // 28 and cur 3 pass keys from 28 on and keys 0 to 2. Equal frames pass nothing.
    const bool passed = lo <= hi ? (lo <= t && t < hi) : (t >= lo || t < hi);
    if (!passed) continue;
    const u32 n = mem_load32(queue);
    bool merged = false;
    for (u32 j = 0; j < n && j < KEY_EVQ_MAX && !merged; ++j) {
      const u32 q = queue + KEY_EVQ_ENTRIES + KEVQ_ENTRY_BYTES * j;
      // The data address is part of the match, so two keys with equal ids in one animation stay
      // separate events, while channels that play the same entry meet at the same address and
      // share one.
      if (mem_load16(q + KEVQ_ANIM) == anim && mem_load32(q + KEVQ_ID) == id &&
          mem_load32(q + KEVQ_DATA) == d) {
        mem_store32(q + KEVQ_MASK, mem_load32(q + KEVQ_MASK) | bit);
        merged = true;
      }
    }
    // A full queue takes no more entries (the layer-event queue follows it).
    if (merged || n >= KEY_EVQ_MAX) continue;
    const u32 q = queue + KEY_EVQ_ENTRIES + KEVQ_ENTRY_BYTES * n;
    mem_store16(q + KEVQ_ANIM, u16(anim));
    mem_store32(q + KEVQ_ID, id);
    mem_store32(q + KEVQ_MASK, bit);
    mem_store32(q + KEVQ_DATA, d);
    // The count is raised by hand after the fields are written; the next key's search reads it
    // again and can already merge with this entry.
    mem_store32(queue, n + 1);
  }
  return 0;
}

// The entry: the channel bit is the caller's first stack argument.
u32 anim_key_evq_scan(GuestContext& c, u32 queue, u32 prev, u32 cur, u32 backward, u32 keys,
                      u32 data, u32 count, u32 anim) {
  return anim_key_evq_scan_body(queue, prev, cur, backward, keys, data, count, anim,
                                mem_load32(reg_u32(c, R_SP)));
}
GUEST_FUNCTION(anim_key_evq_scan, 0x213ee0)

void model_timed_records_fire(GuestContext& c, u32 inst, s32 anim, s32 set, u32 prev, u32 cur) {
  // The flag bit in the animation number picks the resource; the bit is then removed, so the entry
  // lookup and the listener both get the plain number.
  const u32 r = mem_load32(inst + ((u32(anim) & ANIM_SECOND_RES) != 0 ? MINST_RESOURCE2
                                                                       : MINST_RESOURCE));
  if (r == 0) return;
  const u32 n = u32(anim) & ~ANIM_SECOND_RES;
  const u32 e = anim_res_entry(c, r, n, u32(set));
  const u32 listener = mem_load32(inst + MINST_LISTENER);
  if (e == 0 || listener == 0 || mem_load32(e + ANIM_ENTRY_TIMED_COUNT) == 0) return;
  for (u32 k = 0; k < mem_load32(e + ANIM_ENTRY_TIMED_COUNT); ++k, guest_back_edge(c, 0x2143b0)) {
    const u32 rec = anim_res_timed_record(c, r, n, u32(set), k);
    // The record's words +4 to +12 are read only when they lie in the resource's memory.
    if (!guest_span_ok(rec, 16)) continue;
    const u32 t = mem_load16(rec);
    // A step from 10 to 14 fires times 10 to 13. When cur < prev the lower bound falls away: prev
    // 28 and cur 3 fire times 0 to 2.
    if ((t >= prev || cur < prev) && t < cur)
      model_event_send(c, listener, n, 0, MODEL_EV_TIMED, 0, 0, mem_load32(rec + 4),
                       mem_load32(rec + 8), mem_load32(rec + 12));
  }
}
GUEST_FUNCTION(model_timed_records_fire, 0x2143b0)

u32 anim_res_timed_record(GuestContext& c, u32 r, u32 entry, u32 set, u32 k) {
  const u32 e = anim_res_entry(c, r, entry, set);
  if (e == 0) return 0;
  // Two levels of offsets: the table is relative to the entry, and its words are relative to the
  // table. With the entry at 0x1000, a table offset of 0x40 and a word of 0x20 the record is at
  // 0x1060. k is not checked here and must stay below the entry's timed count, as the loop in
  // model_timed_records_fire keeps it.
  const u32 t = e + mem_load32(e + ANIM_ENTRY_TIMED_TABLE);
  return t + mem_load32(t + 4 * k);
}
GUEST_FUNCTION(anim_res_timed_record, 0x2082a0)

}  // namespace guest
