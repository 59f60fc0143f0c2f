/*
 * Tests an object that finds a scene by number and hands it to the sequencer, either straight from
 * memory or after reading it from a file into a buffer borrowed from the sequencer's arena. The
 * fixture supplies a simulated IOP with the scene file, one sequencer slot and a frame hook that
 * lets reads arrive. A file scene goes from idle to held, reading and loaded, and back to idle on
 * unload. The tests cover that path, sharing the buffer, refused files, playing and stopping,
 * messages that drop a scene, and calls to the class's entries by address.
 */
#include <algorithm>
#include <functional>

#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_1/types_fixture.h"
#include "tests/guest/system/iop_test_support.h"

namespace types1_test {
namespace scene_player_test {

namespace ist = iop_system_test;

// Two objects of the same class, so the tests can have them compete for the single buffer.
constexpr u32 OBJECT = 0x7a0000, OTHER = 0x7a4000;
constexpr u32 MEM_RES = 0x7b0000, MEM_SCENE = 0x7b0100, FILE_RES = 0x7b0800, DESC = 0x7b0900,
              COMPANION = 0x7b0a00, LABEL_VALUE = 0x7b0b00;
constexpr u32 ARENA = 0x740000, ARENA_BYTES = 0x20000, SLOTS = 0x760000;
constexpr u32 MANAGER = 0x7b1000, MANAGER_TABLE = 0x7b1100, MANAGER_FN = 0x0ea400;
constexpr u32 APP = 0x7b2000, APP_TABLE = 0x7b2100, APP_FN = 0x0ea500;
constexpr u32 MESSAGE = 0x7b3000, MESSAGE_TABLE = 0x7b3100, MSG_NAME_FN = 0x0ea600,
              MSG_BASE_FN = 0x0ea610, MSG_NAME = 0x7b3200;
constexpr u32 ATTACHER_NODE = 0x7b4000, ATTACHER = 0x7b4100;
constexpr s32 NUMBER = 12;
// The records start right after a 32-byte header, so a relocated chain pointer is the scene's
// address plus 32.
constexpr u32 CHAIN_AT = 32;

// A scene: the header with its chain offset and two flag bytes, then a wait of 5.0 and an end
// record.
std::vector<u8> scene_file(u8 world, u8 lock, u32 chain = CHAIN_AT) {
  // 44 bytes in all: the header, an 8-byte wait record and a 4-byte end record. The bounds tests
  // count on this size.
  std::vector<u8> v(CHAIN_AT + 12, 0);
  // The offset is stored low byte first, so 0x4000 becomes 00 40. The two bytes above it stay
  // zero, and the loader reads the four as one word.
  v[12] = u8(chain), v[13] = u8(chain >> 8);
  v[24] = world, v[25] = lock;
  // A record starts with its size, head included, and its tag, both 16 bits and low byte first.
  // The bytes 00 00 a0 40 are the word 0x40a00000, which is the float 5.0.
  const u8 wait[] = {8, 0, u8(SEQTAG_WAIT), u8(SEQTAG_WAIT >> 8), 0x00, 0x00, 0xa0, 0x40,
                     4, 0, u8(SEQTAG_END),  u8(SEQTAG_END >> 8)};
  std::copy(std::begin(wait), std::end(wait), v.begin() + CHAIN_AT);
  return v;
}

// The world these tests run in: guest memory from TypesTest plus a running IOP. SetUp leaves
// OBJECT with all three resources of scene NUMBER selected, so a test that wants the file route
// has to select again without the memory key, except where it calls the load functions directly.
class ScenePlayer : public TypesTest, protected test::IopWorld {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    iop_world_start();
    ist::plant_iop_texts(ctx);
    put_string(ist::TEXT, "cdrom0:\\");
    iopcmd_file_set_root(ctx, ist::TEXT);
    // The start-up log is caught and thrown away, so tests that compare stderr see just their own
    // lines.
    testing::internal::CaptureStderr();
    iopcmd_file_cd_init(ctx);
    // The link is reset and bound before the file service is initialised, because the service
    // sends its commands over it.
    iop_link_reset(ctx);
    iop_link_bind(ctx);
    iopcmd_file_init(ctx);
    testing::internal::GetCapturedStderr();

