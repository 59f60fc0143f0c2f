// The save block and its slot streams, the profile's save data through them (a round trip, the
// add rules on load, and damaged images bounded by the slot), and the game-state defaults with
// their save hooks.
#include <vector>

#include "tests/guest/game_state/game_state_fixture.h"

namespace game_state_test {
namespace save_test {

constexpr u32 INIT = 0x273910, STREAM = 0x273b70, USED = 0x274030, CLEAR = 0x274110,
              CLEAR_SLOTS = 0x273b00, SAVE = 0x153c20, LOAD = 0x153cf0, REWIND = 0x2741f0,
              WRITE_U32 = 0x274190, READ_U32 = 0x274250, READ_U8 = 0x274280,
              WRITE_U8 = 0x2741c0, SAVE_HOOK = 0x153970, LOAD_HOOK = 0x1539c0,
              RESET = 0x152c00, LOAD_BITS = 0x153790;
constexpr u32 HEAP_FREE = 0x399a64, HEAP_TOP = 0x399a6c, TOP = 0x1f00000;

class Save : public GameStateTest {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    put_u32(HEAP_FREE, 0x100000);
    put_u32(HEAP_TOP, TOP);
  }
  u32 stream(s32 i) { return call<u32>(STREAM, i); }
  u32 image(s32 i) { return get_u32(stream(i) + SST_IMAGE); }
  u32 length(s32 i) { return get_u32(image(i) + SIMG_LENGTH); }
};

TEST_F(Save, BlockLayout) {
  call<void>(INIT, 2, 1024, 64);
  const u32 block = get_u32(MCF_BLOCK);
  EXPECT_EQ(get_u32(MCF_BLOCK_SIZE), 2128u);
  EXPECT_EQ(block % 16, 0u);
  EXPECT_EQ(get_u32(MCF_AREA), block + 16);
  EXPECT_EQ(image(0), block + 80);
  EXPECT_EQ(image(1), block + 1104);
  for (s32 i = 0; i < 2; ++i) {
    EXPECT_EQ(get_u32(stream(i) + SST_CAPACITY), 1024u);
    EXPECT_EQ(get_u32(stream(i) + SST_READ), 112u);
    EXPECT_EQ(length(i), 112u);
    EXPECT_EQ(call<u32>(USED, stream(i)), 0u);
  }
  call<void>(WRITE_U8, stream(1), 0x1ff);
  EXPECT_EQ(length(1), 113u);
  EXPECT_EQ(call<u32>(USED, stream(1)), 1u);
  call<void>(CLEAR_SLOTS);
  EXPECT_EQ(length(1), 112u);
  EXPECT_EQ(get_u8(image(1) + 112), 0xff);  // cleared, not erased
}

TEST_F(Save, StreamsAreBoundedByTheSlot) {
  call<void>(INIT, 1, 128, 16);
  const u32 s = stream(0);
  call<void>(WRITE_U8, s, 7);
  call<void>(WRITE_U32, s, 0x11223344);  // at the odd position 113
  EXPECT_EQ(length(0), 117u);
  for (u32 i = 0; i < 3; ++i) call<void>(WRITE_U32, s, 0xaaaaaaaa);
  EXPECT_EQ(length(0), 125u);  // the third word did not fit
  call<void>(WRITE_U32, s, 1);
  EXPECT_EQ(length(0), 125u);
  call<void>(REWIND, s);
  EXPECT_EQ(call<u32>(READ_U8, s), 7u);
  EXPECT_EQ(call<u32>(READ_U32, s), 0x11223344u);
  put_u8(image(0) + 117, 0xff);
  EXPECT_EQ(call<u32>(READ_U8, s), 255u);
  put_u32(s + SST_READ, 126);
  EXPECT_EQ(call<u32>(READ_U32, s), 0u);  // past the slot: zeros
  EXPECT_EQ(get_u32(s + SST_READ), 130u);
}

// The area after the header carries the bit block's 12 bytes: an area the configuration makes
// larger gets zeros past them, not the words that follow the block (the area's last word was the
// word after the marker); an area of 12 bytes or fewer takes them as they stand.
TEST_F(Save, TheBitsAreaTakesTheBitBlockOnly) {
  for (u32 area : {8u, 12u, 16u, 32u}) {
    SCOPED_TRACE(area);
    call<void>(INIT, 1, 256, area);
    const u32 at = get_u32(MCF_AREA);
    for (u32 o = 0; o < area; o += 4) put_u32(at + o, 0xa5a5a5a5);
    put_words(GST_BIT_BLOCK, {0x11, 0x22, 0x33, 0xdeadbeef, 0xdeadbeef});
    call<void>(0x153780);  // save the bits
    for (u32 o = 0; o < area; o += 4)
      EXPECT_EQ(get_u32(at + o), o < 12 ? 0x11u * (o / 4 + 1) : 0u) << o;
  }
}

// A slot the save block does not hold (past the count, or any slot of a block the heap refused)
// has the stream 0: it has no name, value or use, and its operations and the streams' readers
// and writers read or write nothing through it (they read and wrote at address 8 up); a read of
// it gives zeros.
TEST_F(Save, AStreamOfZeroHasNoNameValueOrUse) {
  constexpr u32 NAME = WORK, OUT = WORK + 0x100;
  put_u16(NAME, 'A');
  put_u16(NAME + 2, 0);
  for (const bool block : {true, false}) {
    SCOPED_TRACE(block ? "past the count" : "no block");
    call<void>(INIT, 2, block ? 256u : 64u, 16);  // slots of 64 bytes hold no header: no block
    const u32 s = stream(block ? 2 : 0);
    ASSERT_EQ(s, 0u);
    EXPECT_EQ(call<u32>(USED, s), 0u);
    EXPECT_EQ(call<u32>(0x274060, s), 0u);  // name
    EXPECT_EQ(call<u32>(0x274070, s), 0u);  // value
    call<void>(0x274050, s, NAME);          // set the name
    call<void>(0x274080, s, 7u);            // set the value
    call<void>(0x274090, s);                // stamp
    call<void>(CLEAR, s);
    call<void>(0x273fd0, s, 256u, WORK + 0x1000);  // lay out
    call<void>(REWIND, s);
    call<void>(WRITE_U32, s, 0x11223344u);
    call<void>(WRITE_U8, s, 5u);
    call<void>(0x274130, s, 4u, NAME);  // bytes
    put_u32(OUT, 0xa5a5a5a5);
    call<void>(0x274200, s, 4u, OUT);
    EXPECT_EQ(get_u32(OUT), 0u);
    EXPECT_EQ(call<u32>(READ_U32, s), 0u);
    EXPECT_EQ(call<u32>(READ_U8, s), 0u);
    EXPECT_EQ(get_u32(WORK + 0x1000 + SIMG_LENGTH), 0u) << "nothing laid out";
  }
}

TEST_F(Save, ProfileRoundTripAndLoadRules) {
  call<void>(INIT, 1, 2048, 16);
  // items: 5 -> 6 related in category 12
  const u32 r12 = table(ITEM_CAT12, 188, 3);
  const s32 items[3][2] = {{5, 6}, {6, -1}, {9, -1}};
  for (u32 i = 0; i < 3; ++i) {
    put_u32(r12 + 188 * i, u32(items[i][0]));
    put_u32(r12 + 188 * i + ITEM12_CHAIN, u32(items[i][1]));
  }
  table(ITEM_CAT13, 200, 0);
  const u32 s = stream(0);
  call<void>(SAVE, PROFILE, s);
  EXPECT_EQ(length(0), 112u + 4 + 40 + 40 + 4 + 23 * 16 + 2 * 12);
  EXPECT_EQ(get_u32(image(0) + 112), 0u);  // nothing completed

  call<void>(0x273fd0, s, 2048, image(0));
  put_u8(entry(9) + PEN_COMPLETED, 1);
  put_u8(entry(9) + PEN_BONUS_EVER, 1);
  put_u32(entry(9) + PEN_BEST_RESULT, 0x12345678);
  put_u32(entry(9) + PEN_STAGE_VALUE, 99);  // not saved
  put_u8(PROFILE_FLAGS + 5, 1);
  put_u32(PROFILE_COUNTERS + 8, 44);
  put_u32(PROFILE_SAVED_WORD, 0xabc);
  put_u32(slot(1) + PSL_COUNT12, 3);
  put_words(slot(1) + PSL_IDS12, {5, 9, 6});  // 5 and 6 of one chain
  put_u32(slot(1) + PSL_VALUE, 15);
  call<void>(SAVE, PROFILE, s);

  for (u32 o = 4; o < PRF_BYTES; o += 4) put_u32(PROFILE + o, 0);
  put_u32(entry(9) + PEN_STAGE_VALUE, 98);
  put_u8(PROFILE_FLAGS + 5, 0);
  put_u32(PROFILE_COUNTERS + 8, 0);
  put_u32(PROFILE_SAVED_WORD, 0);
  call<void>(REWIND, s);
  call<void>(LOAD, PROFILE, s);
  EXPECT_EQ(get_u32(PROFILE + PRF_CURRENT), 9u);
  EXPECT_EQ(get_u8(entry(9) + PEN_COMPLETED), 1);
  EXPECT_EQ(get_u8(entry(9) + PEN_BONUS_EVER), 1);
  EXPECT_EQ(get_u32(entry(9) + PEN_BEST_RESULT), 0x12345678u);
  EXPECT_EQ(get_u32(entry(9) + PEN_STAGE_VALUE), 98u);  // start-table fields untouched
  EXPECT_EQ(get_u8(PROFILE_FLAGS + 5), 1);
  EXPECT_EQ(get_u32(PROFILE_COUNTERS + 8), 44u);
  EXPECT_EQ(get_u32(PROFILE_SAVED_WORD), 0xabcu);
  EXPECT_EQ(get_u32(slot(1) + PSL_COUNT12), 2u);  // 6 took 5's place
  EXPECT_EQ(get_u32(slot(1) + PSL_IDS12), 6u);
  EXPECT_EQ(get_u32(slot(1) + PSL_IDS12 + 4), 9u);
  EXPECT_EQ(get_u32(slot(1) + PSL_VALUE), 15u);
  EXPECT_EQ(get_u8(PROFILE_LOADED), 1);
}

TEST_F(Save, ADamagedImageStaysInsideTheSlotAndTheLists) {
  call<void>(INIT, 1, 1024, 16);
  table(ITEM_CAT12, 188, 0);
  table(ITEM_CAT13, 200, 0);
  const u32 s = stream(0);
  // current index 1000, then a slot record claiming 4 billion ids
  put_u32(image(0) + 112, 1000);
  const u32 slot0 = 112 + 4 + 40 + 40 + 4 + 23 * 16;
  put_u32(image(0) + slot0, 0xffffffff);
  for (u32 k = 4; k < 1024 - slot0; k += 4) put_u32(image(0) + slot0 + k, k);
  call<void>(LOAD, PROFILE, s);
  EXPECT_EQ(get_u32(PROFILE + PRF_CURRENT), 0u);  // an index outside the entries
  EXPECT_EQ(get_u32(slot(0) + PSL_COUNT12), PSL_MAX_IDS);
  EXPECT_EQ(get_u32(slot(0) + PSL_IDS12 + 4 * 49), 200u);
  // at most 50 ids per list were read
  EXPECT_LE(get_u32(s + SST_READ), 112u + 4 + 40 + 40 + 4 + 23 * 16 + 2 * (4 + 200 + 4 + 200 + 4));
}

TEST_F(Save, DefaultsAndHooks) {
  constexpr u32 TABLE = WORK + 0x100, OPS = 0x5fb000;
  std::vector<std::pair<u32, u32>> ops;  // (slot, a1)
  put_u32(STATE, TABLE);
  for (u32 slot = 0; slot < 256; slot += 4) {
    put_u32(TABLE + slot, OPS + slot);
    on_call(OPS + slot, [&ops, slot](GuestContext& c) {
      ops.push_back({slot, reg_u32(c, R_A1)});
      reg_set_u32(c, R_V0, 0x5e771);  // the setting slot +48 answers this
    });
  }
  call<void>(INIT, 1, 2048, 12);
  named_var(0x36d160, "w00", 7);
  named_var(0x36d198, "w08", 0);
  named_var(0x36d1a8, "mode", 5);
  put_string(0x36d1c0, "bad mode %d");
  put_u32(GST_W08, 3);
  put_u32(GST_BITS_A, 0xffff);
  call<void>(RESET, STATE);
  const std::vector<u32> slots = {32, 40, 52, 60, 64, 64, 104, 112, 160, 120, 128, 136, 144,
                                  168, 184, 192, 152, 176, 24, 84, 92, 200};
  std::vector<u32> got;
  for (auto [slot, a1] : ops) got.push_back(slot);
  EXPECT_EQ(got, slots);  // the mode 5 is reported, not applied
  EXPECT_EQ(ops[5].second, 1u);
  EXPECT_EQ(get_u32(GST_BITS_A), 0u);
  EXPECT_EQ(get_u32(GST_W00), 7u);   // stored although the setter would refuse it
  EXPECT_EQ(get_u32(GST_W08), 0u);   // a 0 value is applied too
  EXPECT_EQ(get_u32(GST_FLAGS), 0u);
  EXPECT_EQ(get_u32(PROFILE + PRF_CURRENT), 22u);  // a new profile
  EXPECT_EQ(get_u32(MCF_PACK), SAVE_HOOK);
  EXPECT_EQ(get_u32(MCF_UNPACK), LOAD_HOOK);

  // save, change, load: bits are ORed back, the setting goes to slot +52, the profile returns
  table(ITEM_CAT12, 188, 0);
  table(ITEM_CAT13, 200, 0);
  put_u32(GST_BITS_A, 0x5);
  put_u32(GST_BITS_B, 0x30);
  put_u32(GST_MARK, 1);
  put_u8(entry(4) + PEN_COMPLETED, 1);
  ps2_invoke<void>(ctx, get_u32(MCF_PACK), stream(0));
  EXPECT_EQ(get_u32(get_u32(MCF_AREA)), 0x5u);
  EXPECT_EQ(get_u32(image(0) + 112), 0x5e771u);
  put_u32(GST_BITS_A, 0x100);
  put_u32(GST_BITS_B, 0);
  put_u32(GST_MARK, 0);
  put_u8(entry(4) + PEN_COMPLETED, 0);
  ops.clear();
  call<void>(REWIND, stream(0));
  ps2_invoke<void>(ctx, get_u32(MCF_UNPACK), stream(0));
  EXPECT_EQ(get_u32(GST_BITS_A), 0x105u);
  EXPECT_EQ(get_u32(GST_BITS_B), 0x30u);
  EXPECT_EQ(get_u32(GST_MARK), 1u);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0], (std::pair<u32, u32>{52, 0x5e771}));
  EXPECT_EQ(get_u8(entry(4) + PEN_COMPLETED), 1);
  EXPECT_EQ(get_u32(PROFILE + PRF_CURRENT), 4u);

  // an area of zeros changes no bit and leaves the marker
  put_words(get_u32(MCF_AREA), {0, 0, 0});
  put_u32(GST_MARK, 0);
  call<void>(LOAD_BITS);
  EXPECT_EQ(get_u32(GST_BITS_A), 0x105u);
  EXPECT_EQ(get_u32(GST_MARK), 0u);
}

}  // namespace save_test
}  // namespace game_state_test
