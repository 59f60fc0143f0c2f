// The script notification list on a loaded script image: instances are listed once, each event
// runs its named script function on every listed instance (counted in the instance's members),
// and an instance that a called function lists is called in the same pass.
#include "guest/small_systems/notify_list.h"
#include "tests/guest/script_natives/natives_fixture.h"

namespace notify_list_test {

using namespace guest;

// Guest addresses. LISTEN_NAME and LISTEN_NATIVE are the pair the REGISTER hook registers, and
// setup gets the same pair under the script name "Listen".
constexpr u32 LISTEN_NAME = 0x372ff0, LISTEN_NATIVE = 0x1ae250, REGISTER = 0x0e9f00;
// Guest entry that adds an instance: it answers 1 when the instance is on the list afterwards, new
// or not, and 0 when it is refused.
constexpr u32 NL_ADD = 0x2e4690;
// The member word each event's function counts in (instance +36 on).
constexpr u32 HITS_ON = 36, HITS_OFF = 40, HITS_PLACED = 44;

class NotifyList : public natives_test::NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    put_string(NOTIFY_NAME_SLOT_ON, "OnSlotOn");
    put_string(NOTIFY_NAME_SLOT_OFF, "OnSlotOff");
    put_string(NOTIFY_NAME_PLACED, "OnPlaced");
    // Hooked before setup, which is handed REGISTER as the registrar.
    on_call(REGISTER, [](GuestContext& c) { script_register_native(c, LISTEN_NAME, LISTEN_NATIVE); });
    // The placed notice also lists the instance named in the argument cell.
    setup({{LISTEN_NAME, LISTEN_NATIVE, "Listen", 1, 1}}, REGISTER,
          {{"OnSlotOn", counter(HITS_ON).ret(1, 0)},
           {"OnSlotOff", counter(HITS_OFF).ret(1, 0)},
           {"OnPlaced", counter(HITS_PLACED)
                            .op(script_test::Op::LOAD, s32(ARGS), script_test::GLOBAL)
                            .native(script_test::Op::CALLN, "Listen", 1)
                            .op(script_test::Op::STORE, s32(RESULT), script_test::GLOBAL)
                            .ret(1, 0)}});
    // Every test counts from an empty list, so the list words and the count are reset last.
    notifylist_clear(ctx);
  }
  // Adds 1 to a member word of the running instance. The code comes back without a return op, so
  // the caller can append more steps, as OnPlaced does, and must end it with ret.
  static script_test::ScriptCode counter(u32 member) {
    script_test::ScriptCode code;
    code.op(script_test::Op::LOAD, s32(member), test::MEMBER)
        .push(1)
        .op(script_test::Op::ADD)
        .op(script_test::Op::STORE, s32(member), test::MEMBER);
    return code;
  }
  u32 hits(u32 i, u32 member) { return get_u32(img.instances[i] + member); }
  std::vector<u32> listed() {
    std::vector<u32> out;
    for (u32 i = 0; i < get_u32(NOTIFY_COUNT); ++i) out.push_back(get_u32(NOTIFY_LIST + 4 * i));
    return out;
  }
};

TEST_F(NotifyList, AddListsEachInstanceOnceInOrder) {
  const u32 a = img.instances[0], b = img.instances[1];
  struct Case {
    u32 instance, answer;
    std::vector<u32> after;
  };
  // The cases build on each other, since the list is not cleared between them: a repeated add
  // still answers 1 but neither grows nor reorders the list.
  const Case cases[] = {{a, 1, {a}}, {a, 1, {a}}, {b, 1, {a, b}}, {a, 1, {a, b}}};
  for (const Case& k : cases) {
    EXPECT_EQ(call<u32>(NL_ADD, k.instance), k.answer);
    EXPECT_EQ(listed(), k.after);
  }
}

