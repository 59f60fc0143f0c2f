// The differential harness of page functions against the interpreter.
#include "vu_pages/verify/vu_page_verify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vu_fast.h"

// Builds a seeded random machine state around a page image, runs it once through the translated
// code and once through the interpreter, and returns the first difference as text, or an empty
// string. For a single page, build fills two equal machines, run drives each on its own private
// code memory, and compare judges them. A page pair instead goes through vu_run on the unit's real
// code memory, with the page table switched between the two runs. Both ways replace
// gif_link.submit and share the global recording pointer, so one check must finish before another
// starts, and each puts back the globals it changed.
const VuPageImage* vu_page_image_find(u8 unit, u8 page, u64 hash) {
  for (u32 i = 0; i < vu_page_image_count; ++i) {
    const VuPageImage& p = vu_page_images[i];
    if (p.unit == unit && p.page == page && p.hash == hash) return &p;
  }
  return nullptr;
}

// A pair is 8 bytes, lower word first. With bit 31 of the upper word set, the lower word is an
// immediate float rather than an instruction, so its bits must not be decoded. Otherwise the top
// seven bits are the opcode: 0x2c010000 >> 25 is 0x16, which counts.
bool vu_page_reads_status(const VuPageImage& page) {
  for (int k = 0; k < 64; ++k) {
    u32 lower, upper;
    std::memcpy(&lower, page.image + 8 * k, 4);
    std::memcpy(&upper, page.image + 8 * k + 4, 4);
    const u32 op = lower >> 25;
    if (!(upper >> 31) && op >= 0x14 && op <= 0x17) return true;
  }
  return false;
}