    // With the descriptor's name SC01 this gives SC01.SCN, the name that file() creates. The
    // refusal test swaps this format to get a name that is too long or missing.
    put_string(ST15_NAME_FORMAT, "%s.SCN");
    put_string(ST15_LOG_LOADING, "scene %s");
    put_string(ST15_LOG_OPEN_FAILED, "no open %s");
    put_string(ST15_LOG_POSTED, "posted");
    put_string(ST15_MSG_DROP_A, "drop");
    put_string(ST15_MSG_DROP_B, "cut");
    put_string(ST15_LABEL_VARIABLE, "LABELS");
    put_string(SEQ_DEFAULT_STREAM_NAME, "");
    put_string(SEQ_STREAM_FORMAT, "%s");
    // Each of the 32 virtual slots gets an address of its own, so calls through the class table
    // can be told apart.
    for (u32 s = 0; s < 32; ++s) put_u32(ST15_VTABLE + 4 * s, natives_test::FN_OPS + 4 * s);
    st15_ctor(ctx, OBJECT);
    st15_ctor(ctx, OTHER);
    // the sequencer's arena and one free scene slot, its manager a recorder
    put_u32(SEQ_MEM_BASE, ARENA);
    // The lent buffer is cut from the top of this arena, so its address follows from these sizes;
    // lent() depends on them.
    put_u32(SEQ_MEM_TOTAL, ARENA_BYTES);
    put_u32(SEQ_ARENA_SIZE, ARENA_BYTES);
    put_u32(SEQ_ARENA_FREE, ARENA_BYTES);
    put_u32(SEQ_TABLE, SLOTS);
    // With a single slot, a test can read SLOTS directly to learn whether a scene was started.
    put_u32(SEQ_SLOT_COUNT, 1);
    put_u32(SLOTS + SEQSLOT_KIND, u32(SEQ_KIND_FREE));
    put_u32(SEQ_MANAGER, MANAGER);
    put_u32(MANAGER, MANAGER_TABLE);
    // Offsets 0 to 180 make 46 table entries, all leading to one stub, so a manager call through
    // any of them lands on something harmless.
    for (u32 s = 0; s <= 180; s += 4) put_u32(MANAGER_TABLE + s, MANAGER_FN);
    stub(MANAGER_FN);
    // one waited frame: the blank, the frame's IOP batch sent and answered
    put_u8(VBLANK_FLAG, 1);
    put_u32(APP_OBJECT, APP);
    put_u32(APP + 0, APP_TABLE);
    put_u32(APP_TABLE + APP_FRAME_SERVICE_SLOT, APP_FN);
    // Stands for the application's work in one frame. Code that waits for a file goes through
    // here, so this is where the IOP gets the chance to answer.
    on_call(APP_FN, [this](GuestContext&) {
      // a read that never arrives would keep the prepare waiting: end it as loaded
      if (++frames > 100) {
        ADD_FAILURE() << "the scene file never arrived";
        put_u32(OBJECT + ST15_LOAD_STATE, u32(ST15_LOADED));
      }
      settle();
      // Raised again each time, since the next waited frame needs a blank of its own.
      put_u8(VBLANK_FLAG, 1);
    });
    // resources of the scene number
    put_u32(MEM_RES + ST15_RESOURCE_DATA, MEM_SCENE);
    // The memory resource leads straight to scene data, while the file resource leads to a
    // descriptor holding the name and size of a file.
    put_u32(FILE_RES + ST15_RESOURCE_DATA, DESC);
    put_string(DESC + ST15_DESC_NAME, "SC01");
    select({{ST15_KEY_MEMORY, MEM_RES}, {ST15_KEY_FILE, FILE_RES}, {ST15_KEY_COMPANION, COMPANION}});
  }
  void TearDown() override {
    // The IOP stops first, while the guest state that the base fixture takes down is still there.
    iop_world_stop();
    TypesTest::TearDown();
  }

  // The file SC01.SCN with these bytes, its size in the descriptor.
  void file(const std::vector<u8>& bytes) {
    make_file("SC01.SCN", bytes);
    // The size always matches the bytes just written, so the cases that must be refused fail on
    // their contents, not on a wrong length.
    put_u32(DESC + ST15_DESC_SIZE, u32(bytes.size()));
  }
  // Scene NUMBER holds these resources; the object selects it.
  void select(const std::vector<std::pair<u32, u32>>& items, u32 object = OBJECT) {
    keyed_record(ST15_KEYTABLE_SLOT, ST15_KEYTABLE_KEY, NUMBER, items);
    // The number reaches the object as a script argument, the way a script would pass it.
    native_args({u32(NUMBER)});
    st15_select_scene(ctx, object);
  }
  // Carries a queued file command through to its answer: the batch is sent, then the guest loop
  // runs until the queue is empty and no DMA is pending. Until this is called, a read stays
  // unfinished.
  void settle() {
    iopcmd_flush(ctx);
    // Bounded at 64 rounds, so a transfer that never completes shows up as a failed expectation
    // and not as a hang.
    for (int i = 0; i < 64 && (sif_queue_size() != 0 || dmac_pending.load() != 0); ++i)
      guest_loop_budget(ctx);
  }
  // Read as signed, to be compared with the state constants.
  s32 state(u32 object = OBJECT) { return s32(get_u32(object + ST15_LOAD_STATE)); }
  // Where the sequencer's lent buffer must lie: the last 0x800 bytes of the arena, so 0x740000 +
  // 0x20000 - 0x800 = 0x75f800.
  u32 lent() { return ARENA + ARENA_BYTES - 0x800; }
  // A message of code `code` whose name operation answers `name`.
  void message(u16 code, const std::string& name) {
    put_u32(MESSAGE, MESSAGE_TABLE);
    put_u16(MESSAGE + ST15_MSG_CODE, code);
    // The slot at offset 8 is the base class's handling. Its answer of 0x55 lets a test see that
    // the message was still passed on and the result returned.
    put_u32(MESSAGE_TABLE + 8, MSG_BASE_FN);
    put_u32(MESSAGE_TABLE + ST15_MSG_SLOT_NAME, MSG_NAME_FN);
    put_string(MSG_NAME, name);
    stub(MSG_NAME_FN, [](GuestContext&) { return MSG_NAME; });
    stub(MSG_BASE_FN, [](GuestContext&) { return 0x55u; });
  }

