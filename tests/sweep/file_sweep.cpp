#include "tests/sweep/file_sweep.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>

#include "guest/render/render.h"
#include "guest/startup/level_private.h"
#include "guest/system/system.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/calls.h"
#include "runtime/core/memory.h"
#include "runtime/core/owned_memory.h"
#include "runtime/gs/gif.h"
#include "runtime/iop/kvfile.h"
#include "tests/sweep/file_reads.h"

namespace sweep {

namespace {

// The memory a reference run's child hands back beside the fresh machine's pictures: the files
// it opened, one line each: "B name" for the boot's, "O pass name" for the level's load's (the
// pass of the pump by which it had been opened), "L name" for the others.
struct Shared {
  u32 text_used = 0;
  char text[1 << 16];
  // Where the fresh machine's first load of the level and its load again start from.
  Handover load[2];
};

Shared* g_shared = nullptr;

// A planted "leave", once made: the state of the process that outlives a machine's start.
bool g_leave_made = false;

// A planted "peek": where the planted word of its file last landed in EE memory (0: it has not),
// and the observer of the file service's reads it stands before.
struct Peek {
  std::filesystem::path file;
  u32 offset = 0, at = 0;
  void (*next)(const KvFileRead&) = nullptr;
};
Peek g_peek;

void peek_seen(const KvFileRead& piece) {
  std::error_code ec;
  if (piece.landed && piece.in_ee && piece.offset <= g_peek.offset &&
      g_peek.offset + 4 <= piece.offset + piece.bytes &&
      std::filesystem::equivalent(piece.path, g_peek.file, ec))
    g_peek.at = piece.ee_address + u32(g_peek.offset - piece.offset);
  if (g_peek.next != nullptr) g_peek.next(piece);
}

}  // namespace


namespace {

// The files opened since the last call, as names below the data root.
std::vector<std::string> opened(int fd, const std::map<int, std::string>& folders) {
  std::vector<std::string> out;
  alignas(inotify_event) char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if ((e->mask & IN_OPEN) != 0 && e->len > 0 && folders.contains(e->wd))
        out.push_back(folders.at(e->wd) + e->name);
      at += ssize_t(sizeof(inotify_event) + e->len);
    }
  }
  return out;
}

void note(const char* kind, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    const std::string line = std::string(kind) + " " + n + "\n";
    if (g_shared->text_used + line.size() > sizeof g_shared->text) return;
    std::memcpy(g_shared->text + g_shared->text_used, line.data(), line.size());
    g_shared->text_used += u32(line.size());
  }
}

bool write_file(const std::filesystem::path& p, const std::vector<u8>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  return bool(out);
}

// A word of an existing file (it is not made: a file gone from under the sweep is said).
bool write_word(const std::filesystem::path& p, u32 offset, const u8* word) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::pwrite(fd, word, 4, off_t(offset)) == 4;
  return ::close(fd) == 0 && ok;
}

std::string hex(u32 v, int digits) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%0*x", digits, v);
  return s;
}

}  // namespace

u32 swept_value(u32 word, u32 size, u32 v) {
  constexpr u32 WHOLE[] = {0u, 0xffffffffu, 0x7fffffffu, 0x80000000u};
  constexpr u8 BYTES[] = {0xff, 0x80, 0x01};
  constexpr u16 HALVES[] = {0xffff, 0x8000};
  if (v < 4) return WHOLE[v];
  if (v == 4) return word + size;
  if (v < 17) {  // 12: each byte, each of the three
    const u32 shift = 8 * ((v - 5) % 4);
    return (word & ~(0xffu << shift)) | (u32(BYTES[(v - 5) / 4]) << shift);
  }
  if (v < 21) {  // 4: each half, each of the two
    const u32 shift = 16 * ((v - 17) % 2);
    return (word & ~(0xffffu << shift)) | (u32(HALVES[(v - 17) / 2]) << shift);
  }
  switch (v) {
    case 21: return 1;
    case 22: return 2;
    case 23: return 0xfffffffeu;
    case 24: return word - 1;
    case 25: return word + 1;
    case 26: return word * 2;
    default: return 0x10000;
  }
}

