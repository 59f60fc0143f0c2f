#include "guest/pooled_records/pooled_records.h"
#include "runtime/core/owned_memory.h"
#include "tests/guest/script/script_fixture.h"

namespace script_test {
namespace requests_test {

constexpr u32 REC8_CLEAR = 0x249d70, REQ_INSTANCE = 0x249f30, REQ_NAME = 0x249f40;
constexpr u32 REQ_MODE = 0x249f50, REQ_DELAY = 0x249fa0, DEREF_WORD16 = 0x249fb0;
constexpr u32 DEREF_WORD16_SYSTEM = 0x1bad40, REQ_SET_MODE = 0x249fc0, TO_TASK = 0x249d80;
// The flow controller (its operation is the game's) and the default function name.
constexpr u32 FLOW_CONTROLLER = 0x399dd4, CONTROLLER = 0x710000, CONTROLLER_VTABLE = 0x710100;
constexpr u32 FLOW_FN = 0x0f3000, DEFAULT_NAME = 0x382d98;
constexpr u32 TASK_SCRIPT_STEP = 0x24d130;  // the task pool's step of a script-call task
constexpr u32 NATIVE_FIRE = 0x1ab490;       // the native that fires a script's request at once
constexpr u32 REF = SCRATCH;  // the ScriptRequestRef in native memory
// Script globals: the request record and what the called functions leave.
constexpr u32 REQUEST = 0x80, ARG = 0x40, CALLS = 0x44, DEFAULT_ARG = 0x48, DEFAULT_CALLS = 0x4c;

// A function of one argument that keeps it and counts its calls.
ScriptCode keeper(u32 arg, u32 calls) {
  ScriptCode f;
  f.op(Op::LOAD, -4, FRAME).op(Op::STORE, s32(arg), GLOBAL);
  f.op(Op::LOAD, s32(calls), GLOBAL).op(Op::INC).op(Op::STORE, s32(calls), GLOBAL).ret(2, 0);
  return f;
}

// A function of one argument that counts its calls and, while it has run fewer than three times,
// fires its own request again through the request native, with the same owner.
ScriptCode refiring(u32 calls) {
  ScriptCode f;
  f.op(Op::LOAD, s32(calls), GLOBAL).op(Op::INC).op(Op::STORE, s32(calls), GLOBAL);
  f.op(Op::LOAD, s32(calls), GLOBAL).push(3).op(Op::LT).jump(Op::JF, "done");
  f.push(REQUEST).op(Op::LOAD, -4, FRAME).native(Op::CALLN, "FireRequest", 2);
  f.label("done").ret(2, 0);
  return f;
}

class Requests : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    put_string(DEFAULT_NAME, "OnDefault");
    ScriptImageDesc desc = one_class({{"OnRequest", keeper(ARG, CALLS)},
                                      {"OnDefault", keeper(DEFAULT_ARG, DEFAULT_CALLS)},
                                      {"OnRefire", refiring(CALLS)}});
    desc.globals = 256;
    desc.natives = {"FireRequest"};
    desc.strings = {"OnRequest", "OnRefire"};
    test::ScriptInstanceDesc owner;
    owner.name = "owner";
    desc.instances.push_back(owner);
    img = load(desc);
    target = img.instances[0];
    owner_instance = img.instances[1];
    EXPECT_EQ(call<u32>(REGISTER_NATIVE, text("FireRequest"), NATIVE_FIRE), 1u);
    // the flow controller's value operation
    put_u32(FLOW_CONTROLLER, CONTROLLER);
    put_vtable(CONTROLLER, {CONTROLLER_VTABLE});
    put_u32(CONTROLLER_VTABLE + 76, FLOW_FN);
    on_call(FLOW_FN, [this](GuestContext& c) {
      ++flow_asked;
      EXPECT_EQ(reg_u32(c, R_A0), CONTROLLER);
      reg_set_u32(c, R_V0, u32(flow));
    });
    // the task pool with one node, so a second delayed request finds it full
    guest::rec_task_pool_init(ctx, 1, 256);
    node = get_u32(guest::TASK_POOL_BASE);
  }
  // A request of `target` calling `function`, fired by native code with `owner`.
  void request(u32 mode, f32 delay = 0.0f, s32 required_flow = -1, u32 owner = ~0u,
               const char* function = "OnRequest") {
    const u32 r = img.base + REQUEST;
    put_words(r, {target - img.base, test::script_hash(function), mode, F(delay),
                  u32(required_flow)});
    put_words(REF, {r, owner == ~0u ? owner_instance : owner});
  }
  u32 mode() { return get_u32(img.base + REQUEST + 8); }
  u32 calls() { return get_u32(img.base + CALLS); }
  void fire() { call<u32>(TO_TASK, REF); }

