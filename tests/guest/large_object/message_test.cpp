// The large object's message operation: link notifications, the frozen object, the codes it hands
// on, the code-2 sub-code table read from the game's data, and the message's own default (left
// out for a message with no class table).
#include "guest/large_object/lobj_hits.h"
#include "guest/large_object/lobj_secondary.h"
#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/sound/sound.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {
namespace {

constexpr u32 MSG = 0x72a000, MSG_VT = 0x72a100, FN_MSG = 0x0f0000, NAME = 0x72a200;
constexpr u32 CASES[7] = {0x172f2c, 0x172f84, 0x172fd8, 0x1730d4, 0x173100, 0x173224, 0x1733d8};
constexpr u32 OTHER_CASE = 0x0f1000;
// The hit codes' contact data (both sides may be hit; its +128 flags tell the codes apart), a
// striker, the object's collision volume, the count of the named event's script function.
constexpr u32 DATA = 0x72d000, STRIKER = 0x72e000, VOLUME = 0x72f800, G_NAMED = 0x40;

class LobjMessages : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made();
    put_u32(OBJ + LO_MODEL, model());
    recorders(MSG_VT, FN_MSG, 8);
    put_u32(MSG, MSG_VT);
    answers[{MSG, OMSG_SLOT_DEFAULT}] = 0x77;
    answers[{MSG, OMSG_SLOT_NAME}] = NAME;
    for (u32 i = 0; i < 7; ++i) put_u32(LO_MSG_CASES + 4 * i, CASES[i]);
    put_u32(LO_MSG_CASES + 28, OTHER_CASE);
    record(OTHER_CASE, 2, [](GuestContext& c) { reg_set_u32(c, R_V0, 5); });
    put_u32(OBJ + LO_TARGET_LINK, 0x72b000);
  }
  // Contact data whose flags +128 are `mark`, for an object of any side.
  u32 data(u32 mark) {
    const u32 d = DATA + 0x200 * (mark & 0xf);
    put_u32(d + CDATA_SAME_SIDE, 1);
    put_u32(d + CDATA_OTHER_SIDE, 1);
    put_u32(d + 128, mark);
    return d;
  }
  // The flags of the contact data the hit response last took up (0: none).
  u32 taken() { return get_u32(OBJ + LO_HIT_FLAGS); }
  u32 send(s32 code, std::initializer_list<std::pair<u32, u32>> words = {}) {
    put_u16(MSG + OMSG_CODE, u16(code));
    for (auto [offset, value] : words) put_u32(MSG + offset, value);
    return call<u32>(0x172cf0, OBJ, MSG);
  }
  std::vector<u32> raised() {
    std::vector<u32> v;
    for (const Op& op : ops_of(OBJ, LO_SLOT_RAISE)) v.push_back(op.a[0]);
    return v;
  }
  // A state runner whose current state's data entry carries the state id `id`.
  void state_id(u32 id) {
    put_u32(OBJ + LO_RUNNER, RUNNER);
    put_u32(RUNNER + LORUNNER_STATE, 0x72c000);
    put_u32(0x72c000 + LOSTATE_INDEX, 1);
    put_u32(RUNNER + 40, 0x72c100);
    put_u32(0x72c100 + 4, 0x72c200);
    put_u32(0x72c200 + 8, id);
  }
};

TEST_F(LobjMessages, AFrozenObjectAnswersZeroButKeepsItsCommands) {
  put_u8(OBJ + LO_F488, LO_F488_SUSPENDED);
  EXPECT_EQ(send(11, {{HIT_DATA, data(0x11)}}), 0u);
  EXPECT_EQ(taken(), 0u) << "no hit while frozen";
  EXPECT_TRUE(ops_of(MSG, OMSG_SLOT_DEFAULT).empty());
  EXPECT_EQ(send(10, {{32, 3}, {36, 4}, {40, 5}}), 0u);
  const auto commands = ops_of(OBJ, LO_SLOT_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].a[0], 5u);
  EXPECT_EQ(commands[0].a[1], 4u);
  EXPECT_EQ(commands[0].a[2], 3u);
  // Link notices still reach it.
  put_u32(0x72b000 + LO_TARGET_LINK_WORD32, 9);
  EXPECT_EQ(send(23, {{36, 3}}), 1u);
  EXPECT_EQ(get_u32(0x72b000 + LO_TARGET_LINK_WORD32), 0u);
}