  // Counts waited frames; a value of 1 or more proves that a call blocked for its file.
  int frames = 0;
};

TEST_F(ScenePlayer, ConstructionAndSelection) {
  // Constructed a second time over the object from SetUp, with nothing selected on it since, which
  // is the state the load checks below need.
  st15_ctor(ctx, OTHER);
  EXPECT_EQ(get_u32(OTHER + GOBJ_VTABLE), ST15_VTABLE);
  EXPECT_EQ(get_u32(OTHER + GOBJ_DESCRIPTOR), ST15_CLASS);
  EXPECT_EQ(get_u8(OTHER + ST15_REQUEST_FLAG), 1u);
  EXPECT_EQ(get_u8(OTHER + ST15_USE_MATRIX), 0u);
  // nothing selected: loading succeeds at once without the buffer
  EXPECT_EQ(st15_load_begin(ctx, OTHER), 1u);
  EXPECT_EQ(st15_load_step(ctx, OTHER, 0), 1u);
  // No owner means that the arena was not touched for an object without a scene.
  EXPECT_EQ(get_u32(SEQ_LENT_OWNER), 0u);
  EXPECT_EQ(get_u32(OBJECT + ST15_MEMORY_SCENE), MEM_RES);
  EXPECT_EQ(get_u32(OBJECT + ST15_FILE_SCENE), FILE_RES);
  EXPECT_EQ(get_u32(OBJECT + ST15_COMPANION), COMPANION);
  // a number the table lacks keeps the resources; a number lacking a key clears that one
  native_args({u32(NUMBER + 1)});
  st15_select_scene(ctx, OBJECT);
  EXPECT_EQ(get_u32(OBJECT + ST15_FILE_SCENE), FILE_RES);
  // The record for the same number now has just the file key, so the two missing resources must be
  // cleared and not kept from the selection before.
  select({{ST15_KEY_FILE, FILE_RES}});
  EXPECT_EQ(get_u32(OBJECT + ST15_MEMORY_SCENE), 0u);
  EXPECT_EQ(get_u32(OBJECT + ST15_COMPANION), 0u);
}

// An entry's value that is no object the directory made (a word its image kept) is none of the
// scene's resources, one line each, and none of its words is read later: the scene record, the
// scene file's descriptor or the sequencer's time record.
TEST_F(ScenePlayer, ValuesTheDirectoryMadeNoObjectOfAreNone) {
  keyed_record(ST15_KEYTABLE_SLOT, ST15_KEYTABLE_KEY, NUMBER,
               {{ST15_KEY_MEMORY, MEM_RES}, {ST15_KEY_FILE, FILE_RES}, {ST15_KEY_COMPANION, COMPANION}});
  // Two of the three values stop counting as objects although their words are still in memory. The
  // file resource stays known, to show that one refusal does not cost the others.
  res_object_forget(MEM_RES);
  res_object_forget(COMPANION);
  native_args({u32(NUMBER)});
  // Resets the limits on repeated diagnostics, so lines printed earlier cannot suppress the two
  // expected here.
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  st15_select_scene(ctx, OBJECT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[scene] scene record refused: 007b0000 is no resource object the directory made\n"
            "[scene] time record refused: 007b0a00 is no resource object the directory made\n");
  EXPECT_EQ(get_u32(OBJECT + ST15_MEMORY_SCENE), 0u);
  EXPECT_EQ(get_u32(OBJECT + ST15_FILE_SCENE), FILE_RES);
  EXPECT_EQ(get_u32(OBJECT + ST15_COMPANION), 0u);
}

// Follows one load through its states. A step answers 0 while there is still something to wait for
// and 1 once the scene is usable, and the caller is meant to repeat it until then.
TEST_F(ScenePlayer, AFileSceneLoadsStepByStepAndUnloads) {
  file(scene_file(0, 0));
  native_args({});
  st15_native_load_begin(ctx, OBJECT);
  EXPECT_EQ(state(), ST15_HELD);
  EXPECT_EQ(get_u32(OBJECT + ST15_BUFFER), lent());
  // The arena records who has the buffer, which is how a later request by another object can be
  // refused.
  EXPECT_EQ(get_u32(SEQ_LENT_OWNER), OBJECT);
  EXPECT_EQ(st15_load_step(ctx, OBJECT, 0), 0u);
  EXPECT_EQ(state(), ST15_READING);
  EXPECT_NE(get_u32(OBJECT + ST15_READ_ID), 0u);
  EXPECT_EQ(st15_load_step(ctx, OBJECT, 0), 0u);  // not arrived before the batch goes out
  // The first step queued the read, but nothing moves until the batch is sent, which is why the
  // step before this line still answered 0.
  settle();
  EXPECT_EQ(st15_load_step(ctx, OBJECT, 0), 1u);
  EXPECT_EQ(state(), ST15_LOADED);
  EXPECT_EQ(get_u32(OBJECT + ST15_READ_ID), 0u);
  EXPECT_EQ(get_u32(OBJECT + ST15_SCENE), lent());
  // The file holds the offset 32, which loading turns into the address of the buffer plus 32.
  EXPECT_EQ(get_u32(lent() + SEQSCENE_RECORDS), lent() + CHAIN_AT);
  // A step on a loaded scene must change nothing: adding the base a second time would send the
  // chain pointer far outside the buffer.
  EXPECT_EQ(st15_load_step(ctx, OBJECT, 0), 1u);
  EXPECT_EQ(get_u32(lent() + SEQSCENE_RECORDS), lent() + CHAIN_AT) << "relocated once";
  st15_unload(ctx, OBJECT);
  EXPECT_EQ(state(), ST15_IDLE);
  EXPECT_EQ(get_u32(OBJECT + ST15_BUFFER), 0u);
  EXPECT_EQ(get_u32(OBJECT + ST15_SCENE), lent()) << "kept for a later stop";
  EXPECT_EQ(get_u8(SEQ_LENT_FLAG), 0u);
  st15_unload(ctx, OBJECT);  // without a buffer: nothing
  // The arena has its full size back after two unloads, so the second one did not return the
  // buffer twice.
  EXPECT_EQ(get_u32(SEQ_ARENA_FREE), ARENA_BYTES);
}

// There is one lent buffer for all objects of the class. An answer of 0 from the load start means
// it was not granted, which also happens when the holder itself asks again.
TEST_F(ScenePlayer, TheBufferIsHadByOneObjectAtATime) {
  file(scene_file(0, 0));
  select({{ST15_KEY_FILE, FILE_RES}}, OTHER);
  EXPECT_EQ(st15_load_begin(ctx, OBJECT), 1u);
  // the holder has no script to give it up: the other object fails and stays idle
  EXPECT_EQ(st15_load_begin(ctx, OTHER), 0u);
  EXPECT_EQ(state(OTHER), ST15_IDLE);
  EXPECT_EQ(get_u32(OTHER + ST15_BUFFER), 0u);
  // asking again while holding it keeps the buffer it holds
  EXPECT_EQ(st15_load_begin(ctx, OBJECT), 0u);
  EXPECT_EQ(get_u32(OBJECT + ST15_BUFFER), lent());
  EXPECT_EQ(state(), ST15_HELD);
  // unload in state 1 gives it back at once; then the other object has it
  st15_unload(ctx, OBJECT);
  EXPECT_EQ(st15_load_begin(ctx, OTHER), 1u);
  EXPECT_EQ(get_u32(SEQ_LENT_OWNER), OTHER);
}

TEST_F(ScenePlayer, UnloadWhileReadingCompletesTheRead) {
  file(scene_file(0, 0));
  st15_load_begin(ctx, OBJECT);
  st15_load_step(ctx, OBJECT, 0);
  ASSERT_EQ(state(), ST15_READING);
  // The answer has arrived by now, but no step has collected it, so the state is still reading and
  // the unload has to finish the request itself.
  settle();
  testing::internal::CaptureStderr();
  st15_unload(ctx, OBJECT);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(OBJECT + ST15_READ_ID), 0u);
  // The IOP side must hold no file slot either; clearing the object's read id alone would leave
  // one occupied.
  EXPECT_EQ(get_u32(ist::SLOTS_IN_USE), 0u);
  EXPECT_EQ(state(), ST15_IDLE);
  EXPECT_EQ(get_u8(SEQ_LENT_FLAG), 0u);
}

