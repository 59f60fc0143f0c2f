#include "guest/model/model.h"
#include "guest/script_natives/script_natives.h"
#include "tests/guest/script/object_fixture.h"

namespace script_test {
namespace script_messages_test {

constexpr u32 DISPATCH_NAMED = 0x236730, DISPATCH_CALL = 0x236820, DISPATCH_CALL_2 = 0x236cf0;
constexpr u32 DISPATCH_SENDER = 0x236870, DISPATCH_RESUME = 0x236a00;
constexpr u32 DISPATCH_FLOAT = 0x236a40, DISPATCH_SENDER_VECTOR = 0x236ad0;
constexpr u32 SET_TARGET = 0x236770, SET_LINKED = 0x2369a0, SET_LINKED_2 = 0x236c90;
constexpr u32 FLOAT_NAME = 0x382650;
constexpr u32 MESSAGE = 0x5b0000;      // the sender's record
constexpr u32 MSG_TABLES = 0x5b1000;   // message-class tables, 0x20 apart
constexpr u32 FN_NAME = 0x0e0300;      // slot +12 of every class here: the name of the table
constexpr u32 FN_DISPATCH_STUB = 0x0e0310;

// Script globals the functions write.
constexpr u32 G_RAN = 0, G_SENDER = 4, G_VALUE = 8, G_VECTOR = 12;

class Messages : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    put_string(FLOAT_NAME, "OnValue");
    // the name operation of a class: the text stored after its table
    record(FN_NAME, 1, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, get_u32(get_u32(reg_u32(c, R_A0)) + 16));
    });
    ScriptCode named = ScriptCode().push(0x111).op(Op::STORE, G_RAN, GLOBAL).ret(1, 0);
    ScriptCode plain = ScriptCode().push(0x222).op(Op::STORE, G_RAN, GLOBAL).ret(1, 0);
    ScriptCode sender = ScriptCode().push(0x333).op(Op::STORE, G_RAN, GLOBAL)
                            .op(Op::LOAD, -4, FRAME).op(Op::STORE, G_SENDER, GLOBAL).ret(2, 0);
    ScriptCode value =
        ScriptCode().op(Op::LOAD, -4, FRAME).op(Op::STORE, G_VALUE, GLOBAL).ret(2, 0);
    ScriptCode touch;
    touch.op(Op::LOAD, -16, FRAME).op(Op::STORE, G_SENDER, GLOBAL);
    for (s32 i = 0; i < 3; ++i)
      touch.op(Op::LOAD, -12 + 4 * i, FRAME).op(Op::STORE, G_VECTOR + 4 * i, GLOBAL);
    touch.ret(5, 0);
    ScriptCode wait = ScriptCode().push(0x444).op(Op::STORE, G_RAN, GLOBAL).op32(Op::SUSPEND, 1)
                          .push(0x555).op(Op::STORE, G_RAN, GLOBAL).ret(1, 0);
    ScriptImageDesc desc = one_class({{"OnNamed", named}, {"OnCall", plain}, {"OnSender", sender},
                                      {"OnValue", value}, {"OnTouch", touch}, {"Wait", wait}});
    desc.instances[0].buffer = 64;
    desc.instances.push_back(desc.instances[0]);
    desc.instances[1].name = "other";
    img = load(desc);
    receiver = scriptable(0, img.instances[0]);
    put_u32(img.instances[0] + 16, receiver);
    sender_obj = scriptable(1, img.instances[1]);
    put_u32(img.instances[1] + 16, sender_obj);
  }

  // A message class: its table (dispatch, name operation) and the name it gives.
  u32 message_class(u32 i, u32 dispatch, const std::string& name = "") {
    const u32 table = MSG_TABLES + 0x20 * i;
    put_words(table, {0, 0, dispatch, FN_NAME, name.empty() ? 0 : text(name)});
    return table;
  }

  // Builds the record as senders do and delivers it through the receiver's message operation.
  u32 send(u32 to, u32 table, u16 code, u16 size, u32 name = 0, u32 from = 0, bool second = false) {
    for (u32 i = 0; i < 64; i += 4) put_u32(MESSAGE + i, 0);
    put_u32(MESSAGE, table);
    put_u16(MESSAGE + 4, code);
    put_u16(MESSAGE + 6, size);
    if (name != 0) {
      put_u32(MESSAGE + 8, guest::name_hash(ctx, name));
      put_u32(MESSAGE + 12, name);
    }
    call(SET_TARGET, MESSAGE, to);
    if (size >= 40) call(second ? SET_LINKED_2 : SET_LINKED, MESSAGE, from);
    return vcall_message(to);
  }
  u32 vcall_message(u32 to) {
    return call<u32>(get_u32(get_u32(to + 24) + 32), to, MESSAGE);
  }
  u32 global(u32 at) { return get_u32(img.base + at); }
  u32 ref(u32 k) { return img.instances[k] - img.base; }

  ScriptImage img;
  u32 receiver = 0, sender_obj = 0;
};

