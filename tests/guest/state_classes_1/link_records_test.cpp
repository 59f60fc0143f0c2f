// Key-12 link records: initialisation, the hostile count, the notice to every listed object when
// a record is emptied, the manager's per-frame serving of event 23 and its query pass.
#include <functional>

#include "guest/state_handlers/target_queries.h"
#include "tests/guest/state_classes_1/sc1_types_fixture.h"

namespace sc1_types_test {
namespace link_records_test {

// Tests the records that tie an owner to a list of other objects, and the manager that chains
// those records. The fixture constructs the manager and builds an owner and four objects, all with
// components. A test usually attaches a record, fills its list through the guest's own list
// functions and runs one manager or record function. Results are read from the record and its list
// nodes, from the log of stubbed object operations, and from the recorded messages.
constexpr u32 INIT = 0x2998f0, COUNT = 0x299930, NOTIFY = 0x299a80, CONSTRUCT = 0x299b20;
constexpr u32 DETACH = 0x299b60, UPDATE = 0x299bb0, QUERIES = 0x299d80, CONTAINS = 0x299dd0;
constexpr u32 LINK12 = 408;  // the LargeObject's record
constexpr u32 MGR = LINKMGR_K12, MGR_TABLE = 0x6f0000, ATTACH = 0x236dd0, UNLINK = 0x236e30;

class Sc1TypesLink : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    EXPECT_EQ(call<u32>(CONSTRUCT, MGR), MGR);
    // Has to follow CONSTRUCT, which stores LINKMGR_K12_TABLE in this same word.
    put_u32(MGR, MGR_TABLE);  // the manager's attach and detach are the object core's
    put_u32(MGR_TABLE + 8, ATTACH);
    put_u32(MGR_TABLE + 12, UNLINK);
    owner = large_object(0);
    component(owner);
    for (u32 i = 1; i <= 4; ++i) {
      others.push_back(large_object(i));
      component(others.back());
      // Placed at x 1 to 4, so others[0] is the nearest to the owner and others[3] the farthest;
      // the serving test relies on this order.
      set_model_position(others.back(), {f32(i), 0, 0, 1});
    }
    rec = owner.o + LINK12;
  }
  // The owner's record, initialised, its list owned by the owner, attached at once.
  void attach(u32 r, const Obj& x) {
    // INIT goes first because it zeroes words of the record; run later, it could wipe out what the
    // next two calls store.
    call<u32>(INIT, r);
    call<void>(0x139490, r + REC56_LIST, x.o);  // objlist_init
    // A last argument of 0 puts the record on the chain at once, while 1 would just queue it.
    call<void>(ATTACH, MGR, r, x.o, 0u);
  }
  void list(u32 r, std::initializer_list<u32> objects) {
    for (u32 o : objects) call<u32>(0x139500, r + REC56_LIST, o);  // objlist_add_unique
  }
  std::vector<u32> listed(u32 r) {
    std::vector<u32> out;
    // Follows the next pointers from the head, so the result keeps the list's own order and is
    // empty for a null head.
    for (u32 n = get_u32(r + REC56_LIST_HEAD); n != 0; n = get_u32(n + REC56_NODE_NEXT))
      out.push_back(get_u32(n + REC56_NODE_OBJECT));
    return out;
  }
  std::vector<u32> served() {
    std::vector<u32> out;
    // Operation 216 may be called with other events, so the second argument is checked for 23
    // before the receiving object is noted.
    for (const Call& c : calls(op(216)))
      if (c.a[1] == 23) out.push_back(c.a[0]);
    return out;
  }
  Obj owner;
  std::vector<Obj> others;
  u32 rec = 0;
};

TEST_F(Sc1TypesLink, InitClearsTheRecordButNotTheListTail) {
  // A nonzero pattern tells words that INIT clears from words it leaves alone.
  for (u32 k = 0; k < REC56_BYTES; k += 4) put_u32(rec + k, 0xcdcdcdcd);
  EXPECT_EQ(call<u32>(INIT, rec), rec);
  for (u32 k : {0u, 4u, 8u, 12u, 16u, 24u, 28u, 32u, 36u, 52u}) EXPECT_EQ(get_u32(rec + k), 0u) << k;
  EXPECT_EQ(get_u32(rec + 20), 12u);
  // The words at +44 and +48 are left as they were, so whoever needs them must set them after
  // INIT, as the serving test does.
  for (u32 k : {40u, 44u, 48u}) EXPECT_EQ(get_u32(rec + k), 0xcdcdcdcdu) << k;

  for (u32 k = 0; k < 20; k += 4) put_u32(MGR + k, 0xcdcdcdcd);
  EXPECT_EQ(call<u32>(CONSTRUCT, MGR), MGR);
  EXPECT_EQ(get_u32(MGR), LINKMGR_K12_TABLE);
  for (u32 k : {4u, 8u, 12u}) EXPECT_EQ(get_u32(MGR + k), 0u) << k;
  EXPECT_EQ(get_u32(MGR + 16), 12u);
}