u32 FileSweep::File::words() const {
  const u32 size = u32(bytes.size());
  return size < 4 ? 0 : size / 4 + (size % 4 != 0);
}

FileSweep::FileSweep(std::optional<Planted> planted, FileSelection selection)
    : planted_(std::move(planted)), selection_(std::move(selection)) {}

FileSweep::~FileSweep() {
  reads_unshare();
  if (reference_ != nullptr) munmap(reference_, sizeof(Picture) * SWEPT_FRAMES + sizeof(Shared));
  state_unshare(first_state_);
  state_unshare(again_state_);
}

std::vector<std::string> FileSweep::targets() const {
  std::vector<std::string> out;
  for (const SweepLevel& l : sweep_levels()) out.push_back(l.name);
  return out;
}

bool FileSweep::machine_at(State want, std::string* why) {
  if (state_ == want) return true;
  if (machine_ != nullptr && (state_ == State::PAST || state_ > want)) {
    machine_->tear_down();
    machine_.reset();
    state_ = State::DOWN;
  }
  if (machine_ == nullptr) {
    machine_ = sweep_levels()[target_].make();
    machine_->set_up();
    machine_->on_pace = [this] {
      ++passes_;
      if (at_pass_) at_pass_();
      // A planted leave, once made: the level in play found no main pack, as far as its frames
      // can tell, and leaves for the menus.
      if (g_leave_made) mem_store8(owned::PLAY_NO_LEVEL, 1);
      run::paced();
    };
    state_ = State::SET_UP;
  }
  if (want >= State::BOOTED && state_ == State::SET_UP) {
    std::string said;
    const u64 before = fixture_failures();
    machine_->boot();
    if (fixture_failures(&said) != before) return *why = "the boot said no: " + said, false;
    state_ = State::BOOTED;
  }
  if (want == State::MADE && state_ == State::BOOTED) {
    std::string said;
    const u64 before = fixture_failures();
    machine_->make_play_phase();
    if (fixture_failures(&said) != before) return *why = "the play phase's making said no: " + said, false;
    state_ = State::MADE;
  }
  return state_ == want || (*why = "the machine could not be brought where its runs start", false);
}

