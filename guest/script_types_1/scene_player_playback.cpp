// ScriptType15's playback: prepare a scene (its data made current, a scene file loaded at once,
// frame by frame, with its sound stream), start it in the sequencer with a request record, stop
// it, drop it on two named messages; and the script natives over all of it. A request without
// scene data (nothing selected, or a refused file) is not handed to the sequencer.
#include "guest/math/math.h"
#include "guest/display/display.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/system/system.h"

namespace guest {

namespace {

// A zeroed request on the caller's frame with the object as owner.
void st15_request_begin(u32 request, u32 object) {
  // The frame memory is reused, so all 25 words are cleared first: callers fill in only some
  // fields, and a memory scene, for one, leaves the flags of st15_prepare's request at 0.
  for (u32 w = 0; w < ST15_REQUEST_BYTES; w += 4) mem_store32(request + w, 0);
  mem_store32(request + SEQREQ_OWNER, object);
  mem_store32(request + SEQREQ_TIME_RECORD, mem_load32(object + ST15_COMPANION));
}

// Scenes that carry world data (both flag bytes set).
bool st15_scene_has_world(u32 scene) {
  // Both bytes are read from the scene data itself, so callers test the scene for 0 first and ask
  // before the buffer is given back.
  return mem_load8(scene + SEQSCENE_INPUT_LOCK) != 0 && mem_load8(scene + SEQSCENE_WORLD_ITEM) != 0;
}

void st15_wait_frame(GuestContext& c) {
  disp_wait_vblank(c);
  sys_timer_update(c);
  cxx_vcall<void>(c, mem_load32(APP_OBJECT), APP_FRAME_SERVICE_SLOT);
}

}  // namespace

// Blocks until the scene data is ready and leaves its address in ST15_SCENE, where st15_start
// picks it up. The request built here serves the world item step alone; st15_start builds its own.
// A memory scene takes precedence over a file scene.
void st15_prepare(GuestContext& c, u32 object) {
  GuestFrame frame(c, ST15_REQUEST_BYTES);
  const u32 request = frame.at(0);
  st15_request_begin(request, object);
  const u32 memory = mem_load32(object + ST15_MEMORY_SCENE);
  if (memory != 0) {
    mem_store32(object + ST15_SCENE, mem_load32(memory + ST15_RESOURCE_DATA));
  } else if (mem_load32(object + ST15_FILE_SCENE) != 0) {
    // The result is ignored because the state tells the outcome: ST15_HELD goes on to the loop
    // below, while ST15_LOADED (descriptor refused) and ST15_IDLE (buffer not lent) skip it.
    if (s32(mem_load32(object + ST15_LOAD_STATE)) == ST15_IDLE) st15_load_begin(c, object);
    const s32 state = s32(mem_load32(object + ST15_LOAD_STATE));
    // ST15_READING occurs here when a script began the load and polled it; the loop then finishes
    // that read instead of posting another. Passing wait as 1 selects the waiting form of the
    // sound stream preload.
    if (state == ST15_HELD || state == ST15_READING) {
      while (st15_load_step(c, object, 1) == 0) st15_wait_frame(c);
      sys_timer_update(c);
      sys_timer_update(c);
    }
    mem_store32(request + SEQREQ_FLAGS, SEQREQ_RESET_ANIMS);
  }
  // Read only now, since the load step above may have just stored it, or stored 0 for a refused
  // file.
  const u32 scene = mem_load32(object + ST15_SCENE);
  mem_store32(request + SEQREQ_SCENE, scene);
  if (scene != 0) seq_enter_scene_world_item(c, request);
}
GUEST_FUNCTION(st15_prepare, 0x1592e0)

void st15_start(GuestContext& c, u32 object) {
  GuestFrame frame(c, ST15_REQUEST_BYTES);
  const u32 request = frame.at(0);
  st15_request_begin(request, object);
  // Only bit 0 counts. The constructor stores 1, so scenes are skippable unless a script clears
  // the flag.
  u32 flags = (mem_load8(object + ST15_REQUEST_FLAG) & 1) != 0 ? SEQREQ_SKIPPABLE : 0;
  if (mem_load32(object + ST15_MEMORY_SCENE) == 0 && mem_load32(object + ST15_FILE_SCENE) != 0)
    flags |= SEQREQ_RESET_ANIMS;
  mem_store32(request + SEQREQ_FLAGS, flags);
  const u32 scene = mem_load32(object + ST15_SCENE);
  mem_store32(request + SEQREQ_SCENE, scene);
  // Without this flag the placement fields keep the zeros from st15_request_begin. With it, the
  // object's 4x4 matrix is copied as 16 words, at offsets 0 to 60.
  if (mem_load8(object + ST15_USE_MATRIX) != 0) {
    mem_store32(request + SEQREQ_PLACE_MODE, ST15_MODE_PLACED);
    for (u32 w = 0; w < 64; w += 4)
      mem_store32(request + SEQREQ_PLACE_MATRIX + w, mem_load32(object + GOBJ_MATRIX + w));
    mem_store32(request + SEQREQ_PLACE_ITEM, mem_load32(object + GOBJ_PROPERTY));
  }
  if (scene == 0) return;
  if (st15_scene_has_world(scene)) game_attacher_stop_all(c);
  seq_scene_setup(c, request);
}
GUEST_FUNCTION(st15_start, 0x159430)

void st15_play(GuestContext& c, u32 object) {
  st15_prepare(c, object);
  st15_start(c, object);
  if (mem_load32(object + ST15_LABEL) != 0) mem_store8(ST15_DEBUG_MARKER, 1);
}
GUEST_FUNCTION(st15_play, 0x159260)

void st15_stop(GuestContext& c, u32 object) {
  // The scene word and the lent buffer are left as they are here; giving the buffer back is
  // st15_unload's work.
  if (mem_load32(object + ST15_LABEL) != 0) mem_store8(ST15_DEBUG_MARKER, 0);
  const u32 scene = mem_load32(object + ST15_SCENE);
  if (scene != 0) seq_reset_by_scene(c, scene);
}
GUEST_FUNCTION(st15_stop, 0x159550)

// A scene player the level left playing goes with its memory, unstopped: the next level starts
// with no labelled scene playing, as a fresh machine does.
void st15_forget_marker() { mem_store8(ST15_DEBUG_MARKER, 0); }

u32 st15_handle_message(GuestContext& c, u32 object, u32 message) {
  if (mem_load16(message + ST15_MSG_CODE) == ST15_MSG_NAMED) {
    const u32 name = msg_vcall<u32>(c, message, ST15_MSG_SLOT_NAME);
    if (msg_name_is(c, name, ST15_MSG_DROP_A) || msg_name_is(c, name, ST15_MSG_DROP_B)) {
      const u32 scene = mem_load32(object + ST15_SCENE);
      // The flags lie in the scene data, so this test must come before st15_unload returns the
      // buffer.
      if (scene != 0 && st15_scene_has_world(scene))
        rec56mgr_run_queries(c, ST15_ENGAGED);
      // Returns early for a memory scene, which has no buffer, so the scene word is cleared
      // separately below.
      st15_unload(c, object);
      mem_store32(object + ST15_SCENE, 0);
    }
  }
  // Dropped scene or not, the message still goes on to slot 8, whose result is returned.
  return vcall_slot8(c, object, message);
}
GUEST_FUNCTION(st15_handle_message, 0x1590d0)

void st15_native_play(GuestContext& c, u32 object) { st15_play(c, object); }
GUEST_FUNCTION(st15_native_play, 0x1597e0)

void st15_native_stop(GuestContext& c, u32 object) { st15_stop(c, object); }
GUEST_FUNCTION(st15_native_stop, 0x1597f0)

void st15_native_load_begin(GuestContext& c, u32 object) {
  // True does not promise scene data: it is also pushed when no file is selected or the descriptor
  // is refused. False means the buffer could not be had, even after asking its holder to give it
  // up.
  script_push_bool(c, st15_load_begin(c, object));
}
GUEST_FUNCTION(st15_native_load_begin, 0x159800)

void st15_native_load_poll(GuestContext& c, u32 object) {
  // Each call takes one step without blocking. From ST15_HELD (1), a poll that posts the read
  // moves to ST15_READING (2) and pushes false; a later poll that finds the read done or failed
  // moves to ST15_LOADED (3) and pushes true.
  script_push_bool(c, st15_load_step(c, object, 0));
}
GUEST_FUNCTION(st15_native_load_poll, 0x159830)

void st15_native_prepare(GuestContext& c, u32 object) { st15_prepare(c, object); }
GUEST_FUNCTION(st15_native_prepare, 0x159860)

void st15_native_start(GuestContext& c, u32 object) { st15_start(c, object); }
GUEST_FUNCTION(st15_native_start, 0x159870)

void st15_set_label(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  // Popped before the variable is checked, so the argument is consumed even when the label is not
  // kept.
  script_pop_string(c, frame.at(0));
  const u32 value = sys_var_find(c, ST15_LABEL_VARIABLE);
  if (value != 0 && mem_load32(value) != 0)
    mem_store32(object + ST15_LABEL, mem_load32(frame.at(0)));
}
GUEST_FUNCTION(st15_set_label, 0x159880)

void st15_set_use_matrix(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_bool(c, frame.at(0));
  mem_store8(object + ST15_USE_MATRIX, mem_load8(frame.at(0)));
}
GUEST_FUNCTION(st15_set_use_matrix, 0x1598e0)

void st15_set_request_flag(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_bool(c, frame.at(0));
  mem_store8(object + ST15_REQUEST_FLAG, mem_load8(frame.at(0)));
}
GUEST_FUNCTION(st15_set_request_flag, 0x1598f0)

void st15_native_unload(GuestContext& c, u32 object) { st15_unload(c, object); }
GUEST_FUNCTION(st15_native_unload, 0x159900)

void st15_bind_natives(GuestContext& c) {
  // The count must match the length of ST15_METHOD_NAMES, 14 entries.
  bind_class_methods(c, ST15_INVOKERS, ST15_MEMBERS, ST15_CLASS_NAME, ST15_METHOD_NAMES, 14);
}
GUEST_FUNCTION(st15_bind_natives, 0x159910)

}  // namespace guest