  // The tasks on the pool's active list.
  std::vector<u32> active() {
    std::vector<u32> out;
    for (u32 n = get_u32(guest::TASK_ACTIVE_HEAD); n != 0 && out.size() < 4;
         n = get_u32(n + guest::TASK_NEXT))
      out.push_back(n);
    return out;
  }

  ScriptImage img;
  u32 target = 0, owner_instance = 0, node = 0;
  s32 flow = 0;
  int flow_asked = 0;
};

TEST_F(Requests, Accessors) {
  request(1, 0.5f, 7);
  EXPECT_EQ(call<u32>(REQ_INSTANCE, REF), target);
  EXPECT_EQ(get_string(call<u32>(REQ_NAME, REF)), "OnRequest");
  EXPECT_EQ(call<f32>(REQ_DELAY, REF), 0.5f);
  EXPECT_EQ(call<s32>(DEREF_WORD16, REF), 7);
  EXPECT_EQ(call<s32>(DEREF_WORD16_SYSTEM, REF), 7);  // the same body at its other entry
  for (auto [stored, read] : std::vector<std::pair<u32, u32>>{{0, 0}, {1, 1}, {2, 2}, {7, 0},
                                                                {0xffffffff, 0}}) {
    call<u32>(REQ_SET_MODE, REF, stored);
    EXPECT_EQ(mode(), stored);
    EXPECT_EQ(call<u32>(REQ_MODE, REF), read) << stored;
  }
  put_u32(img.base + REQUEST + 4, 12345);  // a name id not in the string table
  EXPECT_EQ(call<u32>(REQ_NAME, REF), 0u);
  put_u32(img.base + REQUEST, 0);
  EXPECT_EQ(call<u32>(REQ_INSTANCE, REF), 0u);
  EXPECT_EQ(call<u32>(REC8_CLEAR, REF), REF);
  EXPECT_EQ(get_u32(REF), 0u);
  EXPECT_EQ(get_u32(REF + 4), 0u);
}

TEST_F(Requests, OnceOnlyRequestCallsItsFunctionOnceWithTheOwner) {
  request(1);
  fire();
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(get_u32(img.base + ARG), owner_instance - img.base);
  EXPECT_EQ(mode(), 2u);
  fire();
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(flow_asked, 0);  // no flow condition
  EXPECT_TRUE(active().empty()) << "called at once: no pool node taken";
}

TEST_F(Requests, EveryTimeRequestFiresEachTime) {
  for (u32 m : {0u, 7u}) {  // modes other than 1 and 2 act as 0
    put_u32(img.base + CALLS, 0);
    request(m);
    fire();
    fire();
    EXPECT_EQ(calls(), 2u) << m;
    EXPECT_EQ(mode(), m);
  }
}