bool FileSweep::prepare(size_t t, std::string* why) {
  if (reference_ == nullptr) {
    void* shared = mmap(nullptr, sizeof(Picture) * SWEPT_FRAMES + sizeof(Shared),
                        PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return *why = "no shared memory for the fresh machine's pictures", false;
    reference_ = static_cast<Picture*>(shared);
    g_shared = reinterpret_cast<Shared*>(reference_ + SWEPT_FRAMES);
  }
  if (first_state_ == nullptr &&
      ((first_state_ = state_shared(why)) == nullptr || (again_state_ = state_shared(why)) == nullptr))
    return false;
  finish();
  // The files of the levels before this one, as their fixtures write them: a file the same as
  // one of theirs is swept there when this run sweeps that level, else here.
  // A worker keeps each level's files once it has read them: a later level's set-up asks for
  // all the earlier ones'.
  std::map<std::string, std::vector<std::vector<u8>>> earlier, not_run;
  for (size_t u = 0; u < (selection_.same_too ? 0 : t); ++u) {
    if (!level_files_.contains(u)) {
      target_ = u;
      if (!machine_at(State::SET_UP, why)) return false;
      std::map<std::string, std::vector<u8>>& files = level_files_[u];
      const std::filesystem::path root = machine_->data_root();
      for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[std::filesystem::relative(e.path(), root).generic_string()] =
            std::vector<u8>(std::istreambuf_iterator<char>(in), {});
      }
      finish();
    }
    const bool swept = std::ranges::find(in_run_, u) != in_run_.end();
    for (const auto& [name, bytes] : level_files_.at(u)) (swept ? earlier : not_run)[name].push_back(bytes);
  }
  target_ = t;
  if (!machine_at(State::SET_UP, why)) return false;
  // The level's files, as its fixture wrote them.
  const std::filesystem::path root = machine_->data_root();
  std::map<int, std::string> folders;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return *why = "no inotify: the files a level opens cannot be told", false;
  folders[inotify_add_watch(watch, root.c_str(), IN_OPEN)] = "";
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(e.path(), root).generic_string();
    if (e.is_directory()) {
      folders[inotify_add_watch(watch, e.path().c_str(), IN_OPEN)] = name + "/";
    } else if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      std::vector<u8> bytes(std::istreambuf_iterator<char>(in), {});
      if (selection_.files.empty() || std::ranges::find(selection_.files, name) != selection_.files.end())
        files_.push_back({name, bytes});
      level_files_[t][name] = std::move(bytes);
    }
  }
  std::ranges::sort(files_, {}, &File::name);
  std::vector<std::pair<std::filesystem::path, u32>> mapped;
  for (const File& f : files_) mapped.emplace_back(root / f.name, u32(f.bytes.size()));
  if (!reads_share(mapped, why)) return false;
  // The fresh machine: booted, the level entered and played. Its pictures, the files the boot
  // opens, and the pass of the load at which each other file had been opened; its state then,
  // and once the level was left, loaded again and played (what a run's sound level is).
  g_shared->text_used = 0;
  Picture* fresh = reference_;
  SweptLevel* m = machine_.get();
  const Failure failed = run_in_child([this, m, fresh, watch, &folders] {
    opened(watch, folders);
    reads_start();
    // A planted reader of a word in guest memory reads it in the unmodified run too.
    if (planted_ && planted_->kind == "peek") plant();
    run::phase(Phase::BOOT, "the boot");
    m->boot();
    if (!run::fixture_said_yes("the boot")) return;
    note("B", opened(watch, folders));
    run::phase(Phase::LOAD, "the play phase's making");
    reads_play(ReadPlay::MAKING);
    m->make_play_phase();
    note("O 0", opened(watch, folders));
    passes_ = 0;
    at_pass_ = [this, watch, &folders] {
      note(("O " + std::to_string(passes_)).c_str(), opened(watch, folders));
    };
    run::phase(Phase::LOAD, "the level's load");
    reads_paused([] { handover_take(&g_shared->load[0]); });
    reads_play(ReadPlay::FIRST);
    m->enter_level();
    at_pass_ = nullptr;
    note(("O " + std::to_string(passes_ + 1)).c_str(), opened(watch, folders));
    for (int i = 0; i < SWEPT_FRAMES; ++i) {
      run::phase(Phase::FRAME, "frame " + std::to_string(i + 1) + " of the level");
      if (!m->frame())
        return run::fault(Fault::RUN_ENDED, "-",
                          "the main loop ended (its phase left for phase " +
                              std::to_string(m->next_phase()) + ")");
      reads_paused([&] { picture_take(&fresh[i]); });
    }
    reads_paused([this] { state_take(first_state_); });
    run::phase(Phase::NONE);
    note("L", opened(watch, folders));
    run::phase(Phase::LEAVE, "the level's leave");
    m->leave_level();
    run::phase(Phase::LOAD, "the level's load again");
    reads_paused([] { handover_take(&g_shared->load[1]); });
    reads_play(ReadPlay::AGAIN);
    m->enter_level();
    for (int i = 0; i < SWEPT_FRAMES; ++i) {
      run::phase(Phase::FRAME, "frame " + std::to_string(i + 1) + " of the level played again");
      if (!m->frame())
        return run::fault(Fault::RUN_ENDED, "-",
                          "the main loop ended (its phase left for phase " +
                              std::to_string(m->next_phase()) + ")");
      gif_wait_idle();
    }
    reads_paused([this] { state_take(again_state_); });
    reads_finish();
    run::phase(Phase::NONE);
  });
  ::close(watch);
  if (!failed.faults.empty()) {
    *why = "a fresh machine's run of the level fails: " + failed.faults + " " + failed.routine +
           " | " + failed.line;
    return false;
  }
  kept_.keep(reference_, SWEPT_FRAMES);
  std::set<std::string> boot, made, read;
  std::map<std::string, u64> opened_at;
  std::istringstream text(std::string(g_shared->text, g_shared->text_used));
  for (std::string line; std::getline(text, line);) {
    std::istringstream l(line);
    std::string kind, name;
    u64 pass = 0;
    l >> kind;
    if (kind == "O") l >> pass;
    l >> name;
    if (kind == "B") boot.insert(name);
    if (kind == "O" && pass == 0) made.insert(name);
    if (kind == "O" && !opened_at.contains(name)) opened_at[name] = pass;
    read.insert(name);
  }
  u64 first = 0;
  for (File& f : files_) {
    f.boot_reads = boot.contains(f.name);
    f.before_load = made.contains(f.name);
    f.read = read.contains(f.name);
    f.opened_at = opened_at.contains(f.name) ? opened_at[f.name] : 0;
    f.first = first;
    first += f.case_count();
    const auto same_as = [&f](const std::map<std::string, std::vector<std::vector<u8>>>& files) {
      const auto it = files.find(f.name);
      return it != files.end() && std::ranges::find(it->second, f.bytes) != it->second.end();
    };
    f.swept_before = same_as(earlier);
    f.for_level_not_run = !f.swept_before && same_as(not_run);
  }
  return true;
}

