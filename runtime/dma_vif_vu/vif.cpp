/*
 * Turns the word stream fed to VIF0 and VIF1 into register settings, VU code and data memory
 * writes, GIF packets and microprogram starts. vif_feed reads a word as a code when no command is
 * pending; vif_exec then acts at once or sets how many data words must follow. Those words go to
 * vif_cmd_complete, either straight from the source block or gathered in staging, while DIRECT
 * data is passed on to PATH2 as it arrives. The progress of a command lives in vif_state between
 * calls, so its data may be split across any number of feeds.
 */
#include "runtime/dma_vif_vu/vif.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/gs/gif.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

VifState vif_state[2];
bool vu1_code_changed = false;

namespace {

enum : u32 {
  VIF_NOP = 0x00,
  VIF_STCYCL = 0x01,
  VIF_OFFSET = 0x02,
  VIF_BASE = 0x03,
  VIF_ITOP = 0x04,
  VIF_STMOD = 0x05,
  VIF_MSKPATH3 = 0x06,
  VIF_MARK = 0x07,
  VIF_FLUSHE = 0x10,
  VIF_FLUSH = 0x11,
  VIF_FLUSHA = 0x13,
  VIF_MSCAL = 0x14,
  VIF_MSCALF = 0x15,
  VIF_MSCNT = 0x17,
  VIF_STMASK = 0x20,
  VIF_STROW = 0x30,
  VIF_STCOL = 0x31,
  VIF_MPG = 0x4a,
  VIF_DIRECT = 0x50,
  VIF_DIRECTHL = 0x51,
};

// A DIRECT run of at least this many whole quadwords in one block goes to the GIF as one packet
// from the block itself; shorter ones gather in PATH2's buffer (a packet each would cost more).
constexpr u32 DIRECT_PACKET_QWORDS = 64;

// Bytes per UNPACK element by vn * 4 + vl; 0 for the formats that carry no data.
constexpr u32 UNPACK_BYTES[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 2};

// Bit 31 is dropped here, so a code runs as the same command with or without it.
u32 cmd_of(u32 code) { return (code >> 24) & 0x7f; }
bool is_direct(u32 code) { return cmd_of(code) == VIF_DIRECT || cmd_of(code) == VIF_DIRECTHL; }
// Commands 0x60 to 0x7f are all UNPACK: bit 4 is the mask flag and the low four bits the format,
// so 0x6c and 0x7c are both format 12, the second one masked.
bool is_unpack(u32 code) { return (cmd_of(code) & 0x60) == 0x60; }

u32 data_qwords(const VifState& s) { return (s.unit ? VU1_MEM_SIZE : VU0_MEM_SIZE) / 16; }

bool viftrace_on() {
  static host::EnvFlag on("PS2_VIFTRACE");
  return on.on();
}

// One DIRECT word: four of them make a quadword for PATH2.
void direct_word(VifState& s, u32 word) {
  // Staging serves as a four-word ring here: received & 3 is the place within the quadword, which
  // lets a quadword begun in one feed be finished in a later one.
  s.staging[s.received & 3] = word;
  if ((s.received & 3) == 3) {
    gif_link.path2_push(s.staging);
    ++s.direct_qwords;
  }
  if (++s.received >= s.expected) s.cmd = 0;
}

// A code: a NOP (whatever its other bits) only ends the command before it, as vif_exec would.
[[gnu::always_inline]] inline void exec_code(VifState& s, u32 code) {
  if (cmd_of(code) == VIF_NOP) {
    s.cmd = 0;
    s.expected = 0;
    s.received = 0;
    return;
  }
  vif_exec(s, code);
}

void stage_word(VifState& s, u32 word) {
  // Words beyond the buffer are counted but not stored. The count must go on, or the rest of the
  // data would be executed as codes.
  if (s.received < VIF_STAGING_WORDS) s.staging[s.received] = word;
  if (++s.received >= s.expected) vif_cmd_complete(s);
}

// Decodes UNPACK element e of the command's data (bytes long); returns the components the
// format carries.
int decode_element(const u8* data, size_t bytes, u32 fmt, bool usn, u32 e, u32 d[4]) {
  u32 size = UNPACK_BYTES[fmt];
  const u8* p = data + size_t(e) * size;
  // A format without data, or an element past the end of the data, yields no components, so the
  // caller writes no data for it.
  if (size == 0 || size_t(e + 1) * size > bytes) {
    d[0] = d[1] = d[2] = d[3] = 0;
    return 0;
  }
  if (fmt == 15) {  // V4-5
    u16 v;
    std::memcpy(&v, p, 2);
    // The five-bit fields become the top bits of a byte and the single top bit becomes 0 or 0x80:
    // 0xffff gives 0xf8, 0xf8, 0xf8, 0x80.
    d[0] = (v & 0x1f) << 3;
    d[1] = ((v >> 5) & 0x1f) << 3;
    d[2] = ((v >> 10) & 0x1f) << 3;
    d[3] = (v & 0x8000) ? 0x80 : 0;
    return 4;
  }
  u32 vn = fmt >> 2, vl = fmt & 3;
  int comps = int(vn) + 1;
  for (int c = 0; c < comps; ++c) {
    switch (vl) {
      case 0: std::memcpy(&d[c], p + 4 * c, 4); break;
      case 1: {
        u16 v;
        std::memcpy(&v, p + 2 * c, 2);
        // Without USN the value is sign-extended: 0x8000 becomes 0xffff8000, with USN it stays
        // 0x00008000.
        d[c] = usn ? u32(v) : u32(s32(s16(v)));
        break;
      }
      default: {
        u8 v = p[c];
        d[c] = usn ? u32(v) : u32(s32(s8(v)));
        break;
      }
    }
  }
  if (vn == 0) {
    // A single-component format is copied to all four fields. Two- and three-component formats
    // return their own count instead, and the remaining fields of the destination keep their old
    // contents.
    d[1] = d[2] = d[3] = d[0];
    return 4;
  }
  return comps;
}

}  // namespace

