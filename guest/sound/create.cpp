// Instance creation: a SoundRequest becomes a SoundInstance (or a SoundGroup of child sounds) by
// the event of a loaded bank: the event's limits and tests, its kind's choice of what to play,
// its random pitch, angle, volume and start delay, and the commands that load the voice.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/sound/sound.h"
#include "runtime/host/diag.h"

namespace guest {
namespace sound_create_detail {

// Creation blocks by the game's table of event kinds.
constexpr u32 CREATE_SILENCE = 0x269838, CREATE_SAMPLE = 0x269850, CREATE_CHOICE = 0x269870;
constexpr u32 CREATE_ALTERNATE = 0x269980, CREATE_BY_PARAM = 0x269ac0, CREATE_SEGMENT = 0x269d2c;
constexpr u32 CREATE_ALIAS = 0x269d4c, CREATE_GROUP = 0x269dec, CREATE_PLAIN = 0x269fd8;
// Voice-load blocks by the second table.
constexpr u32 VOICE_SAMPLE = 0x26a1fc, VOICE_SEGMENT = 0x26a248, VOICE_EITHER = 0x26a288;
constexpr u32 VOICE_NONE = 0x26a31c;
constexpr u32 SOUND_KINDS = 9;
constexpr u32 CHOICE_SEQUENTIAL = 0, CHOICE_WEIGHTED_A = 1, CHOICE_WEIGHTED_B = 2;
constexpr u32 CHOICE_FIRST = 3;
// Aliases, choice entries and child lists of a bank may lead back to an event on the way: a
// chain deeper than this creates nothing.
constexpr u32 SOUND_CREATE_DEPTH_MAX = 16;

// An event whose bank word names nothing (a word of 0, which the bank's relocation leaves as
// it is) plays nothing of what that word would name.
void names_nothing(u32 event, const char* what) {
  static host::DiagLimit limit(8);
  if (limit.take()) host::diag("[sound] event %08x names no %s\n", event, what);
}

// What a bank's words name is read only inside the bank's block: a word that lies in no table
// the header lists was never relocated and is an offset, not an address. True when `bytes` from
// `address` lie there; otherwise one line, and the record is taken as none.
bool in_bank(u32 image, u32 event, u32 address, u64 bytes, const char* what) {
  const u32 from = address - image;
  if (address >= image && from <= SOUND_BANK_BLOCK_BYTES && bytes <= SOUND_BANK_BLOCK_BYTES - from)
    return true;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[sound] event %08x: its %s at %08x lies outside its bank's block\n", event, what,
               address);
  return false;
}

// A choice list the creation may pick from: the list, and the entries it names, in the bank's
// block; 0 (no list) for none.
u32 bank_list(u32 image, u32 event, u32 list) {
  if (list == 0 || !in_bank(image, event, list, CL_BYTES, "choice list")) return 0;
  const s32 count = s32(mem_load32(list + CL_COUNT));
  const u32 entries = mem_load32(list + CL_ENTRIES);
  if (entries == 0 && count <= 0) return list;
  const u64 n = count > 0 ? u64(count) : 1;
  return in_bank(image, event, entries, n * CE_BYTES, "choice entries") ? list : 0;
}

struct Creation {
  GuestContext& c;
  u32 m, request, audible, release, depth;
  u32 inst = 0, event = 0, category = 0, image = 0;

  void set_silent() { sound_set_bits8(inst + SI_FLAGS, SIF_SILENT, true); }

  // Gives the record back to the free part of the table; its serial stays used.
  void give_back() {
    mem_store32(m + SM_INST_ACTIVE, mem_load32(m + SM_INST_ACTIVE) - 1);
    mem_store32(m + SM_INST_FREE, mem_load32(m + SM_INST_FREE) + 1);
    mem_store32(category + SC_LIVE, mem_load32(category + SC_LIVE) - 1);
  }

