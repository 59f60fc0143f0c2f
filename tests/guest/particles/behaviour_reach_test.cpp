// What each behaviour reads of its record is what the effect data's check holds the record to
// (particle_behaviour_reach): every behaviour of the table run on a record whose last byte is
// the last of guest RAM, over an emitter and particles of its kind, reads nothing past it; and
// with the record 4 bytes shorter it reads past RAM, so the check asks no byte more than it
// reads. The directed drifts read the emitter's first record as far as its angle range.
#include <string>
#include <vector>

#include "guest/particles/behaviours.h"
#include "tests/guest/particles/behaviours_fixture.h"

namespace pt_test {
namespace behaviour_reach_test {

using namespace guest;

constexpr u32 LOOKUP = 0x1fdad0;
constexpr f32 DT = 0.1f;
constexpr u16 DRIFTS[] = {2013, 2014, 2015};

class BehaviourReach : public Behaviours {
 public:
  // The behaviours of the table, by id.
  std::vector<u16> ids() {
    std::vector<u16> out;
    for (u32 id = 1000; id <= 3010; ++id)
      if (call<u32>(LOOKUP, id) != 0) out.push_back(u16(id));
    return out;
  }
  // A record of `bytes` ending at the end of guest RAM: its id, then parameters that take every
  // path (floats of 0.5, the counts its behaviour reads as integers 2).
  u32 record_at_end(u16 id, u32 bytes) {
    const u32 rec = RAM_SIZE - bytes;
    for (u32 k = 0; k < bytes; k += 4) put_f32(rec + k, 0.5f);
    put_u16(rec + BR_ID, id);
    put_u16(rec + BR_ID2, 0);
    for (auto [which, at] : {std::pair<u16, u32>{1003, 56}, {1005, 80}, {1012, 80}, {1013, 80}})
      if (id == which && at + 4 <= bytes) put_u32(rec + at, 2);
    return rec;
  }
  // Two live particles of `kind` on the emitter's list, at `age` of a life of 1, each with the
  // chain, trail or node list its kind carries.
  void live_particles(u8 k, f32 age) {
    kind(k);
    for (u32 i = 0; i < 2; ++i) {
      const u32 p = k == PK_MODEL ? model_particle(i) : particle(i);
      put_vec4(p + PT_POSITION, {1, 2, 3, 0});
      put_vec4(p + PT_VELOCITY, {0.5f, 0.5f, 0.5f, 0});
      put_f32(p + PT_SIZE, 1.0f);
      life(p, age, 1.0f);
      put_f32(p + PT_LAYOUT_TIME, 1.0f);
      put_u32(p + PT_NEXT, get_u32(EMITTER + EM_HEAD));
      put_u32(EMITTER + EM_HEAD, p);
      if (k == PK_CHAIN || k == PK_CHAIN_B) {
        const u32 a = node(2 * i), b = node(2 * i + 1);
        put_u32(a + PN_PREV, 0);
        put_u32(a + PN_NEXT, b);
        put_u32(b + PN_PREV, a);
        put_u32(b + PN_NEXT, 0);
        put_u32(p + PT_CHAIN_FIRST, a);
        put_u32(p + PT_CHAIN_LAST, b);
        put_u32(p + PT_CHAIN_COUNT, 2);
      } else if (k == PK_NODES) {
        const u32 a = particle(10 + 2 * i), b = particle(11 + 2 * i);
        put_u32(a + PT_NEXT, b);
        put_u32(b + PT_NEXT, 0);
        put_f32(a + SN_TIMER, 1.0f);
        put_f32(b + SN_TIMER, 1.0f);
        put_u32(p + PT_CHAIN_FIRST, a);
        put_u32(p + PT_NODE_COUNT, 2);
      }
    }
    put_u16(EMITTER + EM_LIVE, 2);
  }
  // The particle kind a behaviour acts on (0 for those that look at none).
  static u8 kind_of(u16 id) {
    switch (id) {
      case 2004: case 2013: return PK_CHAIN;
      case 2005: return PK_MODEL;
      case 2006: return PK_CHAIN_B;
      case 2007: return PK_QUAD;
      case 1013: case 2015: return PK_NODES;
      default: return 0;
    }
  }
  static bool is_drift(u16 id) {
    for (u16 d : DRIFTS)
      if (d == id) return true;
    return false;
  }
  // Runs behaviour `id` once over a record of `bytes` at the end of RAM (for a drift, over a
  // first record of `bytes` there instead, its own record of its reach elsewhere): the I/O
  // accesses the run made (none in guest RAM is one).
  u64 reads_past_ram(u16 id, u32 bytes) {
    TearDown();
    SetUp();
    running(30, 8);
    // The segment spawner's rate follows the emitter's travel; the spinning curves read their
    // decay past the end of the rate's change (+88, 0.5 of the life).
    emitter_at({1, 0, 0, 1}, {0, 0, 0, 1});
    live_particles(kind_of(id), id == 2019 ? 0.9f : 0.5f);
    u32 rec = REC;
    if (is_drift(id)) {
      put_u32(EMITTER + EM_SPAWNER, record_at_end(1000, bytes));
      put_u16(REC + BR_ID, id);
      for (u32 k = BR_PARAMS; k < particle_behaviour_reach(id); k += 4) put_f32(REC + k, 0.5f);
    } else {
      rec = record_at_end(id, bytes);
    }
    const u64 before = io_unclaimed.loads.load() + io_unclaimed.stores.load();
    const u32 fn = call<u32>(LOOKUP, id);
    if (id >= 3000)
      call<u32>(fn, EMITTER, rec, get_u32(EMITTER + EM_HEAD));
    else
      call<u32>(fn, EMITTER, rec, DT);
    return io_unclaimed.loads.load() + io_unclaimed.stores.load() - before;
  }
};

TEST_F(BehaviourReach, EachBehaviourReadsItsRecordToItsReachAndNoFurther) {
  const std::vector<u16> all = ids();
  ASSERT_EQ(all.size(), 37u);
  for (u16 id : all) {
    SCOPED_TRACE("behaviour " + std::to_string(id));
    const u32 reach = is_drift(id) ? 80 : particle_behaviour_reach(id);
    EXPECT_EQ(reads_past_ram(id, reach), 0u) << "reads past its reach of " << reach;
    if (reach > BR_PARAMS) {
      EXPECT_GT(reads_past_ram(id, reach - 4), 0u) << "reads all " << reach;
    }
  }
}

}  // namespace behaviour_reach_test
}  // namespace pt_test
