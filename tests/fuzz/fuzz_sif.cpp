// SIF and RPC traffic into every IOP server, as the guest's SIF library sends it: command packets
// and data by SIF DMA, binds and calls, KvIOP command batches (file loads, sound commands), raw
// descriptor lists, the IOP-to-EE delivery handshake, and the audio mixer over the voices.
//
// Input: a list of operations, each a byte (value % 8) and its fields:
//   0 RAM block: u32 address (low 2 MiB), u16 length (% 4096), the bytes
//   1 bind: u8 server (% 9: the eight emulated ones, else a u32 id follows)
//   2 call: u8 binding, u32 function, u16 send size (% 4096) and the send data, u16 receive size
//   3 batch: u8 records (% 64), 64 bytes each, then the batch command
//   4 command packet: 256 bytes
//   5 raw SIF DMA: u32 descriptor address, u32 count
//   6 delivery of the queued IOP-to-EE packets
//   7 one mixed audio buffer
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/iop/kvaudio.h"
#include "runtime/iop/kviop.h"
#include "runtime/iop/sif.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 EE_RECV = 0x00080000;
constexpr u32 EE_DESC = 0x00090000;
constexpr u32 EE_PACKET = 0x00091000;
constexpr u32 EE_DATA = 0x000a0000;
constexpr u32 EE_REPLY = 0x000e0000;

constexpr u32 SERVER_IDS[8] = {0x80000003, 0x80000006, 0x80000400, 0x0000ff04,
                               0x0000ff03, 0x0000ff01, 0x80000100, 0x80000101};

struct Binding {
  u32 sid, server, buffer;
};
std::vector<Binding> bindings;
u32 batch_area = 0;

void dma(u32 src, u32 dst, u32 size) {
  mem_store32(EE_DESC, src);
  mem_store32(EE_DESC + 4, dst);
  mem_store32(EE_DESC + 8, size);
  mem_store32(EE_DESC + 12, 0);
  sif_dma(EE_DESC, 1);
}

void send_packet(const u8* packet, u32 size) {
  mem_write_block(EE_PACKET, packet, size);
  dma(EE_PACKET, IOP_CMD_ADDRESS, size);
}

// Hands every queued packet to the guest's receive buffer, as its SIF library would take them,
// and notes the bind answers.
void deliver() {
  for (int i = 0; i < int(SIF_QUEUE_SLOTS); ++i) {
    mem_store8(EE_RECV, 0);
    dmac_pending.fetch_and(~SIF0_DMAC_BIT);
    sif_deliver_packet();
    u8 p[48];
    mem_read_block(EE_RECV, p, sizeof p);
    if (p[0] == 0) return;
    if (iop_get32(p + 8) == SIF_CMD_RPC_END && iop_get32(p + 32) == SIF_CMD_RPC_BIND &&
        iop_get32(p + 36) != 0 && bindings.size() < IOP_MAX_BINDINGS)
      bindings.push_back({iop_get32(p + 16), iop_get32(p + 36), iop_get32(p + 40)});
  }
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using fuzz::Input;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  iop_init();
  dmac_pending = 0;
  bindings.clear();
  batch_area = 0;
  {
    u8 packet[20] = {20};
    iop_put32(packet + 8, SIF_CMD_SET_EE_RECV);
    iop_put32(packet + 16, EE_RECV);
    send_packet(packet, sizeof packet);
  }
  Input in(data, size);
  std::vector<u8> buf;
  while (!in.empty()) {
    switch (in.byte() % 8) {
      case 0: {
        const u32 address = in.word() & fuzz::LOW_RAM_MASK;
        size_t got = 0;
        const u8* bytes = in.bytes(in.half() % 4096, &got);
        const NullPageQuiet own;  // the target's own bytes, wherever the input puts them
        mem_write_block(address, bytes, got);
        break;
      }
      case 1: {
        const u8 k = in.byte() % 9;
        const u32 sid = k < 8 ? SERVER_IDS[k] : in.word();
        u8 packet[48] = {48};
        iop_put32(packet + 8, SIF_CMD_RPC_BIND);
        iop_put32(packet + 16, sid);  // echoed in the answer
        iop_put32(packet + 32, sid);
        send_packet(packet, sizeof packet);
        deliver();
        break;
      }
      case 2: {
        const u8 slot = in.byte();
        const u32 fn = in.word();
        const u32 send_size = in.half() % 4096;
        size_t got = 0;
        const u8* send = in.bytes(send_size, &got);
        const u32 recv_size = in.half();
        const Binding b = bindings.empty() ? Binding{0, 0, 0} : bindings[slot % bindings.size()];
        if (got) {
          mem_write_block(EE_DATA, send, got);
          dma(EE_DATA, b.buffer, u32(got));
        }
        u8 packet[64] = {64};
        iop_put32(packet + 8, SIF_CMD_RPC_CALL);
        iop_put32(packet + 32, fn);
        iop_put32(packet + 36, send_size);
        iop_put32(packet + 40, EE_REPLY);
        iop_put32(packet + 44, recv_size);
        iop_put32(packet + 52, b.server);
        send_packet(packet, sizeof packet);
        // KvIOP's init answers where its batches go.
        if (b.sid == 0x0000ff04 && fn == 0 && recv_size >= 8) batch_area = mem_load32(EE_REPLY + 4);
        deliver();
        break;
      }
      case 3: {
        const u32 records = in.byte() % 64;
        buf.assign(4 + size_t(records) * KVIOP_RECORD_BYTES, 0);
        iop_put32(buf.data(), records);
        size_t got = 0;
        const u8* bytes = in.bytes(buf.size() - 4, &got);
        if (got) std::memcpy(buf.data() + 4, bytes, got);
        mem_write_block(EE_DATA, buf.data(), buf.size());
        dma(EE_DATA, batch_area, u32(buf.size()));
        u8 packet[16] = {16};
        iop_put32(packet + 8, SIF_CMD_GAME_BATCH);
        send_packet(packet, sizeof packet);
        deliver();
        break;
      }
      case 4: {
        u8 packet[SIF_CMD_PACKET_BYTES] = {};
        size_t got = 0;
        const u8* bytes = in.bytes(sizeof packet, &got);
        if (got) std::memcpy(packet, bytes, got);
        send_packet(packet, sizeof packet);
        break;
      }
      case 5: {
        const u32 descriptors = in.word(), count = in.word();
        sif_dma(descriptors, count);
        break;
      }
      case 6: deliver(); break;
      default: {
        static s16 out[AUDIO_BUFFER_FRAMES * 2];
        audio_mix_buffer(out);
        break;
      }
    }
  }
  return 0;
}
