// What the state classes of this group take from the runner, the object and the game's data is
// held to what it names: a state without its data object does nothing, an object whose name
// found no definition record reads its record's words as zeros, an index past its table names
// nothing, an object of another class is none and no word of 0 is followed. Address 0 up holds a
// pattern in these runs: a read there would give the routine a word of it, a write would change
// it (and the page's watch fails the test).
#include <functional>
#include <string>

#include "guest/large_object/large_object.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "runtime/host/diag.h"
#include "tests/guest/state_classes_1/edge_hang_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/held_cases.h"
#include "tests/support/null_page.h"

namespace ehang_test {
namespace held_words_test {

using Case = test::HeldCase;

constexpr u32 P_BYTES = 0xe0;  // the largest data object of the group (the edge hang's)
constexpr u32 P_PATTERN = 0xcdcdcdcd;
constexpr u32 PARTNER_RUNNER = 0x5ce000, PARTNER_STATE = 0x5ce100, PARTNER_DEF = 0x5ce180;
constexpr u32 COMPONENT = 0x5ce400, FLAG_ARRAY = 0x5ce500, TARGET = 0x5cf000;
constexpr u32 CLASS_OTHER = 0x5cf800;  // a class descriptor of no parent: not a large object
constexpr u32 SECOND_CLOCK = 0x399948;

class HeldWords : public EdgeHangTest {
 protected:
  // Runs each case after a fresh set-up and `prepare`, watching the page at address 0 (no load
  // or store there, no byte of it changed); the standard error of all of them.
  std::string each_case(const std::vector<Case>& cases, const std::function<void()>& prepare) {
    return test::run_held_cases(cases, [&] {
      SetUp();
      prepare();
    });
  }
  s32 op_call(u32 entry, f32 dt = 0.1f) { return call<s32>(entry, 0u, RUNNER, dt); }
  bool p_kept() {
    for (u32 w = 0; w < P_BYTES; w += 4)
      if (get_u32(P + w) != P_PATTERN) return false;
    return true;
  }
  // A segment held, hanging (no approach), the move still: the target rule runs.
  void hanging() {
    hold(seg(0, {0, 0, 10, 0}, {10, 0, 10, 0}));
    place({5, 0, 2.7f, 1});
    put_u32(P + PARAMS_FIRST, 166);
    put_f32(P + EHANG_MARGIN, 1.4f);
    put_f32(P + EHANG_SEG_LENGTH, 10.0f);
    put_u32(P + EHANG_SELECTOR, 0);
  }
};

// Every state operation of the group that reads its data object, on a runner whose current
// state has none (its entry 0, a position past the definition's states where a word would be
// taken for the data, or no definition): nothing is started, the would-be data object's bytes
// are untouched and nothing is read from address 0 up.
TEST_F(HeldWords, AStateWithoutItsDataObjectDoesNothing) {
  const std::pair<const char*, std::function<void()>> no_data[] = {
      {"entry 0", [&] { put_words(ENTRIES, {0, 0}); }},
      {"position past the states", [&] { put_u32(STATE + STATE_POSITION, 2); put_u32(ENTRIES + 8, P); }},
      {"no definition", [&] { put_u32(RUNNER + RUNNER_DEF, 0); }},
  };
  const std::vector<Case> ops = {
      {"input-level sequence", [&] {
         op_call(0x293d40);
         op_call(0x293e30);
         call<void>(0x294150, 0u, RUNNER, 0.9f);
         call<void>(0x2942c0, 0u, RUNNER, 0u, 0.1f);
       }},
      {"two-speed steering", [&] { op_call(0x2946a0); op_call(0x294720); }},
      {"named hand-off", [&] { op_call(0x294ba0); }},
      {"aim and turn", [&] {
         op_call(0x297730);
         op_call(0x297820);
         call<u32>(0x297c40, 0u, RUNNER, 0.9f);
         call<void>(0x297ee0, 0u, RUNNER, 0.0f, 1.0f, 0.9f, 0.1f);
         call<void>(0x297ff0, 0u, RUNNER, 341u, 1.0f);
         call<u32>(0x298100, 0u, RUNNER, 0.5f, 0.1f);
       }},
      {"two-goal approach", [&] { op_call(0x2983d0); op_call(0x298540); }},
      {"edge hang", [&] {
         op_call(0x294c40);
         op_call(0x2955b0);
         op_call(0x297100);
         call<void>(0x2973c0, 0u, RUNNER, 0x5cb000u);
       }},
      {"pair move and avoid turn", [&] {
         for (u32 e : {0x298740u, 0x298a70u, 0x298ce0u, 0x298e00u, 0x298fe0u}) op_call(e);
         call<void>(0x2992b0, 0u, RUNNER);
         call<void>(0x299420, 0u, RUNNER, 45.0f, 5.0f);
       }},
      {"sequence playing", [&] { for (u32 e : {0x29bb70u, 0x29bd90u, 0x29b250u}) op_call(e); }},
      {"counter tier", [&] { op_call(0x2a19a0); op_call(0x2a1ae0); }},
      {"buoyancy", [&] { for (u32 e : {0x2a1f90u, 0x2a2000u, 0x2a20a0u}) op_call(e, 10.0f); }},
      {"animation start, pin, linked sequence", [&] {
         for (u32 e : {0x2a37c0u, 0x2a3930u, 0x2a3b20u, 0x2997a0u}) op_call(e);
       }},
  };
  for (const auto& [variant, take_away] : no_data) {
    SCOPED_TRACE(variant);
    std::vector<Case> checked;
    for (const Case& k : ops)
      checked.push_back({k.what, [&, run = k.run] {
                           run();
                           EXPECT_TRUE(clips().empty());
                           EXPECT_TRUE(p_kept());
                         }});
    const std::string err = each_case(checked, [&] {
      for (u32 w = 0; w < P_BYTES; w += 4) put_u32(P + w, P_PATTERN);  // the data, were it taken
      take_away();
    });
    EXPECT_NE(err.find("its current state has no data object: the state does nothing"),
              std::string::npos)
        << err;
  }
}

// An object whose name found no definition record turns at no rate, counts no tier, probes and
// floats from its feet and has no zone radii: its record's words are zeros.
TEST_F(HeldWords, ADefinitionOfNoRecordReadsAsZeros) {
  const Obj t = large_object(1);
  const std::vector<Case> cases = {
      {"aim-and-turn heading", [&] {
         put_f32(o.o + LOBJ_HEADING, 0.25f);
         call<void>(0x297ee0, 0u, RUNNER, 1.0f, 0.0f, 0.9f, 0.5f);
         EXPECT_EQ(get_f32(P + ETURN_HEADING), 0.25f);  // no rate: the kept heading stays
       }},
      {"counter tier entry and turn", [&] {
         put_u32(o.o + LOBJ_COUNTER, 3);
         put_u32(P + CTIER_DEFAULT_SEQ, 40);
         put_u8(P + CTIER_MODE, 0);
         op_call(0x2a19a0);
         EXPECT_EQ(clips(), (std::vector<Clip>{{40, 0xffffffff, 1, 1.0f}}));  // no tier
         stub(op(LOBJ_OP_CURRENT_TARGET), t.o);
         set_model_position(t, {-20, 0, 0, 1});
         put_f32(o.o + LOBJ_HEADING, 0.25f);
         op_call(0x2a1ae0, 0.5f);
         EXPECT_EQ(get_f32(o.o + LOBJ_HEADING), 0.25f);
       }},
      {"buoyancy step", [&] { op_call(0x2a20a0, 0.1f); }},
      {"avoid-turn probe", [&] { call<void>(0x299420, 0u, RUNNER, 45.0f, 5.0f); }},
      {"zone flags", [&] {
         put_u32(o.o + LOBJ_CONTROLLER, COMPONENT);
         put_u32(COMPONENT + guest::state_classes_1::ST20C_FLAGS, FLAG_ARRAY);
         put_u32(FLAG_ARRAY, 64);
         put_u32(o.o + guest::state_classes_1::ST20_LOBJ_ZONE, t.o);
         op_call(0x2a2e20);
         EXPECT_EQ(get_u8(FLAG_ARRAY + 8 + 53), 0u);  // radii of 0: not near
         EXPECT_EQ(get_u8(FLAG_ARRAY + 8 + 54), 0u);
       }},
  };
  each_case(cases, [&] { put_u32(o.o + LOBJ_DEF, 0); });
}

// The input-level state's sequence table holds the entries before the class's identity record:
// an index past them (or below 0) names no sequence and the state keeps the one it has.
TEST_F(HeldWords, ASequenceIndexPastItsTableIsNotRead) {
  put_u32(guest::state_classes_1::ISEQ_TABLE + 2 * ISEQ_TABLE_STRIDE, 9);
  put_u32(guest::state_classes_1::ISEQ_TABLE + 3 * ISEQ_TABLE_STRIDE, 5);  // the identity's words
  const struct {
    u32 index, seq;
  } cases[] = {{2, 9}, {3, 77}, {0xffffffff, 77}, {0x7fffffff, 77}};
  testing::internal::CaptureStderr();
  for (const auto& k : cases) {
    put_u32(P + PARAMS_FIRST, 77);
    put_u32(P + ISEQ_TABLE_INDEX, k.index);
    call<void>(0x2942c0, 0u, RUNNER, 0u, 0.1f);
    EXPECT_EQ(get_u32(P + PARAMS_FIRST), k.seq) << k.index;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("is past the table's 3 entries"), std::string::npos) << err;
}

// The edge hang's probes, controller, query record and active object, and the pair's partner
// and the linked object, as the heap or the game's words may leave them: a probe array or probe
// of 0 takes no segment, a target case through a controller or query record of 0 (or an order
// of another class) gives no target, a queued move with no active object keeps the move, and a
// partner or linked object of another class, or a partner whose state has no data object, is
// none.
TEST_F(HeldWords, AWordOfZeroOrOfAnotherClassIsNotFollowed) {
  const std::vector<Case> cases = {
      {"no probe array", [&] {
         put_u32(o.o + LOBJ_PARTS, 0);
         hold(seg(0, {0, 0, 10, 0}, {10, 0, 10, 0}));
         op_call(0x294c40);
         EXPECT_EQ(held(), 0u);
       }},
      {"probes of 0", [&] {
         for (u32 i = 0; i < 4; ++i) put_u32(PROBES + 4 * i, 0);
         op_call(0x294c40);
         EXPECT_EQ(held(), 0u);
       }},
      {"target cases without a controller or query record", [&] {
         put_u32(o.o + LOBJ_CONTROLLER, 0);
         put_u32(o.o + LOBJ_QUERY, 0);
         for (u32 entry : {EHANG_CASE_COMPONENT_POINT, EHANG_CASE_LINKED, EHANG_CASE_ATTACHED,
                           EHANG_CASE_QUERY_POINT}) {
           hanging();
           put_u32(EHANG_TARGET_CASES, entry);
           op_call(0x2955b0);
           EXPECT_EQ(seq(), 166) << std::hex << entry;  // no target: the move stays
         }
       }},
      {"an order of another class", [&] {
         const Obj t = large_object(1);
         put_u32(o.o + LOBJ_CONTROLLER, COMPONENT);
         put_u32(COMPONENT + BCTL_ORDER, t.o);
         set_model_position(t, {-20, 0, 10, 1});
         hanging();
         put_u32(EHANG_TARGET_CASES, EHANG_CASE_ATTACHED);
         op_call(0x2955b0);
         EXPECT_EQ(seq(), 166);
       }},
      {"a queued move with no active object", [&] {
         hanging();
         playing(166, 300);
         put_u32(o.o + guest::LO_EVENT_COUNT, 1);  // the queued event (4, 288)
         put_u16(o.o + guest::LO_EVENTS, u16(EHANG_QUEUED_KIND | EHANG_QUEUED_ID << guest::LO_EVENT_ID_SHIFT));
         op_call(0x2955b0);
         EXPECT_EQ(seq(), 166);
       }},
      {"a partner of another class", [&] {
         const Obj p = large_object(1, CLASS_OTHER);
         put_u32(o.model + PAIRM_PARTNER, p.o);
         put_u32(VT_LOBJ + PAIR_LOBJ_OP_228, op(PAIR_LOBJ_OP_228));
         stub(op(PAIR_LOBJ_OP_228));
         op_call(0x298740);
         EXPECT_EQ(count(op(PAIR_LOBJ_OP_228)), 0u);
         EXPECT_TRUE(events(p.o).empty());
       }},
      {"a paired partner whose state has no data object", [&] {
         const Obj p = large_object(1);
         put_u32(o.model + PAIRM_PARTNER, p.o);
         put_u8(o.model + PAIRM_MODE, 1);
         put_u32(p.o + LOBJ_SUB_RUNNER, PARTNER_RUNNER);
         put_u32(PARTNER_RUNNER + RUNNER_CURRENT, PARTNER_STATE);
         put_u32(PARTNER_RUNNER + RUNNER_DEF, PARTNER_DEF);
         put_u32(PARTNER_DEF + DEF_STATE_COUNT, 1);
         put_u32(PARTNER_STATE + STATE_KIND, PAIR_STATE_PAIRED);
         put_u32(PARTNER_RUNNER + RUNNER_ENTRIES, 0);  // the heap gave the runner no entries
         put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 3, 0});
         op_call(0x298fe0);
         EXPECT_EQ(velocity()[0], 0.0f);  // not carried: only the move's own clearing
       }},
      {"a linked object of another class", [&] {
         const Obj l = large_object(1, CLASS_OTHER);
         put_u32(o.o + LOBJ_HOLDER, l.o);
         call<s32>(0x2996a0, 0u, RUNNER);
         EXPECT_EQ(count(op(LOBJ_OP_TAKE_LINKED)), 0u);
       }},
      {"a notifying state on an object with no watch list", [&] {
         const Obj a = large_object(2);
         put_f32(SECOND_CLOCK, 10.0f);
         put_u32(VT_LOBJ + 132, op(132));
         stub(op(132), 1);
         put_u32(o.o + 2788, 1);  // one watched object, held back until 0
         put_u32(o.o + 2792, a.o);
         put_f32(o.o + 2796, 0.0f);
         op_call(0x29b250);
         EXPECT_EQ(clips().size(), 1u);  // the sequence still starts
         EXPECT_EQ(count(op(132)), 0u);  // the list is not searched
       }},
  };
  const std::string err = each_case(cases, [] {});
  for (const char* line : {"has no edge probe 3: no segment is taken", "is no large object: no partner",
                           "is no large object: nothing is handed over",
                           "is no controlled object: no watched object is told"})
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
}

}  // namespace held_words_test
}  // namespace ehang_test