// Files whose chain does not lie in the buffer, and a name too long to format, are refused: the
// object counts as loaded with no scene data, and playing it hands the sequencer nothing.
TEST_F(ScenePlayer, RefusedFilesLeaveNoSceneData) {
  std::vector<u8> past_end = scene_file(0, 0);
  // The end record sits at 40 and now claims 8 bytes, which takes it to 48 in a file of 44.
  past_end[CHAIN_AT + 8] = 8;  // an end record longer than the file
  struct Row {
    const char* what;
    std::vector<u8> bytes;
    const char* format;
  } rows[] = {
      {"chain in the header", scene_file(0, 0, 8), "%s.SCN"},
      {"chain past the file", scene_file(0, 0, 0x4000), "%s.SCN"},
      {"record past the file", past_end, "%s.SCN"},
      {"name too long", scene_file(0, 0), "SCENES/A_LONGER_FOLDER_NAME/%s.SCN"},
      {"missing file", scene_file(0, 0), "NONE/%s.SCN"},
  };
  for (const Row& r : rows) {
    // The object, the slot, the resources and the name format are set anew, since a row that was
    // wrongly accepted would otherwise carry over into the next.
    st15_ctor(ctx, OBJECT);
    put_u32(SLOTS + SEQSLOT_KIND, u32(SEQ_KIND_FREE));
    select({{ST15_KEY_FILE, FILE_RES}});
    file(r.bytes);
    put_string(ST15_NAME_FORMAT, r.format);
    testing::internal::CaptureStderr();
    st15_play(ctx, OBJECT);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[scene]"), std::string::npos) << r.what << log;
    // A refusal still ends as loaded. Any other state would keep the wait inside play going for a
    // file that will not come.
    EXPECT_EQ(state(), ST15_LOADED) << r.what;
    EXPECT_EQ(get_u32(OBJECT + ST15_SCENE), 0u) << r.what;
    // The offset is still the raw one from the file, so a refused chain was not relocated. The
    // last two rows read no file at all: the 32 they find was left in the buffer by the row before
    // them, so the order of the rows matters.
    EXPECT_EQ(get_u32(lent() + SEQSCENE_RECORDS), u32(r.bytes[12] | r.bytes[13] << 8)) << r.what;
    EXPECT_EQ(s32(get_u32(SLOTS + SEQSLOT_KIND)), SEQ_KIND_FREE) << r.what;
    // Gives the buffer back, or the next row could not borrow it.
    st15_unload(ctx, OBJECT);
  }
}