namespace {

constexpr u32 FILLER_UPPER = 0x400002ff;  // NOP with the E bit: leaving the page ends the run
constexpr u32 FILLER_LOWER = 0x8000033c;

struct Rng {
  u64 x;
  u64 next() {  // splitmix64: the same sequence on every host
    u64 z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // n must not be 0. The result lies in 0 to n - 1.
  u32 below(u32 n) { return u32(next() % n); }
  bool chance(u32 n) { return below(n) == 0; }
};

// Float bit patterns that exercise the clamp, the flags and the divider: zeros of both signs,
// denormals, infinities, NaNs, the largest finite values, integers for ITOF, ordinary values.
u32 ordinary_bits(Rng& r);

// Ordinary cases never draw a special value. Otherwise one draw in eight comes from the table, one
// is a small integer, one is any 32 bits, and the other five are ordinary floats.
u32 float_bits(Rng& r, bool ordinary = false) {
  if (ordinary) return ordinary_bits(r);
  static constexpr u32 SPECIAL[] = {0x00000000, 0x80000000, 0x3f800000, 0xbf800000, 0x3f000000,
                                    0x40000000, 0x00000001, 0x807fffff, 0x00400000, 0x7f800000,
                                    0xff800000, 0x7fc00000, 0xffc00001, 0x7f7fffff, 0xff7fffff,
                                    0x7f000000, 0x0d000000, 0x00000080, 0x00000001, 0x00008000};
  switch (r.below(8)) {
    case 0: return SPECIAL[r.below(sizeof SPECIAL / sizeof SPECIAL[0])];
    // The subtraction wraps in u32 on purpose: a draw of 0 gives 0xffff8000, the bits of -32768.
    // Read as floats, the positive integers are denormals and the negative ones NaNs.
    case 1: return r.below(65536) - 32768;  // small integers
    case 2: return u32(r.next());
    default: return ordinary_bits(r);
  }
}

// An ordinary float between about 1/1024 and 1024 of either sign.
u32 ordinary_bits(Rng& r) {
  // Biased exponents 117 to 136 stand for 2^-10 to 2^9, so whatever the mantissa, the value is no
  // zero, denormal, infinity or NaN.
  const u32 exp = 117 + r.below(20);
  return (r.chance(2) ? 0x80000000u : 0) | (exp << 23) | (u32(r.next()) & 0x7fffff);
}

// Two draws in five are below 4, one is below 64, and two span all 16 bits, so no value exceeds
// the width of an integer register.
u32 vi_value(Rng& r) {
  switch (r.below(5)) {
    case 0:
    case 1: return r.below(4);
    case 2: return r.below(64);
    default: return r.below(65536);
  }
}

// The pointers in s aim at this object's own arrays and vectors. A copied Machine still points
// into its source until vf, vi, acc, data and code are set again, as vu_page_pair_verify does.
struct Machine {
  std::vector<u8> code, data;
  f32 vf[32][4];
  u32 vi[32];
  f32 acc[4];
  VuRunState s;
  VuStep step;
  std::vector<u32> gif;  // path 1 quadwords as words
};

// The machine whose run is in progress; null between runs, when record_submit stores nothing.
Machine* recording = nullptr;

// Takes the place of gif_link.submit during a check. Path 1 data is copied into the recording
// machine at once, four words a quadword (3 quadwords add 12 words); every call reports its whole
// count as taken.
u32 record_submit(int path, const void* qwords, u32 count) {
  if (recording && path == 1) {
    const size_t at = recording->gif.size();
    recording->gif.resize(at + 4 * size_t(count));
    std::memcpy(recording->gif.data() + at, qwords, 16 * size_t(count));
  }
  return count;
}

// Depends on nothing but the page and the case, so two calls give equal machines; vu_page_verify
// relies on that. Every value comes from one random stream, so adding, removing or moving a draw
// changes all that follow it for the same seed.
void build(Machine& m, const VuPageImage& page, const VuVerifyCase& c) {
  const u32 unit = page.unit;
  const u32 bytes = unit ? VU1_MEM_SIZE : VU0_MEM_SIZE;
  const u32 pairs = bytes / 8;
  m.code.assign(bytes, 0);
  for (u32 i = 0; i < pairs; ++i) {
    std::memcpy(&m.code[8 * i], &FILLER_LOWER, 4);
    std::memcpy(&m.code[8 * i + 4], &FILLER_UPPER, 4);
  }
  std::memcpy(&m.code[512 * size_t(page.page)], page.image, 512);
  Rng r{c.seed * 0x100000001b3ull + c.slot * 977 + page.page};
  m.data.resize(bytes);
  for (u32 i = 0; i < bytes; i += 4) {
    const u32 w = r.chance(4) ? vi_value(r) : float_bits(r, c.ordinary && !r.chance(16));
    std::memcpy(&m.data[i], &w, 4);
  }
  for (int reg = 0; reg < 32; ++reg)
    for (int l = 0; l < 4; ++l) {
      const u32 w = float_bits(r, c.ordinary);
      std::memcpy(&m.vf[reg][l], &w, 4);
    }
  // VF0 is the constant (0, 0, 0, 1), and VI0 stays 0 from the memset below; random values there
  // would be a state no program can meet.
  m.vf[0][0] = m.vf[0][1] = m.vf[0][2] = 0.0f;
  m.vf[0][3] = 1.0f;
  for (int l = 0; l < 4; ++l) {
    const u32 w = float_bits(r, c.ordinary);
    std::memcpy(&m.acc[l], &w, 4);
  }
  std::memset(m.vi, 0, sizeof m.vi);
  for (int i = 1; i < 16; ++i) m.vi[i] = vi_value(r);
  m.vi[VU_REG_STATUS] = r.below(0x1000);
  m.vi[VU_REG_MAC] = r.below(0x10000);
  m.vi[VU_REG_CLIP] = r.below(0x1000000);
  // The exponent bits of 1.0 with a random 23-bit mantissa: R as a float lies from 1 up to just
  // under 2.
  m.vi[VU_REG_R] = 0x3f800000 | r.below(0x800000);
  m.vi[VU_REG_I] = float_bits(r, c.ordinary);
  m.vi[VU_REG_Q] = float_bits(r, c.ordinary);

  VuRunState& s = m.s;
  std::memset(&s, 0, sizeof s);
  s.vf = m.vf;
  s.vi = m.vi;
  s.acc = m.acc;
  s.data = m.data.data();
  s.data_qwords = bytes / 16;
  s.code = m.code.data();
  s.code_instrs = pairs;
  s.unit = s32(unit);
  s.cycle = 1000 + r.below(100);
  // Ready cycles run from 6 before the current cycle to 4 after it, so some registers stall a
  // reader and others do not. The cycle starts at 1000 or more, so the unsigned subtraction cannot
  // wrap.
  for (int reg = 0; reg < 32; ++reg)
    for (int l = 0; l < 4; ++l) s.vf_ready[reg][l] = s.cycle - 6 + r.below(11);
  for (int l = 0; l < 4; ++l) s.acc_ready[l] = s.cycle - 6 + r.below(11);
  // The run state's flag copies start equal to the registers, as two views of one value.
  s.mac = m.vi[VU_REG_MAC];
  s.status = m.vi[VU_REG_STATUS];
  s.clip = m.vi[VU_REG_CLIP];
  s.p = f32_from_bits(float_bits(r));
  // Must end up as the earliest due cycle of pending Q, pending P and the flag queue; each part
  // below can only lower it.
  s.next_event = VU_NO_EVENT;
  if (r.chance(2)) {
    s.q_pending = 1;
    s.q_pending_value = f32_from_bits(float_bits(r));
    // Due 0 to 13 cycles from now, so a result may already be due when the page is entered.
    s.q_due = s.cycle + r.below(14);
    s.next_event = std::min(s.next_event, s.q_due);
  }
  if (r.chance(3)) {
    s.p_pending = 1;
    s.p_pending_value = f32_from_bits(float_bits(r));
    s.p_due = s.cycle + r.below(30);
    s.next_event = std::min(s.next_event, s.p_due);
  }
  // Mostly 0 to 5 entries, but one time in eight 28 to 32, for the paths that depend on the room
  // left in the queue.
  const int queued = r.chance(8) ? 28 + s32(r.below(5)) : s32(r.below(6));
  // A random head makes the entries wrap round the end of the ring in some cases.
  s.flag_queue_head = s32(r.below(VU_FLAG_QUEUE));
  u64 due = s.cycle - 2;
  for (int k = 0; k < queued; ++k) {
    // Due cycles never decrease, because flag reads and the next event rely on the queue being in
    // due order. Five entries starting from cycle 1000 fall between 998 and 1003.
    due += r.below(2);
    VuFlagEntry& e = s.flag_queue[(s.flag_queue_head + k) % s32(VU_FLAG_QUEUE)];
    e.kind = r.chance(4) ? 1 : 0;
    e.due = due;
    e.value = e.kind ? r.below(0x1000000) : r.below(0x10000);
  }
  s.flag_queue_count = queued;
  // The head is the earliest entry, so it alone can lower the next event.
  if (queued) s.next_event = std::min(s.next_event, s.flag_queue[s.flag_queue_head].due);

  std::memset(&m.step, 0, sizeof m.step);
  m.step.pc = page.page * 64 + c.slot;
  // Mostly a few thousand pairs before the step limit; sometimes it falls inside the page.
  const u32 budget = r.chance(6) ? 1 + r.below(80) : 200 + r.below(4000);
  // The counter starts just short of the limit instead of the limit being changed: a budget of 80
  // leaves 80 pairs to run.
  m.step.steps = VU_STEP_LIMIT - budget;
  // A page is entered with a branch pending as the delay slot of a branch in the page before
  // (slot 0); with flags off only that way, as the generator's flag analysis assumes.
  if (r.chance(6) && (!c.flags_off || c.slot == 0)) {
    m.step.branch_pending = 1;
    // Half of the targets stay inside the page, the rest fall anywhere in code memory, mostly on
    // filler.
    m.step.branch_target = r.chance(2) ? page.page * 64 + r.below(64) : r.below(pairs);
  }
  if (r.chance(12)) m.step.end_pending = 1;
}

// With a page given, its function runs whenever the pc is inside that page, and the interpreter
// steps all other pairs; with null, everything is interpreted. One call of the function may cover
// many pairs, yet it has to stop at the same step count as the interpreter, since compare checks
// steps.
void run(Machine& m, const VuPageImage* page) {
  VuRunState& s = m.s;
  VuStep& st = m.step;
  recording = &m;
  while (st.steps < VU_STEP_LIMIT) {
    // Wraps the pc at the end of code memory; this needs the pair count to be a power of two.
    st.pc &= s.code_instrs - 1;
    if (page && st.pc >> 6 == page->page)
      page->fn(&s, &st);
    else
      vu_interp_step(&s, &st, 0);
    if (st.done) break;
  }
  // A program that ended is compared as the run loop leaves it: what it queued has fallen due
  // (a block that ends the program applies its values itself rather than queueing them).
  if (st.done) vu_fast::run_end(&s);
  recording = nullptr;
}

// f must hold exactly two conversions for unsigned long long, such as %llu.
std::string fmt(const char* f, unsigned long long a, unsigned long long b) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

// Floats are passed in as bits: compared as floats, equal NaNs would differ and -0 would equal +0.
// The second value is labelled interpreter whatever run it came from.
template <typename T>
std::string diff(const char* what, int i, const T& a, const T& b) {
  if (a == b) return "";
  char buf[200];
  std::snprintf(buf, sizeof buf, "%s[%d]: page %#llx, interpreter %#llx", what, i,
                (unsigned long long)a, (unsigned long long)b);
  return buf;
}

std::string compare(const Machine& p, const Machine& q, bool flags_off) {
  std::string d;
  auto check = [&](std::string s) {
    // Only the first difference is kept, so the order of the checks decides what is reported.
    if (d.empty() && !s.empty()) d = s;
  };
  // A ready cycle is seen only as a stall: one at or before the unit's cycle (which only grows)
  // stalls nothing from then on, whatever its value.
  const auto ready = [](const Machine& m, u64 r) { return std::max(r, m.s.cycle); };
  for (int r = 0; r < 32; ++r)
    for (int l = 0; l < 4; ++l) {
      check(diff(("vf" + std::to_string(r)).c_str(), l, f32_bits(p.vf[r][l]), f32_bits(q.vf[r][l])));
      check(diff(("vf_ready" + std::to_string(r)).c_str(), l, ready(p, p.s.vf_ready[r][l]),
                 ready(q, q.s.vf_ready[r][l])));
    }
  for (int l = 0; l < 4; ++l) {
    check(diff("acc", l, f32_bits(p.acc[l]), f32_bits(q.acc[l])));
    check(diff("acc_ready", l, ready(p, p.s.acc_ready[l]), ready(q, q.s.acc_ready[l])));
  }
  // (with flags off the MAC and status flags a run leaves in VI16/VI17 are not compared)
  for (int i = 0; i < 32; ++i)
    if (!flags_off || (i != VU_REG_STATUS && i != VU_REG_MAC))
      check(diff("vi", i, p.vi[i], q.vi[i]));
  for (size_t i = 0; i < p.data.size(); i += 4) {
    u32 a, b;
    std::memcpy(&a, &p.data[i], 4);
    std::memcpy(&b, &q.data[i], 4);
    check(diff("data word", int(i / 4), a, b));
  }
  check(diff("cycle", 0, p.s.cycle, q.s.cycle));
  check(diff("q_pending", 0, p.s.q_pending, q.s.q_pending));
  // Due cycle and value are compared even when nothing is pending, so page code that keeps a
  // quotient in a local must still write these fields back when it leaves (see q_leave).
  check(diff("q_due", 0, p.s.q_due, q.s.q_due));
  check(diff("q_value", 0, f32_bits(p.s.q_pending_value), f32_bits(q.s.q_pending_value)));
  check(diff("p_pending", 0, p.s.p_pending, q.s.p_pending));
  check(diff("p_due", 0, p.s.p_due, q.s.p_due));
  check(diff("p_value", 0, f32_bits(p.s.p_pending_value), f32_bits(q.s.p_pending_value)));
  check(diff("p", 0, f32_bits(p.s.p), f32_bits(q.s.p)));
  check(diff("clip", 0, p.s.clip, q.s.clip));
  check(diff("new_mac_pending", 0, p.s.new_mac_pending, q.s.new_mac_pending));
  check(diff("new_clip_pending", 0, p.s.new_clip_pending, q.s.new_clip_pending));
  // The next event depends on the queued flags too, so it is compared only where the queue is.
  if (!flags_off) {
    check(diff("mac", 0, p.s.mac, q.s.mac));
    check(diff("status", 0, p.s.status, q.s.status));
    check(diff("next_event", 0, p.s.next_event, q.s.next_event));
    check(diff("flag_queue_count", 0, p.s.flag_queue_count, q.s.flag_queue_count));
    check(diff("flag_queue_head", 0, p.s.flag_queue_head, q.s.flag_queue_head));
    for (int k = 0; k < p.s.flag_queue_count && k < q.s.flag_queue_count; ++k) {
      // The index comes from p's head for both queues; if the heads differ, that difference has
      // already been recorded.
      const int i = (p.s.flag_queue_head + k) % s32(VU_FLAG_QUEUE);
      const VuFlagEntry &a = p.s.flag_queue[i], &b = q.s.flag_queue[i];
      check(diff("flag_queue due", k, a.due, b.due));
      check(diff("flag_queue kind", k, a.kind, b.kind));
      check(diff("flag_queue value", k, a.value, b.value));
    }
  }
  const VuStep &a = p.step, &b = q.step;
  const u32 mask = p.s.code_instrs - 1;
  check(diff("step.done", 0, a.done, b.done));
  // A run stopped by the step limit may hold a pc not yet wrapped: with 2048 pairs, 2048 and 0 are
  // the same place. A finished run's pc is compared exactly.
  check(diff("step.pc", 0, a.done ? a.pc : a.pc & mask, a.done ? b.pc : b.pc & mask));
  check(diff("step.steps", 0, a.steps, b.steps));
  check(diff("step.branch_pending", 0, a.branch_pending, b.branch_pending));
  // Without a pending branch the target is a leftover and may differ.
  if (a.branch_pending) check(diff("step.branch_target", 0, a.branch_target, b.branch_target));
  check(diff("step.end_pending", 0, a.end_pending, b.end_pending));
  check(diff("gif words", 0, p.gif.size(), q.gif.size()));
  if (d.empty() && p.gif != q.gif) d = "gif packets differ";
  return d;
}

}  // namespace

std::string vu_page_pair_verify(const VuPagePair& pair, u64 seed, bool flags_off, bool ordinary) {
  const VuPageImage* a = vu_page_image_find(pair.unit, pair.page, pair.hash);
  const VuPageImage* b = vu_page_image_find(pair.unit, u8(pair.page + 1), pair.next_hash);
  // Not empty, so a pair whose images cannot be found counts as a failure instead of passing
  // unnoticed.
  if (!a || !b) return "a page pair without its images";
  auto start = std::make_unique<Machine>();
  // Only the memory and register state of this machine matters here: vu_run gets the entry itself,
  // and the step record made by build is not used.
  build(*start, *a, {pair.entry & 63, seed, flags_off, ordinary});
  const u32 bytes = u32(start->code.size());
  std::memcpy(&start->code[512 * size_t(pair.page + 1)], b->image, 512);
  if (!flags_off) {
    // a status-flag instruction in a page the loop does not hold: every MAC flag is kept
    const u32 pair_at = 64 * ((pair.page + 2) % (bytes / 512));
    // The opcode is one that vu_page_reads_status looks for. The page index wraps: with 32 pages,
    // a pair at page 30 puts it in page 0.
    const u32 fsand = 0x2c010000, nop = 0x000002ff;
    std::memcpy(&start->code[8 * size_t(pair_at)], &fsand, 4);
    std::memcpy(&start->code[8 * size_t(pair_at) + 4], &nop, 4);
  }
  const VuPageEntry table[2] = {{a->unit, a->page, vu_page_hash(a->image), a->fn, a->code},
                                {b->unit, b->page, vu_page_hash(b->image), b->fn, b->code}};
  // The check overwrites the unit's real code memory, so its contents are saved here and put back
  // after both runs.
  const std::vector<u8> code_before(g_vu_code[pair.unit], g_vu_code[pair.unit] + bytes);
  const auto saved_submit = gif_link.submit;
  gif_link.submit = record_submit;
  static const VuPageEntry no_pages[1] = {};
  // a few thousand pairs, as the harness gives a page (a loop count may be anything)
  const u32 saved_limit = vu_step_limit;
  // Set once for both ways, so that they stop after the same number of pairs.
  vu_step_limit = 200 + u32(seed % 4000);
  std::unique_ptr<Machine> m[2];
  for (int way = 0; way < 2; ++way) {
    m[way] = std::make_unique<Machine>(*start);
    Machine& x = *m[way];
    std::memcpy(g_vu_code[pair.unit], x.code.data(), bytes);
    // Code memory was written directly, so it is marked as changed before the run; page slots
    // chosen for the old contents must not be used.
    vu_code_dirty[pair.unit] = true;
    vu_page_table_use(way == 0 ? table : no_pages, way == 0 ? 2 : 0);
    vu_work_begin();
    VuRunState& s = x.s;
    // The copied state still points into *start; without these lines both ways would work on the
    // same registers and data.
    s.vf = x.vf;
    s.vi = x.vi;
    s.acc = x.acc;
    s.data = x.data.data();
    // Blocks go on into another page only when the state runs on g_vu_code (see chain_page and
    // holds_page); on a private copy the crossing would never be tried.
    s.code = g_vu_code[pair.unit];
    recording = &x;
    vu_run(&s, pair.entry);
    recording = nullptr;
  }
  gif_link.submit = saved_submit;
  vu_step_limit = saved_limit;
  // The table is a local array, so it must be out of use before this function returns.
  vu_page_table_use(nullptr, 0);
  std::memcpy(g_vu_code[pair.unit], code_before.data(), bytes);
  vu_code_dirty[pair.unit] = true;
  const std::string d = compare(*m[0], *m[1], flags_off);
  if (d.empty()) return d;
  return fmt("unit %llu page %llu", pair.unit, pair.page) + " (" + a->listing + " then " +
         b->listing + ") loop at " + std::to_string(pair.entry) + " seed " + std::to_string(seed) +
         (flags_off ? " flags off" : "") + (ordinary ? " ordinary" : "") + ": " + d;
}

std::string vu_page_verify(const VuPageImage& page, const VuVerifyCase& c) {
  auto a = std::make_unique<Machine>();
  auto b = std::make_unique<Machine>();
  // Built twice rather than copied, so that each state points into its own machine.
  build(*a, page, c);
  build(*b, page, c);
  // Only the page's machine leaves flags out; the interpreter's run keeps them, and compare then
  // skips the flag fields.
  a->s.skip_mac_flags = c.flags_off ? 1 : 0;
  const auto saved_submit = gif_link.submit;
  gif_link.submit = record_submit;
  run(*a, &page);
  run(*b, nullptr);
  std::string d = compare(*a, *b, c.flags_off);
  if (d.empty() && c.flags_off) {
    // With tracked flags off the flags too must be those of the page's pairs run one by one.
    auto one = std::make_unique<Machine>();
    build(*one, page, c);
    one->s.skip_mac_flags = 1;
    // A global switch, on for this run alone; left on, it would keep later checks from running
    // whole blocks.
    vu_page_blocks_off = true;
    run(*one, &page);
    vu_page_blocks_off = false;
    // Both runs leave out the same flags, so here every flag field and the queue must match too.
    d = compare(*a, *one, false);
    if (!d.empty()) d = "against its pairs one by one: " + d;
  }
  gif_link.submit = saved_submit;
  if (d.empty()) return d;
  return fmt("unit %llu page %llu", page.unit, page.page) + " (" + page.listing + ") entry " +
         std::to_string(page.page * 64 + c.slot) + " seed " + std::to_string(c.seed) +
         (c.flags_off ? " flags off" : "") + (c.ordinary ? " ordinary" : "") + ": " + d;
}
