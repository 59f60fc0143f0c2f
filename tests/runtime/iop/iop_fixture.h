// Helpers for tests of the IOP side: command packets and data sent by SIF DMA as the guest's SIF
// library sends them, packets received through the delivery handshake, RPC bind and call, and
// KvIOP batches with their answers.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/state.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/env.h"
#include "runtime/iop/sif.h"
#include "tests/support/guest_fixture.h"

namespace iop_test {

// EE addresses the tests use.
constexpr u32 EE_RECV = 0x00080000;      // packet receive buffer
constexpr u32 EE_DESC = 0x00090000;      // DMA descriptors
constexpr u32 EE_PACKET = 0x00091000;    // outgoing command packet
constexpr u32 EE_DATA = 0x000a0000;      // outgoing data
constexpr u32 EE_REPLY = 0x000e0000;     // RPC receive buffer
constexpr u32 EE_RESPONSE = 0x00100000;  // KvIOP answers
constexpr u32 EE_LOAD = 0x00200000;      // file loads

// A guest-format byte buffer with word access.
struct Bytes {
  std::vector<u8> b;
  explicit Bytes(size_t n = 0) : b(n, 0) {}
  u32 w(size_t off) const { return off + 4 <= b.size() ? iop_get32(b.data() + off) : 0xdeadbeef; }
  Bytes& set(size_t off, u32 v) {
    if (b.size() < off + 4) b.resize(off + 4, 0);
    iop_put32(b.data() + off, v);
    return *this;
  }
};

struct Bound {
  u32 server = 0;
  u32 buffer = 0;
};

// One 64-byte batch record.
using Record = std::vector<u32>;  // words from +0; the rest of the 64 bytes is zero

class IopTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // No test plays on the host's speakers, and none starts the mixer thread, which would run
    // beside the later tests of the process: those of the mixer and the Bink module ask for it.
    setenv("PS2_NOSOUND", "1", 1);
    host::env_reset_cache();
    iop_init();
    dmac_pending = 0;
    root = std::filesystem::current_path() / "data";
    std::filesystem::create_directories(root);
    std::snprintf(data_root, sizeof data_root, "%s", root.c_str());
  }

  // Plants one descriptor and runs sceSifSetDma; returns its transfer id.
  u32 dma(u32 src, u32 dst, u32 size) {
    put_words(EE_DESC, {src, dst, size, 0});
    return sif_dma(EE_DESC, 1);
  }
  void send(const Bytes& packet) {
    put_bytes(EE_PACKET, packet.b);
    dma(EE_PACKET, IOP_CMD_ADDRESS, u32(packet.b.size()));
  }
  void to_iop(u32 iop, const std::vector<u8>& data) {
    put_bytes(EE_DATA, data);
    dma(EE_DATA, iop, u32(data.size()));
  }
  void set_receive(u32 ee) { send(Bytes(32).set(8, SIF_CMD_SET_EE_RECV).set(16, ee)); }

  // One event-pump turn after the guest has consumed the last packet; the packet delivered, or
  // an empty buffer.
  Bytes receive() {
    put_u8(EE_RECV, 0);
    dmac_pending = 0;
    sif_deliver_packet();
    if (!(dmac_pending & SIF0_DMAC_BIT)) return Bytes();
    Bytes p(128);
    for (u32 i = 0; i < 128; ++i) p.b[i] = get_u8(EE_RECV + i);
    p.b.resize((p.b[0] + 15) & ~15);
    return p;
  }

  Bound bind(u32 sid) {
    send(Bytes(48).set(8, SIF_CMD_RPC_BIND).set(16, 0x1234).set(32, sid));
    Bytes end = receive();
    EXPECT_EQ(end.w(8), SIF_CMD_RPC_END);
    EXPECT_EQ(end.w(32), SIF_CMD_RPC_BIND);
    return {end.w(36), end.w(40)};
  }

  // An RPC call with its send data moved to the server's buffer first; the reply bytes as the
  // guest sees them (the receive buffer is filled with 0xaa beforehand).
  Bytes rpc(Bound s, u32 fn, const std::vector<u8>& send_data, u32 recv_size) {
    if (!send_data.empty()) to_iop(s.buffer, send_data);
    for (u32 i = 0; i < recv_size; ++i) put_u8(EE_REPLY + i, 0xaa);
    send(Bytes(64)
             .set(8, SIF_CMD_RPC_CALL)
             .set(32, fn)
             .set(36, u32(send_data.size()))
             .set(40, EE_REPLY)
             .set(44, recv_size)
             .set(52, s.server));
    // Packets the server queued during the call come ahead of its end.
    side_packets.clear();
    Bytes end;
    for (int i = 0; i < 8; ++i) {
      end = receive();
      if (end.b.empty() || end.w(8) == SIF_CMD_RPC_END) break;
      side_packets.push_back(end);
    }
    EXPECT_EQ(end.w(8), SIF_CMD_RPC_END);
    EXPECT_EQ(end.w(32), SIF_CMD_RPC_CALL);
    Bytes reply(recv_size);
    for (u32 i = 0; i < recv_size; ++i) reply.b[i] = get_u8(EE_REPLY + i);
    return reply;
  }

  static std::vector<u8> words(std::initializer_list<u32> ws) {
    Bytes b;
    size_t off = 0;
    for (u32 w : ws) b.set(off, w), off += 4;
    return b.b;
  }

  // Binds KvIOP and runs its init with EE_RESPONSE; returns the batch area.
  u32 kviop_start() {
    kviop = bind(0xff04);
    Bytes reply = rpc(kviop, 0, words({EE_RESPONSE}), 128);
    return batch_area = reply.w(4);
  }

  // Moves a batch into the batch area and sends SIF command 0.
  void run_batch(const std::vector<Record>& records) {
    Bytes batch(4 + 64 * records.size());
    batch.set(0, u32(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
      for (size_t k = 0; k < records[i].size(); ++k) batch.set(4 + 64 * i + 4 * k, records[i][k]);
    to_iop(batch_area, batch.b);
    send(Bytes(16).set(8, SIF_CMD_GAME_BATCH));
  }

  // The answer packet of the last batch, and its records.
  std::vector<Bytes> answers() {
    Bytes p = receive();
    EXPECT_EQ(p.w(8), 1u) << "answer packet";
    EXPECT_EQ(p.w(4), EE_RESPONSE);
    std::vector<Bytes> out;
    u32 n = get_u32(EE_RESPONSE);
    for (u32 i = 0; i < n; ++i) {
      Bytes r(64);
      for (u32 k = 0; k < 64; ++k) r.b[k] = get_u8(EE_RESPONSE + 4 + 64 * i + k);
      out.push_back(r);
    }
    return out;
  }

  // Sub-command 1 records carrying `name` in 16-character pieces.
  static std::vector<Record> name_records(const std::string& name) {
    std::vector<Record> out;
    for (size_t off = 0; off < name.size(); off += 16) {
      std::string piece = name.substr(off, 16);
      piece.resize(16, '\0');
      Record r = {2, 36, 1};
      for (size_t k = 0; k < 16; k += 4)
        r.push_back(iop_get32(reinterpret_cast<const u8*>(piece.data() + k)));
      r.push_back(u32(off));
      r.push_back(u32(std::min<size_t>(16, name.size() - off)));
      out.push_back(r);
    }
    return out;
  }

  void make_file(const std::string& rel, const std::vector<u8>& content) {
    std::filesystem::path p = root / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
  }

  static std::vector<u8> pattern(size_t n, u8 seed = 1) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = u8(seed + i * 7);
    return v;
  }

  std::filesystem::path root;
  std::vector<Bytes> side_packets;  // queued by the last rpc() ahead of its end
  Bound kviop;
  u32 batch_area = 0;
};

}  // namespace iop_test
