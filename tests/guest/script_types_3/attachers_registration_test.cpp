// Every guest entry of the attacher classes is in the function table and does its own work when
// reached through ps2_call.
#include <functional>

#include "guest/startup/startup.h"
#include "tests/guest/script_types_3/attachers_fixture.h"

namespace attachers_test {
namespace {

// Adds nothing to the fixture, so the test starts from the scene SetUp leaves: class tables
// written, sound banks ready, a large object at the origin as the target. It builds attachers in
// the one block at SLOT, calls their entries by address and judges each by the memory, messages,
// sounds or launches it leaves.
class AttachersRegistration : public AttachersTest {};

TEST_F(AttachersRegistration, EveryEntryIsReachedThroughPs2Call) {
  // `run` makes the call and `check` looks at the result afterwards. Entries whose result is a
  // return value, such as the kind getters, have an empty `run` and make the call inside `check`.
  // `address` serves only to name the entry when it fails.
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  constexpr u32 NODE = 0x7f8000, PART = 0x7f8100, MSG = 0x7f8200;
  // One record serves all eight classes, since each is built with kind 5. Bank 2 with start event
  // 3 is a pair SetUp made ready, which lets the entries below count a started sound.
  kind_record(5, {{ATKR_COUNT, 1}, {ATKR_KOBJ, 77}, {ATKR_STRIKE, 300}, {ATKR_BANK, 2}, {ATKR_START_EVENT, 3},
                  {ATKR_ANGLE, f32_bits(360.0f)}, {ATKR_RADIUS, f32_bits(10.0f)}, {ATKR_HEIGHT, f32_bits(10.0f)}});
  // KindObject 77 carries the same strike id 300 as the kind record's own strike field, so both
  // lead to the one strike record planted next.
  kobj_record(77, 300);
  // Keeps the record's guest address, not its id: the checks compare it with word 10 of the
  // message and with AURA_STRIKE, which shows that id 300 was really looked up.
  const u32 strike = strike_record(300, 1, 2);
  // One unit from the target, well inside the record's radius and height of 10. The mask sets the
  // low sixteen bits, where the fixture's default sets only bit 2.
  const u32 hit = object(1, {1, 0, 0, 1}, 0xffff);
  put_u32(0x3997d0, 0x7f0000);  // the view of the rain: an empty volume, everything out of view
  // Handle 44 stands for a playing effect. Clean-up entries plant 44 in an attacher's handle field
  // and then look for the stop flag on `x`. As they share `x`, those after the first clear the
  // flag beforehand.
  const u32 x = effect(44, true);
  // Each case builds its class in SLOT first with kind 5.
  auto built = [&](u32 ctor) { return call<u32>(ctor, SLOT, 5); };
  // Plants a value unlike the kind 5 used elsewhere, so the getter must read exactly offset `at`.
  // This overwrites the word in SLOT, so an attacher has to be built again before its kind is
  // used.
  auto kind_word = [&](u32 at, u32 getter) {
    put_u32(SLOT + at, 0x5a5a);
    return call<u32>(getter, SLOT) == 0x5a5a;
  };
  // The order matters: entries work on what earlier ones left in guest memory. For example,
  // 0x19a200 stores 2.5 in the node and 0x19a1f0 reads it back, and 0x197cb0 advances the volley
  // that 0x1978d0 set up. Move a set-up, update and clean-up group as a whole.
  const std::vector<Entry> entries = {
      // The node's operations.
      {0x19a190, [&] { call(0x19a190, NODE, SLOT); }, [&] { return get_u32(NODE + ATCN_ATTACHER) == SLOT; }},
      {0x19a1c0, [&] {
         // Fills the word for kind 5, at 0x36fb70 + 20 = 0x36fb84, before the node's call with 5
         // that must leave an AUA_VTABLE attacher in SLOT.
         put_u32(0x36fb70 + 4 * 5, 0x19aa0c);
         call(0x19a1c0, NODE, 5u);
       },
       [&] { return get_u32(NODE + ATCN_ATTACHER) == SLOT && get_u32(SLOT) == AUA_VTABLE; }},
      {0x19a200, [&] { call(0x19a200, NODE, 2.5f); }, [&] { return get_f32(NODE + ATCN_STAMP) == 2.5f; }},
      {0x19a1f0, [&] {}, [&] { return call<f32>(0x19a1f0, NODE) == 2.5f; }},
      // Constructors.
      {0x197840, [&] { built(0x197840); }, [&] { return get_u32(SLOT) == TVA_VTABLE && get_u32(SLOT + TVA_KIND) == 5; }},
      {0x197d50, [&] { built(0x197d50); }, [&] { return get_u32(SLOT) == ASA_VTABLE && get_u32(SLOT + STRK_KIND) == 5; }},
      {0x198450, [&] { built(0x198450); }, [&] { return get_u32(SLOT) == CSA_VTABLE && get_u32(SLOT + STRK_KIND) == 5; }},
      {0x199220, [&] { built(0x199220); }, [&] { return get_u32(SLOT) == FVA_VTABLE && get_u32(SLOT + FAN_KIND) == 5; }},
      {0x199390, [&] { built(0x199390); }, [&] { return get_u32(SLOT) == FVT_VTABLE && get_u32(SLOT + FAN_KIND) == 5; }},
      {0x199520, [&] { built(0x199520); }, [&] { return get_u32(SLOT) == RNA_VTABLE && get_u32(SLOT + RAIN_KIND) == 5; }},
      {0x1999e0, [&] { built(0x1999e0); }, [&] { return get_u32(SLOT) == PSA_VTABLE && get_u32(SLOT + PAIR_KIND) == 5; }},
      {0x199e80, [&] { built(0x199e80); }, [&] { return get_u32(SLOT) == AUA_VTABLE && get_u32(SLOT + AURA_KIND) == 5; }},
      // Kind getters.
      {0x197c30, [&] {}, [&] { return kind_word(80, 0x197c30); }},
      {0x199c10, [&] {}, [&] { return kind_word(80, 0x199c10); }},
      {0x2d3ab0, [&] {}, [&] { return kind_word(80, 0x2d3ab0); }},
      {0x1980f0, [&] {}, [&] { return kind_word(28, 0x1980f0); }},
      {0x198cf0, [&] {}, [&] { return kind_word(28, 0x198cf0); }},
      {0x19a160, [&] {}, [&] { return kind_word(16, 0x19a160); }},
      // Targeted volley.
      {0x1978d0, [&] { built(0x197840); call(0x1978d0, SLOT, TARGET, POS, ROT); },
       [&] { return get_u32(SLOT + TVA_OBJECTS) == hit && spawns.size() == 1; }},
      {0x197cb0, [&] { call(0x197cb0, SLOT, 6.0f); }, [&] { return get_u8(SLOT + ATC_DONE) == 1; }},
      {0x197d20, [&] { call(0x197d20, SLOT, hit); }, [&] { return get_u32(SLOT + TVA_OBJECTS) == 0; }},
      {0x197c40, [&] { put_u32(SLOT + TVA_HANDLES, 44); call(0x197c40, SLOT); },
       [&] { return get_u32(SLOT + TVA_HANDLES) == 0 && get_u8(x + EOBJ_GROUP + FI_STOP) == 1; }},
      // Anchor and chain strikes.
      {0x197da0, [&] { answers[{TARGET, ATC_OBJ_SLOT_ANCHOR}] = hit; built(0x197d50); call(0x197da0, SLOT, TARGET, POS); },
       [&] { return received_by(hit).size() == 1 && received_by(hit)[0].words[10] == strike; }},
      {0x198150, [&] { call(0x198150, SLOT, 2.0f); }, [&] { return get_u8(SLOT + ATC_DONE) == 1; }},
      {0x198430, [&] { call(0x198430, SLOT, hit); }, [&] { return get_u32(SLOT + STRK_ANCHOR) == 0; }},
      {0x198100, [&] { put_u8(x + EOBJ_GROUP + FI_STOP, 0); put_u32(SLOT + STRK_HANDLE2, 44); call(0x198100, SLOT); },
       [&] { return get_u8(x + EOBJ_GROUP + FI_STOP) == 1; }},
      {0x1984a0, [&] { answers[{TARGET, ATC_OBJ_SLOT_ANCHOR}] = hit; built(0x198450); call(0x1984a0, SLOT, TARGET, POS); },
       [&] { return received_by(hit).size() == 1 && get_u32(SLOT + STRK_CHAIN_LIMIT) == 1; }},
      {0x198da0, [&] { call(0x198da0, SLOT, 2.0f); }, [&] { return get_u8(SLOT + ATC_DONE) == 1; }},
      {0x199190, [&] { put_words(CHAIN_TABLE, {hit, 0}); call(0x199190, SLOT, hit); }, [&] { return get_u32(CHAIN_TABLE) == 0; }},
      {0x198d00, [&] {
         // The entry for 0x198100 left this flag at 1; without the reset the check would pass even
         // if the call did nothing.
         put_u8(x + EOBJ_GROUP + FI_STOP, 0);
         // The pair holds the struck object and the effect object's address itself, not handle 44.
         // The first word has to be written again because the entry before this one ends with it
         // at 0.
         put_words(CHAIN_TABLE, {hit, x});
         put_u32(CHAIN_COUNT, 1);
         // With these handle words at 0, the stop seen on `x` comes from the chain pair.
         put_words(SLOT + STRK_HANDLE1, {0, 0, 0});
         call(0x198d00, SLOT);
       },
       [&] { return get_u8(x + EOBJ_GROUP + FI_STOP) == 1; }},
      // Fan volleys.
      {0x199270, [&] { built(0x199220); call(0x199270, SLOT, TARGET, POS, ROT); }, [&] { return sounds.size() == 1 && spawns.size() == 0; }},
      {0x1993e0, [&] { built(0x199390); call(0x1993e0, SLOT, TARGET, POS, ROT); }, [&] { return sounds.size() == 1; }},
      {0x199350, [&] { call(0x199350, SLOT, 0.0f); }, [&] { return get_u8(SLOT + ATC_DONE) == 1; }},
      {0x1994c0, [&] { put_u8(SLOT + ATC_DONE, 0); call(0x1994c0, SLOT, 0.0f); }, [&] { return get_u8(SLOT + ATC_DONE) == 1; }},
      // Rain.
      {0x199570, [&] { built(0x199520); call(0x199570, SLOT, TARGET, POS); },
       [&] { return get_u32(SLOT + RAIN_LEFT) == 1 && sounds.size() == 1; }},
      {0x1997b0, [&] { call(0x1997b0, SLOT, 0.5f); }, [&] { return spawns.size() == 1 && get_u32(SLOT + RAIN_LEFT) == 0; }},
      {0x1999b0, [&] { put_u32(SLOT + RAIN_ANCHOR, hit); call(0x1999b0, SLOT, hit); }, [&] { return get_u32(SLOT + RAIN_ANCHOR) == 0; }},
      {0x199770, [&] { put_u32(SLOT + RAIN_ANCHOR, hit); call(0x199770, SLOT); }, [&] { return get_u32(SLOT + RAIN_ANCHOR) == 0; }},
      // Pair status.
      {0x199a70, [&] {
         // The object goes into the first registry record and the key into the second, one
         // RSLOTREC_BYTES further on. Both must stand before the set-up call, whose check expects
         // `hit` as the first paired object with a factor of -0.5; the later clean-up entry
         // expects 0.0 again.
         put_u32(REGISTRY_SLOTS + RSLOTREC_OBJECT, hit);
         put_u32(REGISTRY_SLOTS + RSLOTREC_BYTES + RSLOTREC_KEY, 7);
         on_call(lobj_test::FN_PLACER + LO_HELPER_SLOT_VISIT, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
         built(0x1999e0);
         call(0x199a70, SLOT, TARGET, POS);
       },
       [&] { return get_u32(SLOT + PAIR_OBJECTS) == hit && get_f32(hit + ATC_OBJ_DAMAGE_FACTOR) == -0.5f; }},
      {0x199ce0, [&] { call(0x199ce0, SLOT, 8.0f); }, [&] { return get_u8(SLOT + ATC_DONE) == 1; }},
      {0x199e10, [&] { put_u8(hit + ATC_OBJ_FLAGS492, 0x30); call(0x199e10, SLOT, hit); },
       [&] { return get_u32(SLOT + PAIR_OBJECTS) == 0 && get_u8(hit + ATC_OBJ_FLAGS492) == 0; }},
      {0x199c20, [&] { put_u32(SLOT + PAIR_OBJECTS, hit); call(0x199c20, SLOT); },
       [&] { return get_u32(SLOT + PAIR_OBJECTS) == 0 && get_f32(hit + ATC_OBJ_DAMAGE_FACTOR) == 0.0f; }},
      // Aura.
      {0x199ed0, [&] { built(0x199e80); call(0x199ed0, SLOT, TARGET, POS, ROT, 3u); }, [&] { return get_u32(SLOT + AURA_STRIKE) == strike; }},
      {0x19a000, [&] { put_vec4(TARGET + LO_POSITION, {0, 0, 0, 1}); received.clear(); call(0x19a000, SLOT, 0.0f); },
       [&] { return received_by(hit).size() == 1; }},
      {0x199fd0, [&] { put_u8(x + EOBJ_GROUP + FI_STOP, 0); put_u32(SLOT + AURA_HANDLE, 44); call(0x199fd0, SLOT); },
       [&] { return get_u8(x + EOBJ_GROUP + FI_STOP) == 1; }},
      // The part objects hand operation +32 to their owner with the same message.
      {0x1977d0, [&] { put_u32(PART + ST35P_OWNER, hit); received.clear(); call(0x1977d0, PART, MSG); },
       [&] { return received.size() == 1 && received[0].object == hit; }},
  };
  // Only the recordings are emptied between entries, so a count such as one sound or one launch
  // belongs to the current entry. Guest memory, bodies and planted answers carry over. Clearing
  // the sounds frees none: with 3 live, counting restarts at 3, and one more gives 4 - 3 = 1.
  for (const Entry& e : entries) {
    sounds.clear();
    spawns.clear();
    received.clear();
    e.run();
    // A failure does not stop the loop, but later entries may then fail only because they build on
    // this one, so look at the first reported address first.
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
  // The operations that do nothing leave the attacher as it was.
  built(0x197840);
  // Copies the 128 bytes of the freshly built attacher as 32 words, the reference for all the
  // calls below.
  const std::vector<u32> before = [&] {
    std::vector<u32> v;
    for (u32 k = 0; k < 128; k += 4) v.push_back(get_u32(SLOT + k));
    return v;
  }();
  // 0x19a8f0 and 0x19a910 each stand in two of the class tables; one call covers both uses.
  for (u32 a : {0x197d10u, 0x199340u, 0x199380u, 0x1994b0u, 0x1994f0u, 0x1999a0u, 0x199e00u, 0x19a170u,
                0x19a180u, 0x19a8f0u, 0x19a900u, 0x19a910u}) {
    // A call that changes nothing cannot prove by its effect that it was reached, so presence in
    // the function table is checked separately, and the test ends here if the entry is absent.
    ASSERT_TRUE(guest_function_exists(a)) << std::hex << a;
    call(a, SLOT, hit);
    // `k` counts bytes and `before` counts words: offset 80, the kind in this class, is compared
    // with before[20], which holds 5.
    for (u32 k = 0; k < 128; k += 4) EXPECT_EQ(get_u32(SLOT + k), before[k / 4]) << std::hex << a;
  }
}

}  // namespace
}  // namespace attachers_test
