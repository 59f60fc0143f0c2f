// The compiler's run-time support over recording stand-ins: the static-constructor runner, array
// construction and destruction, the destructor chain and pointer-to-member calls.
#include <algorithm>
#include <string>
#include <vector>

#include "guest/platform/cxx.h"
#include "runtime/host/diag.h"
#include "tests/support/guest_fixture.h"

namespace cxx_test {

using namespace guest;

constexpr u32 RUN_STATIC_CTORS = 0x100000, ARRAY_DESTROY = 0x100030, ARRAY_CONSTRUCT = 0x1000a0,
              REGISTER_DTOR = 0x100660, CALL_TABLE = 0x100690, PMF_CALL = 0x100710;

struct Seen {
  u32 fn;
  u64 a0, a1, a2, a3;
};

class Cxx : public test::GuestTest {
 protected:
  // A stand-in at `fn` that records its arguments and returns `result` (a0 when 0).
  void record(u32 fn, u32 result = 0) {
    on_call(fn, [this, fn, result](GuestContext& c) {
      seen.push_back({fn, reg_u64(c, R_A0), reg_u64(c, R_A1), reg_u64(c, R_A2),
                      reg_u64(c, R_A3)});
      reg_set_u32(c, R_V0, result ? result : reg_u32(c, R_A0));
    });
  }
  std::vector<Seen> seen;
};

TEST_F(Cxx, StaticCtorsRunEveryTableEntryInPositionOrder) {
  const u32 n = (CXX_STATIC_CTOR_TABLE_END - CXX_STATIC_CTOR_TABLE) / 4;
  ASSERT_EQ(n, 177u);
  // Entry k names function F(k); the table's order is not the functions' order.
  auto fn_of = [](u32 k) { return 0x01f00000 + 16 * ((k * 7) % 177); };
  for (u32 k = 0; k < n; ++k) {
    put_u32(CXX_STATIC_CTOR_TABLE + 4 * k, fn_of(k));
    record(fn_of(k));
  }
  put_u32(CXX_STATIC_CTOR_TABLE_END, 0x01f0fff0);  // one past the end: never called
  record(0x01f0fff0);
  call<void>(RUN_STATIC_CTORS);
  ASSERT_EQ(seen.size(), n);
  for (u32 k = 0; k < n; ++k) EXPECT_EQ(seen[k].fn, fn_of(k)) << k;
  // The first initialiser sees the registers the runner set.
  EXPECT_EQ(seen[0].a0, CXX_STATIC_CTOR_TABLE);
  EXPECT_EQ(seen[0].a1, CXX_STATIC_CTOR_TABLE_END);
  EXPECT_EQ(seen[0].a2, CXX_STATIC_CTOR_ARG);
  EXPECT_EQ(seen[0].a3, CXX_STATIC_CTOR_ARG);
}

TEST_F(Cxx, CallTableRanges) {
  constexpr u32 T = 0x10000;
  put_words(T, {0x01f00010, 0x01f00020, 0x01f00010});
  record(0x01f00010);
  record(0x01f00020);
  struct Case {
    u32 first, end;
    std::vector<u32> want;
  };
  const Case cases[] = {
      {T, T, {}},                                         // empty
      {T + 8, T, {}},                                     // reversed: nothing
      {T, T + 12, {0x01f00010, 0x01f00020, 0x01f00010}},  // ascending position order
      {T + 4, T + 6, {0x01f00020}},                       // a partial last word still counts
  };
  for (const Case& k : cases) {
    seen.clear();
    call<void>(CALL_TABLE, k.first, k.end, 0u, 0u);
    std::vector<u32> got;
    for (const Seen& s : seen) got.push_back(s.fn);
    EXPECT_EQ(got, k.want) << std::hex << k.first << ".." << k.end;
  }
}

TEST_F(Cxx, DestructorRecordsChainNewestFirst) {
  EXPECT_EQ(get_u32(CXX_GLOBAL_DTOR_CHAIN), 0u);
  put_words(0x20000, {0xaaaa, 0xbbbb, 0xcccc});  // stale record contents are overwritten
  EXPECT_EQ(call<u32>(REGISTER_DTOR, 0x30000u, 0x140000u, 0x20000u), 0x30000u);
  EXPECT_EQ(call<u32>(REGISTER_DTOR, 0u, 0x150000u, 0x20010u), 0u);
  EXPECT_EQ(get_u32(CXX_GLOBAL_DTOR_CHAIN), 0x20010u);
  EXPECT_EQ(get_u32(0x20010 + DTOR_REC_NEXT), 0x20000u);
  EXPECT_EQ(get_u32(0x20010 + DTOR_REC_FUNCTION), 0x150000u);
  EXPECT_EQ(get_u32(0x20010 + DTOR_REC_OBJECT), 0u);  // an array-destructor function
  EXPECT_EQ(get_u32(0x20000 + DTOR_REC_NEXT), 0u);    // the first record ends the chain
  EXPECT_EQ(get_u32(0x20000 + DTOR_REC_FUNCTION), 0x140000u);
  EXPECT_EQ(get_u32(0x20000 + DTOR_REC_OBJECT), 0x30000u);
}

TEST_F(Cxx, ArrayConstructionCallsEachElementInOrderWithFlagOne) {
  constexpr u32 CTOR = 0x01f00100, DTOR = 0x01f00200, B = 0x40000;
  record(CTOR);
  record(DTOR);
  put_u32(B, 0x12345678);
  call<void>(ARRAY_CONSTRUCT, B, CTOR, DTOR, 24u, 3u);
  ASSERT_EQ(seen.size(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].fn, CTOR);
    EXPECT_EQ(seen[i].a0, B + 24 * i);
    EXPECT_EQ(seen[i].a1, 1u);
  }
  EXPECT_EQ(get_u32(B), 0x12345678u);  // an empty constructor leaves the memory as it was
  for (s32 count : {0, -1}) {
    seen.clear();
    call<void>(ARRAY_CONSTRUCT, B, CTOR, 0u, 24u, count);
    EXPECT_TRUE(seen.empty()) << count;
  }
}

