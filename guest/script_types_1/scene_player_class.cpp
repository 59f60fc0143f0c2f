// ScriptType15, the scene player: its construction, the choice of a scene's resources by number
// and the load of a scene file into the sequencer's one lent buffer (take it, ask the file
// service, wait, relocate the record chain, start the scene's sound stream). A loaded file is
// untrusted: it is checked against the buffer before its chain is relocated or walked.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

void st15_refuse(u32 object, const char* why) {
  static host::DiagLimit limit(8);
  if (limit.take()) host::diag("[scene] scene file of object 0x%08x refused: %s\n", object, why);
}

// The bytes the file service reports it read for the request, at most the buffer's size.
u32 st15_bytes_read(GuestContext& c, u32 id) {
  const u32 slot = iopcmd_file_slot_find(c, iop_layout::FILE_BASE, id);
  const u32 read = slot != 0 ? mem_load32(slot + iop_layout::SL_BYTES) : 0;
  const u32 buffer = seq_arena_lend_size(c);
  return read < buffer ? read : buffer;
}

// The file read into the buffer has arrived: relocate and start it, unless it is refused, in
// which case the object counts as loaded with no scene data.
void st15_take_loaded_file(GuestContext& c, u32 object, u32 bytes, u32 wait) {
  const u32 scene = mem_load32(object + ST15_BUFFER);
  if (!st15_scene_file_ok(scene, bytes)) {
    st15_refuse(object, "its record chain does not lie in the buffer");
    mem_store32(object + ST15_SCENE, 0);
    return;
  }
  mem_store32(object + ST15_SCENE, scene);
  seq_reloc_field12(c, scene);
  if (wait == 0)
    seq_stream_preload(c, scene);
  else
    seq_stream_preload_wait(c, scene);
}

// The scene file's descriptor (the file resource's data) holds its size word and a name that
// ends inside the bytes it came with.
bool st15_descriptor_ok(u32 desc) {
  const u32 bytes = desc != 0 ? res_bytes_left(desc) : 0;
  if (bytes < ST15_DESC_SIZE + 4) return false;
  for (u32 at = ST15_DESC_NAME; at < bytes; ++at)
    if (mem_load8(desc + at) == 0) return true;
  return false;
}

}  // namespace

u32 st15_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST15_VTABLE);
  mem_store32(object + GOBJ_DESCRIPTOR, ST15_CLASS);
  for (u32 w = ST15_MEMORY_SCENE; w <= ST15_LABEL; w += 4) mem_store32(object + w, 0);
  mem_store8(object + ST15_USE_MATRIX, 0);
  mem_store8(object + ST15_REQUEST_FLAG, 1);
  return object;
}
GUEST_FUNCTION(st15_ctor, 0x158fe0)

// An entry's value that is no object the directory made of its id's class is none (one "[scene]"
// line): its words are read later as the scene record's, the scene file descriptor's and the
// sequencer's time record.
void st15_set_resources(GuestContext& c, u32 object, u32 entry) {
  const auto held = [&](u32 key, const char* what) {
    const u32 value = table16_find(c, entry, s32(key));
    return keyed_holder_is(value, res_type_class(key), "scene", what) ? value : 0;
  };
  mem_store32(object + ST15_MEMORY_SCENE, held(ST15_KEY_MEMORY, "scene record"));
  mem_store32(object + ST15_FILE_SCENE, held(ST15_KEY_FILE, "scene file"));
  mem_store32(object + ST15_COMPANION, held(ST15_KEY_COMPANION, "time record"));
}
GUEST_FUNCTION(st15_set_resources, 0x159050)

void st15_select_scene(GuestContext& c, u32 object) {
  GuestFrame frame(c, 16);
  script_pop_int(c, frame.at(0));
  const u32 entry =
      game_keytable_find(c, ST15_KEYTABLE_SLOT, ST15_KEYTABLE_KEY, s32(mem_load32(frame.at(0))));
  if (entry != 0) st15_set_resources(c, object, entry);
}
GUEST_FUNCTION(st15_select_scene, 0x159790)

