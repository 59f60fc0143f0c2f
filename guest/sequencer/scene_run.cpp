// Running scenes: the start of a scene in a free slot, the record interpreter with its dispatch
// through the game's handler table, the per-frame driver and its list pass, and the screen fade
// and time records the slots feed every frame.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

constexpr u32 MGR_SCENE_OWNER = 12, MGR_SCENE_STARTED = 20, MGR_ASPECT_BEGIN = 152;
constexpr u32 PAD_RESET_SLOT = 60;
constexpr u32 FADE_STATE = 0, FADE_LEVEL = 4, FADE_SCALE = 8;
constexpr f32 SEQ_MS_PER_SECOND = 1000.0f, SEQ_RENDER_VALUE_MAX = 0.95f;
constexpr f32 SEQ_PAUSED_FADE_MIN = 0.25f;

// Setup uses this pair as one condition: it decides the flag sent with the owner call, the aspect
// change and the takeover.
bool both_scene_bytes(u32 scene) {
  return mem_load8(scene + SEQSCENE_INPUT_LOCK) != 0 && mem_load8(scene + SEQSCENE_WORLD_ITEM) != 0;
}

// Rewrites the whole byte but keeps its other bits. `bit` may be a mask of several bits, and a
// caller may pass a masked flag as `on`, since any nonzero value converts to true.
void set_bit(u32 at, u8 bit, bool on) {
  const u8 v = mem_load8(at);
  mem_store8(at, on ? u8(v | bit) : u8(v & ~bit));
}

// Fills the chosen slot from the request and clears its tracks and camera block.
void fill_slot(GuestContext& c, u32 slot, u32 request, u32 scene) {
  const u32 owner = mem_load32(request + SEQREQ_OWNER);
  mem_store32(slot + SEQSLOT_OWNER, owner);
  const u32 time_record = mem_load32(request + SEQREQ_TIME_RECORD);
  mem_store32(slot + SEQSLOT_TIME_RECORD, time_record);
  // The time record is optional, with 0 meaning none. It starts active at -1;
  // seq_frame_time_records feeds it the slot's elapsed time while the scene runs.
  if (time_record != 0) {
    mem_store32(time_record + SEQTIME_ACTIVE, 1);
    mem_storef(time_record + SEQTIME_VALUE, -1.0f);
  }
  mem_store32(slot + SEQSLOT_ID, mem_load32(request + SEQREQ_ID));
  mem_store32(slot + SEQSLOT_PARENT, mem_load32(request + SEQREQ_PARENT));
  const u32 mode = mem_load32(request + SEQREQ_PLACE_MODE);
  const u32 item = mem_load32(request + SEQREQ_PLACE_ITEM);
  mem_store32(slot + SEQSLOT_PLACE_MODE, mode);
  seq_copy_words(slot + SEQSLOT_PLACE_MATRIX, request + SEQREQ_PLACE_MATRIX, 64);
  mem_store32(slot + SEQSLOT_PLACE_ITEM, item);
  const u8 flags = mem_load8(request + SEQREQ_FLAGS);
  set_bit(slot + SEQSLOT_FLAGS_B, SEQB_SKIPPABLE, flags & SEQREQ_SKIPPABLE);
  // The scan writes its three result bytes to guest memory, so they need guest stack space. Only
  // the first, whether the chain holds a stream-name record, is used here.
  GuestFrame frame(c, 16);
  const u32 scan = frame.at(0);
  seq_scene_scan_flags(c, scene, scan);
  set_bit(slot + SEQSLOT_FLAGS_A, SEQA_STREAM_NAME, mem_load8(scan) != 0);
  set_bit(slot + SEQSLOT_FLAGS_A, SEQA_RENDER_TRACK | SEQA_SCALE_TRACK, false);
  set_bit(slot + SEQSLOT_FLAGS_B, SEQB_HOLD, false);
  set_bit(slot + SEQSLOT_FLAGS_B, SEQB_RESET_ANIMS, flags & SEQREQ_RESET_ANIMS);
  mem_store32(slot + SEQSLOT_ARENA_BYTES, 0);
  mem_storef(slot + SEQSLOT_ELAPSED, 0.0f);
  // Holds the time already spent in the wait record under the cursor, so it has to start at zero
  // for the first wait to last its full length.
  mem_storef(slot + SEQSLOT_WAIT, 0.0f);
  // Used directly as an address, so the scene's chain offset must have been relocated before the
  // scene is started.
  mem_store32(slot + SEQSLOT_RECORD, mem_load32(scene + SEQSCENE_RECORDS));
  mem_store8(slot + SEQSLOT_SYNC, 0);
  mem_storef(slot + SEQSLOT_LENGTH, 0.0f);
  const u32 view = slot + SEQSLOT_VIEW;
  seq_view_clear(c, view);
  // The view gets its own copy of the placement, after the clear and separate from the one kept in
  // the slot.
  mem_store8(view + SEQVIEW_SNAP, 0);
  mem_store32(view + SEQVIEW_PLACE_MODE, mode);
  seq_copy_words(view + SEQVIEW_PLACE_MATRIX, request + SEQREQ_PLACE_MATRIX, 64);
  mem_store32(view + SEQVIEW_PLACE_ITEM, item);
  for (u32 t : {SEQSLOT_TRACK_FADE, SEQSLOT_TRACK_RENDER, SEQSLOT_TRACK_SCALE, SEQSLOT_TRACK_COLOR})
    seq_track_clear(c, slot + t);
  mem_store32(slot + SEQSLOT_SCALE_MODE, 1);
  mem_store32(slot + SEQSLOT_COLOR_MODE, 1);
}

}  // namespace

