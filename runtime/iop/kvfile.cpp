// KvFile: file commands of the batch, the handle table, sound RAM, and the RPC functions of the
// file-service client (start-up calls, byte counts, buffered stream readers).
#include "runtime/iop/kvfile.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/paths.h"
#include "runtime/iop/kviop.h"

u8 sound_ram[SOUND_RAM_SIZE];
void (*kvfile_read_observer)(const KvFileRead& piece) = nullptr;

namespace {

constexpr u32 LOAD_PIECE_BYTES = 0x100000;  // whole loads move in 1 MiB pieces
constexpr u32 STAGING_BYTES = 0x200000;     // two-part loads and chunk reads: 2 MiB at most
constexpr u32 SUB_COUNTERS = 32;

// Answer kinds (word +8 of a file answer).
constexpr u32 ANSWER_OPENED = 3;
constexpr u32 ANSWER_DONE = 8;
constexpr u32 ANSWER_MODULE = 2;
constexpr u32 ANSWER_INFO = 4;
constexpr u32 ANSWER_BYTES = 36;

struct FileHandleSlot {
  u32 id;
  u32 handle;
  u32 status;
  u32 bytes;
};

FileHandleSlot g_slots[KVFILE_HANDLES];
char g_names[KVFILE_HANDLES][KVFILE_NAME_BYTES];
// Filled piece by piece; byte 511 is never written with text, so the name always ends.
char g_pending[KVFILE_PENDING_NAME_BYTES];
u32 g_next_handle = KVFILE_FIRST_HANDLE;
u32 g_sub_counts[SUB_COUNTERS];
u32 g_total_commands = 0;
u8 g_staging[STAGING_BYTES];

u32 word(const u8* record, u32 offset) { return iop_get32(record + offset); }

bool g_service_mapping = false;

// The service's own open of a file below the data root.
std::FILE* service_open(const char* name, char* path, size_t path_size) {
  g_service_mapping = true;
  std::FILE* f = kvfile_open(name, path, path_size);
  g_service_mapping = false;
  return f;
}

// `n` bytes from `offset` of the file at host path `path`, read into `bytes`, written into EE
// memory at `ee` (false when the page at address 0 refused them), the observer told around it.
bool land(const char* path, u64 offset, u32 ee, const u8* bytes, u32 n) {
  if (kvfile_read_observer == nullptr) return sif_ee_write(ee, bytes, n);
  KvFileRead piece{path, offset, n, !mem_null_page_span(ee, n), ee, false};
  kvfile_read_observer(piece);
  const bool written = sif_ee_write(ee, bytes, n);
  piece.landed = true;
  kvfile_read_observer(piece);
  return written;
}

// Bytes read that went elsewhere than EE memory.
void read_elsewhere(const char* path, u64 offset, u32 n) {
  if (kvfile_read_observer != nullptr && n != 0) kvfile_read_observer({path, offset, n, false, 0, true});
}

// Copies a name into a handle's 128-byte name, cut to fit.
void name_store(char* slot_name, const char* name) {
  size_t n = strnlen(name, KVFILE_NAME_BYTES - 1);
  std::memcpy(slot_name, name, n);
  slot_name[n] = 0;
}

u32 handle_take(u32 id, u32 status, u32 bytes, const char* name) {
  u32 h = g_next_handle++;
  FileHandleSlot& s = g_slots[h & (KVFILE_HANDLES - 1)];
  s = {id, h, status, bytes};
  name_store(g_names[h & (KVFILE_HANDLES - 1)], name);
  return h;
}

void handle_finish(u32 handle, u32 status, u32 bytes) {
  FileHandleSlot& s = g_slots[handle & (KVFILE_HANDLES - 1)];
  s.status = status;
  s.bytes = bytes;
}

// The two answers of every load and read.
void answer_load(u32 id, u32 handle, u32 status, u32 bytes) {
  if (u8* r = kviop_response_add(KVIOP_TYPE_FILE, ANSWER_BYTES)) {
    iop_put32(r + 8, ANSWER_OPENED);
    iop_put32(r + 12, id);
    iop_put32(r + 16, handle);
    iop_put32(r + 20, status);
  }
  if (u8* r = kviop_response_add(KVIOP_TYPE_FILE, ANSWER_BYTES)) {
    iop_put32(r + 8, ANSWER_DONE);
    iop_put32(r + 12, id);
    iop_put32(r + 16, handle);
    iop_put32(r + 20, status);
    iop_put32(r + 24, bytes);
  }
}

void name_piece(const u8* record) {
  u64 offset = word(record, 28), length = word(record, 32);
  if (offset + length >= KVFILE_PENDING_NAME_BYTES) return;  // 64-bit: no wrap past the check
  std::memcpy(g_pending + offset, record + 12, std::min<u64>(length, 16));
  g_pending[offset + length] = 0;
}

void release(const u8* record) {
  u32 handle = word(record, 12);
  FileHandleSlot& s = g_slots[handle & (KVFILE_HANDLES - 1)];
  if (s.handle == handle) s = {};
}

bool is_bank(const char* name) {
  size_t n = std::strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".bnk") == 0;
}