TEST_F(ScenePlayer, TheFileCheckBoundsTheChain) {
  constexpr u32 S = 0x7c0000;
  // Writes just the head of a record, its size and then its tag; the check needs nothing more to
  // walk the chain.
  auto rec = [this](u32 at, u16 size, u16 tag) { put_u16(S + at, size), put_u16(S + at + 2, tag); };
  // The chain has to start past the header's offset word at 12 and reach an end record inside the
  // given bytes. At 44 bytes an end record at 40 just fits, while at 42 its 4-byte head does not.
  // A size of 0 also ends the walk, since stepping on by 0 would never leave the record.
  struct Row {
    const char* what;
    u32 first, bytes;
    std::function<void()> chain;
    bool ok;
  } rows[] = {
      {"end record", 32, 64, [&] { rec(32, 8, 1), rec(40, 4, SEQTAG_END); }, true},
      {"short record ends", 32, 64, [&] { rec(32, 8, 1), rec(40, 0, 1); }, true},
      {"end record exactly at the end", 32, 44, [&] { rec(32, 8, 1), rec(40, 4, SEQTAG_END); }, true},
      {"no end inside", 32, 48, [&] { rec(32, 8, 1), rec(40, 8, 1); }, false},
      {"head past the end", 32, 42, [&] { rec(32, 8, 1), rec(40, 4, SEQTAG_END); }, false},
      {"chain over the offset word", 12, 64, [&] { rec(16, 4, SEQTAG_END); }, false},
      {"too short for the header", 16, 20, [&] { rec(16, 4, SEQTAG_END); }, false},
  };
  for (const Row& r : rows) {
    // Clears 128 bytes, more than the longest case uses, so records of the row before cannot
    // complete a broken chain.
    for (u32 w = 0; w < 128; w += 4) put_u32(S + w, 0);
    put_u32(S + SEQSCENE_RECORDS, r.first);
    r.chain();
    EXPECT_EQ(st15_scene_file_ok(S, r.bytes), r.ok) << r.what;
  }
}