void FileSweep::finish() {
  if (machine_ != nullptr) machine_->tear_down();
  machine_.reset();
  state_ = State::DOWN;
  files_.clear();
}

bool FileSweep::selected(const Case& k) const {
  if (selection_.no_words) return k.change != Change::WORD;
  if (!selection_.words) return true;
  return k.change == Change::WORD && k.offset >= selection_.words->first &&
         k.offset < selection_.words->second;
}

u64 FileSweep::cases() const { return files_.empty() ? 0 : files_.back().first + files_.back().case_count(); }

FileSweep::Case FileSweep::decode(u64 c) const {
  auto it = std::upper_bound(files_.begin(), files_.end(), c,
                             [](u64 v, const File& f) { return v < f.first; });
  const File& f = *(it - 1);
  Case k;
  k.file = &f;
  const u64 i = c - f.first;
  if (i < 3) {
    k.change = i == 0 ? Change::MISSING : i == 1 ? Change::CUT : Change::FILLED;
    return k;
  }
  const u64 w = (i - 3) / VALUES_PER_WORD, v = (i - 3) % VALUES_PER_WORD;
  const u32 size = u32(f.bytes.size());
  k.offset = std::min(u32(4 * w), size - 4);
  u32 word;
  std::memcpy(&word, &f.bytes[k.offset], 4);
  k.value = swept_value(word, size, u32(v));
  return k;
}

bool FileSweep::same_as_earlier_value(const Case& k, u64 c) const {
  const u64 v = (c - k.file->first - 3) % VALUES_PER_WORD;
  u32 word;
  std::memcpy(&word, &k.file->bytes[k.offset], 4);
  for (u32 e = 0; e < v; ++e)
    if (swept_value(word, u32(k.file->bytes.size()), e) == k.value) return true;
  return false;
}

bool FileSweep::skipped(u64 c) const {
  const Case k = decode(c);
  if (!selected(k)) return true;
  const File& f = *k.file;
  if (f.swept_before) return true;
  switch (k.change) {
    case Change::MISSING: return false;
    case Change::CUT: return f.bytes.size() <= 8;
    case Change::FILLED:
      return std::all_of(f.bytes.begin(), f.bytes.end(), [](u8 b) { return b == 0xbb; });
    case Change::WORD: {
      if (unread(k)) return true;
      u32 word;
      std::memcpy(&word, &f.bytes[k.offset], 4);
      return word == k.value || same_as_earlier_value(k, c);
    }
  }
  return false;
}

bool FileSweep::unread(const Case& k) const {
  const File& f = *k.file;
  if (!f.read) return true;
  // What the boot reads is not mapped.
  if (f.boot_reads) return false;
  return !reads_any(size_t(&f - files_.data()), k.offset, 4);
}