void load_two_parts(const u8* record) {
  u32 id = word(record, 12), size1 = word(record, 16), ee = word(record, 20);
  u32 size2 = word(record, 24), iop = word(record, 28);
  u32 handle = handle_take(id, 0, 0, g_pending);
  char path[1024];
  std::FILE* f = service_open(g_pending, path, sizeof path);
  if (!f) {
    host::diag("[file] load2 \"%s\": NOT FOUND (%s)\n", g_pending, path);
    handle_finish(handle, KVFILE_STATUS_FAILED, 0);
    answer_load(id, handle, KVFILE_STATUS_FAILED, 0);
    return;
  }
  // A first part for the page at address 0 fails the load before either part moves.
  if (sif_ee_refused("write", ee, std::min(size1, STAGING_BYTES))) {
    std::fclose(f);
    handle_finish(handle, KVFILE_STATUS_FAILED, 0);
    answer_load(id, handle, KVFILE_STATUS_FAILED, 0);
    return;
  }
  u32 n1 = u32(std::fread(g_staging, 1, std::min(size1, STAGING_BYTES), f));
  land(path, 0, ee, g_staging, n1);
  u32 n2 = u32(std::fread(g_staging, 1, std::min(size2, STAGING_BYTES), f));
  read_elsewhere(path, n1, n2);
  if (is_bank(g_pending)) {
    // Sample banks go to sound RAM at the given offset, cut at its end.
    if (iop < SOUND_RAM_SIZE)
      std::memcpy(sound_ram + iop, g_staging, std::min(n2, SOUND_RAM_SIZE - iop));
  } else if (iop != 0) {
    iop_ram_write(iop, g_staging, n2);
  }
  std::fclose(f);
  handle_finish(handle, KVFILE_STATUS_DONE, n1 + n2);
  host::diag(
      "[file] load2 \"%s\": %u bytes -> EE %08x, %u bytes -> %08x  (raw %08x %08x %08x %08x "
      "%08x %08x %08x %08x)\n",
      g_pending, n1, ee, n2, iop, word(record, 8), word(record, 12), word(record, 16),
      word(record, 20), word(record, 24), word(record, 28), word(record, 32), word(record, 36));
  answer_load(id, handle, KVFILE_STATUS_DONE, n1 + n2);
}

void chunk_read(const u8* record) {
  u32 id = word(record, 12), old = word(record, 16), length = word(record, 20);
  u32 ee = word(record, 24), offset = word(record, 28);
  char name[KVFILE_NAME_BYTES];
  std::memcpy(name, g_names[old & (KVFILE_HANDLES - 1)], sizeof name);
  u32 status = KVFILE_STATUS_FAILED, bytes = 0;
  char path[1024];
  std::FILE* f = name[0] ? service_open(name, path, sizeof path) : nullptr;
  if (!f) {
    host::diag("[file] chunk read: unknown handle %x\n", old);
  } else {
    // A chunk for the page at address 0 is not read.
    if (!sif_ee_refused("write", ee, std::min(length, STAGING_BYTES))) {
      if (fseeko(f, off_t(offset), SEEK_SET) == 0)
        bytes = u32(std::fread(g_staging, 1, std::min(length, STAGING_BYTES), f));
      land(path, offset, ee, g_staging, bytes);
      status = KVFILE_STATUS_DONE;
    }
    std::fclose(f);
  }
  u32 handle = handle_take(id, status, bytes, name);
  answer_load(id, handle, status, bytes);
}