TEST_F(LobjMessages, KnownCodesAreHandledOthersGoToTheDefault) {
  // The hit (11), the strike (13, a plain one from a striker of no kind) and the area hit (6, its
  // centre at the object) reach the hit response with their own contact data.
  EXPECT_EQ(send(11, {{HIT_SIDE, 99}, {HIT_DATA, data(0x11)}}), 1u);
  EXPECT_EQ(taken(), 0x11u);
  made(STRIKER);
  put_u32(STRIKER + STRIKER_KIND, u32(-1));
  put_u32(STRIKER + STRIKER_DATA, data(0x13));
  put_u8(MSG + STRIKE_PLAIN, 1);
  EXPECT_EQ(send(13, {{STRIKE_STRIKER, STRIKER}, {STRIKE_SIDE, 99}, {STRIKE_DATA, data(0x13)}}), 1u);
  EXPECT_EQ(taken(), 0x13u);
  put_u32(OBJ + LO_BODY, VOLUME);
  put_f32(VOLUME + LOVOL_RADIUS, 1.0f);
  EXPECT_EQ(send(6, {{AREA_SIDE, 99}, {AREA_DATA, data(0x16)}, {AREA_RADIUS, f32_bits(1.0f)}}), 1u);
  EXPECT_EQ(taken(), 0x16u);
  // The second named event (30) calls its script function, named after the message's number.
  put_string(LOSEC_NAMED2_FORMAT, "Two%d");
  const test::ScriptImage img = counting_script(OBJ, {{"Two9", G_NAMED}});
  EXPECT_EQ(send(30, {{LOSEC_MSG_OBJECT, 9}}), 1u);
  EXPECT_EQ(get_u32(img.base + G_NAMED), 1u);
  EXPECT_EQ(send(16), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_KIND_HIT).at(0).a[0], MSG);
  EXPECT_EQ(send(21, {{32, 6}, {36, 40}}), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_AMOUNT_APPLY).at(0).a[1], 40u);
  for (s32 code : {10, 1, 3, 22, 99}) {
    ops.clear();
    EXPECT_EQ(send(code), 0x77u) << code;
    EXPECT_EQ(ops_of(MSG, OMSG_SLOT_DEFAULT).size(), 1u) << code;
  }
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_COMMAND).empty());  // code 10 unfrozen: the default, not the command
  EXPECT_EQ(send(23, {{36, 7}}), 0x77u);  // a link sub-code above 3
  // Code 5 acts only on its one name.
  put_string(LO_MSG_NAME, "Wake");
  put_string(NAME, "Sleep");
  EXPECT_EQ(send(5), 1u);
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_NAMED_ACTION).empty());
  put_string(NAME, "Wake");
  EXPECT_EQ(send(5), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_NAMED_ACTION).size(), 1u);
}

// A named message (code 5) that carries no text, as a fade task sends one, its class's table as
// the game holds it (+12 a word of the name key's code, which no registration knows): its name is
// the default name of its code, and the object acts when that is the one name it acts on.
TEST_F(LobjMessages, ANamedMessageWithoutTextGoesByItsCodesName) {
  constexpr u32 NAME_WORD = 0x236700;  // inside the name key's code
  ASSERT_FALSE(guest_function_exists(NAME_WORD));
  put_u32(TASK_MSG_FADE_VT + OMSG_SLOT_NAME, NAME_WORD);
  testing::internal::CaptureStderr();
  bind_tables({{NAMEKEY_CODE_FIRST, NAMEKEY_CODE_LAST}});
  testing::internal::GetCapturedStderr();  // the slots of the tables this test leaves empty
  put_u32(MSG, TASK_MSG_FADE_VT);
  put_u32(MSG + NAMEKEY_TEXT, 0);
  put_string(NAMEKEY_DEFAULT_NAMES[5], "Fade");
  const struct {
    const char* acted_on;
    size_t actions;
  } cases[] = {{"Fade", 1}, {"Wake", 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.acted_on);
    ops.clear();
    put_string(LO_MSG_NAME, k.acted_on);
    EXPECT_EQ(send(5), 1u);
    EXPECT_EQ(ops_of(OBJ, LO_SLOT_NAMED_ACTION).size(), k.actions);
  }
}

// A named message (code 5) with no class table has no name, whatever text low memory holds: the
// object does not act.
TEST_F(LobjMessages, ANamedMessageWithNoClassTableActsOnNoName) {
  put_string(LO_MSG_NAME, "open");
  put_string(0, "open");
  put_u32(MSG, MSG_NO_TABLE);
  testing::internal::CaptureStderr();
  EXPECT_EQ(send(5), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[msg] messages of code 5 carry no class table: calls through it are left out, "
            "answering 0\n");
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_NAMED_ACTION).empty());
}