bool FileSweep::sampled(u64 c) const {
  const Case k = decode(c);
  if (k.change != Change::WORD) return true;
  // A fixed stride over the file's word runs, prime to the values per word, so that the values
  // take turns.
  const u64 runs = u64(k.file->words()) * VALUES_PER_WORD;
  u64 stride = std::max<u64>(1, runs / SAMPLE_RUNS_PER_FILE);
  while (std::gcd(stride, u64(VALUES_PER_WORD)) != 1) ++stride;
  return (c - k.file->first - 3) % stride == 0;
}

std::string FileSweep::label(u64 c) const {
  const Case k = decode(c);
  switch (k.change) {
    case Change::MISSING: return k.file->name + " - missing";
    case Change::CUT: return k.file->name + " - cut-to-8";
    case Change::FILLED: return k.file->name + " - filled-0xbb";
    case Change::WORD: break;
  }
  return k.file->name + " " + hex(k.offset, 6) + " " + hex(k.value, 8);
}

bool FileSweep::apply(const Case& k, std::string* why) const {
  const std::filesystem::path p = machine_->data_root() / k.file->name;
  std::error_code ec;
  bool ok = true;
  switch (k.change) {
    case Change::MISSING: ok = std::filesystem::remove(p, ec); break;
    case Change::CUT: std::filesystem::resize_file(p, 8, ec); break;
    case Change::FILLED:
      ok = std::filesystem::is_regular_file(p, ec) &&
           write_file(p, std::vector<u8>(k.file->bytes.size(), 0xbb));
      break;
    case Change::WORD: {
      u8 word[4];
      std::memcpy(word, &k.value, 4);
      ok = write_word(p, k.offset, word);
      break;
    }
  }
  if (ok && !ec) return true;
  *why = "the change could not be made: " + p.string() + (ec ? ": " + ec.message() : "");
  return false;
}

bool FileSweep::put_back(const Case& k, std::string* why) const {
  const std::filesystem::path p = machine_->data_root() / k.file->name;
  const bool ok = k.change == Change::WORD ? write_word(p, k.offset, &k.file->bytes[k.offset])
                                           : write_file(p, k.file->bytes);
  if (!ok) *why = "the file could not be put back: " + p.string();
  return ok;
}

bool FileSweep::restore(u64 c) {
  std::string why;
  return put_back(decode(c), &why);
}

bool planted_kind(const std::string& kind) {
  for (const char* k : {"read0", "io", "spin", "call0", "leftover", "kernel", "wrap", "mirror", "gsarea", "leave", "peek"})
    if (kind == k) return true;
  return false;
}


