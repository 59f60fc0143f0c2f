// The model tests' fixture: the guest fixture with an engine heap in low RAM (filled with a
// pattern, so that memory the code must clear is seen to be cleared) and resources planted from
// the builder.
#pragma once
#include <string>

#include "guest/model/model.h"
#include "tests/guest/model_draw/anim_builder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace model_test {

constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64, HEAP_ARENA_WORD = 0x399a78;
constexpr u32 HEAP_LOCK_BYTE = 0x399a80;
constexpr u32 HEAP_START = 0x800000, HEAP_BYTES = 0x100000;
constexpr u8 HEAP_PATTERN = 0xbb;
constexpr u32 RES = 0x600000;     // where resources are planted
constexpr u32 RECORD = 0x5f0000;  // an animation holder: word +20 = the resource
constexpr u32 SCRATCH = 0x5f1000;

// Counts every access that leaves guest memory for the I/O dispatch. The DMA registers (the
// pose's transfer out of the scratchpad) are not looked at: they read idle and take writes
// without effect; every other access is one no device takes.
inline u32 g_io_accesses = 0;
inline bool model_dma_register(u32 a) { return a >= 0x10008000u && a < 0x1000f000u; }
inline bool count_io_read(u32 a, u64* v) {
  ++g_io_accesses;
  return model_dma_register(a) && (*v = 0, true);
}
inline bool count_io_write(u32 a, u64) { return ++g_io_accesses, model_dma_register(a); }
inline bool count_io_fifo(u32, const void*) { return ++g_io_accesses, false; }

class ModelTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    saved_io_ = io_handlers;
    io_handlers.reg_read64 = count_io_read;
    io_handlers.reg_write = count_io_write;
    io_handlers.fifo_write = count_io_fifo;
    g_io_accesses = 0;
    put_u32(HEAP_BOTTOM_WORD, HEAP_START);
    put_u32(HEAP_FREE_WORD, HEAP_BYTES);
    put_u32(HEAP_ARENA_WORD, 0);
    put_u8(HEAP_LOCK_BYTE, 0);
    std::memset(mem_host_ptr(HEAP_START), HEAP_PATTERN, HEAP_BYTES);
  }
  Built plant(const Desc& desc, u32 at = RES) {
    Built b = build(desc, at);
    put_bytes(at, b.bytes);
    test::plant_holder(RECORD, guest::res_type_class(guest::MODEL_ANIM_TYPE), at);
    return b;
  }
  // A resource whose bytes end exactly where guest RAM ends.
  Built plant_at_ram_end(const Desc& desc) {
    const u32 size = u32(build(desc, 0).bytes.size());
    return plant(desc, RAM_SIZE - size);
  }
  // A model test reads and writes nothing outside guest memory and the devices.
  void TearDown() override {
    io_handlers = saved_io_;
    io_watch_.expect_none("the model test");
    GuestTest::TearDown();
  }
  u32 io_accesses() const { return g_io_accesses; }
  u32 heap_next() { return get_u32(HEAP_BOTTOM_WORD); }
  std::string stderr_of(const std::function<void()>& fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
  }

 private:
  IoHandlers saved_io_{};
  const test::IoWatch io_watch_;
};

// A small skeleton of four bones with two entries, lists and two channels.
inline Desc sample_desc() {
  Desc s;
  Entry e0;
  e0.length = 300;
  e0.tracks = {Track{{{0, 1, 2, 3}, {10, 4, 5, 6}}, {{0, 7, 8, 9}}}, std::nullopt,
               Track{{{5, 100, 0, 0}}, {}}};
  e0.timed = {7, 9};
  e0.events = {{10, 1}, {20, 2}};
  Entry e1;
  e1.length = 500;
  e1.tracks = {Track{{{0, 0, 0, 0}}, {}}};
  s.entries = {e0, e1};
  s.bones = 4;
  s.parents = {0, 1, 2, 1};
  s.lists = {{2, {3}}, {4, {2}}, {5, {3}}, {6, {1, 2}}, {8, {3}}};
  s.sockets = {1, 3};
  s.channels = {bones_set({0, 1}), bones_set({2, 3})};
  s.mask_records = {bones_set({0, 1, 2, 3}), bones_set({0, 1})};
  s.counters = 3;
  s.attachments = {0};
  s.block28 = true;
  s.block56 = true;
  s.s16_values = {5, -2};
  return s;
}

}  // namespace model_test
