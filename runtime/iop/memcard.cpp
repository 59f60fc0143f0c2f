// Memory cards on host folders.
#include "runtime/iop/memcard.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/paths.h"

namespace mc_impl {

constexpr u32 MC_NAME_BYTES = MC_CWD_BYTES;  // names are read at most this long
constexpr u32 MC_INLINE_BYTES = 16;
constexpr u16 MC_ATTR_DIRECTORY = 0x8427;
constexpr u16 MC_ATTR_FILE = 0x8497;

struct McFile {
  std::FILE* file;
  bool in_use;
};

McFile g_files[MC_FILES];
char g_cwd[2][MC_CWD_BYTES];
bool g_card_seen[2];
u8 g_read_buffer[MC_TRANSFER_BYTES];
u8 g_write_buffer[MC_TRANSFER_BYTES];

std::filesystem::path card_root(u32 port) {
  return std::filesystem::path("memcard") / ("mc" + std::to_string(port & 1));
}

// The NUL-ended text at `p`, at most `limit` bytes.
std::string send_text(const u8* p, u32 limit) {
  const char* s = reinterpret_cast<const char*>(p);
  return std::string(s, strnlen(s, limit));
}

// The card text a name stands for: absolute names as they are, others after the current
// directory. Empty when it would not fit the current directory's size.
std::string card_text(u32 port, std::string_view name) {
  std::string text;
  if (!name.empty() && name.front() == '/') {
    text = name;
  } else {
    text = g_cwd[port & 1];
    if (text.empty() || text.back() != '/') text += '/';
    text += name;
  }
  if (text.size() >= MC_CWD_BYTES) return {};
  return text;
}

std::FILE* file_of(u32 fd) {
  if (fd >= MC_FILES || !g_files[fd].in_use) return nullptr;
  return g_files[fd].file;
}

bool is_host_directory(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

s32 open_file(u32 port, const std::string& name, u32 flags) {
  std::optional<std::filesystem::path> path = mc_host_path(port, name);
  if (flags == 0x40) {
    if (!path) return MC_NOT_FOUND;
    std::error_code ec;
    return std::filesystem::create_directory(*path, ec) && !ec ? 0 : MC_NOT_FOUND;
  }
  u32 fd = 0;
  while (fd < MC_FILES && g_files[fd].in_use) ++fd;
  if (fd == MC_FILES) return MC_TOO_MANY;
  // A directory is no file: the host would open it for reading.
  if (!path || is_host_directory(*path)) return MC_NOT_FOUND;
  const char* mode = (flags & 3) == 1 ? "rb" : (flags & 0x200) ? "w+b" : "r+b";
  std::FILE* f = std::fopen(path->c_str(), mode);
  if (!f && (flags & 0x200)) f = std::fopen(path->c_str(), "w+b");
  if (!f) return MC_NOT_FOUND;
  // Unbuffered: a write's count is what reached the host file, and nothing waits in a buffer
  // when the program ends with the file still open.
  std::setvbuf(f, nullptr, _IONBF, 0);
  g_files[fd] = {f, true};
  return s32(fd);
}

s32 close_file(u32 fd) {
  std::FILE* f = file_of(fd);
  if (!f) return MC_BAD_FILE;
  std::fclose(f);
  g_files[fd] = {};
  return 0;
}

s32 seek_file(const u8* send) {
  std::FILE* f = file_of(iop_get32(send));
  if (!f) return MC_BAD_FILE;
  s32 offset = s32(iop_get32(send + 16));
  u32 origin = iop_get32(send + 20);
  if (origin <= 2)
    std::fseek(f, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
  return s32(std::ftell(f));
}

s32 read_file(const u8* send) {
  static const u8 zeros[16] = {};
  sif_ee_write(iop_get32(send + 28), zeros, sizeof zeros);
  std::FILE* f = file_of(iop_get32(send));
  if (!f) return MC_BAD_FILE;
  u32 size = std::min(iop_get32(send + 12), MC_TRANSFER_BYTES);
  // A buffer in the page at address 0 takes nothing: the file stays where it was.
  if (sif_ee_refused("write", iop_get32(send + 24), size)) return 0;
  std::fseek(f, 0, SEEK_CUR);  // the stream may have been writing
  u32 got = u32(std::fread(g_read_buffer, 1, size, f));
  sif_ee_write(iop_get32(send + 24), g_read_buffer, got);
  return s32(got);
}

s32 write_file(const u8* send) {
  std::FILE* f = file_of(iop_get32(send));
  if (!f) return MC_BAD_FILE;
  u32 inline_count = std::min(iop_get32(send + 20), MC_INLINE_BYTES);
  u32 size = std::min(iop_get32(send + 12), MC_TRANSFER_BYTES);
  std::fseek(f, 0, SEEK_CUR);  // the stream may have been reading
  u32 written = u32(std::fwrite(send + 32, 1, inline_count, f));
  // Bytes of the page at address 0 are none: the card is given no zeros for them.
  if (!sif_ee_read(g_write_buffer, iop_get32(send + 24), size)) return s32(written);
  written += u32(std::fwrite(g_write_buffer, 1, size, f));
  return s32(written);
}

s32 change_directory(u32 port, const std::string& name, u32 ee_address) {
  char* cwd = g_cwd[port & 1];
  if (ee_address) sif_ee_write(ee_address, cwd, u32(std::strlen(cwd) + 1));
  std::string text = card_text(port, name);
  std::optional<std::filesystem::path> path = mc_host_path(port, name);
  if (text.empty() || !path || !is_host_directory(*path)) return MC_NOT_FOUND;
  std::memcpy(cwd, text.c_str(), text.size() + 1);
  return 0;
}

// Calendar time in UTC as the card stores it: second, minute, hour, day, month, u16 year.
void put_time(u8* out, std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  out[0] = u8(tm.tm_sec);
  out[1] = u8(tm.tm_min);
  out[2] = u8(tm.tm_hour);
  out[3] = u8(tm.tm_mday);
  out[4] = u8(tm.tm_mon + 1);
  u16 year = u16(tm.tm_year + 1900);
  std::memcpy(out + 5, &year, 2);
}

// One 64-byte directory entry; false when the host cannot describe the path.
bool make_entry(const std::filesystem::path& path, const std::string& name, u8* entry) {
  struct statx st {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return false;
  std::memset(entry, 0, MC_ENTRY_BYTES);
  // File systems without a birth time give the last write as the creation time.
  std::time_t created = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_mtime.tv_sec;
  put_time(entry + 1, created);
  put_time(entry + 9, st.stx_mtime.tv_sec);
  u32 size = u32(st.stx_size);
  std::memcpy(entry + 16, &size, 4);
  u16 attributes = S_ISDIR(st.stx_mode) ? MC_ATTR_DIRECTORY : MC_ATTR_FILE;
  std::memcpy(entry + 20, &attributes, 2);
  std::memcpy(entry + 32, name.c_str(), std::min<size_t>(name.size(), 31));
  return true;
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
  // "*.*" matches every name, with or without a dot, as card patterns expect.
  const char* p = pattern == "*.*" ? "*" : pattern.c_str();
  return fnmatch(p, name.c_str(), FNM_CASEFOLD) == 0;
}

s32 list_directory(u32 port, const std::string& name, u32 flags, u32 maximum, u32 table) {
  if (flags != 0) return 0;
  std::string text = card_text(port, name);
  size_t slash = text.find_last_of('/');
  if (text.empty() || slash == std::string::npos) return 0;
  std::string pattern = text.substr(slash + 1);
  std::optional<std::filesystem::path> dir = mc_host_path(port, text.substr(0, slash + 1));
  if (pattern.empty() || !dir || !is_host_directory(*dir)) return 0;

  // "." and ".." first, then the rest by name: the same order on every host.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(*dir, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  names.insert(names.begin(), {".", ".."});

  u32 written = 0;
  for (const std::string& n : names) {
    if (written >= maximum) break;
    if (!wildcard_match(pattern, n)) continue;
    // An entry the card could not open (a link out of the card folder) is not listed.
    if (n != "." && n != ".." && !mc_host_path(port, text.substr(0, slash + 1) + n)) continue;
    u8 entry[MC_ENTRY_BYTES];
    if (!make_entry(*dir / n, n, entry)) continue;
    sif_ee_write(table + MC_ENTRY_BYTES * written, entry, sizeof entry);
    ++written;
  }
  return s32(written);
}

s32 delete_entry(u32 port, const std::string& name) {
  std::optional<std::filesystem::path> path = mc_host_path(port, name);
  // The card's own folder is not an entry of the card.
  if (!path || *path == card_root(port)) return MC_NOT_FOUND;
  struct stat st {};
  if (lstat(path->c_str(), &st) != 0) return MC_NOT_FOUND;
  if (S_ISDIR(st.st_mode)) return ::rmdir(path->c_str()) == 0 ? 0 : MC_NOT_EMPTY;
  return std::remove(path->c_str()) == 0 ? 0 : MC_BAD_FILE;
}

s32 card_info(const u8* send) {
  u32 port = iop_get32(send + 4), slot = iop_get32(send + 8);
  mc_ensure_dirs(port);
  if (port != 0 || slot != 0) return MC_NO_CARD;
  u8 info[MC_INFO_BYTES] = {};
  iop_put32(info, 2);         // card type
  iop_put32(info + 4, 8000);  // free space
  iop_put32(info + 144, 1);   // formatted
  sif_ee_write(iop_get32(send + 28), info, sizeof info);
  if (g_card_seen[0]) return 0;
  g_card_seen[0] = true;
  return MC_NEW_CARD;
}

void close_all() {
  for (McFile& f : g_files)
    if (f.in_use) std::fclose(f.file);
  std::memset(g_files, 0, sizeof g_files);
}

}  // namespace mc_impl

using namespace mc_impl;

void mc_reset() {
  // Card files the game left open are closed when the program ends.
  static const bool registered = std::atexit(close_all) == 0;
  (void)registered;
  close_all();
  for (auto& cwd : g_cwd) std::strcpy(cwd, "/");
  g_card_seen[0] = g_card_seen[1] = false;
}

void mc_ensure_dirs(u32 port) {
  std::error_code ec;
  std::filesystem::create_directories(card_root(port), ec);
}

std::optional<std::filesystem::path> mc_host_path(u32 port, std::string_view name) {
  std::string text = card_text(port, name);
  if (text.empty()) return std::nullopt;
  std::string rest;
  size_t start = 0;
  bool any = false;
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;  // never above the card folder
    if (any) rest += '/';
    rest += part;
    any = true;
  }
  if (!any) return card_root(port);
  return host::map_guest_path(card_root(port), rest);
}

void mc_server(u32 fn, const u8* send, u32, u8* reply, u32* reply_size, u32) {
  if (fn == 254) {
    iop_put32(reply, 0);
    iop_put32(reply + 4, 522);
    iop_put32(reply + 8, 526);
    *reply_size = 12;
    return;
  }
  u32 port = iop_get32(send) & 1;
  std::string name;
  if (fn == 2 || fn == 12 || fn == 13 || fn == 15) name = send_text(send + 20, MC_NAME_BYTES);
  s32 result = 0;
  switch (fn) {
    case 1:
      result = card_info(send);
      port = iop_get32(send + 4);
      break;
    case 2:
      mc_ensure_dirs(port);
      result = open_file(port, name, iop_get32(send + 8));
      break;
    case 3:
      result = close_file(iop_get32(send));
      break;
    case 4:
      result = seek_file(send);
      break;
    case 5:
      result = read_file(send);
      break;
    case 6:
      result = write_file(send);
      break;
    case 10:
      if (std::FILE* f = file_of(iop_get32(send))) std::fflush(f);
      break;
    case 12:
      result = change_directory(port, name, iop_get32(send + 16));
      break;
    case 13:
      result = list_directory(port, name, iop_get32(send + 8), iop_get32(send + 12),
                              iop_get32(send + 16));
      break;
    case 15:
      result = delete_entry(port, name);
      break;
    case 16:
      mc_ensure_dirs(port);
      break;
    case 20:
      break;
    default:
      host::diag("[mc] unhandled fn %u\n", fn);
      result = MC_BAD_FILE;
      break;
  }
  iop_put32(reply, u32(result));
  *reply_size = 4;
  if (host::env_set("PS2_TRACE"))
    host::diag("[mc] fn=%u port=%d name=\"%.40s\" -> %d\n", fn, s32(port), name.c_str(), result);
}