// Claims the first free slot, fills it from the request and runs its opening records before
// returning. Returns 1 once a slot was claimed, and 0 with no slot changed when there is no table,
// no scene, no free slot, or the scene already runs unplaced.
u32 seq_scene_setup(GuestContext& c, u32 request) {
  u32 table;
  const s32 count = seq_table_slots(table);
  if (count <= 0) return 0;
  const u32 scene = mem_load32(request + SEQREQ_SCENE);
  // A request of no scene (a scene record whose data the load refused) starts nothing.
  if (scene == 0) {
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[seq] a scene request of no scene: nothing started\n");
    return 0;
  }
  const bool placed = mem_load32(request + SEQREQ_PLACE_MODE) != 0;
  u32 slot = 0;
  bool any_running = false;
  // Goes through the whole table even after a free slot turns up, because a later slot may hold
  // the same scene or show that another one is running. A placed request skips the duplicate test,
  // so one scene can run at several places at once.
  for (s32 i = 0; i < count; ++i) {
    const u32 s = table + SEQSLOT_BYTES * u32(i);
    const s32 kind = s32(mem_load32(s + SEQSLOT_KIND));
    if (!placed && mem_load32(s + SEQSLOT_SCENE) == scene && kind == SEQ_KIND_SCENE) return 0;
    if (kind == SEQ_KIND_SCENE)
      any_running = true;
    else if (slot == 0 && kind == SEQ_KIND_FREE)
      slot = s;
  }
  if (slot == 0) return 0;
  // The arena is shared by all slots, so its mark goes back to the start only while no scene is
  // running.
  if (!any_running) {
    mem_store32(SEQ_ARENA_MARK, 0);
    mem_store32(SEQ_ARENA_FREE, mem_load32(SEQ_ARENA_SIZE));
  }
  mem_store32(slot + SEQSLOT_SCENE, scene);
  const u32 owner = mem_load32(request + SEQREQ_OWNER);
  // Comes before the slot's kind is set, so during this call the slot does not yet count as a
  // running scene.
  seq_manager_call(c, MGR_SCENE_OWNER, owner, both_scene_bytes(scene) ? 1u : 0u);
  mem_store32(slot + SEQSLOT_KIND, SEQ_KIND_SCENE);
  fill_slot(c, slot, request, scene);

  const u8 a = mem_load8(slot + SEQSLOT_FLAGS_A);
  const bool world = (a & SEQA_MODULE) != 0 || mem_load8(scene + SEQSCENE_WORLD_ITEM) != 0;
  const bool aspect = both_scene_bytes(scene) && mem_load32(SEQ_ASPECT_MODE) == 0;
  set_bit(slot + SEQSLOT_FLAGS_A, SEQA_ASPECT, aspect);
  if (aspect) seq_manager_call(c, MGR_ASPECT_BEGIN, -1.0f);
  if (both_scene_bytes(scene)) set_bit(slot + SEQSLOT_FLAGS_A, SEQA_TAKEOVER, true);
  // Tests the slot's bit, not the two scene bytes, so a bit that was already on leads in here too.
  if (mem_load8(slot + SEQSLOT_FLAGS_A) & SEQA_TAKEOVER) {
    if (mem_load32(SEQ_TIMER_PAUSE_A) != 0) sys_timer_resume_a(c);
    if (mem_load32(SEQ_TIMER_PAUSE_B) != 0) sys_timer_resume_b(c);
    input_reset_ports(c);
    vcall_slot60(c, SEQ_PAD_OBJECT);
    caption_set_state(c, 0);
  }
  if (world) {
    GuestFrame frame(c, 16);
    const u32 item_word = frame.at(0);
    if (seq_slot_world_item(c, slot, item_word) != 0) {
      const s32 item = s32(mem_load32(item_word));
      // The item is selected only if it is not present yet.
      if (world_item_is_present(c, item) == 0) {
        world_item_log_and_select(c, item);
        sys_timer_update(c);
        sys_timer_update(c);
      }
    }
  }
  // With no time to spend, this carries out every record up to the first wait longer than zero, so
  // the scene's opening state is in place when setup returns.
  seq_slot_run_records(c, slot, 0.0f);
  // Reads the owner from the slot again after the records have run and passes it beside the one
  // the request named.
  if (world) seq_manager_call(c, MGR_SCENE_STARTED, mem_load32(slot + SEQSLOT_OWNER), owner);
  return 1;
}
GUEST_FUNCTION(seq_scene_setup, 0x1d8af0)