TEST_F(ScenePlayer, PlayingAFileSceneLoadsItInsidePrepare) {
  file(scene_file(0, 0));
  // Without the memory key the object has to take the file route.
  select({{ST15_KEY_FILE, FILE_RES}, {ST15_KEY_COMPANION, COMPANION}});
  // A table of one named variable. The class's text says LABELS and the entry says labels, so the
  // lookup has to match them regardless of case.
  put_u32(system_test::NAMED_VARS + system_test::NAMED_VARS_COUNT, 1);
  const u32 entry = system_test::NAMED_VARS + system_test::NAMED_VARS_ENTRIES;
  put_u32(entry + system_test::NAMED_VAR_FIRST, LABEL_VALUE);
  put_string(entry + system_test::NAMED_VAR_NAME, "labels");
  put_u32(LABEL_VALUE, 1);
  constexpr u32 STRINGS = 0x7b5000, LABEL_TEXT = 0x7b5100;
  put_u32(SCRIPT_STR, STRINGS);
  // One string, listed by its key 0x1234. The script passes the key, and the object is expected to
  // store the address of the text.
  put_words(STRINGS + 4, {1, 0x1234, LABEL_TEXT});
  native_args({0x1234});
  st15_set_label(ctx, OBJECT);
  ASSERT_EQ(get_u32(OBJECT + ST15_LABEL), LABEL_TEXT);
  testing::internal::CaptureStderr();
  reg_set_u32(ctx, R_A0, OBJECT);
  ps2_call(ctx, 0x1597e0);  // the play native
  testing::internal::GetCapturedStderr();
  // Play waited inside the call for the file; without the frame hook the read would not have
  // arrived.
  EXPECT_GE(frames, 1);
  EXPECT_EQ(state(), ST15_LOADED);
  // The marker is up because a label is set; the in-memory test, which sets none, expects it at 0.
  EXPECT_EQ(get_u8(ST15_DEBUG_MARKER), 1u);
  EXPECT_EQ(s32(get_u32(SLOTS + SEQSLOT_KIND)), SEQ_KIND_SCENE);
  EXPECT_EQ(get_u32(SLOTS + SEQSLOT_SCENE), lent());
  EXPECT_EQ(get_u32(SLOTS + SEQSLOT_OWNER), OBJECT);
  EXPECT_EQ(get_u8(SLOTS + SEQSLOT_FLAGS_B) & (SEQB_RESET_ANIMS | SEQB_SKIPPABLE),
            SEQB_RESET_ANIMS | SEQB_SKIPPABLE);
  // The companion resource is the scene's time record, and starting the scene switches it on.
  EXPECT_EQ(get_u32(COMPANION + SEQTIME_ACTIVE), 1u);
  EXPECT_EQ(get_u32(SLOTS + SEQSLOT_PLACE_MODE), 0u);
  // stop ends the slot and the marker
  st15_stop(ctx, OBJECT);
  EXPECT_NE(s32(get_u32(SLOTS + SEQSLOT_KIND)), SEQ_KIND_SCENE);
  EXPECT_EQ(get_u8(ST15_DEBUG_MARKER), 0u);
  // with the variable at 0 a label is consumed and dropped
  put_u32(LABEL_VALUE, 0);
  native_args({0x5678, 77});
  st15_set_label(ctx, OBJECT);
  // Of the two arguments one is left, so the label was taken off the list although it was not
  // used. Leaving it there would shift the arguments of whatever reads them next.
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 1u);
}