void FileSweep::plant() const {
  const Planted plant = *planted_;
  const std::filesystem::path file = machine_->data_root() / plant.file;
  const GuestFn body = guest_function_find(plant.entry);
  // The fault is made once in a run, at the first call that finds the word.
  auto made = std::make_shared<bool>(false);
  if (plant.kind == "peek") {
    if (kvfile_read_observer != peek_seen) g_peek.next = kvfile_read_observer;
    g_peek.file = file;
    g_peek.offset = plant.offset;
    g_peek.at = 0;
    kvfile_read_observer = peek_seen;
    guest_function_override(plant.entry, [plant, body, made](GuestContext& c) {
      if (!*made && g_peek.at != 0 && mem_load32(g_peek.at) == plant.value) {
        *made = true;
        mem_load32(0);
      }
      if (body != nullptr) body(c);
    });
    return;
  }
  // A level's leave clears the GS memory area's words that nothing reads: the "gsarea" fault is
  // made by the next load's first call (the sound level's, over the file put back).
  auto armed = std::make_shared<bool>(false);
  guest_function_override(plant.entry, [plant, file, body, made, armed](GuestContext& c) {
    u32 word = 0;
    std::ifstream in(file, std::ios::binary);
    in.seekg(plant.offset);
    const bool read = bool(in.read(reinterpret_cast<char*>(&word), 4));
    // The GS memory area's tenth persistent slot: no level of the sweep holds ten Surfaces
    // there at once, so nothing reads it.
    constexpr u32 UNREAD_SLOT = guest::GSMEM_AREA + guest::GSM_PERSISTENT + 4 * 9;
    if (*armed && read && word != plant.value) {
      *armed = false;
      mem_store32(UNREAD_SLOT, mem_load32(UNREAD_SLOT) ^ 1);
    }
    if (!*made && read && word == plant.value) {
      *made = true;
      constexpr u32 NO_DEVICE = 0x1f000000, FIELD = 0x10, WRAPPED = 0x15, MIRROR_FIELD = 0x10;
      if (plant.kind == "read0") mem_load32(0);
      if (plant.kind == "io") mem_load32(NO_DEVICE);
      if (plant.kind == "spin")
        for (;;) guest_back_edge(c, plant.entry);
      if (plant.kind == "call0") ps2_call(c, 0);
      if (plant.kind == "leftover")
        if (const u32 red = guest::sys_var_find(c, guest::startup::VAR_CLEAR_COLOUR); red != 0)
          mem_store32(red, mem_load32(red) ^ 0x80);
      if (plant.kind == "kernel") mem_load32(0x80000000u + FIELD);
      if (plant.kind == "wrap") mem_load32(0x7fffffffu + WRAPPED);
      if (plant.kind == "mirror") mem_store32(0x70000000u + SPR_SIZE + MIRROR_FIELD, 1);
      if (plant.kind == "gsarea") *armed = true;
      if (plant.kind == "leave") g_leave_made = true;
    }
    if (body != nullptr) body(c);
  });
}

FileSweep::Played FileSweep::play(const char* which, bool compare, const MachineState* state) {
  constexpr u32 FRONT_END_PHASE = 3;
  static Picture* seen = new Picture;
  const std::string level = which;
  if (!run::fixture_said_yes(level + "'s load")) return Played::ENDED;
  bool pictures = compare;
  for (int i = 0; i < SWEPT_FRAMES; ++i) {
    const std::string frame = "frame " + std::to_string(i + 1) + " of " + level;
    run::phase(Phase::FRAME, frame);
    if (!machine_->frame()) {
      const u32 next = machine_->next_phase();
      if (next == FRONT_END_PHASE && !compare) return Played::LEFT;
      if (next == FRONT_END_PHASE)
        run::fault(Fault::FRAMES_DIFFER, "-", frame + ": the level left for the menus");
      else
        run::fault(Fault::RUN_ENDED, "-",
                   "the main loop ended at " + frame + " (its phase left for phase " +
                       std::to_string(next) + ")");
      return Played::ENDED;
    }
    if (!pictures) {
      gif_wait_idle();  // as the pictures are taken: the GS has drawn what the frame queued
      continue;
    }
    if (!picture_shows(kept_[i])) {
      picture_take(seen);
      run::fault(Fault::FRAMES_DIFFER, "-", frame + ": " + picture_difference(*seen, kept_[i]));
      pictures = false;  // the first frame that differs says it
    }
  }
  if (state != nullptr) state_check(*state, "after frame " + std::to_string(SWEPT_FRAMES) + " of " + level);
  return Played::FRAMES;
}

void FileSweep::after_swept_load(const Case& k) {
  const Played played = play("the swept level", false);
  if (played == Played::ENDED) return;
  if (played == Played::FRAMES) {
    run::phase(Phase::LEAVE, "the swept level's leave");
    machine_->leave_level();
  }
  std::string why;
  if (!put_back(k, &why)) return run::fault(Fault::FIXTURE, "-", why);
  const bool start_again = k.file->boot_reads || k.file->before_load;
  if (start_again) {
    // What the boot or the play phase's making read shaped the machine (its settings, where the
    // blocks that outlive the front end lie in the heap): it starts again over the file put
    // back, as a fresh machine's does (state the process keeps past a machine's start is what
    // differs).
    machine_->tear_down();
    machine_->set_up();
    if (!run::fixture_said_yes("the machine's start again")) return;
    if (planted_) plant();
    run::phase(Phase::BOOT, "the boot again");
    machine_->boot();
    if (!run::fixture_said_yes("the boot again")) return;
    run::phase(Phase::LOAD, "the play phase's making again");
    machine_->make_play_phase();
  }
  // After a machine's start the sound level is its first: a fresh machine's first play. Its state
  // is compared with that machine's when it starts at the same guest time (sweep_state.h).
  const int again = start_again ? 0 : 1;
  const bool timed_alike = handover_join(g_shared->load[again]);
  if (!timed_alike) run::count("state-not-compared-at-another-time");
  run::phase(Phase::LOAD, "the sound level's load");
  machine_->enter_level();
  play("the sound level", true, !timed_alike ? nullptr : again == 0 ? first_state_ : again_state_);
  run::phase(Phase::NONE);
}