void module_info() {
  if (u8* r = kviop_response_add(KVIOP_TYPE_FILE, ANSWER_BYTES)) {
    iop_put32(r + 8, ANSWER_MODULE);
    iop_put32(r + 12, 0x2112);
  }
  for (u32 i = 0; i < 6; ++i) {
    if (u8* r = kviop_response_add(KVIOP_TYPE_FILE, ANSWER_BYTES)) {
      iop_put32(r + 8, ANSWER_INFO);
      iop_put32(r + 12, i);
    }
  }
}

void status_query(const u8* record) {
  static host::DiagLimit limit(20);
  u32 id = word(record, 12), handle = word(record, 16);
  const FileHandleSlot& s = g_slots[handle & (KVFILE_HANDLES - 1)];
  bool known = s.handle == handle;
  if (!known && limit.take())
    host::diag("[file] status query for unknown handle %x (req %u)\n", handle, id);
  if (u8* r = kviop_response_add(KVIOP_TYPE_FILE, ANSWER_BYTES)) {
    iop_put32(r + 8, ANSWER_DONE);
    iop_put32(r + 12, id);
    iop_put32(r + 16, handle);
    iop_put32(r + 20, known ? s.status : KVFILE_STATUS_FAILED);
    iop_put32(r + 24, known ? s.bytes : 0);
  }
}

void count_command(u32 sub) {
  if (sub < SUB_COUNTERS) ++g_sub_counts[sub];
  ++g_total_commands;
  if (!host::env_set("PS2_TRACE") || g_total_commands % 500 != 0) return;
  std::string line = "[file] " + std::to_string(g_total_commands) + " batch cmds:";
  for (u32 i = 0; i < SUB_COUNTERS; ++i)
    if (g_sub_counts[i]) line += " sub" + std::to_string(i) + "=" + std::to_string(g_sub_counts[i]);
  host::diag("%s\n", line.c_str());
}


// Direct RPC functions of the file-service client.

// Stream readers opened by function 8. Each keeps the name and a read offset and reopens its file
// for every read, as chunk reads do, so no host file stays open between calls.
struct StreamReader {
  bool open;
  u32 handle;
  u64 offset;
  u64 size;
  u32 opened;  // open order, to recycle the oldest when every reader is taken
  char name[KVFILE_STREAM_NAME_BYTES];
};

StreamReader g_streams[KVFILE_STREAMS];
u32 g_stream_opens = 0;
char g_root_prefix[KVFILE_STREAM_NAME_BYTES];
char g_second_path[KVFILE_STREAM_NAME_BYTES];

// A NUL-terminated text of at most `size` - 1 bytes from a field of the send data.
void field_text(char* out, const u8* field, u32 size) {
  size_t n = strnlen(reinterpret_cast<const char*>(field), size - 1);
  std::memcpy(out, field, n);
  out[n] = 0;
}

StreamReader* stream_find(u32 handle) {
  if (handle == 0) return nullptr;
  for (StreamReader& s : g_streams)
    if (s.open && s.handle == handle) return &s;
  return nullptr;
}

const FileHandleSlot* slot_find(u32 handle) {
  const FileHandleSlot& s = g_slots[handle & (KVFILE_HANDLES - 1)];
  return s.handle == handle && handle != 0 ? &s : nullptr;
}

void rpc_set_root(const u8* send) {
  field_text(g_root_prefix, send, KVFILE_STREAM_NAME_BYTES);
  field_text(g_second_path, send + KVFILE_STREAM_NAME_BYTES, KVFILE_STREAM_NAME_BYTES);
  host::diag("[file] root \"%s\", \"%s\"\n", g_root_prefix, g_second_path);
}

// Function 6: the byte count of a handle: the file's size for a stream reader, the bytes a load
// or chunk read moved for a handle of the batch; a handle nobody knows answers failed and 0.
void rpc_size(u32 handle, u32* answer) {
  answer[0] = KVFILE_STATUS_FAILED;
  if (const StreamReader* s = stream_find(handle)) {
    answer[0] = KVFILE_STATUS_DONE;
    answer[1] = u32(std::min<u64>(s->size, 0xffffffff));
  } else if (const FileHandleSlot* slot = slot_find(handle)) {
    answer[0] = slot->status;
    answer[1] = slot->bytes;
  }
}