TEST_F(LobjMessages, SubCodesGoByTheGamesTable) {
  EXPECT_EQ(send(2, {{40, 8}}), 1u);  // past the table: nothing
  EXPECT_TRUE(ops.empty());
  // No state runner: the ended case raises 20, the matching case raises nothing for 5.
  EXPECT_EQ(send(2, {{40, 1}, {32, 5}}), 1u);
  EXPECT_EQ(send(2, {{40, 0}, {32, 5}}), 1u);
  EXPECT_EQ(raised(), (std::vector<u32>{20}));
  // A matching state and model id.
  state_id(5);
  put_u32(MODEL + 2344, 5);
  put_u8(MODEL + 2340, 0x01);
  ops.clear();
  EXPECT_EQ(send(2, {{40, 0}, {32, 5}}), 1u);
  EXPECT_EQ(raised(), (std::vector<u32>{21}));
  EXPECT_EQ(get_u8(MODEL + 2340), 0x11);
  // The command case answers what the command answers.
  EXPECT_EQ(send(2, {{40, 3}, {64, 1}, {44, 2}, {32, 3}}), 0u);
  answers[{OBJ, LO_SLOT_COMMAND}] = 9;
  EXPECT_EQ(send(2, {{40, 3}}), 1u);
  // A case address the routine does not know is entered as it stands.
  EXPECT_EQ(send(2, {{40, 7}}), 5u);
  EXPECT_EQ(calls_to(OTHER_CASE).at(0).a[0], OBJ);
  // A table word of 0 (a table the game's data left unfilled) is entered nowhere: nothing.
  put_u32(LO_MSG_CASES + 28, 0);
  ops.clear();
  EXPECT_EQ(send(2, {{40, 7}}), 1u);
  EXPECT_TRUE(ops.empty());
}

TEST_F(LobjMessages, TheResetCaseOnlyForItsState) {
  state_id(4);
  put_u8(OBJ + LO_F490, 0xff);
  put_u8(OBJ + LO_F488, 0x21);
  put_u32(OBJ + LO_REACTION_MASK, 3);
  send(2, {{40, 2}, {32, 5}});
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_RESET_A).empty());
  EXPECT_EQ(get_u8(OBJ + LO_F490), 0xff);
  put_words(OBJ + LO_EVENTS, {1 | 8 << 7});
  put_u32(OBJ + LO_EVENT_COUNT, 1);
  send(2, {{40, 2}, {32, 4}});
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_RESET_A).size(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_RESET_B).size(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_FIRED).at(0).a[0], 8u);  // the kind-1 events
  EXPECT_EQ(get_u8(OBJ + LO_F490), 0x2f);
  EXPECT_EQ(get_u8(OBJ + LO_F488), 0x08);
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_MASK), 0u);
}

TEST_F(LobjMessages, SoundCaseGroupAndVariantRules) {
  put_u32(OBJ + LO_DEFINITION, DEF);
  put_u32(DEF + 36, 4);
  put_u32(LO_SOUND_PARAMS + 8, 0x55);
  struct Case {
    s32 group;
    u32 bank, event, variant, play, played_event;
  };
  for (const Case& k : std::vector<Case>{{-1, 3, 100, 0, 1, 100},
                                         {4, 3, 100, 0, 1, 100},
                                         {5, 3, 100, 0, 0, 100},
                                         {-1, 10, 105, 1, 1, 106},
                                         {-1, 10, 100, 1, 1, 101},
                                         {-1, 10, 104, 1, 1, 104},
                                         {-1, 9, 105, 1, 1, 105}}) {
    SCOPED_TRACE(k.group * 1000 + s32(k.event));
    answers[{OBJ, LO_SLOT_HELD_QUERY}] = k.variant;
    put_words(MSG + 64, {k.bank, k.event, 2, u32(k.group)});
    EXPECT_EQ(lobj_msg_sound_request(ctx, OBJ, MSG, OUT), k.play != 0);
    EXPECT_EQ(get_u32(OUT + SR_EVENT), k.played_event);
    EXPECT_EQ(get_u32(OUT + SR_BANK), k.bank);
    EXPECT_EQ(get_u32(OUT + SR_PARAM), 0x55u);
    EXPECT_EQ(get_u8(OUT + SR_POSITIONAL), 1);
  }
}

TEST_F(LobjMessages, LinkedObjectsAndStateIds) {
  EXPECT_EQ(call<s32>(0x175fd0, OBJ), -1);
  state_id(12);
  EXPECT_EQ(call<s32>(0x175fd0, OBJ), 12);
  EXPECT_EQ(send(23, {{36, 2}, {32, OBJ2}}), 0u);  // not in the list
  // Code 17 marks only a ScriptType06 object.
  put_words(LO_ST06_CLASS, {0, 0});
  put_u32(OBJ2 + LO_DESCRIPTOR, script_test::GAME_OBJECT_CLASS);
  send(17, {{32, OBJ2}});
  EXPECT_EQ(get_u8(OBJ2 + ST06_B4828), 0u);
  put_u32(OBJ2 + LO_DESCRIPTOR, LO_ST06_CLASS);
  EXPECT_EQ(send(17, {{32, OBJ2}}), 1u);
  EXPECT_EQ(get_u8(OBJ2 + ST06_B4828), 1u);
}


// The kind objects' owner notice (code 26) carries no class table. The large object does not take
// it and passes it on to the message's default handling, which is left out: each answers 0, and
// the code has one line however often it comes.
TEST_F(LobjMessages, ANoticeWithNoClassTableIsPassedOnWithOneLine) {
  put_u32(MSG, MSG_NO_TABLE);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(send(26), 0u) << i;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[msg] messages of code 26 carry no class table: calls through it are left out, "
            "answering 0\n");
}

}  // namespace
}  // namespace lobj_test
