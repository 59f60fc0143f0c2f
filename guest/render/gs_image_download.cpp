// GS image download: a rectangle of GS local memory read back into main memory by hand through
// DMA channel 1, outside the frame packets. A short VIF1 packet sets up a local-to-host
// transfer, the FINISH event shows that the GS has drained everything before it, then the VIF1
// FIFO and the GS bus are turned around for the read and set back afterwards.
#include "guest/oslib/oslib.h"
#include "guest/oslib/oslib_io.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/render/render.h"

namespace guest {
namespace gs_download_detail {

constexpr u32 DL_ENTRY = 0x1cc8e0;
constexpr u32 DL_D1_CHCR = 0x10009000, DL_D1_MADR = 0x10009010, DL_D1_QWC = 0x10009020;
constexpr u32 DL_VIF1_STAT = 0x10003c00, DL_VIF1_STAT_FDR_BYTE = 0x10003c02;
constexpr u32 DL_GS_CSR = 0x12001000, DL_GS_BUSDIR = 0x12001040;
constexpr u32 DL_CHCR_STR = 0x100, DL_VIF_BUSY = 0x1f000003, DL_CSR_FINISH = 2;
constexpr u32 DL_IMR_FINISH = 0x200;
constexpr u32 DL_SETUP_QWC = 7, DL_SOURCE_LINE = 3258, DL_GSR_FINISH = 0x61;
constexpr u64 DL_GIFTAG = 0x1000000000008005ull;  // NLOOP 5, EOP, PACKED, NREG 1
constexpr u32 DL_PHYSICAL = 0x0fffffff;

// The diagnostic lines' formats, in the order the routine prints them.
constexpr u32 DL_FORMATS = 0x373e50, DL_FORMAT_STRIDE = 0x20;
enum DlLine : u32 { DL_TOO_BIG, DL_CHCR, DL_SETUP_SENT, DL_FINISHED, DL_TURNED, DL_READ,
                    DL_CHCR_BACK, DL_DONE };
u32 dl_format(DlLine line) { return DL_FORMATS + DL_FORMAT_STRIDE * line; }

void dl_wait_channel(GuestContext& c) {
  while ((mem_load32(DL_D1_CHCR) & DL_CHCR_STR) != 0) guest_back_edge(c, DL_ENTRY);
}
void dl_wait_vif_idle(GuestContext& c) {
  while ((mem_load32(DL_VIF1_STAT) & DL_VIF_BUSY) != 0) guest_back_edge(c, DL_ENTRY);
}

u32 dl_bits_per_pixel(u32 psm) {
  switch (psm) {
    case 0: return 32;
    case 1: return 24;
    case 2: return 16;
    case 0x13: return 8;
    default: return 4;
  }
}

}  // namespace gs_download_detail

void render_download_image(GuestContext& c, u32 dest, u32 sbp, u32 psm, u32 x, u32 y, u32 width,
                           u32 height, u32 buffer_width) {
  using namespace gs_download_detail;
  // The size comes from the caller's rectangle alone.
  const u32 bits = width * height * dl_bits_per_pixel(psm);
  const u32 qwc = bits >> 7;
  if (bits >= 0x800000) printf_args(c, dl_format(DL_TOO_BIG), {DL_SOURCE_LINE, qwc, 0xffff});
  const u32 sbw = buffer_width < 64 ? 1 : buffer_width >> 6;

  // The set-up packet, in a 16-byte aligned buffer on the stack: packet record, then the data.
  GuestFrame frame(c, 16 + 16 * DL_SETUP_QWC);
  const u32 record = frame.at(0), packet = frame.at(16);
  os_dma_pkt_init(c, record, packet);
  os_dma_pkt_reset(c, record);
  os_dma_pkt_put32(c, record, 0);
  os_dma_pkt_put32(c, record, 0);
  os_dma_pkt_put32(c, record, VIFCODE_FLUSH);
  os_dma_pkt_put32(c, record, vifcode_direct(DL_SETUP_QWC - 1));
  os_dma_pkt_put64(c, record, DL_GIFTAG);
  os_dma_pkt_put64(c, record, GIFTAG_REGS_AD);
  const u64 bitbltbuf = u64(sbp & 0x3fff) | u64(sbw & 0x3f) << 16 | u64(psm & 0x3f) << 24;
  const u64 trxpos = u64(x & 0x7ff) | u64(y & 0x7ff) << 16;
  const u64 trxreg = u64(width & 0xfff) | u64(height & 0xfff) << 32;
  const std::pair<u32, u64> writes[] = {
      {GSR_BITBLTBUF, bitbltbuf}, {GSR_TRXPOS, trxpos}, {GSR_TRXREG, trxreg},
      {DL_GSR_FINISH, 0}, {GSR_TRXDIR, 1}};
  for (const auto& [reg, value] : writes) {
    os_dma_pkt_put64(c, record, value);
    os_dma_pkt_put64(c, record, reg);
  }
  os_dma_pkt_close(c, record);

  const u32 old_imr = os_gs_get_imr(c);
  os_gs_set_imr(c, old_imr | DL_IMR_FINISH);
  const u32 chcr = mem_load32(DL_D1_CHCR);
  printf_args(c, dl_format(DL_CHCR), {chcr});
  mem_store64(DL_GS_CSR, DL_CSR_FINISH);
  os_syscall(c, DL_ENTRY, SYS_FLUSH_CACHE, 0);

  mem_store32(DL_D1_QWC, DL_SETUP_QWC);
  mem_store32(DL_D1_MADR, packet & DL_PHYSICAL);
  mem_store32(DL_D1_CHCR, 0x101);
  dl_wait_channel(c);
  printf_args(c, dl_format(DL_SETUP_SENT), {});
  while ((mem_load64(DL_GS_CSR) & DL_CSR_FINISH) == 0) guest_back_edge(c, DL_ENTRY);
  printf_args(c, dl_format(DL_FINISHED), {});

  dl_wait_vif_idle(c);
  mem_store8(DL_VIF1_STAT_FDR_BYTE, mem_load8(DL_VIF1_STAT_FDR_BYTE) | 0x80);
  mem_store64(DL_GS_BUSDIR, 1);
  printf_args(c, dl_format(DL_TURNED), {});
  os_syscall(c, DL_ENTRY, SYS_FLUSH_CACHE, 0);

  mem_store32(DL_D1_QWC, qwc);
  mem_store32(DL_D1_MADR, dest & DL_PHYSICAL);
  mem_store32(DL_D1_CHCR, DL_CHCR_STR);
  dl_wait_channel(c);
  printf_args(c, dl_format(DL_READ), {qwc});
  mem_store32(DL_D1_CHCR, chcr);
  printf_args(c, dl_format(DL_CHCR_BACK), {chcr});

  dl_wait_vif_idle(c);
  mem_store8(DL_VIF1_STAT_FDR_BYTE, mem_load8(DL_VIF1_STAT_FDR_BYTE) & 0x7f);
  mem_store64(DL_GS_BUSDIR, 0);
  os_gs_set_imr(c, old_imr);
  printf_args(c, dl_format(DL_DONE), {});
}
GUEST_FUNCTION(render_download_image, 0x1cc8e0)

}  // namespace guest