TEST_F(Sc1TypesLink, CountsFreeHostilesWhoseTargetIsTheOwner) {
  struct Case {
    const char* what;
    std::function<void(u32 o)> change;  // applied to the first listed object
    // With no change three of the four listed objects count, since the fourth targets someone
    // else. A change that rules out the first object makes it 2; a missing component does not rule
    // it out.
    u32 want;
  };
  const Case cases[] = {
      {"as listed", [](u32) {}, 3},
      {"not a LargeObject", [this](u32 o) { put_u32(o + 8, guest::CLASS_SCRIPTABLE); }, 2},
      {"same side", [this](u32 o) { put_u32(get_u32(o + LOBJ_DEF) + LDEF_SIDE, 5); }, 2},
      {"busy +494", [this](u32 o) { put_u8(o + LOBJ_FLAGS494, 0x08); }, 2},
      {"busy +495", [this](u32 o) { put_u8(o + LOBJ_FLAGS495, 0x03); }, 2},
      {"component word 8", [this](u32 o) { put_u32(get_u32(o + LOBJ_CONTROLLER) + 8, 1); }, 2},
      {"no component", [this](u32 o) { put_u32(o + LOBJ_CONTROLLER, 0); }, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    attach(rec, owner);
    put_u32(rec + REC56_SIDE, 5);
    list(rec, {others[0].o, others[1].o, others[2].o, others[3].o});
    // the fourth one targets someone else
    stub_with(op(196), [this](GuestContext& c) {
      reg_set_u32(c, R_V0, reg_u32(c, R_A0) == others[3].o ? others[2].o : owner.o);
    });
    // Applied after the attach and the listing, so the object is already in the list when it stops
    // qualifying, and COUNT must judge its present state.
    k.change(others[0].o);
    EXPECT_EQ(call<u32>(COUNT, rec), k.want);
  }
  SetUp();
  attach(rec, owner);
  EXPECT_EQ(call<u32>(COUNT, rec), 0u);
}

TEST_F(Sc1TypesLink, EmptyingNotifiesEveryListedObjectOnce) {
  record_messages(40);
  attach(rec, owner);
  call<void>(NOTIFY, rec);
  EXPECT_TRUE(messages.empty());  // an empty list sends nothing

  list(rec, {others[0].o, others[1].o});
  put_u32(others[1].o + 8, guest::CLASS_SCRIPTABLE);  // not a LargeObject: told all the same
  call<void>(NOTIFY, rec);
  // Ten words make up the 40 bytes recorded. The second word holds event 23 in its low half and
  // the size 40 in its high half, which gives 0x280017, and the owner's address is word 8.
  const std::vector<u32> notice = {0x392f80, 23u | (40u << 16), 0, 0, 0, 0, 0, 0, owner.o, 0};
  EXPECT_EQ(messages, (std::vector<std::vector<u32>>{notice, notice}));
  std::vector<u32> to;
  for (const Call& c : calls(op(32))) to.push_back(c.a[0]);
  EXPECT_EQ(to, (std::vector<u32>{others[0].o, others[1].o}));
  EXPECT_TRUE(listed(rec).empty());
  EXPECT_EQ(get_u32(rec + REC56_LIST), 0u);
  EXPECT_EQ(get_u32(0x3995b0), 0u);  // the nodes went back to the pool
}

TEST_F(Sc1TypesLink, DetachNotifiesThenUnlinksAtOnceOrAtTheEndOfTheNextPass) {
  record_messages(40);
  attach(rec, owner);
  list(rec, {others[0].o});
  // The last argument chooses the moment of unlinking: 0 unlinks during the call, 1 leaves it to
  // the next pass. The message count runs on through the test, so with one object listed a detach
  // raises it by exactly one.
  call<void>(DETACH, MGR, rec, 0u);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(listed(rec).empty());
  EXPECT_EQ(call<u32>(CONTAINS, MGR, owner.o), 0u);
  EXPECT_EQ(get_u32(rec + 16), 0u);
  EXPECT_EQ(get_u32(owner.o + guest::GOBJ_COMPONENTS), 0u);

  // a record that is not attached still tells its listed objects
  list(rec, {others[1].o});
  call<void>(DETACH, MGR, rec, 0u);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_TRUE(listed(rec).empty());

  // deferred: told and emptied now, unlinked by the next pass
  call<void>(ATTACH, MGR, rec, owner.o, 0u);
  list(rec, {others[2].o});
  call<void>(DETACH, MGR, rec, 1u);
  EXPECT_EQ(messages.size(), 3u);
  EXPECT_TRUE(listed(rec).empty());
  EXPECT_EQ(call<u32>(CONTAINS, MGR, owner.o), 1u);
  call<void>(UPDATE, MGR, 0.1f);
  EXPECT_EQ(call<u32>(CONTAINS, MGR, owner.o), 0u);
}

TEST_F(Sc1TypesLink, EachPassServesTheNearestFreeLargeObjectsUpToTheLimit) {
  struct Case {
    const char* what;
    // Signed: 0 and -1 both serve nobody, yet the list is still sorted.
    s32 limit;
    std::function<void()> change;
    // Indices are turned into addresses after the case's own SetUp() has run.
    std::vector<u32> served;  // indices into others
    // False where the pass must leave the list in the order it was filled.
    bool sorted;
  };
  const Case cases[] = {
      {"limit 1", 1, [] {}, {0}, true},
      {"nearest busy", 1, [this] { put_u8(others[0].o + LOBJ_FLAGS494, 0x08); }, {1}, true},
      {"nearest not large", 1, [this] { put_u32(others[0].o + 8, guest::CLASS_SCRIPTABLE); }, {1}, true},
      {"limit 2", 2, [] {}, {0, 1}, true},
      {"limit 0", 0, [] {}, {}, true},
      {"limit -1", -1, [] {}, {}, true},
      {"same side served", 1, [this] { put_u32(rec + REC56_SIDE, 0); }, {0}, true},
      {"owner in code 14", 2, [this] {
         // Builds a state block inside the owner and hangs it on the controller at +52. With code
         // 14 at its +8 the pass neither serves nor sorts.
         const u32 state = owner.o + 0x1300;
         put_u32(get_u32(owner.o + LOBJ_CONTROLLER) + 52, state);
         put_u32(state + 8, 14);
       }, {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    attach(rec, owner);
    // Filled in the reverse of the expected order, so a pass that did not sort would be noticed.
    list(rec, {others[3].o, others[2].o, others[1].o, others[0].o});  // farthest first
    // The word at +48 caps how many objects one pass serves: with a limit of 1 and the nearest
    // busy, others[1] is served in its place.
    put_u32(rec + 48, u32(k.limit));
    put_f32(rec + 44, 0.95f);
    k.change();
    log.clear();
    call<void>(UPDATE, MGR, 0.05f);
    std::vector<u32> want;
    for (u32 i : k.served) want.push_back(others[i].o);
    EXPECT_EQ(served(), want);
    const std::vector<u32> near_first = {others[0].o, others[1].o, others[2].o, others[3].o};
    const std::vector<u32> far_first = {others[3].o, others[2].o, others[1].o, others[0].o};
    EXPECT_EQ(listed(rec), k.sorted ? near_first : far_first);
    EXPECT_EQ(call<u32>(CONTAINS, MGR, owner.o), 1u);  // the record stays attached
  }
}

TEST_F(Sc1TypesLink, TheQueryPassRunsEveryAttachedRecordsQuery) {
  // Two queries (nearest kind) of living owners, each holding a target; with no bodies in the
  // pool each finds nobody and lets its target go: the target, then its owner, hears of it.
  const u32 rec1 = others[0].o + LINK12, rec2 = others[1].o + LINK12;
  const u32 q0 = 0x5e8000, q1 = 0x5e8100;
  attach(rec, owner);
  // This middle record is given no query, so the pass has to step over it and still reach the
  // others.
  attach(rec1, others[0]);
  attach(rec2, others[1]);
  put_u32(VT_LOBJ + guest::LOBJ_SLOT_PREFERRED, op(guest::LOBJ_SLOT_PREFERRED));
  // With a preferred object the query could keep a target; answering 0 leaves it nothing to find.
  stub(op(guest::LOBJ_SLOT_PREFERRED), 0);  // nobody preferred
  const struct {
    u32 rec, query;
    Obj owner, target;
  } queries[] = {{rec, q0, owner, others[2]}, {rec2, q1, others[1], others[3]}};
  for (const auto& k : queries) {
    put_u32(k.rec + REC56_QUERY, k.query);
    put_u32(k.query + guest::OKQ_OWNER, k.owner.o);
    put_u32(k.query + guest::OKQ_TARGET, k.target.o);
    put_u32(k.owner.o + LOBJ_HEALTH, 1);
  }
  log.clear();
  call<void>(QUERIES, MGR);
  std::vector<u32> told;
  for (const Call& c : calls(op(32))) told.push_back(c.a[0]);
  // newest attached first
  EXPECT_EQ(told, (std::vector<u32>{others[3].o, others[1].o, others[2].o, owner.o}));
  EXPECT_EQ(get_u32(q0 + guest::OKQ_TARGET), 0u);
  EXPECT_EQ(get_u32(q1 + guest::OKQ_TARGET), 0u);
}

TEST_F(Sc1TypesLink, ContainsFindsOwnersOfAttachedRecordsOnly) {
  EXPECT_EQ(call<u32>(CONTAINS, MGR, owner.o), 0u);  // empty chain
  attach(rec, owner);
  const u32 rec1 = others[0].o + LINK12;
  call<u32>(INIT, rec1);
  // Queued by the last argument 1, the record is not on the chain yet, so its owner is not found
  // although the record is initialised.
  call<void>(ATTACH, MGR, rec1, others[0].o, 1u);  // only queued
  EXPECT_EQ(call<u32>(CONTAINS, MGR, owner.o), 1u);
  EXPECT_EQ(call<u32>(CONTAINS, MGR, others[0].o), 0u);
  EXPECT_EQ(call<u32>(CONTAINS, MGR, others[1].o), 0u);
}

}  // namespace link_records_test
}  // namespace sc1_types_test