void vif_reset() {
  std::memset(vif_state, 0, sizeof vif_state);
  vif_state[1].unit = 1;
  vu1_code_changed = false;
}

u32 vif1_top() { return vif_state[1].top; }
u32 vif1_itop() { return vif_state[1].itop; }

void vif_feed(int unit, const void* source, u32 qwc, int is_tag) {
  VifState& s = vif_state[unit & 1];
  if (is_tag) {
    u32 w[4];
    std::memcpy(w, source, 16);
    // The lower two words are the DMA tag itself; only the upper two carry VIF codes or data. This
    // path returns without the PATH2 flush and PATH3 release that end an ordinary block.
    vif_data_word(s, w[2]);
    vif_data_word(s, w[3]);
    return;
  }
  const u8* bytes = static_cast<const u8*>(source);
  const size_t total = size_t(qwc) * 4;
  size_t k = 0;
  auto word_at = [&](size_t i) {
    u32 w;
    std::memcpy(&w, bytes + 4 * i, 4);
    return w;
  };
  while (k < total) {
    if (s.cmd != 0 && s.received < s.expected) {
      u32 n = u32(std::min<size_t>(total - k, s.expected - s.received));
      if (!is_direct(s.cmd) && s.received == 0 && n == s.expected) {
        // All of the command's data is in this block: taken from it where it lies.
        s.received = n;
        const u8* const data = bytes + 4 * k;
        k += n;
        vif_cmd_complete(s, reinterpret_cast<const u32*>(data), 4 * size_t(n));
      } else if (!is_direct(s.cmd)) {
        u32 room = s.received < VIF_STAGING_WORDS ? VIF_STAGING_WORDS - s.received : 0;
        std::memcpy(s.staging + s.received, bytes + 4 * k, 4 * size_t(std::min(n, room)));
        s.received += n;
        k += n;
        if (s.received >= s.expected) vif_cmd_complete(s);
      } else if ((s.received & 3) == 0 && n >= 4) {
        u32 q = n / 4;
        // The shortcut bypasses the link table, so it is taken only while both PATH2 entries are
        // the GIF's own functions; a replaced entry still sees each quadword pushed. Flushing
        // first keeps earlier quadwords ahead of this packet.
        if (q >= DIRECT_PACKET_QWORDS && gif_link.path2_push == gif_path2_push &&
            gif_link.path2_flush == gif_path2_flush) {
          // What PATH2's buffer would hand on: what it holds, then these quadwords.
          gif_path2_flush();
          gif_submit(2, bytes + 4 * k, q);
        } else {
          for (u32 i = 0; i < q; ++i) gif_link.path2_push(bytes + 4 * k + 16 * size_t(i));
        }
        s.direct_qwords += q;
        s.received += 4 * q;
        k += 4 * size_t(q);
        if (s.received >= s.expected) s.cmd = 0;
      } else {
        // Reached when a quadword is partly gathered or fewer than four words are available; going
        // word by word brings the count back to a quadword boundary.
        direct_word(s, word_at(k));
        ++k;
      }
    } else {
      exec_code(s, word_at(k));
      ++k;
    }
  }
  gif_link.path2_flush();
  gif_link.path3_release();
}

