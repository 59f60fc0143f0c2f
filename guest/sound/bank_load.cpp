// Sound bank loading: the per-frame step that fetches a bank file in one file-service request
// (the image into the bank's 64 KiB block, the samples into its sound-memory range), checks the
// image header and relocates the image's links into guest addresses and its sample positions
// into sound-memory addresses.
//
// A bank file is untrusted: before anything is relocated, every table the relocation walks and
// every link it turns into an address must lie inside the block, and no word may be relocated
// twice; an image that breaks this is refused as a bad header is (state 6, one "[sound]" line).
#include <vector>

#include "guest/sound/sound.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace sound_bank_load_detail {

// Load step handlers by the game's table of bank states.
constexpr u32 STEP_COUNTDOWN = 0x264a4c, STEP_START = 0x264a78, STEP_POLL = 0x264ab4;
constexpr u32 STEP_IDLE = 0x264b3c;
constexpr u32 SBI_LINK_FIRST = SBI_EVENTS, SBI_LINK_LAST = SBI_TABLE88;
constexpr u32 SBI_HEADER_BYTES = 96;

// The bytes of a block that the relocation writes or walks, each claimed once.
class BlockClaims {
 public:
  BlockClaims() : taken_(SOUND_BANK_BLOCK_BYTES, false) {}
  // [offset, offset + bytes) lies in the block and was not claimed before.
  bool claim(u64 offset, u64 bytes) {
    if (offset + bytes > SOUND_BANK_BLOCK_BYTES) return false;
    for (u64 i = offset; i < offset + bytes; ++i) {
      if (taken_[i]) return false;
      taken_[i] = true;
    }
    return true;
  }

 private:
  std::vector<bool> taken_;
};

// An offset that the relocation turns into an address of the block.
inline bool link_ok(u32 offset) { return offset < SOUND_BANK_BLOCK_BYTES; }

// A table of `count` records of `bytes` at the offset in header word `field`.
bool table_ok(BlockClaims& claims, u32 image, u32 count_field, u32 offset_field, u32 bytes) {
  const s32 count = s32(mem_load32(image + count_field));
  if (count < 0) return false;
  if (count == 0) return true;
  const u32 offset = mem_load32(image + offset_field);
  return offset != 0 && claims.claim(offset, u64(bytes) * u64(count));
}

}  // namespace sound_bank_load_detail

using namespace sound_bank_load_detail;

bool sound_bank_image_fits(u32 image) {
  BlockClaims claims;
  claims.claim(0, SBI_HEADER_BYTES);
  for (u32 f = SBI_LINK_FIRST; f <= SBI_LINK_LAST; f += 4)
    if (!link_ok(mem_load32(image + f))) return false;
  if (!table_ok(claims, image, SBI_EVENT_COUNT, SBI_EVENTS, SE_BYTES) ||
      !table_ok(claims, image, SBI_SAMPLE_COUNT, SBI_SAMPLES, SD_BYTES) ||
      !table_ok(claims, image, SBI_CHOICE_COUNT, SBI_CHOICES, CL_BYTES) ||
      !table_ok(claims, image, SBI_ALT_COUNT, SBI_ALTS, ALT_BYTES) ||
      !table_ok(claims, image, SBI_INDEX_COUNT, SBI_INDEXES, 4) ||
      !table_ok(claims, image, SBI_CHILD_COUNT, SBI_CHILDREN, CH_BYTES))
    return false;
  auto records = [image](u32 count_field, u32 offset_field, u32 bytes, auto each) {
    const u32 count = mem_load32(image + count_field);
    const u32 first = image + mem_load32(image + offset_field);
    for (u32 i = 0; i < count; ++i)
      if (!each(first + bytes * i)) return false;
    return true;
  };
  return records(SBI_EVENT_COUNT, SBI_EVENTS, SE_BYTES,
                 [](u32 e) {
                   return link_ok(mem_load32(e)) && (mem_load8(e + SE_KIND) == SE_KIND_ALIAS ||
                                                     link_ok(mem_load32(e + SE_KIND_WORD)));
                 }) &&
         records(SBI_SAMPLE_COUNT, SBI_SAMPLES, SD_BYTES,
                 [](u32 s) { return link_ok(mem_load32(s)); }) &&
         records(SBI_CHOICE_COUNT, SBI_CHOICES, CL_BYTES,
                 [&claims, image](u32 list) {
                   const u32 entries = mem_load32(list + CL_ENTRIES);
                   const s32 count = s32(mem_load32(list + CL_COUNT));
                   if (!link_ok(entries) || count < 0) return false;
                   if (count == 0) return true;
                   if (entries == 0 || !claims.claim(entries, u64(CE_BYTES) * u64(count)))
                     return false;
                   for (s32 k = 0; k < count; ++k) {
                     const u32 e = image + entries + CE_BYTES * u32(k);
                     if (s32(mem_load32(e + CE_TYPE)) != ENTRY_EVENT &&
                         !link_ok(mem_load32(e + CE_VALUE)))
                       return false;
                   }
                   return true;
                 }) &&
         records(SBI_ALT_COUNT, SBI_ALTS, ALT_BYTES,
                 [](u32 table) {
                   for (u32 k = 0; k < 2 * ALT_WORDS; ++k)
                     if (!link_ok(mem_load32(table + 4 * k))) return false;
                   return true;
                 }) &&
         records(SBI_INDEX_COUNT, SBI_INDEXES, 4,
                 [&claims, image](u32 pointer) {
                   const u32 table = mem_load32(pointer);
                   if (!claims.claim(table, IX_BYTES * IX_ENTRIES)) return false;
                   for (u32 k = 0; k < IX_ENTRIES; ++k) {
                     const u32 e = image + table + IX_BYTES * k;
                     const s32 type = s32(mem_load32(e + IX_TYPE));
                     if (type >= ENTRY_NOTHING && type <= ENTRY_SEGMENT && type != ENTRY_EVENT &&
                         !link_ok(mem_load32(e + IX_VALUE)))
                       return false;
                   }
                   return true;
                 }) &&
         records(SBI_CHILD_COUNT, SBI_CHILDREN, CH_BYTES, [](u32 list) {
           const s32 count = s32(mem_load32(list + CH_COUNT));
           const u64 ids = u64(count < 0 ? 0 : count > 8 ? 8 : count) * 4;
           return link_ok(mem_load32(list + CH_IDS)) &&
                  mem_load32(list + CH_IDS) + ids <= SOUND_BANK_BLOCK_BYTES;
         });
}

