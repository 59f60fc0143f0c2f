#include "tests/guest/script/script_fixture.h"

namespace script_test {
namespace image_test {

using ImageTest = ScriptTest;

ScriptImageDesc sample_image() {
  ScriptImageDesc desc;
  desc.natives = {"Print", "Wait"};
  test::ScriptClassDesc cls;
  cls.name = "Door";
  cls.native_name = "DoorObject";
  cls.initial_state = 1;
  cls.states = {{{"Open", ScriptCode().ret(1, 0)}},
                {{"Close", ScriptCode().ret(1, 0)}, {"Lock", ScriptCode().ret(1, 0)}}};
  cls.methods = {"Slam"};
  desc.classes.push_back(cls);
  test::ScriptInstanceDesc a;
  a.name = "door_a";
  a.buffer = 64;
  desc.instances.push_back(a);
  test::ScriptInstanceDesc b;
  b.name = "door_b";
  desc.instances.push_back(b);
  desc.strings = {"hello"};
  return desc;
}

TEST_F(ImageTest, LoadRewritesEveryOffsetOnceAndSetsTheRegisters) {
  ScriptImage img = test::write_script_image(IMAGE, sample_image());
  const u32 cls = img.classes[0];
  const u32 state_ofs = get_u32(cls + 16), method_ofs = get_u32(cls + 24);
  ASSERT_EQ(call<u32>(LOAD_IMAGE, IMAGE), 1u);

  EXPECT_EQ(vm(guest::SCRIPT_IMAGE), IMAGE);
  EXPECT_EQ(vm(guest::SCRIPT_HEADER), IMAGE);
  EXPECT_EQ(vm(guest::SCRIPT_NTV), img.ntv);
  EXPECT_EQ(vm(guest::SCRIPT_CODE_BASE), img.code_base);
  EXPECT_EQ(vm(guest::SCRIPT_VTL), img.vtl);
  EXPECT_EQ(vm(guest::SCRIPT_STR), img.str);
  EXPECT_EQ(vm(guest::SCRIPT_STATICS), img.statics);
  EXPECT_EQ(vm(guest::SCRIPT_STK), img.stk);
  // registers: base = STK + 4, no instance, frame = top = the initial stack position
  EXPECT_EQ(vm(guest::VM_BASE), img.stk + 4);
  EXPECT_EQ(vm(guest::VM_SELF), 0u);
  EXPECT_EQ(vm(guest::VM_FRAME), img.stack);
  EXPECT_EQ(vm(guest::VM_TOP), img.stack);

  // classes: the table entry, the state table and its lists; offsets kept next to pointers
  EXPECT_EQ(get_u32(img.vtl + 8), cls);
  EXPECT_EQ(get_u32(cls + 16), state_ofs);
  EXPECT_EQ(get_u32(cls + 20), IMAGE + state_ofs);
  EXPECT_EQ(get_u32(cls + 24), method_ofs);
  EXPECT_EQ(get_u32(cls + 28), IMAGE + method_ofs);
  EXPECT_EQ(get_u32(IMAGE + state_ofs), img.state_lists[0][0]);
  EXPECT_EQ(get_u32(IMAGE + state_ofs + 4), img.state_lists[0][1]);
  EXPECT_EQ(get_u32(img.state_lists[0][0] + 12), img.functions["Open"]);
  EXPECT_EQ(get_u32(img.state_lists[0][1] + 12), img.functions["Close"]);
  EXPECT_EQ(get_u32(img.state_lists[0][1] + 16), img.functions["Lock"]);
  // strings and instances
  for (u32 i = 0; i < img.string_ids.size(); ++i)
    EXPECT_EQ(get_u32(img.str + 12 + 8 * i), img.string_ids[i].second);
  EXPECT_EQ(get_u32(img.statics + 4), img.instances[0]);
  EXPECT_EQ(get_u32(img.instances[0] + 20), cls);
  EXPECT_EQ(get_u32(img.instances[0] + 32), img.buffers[0]);
  EXPECT_EQ(get_u32(img.instances[0] + 28), img.buffers[0]);  // the buffer starts empty
  EXPECT_EQ(get_u32(img.instances[1] + 32), 0u);
  EXPECT_EQ(get_u32(img.instances[1] + 28), 0u);
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(ImageTest, ImageWithNothingInItLoads) {
  ScriptImage img = load(ScriptImageDesc{});
  EXPECT_EQ(vm(guest::VM_TOP), img.stack);
  for (u32 id : {0u, 7u, 0xffffffffu}) EXPECT_EQ(call<u32>(STRING_FIND, img.str, id), 0u);
}

TEST_F(ImageTest, FlagBitZeroLogsTwoMoreLines) {
  ScriptImageDesc desc;
  desc.flags = 1;
  load(desc);
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "loaded 600000, " + std::to_string(get_u32(IMAGE + 40)) + " bytes");
  EXPECT_EQ(lines[1], "0 classes, 0 instances");
}

TEST_F(ImageTest, WrongTagOrVersionOrSectionTagIsRefused) {
  struct Case {
    const char* name;
    u32 offset_field;  // header word naming the section whose tag is spoiled (0: the image tag)
    u32 byte;          // byte of the tag
    u32 version;
    bool logs_version;
  } cases[] = {
      {"image tag byte 0", 0, 0, 13, false}, {"image tag byte 2 is U", 0, 2, 13, false},
      {"image tag byte 3", 0, 3, 13, false}, {"version 12", 0, 99, 12, true},
      {"version 14", 0, 99, 14, true},       {"NTV tag", 12, 1, 13, false},
      {"VTL tag", 20, 0, 13, false},         {"STR tag", 24, 2, 13, false},
      {"STK tag", 32, 3, 13, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const size_t mark = log_lines().size();
    ScriptImageDesc desc = sample_image();
    desc.version = k.version;
    test::write_script_image(IMAGE, desc);
    if (k.byte < 4) {
      const u32 section = k.offset_field ? IMAGE + get_u32(IMAGE + k.offset_field) : IMAGE;
      put_u8(section + k.byte, k.byte == 2 && !k.offset_field ? 'U' : 'x');
    }
    EXPECT_EQ(call<u32>(LOAD_IMAGE, IMAGE), 0u);
    EXPECT_EQ(vm(guest::SCRIPT_IMAGE), IMAGE);  // the rejected address stays
    const std::vector<std::string> lines = log_since(mark);
    if (k.logs_version) {
      EXPECT_EQ(lines, std::vector<std::string>{"version " + std::to_string(k.version) + ", want 13"});
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST_F(ImageTest, NullImageIsRefusedAndRelocationWithoutImageDoesNothing) {
  EXPECT_EQ(call<u32>(LOAD_IMAGE, 0u), 0u);
  EXPECT_EQ(call<u32>(RELOCATE), 1u);
  EXPECT_EQ(vm(guest::SCRIPT_HEADER), 0u);
}

// Images whose offsets and counts lead out of guest RAM or make the relocation loop over shared
// tables: each load fails with a diagnostic line and writes nothing of the image (everything is
// checked before the first offset is relocated).
TEST_F(ImageTest, OffsetsAndCountsThatLeaveTheImageAreRefused) {
  const ScriptImage i = test::build_script_image(IMAGE, sample_image());
  u32 method_table;  // the class's method-table offset, as written
  std::memcpy(&method_table, &i.bytes[i.classes[0] + 24 - IMAGE], 4);
  struct Case {
    const char* name;
    u32 word, value;  // the word spoiled and its new value
  } cases[] = {
      {"NTV count", i.ntv + 4, 0x20000000},
      {"code base", IMAGE + 16, 0x7f000000},
      {"class offset", i.vtl + 8, 0xfffffff0},
      {"class count", i.vtl + 4, 0x40000000},
      {"state count", i.classes[0] + 8, 0x3fffffff},
      {"state table", i.classes[0] + 16, 0x01f00000},
      {"function count", i.state_lists[0][1] + 8, 0xffffffff},
      {"method count", IMAGE + method_table + 4, 0x10000000},
      {"string count", i.str + 4, 0x10000000},
      {"string text", i.str + 12, 0x02000000},
      {"instance offset", i.statics + 4, 0x05000000},
      {"instance class", i.instances[0] + 20, 0xffffff00},
      {"suspend buffer", i.instances[0] + 32, 0x01fffff8 - IMAGE},
      {"script memory size", IMAGE + 40, 0x02000000},
      {"stack below script memory", IMAGE + 36, 8},
      {"stack past script memory", IMAGE + 36, i.size + 4},
      // Its cells are words: a stack off their alignment pushes and pops across two.
      {"stack a byte past a word", IMAGE + 36, i.stack - IMAGE + 1},
      {"stack a byte short of a word", IMAGE + 36, i.stack - IMAGE + 0x27},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::write_script_image(IMAGE, sample_image());
    put_u32(k.word, k.value);
    std::vector<u8> before(i.size), after(i.size);
    mem_read_block(IMAGE, before.data(), i.size);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(LOAD_IMAGE, IMAGE), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[script] image at 0x00600000"),
              std::string::npos);
    mem_read_block(IMAGE, after.data(), i.size);
    EXPECT_EQ(after, before);
  }
}

// What a script reaches lies in its script memory: a static instance or a suspend buffer
// elsewhere in the image is refused, and so is script memory that overlaps the image's header
// (the script would rewrite the words it is read by) or lies in the run-time's memory. The
// image is left as it was, with one line.
TEST_F(ImageTest, RecordsAScriptReachesLieInScriptMemory) {
  constexpr u32 LOW = 0x40000;  // in the run-time's part of RAM
  const ScriptImage i = test::build_script_image(IMAGE, sample_image());
  const u32 stk_tag = 0x004b5453;
  struct Case {
    const char* name;
    u32 at;  // where the image lies
    std::vector<std::pair<u32, u32>> words;  // offsets from the image spoiled, new values
    const char* says;
  } cases[] = {
      {"instance in the class table", IMAGE, {{i.statics + 4 - IMAGE, i.classes[0] - IMAGE}},
       "the static instance at"},
      {"suspend buffer in the string table", IMAGE,
       {{i.instances[0] + 32 - IMAGE, i.str - IMAGE}}, "the suspend buffer at"},
      {"script memory over the header", IMAGE,
       {{8, stk_tag}, {32, 8}, {40, i.stack_end - IMAGE - 12}}, "overlaps the image's header"},
      {"script memory in the run-time's memory", LOW, {}, "overlaps the image's header or the "
                                                          "run-time's memory"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const ScriptImage w = test::write_script_image(k.at, sample_image());
    for (auto [offset, value] : k.words) put_u32(k.at + offset, value);
    std::vector<u8> before(w.size), after(w.size);
    mem_read_block(k.at, before.data(), w.size);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(LOAD_IMAGE, k.at), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[script] image at"), std::string::npos) << err;
    EXPECT_NE(err.find(k.says), std::string::npos) << err;
    mem_read_block(k.at, after.data(), w.size);
    EXPECT_EQ(after, before);
  }
}

// A section whose tag is the last word of guest RAM has its count past the end: the load stops
// at it with a diagnostic line and reads nothing beyond RAM (which would reach the I/O
// dispatch). So does a string lookup in a table there.
TEST_F(ImageTest, SectionsWhoseCountLiesPastTheEndOfRamAreRefused) {
  static int io_reads = 0;
  const IoHandlers saved = io_handlers;
  io_handlers.reg_read64 = [](u32, u64*) {
    ++io_reads;
    return false;
  };
  constexpr u32 LAST_WORD = RAM_SIZE - 4;
  struct Case {
    const char* name;
    u32 offset_field;  // header word naming the section
    u32 tag;
  } cases[] = {
      {"NTV", 12, 0x0056544e}, {"VTL", 20, 0x004c5456}, {"STR", 24, 0x00525453}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::write_script_image(IMAGE, sample_image());
    put_u32(IMAGE + k.offset_field, LAST_WORD - IMAGE);
    put_u32(LAST_WORD, k.tag);
    io_reads = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(LOAD_IMAGE, IMAGE), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "[script] image at 0x00600000: the " + std::string(k.name) +
                  " section at 0x01fffffc runs past the end of guest RAM"),
              std::string::npos);
    EXPECT_EQ(io_reads, 0);
  }
  io_reads = 0;
  EXPECT_EQ(call<u32>(STRING_FIND, LAST_WORD, 7u), 0u);
  EXPECT_EQ(io_reads, 0);
  io_handlers = saved;
}

// A sound image rewrites each word once. Here a million class-table entries name one class record
// whose eight state words are rewritten again at each: the check stops at the second visit of the
// record, whose words it would relocate again, rather than running on.
TEST_F(ImageTest, RelocationWorkIsBoundedForSharedRecords) {
  constexpr u32 AT = IMAGE, VTL = 0x1800000, ENTRIES = 1 << 20;
  ScriptImageDesc desc;
  test::ScriptClassDesc cls;
  cls.name = "Shared";
  cls.states.resize(8);
  desc.classes.push_back(cls);
  ScriptImage img = test::write_script_image(AT, desc);
  const u32 class_offset = img.classes[0] - AT;
  const u32 table = AT + get_u32(img.classes[0] + 16);
  for (u32 s = 0; s < 8; ++s) put_u32(table + 4 * s, 0x1000000 - AT);  // lists in zeroed memory
  put_u32(AT + 20, VTL - AT);
  put_words(VTL, {0x004c5456, ENTRIES});
  for (u32 i = 0; i < ENTRIES; ++i) put_u32(VTL + 8 + 4 * i, class_offset);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(LOAD_IMAGE, AT), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("relocated twice"), std::string::npos);
  EXPECT_EQ(get_u32(VTL + 8), class_offset) << "nothing relocated";
}

TEST_F(ImageTest, StringLookupIsABinarySearchOverSortedIds) {
  const u32 str = 0x700000;
  auto table = [&](std::vector<u32> ids) {
    put_words(str, {0x00525453, u32(ids.size())});
    for (u32 i = 0; i < ids.size(); ++i) put_words(str + 8 + 8 * i, {ids[i], 0x1000 + ids[i]});
  };
  table({3, 7, 12});
  struct Case {
    u32 id, text;
  } cases[] = {{7, 0x1007}, {3, 0x1003}, {12, 0x100c}, {8, 0}, {0, 0}, {0xffffffff, 0}};
  for (const Case& k : cases) EXPECT_EQ(call<u32>(STRING_FIND, str, k.id), k.text) << k.id;
  table({0x80000000});
  EXPECT_EQ(call<u32>(STRING_FIND, str, 0x80000000u), 0x1000u + 0x80000000u);
  EXPECT_EQ(call<u32>(STRING_FIND, str, 1u), 0u);
  table({});
  EXPECT_EQ(call<u32>(STRING_FIND, str, 0u), 0u);
  // the step itself: an empty range finds nothing, a range of one compares its entry
  table({5, 9});
  EXPECT_EQ(call<u32>(STRING_SEARCH, str, 9u, 1u, 0u), 0u);
  EXPECT_EQ(call<u32>(STRING_SEARCH, str, 9u, 1u, 1u), 0x1009u);
  EXPECT_EQ(call<u32>(STRING_SEARCH, str, 5u, 1u, 1u), 0u);
}

TEST_F(ImageTest, ImageStringsAreFoundByTheHashOfTheirText) {
  ScriptImage img = load(sample_image());
  for (const auto& [id, address] : img.string_ids) {
    EXPECT_EQ(call<u32>(STRING_FIND, img.str, id), address);
    EXPECT_EQ(get_string(address).size() > 0, true);
    EXPECT_EQ(guest::name_hash(ctx, address), id);
  }
}

TEST_F(ImageTest, ResetAndUnloadClearTheSystemButNotTheRegisters) {
  for (u32 entry : {VM_RESET, VM_UNLOAD}) {
    load(sample_image());
    put_u32(guest::SCRIPT_PREPARED, 1);
    put_u32(guest::SCRIPT_RUNNING_NATIVE, 2);
    put_u32(guest::SCRIPT_MARK, 3);
    const u32 top = vm(guest::VM_TOP);
    call<u32>(entry);
    for (u32 w : {guest::SCRIPT_IMAGE, guest::SCRIPT_CODE_BASE, guest::SCRIPT_HEADER, guest::SCRIPT_NTV,
                  guest::SCRIPT_VTL, guest::SCRIPT_STR, guest::SCRIPT_STATICS, guest::SCRIPT_STK,
                  guest::SCRIPT_PREPARED, guest::SCRIPT_RUNNING_NATIVE, guest::SCRIPT_MARK})
      EXPECT_EQ(get_u32(w), 0u) << std::hex << w;
    EXPECT_EQ(vm(guest::VM_TOP), top);
  }
}

}  // namespace image_test
}  // namespace script_test