TEST_F(ScenePlayer, AnInMemorySceneStartsPlacedByTheObject) {
  const std::vector<u8> bytes = scene_file(0, 0);
  put_bytes(MEM_SCENE, bytes);
  // A scene in memory has to hold the address of its records, not their offset, because no load
  // step will relocate it.
  put_u32(MEM_SCENE + SEQSCENE_RECORDS, MEM_SCENE + CHAIN_AT);
  put_mat4(OBJECT + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
  put_u32(OBJECT + GOBJ_PROPERTY, 0x4242);
  // The rows switch the two script options in turn: with the matrix on, the scene is placed by the
  // object's transform and property; with it off, the placement stays zero and the request flag
  // makes the scene skippable.
  struct Row {
    u32 use_matrix, option, mode;
    u8 flags;
  } rows[] = {{1, 0, ST15_MODE_PLACED, 0}, {0, 1, 0, SEQB_SKIPPABLE}};
  for (const Row& r : rows) {
    // Freed again so that the second row starts a new playback instead of finding its scene
    // already running.
    put_u32(SLOTS + SEQSLOT_KIND, u32(SEQ_KIND_FREE));
    native_args({r.use_matrix});
    st15_set_use_matrix(ctx, OBJECT);
    native_args({r.option});
    st15_set_request_flag(ctx, OBJECT);
    st15_play(ctx, OBJECT);
    EXPECT_EQ(get_u32(OBJECT + ST15_SCENE), MEM_SCENE);
    EXPECT_EQ(get_u32(SEQ_LENT_OWNER), 0u) << "no load";
    EXPECT_EQ(get_u32(SLOTS + SEQSLOT_SCENE), MEM_SCENE);
    EXPECT_EQ(get_u8(SLOTS + SEQSLOT_FLAGS_B) & (SEQB_RESET_ANIMS | SEQB_SKIPPABLE), r.flags);
    EXPECT_EQ(get_u32(SLOTS + SEQSLOT_PLACE_MODE), r.mode);
    // Byte 48 begins the matrix's translation row, so this is the object's x of 5.
    EXPECT_EQ(get_f32(SLOTS + SEQSLOT_PLACE_MATRIX + 48), r.mode != 0 ? 5.0f : 0.0f);
    EXPECT_EQ(get_u32(SLOTS + SEQSLOT_PLACE_ITEM), r.mode != 0 ? 0x4242u : 0u);
    EXPECT_EQ(get_u8(ST15_DEBUG_MARKER), 0u) << "no label";
  }
  // the same scene again in mode 0 leaves the playback alone; a world scene stops the attachers
  put_u8(MEM_SCENE + SEQSCENE_WORLD_ITEM, 1);
  put_u8(MEM_SCENE + SEQSCENE_INPUT_LOCK, 1);
  put_u32(startup::ATT_ACTIVE + 4, ATTACHER_NODE);
  put_u32(ATTACHER_NODE + 12, ATTACHER);
  // A mark that a restart would overwrite with the object's address; finding it unchanged proves
  // that the running playback was left alone.
  put_u32(SLOTS + SEQSLOT_OWNER, 0x99);
  st15_start(ctx, OBJECT);
  EXPECT_EQ(get_u32(SLOTS + SEQSLOT_OWNER), 0x99u);
  EXPECT_EQ(get_u8(ATTACHER + startup::ATT_FINISHED), 1u);
}

TEST_F(ScenePlayer, NamedMessagesDropTheScene) {
  file(scene_file(0, 0));
  select({{ST15_KEY_FILE, FILE_RES}});
  message(ST15_MSG_NAMED, "other");
  st15_load_begin(ctx, OBJECT);
  st15_load_step(ctx, OBJECT, 0);
  // A planted scene address, so a message that drops the scene can be told from one that leaves
  // it.
  put_u32(OBJECT + ST15_SCENE, 0x7c0000);
  // The drop needs both the right code and one of the two names: another name under the right code
  // does nothing, nor does a matching name under code 2. The row that drops comes last because it
  // ends the read that the others expect to see still going.
  const struct {
    u16 code;
    const char* name;
    bool drops;
  } rows[] = {{ST15_MSG_NAMED, "other", false}, {2, "drop", false}, {ST15_MSG_NAMED, "cut", true}};
  for (const auto& r : rows) {
    message(r.code, r.name);
    reg_set_u32(ctx, R_A0, OBJECT);
    reg_set_u32(ctx, R_A1, MESSAGE);
    testing::internal::CaptureStderr();
    ps2_call(ctx, 0x1590d0);
    testing::internal::GetCapturedStderr();
    // The base class's answer comes back in both cases, so dropping the scene does not swallow the
    // message.
    EXPECT_EQ(reg_u32(ctx, R_V0), 0x55u) << r.name;
    EXPECT_EQ(state(), r.drops ? ST15_IDLE : ST15_READING) << r.name;
    EXPECT_EQ(get_u32(OBJECT + ST15_SCENE), r.drops ? 0u : 0x7c0000u) << r.name;
  }
  EXPECT_EQ(get_u32(OBJECT + ST15_READ_ID), 0u);
  EXPECT_EQ(get_u8(SEQ_LENT_FLAG), 0u);
  // The slot is made to look busy, to show that stop goes by the object's own scene, which was
  // cleared by the drop, and not by what happens to be playing.
  put_u32(SLOTS + SEQSLOT_KIND, u32(SEQ_KIND_SCENE));
  st15_stop(ctx, OBJECT);  // no scene data: the slot is left alone
  EXPECT_EQ(s32(get_u32(SLOTS + SEQSLOT_KIND)), SEQ_KIND_SCENE);
}

// A named message with no class table has no name: the scene stays whatever text low memory holds.
TEST_F(ScenePlayer, ANamedMessageWithNoClassTableDropsNothing) {
  put_u32(OBJECT + ST15_SCENE, 0x7c0000);
  // A name fetched through a missing table could come out as address 0, so one of the dropping
  // names is put there to make such a read show.
  put_string(0, "cut");
  put_u32(MESSAGE, MSG_NO_TABLE);
  put_u16(MESSAGE + ST15_MSG_CODE, ST15_MSG_NAMED);
  testing::internal::CaptureStderr();
  EXPECT_EQ(st15_handle_message(ctx, OBJECT, MESSAGE), 0u);  // its default handling, left out
  // The exact text also pins the answer of 0 returned for the call that is left out.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[msg] messages of code 1 carry no class table: calls through it are left out, "
            "answering 0\n");
  EXPECT_EQ(get_u32(OBJECT + ST15_SCENE), 0x7c0000u);
}