void vif_data_word(VifState& s, u32 word) {
  if (s.cmd == 0 || s.received >= s.expected)
    exec_code(s, word);
  else if (is_direct(s.cmd))
    direct_word(s, word);
  else
    stage_word(s, word);
}

void vif_exec(VifState& s, u32 code) {
  u32 cmd = cmd_of(code);
  u32 imm = code & 0xffff;
  u32 num = (code >> 16) & 0xff;
  static int traced = 0;
  if (s.unit == 1 && cmd != 0 && viftrace_on() && vsync_count.load() > 1500 && traced < 400) {
    ++traced;
    host::diag("[vif1] f%d cmd %02x imm %04x num %u\n", int(vsync_count.load()), cmd, imm, num);
  }
  // The whole code is kept, not just the command number, because completion reads the address,
  // count and flags from it. Zero means that the next word is a code.
  s.cmd = code;
  s.expected = 0;
  s.received = 0;
  switch (cmd) {
    case VIF_NOP:
    case VIF_FLUSHE:
    case VIF_FLUSH: break;
    case VIF_STCYCL:
      s.cl = imm & 0xff;
      s.wl = (imm >> 8) & 0xff;
      break;
    case VIF_OFFSET:
      s.offset = imm & 0x3ff;
      s.dbf = 0;
      // OFFSET restarts double buffering at the first buffer. BASE alone leaves tops as it is
      // until the next OFFSET or VU1 start.
      s.tops = s.base;
      break;
    case VIF_BASE: s.base = imm & 0x3ff; break;
    case VIF_ITOP: s.itops = imm & 0x3ff; break;
    case VIF_STMOD: s.mode = imm & 3; break;
    case VIF_MSKPATH3:
      gif_link.path2_flush();
      gif_link.set_mskpath3((imm >> 15) & 1);
      break;
    case VIF_MARK: s.mark = imm; break;
    case VIF_FLUSHA:
      gif_link.path2_flush();
      gif_link.path3_release();
      break;
    case VIF_MSCAL:
    case VIF_MSCALF: vif_mscal(s, imm * 8); break;
    // 0xffffffff stands in for an address; MSCAL cannot produce it, since its largest is 0xffff *
    // 8 = 0x7fff8.
    case VIF_MSCNT: vif_mscal(s, 0xffffffff); break;
    case VIF_STMASK: s.expected = 1; break;
    case VIF_STROW:
    case VIF_STCOL: s.expected = 4; break;
    // An instruction is two words and a count of 0 means 256, so the longest load is 512 words.
    case VIF_MPG: s.expected = 2 * (num ? num : 256); break;
    case VIF_DIRECT:
    case VIF_DIRECTHL: s.expected = 4 * (imm ? imm : 65536); break;
    default:
      if (is_unpack(code)) {
        u32 n = num ? num : 256;
        // When filling (cl < wl), num counts quadwords written but only cl of every wl take data.
        // With cl 2, wl 4 and num 10 that is 2 * 2 + min(2, 2) = 6 elements.
        if (s.cl < s.wl && s.wl != 0) n = s.cl * (n / s.wl) + std::min(n % s.wl, s.cl);
        u32 fmt = (code >> 24) & 0xf;
        // Data is padded to whole words: three elements of 6 bytes are 18 bytes, hence 5 words.
        s.expected = (n * UNPACK_BYTES[fmt] + 3) / 4;
        if (s.expected == 0) vif_unpack(s);
      } else {
        static host::DiagLimit unknown(10);
        if (unknown.take()) host::diag("[vif%d] unknown command %08x\n", int(s.unit), code);
      }
      break;
  }
  if (s.expected == 0) s.cmd = 0;
}