  u32 redirect(u32 event_id);
  u32 create_group();
  // Returns true when the creation returned `result` from inside the entry.
  bool resolve(u32 entry, bool zero_test, u32& result);
};

u32 create_at(GuestContext& c, u32 m, u32 request, u32 audible, u32 release, u32 depth);

// A copy of the caller's request on this level's stack, with another event.
u32 Creation::redirect(u32 event_id) {
  give_back();
  GuestFrame copy(c, 48);
  for (u32 k = 0; k < SR_BYTES; k += 4) mem_store32(copy.at(k), mem_load32(request + k));
  mem_store32(copy.at(SR_EVENT), event_id);
  return create_at(c, m, copy.at(0), audible, release, depth + 1);
}

u32 Creation::create_group() {
  give_back();
  if (mem_load32(m + SM_GROUP_ACTIVE) >= SOUND_GROUP_COUNT) return 0;
  const u32 g = sound_group_at(m, mem_load32(m + SM_GROUP_ACTIVE));
  mem_store32(m + SM_GROUP_ACTIVE, mem_load32(m + SM_GROUP_ACTIVE) + 1);
  mem_store32(m + SM_GROUP_FREE, mem_load32(m + SM_GROUP_FREE) - 1);
  GuestFrame child(c, 48);
  for (u32 k = 0; k < SR_BYTES; k += 4) mem_store32(child.at(k), mem_load32(request + k));
  mem_store32(g + SG_CHILD_COUNT, 0);
  mem_store32(g + SG_ENDED, 0);
  mem_store8(g + SG_FLAGS, u8((mem_load8(g + SG_FLAGS) & 0xe0) | SGF_DONE));
  const u32 list = mem_load32(event + SE_KIND_WORD);
  if (list == 0) names_nothing(event, "child list: the group has no children");
  s32 n = 0;
  if (list != 0 && in_bank(image, event, list, CH_BYTES, "child list")) {
    n = s32(mem_load32(list + CH_COUNT));
    n = n < 9 ? n : s32(SG_MAX_CHILDREN);
    if (n > 0 && !in_bank(image, event, mem_load32(list + CH_IDS), 4 * u64(n), "child ids")) n = 0;
  }
  for (s32 i = 0; i < n; ++i, guest_back_edge(c, 0x269dec)) {
    mem_store32(child.at(SR_EVENT), mem_load32(mem_load32(list + CH_IDS) + 4 * u32(i)));
    const u32 h = create_at(c, m, child.at(0), audible, release, depth + 1);
    const u32 count = mem_load32(g + SG_CHILD_COUNT);
    mem_store32(g + SG_CHILDREN + 4 * count, h);
    if (h != 0) mem_store32(g + SG_CHILD_COUNT, count + 1);
  }
  sound_set_bits8(g + SG_FLAGS, SGF_RELEASED, (release & 1) != 0);
  return g;
}

// A list that yields no entry (weights short of 99, no entries, an unknown mode) plays nothing.
bool Creation::resolve(u32 entry, bool zero_test, u32& result) {
  if (entry == 0) {
    set_silent();
    return false;
  }
  const s32 type = s32(mem_load32(entry + CE_TYPE));
  const u32 value = mem_load32(entry + CE_VALUE);
  if (type == ENTRY_EVENT) {
    result = redirect(value);
    return true;
  }
  if (type == ENTRY_SAMPLE) {
    if (zero_test && value == 0)
      set_silent();
    else
      sound_instance_load_voice(c, m, inst, event, value, 0);
  } else if (type == ENTRY_NOTHING) {
    set_silent();
  }
  return false;
}

u32 create_at(GuestContext& c, u32 m, u32 request, u32 audible, u32 release, u32 depth) {
  if (depth > SOUND_CREATE_DEPTH_MAX) return 0;
  const u32 bank = sound_bank_find_ready(c, m, mem_load32(request + SR_BANK));
  if (bank == 0) return 0;
  const u32 image = mem_load32(bank + SBK_IMAGE);
  if (image == 0) return 0;
  const u32 e = sound_bank_find_event(c, m, image, mem_load32(request + SR_EVENT));
  if (e == 0) return 0;
  const u32 category = sound_category_get(c, m, mem_load32(e + SE_CATEGORY));
  const s32 max = s32(mem_load32(category + SC_MAX));
  if (max != -1 && s32(mem_load32(category + SC_LIVE)) == max) return 0;
  const u8 eflags = mem_load8(e + SE_FLAGS);
  const bool positional = mem_load8(request + SR_POSITIONAL) != 0 && (eflags & SEF_POSITIONAL) != 0;
  if (positional) {
    if (audible != 0 && sound_audible_test(c, m, request, e) == 0) return 0;
    if (mem_loadf(e + SE_RETRIGGER_MS) != 0.0f && sound_repeat_guard(c, m, request, e) == 0)
      return 0;
  }

  const u32 active = mem_load32(m + SM_INST_ACTIVE);
  const u32 r = sound_instance_at(m, active);
  for (u32 k = 0; k < 24; k += 4) mem_store32(r + k, 0);
  const u32 serial = mem_load32(m + SM_NEXT_SERIAL);
  mem_store32(r + SI_SERIAL, serial);
  mem_store32(m + SM_NEXT_SERIAL, serial + 1);
  mem_store8(r + SI_FLAGS, u8((release & 1) | (positional ? SIF_POSITIONAL : 0) | SIF_IDLE));
  mem_store8(r + SI_FLAGS2, mem_load8(r + SI_FLAGS2) & 0x80);
  mem_store32(r + SI_BANK, bank);
  mem_store32(r + SI_BANK_IMAGE, image);
  mem_store32(r + SI_EVENT, e);
  mem_store32(r + SI_CATEGORY, category);
  mem_store32(r + SI_VOICE, 0);
  for (u32 k = SI_VOLUME_L; k <= SI_AGE; k += 4)
    if (k != SI_DELAY) mem_store32(r + k, 0);
  mem_store32(r + SI_PARAM, mem_load32(request + SR_PARAM));
  mem_store32(m + SM_INST_ACTIVE, active + 1);
  mem_store32(m + SM_INST_FREE, mem_load32(m + SM_INST_FREE) - 1);
  mem_store32(category + SC_LIVE, mem_load32(category + SC_LIVE) + 1);

  Creation cr{c, m, request, audible, release, depth, r, e, category, image};
  const u32 kind = mem_load8(e + SE_KIND);
  const u32 kind_word = mem_load32(e + SE_KIND_WORD);
  u32 result = 0;
  if (kind < SOUND_KINDS) {
    const u32 block = mem_load32(SOUND_CREATE_BLOCKS + 4 * kind);
    switch (block) {
      case CREATE_SILENCE:
        cr.set_silent();
        break;
      case CREATE_SAMPLE:
        sound_instance_load_voice(c, m, r, e, kind_word, 0);
        break;
      case CREATE_CHOICE: {
        const u32 list = bank_list(image, e, kind_word);
        if (cr.resolve(sound_choice_pick(c, m, e, list), false, result)) return result;
        break;
      }
      case CREATE_ALTERNATE: {
        u32 list = 0;
        if (kind_word == 0 || in_bank(image, e, kind_word, ALT_BYTES, "alternate tables"))
          list = bank_list(image, e, sound_alternate_pick(c, m, e, mem_load32(r + SI_PARAM)));
        if (cr.resolve(sound_choice_pick(c, m, e, list), true, result)) return result;
        break;
      }
      case CREATE_BY_PARAM: {
        // The index table has 21 entries: a parameter beyond them plays nothing, as does an
        // event that names no table.
        const u32 param = mem_load32(r + SI_PARAM);
        if (kind_word == 0) names_nothing(e, "index table: it plays nothing");
        if (param >= IX_ENTRIES || kind_word == 0 ||
            !in_bank(image, e, kind_word, IX_BYTES * IX_ENTRIES, "index table")) {
          cr.set_silent();
          break;
        }
        const u32 x = kind_word + IX_BYTES * param;
        const u32 value = mem_load32(x + IX_VALUE);
        switch (s32(mem_load32(x + IX_TYPE))) {
          case ENTRY_SEGMENT:
            sound_instance_load_voice(c, m, r, e, 0, value);
            break;
          case ENTRY_CHOICE: {
            const u32 list = bank_list(image, e, value);
            if (cr.resolve(sound_choice_pick(c, m, e, list), true, result)) return result;
            break;
          }
          case ENTRY_EVENT:
            return cr.redirect(value);
          case ENTRY_SAMPLE:
            sound_instance_load_voice(c, m, r, e, value, 0);
            break;
          case ENTRY_NOTHING:
            cr.set_silent();
            break;
          default:
            break;
        }
        break;
      }
      case CREATE_SEGMENT:
        sound_instance_load_voice(c, m, r, e, 0, kind_word);
        break;
      case CREATE_ALIAS:
        return cr.redirect(kind_word);
      case CREATE_GROUP:
        return cr.create_group();
      case CREATE_PLAIN:
        break;
      default:
        ps2_call_tail(c, block);
        return reg_u32(c, R_V0);
    }
  }

  if ((mem_load8(r + SI_FLAGS) & SIF_SILENT) == 0) {
    sound_voice_set_pitch(c, m, r, sound_event_random_pitch(c, m, e));
    if ((eflags & SEF_FIXED_ANGLE) != 0) {
      sound_set_bits8(r + SI_FLAGS2, SIF2_FIXED_ANGLE, true);
      mem_storef(r + SI_PAN_ANGLE, sound_event_random_angle(c, m, e));
    }
    sound_voice_set_flag13(c, m, r, (eflags >> 1) & 1);
    sound_voice_send_block15(c, m, r, e + SE_BLOCK15);
    const f32 v = sound_event_random_volume(c, m, e);
    mem_storef(r + SI_EVENT_VOLUME_R, v);
    mem_storef(r + SI_EVENT_VOLUME_L, v);
  }
  if ((mem_load8(r + SI_FLAGS) & SIF_POSITIONAL) == 0) {
    sound_voice_set_levels(c, m, r, mem_loadf(request + SR_VOLUME_L),
                           mem_loadf(request + SR_VOLUME_R));
  } else {
    sound_voice_set_param(c, m, r, mem_load32(request + SR_PARAM));
    sound_voice_set_position(c, m, r, request + SR_POSITION);
  }
  const f32 draw = math_random_float(c);
  const s32 lo = s32(mem_load32(e + SE_DELAY_LO)), hi = s32(mem_load32(e + SE_DELAY_HI));
  const f32 delay = fpu_add(fpu_cvt_s(lo), fpu_mul(fpu_cvt_s(hi - lo), draw));
  mem_store32(r + SI_DELAY, u32(fpu_cvt_w(delay)));
  return r;
}

f32 random_between(GuestContext& c, u32 event, u32 lo_field) {
  const f32 draw = math_random_float(c);
  const f32 lo = mem_loadf(event + lo_field), hi = mem_loadf(event + lo_field + 4);
  return fpu_add(lo, fpu_mul(fpu_sub(hi, lo), draw));
}

}  // namespace sound_create_detail

