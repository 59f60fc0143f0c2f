// The save block's save and load flow: slots packed through the callback, the block guarded and
// written to the card by the manager, read back, verified and unpacked; damaged blocks rejected.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest/platform/iop_clients.h"
#include "tests/guest/game_state/game_state_fixture.h"
#include "tests/support/iop_world.h"
#include "tests/support/level_files.h"

namespace game_state_test {
namespace save_flow_test {

constexpr u32 INIT = 0x273910, STREAM = 0x273b70, PACK_SLOT = 0x273b90, UNPACK_SLOT = 0x273c30,
              SAVE = 0x273d40, BEGIN = 0x273e00, VERIFY = 0x273e80, QUERY = 0x273d10,
              BLOCKS = 0x273c80, WORD0 = 0x273f50, WORD1 = 0x273f70, CRC = 0x273f90;
constexpr u32 PACK_FN = 0x2a1000, UNPACK_FN = 0x2a1100;
constexpr u32 HEAP_FREE = 0x399a64, HEAP_TOP = 0x399a6c, TOP = 0x1f00000;
constexpr u32 ENTRY = WORK, SLOT_NAME = WORK + 0x40;

// The CRC the block carries, computed bit by bit.
u32 reference_crc(const std::vector<u8>& bytes) {
  return test::save_block_crc(bytes.data(), bytes.size());
}

class SaveFlow : public GameStateTest, public test::IopWorld {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    iop_world_start();
    put_u32(HEAP_FREE, 0x100000);
    put_u32(HEAP_TOP, TOP);
    plant_card_manager();
    put_string(SAVE_PATH_FORMAT, "%s/%s");
    call<void>(0x1d65d0, 16, WORK + 0x800);  // the icon data block: its size, then its bytes
    put_string(ENTRY, "DATA");
    put_u16string(SLOT_NAME, u"Slot");
    call<void>(INIT, 2, 256, 32);
    put_u32(MCF_NAME, ENTRY);
    put_u32(MCF_WORD0, 0x12345678);
    put_u32(MCF_WORD1, 0x9abcdef0);
    put_u32(MCF_PACK, PACK_FN);
    put_u32(MCF_UNPACK, UNPACK_FN);
    on_call(PACK_FN, [this](GuestContext& c) {
      save_write_u32(c, reg_u32(c, R_A0), packed);
      save_write_u8(c, reg_u32(c, R_A0), 0x5e);
    });
    on_call(UNPACK_FN, [this](GuestContext& c) { unpacked = save_read_u32(c, reg_u32(c, R_A0)); });
  }
  void TearDown() override {
    iop_world_stop();
    GameStateTest::TearDown();
  }
  void run() {
    for (int steps = 0; call<u32>(0x1d76d0) == 0; ++steps) {
      ASSERT_LT(steps, 500);
      call<void>(0x1d6610);
    }
  }
  u32 stream(s32 i) { return call<u32>(STREAM, i); }
  u32 length(s32 i) { return get_u32(get_u32(stream(i) + SST_IMAGE) + SIMG_LENGTH); }
  std::vector<u8> slot_bytes() {
    std::vector<u8> v;
    for (u32 i = 0; i < 512; ++i) v.push_back(get_u8(get_u32(MCF_BLOCK) + 16 + i));
    return v;
  }
  // All of guest RAM.
  static std::vector<u8> ram() {
    const u8* p = mem_host_ptr(0);
    return std::vector<u8>(p, p + 0x2000000);
  }
  u32 packed = 0xabcdef01, unpacked = 0;
};

TEST_F(SaveFlow, SavedBlockLoadsVerifiesAndUnpacks) {
  ASSERT_EQ(mc_init(ctx), 0);
  call<void>(PACK_SLOT, 1, SLOT_NAME, 77);
  EXPECT_EQ(length(1), 117u);
  EXPECT_EQ(get_u16string(call<u32>(0x274060, stream(1))), u"Slot");
  EXPECT_EQ(call<u32>(0x274070, stream(1)), 77u);
  EXPECT_EQ(call<u32>(SAVE, 0, 0), 1u);
  const u32 block = get_u32(MCF_BLOCK);
  EXPECT_EQ(get_u32(block), 0x12345678u);
  EXPECT_EQ(get_u32(block + 4), 0x9abcdef0u);
  EXPECT_EQ(get_u32(block + 8), 512u);
  EXPECT_EQ(get_u32(block + 12), reference_crc(slot_bytes()));
  EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_SAVE));
  run();
  ASSERT_EQ(call<s32>(0x1d76e0), SMC_OK);

  // Spoil the block in memory; the load brings the card's copy back.
  for (u32 i = 0; i < get_u32(MCF_BLOCK_SIZE); ++i) put_u8(block + i, 0xee);
  put_u32(MCF_STATE, 9);
  EXPECT_EQ(call<u32>(BEGIN, 0, 0), 1u);
  EXPECT_EQ(get_u32(MCF_STATE), 0u);
  EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_LOAD));
  run();
  ASSERT_EQ(call<s32>(0x1d76e0), SMC_OK);
  EXPECT_EQ(call<u32>(VERIFY), 1u);
  EXPECT_EQ(get_u32(MCF_STATE), 0u);
  EXPECT_EQ(length(1), 117u);
  call<void>(UNPACK_SLOT, 1);
  EXPECT_EQ(unpacked, 0xabcdef01u);
  EXPECT_EQ(call<u32>(0x274070, stream(1)), 77u);

  // The save is on the card: the query finds its entry once the card is checked.
  call<void>(0x1d65e0);
  run();
  EXPECT_EQ(call<u32>(QUERY, 0, 0), 1u);
  put_u32(MC_PORT_RECORDS + MCP_STATUS, MCP_UNFORMATTED);
  EXPECT_EQ(call<u32>(QUERY, 0, 0), 0u) << "only a listed card";
}