void vif_cmd_complete(VifState& s) { vif_cmd_complete(s, s.staging, sizeof s.staging); }

void vif_cmd_complete(VifState& s, const u32* data, size_t bytes) {
  switch (cmd_of(s.cmd)) {
    case VIF_STMASK: std::memcpy(&s.mask, data, 4); break;
    case VIF_STROW: std::memcpy(s.row, data, 16); break;
    case VIF_STCOL: std::memcpy(s.col, data, 16); break;
    case VIF_MPG: {
      // At most 2 KiB from a doubleword of code memory: up to its end, the rest from its start.
      const u32 size = s.unit ? VU1_MEM_SIZE : VU0_MEM_SIZE;
      // The mask wraps the byte address and relies on the memory size being a power of two.
      const u32 at = ((s.cmd & 0xffff) * 8) & (size - 1);
      const u32 length = std::min(4 * s.expected, size);
      const u32 first = std::min(length, size - at);
      u8* code = g_vu_code[s.unit];
      std::memcpy(code + at, data, first);
      std::memcpy(code, reinterpret_cast<const u8*>(data) + first, length - first);
      ++s.mpgs;
      vu_code_dirty[s.unit] = true;
      if (s.unit == 1) vu1_code_changed = true;
      break;
    }
    case VIF_DIRECT:
    // DIRECT data never gets here: vif_feed and direct_word end the command themselves.
    case VIF_DIRECTHL: break;
    default: vif_unpack(s, data, bytes); break;
  }
  s.cmd = 0;
}

void vif_mscal(VifState& s, u32 address) {
  ++s.mscals;
  // Sends on gathered DIRECT data before the microprogram can start. A start skipped below still
  // flushes and counts, but leaves top, tops and dbf unchanged.
  gif_link.path2_flush();
  if (vu_work_spent()) {
    static host::DiagLimit limit(10);
    if (limit.take())
      host::diag("[vif%u] microprogram start at 0x%x skipped: this transfer's VU work is spent "
                 "(%llu)\n", s.unit, address, (unsigned long long)vu_work_done);
    return;
  }
  if (s.unit == 0) {
    vu0_start_current(address);
    return;
  }
  u32 old_dbf = s.dbf;
  // The program gets the buffer just filled, and tops moves to the other one for the next UNPACKs.
  // With base 8 and offset 0x100, successive starts see top 8, 0x108, 8. This must precede
  // vu1_start so that vif1_top and vif1_itop already give the new values.
  s.top = s.tops;
  s.itop = s.itops;
  s.dbf ^= 1;
  s.tops = s.base + (old_dbf == 1 ? 0 : s.offset);
  vu1_start(address);
}

void vif_unpack(VifState& s) { vif_unpack(s, s.staging, sizeof s.staging); }