TEST_F(Messages, SenderArgumentIsTheSendersInstanceOnlyWhileItIsStillTheSenders) {
  const u32 code3 = message_class(0, DISPATCH_SENDER, "OnSender");
  const u32 plain = game_object(5);
  struct Case {
    const char* name;
    u32 sender;
    std::function<void()> before;
    u32 want;
  } cases[] = {
      {"no sender", 0, {}, 0},
      {"scriptable sender", sender_obj, {}, ref(1)},
      {"plain sender", plain, {}, 0},
      {"sender's instance bound to another object since",
       sender_obj, [&] { put_u32(img.instances[1] + 16, receiver); }, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.before) k.before();
    put_u32(img.base + G_SENDER, 0xdead);
    EXPECT_EQ(send(receiver, code3, 3, 40, text("OnSender"), k.sender), 1u);
    EXPECT_EQ(global(G_RAN), 0x333u);
    EXPECT_EQ(global(G_SENDER), k.want);
  }
}

TEST_F(Messages, VectorMessagePassesTheSenderFirstAndTheVectorSecond) {
  const u32 code8 = message_class(0, DISPATCH_SENDER_VECTOR, "OnTouch");
  for (bool rebound : {false, true}) {
    SCOPED_TRACE(rebound ? "rebound sender" : "valid sender");
    if (rebound) put_u32(img.instances[1] + 16, object_at(7));  // serial 0 there
    for (u32 i = 0; i < 64; i += 4) put_u32(MESSAGE + i, 0);
    put_words(MESSAGE, {code8, 8 | 64u << 16});
    call(SET_TARGET, MESSAGE, receiver);
    call(SET_LINKED_2, MESSAGE, sender_obj);
    put_vec4(MESSAGE + 48, {1.5f, -2.0f, 3.25f, 9.0f});
    EXPECT_EQ(vcall_message(receiver), 1u);
    EXPECT_EQ(global(G_SENDER), rebound ? 0 : ref(1));
    EXPECT_EQ(cells(img.base + G_VECTOR, 3), (std::vector<u32>{F(1.5f), F(-2.0f), F(3.25f)}));
  }
}