TEST_F(Cxx, ArrayDestructionRunsLastElementFirstWithFlagMinusOne) {
  constexpr u32 DTOR = 0x01f00200, B = 0x40000;
  record(DTOR);
  call<void>(ARRAY_DESTROY, B, DTOR, 2176u, 3u);
  ASSERT_EQ(seen.size(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].a0, B + 2176 * (2 - i));
    EXPECT_EQ(seen[i].a1, ~0ull);  // -1, so a deleting destructor frees nothing
  }
  seen.clear();
  call<void>(ARRAY_DESTROY, B, DTOR, 16u, 0u);
  EXPECT_TRUE(seen.empty());
}

TEST_F(Cxx, ArrayNewWritesItsHeaderBeforeTheElements) {
  constexpr u32 CTOR = 0x01f00100, B = 0x40000;
  record(CTOR);
  put_u32(B + 12, 0x5a5a5a5a);
  EXPECT_EQ(cxx_array_new(ctx, B, CTOR, 0, 412, 74), B + 16);
  EXPECT_EQ(get_u32(B + ARRAY_HDR_ELEMENT_SIZE), 412u);
  EXPECT_EQ(get_u32(B + ARRAY_HDR_COUNT), 74u);
  EXPECT_EQ(get_u32(B + ARRAY_HDR_DTOR), 0u);
  EXPECT_EQ(get_u32(B + 12), 0x5a5a5a5au);  // the fourth word is not written
  ASSERT_EQ(seen.size(), 74u);
  EXPECT_EQ(seen.front().a0, B + 16);
  EXPECT_EQ(seen.back().a0, B + 16 + 73 * 412);
}