u32 sound_bank_block_size(GuestContext&) { return SOUND_BANK_BLOCK_BYTES; }
GUEST_FUNCTION(sound_bank_block_size, 0x264a00)

// States without a listed handler do nothing; a handler the table names that is none of the four
// is entered as a guest function.
void sound_bank_load_step(GuestContext& c, u32 bank) {
  const u32 state = mem_load32(bank + SBK_STATE);
  if (state >= SBK_STATES) return;
  const u32 handler = mem_load32(SOUND_BANK_STATES + 4 * state);
  switch (handler) {
    case STEP_COUNTDOWN: {
      u32 wait = mem_load32(bank + SBK_WAIT);
      if (wait != 0) mem_store32(bank + SBK_WAIT, --wait);
      if (wait == 0) mem_store32(bank + SBK_STATE, SBK_START);
      return;
    }
    case STEP_START: {
      const u32 r =
          iopcmd_file_open_split(c, bank + SBK_FILE_NAME, SOUND_BANK_BLOCK_BYTES,
                                 mem_load32(bank + SBK_IMAGE), mem_load32(bank + SBK_SAMPLE_SIZE),
                                 mem_load32(bank + SBK_SAMPLE_ADDR), 0, bank + SBK_FILE_REQUEST);
      mem_store32(bank + SBK_STATE, r == iop_layout::FILE_ST_POSTED ? SBK_LOADING : SBK_FAILED);
      return;
    }
    case STEP_POLL: {
      const u32 r = iopcmd_file_request15(c, mem_load32(bank + SBK_FILE_REQUEST));
      if (r == iop_layout::FILE_ST_POSTED || r == iop_layout::FILE_ST_HELD) return;
      iopcmd_file_read_sync(c, bank + SBK_FILE_REQUEST);
      mem_store32(bank + SBK_FILE_REQUEST, 0);
      if (r != iop_layout::FILE_ST_FAILED && sound_bank_check_header(c, bank) != 0) {
        sound_bank_relocate(c, bank);
        mem_store32(bank + SBK_STATE, SBK_READY);
      } else {
        mem_store32(bank + SBK_STATE, SBK_FAILED);
      }
      return;
    }
    case STEP_IDLE:
      return;
    default:
      reg_set_u32(c, R_A0, bank);
      ps2_call_tail(c, handler);
  }
}
GUEST_FUNCTION(sound_bank_load_step, 0x264a10)