void vif_unpack(VifState& s, const u32* words, size_t bytes) {
  const u32 code = s.cmd;
  const u8* const data = reinterpret_cast<const u8*>(words);
  const u32 num = ((code >> 16) & 0xff) ? ((code >> 16) & 0xff) : 256;
  const bool usn = (code >> 14) & 1;
  const bool flg = (code >> 15) & 1;
  const bool masked = (code >> 28) & 1;
  const u32 fmt = (code >> 24) & 0xf;
  const u32 qmask = data_qwords(s) - 1;
  u32 a = code & 0x3ff;
  // FLG makes the address relative to the current double buffer, on VIF1 only. The wrap comes
  // after the addition, as the sum may pass the end of data memory.
  if (s.unit == 1 && flg) a += s.tops;
  a &= qmask;
  const u32 cl = s.cl ? s.cl : 1;
  const u32 wl = s.wl ? s.wl : 1;
  u8* mem = g_vu_data[s.unit];
  ++s.unpacks;

  if ((!masked || s.mask == 0) && s.mode == 0 && wl <= cl && fmt != 15) {
    // Every write takes data and no component is masked: plain copies.
    if (fmt == 12 && cl == wl && a + num <= qmask + 1) {
      // Format 12 is already four full words per quadword, so with no gaps and no wrap the block
      // is copied whole.
      std::memcpy(mem + 16 * size_t(a), data, 16 * size_t(num));
      return;
    }
    u32 i = 0;
    for (u32 e = 0; e < num; ++e) {
      u32 d[4];
      int comps = decode_element(data, bytes, fmt, usn, e, d);
      std::memcpy(mem + 16 * size_t(a), d, 4 * size_t(comps));
      a = (a + 1) & qmask;
      if (++i == wl) {
        i = 0;
        // Skips the rest of the cycle: with cl 4 and wl 1, one quadword is written and three are
        // left alone.
        a = (a + cl - wl) & qmask;
      }
    }
    return;
  }

  u32 i = 0, e = 0;
  for (u32 k = 0; k < num; ++k) {
    // In a filling cycle only the first cl writes consume an element; e therefore advances
    // separately from k.
    const bool takes = wl <= cl || i < cl;
    u32 d[4] = {0, 0, 0, 0};
    int comps = 4;
    if (takes) comps = decode_element(data, bytes, fmt, usn, e++, d);
    const u32 row_i = std::min(i, 3u);
    u8* q = mem + 16 * size_t(a);
    for (int j = 0; j < 4; ++j) {
      // Two mask bits per field: 0 data, 1 row, 2 column, 3 keep memory. The write's place in the
      // cycle picks the mask row, and the fourth row serves all later writes. Row 1, field 2 is at
      // bit 12.
      u32 m = masked ? (s.mask >> ((row_i * 4 + u32(j)) * 2)) & 3 : 0;
      // A write without data uses the row register wherever the mask asks for data.
      if (!takes && m == 0) m = 1;
      u32 v;
      switch (m) {
        case 1: v = s.row[j]; break;
        case 2: v = s.col[row_i]; break;
        case 3: continue;
        default:
          if (j >= comps) continue;
          v = d[j];
          // Mode 1 adds the row register; mode 2 also stores the sum back, so a row of 10 with
          // data 1 and 2 writes 11, then 13. Fields masked to row, column or keep skip this and
          // leave the row unchanged.
          if (s.mode == 1) {
            v += s.row[j];
          } else if (s.mode == 2) {
            s.row[j] += v;
            v = s.row[j];
          }
          break;
      }
      std::memcpy(q + 4 * j, &v, 4);
    }
    a = (a + 1) & qmask;
    if (++i == wl) {
      i = 0;
      if (cl > wl) a = (a + cl - wl) & qmask;
    }
  }
}

void vif_stats_print() {
  for (int u = 0; u < 2; ++u) {
    const VifState& s = vif_state[u];
    host::diag("[vif%d] unpack %llu, direct qw %llu, mscal %llu, mpg %llu\n", u,
               (unsigned long long)s.unpacks, (unsigned long long)s.direct_qwords,
               (unsigned long long)s.mscals, (unsigned long long)s.mpgs);
  }
}