using namespace sound_create_detail;

// sound_manager_create_instance is the entry the callers use; it runs straight into the body.
u32 sound_instance_create(GuestContext& c, u32 m, u32 request, u32 audible, u32 release) {
  return create_at(c, m, request, audible, release, 0);
}
GUEST_FUNCTION(sound_instance_create, 0x269380, 0x269490)

u32 sound_random_percent(GuestContext& c) {
  return u32(fpu_cvt_w(fpu_mul(math_random_float(c), 99.0f)));
}
GUEST_FUNCTION(sound_random_percent, 0x268eb0)

f32 sound_event_random_volume(GuestContext& c, u32, u32 event) {
  return random_between(c, event, SE_VOLUME_LO);
}
GUEST_FUNCTION(sound_event_random_volume, 0x268ef0)

f32 sound_event_random_pitch(GuestContext& c, u32, u32 event) {
  return random_between(c, event, SE_PITCH_LO);
}
GUEST_FUNCTION(sound_event_random_pitch, 0x268f40)

// A draw so far below zero that adding 360 no longer moves it is left as it is.
f32 sound_event_random_angle(GuestContext& c, u32, u32 event) {
  f32 v = random_between(c, event, SE_ANGLE_LO);
  while (v < 0.0f) {
    const f32 next = fpu_add(v, 360.0f);
    if (next == v) break;
    v = next;
    guest_back_edge(c, 0x268f90);
  }
  return v;
}
GUEST_FUNCTION(sound_event_random_angle, 0x268f90)

