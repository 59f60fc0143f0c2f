// Set-up of the sound-cue module's tests: the data tables' fixture (texts, heap, image builder)
// with the sound manager running and bank 99 ready, the module's texts and column names, cue
// definitions loaded through the real loader, speakers (large objects with a definition record,
// side and character) and their collision bodies in the body pool for the ally search.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/small_systems/cue_module.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/tables/tables_fixture.h"

namespace cue_test {

using namespace guest;
using tables_test::ImageBuilder;

constexpr u32 LARGE_CLASS = 0x36e900, OTHER_CLASS = 0x36e980;
constexpr u32 SPEAKERS = 0x700000, SPEAKER_BYTES = 0x1000, BODIES = 0x740000;
constexpr u32 LINE_COLUMN_NAMES = 0x364900;
constexpr u32 POSITIONAL_EVENT = 40;

// One cue definition row; columns left at their defaults are not written.
struct CueRow {
  s32 id;
  std::map<u32, std::string> lines = {};  // character -> line-list text
  s32 limit = 0, chance = 100;
  f32 interval = 0.0f, ally_radius = 20.0f;
  s32 redirect = -1;
  bool needs_ally = false;
  f32 follow_radius = 20.0f;
  s32 follow = -1, linked = -1;
  bool follow_always = false;
  f32 quiet = 0.0f;
};

class CueTest : public sound_test::SoundFixture<tables_test::TablesTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    put_string(CUE_FMT_LOAD, "cues\n");
    put_string(CUE_FMT_ROWS, "cues %d\n");
    put_string(CUE_LINE_SEPARATORS, " ,");
    for (u32 k = 0; k < CUE_CHARACTERS; ++k) put_u32(CUE_LINE_COLUMNS + 4 * k, LINE_COLUMN_NAMES + 8 * k);
    put_u32(LARGE_CLASS, 0);
    put_u32(LARGE_CLASS + 4, 0);
    put_u32(OTHER_CLASS + 4, 0);
    // Bank 99: events 0 to 9 and 20 (5 missing), one positional event.
    std::vector<sound_test::EventDesc> events;
    for (u32 id : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 20u})
      events.push_back({.id = id, .kind = sound_test::K_PLAIN});
    events.push_back({.id = POSITIONAL_EVENT, .kind = sound_test::K_PLAIN,
                      .flags = SEF_POSITIONAL, .fade = 1000});
    ready_bank(u32(CUE_BANK), events);
    put_u32(BODY_POOL + BPOOL_FLAG_OR, 0xffffffff);
  }

  // Loads the definitions through the loader; its result.
  u32 load_cues(const std::vector<CueRow>& rows, bool all_columns = true) {
    ImageBuilder b;
    for (const CueRow& r : rows) {
      b.row().cellf(col(CUE_COL_ID), f32(r.id));
      if (all_columns) {
        b.cellf(col(CUE_COL_LIMIT), f32(r.limit)).cellf(col(CUE_COL_CHANCE), f32(r.chance));
        b.cellf(col(CUE_COL_INTERVAL), r.interval).cellf(col(CUE_COL_ALLY_RADIUS), r.ally_radius);
        b.cellf(col(CUE_COL_REDIRECT), f32(r.redirect));
        b.cell(col(CUE_COL_NEEDS_ALLY), r.needs_ally ? 1 : 0);
        b.cellf(col(CUE_COL_FOLLOW_RADIUS), r.follow_radius);
        b.cellf(col(CUE_COL_FOLLOW), f32(r.follow)).cellf(col(CUE_COL_LINKED), f32(r.linked));
        b.cell(col(CUE_COL_FOLLOW_ALWAYS), r.follow_always ? 1 : 0);
        b.cellf(col(CUE_COL_QUIET), r.quiet);
      }
      for (const auto& [k, text] : r.lines) {
        const u32 at = b.text(text);
        b.cell(col(LINE_COLUMN_NAMES + 8 * k), at);
      }
    }
    return call<u32>(CUE_DEFS_LOAD_ENTRY, plant(b));
  }

  // Definitions, records built, every cue enabled and the clock past the start gap.
  void start(const std::vector<CueRow>& rows) {
    ASSERT_EQ(load_cues(rows), 1u);
    cue_records_init(ctx);
    for (s32 i = 0; i < s32(CUEQ_CUES); ++i) put_u8(cue_record(i) + CREC_ENABLED, 1);
    cue_tick(ctx, 10.0f);
  }

  // Speaker i: an object of class `cls` at `at` whose definition record has this side and
  // character (character -2: no definition record).
  u32 speaker(u32 i, test::Vec4 at, u32 side, s32 character, u32 cls = LARGE_CLASS) {
    const u32 s = SPEAKERS + SPEAKER_BYTES * i;
    const u32 def = s + 0x800;
    put_u32(s + 8, cls);
    put_vec4(s + GOBJ_POSITION, at);
    put_u32(s + LO_DEFINITION, character == -2 ? 0 : def);
    put_u32(def + LODEF_SIDE, side);
    put_u32(def + CUE_SPEAKER_CHARACTER, u32(character));
    return s;
  }
  // The bodies of these owners in the pool's chain, centred on their positions.
  void bodies(const std::vector<u32>& owners) {
    put_u32(BODY_POOL + 12, owners.empty() ? 0 : BODIES);
    for (u32 i = 0; i < owners.size(); ++i) {
      const u32 b = BODIES + 0x180 * i;
      put_u32(b + 4, owners[i]);
      put_u32(b + 8, i + 1 < owners.size() ? b + 0x180 : 0);
      put_u32(b + CB_MASK, CUE_ALLY_MASK);
      put_vec4(b + CB_CENTRE, get_vec4(owners[i] + GOBJ_POSITION));
      put_f32(b + CB_EXTENT_H, 0.0f);
    }
  }
  // The next math_random_float draw.
  void next_draw(double draw) { put_u32(sound_test::RANDOM_SEED, sound_test::seed_giving(draw)); }

  struct Queued {
    u32 speaker;
    u8 alive;
    s32 bank, event, cue;
    bool operator==(const Queued&) const = default;
  };
  std::vector<Queued> queue() {
    std::vector<Queued> out;
    for (u32 i = 0; i < get_u32(CUEQ_COUNT); ++i) {
      const u32 e = CUEQ_QUEUE + CUEQ_ENTRY_BYTES * i;
      out.push_back({get_u32(e), get_u8(e + CUEQ_CHECK_ALIVE), s32(get_u32(e + CUEQ_BANK)),
                     s32(get_u32(e + CUEQ_EVENT)), s32(get_u32(e + CUEQ_CUE))});
    }
    return out;
  }
  u32 rec(s32 cue) { return cue_record(cue); }
  u8 counter(s32 cue, u32 character, u32 place) {
    return get_u8(rec(cue) + CREC_COUNTERS + CUE_MAX_LINES * character + place);
  }
  u8 plays(s32 cue, u32 character) { return get_u8(rec(cue) + CREC_PLAYS + character); }
  void clear_queue() { put_u32(CUEQ_COUNT, 0); }
};

}  // namespace cue_test