bool seq_dispatch_record(GuestContext& c, u32 slot, u32 record, u32 tag) {
  // The first entry with the tag wins. A tag without an entry gives false, which the record walk
  // ignores, so unknown records are skipped.
  for (u32 i = 0; i < SEQ_HANDLER_COUNT; ++i) {
    const u32 e = SEQ_HANDLERS + SEQHND_BYTES * i;
    if (mem_load32(e + SEQHND_TAG) != tag) continue;
    // A pointer to a member function of the slot: a plain function or a virtual one.
    const u32 self = slot + mem_load32(e + SEQHND_ADJUST);
    // A negative index means the target is the function's address. Otherwise the target is the
    // offset in the adjusted object of its table pointer, and the index is a byte offset into that
    // table: with target 4 and index 8, the table address is read at self + 4 and the function at
    // table + 8.
    const s32 index = s32(mem_load32(e + SEQHND_INDEX));
    const u32 target = mem_load32(e + SEQHND_TARGET);
    const u32 fn = index < 0 ? target : mem_load32(mem_load32(self + target) + u32(index));
    ps2_invoke<void>(c, fn, self, record, tag);
    return true;
  }
  return false;
}

// Carries out records from the slot's cursor until a wait still has time to run, the end record
// comes up or the cursor becomes 0. The cursor and the time waited stay in the slot, so the next
// frame resumes where this one stopped.
void seq_slot_run_records(GuestContext& c, u32 slot, f32 dt) {
  // A slot whose cursor is 0 is left alone: neither its records nor its objects advance.
  if (mem_load32(slot + SEQSLOT_RECORD) == 0) return;
  // The sync record only sets this byte, so the stream is dealt with at the start of the next run.
  // Later calls return at once while no stream is current.
  if (mem_load8(slot + SEQSLOT_SYNC) != 0) seq_stream_sync(c, slot);
  f32 left = dt;
  for (;;) {
    const u32 record = mem_load32(slot + SEQSLOT_RECORD);
    if (record == 0) return;  // a handler ended the walk
    const u16 tag = seq_record_tag(record);
    if (tag == SEQTAG_STREAM_SYNC) {
      mem_store8(slot + SEQSLOT_SYNC, 1);
    } else if (tag == SEQTAG_STREAM_NAME) {
      seq_stream_name_record(c, record);
    } else if (tag == SEQTAG_WAIT) {
      // A wait whose time lies outside the scene's bytes waits for none.
      const f32 at =
          res_bytes_left(record) >= SEQREC_BODY + 4 ? mem_loadf(record + SEQREC_BODY) : 0.0f;
      // Splits the frame at the end of the wait. With a wait of 100, 90 already waited and 30
      // left, portion is 10 and overshoot 20: the objects advance by 10, then the following
      // records start with 20 still to spend.
      const f32 portion = fpu_sub(at, mem_loadf(slot + SEQSLOT_WAIT));
      const f32 waited = fpu_add(mem_loadf(slot + SEQSLOT_WAIT), left);
      mem_storef(slot + SEQSLOT_WAIT, waited);
      // Leaves the cursor on the wait, so the next run adds to the stored time. The objects still
      // receive what is left of this frame.
      if (at > waited) break;
      const f32 overshoot = fpu_sub(waited, at);
      mem_storef(slot + SEQSLOT_WAIT, 0.0f);
      if (overshoot != 0.0f) {
        seq_slot_update_objects(c, slot, portion);
        left = overshoot;
      }
    } else if (tag == SEQTAG_END) {
      // The slot is given up here, so the walk returns without moving the cursor or updating
      // objects.
      seq_slot_teardown(c, slot, 1);
      return;
    } else {
      seq_dispatch_record(c, slot, record, tag);
    }
    // Read again because a handler may have moved or cleared the cursor. The walk goes on after
    // the record it now points to, not at that record.
    const u32 now = mem_load32(slot + SEQSLOT_RECORD);
    if (now == 0) return;
    // The walk ends at a record whose size would leave it in place or outside memory.
    const u32 following = seq_record_next(now);
    mem_store32(slot + SEQSLOT_RECORD, following);
    if (following == 0) return;
    guest_back_edge(c, 0x1da510);
  }
  seq_slot_update_objects(c, slot, left);
}
GUEST_FUNCTION(seq_slot_run_records, 0x1da510)

