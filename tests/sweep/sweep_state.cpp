#include "tests/sweep/sweep_state.h"

#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "guest/display/display.h"
#include "guest/game_state/game_state.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/platform/client_memory.h"
#include "guest/platform/libc.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/sound/sound.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/iop/kvaudio.h"
#include "runtime/iop/kvfile.h"
#include "runtime/iop/sif.h"
#include "tests/sweep/guest_symbols.h"
#include "tests/sweep/sweep_runner.h"

namespace sweep {

namespace {

// The words of guest RAM the state holds.
struct Region {
  u32 from, to;
  const char* name;
};
constexpr Region REGIONS[] = {
    // Its code, initialised data and zeroed data, up to the main thread's stack.
    {0x00100000, 0x005dab80, "the program image"},
    // From the end of the program image to the end of RAM.
    {0x005eab80, RAM_SIZE, "the engine heap"},
};

// Words of those regions that carry the machine's history by design, whatever the levels hold:
// what counts its time or draws its numbers, the game's log of the lines it said, and the
// player's progress and options, which the game keeps from level to level (a native's very work
// may be to change them). By their address, or by the name the translated code gives it where no
// header holds it (guest_symbols.h), each for `bytes` from there, or on to the word named `last`.
struct Aside {
  const char* name;  // or nullptr: `address`
  u32 address, bytes;
  const char* last = nullptr;
};
constexpr Aside ASIDE[] = {
    // The frame clocks: game, second and real time, their steps and offsets, and the H-blank
    // counts they are read from (guest/system/frame_timer.cpp).
    {"GAME_MS", 0, 0, "HBLANK_PREVIOUS"},
    // The follow controllers' blink phase (guest/state_classes_1/path_controllers.cpp): one for
    // the class, turned by each update's time step and never reset, so it runs on from level to
    // level.
    {"FOLLOWCTRL_BLINK_PHASE", 0, 4},
    // The random generators' seeds (guest/math/random.cpp).
    {"SEED_A", 0, 4},
    {"SEED_AUX", 0, 0, "SEED_B"},
    {nullptr, guest::J_CLOCK_SEEN, 4},
    // The game's log (guest/system/log_overlay.cpp): its ring's words and its 200 lines of 128
    // bytes.
    {"OVL_RING", 0, 64 + 200 * 128},
    // The game's option values and progress flags, the profile record, its flags and counters.
    {nullptr, guest::GST_BLOCK, 148},
    {nullptr, guest::GST_FLAGS, guest::GST_MARK + 4 - guest::GST_FLAGS},
    {nullptr, guest::PROFILE_RECORD, guest::PRF_BYTES},
    {nullptr, guest::PROFILE_FLAGS, guest::PROFILE_FLAG_COUNT},
    {nullptr, guest::PROFILE_COUNTERS, 4 * guest::PROFILE_COUNTER_COUNT},
    // The IOP command batches' largest record count since start-up (guest/system/iop_command.cpp):
    // a statistic of the whole run that only the send reads, to raise it, so a level that
    // sent longer batches leaves it higher and the next level does nothing by it.
    {nullptr, guest::iop_layout::IOPCMD_MAX_COUNT_AT, 4},
    // The glow pass's sizes, worked out from the display's at its first call of the run and kept
    // (guest/geometry_renderers/screen_glow.cpp): a level that drew the glow leaves them set, and
    // any later draw of it would work out the same.
    {"L_W2", 0, 0, "L_Y0_DONE"},
    // The sorted draw's work arrays (guest/render_lists/sorted_draw.cpp): its two arrays of element
    // records and the element links after them. A group's draw writes each element it sorts and
    // draws, with its link, before it reads them, so what a level left in them is never read.
    {"SD_RAM_A", 0, 2 * guest::RLIST_RECORD_MAX * guest::RLR_BYTES + guest::RLIST_RECORD_MAX * guest::RLK_BYTES},
    // The wave surfaces' capture Surface (guest/geometry_renderers/wave_surfaces.cpp): each draw of
    // them makes its header afresh before it reads it, and gives its GS memory back at its end.
    {"I_CAPTURE", 0, guest::SURFACE_HEADER_BYTES},
};

struct AsidePlace {
  u32 from = 0, bytes = 0;
};
// The asides' places, once; an aside whose name declares no address (or more than one) is said.
const std::vector<AsidePlace>& aside_places(std::string* missing = nullptr) {
  static std::string unnamed;
  static const std::vector<AsidePlace> places = [] {
    std::vector<AsidePlace> out;
    for (const Aside& a : ASIDE) {
      const u32 at = a.name != nullptr ? guest_symbol_address(a.name) : a.address;
      const u32 last = a.last != nullptr ? guest_symbol_address(a.last) : 0;
      if (at == 0 || (a.last != nullptr && last < at))
        unnamed += (unnamed.empty() ? "" : ", ") + std::string(at == 0 ? a.name : a.last);
      else
        out.push_back({at, a.last != nullptr ? last + 4 - at : a.bytes});
    }
    return out;
  }();
  if (missing != nullptr) *missing = unnamed;
  return places;
}

bool aside(u32 address) {
  for (const AsidePlace& a : aside_places())
    if (address - a.from < a.bytes) return true;
  return false;
}

std::string hex8(u32 v) {
  char s[12];
  std::snprintf(s, sizeof s, "%08x", v);
  return s;
}

// The kernel's records as the state holds them.
MachineState::Thread thread_of(const GuestThread& t) {
  return {t.in_use, t.status, t.wait_type, t.wait_id, t.priority, t.init_priority, t.wakeup_count,
          t.entry, t.stack, t.stack_size, t.gp, t.attr, t.option, t.start_arg, t.started,
          t.restart, t.deleted};
}
MachineState::Alarm alarm_of(const GuestAlarm& a) {
  return {a.in_use, a.handler, a.arg, a.gp, a.ticks};
}
MachineState::Handler handler_of(const IrqHandler& h) {
  return {h.in_use, h.cause, h.handler, h.arg, h.gp, h.enabled};
}

// The first field of two records that differs, by name, or empty.
template <class Record>
std::string field_difference(const Record& seen, const Record& fresh,
                             std::initializer_list<std::pair<const char*, size_t>> fields,
                             size_t sizes) {
  const u8* a = reinterpret_cast<const u8*>(&seen);
  const u8* b = reinterpret_cast<const u8*>(&fresh);
  for (const auto& [name, at] : fields) {
    if (std::memcmp(a + at, b + at, sizes) == 0) continue;
    u32 x = 0, y = 0;
    std::memcpy(&x, a + at, sizes);
    std::memcpy(&y, b + at, sizes);
    return std::string(name) + " " + std::to_string(x) + " where a fresh machine's is " + std::to_string(y);
  }
  return {};
}

// A field of a record by its name and offset.
#define FIELD(type, f) \
  { #f, offsetof(type, f) }

std::string thread_difference(u32 id, const MachineState::Thread& s, const MachineState::Thread& f) {
  using T = MachineState::Thread;
  std::string d = field_difference(s, f,
                                   {FIELD(T, in_use), FIELD(T, status), FIELD(T, wait_type),
                                    FIELD(T, wait_id), FIELD(T, priority), FIELD(T, init_priority),
                                    FIELD(T, wakeup_count), FIELD(T, entry), FIELD(T, stack),
                                    FIELD(T, stack_size), FIELD(T, gp), FIELD(T, attr),
                                    FIELD(T, option), FIELD(T, start_arg), FIELD(T, started),
                                    FIELD(T, restart)},
                                   4);
  if (d.empty() && s.deleted != f.deleted) d = s.deleted ? "deleted" : "not deleted";
  return d.empty() ? d : "thread " + std::to_string(id) + "'s " + d;
}

}  // namespace

void state_take(MachineState* s) {
  for (u32 i = 0; i < THREAD_SLOTS; ++i) s->threads[i] = thread_of(guest_threads[i]);
  for (u32 i = 0; i < KERNEL_ALARM_COUNT; ++i) s->alarms[i] = alarm_of(guest_alarms[i]);
  std::memcpy(s->semas, guest_semas, sizeof s->semas);
  for (u32 i = 0; i < KERNEL_HANDLER_COUNT; ++i) {
    s->intc[i] = handler_of(intc_handlers[i]);
    s->dmac[i] = handler_of(dmac_handlers[i]);
  }
  std::memcpy(s->ram, g_ram, RAM_SIZE);
  ++s->taken;
}

bool state_compared(u32 address) {
  return std::ranges::any_of(REGIONS, [address](const Region& r) { return address >= r.from && address < r.to; });
}

std::string state_place(u32 address) {
  std::string region = "-";
  for (const Region& r : REGIONS)
    if (address >= r.from && address < r.to) {
      region = r.name;
      if (r.from == 0x005eab80) region += " at +0x" + hex8(address - r.from);
    }
  const std::string symbol = guest_symbol_near(address);
  return symbol.empty() ? region : symbol + ", " + region;
}

// ---- the pages of guest RAM a run can differ in ----
//
// A run's child is forked from its worker, its guest RAM the worker's pages shared copy-on-write.
// A page the child has not written since is still one of the worker's as the fork left it, so it
// equals a fresh machine's page exactly when the worker's did at the fork: the worker works that
// out (`differs`), and the child compares only the pages it wrote and those `differs` names. Why
// it is sound:
// - Written by the child: a private page it stores into is copied for it, or (mapped by no other
//   process any more) taken over in place; either way it is mapped by the child alone until some
//   process shares it again, which only a fork by the child or the kernel's same-page merging
//   could do: a fork in the child drops the shortcut (the fork handlers below); merging takes
//   memory a process asks for it on, by a prctl (asked: off) or an madvise (none of RAM's). The
//   child's pagemap says a page mapped by it alone
//   ("exclusively mapped"), and so says every page it wrote; also a page the worker wrote after
//   the fork (the worker's store took a copy), which is compared then too. A huge page the child
//   stores into is split and the page copied, or copied whole: the pages it wrote are its alone.
// - Not present, swapped, migrating, a file's or shared page, or a pagemap that cannot be read:
//   compared (nothing guest RAM's mapping holds is any of these in a run, but none is assumed).
//   The zero page, present and shared, is the worker's zeros (a page the worker had is copied to
//   the child at the fork; nothing in the run-time discards RAM's pages, found by no madvise,
//   munmap or MAP_FIXED of it).
// - `differs`: the worker has userfaultfd's write protection on its RAM in its asynchronous mode,
//   which marks a page at the first store (its own, or the kernel's for it) after it was last
//   protected; before each fork it takes the pages marked since the last fork (protecting them
//   again) and works them out afresh, and every page when a state was taken anew (`taken`).
//   Whatever state the worker went to between forks (another target, a machine started again,
//   a load forked from inside), only the pages it wrote changed. The fork follows at once; a fork
//   not right after it hands the child no shortcut (`g_armed`).
// Where any of it cannot be had, everything is compared, as if no page were known.
namespace {

constexpr u32 PAGE = 4096, PAGES = RAM_SIZE / PAGE;

// A state the worker's runs may be compared with, and the worker's pages that differ from it.
// The state stays in the memory it was taken into, shared: a run maps in only the pages of it
// that it compares, fewer than a copy of the worker's would cost it to make and each fork to hand
// on.
struct Known {
  const MachineState* state = nullptr;
  u64 taken = 0;  // the state's `taken` when `differs` was worked out; 0: never
  std::bitset<PAGES> differs;
};
Known g_known[4];
int g_tracker = -2;  // the worker's userfaultfd over RAM: -2 not tried yet, -1 none
bool g_armed = false;  // the states' pages are worked out for RAM now: a fork now hands them on
bool g_handed = false;  // in a run's child: they were handed to it, and it has forked nothing since
u32 g_compared = 0;

void on_fork_parent() {
  g_armed = false;   // the next fork works them out again
  g_handed = false;  // this process's pages are shared with a child now
}
void on_fork_child() {
  g_handed = g_armed;
  g_armed = false;
  if (g_tracker >= 0) g_tracker = -1;  // the parent's protection is not the child's
}
const bool g_fork_watched = pthread_atfork(nullptr, on_fork_parent, on_fork_child) == 0;

// The kernel's interfaces newer than this system's headers hold, as its ABI fixes them.
constexpr u64 WRITE_PROTECT_ASYNC = 1u << 15, WRITE_PROTECT_UNPOPULATED = 1u << 13;
struct PageRegion {
  u64 start, end, categories;
};
struct PageScan {
  u64 size, flags, start, end, walk_end, vec, vec_len, max_pages, category_inverted, category_mask,
      category_anyof_mask, return_mask;
};
constexpr unsigned long PAGEMAP_SCAN_IOCTL = _IOWR('f', 16, PageScan);
constexpr u64 SCAN_PROTECT_MATCHING = 1u << 0, SCAN_CHECK_ASYNC = 1u << 1, PAGE_WRITTEN = 1u << 1;
constexpr int MEMORY_MERGE_QUERY = 68;  // PR_GET_MEMORY_MERGE

// RAM's pages stored into since the last call (all of them the first time, when the protection
// starts), the protection put back on them; false (and no more tracking) when it cannot be had.
bool pages_written(std::bitset<PAGES>* written) {
  const auto drop = [] {
    if (g_tracker >= 0) ::close(g_tracker);
    g_tracker = -1;
    return false;
  };
  if (g_tracker == -1 || g_ram == nullptr || !g_fork_watched) return false;
  const u64 from = reinterpret_cast<u64>(g_ram), to = from + RAM_SIZE;
  if (g_tracker == -2) {
    g_tracker = int(syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK));
    if (g_tracker < 0 || from % PAGE != 0) return drop();
    // No fault is ever handed to a reader: a store the asynchronous mode did not take raises
    // SIGBUS rather than waiting for one.
    uffdio_api api{UFFD_API, WRITE_PROTECT_ASYNC | WRITE_PROTECT_UNPOPULATED | UFFD_FEATURE_SIGBUS, 0};
    if (ioctl(g_tracker, UFFDIO_API, &api) != 0 || (api.features & WRITE_PROTECT_ASYNC) == 0) return drop();
    uffdio_register reg{{from, RAM_SIZE}, UFFDIO_REGISTER_MODE_WP, 0};
    uffdio_writeprotect wp{{from, RAM_SIZE}, UFFDIO_WRITEPROTECT_MODE_WP};
    if (ioctl(g_tracker, UFFDIO_REGISTER, &reg) != 0 || ioctl(g_tracker, UFFDIO_WRITEPROTECT, &wp) != 0)
      return drop();
    written->set();
    return true;
  }
  const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return drop();
  written->reset();
  static PageRegion regions[256];  // off the stack: the heap sweep forks from deep inside a guest call
  PageScan scan{sizeof(PageScan), SCAN_PROTECT_MATCHING | SCAN_CHECK_ASYNC, from, to, 0,
                reinterpret_cast<u64>(regions), std::size(regions), 0, 0, PAGE_WRITTEN, 0, PAGE_WRITTEN};
  bool ok = true;
  while (ok && scan.start < to) {
    const int n = ioctl(pagemap, PAGEMAP_SCAN_IOCTL, &scan);
    ok = n >= 0 && scan.walk_end > scan.start && scan.walk_end <= to;
    for (int i = 0; ok && i < n; ++i) {
      const PageRegion& r = regions[i];
      ok = r.start >= from && r.end <= to && r.start < r.end;
      for (u64 a = r.start; ok && a < r.end; a += PAGE) written->set((a - from) / PAGE);
    }
    scan.start = scan.walk_end;
  }
  ::close(pagemap);
  return ok || drop();
}

bool page_differs(const MachineState& s, u32 page) {
  return std::memcmp(g_ram + size_t(page) * PAGE, s.ram + size_t(page) * PAGE, PAGE) != 0;
}

// What the worker knows of `fresh` as it is now, or nullptr.
const Known* known(const MachineState& fresh) {
  for (const Known& k : g_known)
    if (k.state == &fresh && k.taken != 0 && k.taken == fresh.taken) return &k;
  return nullptr;
}

// In a run's child: the pages of RAM to compare with `fresh`, or false when every page is.
bool pages_to_compare(const MachineState& fresh, std::bitset<PAGES>* out) {
  const Known* k = known(fresh);
  if (!g_handed || k == nullptr || g_ram == nullptr) return false;
  if (prctl(MEMORY_MERGE_QUERY, 0, 0, 0, 0) != 0) return false;
  static u64 entries[PAGES];
  const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return false;
  const size_t bytes = sizeof entries;
  const off_t at = off_t(reinterpret_cast<u64>(g_ram) / PAGE * sizeof(u64));
  const bool read = ::pread(pagemap, entries, bytes, at) == ssize_t(bytes);
  ::close(pagemap);
  if (!read) return false;
  constexpr u64 PRESENT = 1ull << 63, SWAPPED = 1ull << 62, SHARED_OR_FILE = 1ull << 61,
                EXCLUSIVE = 1ull << 56;
  for (u32 p = 0; p < PAGES; ++p) {
    const u64 e = entries[p];
    const bool the_workers = (e & (PRESENT | SWAPPED | SHARED_OR_FILE | EXCLUSIVE)) == PRESENT;
    out->set(p, k->differs[p] || !the_workers);
  }
  return true;
}

}  // namespace

void state_before_fork() {
  g_armed = false;
  std::bitset<PAGES> written;
  const bool tracked = pages_written(&written);
  for (Known& k : g_known) {
    if (k.state == nullptr || k.state->taken == 0) continue;
    const bool anew = k.taken != k.state->taken;
    for (u32 p = 0; tracked && p < PAGES; ++p)
      if (anew || written[p]) k.differs.set(p, page_differs(*k.state, p));
    k.taken = k.state->taken;
  }
  g_armed = tracked;
}

u32 state_pages_compared() { return g_compared; }
bool state_pages_tracked() { return g_tracker >= 0; }

std::string state_difference(const MachineState& fresh, int list, u32* first_word, bool ram) {
  std::string first;
  u64 differ = 0;
  if (first_word != nullptr) *first_word = 0;
  const auto found = [&](const std::string& line) {
    if (first.empty()) first = line;
    if (list-- > 0) host::diag("[sweep] state: %s\n", line.c_str());
    ++differ;
  };
  // The kernel's records.
  for (u32 i = 0; i < THREAD_SLOTS; ++i)
    if (std::string d = thread_difference(i, thread_of(guest_threads[i]), fresh.threads[i]); !d.empty())
      found(d);
  for (u32 i = 0; i < KERNEL_ALARM_COUNT; ++i) {
    using A = MachineState::Alarm;
    const A a = alarm_of(guest_alarms[i]);
    std::string d = field_difference(a, fresh.alarms[i],
                                     {FIELD(A, in_use), FIELD(A, handler), FIELD(A, arg), FIELD(A, gp)}, 4);
    if (d.empty() && a.ticks != fresh.alarms[i].ticks)
      d = "ticks " + std::to_string(a.ticks) + " where a fresh machine's is " + std::to_string(fresh.alarms[i].ticks);
    if (!d.empty()) found("alarm " + std::to_string(i) + "'s " + d);
  }
  for (u32 i = 0; i < KERNEL_SEMA_COUNT; ++i) {
    std::string d = field_difference(guest_semas[i], fresh.semas[i],
                                     {FIELD(GuestSema, in_use), FIELD(GuestSema, count),
                                      FIELD(GuestSema, max_count), FIELD(GuestSema, init_count),
                                      FIELD(GuestSema, waiters), FIELD(GuestSema, attr),
                                      FIELD(GuestSema, option)},
                                     4);
    if (!d.empty()) found("semaphore " + std::to_string(i) + "'s " + d);
  }
  for (const auto& [kind, now, then] : {std::tuple{"interrupt", intc_handlers, fresh.intc},
                                        std::tuple{"DMAC", dmac_handlers, fresh.dmac}})
    for (u32 i = 0; i < KERNEL_HANDLER_COUNT; ++i) {
      using H = MachineState::Handler;
      std::string d = field_difference(handler_of(now[i]), then[i],
                                       {FIELD(H, in_use), FIELD(H, cause), FIELD(H, handler),
                                        FIELD(H, arg), FIELD(H, gp), FIELD(H, enabled)},
                                       4);
      if (!d.empty()) found(std::string(kind) + " handler " + std::to_string(i) + "'s " + d);
    }
#undef FIELD
  // Guest RAM, word by word where a page of it differs, of the pages a run may differ in.
  std::bitset<PAGES> pages;
  if (ram && !pages_to_compare(fresh, &pages)) pages.set();
  g_compared = 0;
  for (const Region& r : REGIONS)
    if (ram)
    for (u32 block = r.from; block < r.to; block = (block / PAGE + 1) * PAGE) {
      const u32 end = std::min((block / PAGE + 1) * PAGE, r.to);
      if (!pages[block / PAGE]) continue;
      ++g_compared;
      if (std::memcmp(g_ram + block, fresh.ram + block, end - block) == 0) continue;
      for (u32 a = block; a < end; a += 4) {
        u32 now, then;
        std::memcpy(&now, g_ram + a, 4);
        std::memcpy(&then, fresh.ram + a, 4);
        if (now == then || aside(a)) continue;
        if (differ == 0 && first_word != nullptr) *first_word = a;
        found("word " + hex8(a) + " (" + state_place(a) + ") is " + hex8(now) +
              " where a fresh machine's is " + hex8(then));
      }
    }
  if (differ == 0) return {};
  return "the machine's state differs from a fresh machine's in " + std::to_string(differ) +
         (differ == 1 ? " place" : " places") + ", the first: " + first;
}

namespace {

// The words a run's next level starts from as a fresh machine's did: the random generators' seeds
// (the game's, guest/math/random.cpp: SEED_A, SEED_AUX and SEED_B; the ripple field's, which its
// random drops draw on and which no start-up or leave sets; the C library's next value and
// whether it was seeded) and the counters that number what the game makes (object
// serials, registry handles, the sound manager's serials of its sounds and streams), which a
// level that made or drew less before leaves lower. The serials of the SIF's calls and of the file
// service's requests (a half-word, handed over apart), the IOP's serials of its voices, its file
// handles and the SIF's transfer ids go with them, and so do the command channel's counts of the
// batches sent and answered (equal between batches; they number the batches). The object lists'
// node pool is made anew at each level's load, but not its two counts of nodes in use and free,
// which nothing reads: a level that left more or fewer objects in lists leaves them otherwise.
std::vector<u32> handed_over_words() {
  std::vector<u32> out;
  for (const char* name : {"SEED_A", "SEED_AUX", "SEED_B"})
    if (const u32 at = guest_symbol_address(name); at != 0) out.push_back(at);
  for (u32 at : {guest::J_SEED, guest::LIBC_RAND_NEXT, guest::LIBC_RAND_NEXT + 4,
                 guest::LIBC_RAND_SEEDED, guest::GOBJ_SERIAL_COUNTER, guest::HREG_NEXT_ID,
                 guest::SOUND_MANAGER + guest::SM_NEXT_SERIAL,
                 guest::iop_layout::IOPCMD_BASE + guest::iop_layout::IOPCMD_SENT,
                 guest::iop_layout::IOPCMD_ACKED_AT,
                 guest::client_memory::SIF_SERIAL, guest::OBJL_IN_USE, guest::OBJL_FREE_COUNT})
    out.push_back(at);
  return out;
}

}  // namespace

namespace {

// The frame clocks' words (set aside): the game, second and real clocks' totals, steps and
// offsets, and the H-blank counts they are read from. A level that paused the game clock for
// another time, or whose load ran the clock's update less often (each update reads the H-blank
// counter whole, the real clock sums its steps in single precision), leaves the next one clocks of
// its own history, by which that level stamps and turns what it makes (the kind slots' times, the
// file slots' times, the sway's phases, the console cursor's blink); the next level starts from a
// fresh machine's clocks.
// Whether a clock is paused, held or stepped is not handed over: a level that leaves one so is one
// to mend.
std::vector<u32> clock_words() {
  struct Span {
    const char *first, *last;
    u32 before;  // bytes before `first`
  };
  constexpr Span SPANS[] = {{"GAME_MS", "GAME_OFFSET_S", 0},
                            {"SECOND_MS", "SECOND_OFFSET_S", 0},
                            {"REAL_MS", "REAL_STEP_S", 0},
                            // The H-blank count and its value at the previous update.
                            {"HBLANK_PREVIOUS", "HBLANK_PREVIOUS", 4}};
  std::vector<u32> out;
  for (const Span& s : SPANS) {
    const u32 from = guest_symbol_address(s.first), to = guest_symbol_address(s.last);
    for (u32 at = from - s.before; from != 0 && at <= to && out.size() < std::size(Handover{}.clocks); at += 4)
      out.push_back(at);
  }
  // The console cursor's blink, a clock of the frames' steps since the boot.
  for (u32 at : {guest::CONSOLE_STATE + guest::CON_CS_BLINK_TIMER, guest::CONSOLE_STATE + guest::CON_CS_BLINK_PHASE})
    if (out.size() < std::size(Handover{}.clocks)) out.push_back(at);
  return out;
}

}  // namespace

void handover_take(Handover* h) {
  h->ns = host::clock_now_ns();
  const std::vector<u32> clocks = clock_words();
  for (size_t i = 0; i < clocks.size(); ++i) h->clocks[i] = mem_load32(clocks[i]);
  const std::vector<u32> words = handed_over_words();
  for (size_t i = 0; i < words.size() && i < std::size(h->words); ++i) h->words[i] = mem_load32(words[i]);
  h->voice_serial = audio_next_serial();
  h->file_serial = mem_load16(guest::iop_layout::FILE_BASE + guest::iop_layout::FC_SERIAL);
  h->timer0 = ee_timers[0];
  h->file_handle = kvfile_next_handle();
  h->transfer = sif_next_transfer();
  h->batch_index = mem_load32(guest::iop_layout::IOPCMD_INDEX_AT);
}

namespace {

// The command channel fills one of its two batches while the other is out: which one turns at
// each send, so it goes with the count of batches sent. Between batches (every one sent
// answered) the two trade places, their bytes with them, and the channel goes on as it would
// have.
bool between_batches() {
  using namespace guest::iop_layout;
  return mem_load32(IOPCMD_BASE + IOPCMD_SENT) == mem_load32(IOPCMD_ACKED_AT);
}
void batch_index_join(u32 index) {
  using namespace guest::iop_layout;
  const u32 now = mem_load32(IOPCMD_INDEX_AT);
  if (now == index || index > 1 || now > 1) return;
  const u32 a = IOPCMD_BASE + IOPCMD_BATCH0, b = a + IOPCMD_BATCH_BYTES;
  for (u32 k = 0; k < IOPCMD_BATCH_BYTES; k += 4) {
    const u32 x = mem_load32(a + k);
    mem_store32(a + k, mem_load32(b + k));
    mem_store32(b + k, x);
  }
  mem_store32(IOPCMD_INDEX_AT, index);
}

}  // namespace

bool handover_join(const Handover& h) {
  if (host::clock_now_ns() != h.ns) return false;
  const bool between = between_batches();  // (the counts are the fresh machine's below)
  const std::vector<u32> clocks = clock_words();
  for (size_t i = 0; i < clocks.size(); ++i) mem_store32(clocks[i], h.clocks[i]);
  const std::vector<u32> words = handed_over_words();
  for (size_t i = 0; i < words.size() && i < std::size(h.words); ++i) mem_store32(words[i], h.words[i]);
  audio_set_next_serial(h.voice_serial);
  mem_store16(guest::iop_layout::FILE_BASE + guest::iop_layout::FC_SERIAL, h.file_serial);
  ee_timers[0] = h.timer0;
  kvfile_set_next_handle(h.file_handle);
  sif_set_next_transfer(h.transfer);
  if (between) batch_index_join(h.batch_index);
  return true;
}

MachineState* state_shared(std::string* why) {
  std::string missing;
  aside_places(&missing);
  if (!missing.empty()) {
    *why = "the state's words set aside are named by no address of the translated code: " + missing;
    return nullptr;
  }
  void* at = mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) {
    *why = "no shared memory for a fresh machine's state";
    return nullptr;
  }
  auto* s = static_cast<MachineState*>(at);
  // A state beyond those the worker keeps pages for is compared whole.
  for (Known& k : g_known)
    if (k.state == nullptr) {
      k = Known{};
      k.state = s;
      break;
    }
  return s;
}