TEST_F(Requests, DelayedRequestTakesATaskNode) {
  request(1, 0.5f);
  fire();
  EXPECT_EQ(calls(), 0u);
  EXPECT_EQ(active(), std::vector<u32>{node});
  EXPECT_EQ(get_u16(node + guest::TASK_KIND), guest::TASK_KIND_SCRIPT_CALL);
  EXPECT_EQ(get_f32(node + guest::TASK_DELAY), 0.5f);
  EXPECT_EQ(get_u32(node + guest::STASK_INSTANCE), target);
  EXPECT_EQ(get_string(get_u32(node + guest::STASK_NAME)), "OnRequest");
  EXPECT_EQ(get_u32(node + guest::STASK_ARG), owner_instance);
  EXPECT_EQ(get_u32(node + guest::TASK_OWNER), 0u);
  EXPECT_EQ(mode(), 2u);
  // the pool's steps: not yet, then the call when the delay has passed
  call<void>(TASK_SCRIPT_STEP, node, 0.25f);
  EXPECT_EQ(calls(), 0u);
  call<void>(TASK_SCRIPT_STEP, node, 0.25f);
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(get_u32(img.base + ARG), owner_instance - img.base);
  EXPECT_NE(get_u8(node + guest::TASK_FLAGS) & guest::TASK_REMOVE, 0) << "the task ends";
}

TEST_F(Requests, FullTaskPoolDropsADelayedRequest) {
  request(0, 0.5f);
  fire();  // takes the pool's one node
  ASSERT_EQ(active(), std::vector<u32>{node});
  request(1, 0.5f);
  fire();
  EXPECT_EQ(active(), std::vector<u32>{node});
  EXPECT_EQ(mode(), 1u);
  // a later attempt with a free node fires it
  guest::rec_task_detach(ctx, node);
  fire();
  EXPECT_EQ(active(), std::vector<u32>{node});
  EXPECT_EQ(mode(), 2u);
}

// A function that fires its own request again: a once-only request is spent before its function
// runs, so that firing does nothing; an every-time request runs again at each firing.
TEST_F(Requests, FunctionFiringItsOwnRequest) {
  struct Case {
    u32 mode, calls, mode_after;
  } cases[] = {{1, 1, 2}, {0, 3, 0}, {7, 3, 7}};
  for (const Case& k : cases) {
    put_u32(img.base + CALLS, 0);
    request(k.mode, 0.0f, -1, ~0u, "OnRefire");
    fire();
    EXPECT_EQ(calls(), k.calls) << k.mode;
    EXPECT_EQ(mode(), k.mode_after) << k.mode;
  }
  EXPECT_TRUE(active().empty());
}

// Delayed, the request is spent only once its task has a node: with the pool full it stays
// once-only and fires at a later attempt; when its task runs, the function's own firing of it
// does nothing.
TEST_F(Requests, DelayedFunctionFiringItsOwnRequest) {
  request(0, 0.5f);
  fire();  // takes the pool's one node
  request(1, 0.5f, -1, ~0u, "OnRefire");
  fire();
  EXPECT_EQ(mode(), 1u);
  guest::rec_task_detach(ctx, node);
  fire();
  ASSERT_EQ(active(), std::vector<u32>{node});
  EXPECT_EQ(mode(), 2u);
  call<void>(TASK_SCRIPT_STEP, node, 0.5f);
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(mode(), 2u);
}

TEST_F(Requests, FlowConditionHoldsTheRequestBack) {
  request(1, 0.0f, 3);
  flow = 2;
  fire();
  EXPECT_EQ(flow_asked, 1);
  EXPECT_EQ(calls(), 0u);
  EXPECT_EQ(mode(), 1u);  // still once-only
  flow = 3;
  fire();
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(mode(), 2u);
  // -1 ignores the flow state
  put_u32(img.base + CALLS, 0);
  request(0, 0.0f, -1);
  flow = 9;
  const int asked = flow_asked;
  fire();
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(flow_asked, asked);
}

TEST_F(Requests, UnknownNameCallsTheDefaultFunction) {
  request(0);
  put_u32(img.base + REQUEST + 4, 12345);
  fire();
  EXPECT_EQ(calls(), 0u);
  EXPECT_EQ(get_u32(img.base + DEFAULT_CALLS), 1u);
  EXPECT_EQ(get_u32(img.base + DEFAULT_ARG), owner_instance - img.base);
}