TEST_F(Messages, UndeliverableMessagesAreDroppedWithResultZero) {
  const u32 named = message_class(0, DISPATCH_NAMED);
  const u32 plain = game_object(5);
  // a plain GameObject has no script instance: +24 stays 0
  EXPECT_EQ(send(plain, named, 1, 32, text("OnNamed")), 0u);
  EXPECT_EQ(get_u32(MESSAGE + 24), 0u);
  // detached and not bound
  put_u8(img.instances[0] + 26, 0x02);
  put_u8(img.instances[0] + 27, 0x00);
  EXPECT_EQ(send(receiver, named, 1, 32, text("OnNamed")), 0u);
  // bound again to another object: the serial differs
  put_u8(img.instances[0] + 26, 0);
  put_u32(img.instances[0] + 16, sender_obj);
  EXPECT_EQ(send(receiver, named, 1, 32, text("OnNamed")), 0u);
  EXPECT_EQ(global(G_RAN), 0u);
  // every dispatch body drops it the same way, without asking for a name
  for (u32 body : {DISPATCH_CALL, DISPATCH_CALL_2, DISPATCH_SENDER, DISPATCH_RESUME, DISPATCH_FLOAT,
                   DISPATCH_SENDER_VECTOR})
    EXPECT_EQ(call<u32>(body, MESSAGE), 0u) << std::hex << body;
  EXPECT_EQ(count(FN_NAME), 0u);
  EXPECT_EQ(global(G_RAN), 0u);
}

TEST_F(Messages, NamesComeFromTheRecordTheClassOrTheFloatFunction) {
  // named: the record's text, not the class's
  const u32 named = message_class(0, DISPATCH_NAMED, "OnCall");
  EXPECT_EQ(send(receiver, named, 1, 32, text("OnNamed")), 1u);
  EXPECT_EQ(global(G_RAN), 0x111u);
  EXPECT_EQ(count(FN_NAME), 0u);
  // both copies of the class-named dispatch ask the class
  for (u32 body : {DISPATCH_CALL, DISPATCH_CALL_2}) {
    put_u32(img.base + G_RAN, 0);
    const u32 table = message_class(1, body, "OnCall");
    EXPECT_EQ(send(receiver, table, 4, 32), 1u);
    EXPECT_EQ(global(G_RAN), 0x222u);
  }
  EXPECT_EQ(count(FN_NAME), 2u);
  EXPECT_EQ(calls_to(FN_NAME)[0].a[0], MESSAGE);
  // a class whose function the script lacks: delivered to nobody, result 0
  EXPECT_EQ(send(receiver, message_class(2, DISPATCH_CALL, "Missing"), 4, 32), 0u);
  // the float message always calls the function named at 0x382650
  const u32 value = message_class(3, DISPATCH_FLOAT, "OnCall");
  for (u32 i = 0; i < 64; i += 4) put_u32(MESSAGE + i, 0);
  put_words(MESSAGE, {value, 9 | 36u << 16});
  call(SET_TARGET, MESSAGE, receiver);
  put_f32(MESSAGE + 32, -0.375f);
  EXPECT_EQ(vcall_message(receiver), 1u);
  EXPECT_EQ(global(G_VALUE), F(-0.375f));
}

// The timers' two messages, their classes' tables as the game holds them: +12 a word of the name
// key's code, which no registration knows (at +8 the dispatch that asks the class for the name).
// The named event calls the function its record names; the expiry, which carries no text, the
// function the default name of its code (4) names.
TEST_F(Messages, TheGamesMessageClassesNameByTheRecordOrTheCode) {
  constexpr u32 NAME_WORD = 0x236700;  // inside the name key's code
  ASSERT_FALSE(guest_function_exists(NAME_WORD));
  for (u32 table : {guest::MSG_NAMED_EVENT_TABLE, guest::MSG_EXPIRY_TABLE})
    put_words(table + guest::SMSG_SLOT_DISPATCH, {DISPATCH_CALL, NAME_WORD});
  testing::internal::CaptureStderr();
  bind_tables({{guest::NAMEKEY_CODE_FIRST, guest::NAMEKEY_CODE_LAST}});
  testing::internal::GetCapturedStderr();  // the slots of the tables this test leaves empty
  put_string(guest::NAMEKEY_DEFAULT_NAMES[4], "OnCall");
  const struct {
    const char* name;
    u32 table;
    u16 code;
    u32 text;
    u32 ran;
  } cases[] = {{"named event", guest::MSG_NAMED_EVENT_TABLE, 1, text("OnNamed"), 0x111},
               {"expiry", guest::MSG_EXPIRY_TABLE, 4, 0, 0x222}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    put_u32(img.base + G_RAN, 0);
    EXPECT_EQ(send(receiver, k.table, k.code, guest::TIMER_MSG_BYTES, k.text), 1u);
    EXPECT_EQ(global(G_RAN), k.ran);
  }
}