TEST_F(NotifyList, AFullListRefusesEvenAListedInstance) {
  // Made-up instance values, never dereferenced because this test runs no event.
  for (u32 i = 0; i < NOTIFY_CAPACITY; ++i) put_u32(NOTIFY_LIST + 4 * i, 0x10000 + i);
  put_u32(NOTIFY_COUNT, NOTIFY_CAPACITY);
  // 0x10005 is already entry 5, yet the answer is 0: the capacity check comes before the search
  // for a duplicate.
  EXPECT_EQ(call<u32>(NL_ADD, 0x10005u), 0u);
  EXPECT_EQ(call<u32>(NL_ADD, img.instances[0]), 0u);
  EXPECT_EQ(get_u32(NOTIFY_COUNT), NOTIFY_CAPACITY);
  // Lowering the count leaves the old last word in memory but outside the list, so the add must
  // overwrite it.
  put_u32(NOTIFY_COUNT, NOTIFY_CAPACITY - 1);  // one place left
  EXPECT_EQ(call<u32>(NL_ADD, img.instances[0]), 1u);
  EXPECT_EQ(get_u32(NOTIFY_LIST + 4 * (NOTIFY_CAPACITY - 1)), img.instances[0]);
  EXPECT_EQ(get_u32(NOTIFY_COUNT), NOTIFY_CAPACITY);
}

TEST_F(NotifyList, EachEventCallsItsFunctionOnEveryListedInstance) {
  struct Case {
    u32 entry, member;
  };
  const Case cases[] = {{0x2e4780, HITS_ON}, {0x2e47e0, HITS_OFF}, {0x2e4840, HITS_PLACED}};
  for (u32 i = 0; i < 3; ++i) call<u32>(NL_ADD, img.instances[i]);
  put_u32(img.base + ARGS, ref(1));  // the placed notice lists an instance already listed
  for (const Case& k : cases) {
    call<void>(k.entry);
    for (u32 i = 0; i < natives_test::INSTANCE_COUNT; ++i)
      for (const Case& other : cases) {
        // Counters are not reset between events, and the cases run in rising member order. After
        // the second event, offsets 36 and 40 hold 1 and offset 44 still holds 0; instances from 3
        // on stay at 0.
        const u32 want = (i < 3 && other.member <= k.member) ? 1 : 0;
        EXPECT_EQ(hits(i, other.member), want) << std::hex << k.entry << " instance " << i;
      }
  }
  EXPECT_EQ(get_u32(NOTIFY_COUNT), 3u);
}

TEST_F(NotifyList, AnInstanceListedDuringAPassIsCalledInIt) {
  call<u32>(NL_ADD, img.instances[0]);
  // The pass starts with one entry. Instance 0's function appends instance 3, so the loop must see
  // the grown count to reach it; instance 3's function then lists itself again, which adds
  // nothing, and the pass ends.
  put_u32(img.base + ARGS, ref(3));
  notifylist_call_placed(ctx);
  EXPECT_EQ(listed(), (std::vector<u32>{img.instances[0], img.instances[3]}));
  EXPECT_EQ(hits(0, HITS_PLACED), 1u);
  EXPECT_EQ(hits(3, HITS_PLACED), 1u);
  EXPECT_EQ(hits(1, HITS_PLACED), 0u);
}

TEST_F(NotifyList, ClearEmptiesEveryWordAndLaterPassesCallNothing) {
  for (u32 i = 0; i < NOTIFY_CAPACITY; ++i) put_u32(NOTIFY_LIST + 4 * i, 0xdead0000 + i);
  // Only two words count as listed while all hold junk, so a clear that stopped at the count would
  // leave the rest behind.
  put_u32(NOTIFY_COUNT, 2);
  // A real instance in the first word gives a wrongly run pass a counter to raise.
  put_u32(NOTIFY_LIST, img.instances[0]);
  notifylist_clear(ctx);
  for (u32 i = 0; i < NOTIFY_CAPACITY; ++i) {
    if (get_u32(NOTIFY_LIST + 4 * i) != 0) ADD_FAILURE() << "word " << i << " kept";
  }
  EXPECT_EQ(get_u32(NOTIFY_COUNT), 0u);
  notifylist_call_slot_on(ctx);
  notifylist_call_slot_off(ctx);
  EXPECT_EQ(hits(0, HITS_ON) + hits(0, HITS_OFF), 0u);
}

}  // namespace notify_list_test
