// The parameter object: construction, its two natives, the plain enable and disable, and its
// callback record entered into the real callback registry and walked there.
#include "guest/script_types_4/st29.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace st51_param_test {

// Calls the type's functions directly on an object in guest memory and checks the raw words they
// leave. Each test begins with a newly constructed object at OBJ whose planted table records
// virtual calls, which ops_at then counts by slot. The last test follows a callback all the way:
// the member words are copied into the object's record, the record is linked into the list, and
// running the list reaches a host handler.
constexpr u32 OBJ = 0x600000, MEMBER_FN = 0x7c2000, VIEW = 0x6c0000;

class St51Param : public Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    plant_table(ST51_VTABLE);
    st51_ctor(ctx, OBJ);
  }
};

TEST_F(St51Param, ConstructionGivesTheInitialParametersAndAnEmptyRecord) {
  constexpr u32 FRESH = 0x610000;
  // The fill pattern makes every zero read below something the constructor wrote, not memory that
  // was already clear.
  for (u32 k = 0; k < ST51_BYTES; k += 4) put_u32(FRESH + k, 0x55555555);
  // Three different values show that the record's member is copied word by word from this address.
  put_words(ST51_NULL_MEMBER, {0x11, 0x22, 0x33});
  EXPECT_EQ(st51_ctor(ctx, FRESH), FRESH);
  EXPECT_EQ(get_u32(FRESH + GOBJ_VTABLE), ST51_VTABLE);
  EXPECT_EQ(get_u32(FRESH + GOBJ_DESCRIPTOR), ST51_CLASS);
  EXPECT_EQ(get_u8(FRESH + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u32(FRESH + SCRIPTABLE_INSTANCE), 0u);
  for (u32 w = 0; w < ST51_RECORD_WORD20; w += 4) EXPECT_EQ(get_u32(FRESH + ST51_RECORD + w), 0u) << w;
  EXPECT_EQ(get_u32(FRESH + ST51_RECORD + ST51_RECORD_WORD20), 4u);
  EXPECT_EQ(get_u32(FRESH + ST51_RECORD + ST51_RECORD_MEMBER), 0x11u);
  EXPECT_EQ(get_u32(FRESH + ST51_RECORD + ST51_RECORD_MEMBER + 4), 0x22u);
  EXPECT_EQ(get_u32(FRESH + ST51_RECORD + ST51_RECORD_MEMBER + 8), 0x33u);
  EXPECT_EQ(get_u32(FRESH + ST51_FLOAT), 0x40000000u);  // 2.0
  EXPECT_EQ(get_u32(FRESH + ST51_INT), 0xffffffffu);
}

TEST_F(St51Param, TheNativesSetTheirParameter) {
  struct Case {
    bool real;
    // The argument's raw bits, so floats and integers are compared in the same way.
    u32 cell;
  };
  // Zero comes before 0xffffffff because construction already leaves the integer at 0xffffffff; in
  // this order each integer case changes the word.
  const Case cases[] = {{true, F(0.75f)}, {true, F(-3.5f)}, {false, 0}, {false, 0xffffffff}, {false, 1234}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cell);
    // Read before the call to show that each native leaves the other parameter alone.
    const u32 other = get_u32(OBJ + (k.real ? ST51_INT : ST51_FLOAT));
    native_args({k.cell});
    if (k.real) {
      st51_set_float_param(ctx, OBJ);
    } else {
      st51_set_int_param(ctx, OBJ);
    }
    EXPECT_EQ(get_u32(OBJ + (k.real ? ST51_FLOAT : ST51_INT)), k.cell);
    EXPECT_EQ(get_u32(OBJ + (k.real ? ST51_INT : ST51_FLOAT)), other);
    // The native has used up its argument.
    EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
  }
}

TEST_F(St51Param, EnableAndDisableRunTheScriptableStepsOnce) {
  st51_disable(ctx, OBJ);  // never enabled: nothing
  EXPECT_TRUE(ops_at(GOBJ_SLOT_NOTIFY).empty());
  st51_enable(ctx, OBJ);
  // The second call finds the enabled byte already set and sends no further notification.
  st51_enable(ctx, OBJ);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(ops_at(GOBJ_SLOT_NOTIFY).size(), 1u);
  st51_disable(ctx, OBJ);
  st51_disable(ctx, OBJ);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
  // The count runs over the whole test: one notification from enabling and one from disabling.
  EXPECT_EQ(ops_at(GOBJ_SLOT_NOTIFY).size(), 2u);
  EXPECT_EQ(get_u32(UPDSUB_POOL + 52), 0u);  // no pooled part
}

TEST_F(St51Param, AttachedRecordIsWalkedByTheRegistry) {
  // The list must exist before the attach links a record into it.
  viewcb_list_construct(ctx, VIEWCB_LIST);
  put_words(VIEWCB_TABLE + 8, {0x236dd0, 0x236e30});  // the object core's attach and detach
  // Offset 0 means the handler receives OBJ itself, unadjusted.
  put_words(ST51_CALLBACK_MEMBER, {0, 0xffffffff, MEMBER_FN});
  std::vector<std::pair<u32, u32>> walked;
  // Stands in for the member function and notes its two arguments, the object and the view.
  on_call(MEMBER_FN, [&](GuestContext& c) { walked.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1)}); });
  st51_attach_callback(ctx, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST51_RECORD + ST51_RECORD_MEMBER + 8), MEMBER_FN);
  // The chain links the record inside the object, not the object; the owner word checked next
  // leads back to OBJ.
  EXPECT_EQ(get_u32(VIEWCB_LIST + CMGR_CHAIN), OBJ + ST51_RECORD);
  EXPECT_EQ(get_u32(OBJ + ST51_RECORD + CLINK_OWNER), OBJ);
  viewcb_list_run(ctx, VIEWCB_LIST, VIEW);
  // Exactly one call, so the record was entered once.
  EXPECT_EQ(walked, (std::vector<std::pair<u32, u32>>{{OBJ, VIEW}}));
}

}  // namespace st51_param_test
}  // namespace types4_test
