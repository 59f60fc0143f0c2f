// Fixture of the command records: the large object fixture with a constructed object at OBJ and a
// second one at OBJ2, the game's handler table (codes 0..57 the handlers in their order, codes 3
// and 6 the two shared handlers and codes 58 and 59 their second codes), category-3 attack
// records and a category-5 record, a link helper whose object records the relay records it gets,
// and a receiver of messages that keeps their bytes.
#pragma once
#include <vector>

#include "guest/large_object/lobj_commands.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {

constexpr u32 LOCMD_T_RECORD = 0x740000, LOCMD_T_ATTACKS = 0x741000, LOCMD_T_REC5 = 0x742000;
constexpr u32 LOCMD_T_HELPER = 0x743000, LOCMD_T_RELAY_OBJECT = 0x743100;
constexpr u32 LOCMD_T_RELAY_TABLE = 0x743200, LOCMD_T_RELAY_FN = 0x0e9000;
constexpr u32 LOCMD_T_IMAGES = 0x744000, LOCMD_T_SET = 0x745000, LOCMD_T_MODIFIER = 0x749000;
constexpr u32 LOCMD_T_PAIR = 0x749100, LOCMD_T_ATTACHMENT = 0x74a000;
constexpr u32 LOCMD_T_ATTACK_BYTES = 160;

// The handlers, in the order of their table rows.
constexpr u32 LOCMD_T_HANDLERS[58] = {
    0x176390, 0x1763ac, 0x1763c8, 0x176410, 0x176618, 0x17669c, 0x176508, 0x176720, 0x1767a0,
    0x176a4c, 0x176ae4, 0x176b3c, 0x176bdc, 0x176c2c, 0x1772e0, 0x176c7c, 0x176ccc, 0x176d04,
    0x176d18, 0x176d2c, 0x176db4, 0x176dd4, 0x176df4, 0x176e00, 0x176e08, 0x176ec4, 0x176f10,
    0x176f30, 0x176f3c, 0x176f68, 0x176f88, 0x176fb4, 0x176fd4, 0x176ff0, 0x17700c, 0x177048,
    0x177068, 0x177084, 0x1770a4, 0x1770c0, 0x1770e0, 0x177104, 0x177118, 0x177148, 0x177330,
    0x177354, 0x177374, 0x1773a8, 0x1773f0, 0x17740c, 0x17742c, 0x177448, 0x177468, 0x17747c,
    0x1774a4, 0x1774b4, 0x1774f4, 0x177504};

struct RelayRecord {
  u32 receiver, table;
  u8 flag;
  u32 value;
  bool operator==(const RelayRecord&) const = default;
};

class LobjCommandsTest : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made(OBJ);
    made(OBJ2);
    for (u32 k = 0; k < 58; ++k) put_u32(LOCMD_HANDLERS + 4 * k, LOCMD_T_HANDLERS[k]);
    put_u32(LOCMD_HANDLERS + 4 * 58, 0x176410);
    put_u32(LOCMD_HANDLERS + 4 * 59, 0x176508);
    // data-table categories 3 (attack records, ids 300..302) and 5 (one record, id 70)
    category(3, LOCMD_T_ATTACK_BYTES, LOCMD_T_ATTACKS, {300, 301, 302});
    category(5, 64, LOCMD_T_REC5, {70});
    // the link helper's object takes relay records through its operation +28
    put_u32(OBJ + LO_HELPER_B, LOCMD_T_HELPER);
    put_u32(LOCMD_T_HELPER + LO_HELPER_OBJECT, LOCMD_T_RELAY_OBJECT);
    put_u32(LOCMD_T_RELAY_OBJECT, LOCMD_T_RELAY_TABLE);
    put_u32(LOCMD_T_RELAY_TABLE + LOCMD_RELAY_SLOT, LOCMD_T_RELAY_FN);
    on_call(LOCMD_T_RELAY_FN, [this](GuestContext& c) {
      const u32 r = reg_u32(c, R_A1);
      relays.push_back({reg_u32(c, R_A0), get_u32(r + LORELAY_TABLE), get_u8(r + LORELAY_FLAG),
                        get_u32(r + LORELAY_VALUE)});
    });
    // messages received keep their bytes
    on_call(FN_LO + LOCMD_SLOT_RECEIVE, [this](GuestContext& c) {
      const u32 m = reg_u32(c, R_A1);
      received.push_back({reg_u32(c, R_A0), {}});
      for (u32 w = 0; w < 64; w += 4) received.back().second.push_back(get_u32(m + w));
    });
  }

  // A data-table category whose records (`bytes` each, at `records`) have the ids given.
  void category(u32 cat, u32 bytes, u32 records, const std::vector<s32>& ids) {
    const u32 image = LOCMD_T_IMAGES + 0x40 * cat, slot = TABLE_REGISTRY + TSLOT_BYTES * cat;
    put_u32(image + TIMAGE_ROW_COUNT, u32(ids.size()));
    put_words(slot, {image, records, bytes});
    for (u32 i = 0; i < ids.size(); ++i) put_u32(records + bytes * i, u32(ids[i]));
  }
  u32 attack(u32 i) { return LOCMD_T_ATTACKS + LOCMD_T_ATTACK_BYTES * i; }

  // Runs the command of `code` with parameters `p` (words from +4).
  u32 exec(u32 code, const std::vector<u32>& p = {}, u32 bone = 0, u32 state = 0) {
    put_u16(LOCMD_T_RECORD + LOCMD_CODE, u16(code));
    for (u32 k = 0; k < 6; ++k) put_u32(LOCMD_T_RECORD + LOCMD_P0 + 4 * k, k < p.size() ? p[k] : 0);
    return call<u32>(0x176330, OBJ, LOCMD_T_RECORD, bone, state);
  }
  // The code whose table row holds `handler` (the first one).
  static u32 code_of(u32 handler) {
    for (u32 k = 0; k < 58; ++k)
      if (LOCMD_T_HANDLERS[k] == handler) return k;
    return 0xffff;
  }
  u32 run(u32 handler, const std::vector<u32>& p = {}, u32 bone = 0, u32 state = 0) {
    return exec(code_of(handler), p, bone, state);
  }

  std::vector<RelayRecord> relays;
  std::vector<std::pair<u32, std::vector<u32>>> received;  // receiver, message words
};

}  // namespace lobj_test