TEST_F(Cxx, PointerToMemberCallsAdjustTheObjectAndPickTheFunction) {
  constexpr u32 OBJ = 0x50000, VT = 0x51000, REC = 0x52000;
  constexpr u32 PLAIN = 0x01f00300, VIRTUAL = 0x01f00400, OTHER = 0x01f00500;
  record(PLAIN, 0x77);
  record(VIRTUAL, 0x88);
  record(OTHER, 0x99);
  // The adjusted object (OBJ + 4) holds its table pointer at +16; slot +12 is VIRTUAL.
  put_u32(OBJ + 4 + 16, VT);
  put_words(VT, {OTHER, OTHER, OTHER, VIRTUAL, OTHER});
  // The unadjusted object's table would lead elsewhere.
  put_u32(OBJ + 16, VT + 4);
  struct Case {
    s32 delta, index;
    u32 word, want_fn, want_object, want_result;
  };
  const Case cases[] = {
      {8, -1, PLAIN, PLAIN, OBJ + 8, 0x77},      // plain function
      {-4, -100, PLAIN, PLAIN, OBJ - 4, 0x77},   // any negative index is plain
      {4, 12, 16, VIRTUAL, OBJ + 4, 0x88},       // virtual: table pointer at +16, slot +12
      {4, 0, 16, OTHER, OBJ + 4, 0x99},          // index 0 is a virtual slot
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.delta << " " << k.index);
    put_words(REC, {u32(k.delta), u32(k.index), k.word});
    seen.clear();
    reg_set_u32(ctx, R_T9, REC);
    EXPECT_EQ(call<u32>(PMF_CALL, OBJ, 0xabcu, 0xdefu), k.want_result);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].fn, k.want_fn);
    EXPECT_EQ(seen[0].a0, k.want_object);
    EXPECT_EQ(seen[0].a1, 0xabcu);  // further arguments pass unchanged
    EXPECT_EQ(seen[0].a2, 0xdefu);
    // The translated form reaches the same member.
    seen.clear();
    EXPECT_EQ(cxx_pmf_invoke<u32>(ctx, REC, OBJ, 0xabcu), k.want_result);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].fn, k.want_fn);
    EXPECT_EQ(seen[0].a0, k.want_object);
  }
}

// A member that names no function (the empty member, a table slot of 0, a word where no function
// starts) is not called, by the guest's call or the translated form: the call answers 0, with one
// line for the record.
TEST_F(Cxx, APointerToMemberThatNamesNoFunctionIsNotCalled) {
  constexpr u32 OBJ = 0x50000, VT = 0x51000, REC = 0x52000, NOWHERE = 0x01f00600;
  put_u32(OBJ + 16, VT);
  put_words(VT, {0, 0, 0, 0});
  struct Case {
    const char* what;
    std::vector<u32> words;
    const char* line;
  };
  const Case cases[] = {
      {"the empty member", {0, 0, 0}, "is empty"},
      {"a slot of 0", {0, 12, 16}, "leads to 00000000"},
      {"no function there", {0, u32(-1), NOWHERE}, "leads to 01f00600"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_words(REC, {k.words[0], k.words[1], k.words[2]});
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    reg_set_u32(ctx, R_T9, REC);
    EXPECT_EQ(call<u32>(PMF_CALL, OBJ, 0xabcu), 0u);
    EXPECT_EQ(cxx_pmf_invoke<u32>(ctx, REC, OBJ, 0xabcu), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("[cxx] the member at 00052000 ") + k.line), std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(Cxx, PointerToMemberIsNullOnlyWhenAllTwelveBytesAreZero) {
  constexpr u32 REC = 0x52000;
  put_u32(REC + 12, 0xffffffff);  // the bytes after the record are not part of it
  EXPECT_EQ(cxx_pmf_nonnull(ctx, REC), 0u);
  for (u32 word = 0; word < 3; ++word) {
    put_words(REC, {0, 0, 0});
    put_u32(REC + 4 * word, word == 1 ? 0x80000000u : 1u);
    EXPECT_EQ(cxx_pmf_nonnull(ctx, REC), 1u) << word;
  }
}

}  // namespace cxx_test