void FileSweep::run(u64 c) {
  const Case k = decode(c);
  if (planted_) plant();
  std::string why;
  if (!apply(k, &why)) return run::fault(Fault::FIXTURE, "-", why);
  if (state_ == State::SET_UP) {
    run::phase(Phase::BOOT, "the boot");
    machine_->boot();
    if (!run::fixture_said_yes("the boot")) return;
  }
  // A level of more content has the front end load its data here.
  if (state_ != State::MADE) {
    run::phase(Phase::LOAD, "the play phase's making");
    machine_->make_play_phase();
  }
  run::phase(Phase::LOAD, "the swept level's load");
  machine_->enter_level();
  after_swept_load(k);
}

// The runs of a file that the load opens past its first pass are forked from inside the load, at
// the pass before: every run of the file makes the same load up to there, the unmodified
// level's. The others, from the machine with its play phase made; those of a file read as it is
// made, from the booted machine; those of a file the boot reads, from the machine set up, before
// its boot. The files are taken in that order, the machine going on from one's state to the
// next's.
void FileSweep::run_cases(const std::vector<u64>& given,
                          const std::function<void(u64, const Failure&)>& ran) {
  // Few runs are not worth a load made to fork them from (the sample's).
  constexpr size_t FEW = 8;
  // Where a file's runs start from (PAST: inside the load).
  const auto start_of = [](const File& f, size_t runs) {
    return f.boot_reads                     ? State::SET_UP
           : f.before_load                  ? State::BOOTED
           : f.opened_at < 2 || runs < FEW  ? State::MADE
                                            : State::PAST;
  };
  // The files' runs by the state they start from, each file's together.
  std::vector<u64> cases;
  {
    std::vector<std::pair<State, std::vector<u64>>> groups;
    for (size_t i = 0; i < given.size();) {
      const File* file = decode(given[i]).file;
      size_t end = i;
      while (end < given.size() && decode(given[end]).file == file) ++end;
      groups.emplace_back(start_of(*file, end - i), std::vector<u64>(given.begin() + std::ptrdiff_t(i),
                                                                 given.begin() + std::ptrdiff_t(end)));
      i = end;
    }
    std::ranges::stable_sort(groups, {}, &std::pair<State, std::vector<u64>>::first);
    for (const auto& g : groups) cases.insert(cases.end(), g.second.begin(), g.second.end());
  }
  std::string why;
  const auto refused = [&](u64 c) {
    Failure f;
    f.faults = fault_name(Fault::FIXTURE);
    f.routine = "-";
    f.line = why;
    ran(c, f);
  };
  // Cases [i, end) one at a time, each forked from the machine at `from`.
  const auto each_from = [&](State from, size_t& i, size_t end) {
    for (; i < end; ++i) {
      if (!machine_at(from, &why)) {
        refused(cases[i]);
        continue;
      }
      Failure f;
      if (fork_run(&f)) {
        run(cases[i]);
        run::end();
      }
      if (!restore(cases[i])) {
        f = put_back_failed(f);
        // The next runs start from a machine set up afresh, its files written again.
        machine_->tear_down();
        machine_.reset();
        state_ = State::DOWN;
      }
      ran(cases[i], f);
    }
  };
  for (size_t i = 0; i < cases.size();) {
    const File* file = decode(cases[i]).file;
    size_t end = i;
    while (end < cases.size() && decode(cases[end]).file == file) ++end;
    if (const State s = start_of(*file, end - i); s != State::PAST) {
      each_from(s, i, end);
      continue;
    }
    if (!machine_at(State::MADE, &why)) {
      for (; i < end; ++i) refused(cases[i]);
      continue;
    }
    state_ = State::PAST;
    const u64 fork_at = file->opened_at - 1;
    bool forked = false;
    std::optional<Case> mine;  // in a child: its case
    passes_ = 0;
    at_pass_ = [&] {
      if (passes_ != fork_at || forked) return;
      forked = true;
      for (size_t j = i; j < end; ++j) {
        Failure f;
        if (fork_run(&f)) {
          mine = decode(cases[j]);
          if (planted_) plant();
          std::string why;
          if (!apply(*mine, &why)) {
            run::fault(Fault::FIXTURE, "-", why);
            run::end();
          }
          run::phase(Phase::LOAD, "the swept level's load", passes_);
          return;  // the load goes on over the changed file
        }
        if (!restore(cases[j])) {
          // The worker's files are not the level's: its cases left are not run over them.
          ran(cases[j], put_back_failed(f));
          why = "an earlier run's change could not be put back";
          for (++j; j < end; ++j) refused(cases[j]);
          break;
        }
        ran(cases[j], f);
      }
    };
    machine_->enter_level();
    if (mine) {
      // The child, its swept level's load made over the changed file: the rest of its run.
      after_swept_load(*mine);
      run::end();
    }
    at_pass_ = nullptr;
    // A load that never came to the pass: its runs are made from the play phase made.
    if (!forked) each_from(State::MADE, i, end);
    i = end;
  }
}