void seq_frame_update(GuestContext& c, f32 dt) {
  u32 table;
  const s32 count = seq_table_slots(table);
  if (table == 0) return;
  // The first slot's pause bit stops time for every scene. The slots are still run, with a step of
  // zero.
  if (mem_load8(table + SEQSLOT_FLAGS_B) & SEQB_PAUSE) dt = 0.0f;
  for (s32 i = 0; i < count; ++i)
    if (const u32 slot = seq_running_slot(table, i)) {
      // Counted before the records run, so handlers see a time that includes this frame.
      mem_storef(slot + SEQSLOT_ELAPSED, fpu_add(mem_loadf(slot + SEQSLOT_ELAPSED), dt));
      seq_slot_run_records(c, slot, dt);
    }
  mem_store32(SEQ_STAT_USED, mem_load32(SEQ_ARENA_MARK));
  mem_store32(SEQ_STAT_FREE, mem_load32(SEQ_ARENA_FREE));
  mem_store32(SEQ_STAT_GROWTH, mem_load32(SEQ_LENT));
  // Covers free slots too. The elapsed time is copied as a raw word, which keeps its float bits.
  for (s32 i = 0; i < count; ++i) {
    const u32 slot = table + SEQSLOT_BYTES * u32(i);
    mem_store32(SEQ_STAT_ELAPSED + 4 * u32(i), mem_load32(slot + SEQSLOT_ELAPSED));
    mem_store32(SEQ_STAT_BYTES + 4 * u32(i), mem_load32(slot + SEQSLOT_ARENA_BYTES));
  }
  // Stops at zero instead of wrapping round.
  if (const u32 n = mem_load32(SEQ_COUNTDOWN)) mem_store32(SEQ_COUNTDOWN, n - 1);
}
GUEST_FUNCTION(seq_frame_update, 0x1d96c0)