// The class's entries, each through ps2_call with its own effect.
TEST_F(ScenePlayer, EveryEntryIsReachedThroughPs2Call) {
  file(scene_file(0, 0));
  select({{ST15_KEY_FILE, FILE_RES}});
  auto inv = [this](u32 at, std::vector<u32> args) {
    for (u32 i = 0; i < 4; ++i) reg_set_u32(ctx, R_A0 + i, i < args.size() ? args[i] : 0);
    ps2_call(ctx, at);
    return reg_u32(ctx, R_V0);
  };
  u32 v0 = 0;
  // The address of the directory's entry for the scene number, found through the key table's slot,
  // because 0x159050 takes an entry and not a number.
  const u32 entry = get_u32(get_u32(startup::KEY_DIRS + 4 * ST15_KEYTABLE_SLOT) + 12);
  struct Entry {
    u32 address;
    std::function<void()> run;
    std::function<bool()> check;
  };
  // The rows walk the load states in order: held, reading, idle, then the same again through the
  // script entries, then a full load, a start and a stop. Rows that start a scene need the slot
  // free and the scene address left by the earlier load. The label row has no named variable set
  // up, so it expects the argument consumed and no label stored.
  const std::vector<Entry> entries = {
      {0x158fe0, [&] { v0 = inv(0x158fe0, {OTHER}); },
       [&] { return v0 == OTHER && get_u8(OTHER + ST15_REQUEST_FLAG) == 1; }},
      {0x159050, [&] { inv(0x159050, {OTHER, entry}); },
       [&] { return get_u32(OTHER + ST15_FILE_SCENE) == FILE_RES; }},
      {0x159790, [&] { native_args({u32(NUMBER)}); inv(0x159790, {OTHER}); },
       [&] { return get_u32(OTHER + ST15_FILE_SCENE) == FILE_RES; }},
      {0x1591c0, [&] { v0 = inv(0x1591c0, {OBJECT}); }, [&] { return v0 == 1 && state() == ST15_HELD; }},
      {0x1595c0, [&] { v0 = inv(0x1595c0, {OBJECT, 0}); }, [&] { return v0 == 0 && state() == ST15_READING; }},
      {0x159730, [&] { testing::internal::CaptureStderr(); inv(0x159730, {OBJECT}); testing::internal::GetCapturedStderr(); },
       [&] { return state() == ST15_IDLE && get_u8(SEQ_LENT_FLAG) == 0; }},
      {0x159800, [&] { native_args({}); inv(0x159800, {OBJECT}); }, [&] { return state() == ST15_HELD; }},
      {0x159830, [&] { native_args({}); inv(0x159830, {OBJECT}); }, [&] { return state() == ST15_READING; }},
      {0x159900, [&] { testing::internal::CaptureStderr(); inv(0x159900, {OBJECT}); testing::internal::GetCapturedStderr(); },
       [&] { return state() == ST15_IDLE; }},
      {0x1592e0, [&] { testing::internal::CaptureStderr(); inv(0x1592e0, {OBJECT}); testing::internal::GetCapturedStderr(); },
       [&] { return state() == ST15_LOADED && get_u32(OBJECT + ST15_SCENE) == lent(); }},
      {0x159870, [&] { inv(0x159870, {OBJECT}); }, [&] { return get_u32(SLOTS + SEQSLOT_SCENE) == lent(); }},
      {0x159550, [&] { inv(0x159550, {OBJECT}); }, [&] { return get_u32(SLOTS + SEQSLOT_KIND) != u32(SEQ_KIND_SCENE); }},
      {0x159430, [&] { put_u32(SLOTS + SEQSLOT_KIND, u32(SEQ_KIND_FREE)); inv(0x159430, {OBJECT}); },
       [&] { return get_u32(SLOTS + SEQSLOT_KIND) == u32(SEQ_KIND_SCENE); }},
      {0x1597f0, [&] { inv(0x1597f0, {OBJECT}); }, [&] { return get_u32(SLOTS + SEQSLOT_KIND) != u32(SEQ_KIND_SCENE); }},
      {0x159860, [&] {
         // The scene is still loaded at this point. Unloading it and clearing its address forces
         // the entry to do the whole load again, so the address in the check is new.
         st15_unload(ctx, OBJECT);
         put_u32(OBJECT + ST15_SCENE, 0);
         testing::internal::CaptureStderr();
         inv(0x159860, {OBJECT});
         testing::internal::GetCapturedStderr();
       },
       [&] { return get_u32(OBJECT + ST15_SCENE) == lent(); }},
      {0x159260, [&] { put_u32(SLOTS + SEQSLOT_KIND, u32(SEQ_KIND_FREE)); inv(0x159260, {OBJECT}); },
       [&] { return get_u32(SLOTS + SEQSLOT_KIND) == u32(SEQ_KIND_SCENE); }},
      {0x1598e0, [&] { native_args({5}); inv(0x1598e0, {OBJECT}); }, [&] { return get_u8(OBJECT + ST15_USE_MATRIX) == 1; }},
      {0x1598f0, [&] { native_args({0}); inv(0x1598f0, {OBJECT}); }, [&] { return get_u8(OBJECT + ST15_REQUEST_FLAG) == 0; }},
      {0x159880, [&] { native_args({0x1234}); inv(0x159880, {OBJECT}); },
       [&] { return get_u32(SCRIPT_ARG_COUNT) == 0 && get_u32(OBJECT + ST15_LABEL) == 0; }},
      {0x1590d0, [&] { message(ST15_MSG_NAMED, "drop"); inv(0x1590d0, {OBJECT, MESSAGE}); },
       [&] { return get_u32(OBJECT + ST15_SCENE) == 0 && state() == ST15_IDLE; }},
      {0x159910, [&] { v0 = get_u32(script_test::HEAP_FREE_WORD); put_u32(SCRIPT_IMAGE, 0x600000); inv(0x159910, {}); },
       [&] { return v0 - get_u32(script_test::HEAP_FREE_WORD) == 14 * 16; }},
  };
  for (const Entry& e : entries) {
    // Stops at an address without a function, since the rows after it expect the load state that
    // this one would have left.
    ASSERT_TRUE(guest_function_exists(e.address)) << std::hex << e.address;
    e.run();
    EXPECT_TRUE(e.check()) << std::hex << e.address;
  }
}

}  // namespace scene_player_test
}  // namespace types1_test