std::vector<Failure> FileSweep::checks() {
  // The unmodified run: the level played and left, then again; its second play must show what
  // the fresh machine showed, or no case's pictures can be told from it.
  std::string why;
  if (!machine_at(State::BOOTED, &why)) {
    Failure f;
    f.label = "(unmodified) - -";
    f.faults = fault_name(Fault::FIXTURE);
    f.routine = "-";
    f.line = why;
    return {f};
  }
  const Failure f = run_in_child([this] {
    run::phase(Phase::LOAD, "the play phase's making");
    machine_->make_play_phase();
    run::phase(Phase::LOAD, "the level's load");
    machine_->enter_level();
    if (play("the level", true, first_state_) != Played::FRAMES) return;
    run::phase(Phase::LEAVE, "the level's leave");
    machine_->leave_level();
    run::phase(Phase::LOAD, "the level's load again");
    machine_->enter_level();
    play("the level played again", true, again_state_);
    run::phase(Phase::NONE);
  });
  if (f.faults.empty()) return {};
  Failure out = f;
  out.label = "(unmodified) - -";
  return {out};
}

std::vector<std::pair<std::string, u64>> FileSweep::counts() const {
  u64 words = 0, same = 0, another = 0, unread = 0, before = 0, not_run = 0;
  for (u64 c = 0; c < cases(); ++c) {
    const Case k = decode(c);
    if (!selected(k)) continue;
    if (k.file->swept_before) {
      ++before;
      continue;
    }
    if (k.change == Change::WORD && this->unread(k)) ++unread;
    else if (k.change == Change::WORD && skipped(c) && same_as_earlier_value(k, c)) ++another;
    else if (skipped(c)) ++same;
    else if (k.file->for_level_not_run) ++not_run;
  }
  for (const File& f : files_) words += f.words();
  return {{"files", files_.size()},
          {"words", words},
          {"values", words * VALUES_PER_WORD},
          {"file-changes", 3 * files_.size()},
          {"not-run-as-unmodified", same},
          {"not-run-as-another-value", another},
          {"not-run-unread", unread},
          {"not-run-swept-in-an-earlier-level", before},
          {"run-for-an-earlier-level-not-swept", not_run}};
}

}  // namespace sweep