// A loaded block whose words, checked bytes or size word do not match is rejected and its
// slots emptied.
TEST_F(SaveFlow, DamagedBlocksAreRejected) {
  struct Damage {
    u32 offset, value;  // a block word replaced, or 0 / 0 for an expected word changed
    u32 expected_word0;
    u32 flow;
  };
  const Damage cases[] = {{0, 0, 0x12345678, 0},        {16 + 300, 0x1, 0x12345678, 5},
                          {0, 0, 0x11111111, 3},        {4, 0, 0x12345678, 4},
                          {8, 0x1000, 0x12345678, 5},   {8, 0xfffffff0, 0x12345678, 5},
                          {12, 0, 0x12345678, 5}};
  for (const Damage& d : cases) {
    put_u32(MCF_WORD0, 0x12345678);
    call<void>(PACK_SLOT, 0, SLOT_NAME, 1);
    call<void>(PACK_SLOT, 1, SLOT_NAME, 2);
    call<u32>(SAVE, 0, 0);
    put_u32(SMC_STATE, SMC_IDLE);
    const u32 block = get_u32(MCF_BLOCK);
    if (d.offset != 0 || d.value != 0)
      put_u32(block + d.offset, get_u32(block + d.offset) ^ (d.value ? d.value : 1));
    put_u32(MCF_WORD0, d.expected_word0);
    const bool good = d.flow == 0;
    EXPECT_EQ(call<u32>(VERIFY), good ? 1u : 0u) << d.offset;
    EXPECT_EQ(get_u32(MCF_STATE), d.flow) << d.offset;
    for (s32 i = 0; i < 2; ++i) EXPECT_EQ(length(i), good ? 117u : 112u) << d.offset;
  }
  // A flow state already set makes the block bad even when its checks pass.
  call<u32>(SAVE, 0, 0);
  put_u32(MCF_STATE, 2);
  EXPECT_EQ(call<u32>(VERIFY), 0u);
  EXPECT_EQ(get_u32(MCF_STATE), 2u);
  // The single checks on the flow record.
  call<u32>(SAVE, 0, 0);
  EXPECT_EQ(call<u32>(WORD0, MCF_STATE), 1u);
  EXPECT_EQ(call<u32>(WORD1, MCF_STATE), 1u);
  EXPECT_EQ(call<u32>(CRC, MCF_STATE), 1u);
  put_u32(MCF_WORD1, 0);
  EXPECT_EQ(call<u32>(WORD1, MCF_STATE), 0u);
}