// The draw is taken whatever the mode. A sequential index outside the list starts it again.
u32 sound_choice_pick(GuestContext& c, u32, u32, u32 list) {
  const s32 r = s32(sound_random_percent(c));
  if (list == 0) return 0;
  const u32 mode = mem_load32(list + CL_MODE);
  const u32 entries = mem_load32(list + CL_ENTRIES);
  const s32 count = s32(mem_load32(list + CL_COUNT));
  if (mode == CHOICE_FIRST) return entries;
  if (mode == CHOICE_WEIGHTED_A || mode == CHOICE_WEIGHTED_B) {
    s32 sum = 0;
    for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0x269010)) {
      const u32 e = entries + CE_BYTES * u32(i);
      const s32 weight = s32(mem_load32(e + CE_WEIGHT));
      if (sum <= r && r < sum + weight) return e;
      sum += weight;
    }
    return 0;
  }
  if (mode == CHOICE_SEQUENTIAL) {
    if (count <= 0) return 0;
    s32 i = s32(mem_load32(list + CL_NEXT));
    if (i < 0 || i >= count) i = 0;
    mem_store32(list + CL_NEXT, i + 1 == count ? 0 : u32(i + 1));
    return entries + CE_BYTES * u32(i);
  }
  return 0;
}
GUEST_FUNCTION(sound_choice_pick, 0x269010)