void seq_slot_update_objects(GuestContext& c, u32 slot, f32 dt) {
  seq_view_update(c, slot + SEQSLOT_VIEW, dt);
  seq_slot_tracks_update(c, slot + SEQSLOT_TRACKS, dt);
  u32 m = mem_load32(slot + SEQSLOT_HEAD_L1);
  // Bounded by both the count and the links, whichever ends first. Members that are not live are
  // passed over but still use up the count.
  for (s32 i = 0; i < s32(mem_load32(slot + SEQSLOT_COUNT_L1)) && m != 0; ++i) {
    if (mem_load32(m + SEQL1_FLAGS) & SEQL1F_LIVE)
      seq_l1_update(c, m, dt);
    // The link is read after the update, so a member must stay readable and linked through its own
    // update.
    m = mem_load32(m + SEQL1_NEXT);
  }
  for (m = mem_load32(slot + SEQSLOT_HEAD_L2); m != 0; m = mem_load32(m + SEQL2_NEXT))
    seq_l2_update(c, m, dt);
  for (m = mem_load32(slot + SEQSLOT_HEAD_L3); m != 0; m = mem_load32(m + SEQL3_NEXT))
    seq_l3_update(c, m, dt);
  for (m = mem_load32(slot + SEQSLOT_HEAD_L4); m != 0; m = mem_load32(m + SEQL4_NEXT))
    seq_l4_update(c, m, dt);
  // List 5 is followed through list 3's link offset, so the members of both must keep their link
  // at the same place.
  for (m = mem_load32(slot + SEQSLOT_HEAD_L5); m != 0; m = mem_load32(m + SEQL3_NEXT))
    seq_l5_update(c, m, dt);
}
GUEST_FUNCTION(seq_slot_update_objects, 0x1da800)

void seq_frame_screen_effects(GuestContext& c) {
  u32 table;
  const s32 count = seq_table_slots(table);
  for (s32 i = 0; i < count; ++i) {
    const u32 slot = seq_running_slot(table, i);
    if (slot == 0) continue;
    f32 v = mem_loadf(slot + SEQSLOT_FADE_VALUE);
    // The level is the complement of the fade value: 0.25 gives 0.75, and 1 gives 0. A value of
    // zero or less draws nothing, and one above 1 is also cut in the slot itself.
    if (v > 0.0f) {
      if (v > 1.0f) {
        mem_storef(slot + SEQSLOT_FADE_VALUE, 1.0f);
        v = 1.0f;
      }
      const u32 fade = slot + SEQSLOT_FADE;
      mem_storef(fade + FADE_LEVEL, fpu_sub(1.0f, v));
      f32 m = 1.0f;
      // The fade is black in normal running and red while the first slot's pause bit is set. When
      // paused, the draw value follows the level but never drops under 0.25, so a level of 0.1 is
      // drawn with 0.25.
      if ((mem_load8(table + SEQSLOT_FLAGS_B) & SEQB_PAUSE) == 0) {
        mem_storef(fade + FADE_SCALE, 1.0f);
        fade_set_color(c, fade, 0, 0, 0);
      } else {
        fade_set_color(c, fade, 255, 0, 0);
        const f32 level = fade_get_level(c, fade);
        m = level < SEQ_PAUSED_FADE_MIN ? SEQ_PAUSED_FADE_MIN : level;
      }
      mem_store32(fade + FADE_STATE, 1);
      fade_draw(c, fade, m);
    }
    // Done for each running slot, with or without a fade, and held between 0 and 0.95.
    const f32 b = mem_loadf(slot + SEQSLOT_RENDER_VALUE);
    vu1draw_h_set_value(c, b <= 0.0f ? 0.0f : (b < SEQ_RENDER_VALUE_MAX ? b : SEQ_RENDER_VALUE_MAX));
  }
}
GUEST_FUNCTION(seq_frame_screen_effects, 0x1d9900)

void seq_frame_time_records(GuestContext& c) {
  u32 table;
  const s32 count = seq_table_slots(table);
  for (s32 i = 0; i < count; ++i) {
    const u32 slot = seq_running_slot(table, i);
    // Slots that are not running or have no time record are skipped. The others pass on seconds:
    // 2500 elapsed milliseconds become 2.5.
    if (slot == 0 || mem_load32(slot + SEQSLOT_TIME_RECORD) == 0) continue;
    rec_time_update(c, mem_load32(slot + SEQSLOT_TIME_RECORD), 0,
                    fpu_div(mem_loadf(slot + SEQSLOT_ELAPSED), SEQ_MS_PER_SECOND));
  }
}
GUEST_FUNCTION(seq_frame_time_records, 0x1d9ab0)

}  // namespace guest
