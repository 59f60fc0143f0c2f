/*
 * Builds the guest memory the panel tests run on: string banks, a sound table, class tables,
 * listener records, the game-state and game objects, and the pad device. Class table entries hold
 * either guest addresses of panel members or handlers that append a Call to calls, so a test
 * drives a panel and then reads back what it did to its nodes. Screens and children are added per
 * test and laid out by running counters, and input reaches a panel through the listener that the
 * panel itself put on the node.
 */
#include "tests/guest/menus/panels_fixture.h"

#include <algorithm>


namespace panels_test {

namespace {

constexpr u32 STATE_OBJECT = 0x5d3000;

// Bank 3 ids the panels ask for, and bank 5's.
std::vector<u32> bank3_ids() {
  // The loop below pushes pairs such as 301 and 20301, which leaves the list out of order; the
  // sort restores ascending ids before they become the bank's entries. That makes 15 + 2 * 41 = 97
  // ids.
  std::vector<u32> ids = {0, 3, 4, 5, 8, 9, 10, 11, 28, 40, 41, 42, 398, 399, 400};
  for (u32 id = 301; id <= 341; ++id) ids.push_back(id), ids.push_back(id + 20000);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

// A derived fixture runs this first and then overwrites words it wants different, as
// OptionScreensTest does with the bank count and the blocks of banks 3 and 5.
void PanelTest::SetUp() {
  SoundFixture::SetUp();
  // String banks: variant 0 of banks 3 and 5, each string its own short text.
  put_u32(UI_BANK_COUNT, 8);
  put_u32(UI_BANK_TABLE, BANK_TABLE);
  const std::pair<s32, std::vector<u32>> banks[] = {{3, bank3_ids()}, {5, {347, 348}}};
  for (const auto& [bank, ids] : banks) {
    // Blocks are placed counting from bank 3, so bank 5 lies two strides in. A block's entries and
    // texts together must fit within its stride.
    const u32 block = BANK_BLOCKS + BANK_BLOCK_STRIDE * u32(bank - 3);
    put_u32(BANK_TABLE + UI_BANK_BYTES * u32(bank), block);
    // The header holds the last index, not the count: 96 for the 97 ids of bank 3. An empty id
    // list would wrap to 0xffffffff.
    put_u32(block + SB_LAST, u32(ids.size()) - 1);
    // Texts start right behind the id entries, and their offsets are relative to the block.
    u32 text = SB_ENTRIES + SB_ID_BYTES * u32(ids.size());
    for (u32 i = 0; i < ids.size(); ++i) {
      put_u32(block + SB_ENTRIES + SB_ID_BYTES * i, ids[i]);
      put_u32(block + SB_ENTRIES + SB_ID_BYTES * i + SB_ID_OFFSET, text);
      // The text is "s" and the id's last digit, so 301, 311 and 20301 all read "s1". Tests that
      // must tell such ids apart need the address kept in strings, not the text.
      put_u16string(block + text, u"s" + std::u16string(1, char16_t(u'0' + ids[i] % 10)));
      strings[{bank, ids[i]}] = block + text;
      // Two characters and the terminator take 6 bytes; a step of 8 keeps each text word-aligned.
      // A longer text would need a larger step.
      text += 8;
    }
  }
  // The sound table: record id -> event id + 100 in bank 1 (its events: game data).
  put_u32(TABLE19_IMAGE, SOUND_IMAGE);
  put_u32(TABLE19_RECORDS, SOUND_RECORDS);
  put_u32(SOUND_IMAGE + TIMAGE_ROW_COUNT, u32(std::size(SOUND_IDS)));
  for (u32 i = 0; i < std::size(SOUND_IDS); ++i)
    put_words(SOUND_RECORDS + TABLE19_RECORD_BYTES * i,
              {u32(SOUND_IDS[i]), 1, u32(SOUND_IDS[i]) + EVENT_BASE});
  std::vector<sound_test::EventDesc> events;
  // Events cover ids 1 to SOUND_EVENTS without gaps, so an id added to SOUND_IDS must stay within
  // that range to have an event in the bank.
  for (u32 id = 1; id <= SOUND_EVENTS; ++id)
    events.push_back({.id = id + EVENT_BASE, .kind = sound_test::K_PLAIN});
  ready_bank(SOUND_BANK, events);
  // The panels' class tables and listener records.
  plant_class(SPN_VT, false, {});
  plant_class(HPN_VT, true, {});
  plant_class(CFP_VT, false, {{24, 0x2de180}, {76, 0x2de1f0}, {96, 0x2de300}, {100, 0x2de2c0},
                              {104, 0x2de380}, {108, 0x2de340}, {112, 0x2de4b0}, {116, 0x2de3c0}});
  plant_class(CHP_VT, false, {{24, 0x2e5920}, {76, 0x2e59b0}, {96, 0x2e5ab0}, {100, 0x2e5a70},
                              {104, 0x2e5af0}});
  plant_class(XFP_VT, true, {{16, 0x2ddd60}, {20, 0x2ddda0}, {24, 0x2ddc70}, {72, 0x2de030},
                             {76, 0x2ddf80}, {104, 0x2de0f0}});
  plant_class(SETP_VT, false, {{16, 0x2b5d80}, {24, 0x2b5c50}, {28, 0x2b5d50}, {72, 0x2b5e70}});
  plant_class(PLS_VT, false, {{20, 0x2dae20}, {24, 0x2dadd0}, {36, 0x2daea0}, {76, 0x2dad30}});
  plant_class(PSM_VT, true, {{16, 0x2dc6c0}, {24, 0x2dc7d0}, {76, 0x2dc990}});
  plant_class(PEM_VT, true, {{24, 0x2e11c0}, {76, 0x2e11f0}});
  put_vtable(SPN_CB_VT, {0, 0, fn::INVOKE});
  put_vtable(SPN_CB_VT2, {0, 0, fn::INVOKE2});
  put_vtable(PSM_CB_VT, {0, 0, fn::PAUSE_INVOKE});
  put_vtable(PEM_CB_VT, {0, 0, fn::END_INVOKE});
  // Pointer-to-member records {delta, -1 = plain function, function}.
  const std::pair<u32, u32> records[] = {
      {SPN_PMF_ACTIVATE, fn::SP_FWD72}, {SPN_PMF_INPUT, fn::SP_FWD76}, {SPN_PMF_FOCUS, fn::SP_FWD80},
      {PSM_PMF_A, 0x2dca60},           {PSM_PMF_B, 0x2dcaa0},         {PSM_PMF_C, 0x2dcae0},
      {PEM_PMF_A, 0x2e12f0},           {PEM_PMF_B, 0x2e1330}};
  for (const auto& [at, function] : records) put_words(at, {0, 0xffffffff, function});
  // Screen nodes' and children's own operations.
  put_vtable(NODE_VT, {0, 0, NODE_DRAW, NODE_UPDATE});
  put_vtable(CHILD_VT, {0, 0, CHILD_DRAW, 0, 0, 0, CHILD_NOTICE, 0, 0, 0, CHILD_ALPHA});
  on_call(NODE_DRAW, [this](GuestContext& c) {
    const u32 node = reg_u32(c, R_A0);
    // The fade level is sampled during the draw, as raw bits in an integer field, because the
    // panel may change it before the test looks.
    calls.push_back({NODE_DRAW, node, f32_bits(mem_loadf(node + US_SHOW_FADE + SF_LEVEL)), 0,
                     c.fpr[12].f});
  });
  on_call(NODE_UPDATE, [this](GuestContext& c) {
    calls.push_back({NODE_UPDATE, reg_u32(c, R_A0), 0, 0, c.fpr[12].f});
  });
  on_call(CHILD_DRAW, [this](GuestContext& c) {
    calls.push_back({CHILD_DRAW, reg_u32(c, R_A0), 0, 0, c.fpr[12].f});
  });
  on_call(CHILD_NOTICE, [this](GuestContext& c) {
    // The notice and alpha handlers also store their argument in the child, so code that reads the
    // focus state or alpha back sees what was last set.
    mem_store32(reg_u32(c, R_A0) + UE_FOCUS_STATE, reg_u32(c, R_A1));
    calls.push_back({CHILD_NOTICE, reg_u32(c, R_A0), reg_u32(c, R_A1), 0, 0.0f});
  });
  on_call(CHILD_ALPHA, [this](GuestContext& c) {
    mem_storef(reg_u32(c, R_A0) + UE_ALPHA, c.fpr[12].f);
    calls.push_back({CHILD_ALPHA, reg_u32(c, R_A0), 0, 0, c.fpr[12].f});
  });
  for (u32 op : {CLOSED, SHOWN, STATE_ANSWER, MODE_PAUSE, TEST_OP, TEST_OP2})
    on_call(op, [this, op](GuestContext& c) {
      // The handler outlives this loop, so op is captured by value; one shared body can then
      // record which entry was called.
      calls.push_back({op, reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), c.fpr[12].f});
      reg_set_u32(c, R_V0, 0);
    });
  // The fade's state table (game data): hold, rise, hold, fall, to 5, to 0.
  put_jump_table(FADE_STATE_TABLE, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});
  // The game-state object and the game object with its current mode object (a play phase
  // without a movie or an overlay).
  put_u32(PNL_STATE_OBJECT_PTR, STATE_OBJECT);
  put_u32(STATE_OBJECT, STATE_VT);
  put_vtable(STATE_VT, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, STATE_ANSWER});
  put_u32(PNL_GAME_OBJECT_PTR, GAME_OBJECT);
  put_u32(GAME_OBJECT + PNL_GAME_MODE, MODE_OBJECT);
  put_u32(MODE_OBJECT, MODE_VT);
  put_vtable(MODE_VT, {0, 0, 0, 0, 0, 0, 0, MODE_PAUSE});
  put_u32(MODE_OBJECT + 40, 6);  // no movie
  // The pad device (two pads) and no registered player.
  put_u32(PAD_DEVICE_ADDRESS, DEVICE_VT);
  put_u32(DEVICE_VT + DEVICE_OP_SLOT_COUNT, PAD_SLOT_COUNT);
  put_u32(DEVICE_VT + DEVICE_OP_INDEX_VALID, PAD_INDEX_VALID);
  // Both slots share one class table, so a handler can tell the pads apart only by the slot
  // address in a0: 28 for the first, 76 for the second, from the device.
  for (u32 i = 0; i < 2; ++i) put_u32(PAD_DEVICE_ADDRESS + 28 + 48 * i, PORT_VT);
  put_u32(PORT_VT + PORT_OP_MOTOR, PORT_MOTOR);
  on_call(PORT_MOTOR, [](GuestContext&) {});
  put_u32(PORT_VT + BSEQ_PAD_OP_HELD, PORT_HELD);  // no button down
  on_call(PORT_HELD, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  // A zero object leaves every slot inactive, while the keys stay distinct: 0x7000, 0x7001 and so
  // on.
  for (u32 i = 0; i < REGISTRY_SLOT_COUNT; ++i) player(i, 0x7000 + s32(i), 0, -1);
}

u32 PanelTest::screen(s32 id) {
  const u32 node = SCREENS + SCREEN_STRIDE * screens;
  put_u32(node + UE_VTABLE, NODE_VT);
  put_u32(node + UE_ID, u32(id));
  put_f32(node + US_TRANSITION_RATE, 4.0f);
  // The node goes straight into the screen table at the next free index, without the register
  // call.
  put_u32(UI_SCREEN_TABLE + 4 * screens, node);
  ++screens;
  return node;
}

u32 PanelTest::child(u32 node, s32 id) {
  // The counter is kept per screen, so the first child of each takes index 0 in both the child
  // area and the child list. The children must fit in the screen's stride, or they overwrite the
  // next screen.
  const u32 n = child_count[node]++;
  const u32 e = node + CHILD_AREA + CHILD_STRIDE * n;
  put_u32(e + UE_VTABLE, CHILD_VT);
  put_u32(e + UE_ID, u32(id));
  put_u32(node + WN_CHILDREN + 4 * n, e);
  return e;
}

// Later layers replace earlier ones: common entries, then the host's, then extra. XFP_VT's entry
// 16, for instance, goes from SP_UPDATE to HP_UPDATE to 0x2ddd60. Offsets in none of the layers
// are not written.
void PanelTest::plant_class(u32 vt, bool host, std::map<u32, u32> extra) {
  std::map<u32, u32> t = {
      {12, fn::SP_RESET},   {16, fn::SP_UPDATE},      {20, fn::SP_DRAW},      {24, fn::SP_OPEN},
      {28, fn::SP_CLOSE},   {32, fn::SP_HIDE},        {36, fn::SP_SET_OWNER}, {40, CLOSED},
      {44, SHOWN},          {48, fn::SP_VISIBLE},     {52, fn::SP_CLOSING},   {56, fn::SP_LEVEL},
      {60, fn::SP_LEVEL},   {64, fn::SP_OWNER},       {72, fn::SP_ON_ACTIVATE},
      {76, fn::SP_ON_INPUT}, {80, fn::SP_ON_FOCUS},   {84, fn::SP_SOUND},
      {88, fn::SP_INPUT_SOURCE}, {92, fn::SP_LAST_PAD}};
  if (host) {
    const std::map<u32, u32> h = {{12, fn::HP_RESET},    {16, fn::HP_UPDATE}, {20, fn::HP_DRAW},
                                  {28, fn::HP_CLOSE},    {32, fn::HP_HIDE},   {36, fn::HP_SET_OWNER},
                                  {56, fn::HP_OPACITY},  {60, fn::HP_FADE},   {96, fn::HP_SET_SUB},
                                  {100, fn::HP_REMEMBER}};
    for (const auto& [k, v] : h) t[k] = v;
  }
  for (const auto& [k, v] : extra) t[k] = v;
  for (const auto& [k, v] : t) put_u32(vt + k, v);
}

void PanelTest::input(u32 node, u32 mask) {
  // The panel must have installed its listener on the node already; with a zero word here the call
  // would go through address 0.
  const u32 listener = get_u32(node + US_INPUT_LISTENER);
  call<void>(get_u32(get_u32(listener) + PNL_CB_OP_INVOKE), listener, mask);
}

void PanelTest::activate(u32 child_node) {
  const u32 listener = get_u32(child_node + UE_LISTENER);
  call<void>(get_u32(get_u32(listener) + PNL_CB_OP_INVOKE), listener,
             get_u32(child_node + UE_ID));
}

std::vector<Call> PanelTest::calls_of(u32 op) const {
  std::vector<Call> out;
  for (const Call& k : calls)
    if (k.op == op) out.push_back(k);
  return out;
}

void PanelTest::player(u32 slot, s32 key, u32 object, s32 pad) {
  const u32 s = REGISTRY_SLOTS + RSLOTREC_BYTES * slot;
  put_words(s, {u32(key), object, u32(pad)});
  // The active flag follows from the object, so a slot cannot be planted as active without one.
  put_u8(s + RSLOTREC_ACTIVE, object != 0 ? 1 : 0);
}

}  // namespace panels_test