// The tables have 21 words: an index beyond them, or an event that names no tables, yields no
// list (the toggle still flips).
u32 sound_alternate_pick(GuestContext&, u32, u32 event, u32 index) {
  const u32 toggle = mem_load32(event + SE_TOGGLE);
  const u32 table = mem_load32(event + SE_KIND_WORD);
  u32 word = 0;
  if (table == 0) names_nothing(event, "alternate tables: it yields no list");
  if (index < ALT_WORDS && table != 0)
    word = mem_load32(table + (toggle == 0 ? 0 : ALT_SECOND) + 4 * index);
  mem_store32(event + SE_TOGGLE, toggle ^ 1);
  return word;
}
GUEST_FUNCTION(sound_alternate_pick, 0x2690f0)

// An event whose bank names no sample record (or no segment name) for it loads no voice.
void sound_instance_load_voice(GuestContext& c, u32, u32 inst, u32 event, u32 sample, u32 name) {
  if ((mem_load8(inst + SI_FLAGS) & SIF_SILENT) != 0) return;
  const u32 cls = mem_load32(event + SE_PRIORITY);
  const u32 priority = cls == 0 ? 1 : cls == 1 ? 1000 : cls == 2 ? 2000 : 3000;
  const u32 kind = mem_load8(event + SE_KIND);
  if (kind >= SOUND_KINDS) return;
  const u32 block = mem_load32(SOUND_VOICE_BLOCKS + 4 * kind);
  const u32 serial = mem_load32(inst + SI_SERIAL);
  const u32 image = mem_load32(inst + SI_BANK_IMAGE);
  auto sample_load = [&] {
    if (sample == 0) return names_nothing(event, "sample: no voice is loaded");
    if (!in_bank(image, event, sample, SD_BYTES, "sample")) return;
    sound_cmd_alloc_wave(c, serial, mem_load32(sample + SD_CHANNELS), mem_load32(sample + SD_RATE),
                         mem_load32(sample + SD_SIZE), mem_load32(sample + SD_ADDRESS), priority);
    mem_storef(inst + SI_BASE_RATE, fpu_cvt_s(s32(mem_load32(sample + SD_RATE))));
  };
  auto segment_load = [&] {
    if (name == 0) return names_nothing(event, "segment: no voice is loaded");
    if (!in_bank(image, event, name, 1, "segment name")) return;
    GuestFrame path(c, 64);
    if (sound_path_localize(c, name, path.at(0), 64) != 0)
      sound_cmd_alloc_segment(c, serial, path.at(0), priority);
  };
  switch (block) {
    case VOICE_SAMPLE:
      sample_load();
      break;
    case VOICE_SEGMENT:
      segment_load();
      break;
    case VOICE_EITHER:
      if (sample != 0)
        sample_load();
      else if (name != 0)
        segment_load();
      break;
    case VOICE_NONE:
      break;
    default:
      ps2_call_tail(c, block);
      break;
  }
}
GUEST_FUNCTION(sound_instance_load_voice, 0x26a150)

}  // namespace guest