TEST_F(Messages, ResumeContinuesTheReceiversSuspendedScript) {
  EXPECT_EQ(run(img.instances[0], "Wait"), 1u);
  EXPECT_EQ(global(G_RAN), 0x444u);
  const u32 resume = message_class(0, DISPATCH_RESUME);
  EXPECT_EQ(send(receiver, resume, 4, 32), 1u);
  EXPECT_EQ(global(G_RAN), 0x555u);
  EXPECT_EQ(get_u32(img.instances[0] + 28), 0u);  // nothing suspended any more
}

TEST_F(Messages, BaseHandlerReturnsExactlyTheDispatchResult) {
  record(FN_DISPATCH_STUB, 1, [](GuestContext& c) { reg_set_u32(c, R_V0, 0xfeed); });
  const u32 table = message_class(0, FN_DISPATCH_STUB);
  EXPECT_EQ(send(receiver, table, 4, 32), 0xfeedu);
  EXPECT_EQ(calls_to(FN_DISPATCH_STUB)[0].a[0], MESSAGE);
  // the base handler's own entry, with any receiver
  EXPECT_EQ(call<u32>(VCALL_SLOT8, 0u, MESSAGE), 0xfeedu);
}


// Every call through a message's own class table: with a table, its word is called with the
// message and the arguments and its answer comes back; a message carrying no class table calls
// nothing and answers 0 (of whatever type), and its code has one line however often it is met,
// also through the base handler's entry.
TEST_F(Messages, CallsThroughAMessagesOwnTableAreLeftOutWithoutOne) {
  record(FN_DISPATCH_STUB, 3, [](GuestContext& c) { reg_set_u32(c, R_V0, 0xfeed); });
  put_words(MESSAGE, {message_class(0, FN_DISPATCH_STUB), 26 | 48u << 16});
  EXPECT_EQ(guest::msg_vcall<u32>(ctx, MESSAGE, guest::SMSG_SLOT_DISPATCH, 5u, 6u), 0xfeedu);
  ASSERT_EQ(count(FN_DISPATCH_STUB), 1u);
  EXPECT_EQ(calls_to(FN_DISPATCH_STUB)[0].a, (std::array<u32, 4>{MESSAGE, 5, 6, 0}));
  put_u32(MESSAGE, guest::MSG_NO_TABLE);
  testing::internal::CaptureStderr();
  EXPECT_EQ(guest::msg_vcall<u32>(ctx, MESSAGE, guest::SMSG_SLOT_DISPATCH, 5u, 6u), 0u);
  EXPECT_EQ(guest::msg_vcall<u32>(ctx, MESSAGE, guest::SMSG_SLOT_NAME), 0u);
  EXPECT_EQ(guest::msg_vcall<f32>(ctx, MESSAGE, 16u), 0.0f);
  guest::msg_vcall<void>(ctx, MESSAGE, 20u);
  EXPECT_EQ(call<u32>(VCALL_SLOT8, receiver, MESSAGE), 0u);
  put_u16(MESSAGE + 4, 0xfff3);  // read as the signed code the receivers dispatch on
  EXPECT_EQ(call<u32>(VCALL_SLOT8, receiver, MESSAGE), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[msg] messages of code 26 carry no class table: calls through it are left out, answering 0\n"
            "[msg] messages of code -13 carry no class table: calls through it are left out, answering 0\n");
  EXPECT_EQ(count(FN_DISPATCH_STUB), 1u);
}

}  // namespace script_messages_test
}  // namespace script_test