// The save block as the start-up record and the heap top leave it (a heap top short of the
// block or of its stream records, slots too small for their header, sizes past 32 bits, one
// slot, four slots), with the callbacks the game-state start-up stores or none: the panels'
// slots 0 and 3 packed, saved to the card, loaded, verified and unpacked. Nothing outside the
// blocks mcflow_init gave changes, no card save or load starts without a block, and the card's
// save file then keeps its bytes.
TEST_F(SaveFlow, SlotsOutsideTheBlockAndNoBlock) {
  struct Case {
    const char* what;
    s32 count;
    u32 size, room;  // heap bytes free, past the block's own size (~0u: below it)
    bool callbacks;
    bool block;
  };
  constexpr u32 AREA = 16, SHORT = ~0u, PLENTY = 0x100000;
  constexpr u32 HEAP_STATICS = 0x399a54, HEAP_STATICS_END = 0x399a8c;
  const Case cases[] = {
      {"no room for the block", 4, 256, SHORT, true, false},
      {"no room for the stream records", 4, 256, 8, true, false},
      {"slots smaller than their header", 2, 64, PLENTY, true, false},
      {"a block past 32 bits", 0x10000, 0x10000, PLENTY, true, false},
      {"one slot", 1, 256, PLENTY, true, true},
      {"four slots", 4, 256, PLENTY, true, true},
      {"four slots, no callbacks yet", 4, 256, PLENTY, false, true},
  };
  ASSERT_EQ(mc_init(ctx), 0);
  const auto card_file = std::filesystem::path("memcard") / "mc0" / "GAMESAVE" / "DATA";
  auto card_bytes = [&] {
    std::ifstream f(card_file, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  const std::vector<u8> existing = pattern(1500, 9);
  std::vector<u32> packs, unpacks;
  on_call(PACK_FN, [&](GuestContext& c) {
    packs.push_back(reg_u32(c, R_A0));
    save_write_u32(c, reg_u32(c, R_A0), 0x5a000000 + u32(packs.size()));
  });
  on_call(UNPACK_FN, [&](GuestContext& c) {
    unpacks.push_back(save_read_u32(c, reg_u32(c, R_A0)));
  });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::create_directories(card_file.parent_path());
    std::ofstream(card_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(existing.data()), std::streamsize(existing.size()));
    packs.clear();
    unpacks.clear();
    const u32 total = AREA + 16 + u32(k.count) * k.size;
    put_u32(HEAP_FREE, k.room == SHORT ? total - 16 : k.room == PLENTY ? PLENTY : total + k.room);
    const u32 top = get_u32(HEAP_TOP);
    const std::vector<u8> before = ram();
    call<void>(INIT, k.count, k.size, AREA);
    // What the start-up stores after it.
    put_u32(MCF_NAME, ENTRY);
    put_u32(MCF_WORD0, 0x12345678);
    put_u32(MCF_WORD1, 0x9abcdef0);
    put_u32(MCF_PACK, k.callbacks ? PACK_FN : 0);
    put_u32(MCF_UNPACK, k.callbacks ? UNPACK_FN : 0);
    const u32 block = get_u32(MCF_BLOCK), streams = get_u32(MCF_STREAMS);
    const u32 block_end = block + get_u32(MCF_BLOCK_SIZE);
    ASSERT_EQ(block != 0, k.block);
    if (!k.block) {
      EXPECT_EQ(streams, 0u);
      EXPECT_EQ(get_u32(MCF_SLOT_COUNT), 0u);
      if (k.room != 8) {
        EXPECT_EQ(get_u32(HEAP_TOP), top) << "nothing taken from the heap";
      }
    }
    for (s32 i : {-1, 0, 1, 3, 4}) {
      const bool held = k.block && i >= 0 && i < k.count;
      EXPECT_EQ(call<u32>(STREAM, i), held ? streams + SST_BYTES * u32(i) : 0u) << i;
    }

    call<void>(PACK_SLOT, 0, SLOT_NAME, 10);
    call<void>(PACK_SLOT, 3, SLOT_NAME, 13);
    const bool slot3 = k.block && k.count > 3;
    std::vector<u32> packed;
    if (k.block && k.callbacks) packed.push_back(streams);
    if (slot3 && k.callbacks) packed.push_back(streams + 3 * SST_BYTES);
    EXPECT_EQ(packs, packed);
    if (k.block) {
      EXPECT_EQ(length(0), k.callbacks ? 116u : 112u) << "a callback word 0 packs nothing";
      EXPECT_EQ(call<u32>(0x274070, stream(0)), 10u);
      EXPECT_EQ(get_u16string(call<u32>(0x274060, stream(0))), u"Slot");
    }
    EXPECT_EQ(call<u32>(SAVE, 0, 0), k.block ? 1u : 0u);
    EXPECT_EQ(get_u32(SMC_STATE), k.block ? u32(SMC_SAVE) : u32(SMC_IDLE));
    run();
    EXPECT_EQ(card_bytes(), k.block ? get_bytes(block, block_end - block) : existing);

    // Spoil the block in memory; the load brings the card's copy back.
    for (u32 a = block; a < block_end; ++a) put_u8(a, 0xee);
    EXPECT_EQ(call<u32>(BEGIN, 0, 0), k.block ? 1u : 0u);
    EXPECT_EQ(get_u32(SMC_STATE), k.block ? u32(SMC_LOAD) : u32(SMC_IDLE));
    run();
    EXPECT_EQ(call<u32>(VERIFY), k.block ? 1u : 0u);
    EXPECT_EQ(get_u32(MCF_STATE) == 0, k.block);
    call<void>(UNPACK_SLOT, 0);
    call<void>(UNPACK_SLOT, 3);
    std::vector<u32> read;
    if (k.block && k.callbacks) read.push_back(0x5a000001);
    if (slot3 && k.callbacks) read.push_back(0x5a000002);
    EXPECT_EQ(unpacks, read);
    EXPECT_EQ(card_bytes(), k.block ? get_bytes(block, block_end - block) : existing);

    // Low memory, far into the heap and above the heap top: only the blocks given changed.
    auto outside = [&](u32 a) {
      return !(a >= block && a < block_end) &&
             !(a >= streams && a < streams + SST_BYTES * u32(k.count));
    };
    const std::vector<u8> after = ram();
    u32 changed = 0, first = 0;
    for (auto [from, to] : {std::pair{0u, 0x6ff00u}, std::pair{0x1000000u, 0x1fe0000u}})
      for (u32 a = from; a < to; ++a)
        if (outside(a) && after[a] != before[a] && changed++ == 0) first = a;
    EXPECT_EQ(changed, 0u) << "first at " << std::hex << first;
    if (!k.block) {
      // Nothing at all changed but the module's and the heap's statics.
      for (u32 a = 0; a < 0x2000000; ++a)
        if ((a < MCF_STATE || a >= MCF_STATE + 64) && (a < HEAP_STATICS || a >= HEAP_STATICS_END) &&
            after[a] != before[a] && changed++ == 0)
          first = a;
      EXPECT_EQ(changed, 0u) << "first at " << std::hex << first;
    }
    put_u32(SMC_STATE, SMC_IDLE);
  }
}

// The save name word is 0 until the game's start names the save: the query finds no file (not
// one whose name is empty) and reads no text at address 0 (one line).
TEST_F(SaveFlow, WithoutASaveNameTheQueryFindsNoFile) {
  ASSERT_EQ(mc_init(ctx), 0);
  put_u32(MCF_NAME, 0);
  // Port 0 listed with one file of an empty name after the directory's two entries.
  put_u32(MC_PORT_RECORDS + MCP_STATUS, 0);
  put_u32(SMC_COUNT0, 3);
  put_u8(MC_LISTING0 + 2 * MCD_BYTES + MCD_NAME, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(QUERY, 0, 0), 0u);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("[save] the save has no name yet: nothing is found"), std::string::npos) << said;
  // A slot packed with a name of 0 keeps an empty name (no text is read at address 0).
  call<void>(PACK_SLOT, 1, 0u, 5u);
  EXPECT_EQ(get_u16string(call<u32>(0x274060, stream(1))), u"");
  EXPECT_EQ(call<u32>(0x274070, stream(1)), 5u);
  // Named, the same file is found.
  put_u32(MCF_NAME, ENTRY);
  put_string(MC_LISTING0 + 2 * MCD_BYTES + MCD_NAME, "DATA");
  EXPECT_EQ(call<u32>(QUERY, 0, 0), 1u);
}

TEST_F(SaveFlow, CardBlocksNeeded) {
  struct Case {
    s32 total, extra1, extra2, blocks;
  };
  const Case cases[] = {{2128, 0, 0, 9}, {1023, 0, 0, 8}, {1022, 1023, 2046, 10},
                        {1023, -1024, 0, 7}};
  for (const Case& k : cases) {
    put_u32(MCF_BLOCK_SIZE, u32(k.total));
    call<void>(0x273f30, u32(k.extra1));
    call<void>(0x273f40, u32(k.extra2));
    EXPECT_EQ(call<s32>(BLOCKS), k.blocks) << k.total << " " << k.extra1;
  }
}

}  // namespace save_flow_test
}  // namespace game_state_test
