// Fixture of the sound event system's tests: the game data the sound code reads (pan table,
// the tables of creation and voice blocks by event kind, the bank step table, the bank file tag,
// texts), a SoundManager set up as at start-up, banks registered and made ready with event
// records planted in their data blocks, and the AudioCmd records of the IOP command batch read
// back. `SoundFixture<Base>` runs on the plain guest fixture or on the real IOP side.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "guest/sound/sound.h"
#include "runtime/core/fpu.h"
#include "tests/support/guest_fixture.h"

namespace sound_test {

using namespace guest;

constexpr u32 M = SOUND_MANAGER;
// The IOP command batches: the pointer to the first and the index of the one being filled.
constexpr u32 BATCH0 = 0x3d4600, BATCH_PTR = 0x3ec864, BATCH_INDEX = 0x3ec878;
constexpr u32 RANDOM_SEED = 0x3991bc;
constexpr u32 REQ = 0x1f00000, REQ2 = 0x1f00040, WORDS = 0x1f00100, TEXT = 0x1f00200;
constexpr u32 MODE_TABLE = 0x3734a0, LOCALE_TEXT = 0x1f00300;
constexpr u32 END_CALLBACK = 0x1f0f000;  // a game end callback

// Event kinds as the fixture's tables map them.
enum Kind : u8 {
  K_SILENCE, K_SAMPLE, K_CHOICE, K_ALTERNATE, K_BY_PARAM, K_SEGMENT, K_ALIAS, K_GROUP, K_PLAIN
};

// One AudioCmd record's body.
struct Cmd {
  u32 sub, handle, serial, value, extra;
  u16 lo() const { return u16(value); }
  u16 hi() const { return u16(value >> 16); }
};

// Event fields a test sets (the rest zero).
struct EventDesc {
  u32 id = 1;
  u8 kind = K_SAMPLE;
  u8 flags = 0;
  u32 kind_word = 0;
  u32 category = 0;
  u32 priority = 1;
  f32 near = 5, fade = 20;
  f32 volume_lo = 0, volume_hi = 0, pitch_lo = 0, pitch_hi = 0, angle_lo = 0, angle_hi = 0;
  s32 delay_lo = 0, delay_hi = 0;
  f32 retrigger_ms = 0, retrigger_radius = 0;
};

// The sounds the manager started since the last clear(), as the event ids of one bank less
// `base`: what the tests of code that plays sounds by table record compare with the records.
// The manager's active instances are read, so no frame step may run between.
class PlayedSounds {
 public:
  PlayedSounds(u32 bank, s32 base) : bank_(bank), base_(base) {}
  std::vector<s32> list() const {
    std::vector<s32> out;
    const u32 active = mem_load32(SOUND_MANAGER + SM_INST_ACTIVE);
    for (u32 i = mark_; i < active && i < SOUND_INSTANCE_COUNT; ++i) {
      const u32 r = sound_instance_at(SOUND_MANAGER, i);
      if (mem_load32(mem_load32(r + SI_BANK) + SBK_ID) == bank_)
        out.push_back(s32(mem_load32(mem_load32(r + SI_EVENT) + SE_ID)) - base_);
    }
    return out;
  }
  void clear() { mark_ = mem_load32(SOUND_MANAGER + SM_INST_ACTIVE); }
  bool empty() const { return list().empty(); }
  friend bool operator==(const PlayedSounds& p, const std::vector<s32>& v) { return p.list() == v; }
  friend void PrintTo(const PlayedSounds& p, std::ostream* os) {
    *os << testing::PrintToString(p.list());
  }