// The buffer word is written only when the buffer was had: an object that already holds it and
// asks again keeps it when its own script does not give it up.
u32 st15_load_begin(GuestContext& c, u32 object) {
  const u32 resource = mem_load32(object + ST15_FILE_SCENE);
  if (resource == 0) return 1;
  const u32 desc = mem_load32(resource + ST15_RESOURCE_DATA);
  if (!st15_descriptor_ok(desc)) {
    // Nothing is read: the object counts as loaded with no scene data.
    st15_refuse(object, "its descriptor does not lie in its bytes");
    mem_store32(object + ST15_LOAD_STATE, u32(ST15_LOADED));
    mem_store32(object + ST15_SCENE, 0);
    return 1;
  }
  const s32 size = s32(mem_load32(desc + ST15_DESC_SIZE));
  for (u32 attempt = 0; attempt < 2; ++attempt) {
    const u32 buffer = seq_arena_lend(c, size, object);
    if (buffer != 0) {
      mem_store32(object + ST15_BUFFER, buffer);
      mem_store32(object + ST15_LOAD_STATE, u32(ST15_HELD));
      return 1;
    }
    if (attempt != 0) break;
    const u32 owner = seq_arena_lend_owner(c);
    if (owner != 0)
      script_call(c, mem_load32(owner + SCRIPTABLE_INSTANCE), ST15_GIVE_UP_FUNCTION);
  }
  return 0;
}
GUEST_FUNCTION(st15_load_begin, 0x1591c0)

u32 st15_load_step(GuestContext& c, u32 object, u32 wait) {
  const u32 resource = mem_load32(object + ST15_FILE_SCENE);
  if (resource == 0) return 1;
  const s32 state = s32(mem_load32(object + ST15_LOAD_STATE));
  if (state == ST15_LOADED) return 1;
  if (state == ST15_READING) {
    const u32 id = mem_load32(object + ST15_READ_ID);
    const u32 status = iopcmd_file_request15(c, id);
    // A read the file service failed never arrives; waiting on it would never end.
    if (status != iop_layout::FILE_ST_DONE && status != iop_layout::FILE_ST_FAILED) return 0;
    const u32 bytes = status == iop_layout::FILE_ST_DONE ? st15_bytes_read(c, id) : 0;
    iopcmd_file_read_sync(c, object + ST15_READ_ID);
    mem_store32(object + ST15_READ_ID, 0);
    mem_store32(object + ST15_LOAD_STATE, u32(ST15_LOADED));
    if (status == iop_layout::FILE_ST_DONE) {
      st15_take_loaded_file(c, object, bytes, wait);
    } else {
      st15_refuse(object, "the file service failed its read");
      mem_store32(object + ST15_SCENE, 0);
    }
    return 1;
  }
  if (state != ST15_HELD) return 0;
  GuestFrame frame(c, ST15_NAME_BYTES);
  const u32 name = frame.at(0);
  const u32 desc = mem_load32(resource + ST15_RESOURCE_DATA);
  const s32 length =
      snprintf_args(c, name, ST15_NAME_BYTES, ST15_NAME_FORMAT, {desc + ST15_DESC_NAME});
  if (length < 0 || length >= s32(ST15_NAME_BYTES)) {
    // A cut name could name another file: nothing is read, the object holds no scene data.
    st15_refuse(object, "its file name does not fit 31 characters");
    mem_store32(object + ST15_LOAD_STATE, u32(ST15_LOADED));
    mem_store32(object + ST15_SCENE, 0);
    return 1;
  }
  log_printf(c, ST15_LOG_LOADING, name);
  const u32 r = iopcmd_file_open(c, name, seq_arena_lend_size(c), mem_load32(object + ST15_BUFFER),
                                 0, object + ST15_READ_ID);
  if (r == iop_layout::FILE_ST_POSTED) {
    log_printf(c, ST15_LOG_POSTED);
    mem_store32(object + ST15_LOAD_STATE, u32(ST15_READING));
  } else {
    log_printf(c, ST15_LOG_OPEN_FAILED, name);
  }
  return 0;
}
GUEST_FUNCTION(st15_load_step, 0x1595c0)

void st15_unload(GuestContext& c, u32 object) {
  if (mem_load32(object + ST15_FILE_SCENE) == 0 || mem_load32(object + ST15_BUFFER) == 0) return;
  if (s32(mem_load32(object + ST15_LOAD_STATE)) == ST15_READING) {
    iopcmd_file_read_sync(c, object + ST15_READ_ID);
    mem_store32(object + ST15_READ_ID, 0);
  }
  seq_arena_lend_return(c);
  mem_store32(object + ST15_LOAD_STATE, u32(ST15_IDLE));
  mem_store32(object + ST15_BUFFER, 0);
}
GUEST_FUNCTION(st15_unload, 0x159730)

bool st15_scene_file_ok(u32 scene, u32 bytes) { return seq_scene_data_ok(scene, bytes); }

}  // namespace guest