void rpc_stream_open(const u8* send, u32* answer) {
  char name[KVFILE_STREAM_NAME_BYTES];
  field_text(name, send, KVFILE_STREAM_NAME_BYTES);
  char path[1024];
  std::FILE* f = service_open(name, path, sizeof path);
  if (!f) {
    host::diag("[file] stream \"%s\": NOT FOUND (%s)\n", name, path);
    answer[0] = KVFILE_STATUS_FAILED;
    return;
  }
  u64 size = 0;
  if (fseeko(f, 0, SEEK_END) == 0) size = u64(ftello(f));
  std::fclose(f);
  StreamReader* s = nullptr;
  for (StreamReader& r : g_streams)
    if (!s || (!r.open && s->open) || (r.open == s->open && r.opened < s->opened)) s = &r;
  *s = {};
  s->open = true;
  s->handle = g_next_handle++;  // from the batch's counter: one handle names one file
  s->size = size;
  s->opened = g_stream_opens++;
  std::memcpy(s->name, name, sizeof name);
  answer[0] = KVFILE_STATUS_DONE;
  answer[1] = s->handle;
}

// Function 9 closes a stream reader, or releases a handle of the batch as its sub-command 2 does.
void rpc_close(u32 handle, u32* answer) {
  answer[0] = KVFILE_STATUS_FAILED;
  if (StreamReader* s = stream_find(handle)) {
    *s = {};
    answer[0] = KVFILE_STATUS_DONE;
  } else if (slot_find(handle)) {
    g_slots[handle & (KVFILE_HANDLES - 1)] = {};
    answer[0] = KVFILE_STATUS_DONE;
  }
}

// Function 10: the next bytes of a stream, at most the asked length, into EE memory; the count is
// cut to the staging buffer and to the memory region at the EE address, so every byte the answer
// counts has landed.
void rpc_stream_read(u32 handle, u32 length, u32 ee_address, u32* answer) {
  answer[0] = KVFILE_STATUS_FAILED;
  StreamReader* s = stream_find(handle);
  if (!s) return;
  u32 want = std::min({length, STAGING_BYTES, mem_region_left(ee_address)});
  if (sif_ee_refused("write", ee_address, want)) return;  // the stream stays where it was
  char path[1024];
  std::FILE* f = service_open(s->name, path, sizeof path);
  if (!f) {
    host::diag("[file] stream \"%s\": NOT FOUND (%s)\n", s->name, path);
    return;
  }
  u32 got = 0;
  if (want && fseeko(f, off_t(s->offset), SEEK_SET) == 0)
    got = u32(std::fread(g_staging, 1, want, f));
  std::fclose(f);
  land(path, s->offset, ee_address, g_staging, got);
  s->offset += got;
  answer[0] = KVFILE_STATUS_DONE;
  answer[1] = got;
}

}  // namespace

void kvfile_reset() {
  std::memset(g_slots, 0, sizeof g_slots);
  std::memset(g_names, 0, sizeof g_names);
  std::memset(g_pending, 0, sizeof g_pending);
  std::memset(g_sub_counts, 0, sizeof g_sub_counts);
  std::memset(sound_ram, 0, sizeof sound_ram);
  std::memset(g_streams, 0, sizeof g_streams);
  std::memset(g_root_prefix, 0, sizeof g_root_prefix);
  std::memset(g_second_path, 0, sizeof g_second_path);
  g_stream_opens = 0;
  g_next_handle = KVFILE_FIRST_HANDLE;
  g_total_commands = 0;
}

bool kvfile_service_mapping() { return g_service_mapping; }

u32 kvfile_next_handle() { return g_next_handle; }
void kvfile_set_next_handle(u32 handle) { g_next_handle = handle; }

std::optional<std::filesystem::path> kvfile_host_path(const char* name) {
  std::string_view rest(name);
  auto skip_separators = [&rest] {
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  };
  skip_separators();
  if (size_t colon = rest.find(':'); colon != std::string_view::npos) {
    // A device such as "cdrom0:" or "host0:" names the game's files, whose root is the data
    // root; a drive letter names a host disk and is refused.
    if (colon == 1 && std::isalpha(u8(rest[0]))) return std::nullopt;
    rest.remove_prefix(colon + 1);
    skip_separators();
  }
  if (size_t version = rest.rfind(';'); version != std::string_view::npos)
    rest = rest.substr(0, version);
  return host::map_guest_path(std::filesystem::path(data_root), rest);
}