u32 sound_bank_check_header(GuestContext&, u32 bank) {
  const u32 image = mem_load32(bank + SBK_IMAGE);
  for (u32 i = 0; i < 4; ++i)
    if (mem_load8(image + i) != mem_load8(SOUND_TAG_A + i)) return 0;
  for (u32 i = 0; i < 4; ++i)
    if (mem_load8(image + 4 + i) != mem_load8(SOUND_TAG_B + i)) return 0;
  if (mem_load32(image + SBI_VERSION) != SBI_VERSION_CURRENT) return 0;
  if (mem_load32(image + SBI_BANK_ID) != mem_load32(bank + SBK_ID)) return 0;
  if (!(s32(mem_load32(bank + SBK_SAMPLE_SIZE)) >= s32(mem_load32(image + SBI_SAMPLE_BYTES))))
    return 0;
  if (!sound_bank_image_fits(image)) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[sound] bank %u: image tables or links outside its block, not loaded\n",
                 mem_load32(bank + SBK_ID));
    return 0;
  }
  return 1;
}
GUEST_FUNCTION(sound_bank_check_header, 0x264fa0)

// Runs once per file read, on an image the header check accepted (one it would refuse is left
// as it is).
void sound_bank_relocate(GuestContext& c, u32 bank) {
  const u32 base = mem_load32(bank + SBK_IMAGE);
  if (!sound_bank_image_fits(base)) return;
  const u32 shift = mem_load32(bank + SBK_SAMPLE_ADDR) - SBI_SAMPLE_DATA;
  auto add = [base](u32 a) { mem_store32(a, mem_load32(a) + base); };
  auto add_nonzero = [base](u32 a) {
    if (mem_load32(a) != 0) mem_store32(a, mem_load32(a) + base);
  };
  for (u32 f = SBI_LINK_FIRST; f <= SBI_LINK_LAST; f += 4) add_nonzero(base + f);
  auto count = [base](u32 field) { return mem_load32(base + field); };
  for (u32 i = 0; i < count(SBI_EVENT_COUNT); ++i, guest_back_edge(c, 0x2650a0)) {
    const u32 e = mem_load32(base + SBI_EVENTS) + SE_BYTES * i;
    add_nonzero(e);
    if (mem_load8(e + SE_KIND) != SE_KIND_ALIAS) add_nonzero(e + SE_KIND_WORD);
  }
  for (u32 i = 0; i < count(SBI_SAMPLE_COUNT); ++i, guest_back_edge(c, 0x2650a0)) {
    const u32 s = mem_load32(base + SBI_SAMPLES) + SD_BYTES * i;
    add_nonzero(s);
    mem_store32(s + SD_ADDRESS, mem_load32(s + SD_ADDRESS) + shift);
  }
  for (u32 i = 0; i < count(SBI_CHOICE_COUNT); ++i, guest_back_edge(c, 0x2650a0)) {
    const u32 list = mem_load32(base + SBI_CHOICES) + CL_BYTES * i;
    add_nonzero(list + CL_ENTRIES);
    for (u32 k = 0; k < mem_load32(list + CL_COUNT); ++k, guest_back_edge(c, 0x2650a0)) {
      const u32 e = mem_load32(list + CL_ENTRIES) + CE_BYTES * k;
      if (s32(mem_load32(e + CE_TYPE)) != ENTRY_EVENT) add(e + CE_VALUE);
    }
  }
  for (u32 i = 0; i < count(SBI_ALT_COUNT); ++i, guest_back_edge(c, 0x2650a0)) {
    const u32 table = mem_load32(base + SBI_ALTS) + ALT_BYTES * i;
    for (u32 k = 0; k < ALT_WORDS; ++k) {
      add(table + 4 * k);
      add(table + ALT_SECOND + 4 * k);
    }
  }
  for (u32 i = 0; i < count(SBI_INDEX_COUNT); ++i, guest_back_edge(c, 0x2650a0)) {
    const u32 pointer = mem_load32(base + SBI_INDEXES) + 4 * i;
    add(pointer);
    for (u32 k = 0; k < IX_ENTRIES; ++k) {
      const u32 e = mem_load32(pointer) + IX_BYTES * k;
      const s32 type = s32(mem_load32(e + IX_TYPE));
      if (type == ENTRY_NOTHING || type == ENTRY_SAMPLE || type == ENTRY_CHOICE ||
          type == ENTRY_SEGMENT)
        add(e + IX_VALUE);
    }
  }
  for (u32 i = 0; i < count(SBI_CHILD_COUNT); ++i, guest_back_edge(c, 0x2650a0))
    add(mem_load32(base + SBI_CHILDREN) + CH_BYTES * i + CH_IDS);
}
GUEST_FUNCTION(sound_bank_relocate, 0x2650a0)

}  // namespace guest