void state_unshare(MachineState* s) {
  if (s == nullptr) return;
  for (Known& k : g_known)
    if (k.state == s) k = Known{};
  munmap(s, sizeof(MachineState));
}

void state_check(const MachineState& fresh, const std::string& when, bool ram) {
  u32 word = 0;
  const std::string d = state_difference(fresh, 32, &word, ram);
  if (d.empty()) return;
  run::fault(Fault::STATE_DIFFERS, "-", when + ": " + d);
  if (word != 0) run::fault_word(word);
}

std::string guest_symbol_near(u32 address, u32 reach) {
  const GuestSymbol* end = guest_symbols + guest_symbol_count;
  const GuestSymbol* at = std::upper_bound(guest_symbols, end, address,
                                           [](u32 a, const GuestSymbol& s) { return a < s.address; });
  if (at == guest_symbols) return {};
  --at;
  while (at != guest_symbols && (at - 1)->address == at->address) --at;
  if (address - at->address >= reach) return {};
  std::string s = at->name;
  if (address != at->address) s += "+0x" + [&] {
      char h[12];
      std::snprintf(h, sizeof h, "%x", address - at->address);
      return std::string(h);
    }();
  return s + " (" + at->source + ")";
}

}  // namespace sweep

namespace sweep {

u32 guest_symbol_address(const char* name) {
  u32 found = 0;
  for (u32 i = 0; i < guest_symbol_count; ++i)
    if (std::strcmp(guest_symbols[i].name, name) == 0) {
      if (found != 0 && found != guest_symbols[i].address) return 0;
      found = guest_symbols[i].address;
    }
  return found;
}

}  // namespace sweep