std::FILE* kvfile_open(const char* name, char* path, size_t path_size) {
  std::optional<std::filesystem::path> host_path = kvfile_host_path(name);
  if (!host_path) {
    std::snprintf(path, path_size, "refused: %s", name);
    return nullptr;
  }
  std::snprintf(path, path_size, "%s", host_path->c_str());
  std::error_code ec;
  if (std::filesystem::is_directory(*host_path, ec)) return nullptr;
  return std::fopen(host_path->c_str(), "rb");
}

void kvfile_load(u32 id, u32 maximum, u32 ee_address, u32 flags) {
  u32 handle = handle_take(id, 0, 0, g_pending);
  char path[1024];
  std::FILE* f = service_open(g_pending, path, sizeof path);
  if (!f) {
    host::diag("[file] load \"%s\": NOT FOUND (%s)\n", g_pending, path);
    handle_finish(handle, KVFILE_STATUS_FAILED, 0);
    answer_load(id, handle, KVFILE_STATUS_FAILED, 0);
    return;
  }
  u32 total = 0;
  bool refused = false;
  while (total < maximum && !refused) {
    size_t got = std::fread(g_staging, 1, std::min(maximum - total, LOAD_PIECE_BYTES), f);
    if (got == 0) break;
    refused = !land(path, total, ee_address + total, g_staging, u32(got));
    if (!refused) total += u32(got);
  }
  std::fclose(f);
  if (refused) {  // a load into the page at address 0 goes no further, and fails
    handle_finish(handle, KVFILE_STATUS_FAILED, total);
    answer_load(id, handle, KVFILE_STATUS_FAILED, total);
    return;
  }
  handle_finish(handle, KVFILE_STATUS_DONE, total);
  host::diag("[file] load \"%s\" -> %08x, %u bytes (max %u, flags %x)\n", g_pending, ee_address,
             total, maximum, flags);
  answer_load(id, handle, KVFILE_STATUS_DONE, total);
}

void kvfile_batch_command(const u8* record) {
  static host::DiagLimit unhandled(40);
  u32 sub = word(record, 8);
  count_command(sub);
  switch (sub) {
    case 1:
      name_piece(record);
      break;
    case 2:
      release(record);
      break;
    case 3:
      kvfile_load(word(record, 12), word(record, 16), word(record, 20), word(record, 24));
      break;
    case 4:
      load_two_parts(record);
      break;
    case 5:
      chunk_read(record);
      break;
    case 12:
      module_info();
      break;
    case 15:
      status_query(record);
      break;
    default:
      if (unhandled.take())
        host::diag("[file] unhandled batch sub %u: %08x %08x %08x %08x %08x\n", sub,
                   word(record, 12), word(record, 16), word(record, 20), word(record, 24),
                   word(record, 28));
      break;
  }
}

void kvfile_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size, u32) {
  char text[64] = "";
  if (send_size >= 8)
    std::snprintf(text, sizeof text, " in: \"%s\"",
                  std::string(reinterpret_cast<const char*>(send),
                              strnlen(reinterpret_cast<const char*>(send), 40))
                      .c_str());
  host::diag("[file] rpc fn %u send=%u recv=%u%s\n", fn, send_size, *reply_size, text);
  u32 answer[2] = {0, 0};
  switch (fn) {
    case KVFILE_RPC_QUERY:
    case KVFILE_RPC_CHECK:
      answer[0] = answer[1] = 1;  // a ready server
      break;
    case KVFILE_RPC_SET_ROOT:
      rpc_set_root(send);
      return;
    case KVFILE_RPC_SIZE:
      rpc_size(iop_get32(send), answer);
      break;
    case KVFILE_RPC_STREAM_OPEN:
      rpc_stream_open(send, answer);
      break;
    case KVFILE_RPC_CLOSE:
      rpc_close(iop_get32(send), answer);
      break;
    case KVFILE_RPC_STREAM_READ:
      rpc_stream_read(iop_get32(send), iop_get32(send + 4), iop_get32(send + 12), answer);
      break;
    default:
      return;  // function 21 and the rest: accepted, the reply stays zero
  }
  // The reply buffer always has room for the two words; the guest sees what its receive size
  // takes of them.
  iop_put32(reply, answer[0]);
  iop_put32(reply + 4, answer[1]);
}

const char* kvfile_root_prefix() { return g_root_prefix; }
const char* kvfile_second_path() { return g_second_path; }