 private:
  u32 bank_;
  s32 base_;
  u32 mark_ = 0;
};

// The LCG of the math library's random floats, to predict draws.
inline u32 lcg_next(u32 seed) { return seed * 0x19fb4787u + 0x37ed14ffu; }
inline f32 lcg_float(u32 seed) { return f32(seed & 0x7fffffffu) * (1.0f / 2147483648.0f); }
// The seed whose next draw is `draw` (a multiple of 2^-31 below 1).
inline u32 lcg_prev(u32 seed) {
  u32 inv = 0x19fb4787u;
  for (int i = 0; i < 5; ++i) inv *= 2u - 0x19fb4787u * inv;
  return (seed - 0x37ed14ffu) * inv;
}
// The seed whose draw number `n` (from 0) is `draw`.
inline u32 seed_giving(double draw, int n = 0) {
  u32 s = lcg_prev(u32(draw * 2147483648.0));
  for (int i = 0; i < n; ++i) s = lcg_prev(s);
  return s;
}

template <typename Base>
class SoundFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    plant_sound_data();
    sound_manager_init(this->ctx, M);
    mem_store32(M + SM_NEXT_SERIAL, 1);
    mem_store32(SIL_SAMPLE_FREE, 0x1e0000);
    mem_store32(SIL_SAMPLE_NEXT, 0x10000);
    mem_store32(SIL_OUTPUT_MODE, 2);
    if (mem_load32(BATCH_PTR) == 0) mem_store32(BATCH_PTR, BATCH0);
  }

  void plant_sound_data() {
    // Pan table entry d: {(1000 + d) / 4096, (2000 + d) / 4096}.
    for (u32 d = 0; d < 360; ++d) {
      mem_storef(SOUND_PAN_TABLE + 8 * d, f32(1000 + d) / 4096.0f);
      mem_storef(SOUND_PAN_TABLE + 8 * d + 4, f32(2000 + d) / 4096.0f);
    }
    this->put_words(SOUND_CREATE_BLOCKS, {0x269838, 0x269850, 0x269870, 0x269980, 0x269ac0,
                                          0x269d2c, 0x269d4c, 0x269dec, 0x269fd8});
    this->put_words(SOUND_VOICE_BLOCKS, {0x26a31c, 0x26a1fc, 0x26a288, 0x26a288, 0x26a288,
                                         0x26a248, 0x26a31c, 0x26a31c, 0x26a31c});
    this->put_words(SOUND_BANK_STATES, {0x264b3c, 0x264b3c, 0x264a4c, 0x264a78, 0x264ab4,
                                        0x264b3c, 0x264b3c, 0x264b3c});
    this->put_string(SOUND_TAG_A, "KvSb");
    this->put_string(SOUND_TAG_B, "ank!");
    this->put_string(SOUND_MODULE_NAME, "KvAudio");
    this->put_string(SOUND_INIT_TEXT, "game sounds");
    this->put_string(SOUND_LOCALE_ROOT, "R/");
    this->put_string(SOUND_LOCALE_SEPARATOR, "~/");
    this->put_string(SOUND_FMT_HANDSHAKE, "audio %d got %d\n");
    this->put_string(SOUND_FMT_MODULE_WORD, "audio word %x\n");
    this->put_string(SOUND_FMT_FREE_BYTES, "audio free %d\n");
    this->put_string(SOUND_FMT_INIT, "sound init\n");
    this->put_string(SOUND_FMT_INIT_DONE, "sound ready\n");
    this->put_string(SOUND_FMT_BANK_FAILED, "bank %s failed\n");
    this->put_string(SOUND_FMT_CHANNEL_VOLUME, "channel volume ignored\n");
    this->put_string(SOUND_FMT_TRACK_NAME, "TRK%02d");
    // Channel blocks by state: 2 switch, 7 pre-open, 9 wait for the fade, 10 play, 12 restart,
    // 13 start; the rest nothing.
    for (u32 st = 0; st < SCH_STATE_COUNT; ++st) mem_store32(SOUND_CHANNEL_STEP_BLOCKS + 4 * st, 0x268b20);
    const std::pair<u32, u32> blocks[] = {{2, 0x2687e8}, {7, 0x268ab0}, {9, 0x268728},
                                          {10, 0x2688c8}, {12, 0x268858}, {13, 0x268778}};
    for (auto [st, block] : blocks) mem_store32(SOUND_CHANNEL_STEP_BLOCKS + 4 * st, block);
  }

  // A locale folder for segment names ("" for none).
  void set_locale(const std::string& text) {
    this->put_string(LOCALE_TEXT, text);
    mem_store32(MODE_TABLE + 8, LOCALE_TEXT);
  }

  // ---- banks and events ----
  // A registered bank in state 7 whose image holds `events` (at image + 0x100); returns the
  // image. Sub-records go where `data` hands them out (image + 0x2000 on).
  u32 ready_bank(u32 id, const std::vector<EventDesc>& events) {
    EXPECT_EQ(sound_bank_register(this->ctx, id, 0), 1u);
    const u32 bank = sound_bank_find(this->ctx, M, id);
    const u32 image = mem_load32(bank + SBK_IMAGE);
    mem_store32(bank + SBK_STATE, SBK_READY);
    mem_store32(image + SBI_EVENT_COUNT, u32(events.size()));
    mem_store32(image + SBI_EVENTS, image + 0x100);
    for (size_t i = 0; i < events.size(); ++i) put_event(image + 0x100 + SE_BYTES * u32(i), events[i]);
    data_next = image + 0x2000;
    return image;
  }
  u32 event_at(u32 image, u32 i) { return image + 0x100 + SE_BYTES * i; }
  void put_event(u32 e, const EventDesc& d) {
    for (u32 k = 0; k < SE_BYTES; k += 4) mem_store32(e + k, 0);
    mem_store32(e + SE_ID, d.id);
    mem_store32(e + SE_CATEGORY, d.category);
    mem_store8(e + SE_KIND, d.kind);
    mem_store8(e + SE_FLAGS, d.flags);
    mem_store32(e + SE_KIND_WORD, d.kind_word);
    mem_storef(e + SE_RETRIGGER_MS, d.retrigger_ms);
    mem_storef(e + SE_RETRIGGER_RADIUS, d.retrigger_radius);
    mem_store32(e + SE_PRIORITY, d.priority);
    mem_storef(e + SE_NEAR, d.near);
    mem_storef(e + SE_FADE_DIST, d.fade);
    mem_storef(e + SE_VOLUME_LO, d.volume_lo);
    mem_storef(e + SE_VOLUME_HI, d.volume_hi);
    mem_storef(e + SE_PITCH_LO, d.pitch_lo);
    mem_storef(e + SE_PITCH_HI, d.pitch_hi);
    mem_storef(e + SE_ANGLE_LO, d.angle_lo);
    mem_storef(e + SE_ANGLE_HI, d.angle_hi);
    mem_store32(e + SE_DELAY_LO, u32(d.delay_lo));
    mem_store32(e + SE_DELAY_HI, u32(d.delay_hi));
  }
  // `words` at the next free place of the bank's data; returns its address.
  u32 data(std::initializer_list<u32> words) {
    const u32 at = data_next;
    this->put_words(at, words);
    data_next += (u32(words.size()) * 4 + 15) & ~15u;
    return at;
  }
  // A sample descriptor {duration, rate, channels, size, address}.
  u32 sample(u32 rate, u32 duration = 1000) { return data({duration, rate, 1, 0x800, 0x20000}); }
  // A choice list of {type, weight, value} entries.
  u32 choice(u32 mode, std::initializer_list<std::array<u32, 3>> entries, u32 next = 0) {
    const u32 list = data({mode, u32(entries.size()), 0, next, 0, 0, 0});
    const u32 first = data_next;
    for (const auto& e : entries) this->put_words(data_next, {e[0], e[1], e[2]}), data_next += 12;
    data_next = (data_next + 15) & ~15u;
    mem_store32(list + CL_ENTRIES, entries.size() != 0 ? first : 0);
    return list;
  }

  // A request for (bank, event) with both dB values and, when `at` is given, a position.
  u32 request(u32 bank, u32 event, f32 left = 0, f32 right = 0, const test::Vec4* at = nullptr,
              u32 where = REQ) {
    for (u32 k = 0; k < SR_BYTES; k += 4) mem_store32(where + k, 0);
    mem_store32(where + SR_BANK, bank);
    mem_store32(where + SR_EVENT, event);
    mem_storef(where + SR_VOLUME_L, left);
    mem_storef(where + SR_VOLUME_R, right);
    if (at != nullptr) {
      this->put_vec4(where + SR_POSITION, *at);
      mem_store8(where + SR_POSITIONAL, 1);
    }
    return where;
  }

  // ---- the command batch ----
  u32 batch() { return mem_load32(BATCH_PTR) + 0x8080 * mem_load32(BATCH_INDEX); }
  // Body of record i of the batch being filled.
  u32 body(u32 i) { return batch() + 4 + 64 * i + 8; }
  void clear_cmds() { mem_store32(batch(), 0); }
  std::vector<Cmd> cmds() {
    std::vector<Cmd> out;
    const u32 n = mem_load32(batch());
    for (u32 i = 0; i < n; ++i) {
      const u32 b = body(i);
      out.push_back({mem_load32(b), mem_load32(b + 4), mem_load32(b + 8), mem_load32(b + 12),
                     mem_load32(b + 16)});
    }
    return out;
  }
  std::vector<u32> subs() {
    std::vector<u32> out;
    for (const Cmd& k : cmds()) out.push_back(k.sub);
    return out;
  }

  // A recorder for the game's end callback (game data: the manager's record names it), each
  // call noted in `calls`.
  void stand_in_frame_routines() {
    this->on_call(END_CALLBACK, [this](GuestContext& c) {
      calls.push_back("end:" + std::to_string(reg_u32(c, R_A0)));
    });
    mem_store32(M + SM_END_CALLBACK, END_CALLBACK);
  }

  // ---- music track data ----
  // A play command of stream number `number`: base level, fade-in {dB, ms, at}, fade-out
  // {dB, ms, at} and the pre-open lead.
  struct Play {
    s32 number;
    f32 level = 0, in_db = 0, in_ms = 0;
    s32 in_at = 0;
    f32 out_db = -96, out_ms = 0;
    s32 out_at = 60000, lead = 0;
  };
  u32 play_command(u32 at, const Play& p) {
    this->put_words(at, {u32(TCMD_PLAY), u32(p.number)});
    mem_storef(at + TCMD_LEVEL, p.level);
    mem_storef(at + 12, p.in_db), mem_storef(at + 16, p.in_ms), mem_store32(at + 20, u32(p.in_at));
    mem_storef(at + 24, p.out_db), mem_storef(at + 28, p.out_ms);
    mem_store32(at + 32, u32(p.out_at)), mem_store32(at + TCMD_LEAD, u32(p.lead));
    return at;
  }
  u32 jump_command(u32 at, u32 table) {
    this->put_words(at, {u32(TCMD_JUMP), table});
    return at;
  }
  // A command list {id, count, commands...} at `at`.
  u32 command_list(u32 at, u32 id, std::initializer_list<u32> commands) {
    this->put_words(at, {id, u32(commands.size())});
    this->put_words(at + TLIST_COMMANDS, commands);
    return at;
  }
  // A track table of `lists` at `at`.
  u32 track_table(u32 at, std::initializer_list<u32> lists) {
    this->put_words(at, {0, u32(lists.size())});
    this->put_words(at + TTAB_ENTRIES, lists);
    return at;
  }
  // An object whose track set (at `at` + 0x40) holds `tables`; returns the object.
  u32 track_object(u32 at, std::initializer_list<u32> tables) {
    mem_store32(at + TRACK_OBJECT_SET, at + 0x40);
    mem_store32(at + 0x40 + TSET_COUNT, u32(tables.size()));
    this->put_words(at + 0x40 + TSET_TABLES, tables);
    return at;
  }

  // ---- the levels a request builder leaves ----
  // The `bytes` below the stack pointer hold -20 dB words, as a frame that held something else
  // leaves them: a request built there whose levels are not written plays at -20 dB.
  void dirty_stack(u32 bytes = 0x4000) {
    const u32 sp = reg_u32(this->ctx, R_SP);
    for (u32 k = 4; k <= bytes; k += 4) mem_storef(sp - k, -20.0f);
  }
  // The newest instance plays at the neutral levels, 0 dB on both sides (an event that is not
  // positional takes them from its request), and the volume commands the manager sent for its
  // voice carry the level of 0 dB.
  void expect_neutral_levels() {
    ASSERT_NE(active_instances(), 0u);
    const u32 r = sound_instance_at(M, active_instances() - 1);
    EXPECT_EQ(mem_loadf(r + SI_VOLUME_L), 0.0f);
    EXPECT_EQ(mem_loadf(r + SI_VOLUME_R), 0.0f);
    const u16 level = u16(fpu_cvt_w(sound_db_to_level(this->ctx, 0.0f)));
    u32 sent = 0;
    for (const Cmd& k : cmds())
      if (k.sub == SND_VOLUME && k.handle == mem_load32(r + SI_VOICE) && k.serial == mem_load32(r + SI_SERIAL)) {
        ++sent;
        EXPECT_EQ(k.lo(), level);
        EXPECT_EQ(k.hi(), level);
      }
    EXPECT_NE(sent, 0u) << "no volume command for the voice";
  }

  u32 active_instances() { return mem_load32(M + SM_INST_ACTIVE); }
  // The bank and event id of each active instance, oldest first.
  std::vector<std::pair<u32, u32>> playing() {
    std::vector<std::pair<u32, u32>> out;
    for (u32 i = 0; i < active_instances() && i < SOUND_INSTANCE_COUNT; ++i) {
      const u32 r = sound_instance_at(M, i);
      out.push_back({mem_load32(mem_load32(r + SI_BANK) + SBK_ID),
                     mem_load32(mem_load32(r + SI_EVENT) + SE_ID)});
    }
    return out;
  }
  // Sub-command and serial of each record posted, as "sub:serial".
  std::vector<std::string> posted_cues() {
    std::vector<std::string> out;
    for (const Cmd& k : cmds()) out.push_back(std::to_string(k.sub) + ":" + std::to_string(k.serial));
    return out;
  }
  u32 flags(u32 inst) { return mem_load8(inst + SI_FLAGS); }
  u32 flags2(u32 inst) { return mem_load8(inst + SI_FLAGS2); }

  u32 data_next = 0;
  std::vector<std::string> calls;
};

using SoundTest = SoundFixture<test::GuestTest>;

}  // namespace sound_test