TEST_F(Requests, WithoutOwnerTheArgumentIsNull) {
  request(0, 0.0f, -1, 0);
  put_u32(img.base + ARG, 0xeeeeeeee);
  fire();
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(get_u32(img.base + ARG), 0u);
}

TEST_F(Requests, RequestsThatCannotFireChangeNothing) {
  // no target
  request(1, 0.0f, 3);
  put_u32(img.base + REQUEST, 0);
  fire();
  // spent
  request(2, 0.0f, 3);
  request(2, 0.5f, 3);
  fire();
  EXPECT_EQ(flow_asked, 0);
  EXPECT_EQ(calls(), 0u);
  EXPECT_TRUE(active().empty());
  EXPECT_EQ(get_u8(node + guest::TASK_FLAGS) & guest::TASK_IN_USE, 0) << "no node taken";
  EXPECT_EQ(mode(), 2u);
}

// A cleared handle (as the start-up leaves the main loop's pending one, or a script that passed
// no request) holds no request: no target, no name, spent, no delay; setting its mode and firing
// it change nothing.
TEST_F(Requests, AClearedHandleHoldsNoRequest) {
  request(1);
  call<u32>(REC8_CLEAR, REF);
  EXPECT_EQ(call<u32>(REQ_INSTANCE, REF), 0u);
  EXPECT_EQ(call<u32>(REQ_NAME, REF), 0u);
  EXPECT_EQ(call<u32>(REQ_MODE, REF), 2u);
  EXPECT_EQ(call<f32>(REQ_DELAY, REF), 0.0f);
  call<u32>(REQ_SET_MODE, REF, 0u);
  fire();
  EXPECT_EQ(calls(), 0u);
  EXPECT_EQ(flow_asked, 0);
  EXPECT_TRUE(active().empty());
  EXPECT_EQ(mode(), 1u) << "the request the handle held is as it was";
}

// A request is a record of script memory that the script named: a handle whose request the
// script made point elsewhere (here a well-formed mode-1 request planted at the SetSyscall table)
// holds no request. Nothing fires and its mode is not written there, with one line.
TEST_F(Requests, ARequestOutsideScriptMemoryIsNoRequest) {
  const u32 r = owned::SYSCALL_TABLE;
  put_words(r, {target - img.base, test::script_hash("OnRequest"), 1, F(0.0f), u32(-1)});
  put_words(REF, {r, owner_instance});
  const std::vector<u32> words = cells(r, 5);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(REQ_INSTANCE, REF), 0u);
  EXPECT_EQ(call<u32>(REQ_NAME, REF), 0u);
  EXPECT_EQ(call<u32>(REQ_MODE, REF), 2u);
  call<u32>(REQ_SET_MODE, REF, 0u);
  fire();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[script] the request at 0x00001000 "
                                                        "lies outside script memory"),
            std::string::npos);
  EXPECT_EQ(calls(), 0u);
  EXPECT_TRUE(active().empty());
  EXPECT_EQ(cells(r, 5), words);
}

// A request that waits for a flow value before the front end has set the flow controller (its
// word 0) does not fire: no flow value holds, and nothing is called through address 0.
TEST_F(Requests, WithoutAFlowControllerAFlowConditionNeverHolds) {
  put_u32(FLOW_CONTROLLER, 0);
  request(1, 0.0f, 3);
  testing::internal::CaptureStderr();
  fire();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no flow controller"), std::string::npos);
  EXPECT_EQ(calls(), 0u);
  EXPECT_EQ(mode(), 1u);  // it fires at a later attempt
  // a request that asks for no flow value fires as ever
  request(1, 0.0f, -1);
  fire();
  EXPECT_EQ(calls(), 1u);
}

}  // namespace requests_test
}  // namespace script_test
