#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus (corpus/<target>/) and the reproducers of past findings
(repro/<target>/) in the input formats that the fuzz_<target>.cpp files describe. The files are
committed; run this again after changing a format."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def u8(v): return struct.pack('<B', v & 0xff)
def u16(v): return struct.pack('<H', v & 0xffff)
def u32(v): return struct.pack('<I', v & 0xffffffff)
def u64(v): return struct.pack('<Q', v & 0xffffffffffffffff)
def f32(v): return struct.pack('<f', v)
def f32_bits(v): return struct.unpack('<I', struct.pack('<f', v))[0]


def write(kind, target, name, data):
    d = os.path.join(HERE, kind, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)


# ---- ELF -------------------------------------------------------------------------------------

def elf(headers, data=b'', phentsize=32, phnum=None, phoff=52):
    """headers: (type, offset, vaddr, filesz, memsz[, flags]); data follows the header table."""
    h = bytearray(52)
    h[0:4] = b'\x7fELF'
    h[4:7] = b'\x01\x01\x01'
    struct.pack_into('<HHI', h, 16, 2, 8, 1)
    struct.pack_into('<I', h, 28, phoff)
    struct.pack_into('<HHH', h, 40, 52, phentsize, len(headers) if phnum is None else phnum)
    table = b''.join(struct.pack('<8I', t, o, v, v, fs, ms, (rest or (7,))[0], 16)
                     for t, o, v, fs, ms, *rest in headers)
    return bytes(h) + table + data


def elf_files():
    base = 52 + 3 * 32
    write('corpus', 'elf', 'two_segments', elf(
        [(1, base, 0x100000, 8, 8), (4, base, 0x300000, 8, 8), (1, base + 8, 0x80200000, 4, 0x40)],
        bytes(range(12))))
    write('corpus', 'elf', 'bss_tail', elf([(1, 84, 0x100000, 16, 0x1000)], bytes(range(16))))
    write('corpus', 'elf', 'short_header', b'\x7fELF\x01\x01\x01')
    # The kind objects' tables as the executable holds them: Kind0Object's at 0x3943f0, then
    # KindObject's and Kind3Object's, their words in the code segment (one 0, one outside it, one
    # the entry of kobj_create, another body), so the binding step binds, refuses and builds.
    tables_at, code = 0x3943f0, (0x188000, 0x18d000)
    words = [0x189000 + 4 * i for i in range(0x200 // 4)]
    words[(0x394500 - tables_at + 56) // 4] = 0
    words[(0x394570 - tables_at + 68) // 4] = 0x300000
    words[(0x394570 - tables_at + 104) // 4] = 0x188b20
    blob = b''.join(struct.pack('<I', w) for w in words)
    base = 52 + 2 * 32
    write('corpus', 'elf', 'kind_tables', elf(
        [(1, base, code[0], 0, code[1] - code[0], 5), (1, base, tables_at, len(blob), len(blob), 6)],
        blob))
    # A header size of 0 and 65535 headers: one 32 MiB segment read 65535 times.
    write('repro', 'elf', 'phentsize_zero', elf([(1, 0, 0, 0, 0x2000000)], phentsize=0, phnum=0xffff))
    # Headers past the end of the file.
    write('repro', 'elf', 'headers_past_end', elf([(1, 0, 0, 0, 0x2000000)], phnum=0xffff))
    # 4096 real headers, each a whole-RAM segment: 128 GiB of zero-fill.
    write('repro', 'elf', 'many_full_segments', elf([(1, 0, 0, 0, 0x2000000)] * 4096))
    # A code segment over the run-time's table entries (0x6e000 up) and kind tables whose words
    # name those entries: game words that shadowed the entries of the tables the run-time builds.
    entries = [0x6e000 + 4 * (i % 40) for i in range(0x200 // 4)]
    blob = b''.join(struct.pack('<I', w) for w in entries)
    base = 52 + 2 * 32
    write('repro', 'elf', 'code_over_table_entries', elf(
        [(1, base, 0x6e000, 0, 0x1f00, 5), (1, base, tables_at, len(blob), len(blob), 6)], blob))


# ---- DMA -------------------------------------------------------------------------------------

def ram(addr, data): return u8(0) + u32(addr) + u16(len(data)) + data
def reg(offset, value, gs=False): return u8(2) + u8(1 if gs else 0) + u16(offset) + u64(value)
def kick(ch, chcr, madr=0, qwc=0, tadr=0): return u8(3) + u8(ch) + u16(chcr) + u32(madr) + u16(qwc) + u32(tadr)
def m3r(bit): return u8(5) + u8(bit)
def tag(tag_id, qwc, addr, irq=False, w2=0, w3=0):
    return u32((tag_id << 28) | (0x80000000 if irq else 0) | qwc) + u32(addr) + u32(w2) + u32(w3)


def gif_tag(nloop, flg=0, nreg=1, regs=0xE, eop=True, pre=False, prim=0):
    lo = (nloop & 0x7fff) | (eop << 15) | (pre << 46) | ((prim & 0x7ff) << 47) | (flg << 58) | ((nreg & 15) << 60)
    return u64(lo) + u64(regs)


def ad(reg_no, value): return u64(value) + u64(reg_no)


def ad_packet(writes, eop=True):
    return gif_tag(len(writes), eop=eop) + b''.join(ad(r, v) for r, v in writes)


FRAME_1, SCISSOR_1, ZBUF_1, TEST_1, PRIM, RGBAQ, ST, UV, XYZ2, TEX0_1, TEX1_1, CLAMP_1 = (
    0x4c, 0x40, 0x4e, 0x47, 0x00, 0x01, 0x02, 0x03, 0x05, 0x06, 0x14, 0x08)
BITBLTBUF, TRXPOS, TRXREG, TRXDIR = 0x50, 0x51, 0x52, 0x53

SETUP = [(FRAME_1, 1 << 16), (SCISSOR_1, 63 << 16 | 63 << 48), (ZBUF_1, 1 << 32), (TEST_1, 0)]


def xyz(x, y, z=0): return (int(x * 16) & 0xffff) | (int(y * 16) & 0xffff) << 16 | z << 32
def rgbaq(r, g, b, a, q=1.0): return r | g << 8 | b << 16 | a << 24 | f32_bits(q) << 32
def st(s, t): return f32_bits(s) | f32_bits(t) << 32
def tex0(tbp, tbw, psm, tw, th, tcc=1, tfx=1): return tbp | tbw << 14 | psm << 20 | tw << 26 | th << 30 | tcc << 34 | tfx << 35


def vif_code(cmd, imm=0, num=0): return (cmd << 24) | (num << 16) | imm
def words(*ws): return b''.join(u32(w) for w in ws)
def pad16(b): return b + b'\0' * (-len(b) % 16)


# VU instruction pairs (lower, upper).
UNOP, UNOP_E, LNOP = 0x000002ff, 0x400002ff, 0x8000033c
def b_to(offset): return (0x20 << 25) | (offset & 0x7ff)
def iaddiu(it, is_, imm): return (0x08 << 25) | ((imm & 0x7800) << 10) | (it << 16) | (is_ << 11) | (imm & 0x7ff)
XGKICK_VI0 = (0x40 << 25) | (0 << 11) | (27 << 6) | 0x3c  # special 108


def mpg(at, pairs):
    return words(vif_code(0x4a, at, len(pairs))) + b''.join(u32(l) + u32(u) for l, u in pairs)


def dma_files():
    # VIF1 chain: cnt with an UNPACK, ref to data, end; with TTE its tags carry codes too.
    unpack = words(vif_code(0x01, 0x0101), vif_code(0x6c, 0, 1), 1, 2, 3, 4, 0, 0)
    chain = tag(1, 2, 0) + pad16(unpack) + tag(3, 1, 0x2000) + tag(7, 0, 0)
    write('corpus', 'dma', 'vif1_chain', ram(0x1000, chain) + ram(0x2000, words(0, 0, 0, 0)) +
          kick(1, 0x105, tadr=0x1000) + kick(1, 0x145, tadr=0x1000))
    # A GIF chain with a packet that draws a sprite.
    pkt = ad_packet(SETUP + [(PRIM, 6), (RGBAQ, rgbaq(255, 0, 0, 128)), (XYZ2, xyz(2, 2)), (XYZ2, xyz(20, 12))])
    write('corpus', 'dma', 'gif_chain', ram(0x1000, tag(1, len(pkt) // 16, 0) + pkt + tag(7, 0, 0)) +
          kick(2, 0x104, tadr=0x1000))
    # The sprite read back: a local-to-host transfer through PATH3, then channel 1 towards
    # memory (DIR clear) takes its pixels, and once more with nothing left to read.
    down = ad_packet([(BITBLTBUF, 1 << 16), (TRXPOS, 0), (TRXREG, 24 | 16 << 32), (TRXDIR, 1)])
    write('corpus', 'dma', 'gs_download', ram(0x1000, pkt + down) +
          kick(2, 0, madr=0x1000, qwc=(len(pkt) + len(down)) // 16) +
          kick(1, 0x100, madr=0x3000, qwc=24 * 16 * 4 // 16) + kick(1, 0x100, madr=0x3000, qwc=4))
    # Call and return, two levels, and a normal transfer to the scratchpad and back.
    calls = tag(5, 0, 0x1100) + tag(7, 0, 0)
    write('corpus', 'dma', 'call_ret_spr', ram(0x1000, calls) + ram(0x1100, tag(5, 0, 0x1200)) +
          ram(0x1110, tag(6, 0, 0)) + ram(0x1200, tag(6, 0, 0)) + kick(2, 0x104, tadr=0x1000) +
          ram(0x3000, bytes(range(64))) + reg(0xd480, 0x40) + kick(9, 0, madr=0x3000, qwc=4) +
          reg(0xd080, 0x40) + kick(8, 0, madr=0x4000, qwc=4))
    # PATH3 masked by GIF_MODE, then released; the FIFO windows; a privileged register.
    write('corpus', 'dma', 'path3_mask_fifo', m3r(1) + ram(0x1000, pkt) + kick(2, 0, madr=0x1000, qwc=len(pkt) // 16) +
          m3r(0) + u8(4) + u8(1) + words(vif_code(0x13), 0, 0, 0) + u8(4) + u8(2) + gif_tag(0) +
          reg(0x0000, 0x1234, gs=True) + reg(0xe010, 0x00020002))
    # A self-pointing tag that carries 1 MiB each time.
    selfp = ram(0x1000, tag(2, 0xffff, 0x1000))
    write('repro', 'dma', 'self_pointing_gif_chain', selfp + kick(2, 0x104, tadr=0x1000))
    # The same while PATH3 is masked, three times: the hold would ask for about 1 TB.
    write('repro', 'dma', 'self_pointing_chain_masked_path3',
          m3r(1) + selfp + kick(2, 0x104, tadr=0x1000) * 3 + m3r(0))
    # A VIF1 block that loads a two-instruction loop and starts it 64 times.
    stream = pad16(mpg(0, [(b_to(-1), UNOP), (LNOP, UNOP)]) + words(*([vif_code(0x14, 0)] * 64)))
    write('repro', 'dma', 'vif1_mscal_loop', ram(0x1000, stream) + kick(1, 0x101, madr=0x1000, qwc=len(stream) // 16))


# ---- VIF -------------------------------------------------------------------------------------

def feed(unit, data):
    data = pad16(data)
    return u8(0) + u8(unit) + u16(len(data) // 16) + data


def vif_files():
    unpacks = b''
    for fmt, size in ((0x0, 4), (0x1, 2), (0x2, 1), (0x4, 8), (0x5, 4), (0x6, 2), (0x8, 12),
                      (0x9, 6), (0xa, 3), (0xc, 16), (0xd, 8), (0xe, 4), (0xf, 2)):
        unpacks += pad16(words(vif_code(0x60 | fmt, 0x10, 4)) + bytes(range(4 * size)))
    write('corpus', 'vif', 'unpack_formats', feed(1, unpacks) + feed(0, unpacks))
    masked = words(vif_code(0x01, 0x0402), vif_code(0x05, 1), vif_code(0x20), 0x1b1b1b1b,
                   vif_code(0x30), 1, 2, 3, 4, vif_code(0x31), 5, 6, 7, 8, vif_code(0x03, 4),
                   vif_code(0x02, 8), vif_code(0x7c, 0x8000, 4), 9, 10, 11, 12)
    write('corpus', 'vif', 'masked_unpack_rows', feed(1, masked))
    # A program that kicks a two-quadword packet and ends.
    prog = mpg(0, [(iaddiu(1, 0, 0x10), UNOP), ((0x40 << 25) | (1 << 11) | (27 << 6) | 0x3c, UNOP_E),
                   (LNOP, UNOP)])
    packet = gif_tag(1) + ad(FRAME_1, 1 << 16)
    write('corpus', 'vif', 'mpg_mscal_xgkick',
          feed(1, prog + words(vif_code(0x03, 0x40), vif_code(0x02, 0x40), vif_code(0x6c, 0x10, 2)) + packet +
               words(vif_code(0x14, 0), vif_code(0x15, 0), vif_code(0x17), vif_code(0x13))) +
          u8(1) + u8(1) + u32(0) + u32(0) + u32(vif_code(0x06, 0x8000)) + u32(vif_code(0x11)))
    direct = words(vif_code(0x50, 2)) + packet + words(vif_code(0x51, 1)) + gif_tag(0)
    write('corpus', 'vif', 'direct_mark', feed(1, direct + words(vif_code(0x07, 0x55), vif_code(0x04, 3))))
    vu0 = mpg(0, [(iaddiu(3, 0, 0x55), UNOP_E), (LNOP, UNOP)])
    write('corpus', 'vif', 'vu0_program', feed(0, vu0 + words(vif_code(0x14, 0))) + u8(4) + u8(0) + u16(0) +
          u8(4) + u8(1) + u16(0))
    # MSCALs into a two-instruction loop: each start runs to the step limit.
    write('repro', 'vif', 'mscal_loop', feed(1, mpg(0, [(b_to(-1), UNOP), (LNOP, UNOP)]) +
                                          words(*([vif_code(0x14, 0)] * 64))))
    # A loop that kicks all of VU1 data memory every second instruction, started by CTC2.
    code = b''.join(u32(l) + u32(u) for l, u in [(XGKICK_VI0, UNOP), (b_to(-2), UNOP), (LNOP, UNOP)])
    write('repro', 'vif', 'xgkick_loop', u8(3) + u8(1) + u16(0) + u16(16) + gif_tag(1023, flg=2) +
          u8(2) + u8(1) + u16(0) + u16(len(code)) + code + u8(4) + u8(1) + u16(0))


# ---- GS --------------------------------------------------------------------------------------

def submit(path, data): return u8(0) + u8(path - 1) + u16(len(data) // 16) + data


def gs_files():
    sprite = ad_packet(SETUP + [(PRIM, 6), (RGBAQ, rgbaq(0, 255, 0, 128)), (XYZ2, xyz(1, 1)), (XYZ2, xyz(30, 20))])
    tri = ad_packet(SETUP + [(PRIM, 3 | 1 << 3), (RGBAQ, rgbaq(255, 0, 0, 128)), (XYZ2, xyz(0, 0)),
                             (RGBAQ, rgbaq(0, 255, 0, 128)), (XYZ2, xyz(40, 0)),
                             (RGBAQ, rgbaq(0, 0, 255, 128)), (XYZ2, xyz(0, 40))])
    write('corpus', 'gs', 'sprite_and_triangle', submit(3, sprite) + submit(1, tri) + u8(7))
    # An image upload of 8x8 texels, then a textured, bilinear sprite from it.
    upload = ad_packet([(BITBLTBUF, 0x1000 << 32 | 1 << 48), (TRXPOS, 0), (TRXREG, 8 | 8 << 32), (TRXDIR, 0)], eop=False)
    image = gif_tag(16, flg=2) + bytes((i * 37) & 0xff for i in range(256))
    textured = ad_packet(SETUP + [(TEX0_1, tex0(0x1000, 1, 0, 3, 3)), (TEX1_1, 1 << 5), (CLAMP_1, 1 | 1 << 2),
                                  (PRIM, 6 | 1 << 4 | 1 << 8), (UV, 0), (XYZ2, xyz(0, 0)),
                                  (UV, 8 * 16 | 8 * 16 << 16), (XYZ2, xyz(16, 16))])
    write('corpus', 'gs', 'upload_and_texture', submit(3, upload + image) + submit(2, textured) + u8(7))
    # PACKED vertices of ST, RGBAQ and XYZF2 (then XYZ2) in whole-vertex tags, a textured triangle
    # strip cut mid-vertex between two submits, one vertex with ADC set (no kick).
    def packed_st(s, t, q): return u64(st(s, t)) + u64(f32_bits(q))
    def packed_rgba(r, g, b, a): return u32(r) + u32(g) + u32(b) + u32(a)
    def packed_xyz(x, y, z=0, f=0, adc=0):
        return u64(int(x * 16) & 0xffff | (int(y * 16) & 0xffff) << 32) + u64(z << 4 | f << 36 | adc << 47)
    strip = b''.join(packed_st(i * 0.25, (i & 1) * 0.5, 1.0) + packed_rgba(40 * i, 255, 7, 128) +
                     packed_xyz(8 * i, 20 * (i & 1), i, 3, i == 2) for i in range(5))
    tags = (gif_tag(5, nreg=3, regs=0x412, eop=False, pre=True, prim=4 | 1 << 3 | 1 << 4) + strip +
            gif_tag(3, nreg=3, regs=0x512, pre=True, prim=3 | 1 << 4) + strip[:48 * 3])
    cut = 16 + 48 * 2 + 32
    write('corpus', 'gs', 'packed_vertices', submit(3, upload + image) + submit(1, ad_packet(SETUP + [
        (TEX0_1, tex0(0x1000, 1, 0, 3, 3))], eop=False)) + submit(1, tags[:cut]) + submit(1, tags[cut:]) + u8(7))
    # PATH3 held behind both masks, released; REGLIST; privileged registers and a vertical blank.
    reglist = gif_tag(2, flg=1, nreg=2, regs=0x51) + u64(xyz(3, 3)) + u64(rgbaq(1, 2, 3, 4)) + u64(xyz(5, 5)) + u64(0)
    write('corpus', 'gs', 'path3_masks_priv', u8(2) + u8(1) + u8(1) + u16(len(sprite) // 16) + sprite + u8(3) + u8(1) +
          u8(2) + u8(0) + u8(4) + u8(3) + u8(0) + u8(4) + submit(1, reglist) +
          u8(5) + u16(0x0070) + u64(1 << 9) + u8(5) + u16(0x0090) + u64(0x7ff | 0x1df << 32) +
          u8(5) + u16(0x0000) + u64(0x66) + u8(6) + u16(0x1000) + u8(7))
    # 4096 and 32768 texels wide share the cache key's low twelve bits of width: the wide texture
    # sampled at u = 30000 read past the narrow one's decoded image.
    def stq_sprite(tw, s):
        return ad_packet(SETUP + [(TEX0_1, tex0(0x1000, 1, 0, tw, 0)), (PRIM, 6 | 1 << 4),
                                  (RGBAQ, rgbaq(128, 128, 128, 128, 1.0)), (ST, st(s, 0.5)),
                                  (XYZ2, xyz(0, 0)), (ST, st(s, 0.5)), (XYZ2, xyz(8, 8))])
    write('repro', 'gs', 'texture_width_key_collision',
          submit(3, stq_sprite(12, 0.5)) + submit(3, stq_sprite(15, 30000.5 / 32768)) + u8(7))
    # Bilinear sampling at NaN and huge coordinates, by triangle and by sprite.
    nan = float('nan')
    def bilinear(prim):
        return ad_packet(SETUP + [(TEX0_1, tex0(0x1000, 1, 0, 3, 3)), (TEX1_1, 1 << 5), (PRIM, prim | 1 << 4),
                                  (RGBAQ, rgbaq(128, 128, 128, 128, 1e-30)), (ST, st(nan, 3e38)), (XYZ2, xyz(0, 0)),
                                  (ST, st(1.0, nan)), (XYZ2, xyz(16, 0)), (ST, st(-3e38, 1.0)), (XYZ2, xyz(0, 16))])
    # Found by fuzzing: an empty PATH3 write while masked copied from no address into no buffer.
    write('repro', 'gs', 'empty_masked_path3_write', u8(2) + u8(1) + u8(1) + u16(0) + u8(2) + u8(0) +
          u8(1) + u16(0))
    # (texels that differ, or the four taps agree and no weight is computed)
    write('repro', 'gs', 'bilinear_wild_coordinates',
          submit(3, upload + image) + submit(3, bilinear(3)) + submit(3, bilinear(6)) + u8(7))
    # Rectangles past twice their buffer's width: in a buffer 64 wide at block 0x2000, columns
    # 192-255 lie in its fourth page, at block 0x2060. A batch of many large sprites there, handed
    # over (FINISH) and still queued, while the GS thread reads those columns back to the host,
    # copies them to block 0x3000 and shows them 256 wide: the waits sized them by their rows'
    # pages alone, and a team of four read, copied and showed what one worker had drawn already.
    FINISH = 0x61
    def heavy(colour):
        sprites = []
        for i in range(500):
            sprites += [(RGBAQ, colour + i), (XYZ2, xyz(0, 0)), (XYZ2, xyz(64, 512))]
        return ad_packet([(FRAME_1, (0x2060 // 32) | 1 << 16), (SCISSOR_1, 63 << 16 | 511 << 48), (TEST_1, 0),
                          (PRIM, 6 | 1 << 6)] + sprites + [(FINISH, 0)])
    def xfer(direction, dbp=0):
        return ad_packet([(BITBLTBUF, 0x2000 | 1 << 16 | dbp << 32 | 1 << 48), (TRXPOS, 192), (TRXREG, 64 | 2 << 32),
                          (TRXDIR, direction)])
    shown = (u8(5) + u16(0x0070) + u64(0x2000 // 32 | 1 << 9) + u8(5) + u16(0x0080) + u64(255 << 32 | 1 << 44) +
             u8(5) + u16(0x0000) + u64(1))
    write('repro', 'gs', 'transfers_past_twice_the_width',
          submit(1, heavy(0x80100000)) + submit(1, xfer(1)) + submit(1, heavy(0x80200000)) + submit(1, xfer(2, 0x3000)) +
          shown + submit(1, heavy(0x80300000)) + u8(7))

    # A sprite over an upload's rectangle between its TRXDIR (with an IMAGE tag of no data) and
    # its data, in one packet: the data was written at once and the sprite drawn over it later.
    green = u32(0x8000ff00) * 4
    write('repro', 'gs', 'sprite_between_trxdir_and_its_data',
          submit(1, ad_packet([(FRAME_1, 1 << 16), (SCISSOR_1, 63 << 16 | 63 << 48), (ZBUF_1, 1 << 32), (TEST_1, 0),
                               (BITBLTBUF, 1 << 48), (TRXPOS, 0), (TRXREG, 8 | 8 << 32), (TRXDIR, 0)], eop=False) +
                 gif_tag(0, flg=2, eop=False) +
                 ad_packet([(PRIM, 6), (RGBAQ, rgbaq(255, 0, 0, 128)), (XYZ2, xyz(0, 0)), (XYZ2, xyz(64, 64))], eop=False) +
                 gif_tag(16, flg=2) + green * 16) + u8(7))


# ---- SIF -------------------------------------------------------------------------------------

EE_RESPONSE = 0x00100000


def bind(k): return u8(1) + u8(k)
def call(slot, fn, send=b'', recv=16): return u8(2) + u8(slot) + u32(fn) + u16(len(send)) + send + u16(recv)


def batch(records):
    return u8(3) + u8(len(records)) + b''.join(r.ljust(64, b'\0') for r in records)


def audio(sub, arg=0, cue=0, value=0, extra=0): return words(1, 24, sub, arg, cue, value, extra)


def sif_files():
    kviop_init = bind(3) + call(0, 0, u32(EE_RESPONSE))
    name = words(2, 64, 1) + b'DATA/A.BIN'.ljust(16, b'\0') + u32(0) + u32(10)
    load = words(2, 64, 3, 1, 0x10000, 0x200000, 0)
    write('corpus', 'sif', 'kviop_batch', kviop_init + batch([name, load, audio(1, 0x3fff3fff)]) + u8(6))
    write('corpus', 'sif', 'bind_and_call_all', b''.join(bind(k) for k in range(8)) + bind(8) + u32(0x1234) +
          b''.join(call(k, fn, u32(0) * 4, 64) for k in range(9) for fn in (0, 1, 2)) + u8(6))
    write('corpus', 'sif', 'commands', u8(4) + (u8(24) + b'\0' * 7 + u32(0x80000002)).ljust(256, b'\0') +
          u8(4) + (u8(48) + b'\0' * 7 + u32(0x80000003) + b'\0' * 12 + b'reset').ljust(256, b'\0') +
          u8(4) + (u8(48) + b'\0' * 7 + u32(0x8000000c) + b'\0' * 20 + u32(0x100000) + u32(0x200000) + u32(64)).ljust(256, b'\0') +
          u8(6) + u8(5) + u32(0x90000) + u32(2))
    write('corpus', 'sif', 'wave_voice_mix', kviop_init + u8(0) + u32(0) + u16(0) +
          batch([audio(4, 1, 22050, 0x20, 0), audio(9, 0, 7), audio(21, 0, 7), audio(16, 0, 7, 0x3fff3fff),
                 audio(26, 0, 7)]) + u8(7) + u8(7) + batch([audio(22, 0, 7)]) + u8(7))
    # A descriptor count of 0xffffffff.
    write('repro', 'sif', 'dma_count_all_ones', u8(5) + u32(0x90000) + u32(0xffffffff) +
          u8(5) + u32(0x1fff000) + u32(0xffffffff))
    # Five wave voices at 0x7fffffff Hz, and a rate change to 0xffffffff, then mixed buffers.
    voices = [audio(4, 1, 0x7fffffff, 0x10, 0)]
    for cue in range(1, 6):
        voices += [audio(9, 0, cue), audio(21, 0, cue)]
    voices.append(audio(17, 0, 5, 0xffffffff))
    write('repro', 'sif', 'audio_rates_past_the_hardware', kviop_init + batch(voices) + u8(7) * 3)
    # Other data copied to EE address 0 and a SIF DMA of 64 bytes from EE address 0x100 into IOP
    # RAM: the page at address 0 is neither written nor read.
    # A SIF DMA of 48 bytes from EE 0xfffffff0: the copy wrapped to address 0 and read there.
    write('repro', 'sif', 'a_dma_source_wrapping_to_address_0',
          u8(0) + u32(0x90000) + u16(16) + words(0xfffffff0, 0x100000, 48, 0) +
          u8(5) + u32(0x90000) + u32(1))
    # The input's own bytes written at address 5, in the page at address 0.
    write('repro', 'sif', 'a_ram_block_in_the_page', u8(0) + u32(5) + u16(3) + b'abc' + u8(6))
    write('repro', 'sif', 'transfers_at_the_page_at_address_zero',
          u8(4) + (u8(48) + b'\0' * 7 + u32(0x8000000c) + b'\0' * 20 + u32(0x100000) + u32(0) +
                   u32(148)).ljust(256, b'\0') +
          u8(6) + u8(0) + u32(0x90000) + u16(16) + words(0x100, 0x100000, 64, 0) +
          u8(5) + u32(0x90000) + u32(1))
    # The page at address 0 through the uncached views of RAM (0x20000000 + a, 0x30000000 + a),
    # which the SIF took for memory of its own: each transfer wrote or read the page unrefused.
    def packet(command, fields):
        """A command packet of 64 bytes: its size, the command at +8, words from +16 on."""
        return u8(4) + (u8(64) + b'\0' * 7 + u32(command) + u32(0) + b''.join(u32(w) for w in fields)).ljust(256, b'\0')
    RPC_CALL, RPC_DATA, SET_EE_RECV = 0x8000000a, 0x8000000c, 0x80000000
    # Other data from IOP RAM to the uncached view of 0x140.
    write('repro', 'sif', 'rpc_data_into_the_uncached_page',
          packet(RPC_DATA, [0, 0, 0, 0, 0x100000, 0x30000140, 32]) + u8(6))
    # A SIF DMA from the uncached view of 0x100 into IOP RAM.
    write('repro', 'sif', 'sif_dma_from_the_uncached_page',
          u8(0) + u32(0x90000) + u16(16) + words(0x20000100, 0x110000, 64, 0) +
          u8(5) + u32(0x90000) + u32(1))
    # The file-I/O server bound (its server record is the first the IOP side gives out, at
    # 0x100000); a seek whose answer goes to the uncached view of 0x240.
    fileio = bind(8) + u32(0x80000001)
    write('repro', 'sif', 'rpc_answer_into_the_uncached_page',
          fileio + packet(RPC_CALL, [0, 0, 0, 0, 4, 16, 0x30000240, 8, 0, 0x100000]) + u8(6))
    # A file read (DATA/A.BIN opened read-only as descriptor 0) into the uncached view of 0x140.
    write('repro', 'sif', 'file_read_into_the_uncached_page',
          fileio + call(0, 0, words(1, 0, 0, 0) + b'DATA/A.BIN'.ljust(256, b'\0'), 8) +
          call(0, 2, words(0, 0x30000140, 100, 0), 8) + u8(6))
    # A KvFile load of DATA/A.BIN into the uncached view of 0x140.
    write('repro', 'sif', 'load_into_the_uncached_page',
          kviop_init + batch([name, words(2, 64, 3, 1, 0x100, 0x30000140, 0)]) + u8(6))
    # The receive buffer set to the uncached view of the page, then packets to deliver there.
    write('repro', 'sif', 'receive_buffer_in_the_uncached_page',
          packet(SET_EE_RECV, [0x30000000]) + bind(0) + u8(6))


# ---- animation resources and meshes ---------------------------------------------------------

class Blob:
    """A byte image that grows by aligned reservations; offsets are from its start."""
    def __init__(self): self.b = bytearray()
    def reserve(self, n, align=4):
        while len(self.b) % align: self.b.append(0)
        at = len(self.b)
        self.b += bytes(n)
        return at
    def put(self, at, fmt, *v): struct.pack_into('<' + fmt, self.b, at, *v)


def track(b, rot, pos):
    """rot, pos: lists of (time, x, y, z) keys; returns the track's offset."""
    t = b.reserve(8 + 8 * (len(rot) + len(pos)), 8)
    b.put(t + 1, 'BB', len(pos), len(rot))
    for i, (time, x, y, z) in enumerate(rot + pos):
        b.put(t + 8 + 8 * i, 'Hhhh', time, x, y, z)
    return t


def anim_entry(b, length, tracks, timed=(), events=()):
    e = b.reserve(112, 16)
    b.put(e + 8, 'I', length)
    if timed:
        table = b.reserve(4 * len(timed))
        b.put(e + 32, 'II', len(timed), table - e)
        for i, time in enumerate(timed):
            rec = b.reserve(4)
            b.put(rec, 'H', time)
            b.put(table + 4 * i, 'I', rec - table)
    if events:
        keys, data = b.reserve(4 * len(events)), b.reserve(24 * len(events))
        b.put(e + 44, 'III', len(events), keys - e, data - e)
        for i, (time, ident) in enumerate(events):
            b.put(keys + 4 * i, 'HH', time, ident)
    d = b.reserve(24, 16)
    b.put(e + 28, 'I', d - e)
    table = b.reserve(4 * len(tracks))
    b.put(d + 18, 'HI', len(tracks), table - d)
    for k, tr in enumerate(tracks):
        if tr is not None:
            b.put(table + 4 * k, 'I', track(b, *tr) - d)
    return e


def aniz(entries, bones, parents, lists, channels, masks, overrides=(), slot_of=(), slots=0,
         sockets=(), counters=None):
    """entries / overrides: (length, tracks, timed, events) or None; channels, masks: bone lists."""
    b = Blob()
    b.reserve(32)
    sets = 1 + len(overrides)
    b.b[0:4] = b'aniz'
    b.put(4, 'HHHH', 7, len(entries), sets, slots)
    table = b.reserve(4 * (len(entries) + (sets - 1) * slots))
    slot_table = b.reserve(4 * len(entries))
    b.put(20, 'II', table, slot_table)
    for i in range(len(entries)):
        b.put(slot_table + 4 * i, 'i', slot_of[i] if i < len(slot_of) else -1)
    for i, e in enumerate(entries):
        if e is not None:
            b.put(table + 4 * i, 'I', anim_entry(b, *e))
    for s, group in enumerate(overrides):
        for g, e in enumerate(group):
            if e is not None:
                b.put(table + 4 * (len(entries) + s * slots + g), 'I', anim_entry(b, *e))
    k0 = b.reserve(32, 16)
    b.put(12, 'I', k0)
    records = b.reserve(192 * bones, 16)
    for r in range(bones):
        for m in range(2):
            for i in range(4):
                b.put(records + 192 * r + 64 * m + 20 * i, 'f', 1.0)
    par = b.reserve(bones)
    b.b[par:par + bones] = bytes(parents)
    x = b.reserve(88, 16)
    b.put(k0 + 8, 'IIII', bones, records - k0, par - k0, x - k0)
    b.put(x + 32, '6f', -1, -2, -3, 1, 2, 3)
    count = max(lists) + 1 if lists else 0
    lt = b.reserve(4 * count)
    b.put(x + 8, 'II', count, lt - x)
    for k, items in lists.items():
        l = b.reserve(4 + 4 * len(items))
        b.put(l, 'I', len(items))
        for i, item in enumerate(items):
            b.put(l + 4 + 4 * i, 'I', item)
        b.put(lt + 4 * k, 'I', l - lt)
    if sockets:
        so = b.reserve(172 * len(sockets))
        b.put(x + 20, 'II', len(sockets), so - x)
        for i, bone in enumerate(sockets):
            b.put(so + 172 * i, 'I', bone)
    block = b.reserve(16)
    b.put(block, 'I', 4)
    b.put(x + 28, 'I', block - x)
    b.put(x + 56, 'I', b.reserve(16) - x)

    def bone_set(at, bones_in):
        for bone in bones_in:
            w = at + 4 * (bone // 32)
            b.put(w, 'I', struct.unpack_from('<I', b.b, w)[0] | 1 << (bone % 32))
    cm = b.reserve(16 * len(channels), 16)
    b.put(x + 64, 'II', len(channels), cm - x)
    for c, ch in enumerate(channels):
        bone_set(cm + 16 * c, ch)
    mr = b.reserve(20 * len(masks))
    b.put(x + 76, 'I', mr - x)
    for m, ms in enumerate(masks):
        bone_set(mr + 20 * m, ms)
    if counters is not None:
        p = b.reserve(8)
        b.put(x + 80, 'I', p - x)
        b.put(p, 'Ib', 4, counters)
    att = b.reserve(4 + 4 + 16)
    b.put(x + 84, 'I', att - x)
    b.put(att, 'II', 1, 8)
    b.reserve(0, 16)
    return bytes(b.b)


def anim_control(entry=0, sets=0, time=5, end=300, flags=0, mask=0, placement=0):
    return u16(entry) + u16(sets) + u16(time) + u16(end) + u8(flags) + u8(mask) + u16(placement)


def anim_files():
    walk = [None, ([(0, 0, 0, 0), (100, 16000, 0, 0), (200, 0, 16000, 0)], [(0, 1, 2, 3), (150, 4, 5, 6)]),
            ([(0, 0, 0, 32767)], []), ([], [(0, 9, 9, 9)])]
    run = [([(0, 5, 5, 5), (50, -5, -5, -5)], [])] * 4
    res = aniz([(300, walk, (7, 9), ((10, 1), (20, 2))), (100, run, (), ())], 4, [0, 1, 2, 1],
               {2: [3], 4: [2], 5: [3], 6: [1, 2], 8: [3]}, [[0, 1], [2, 3]],
               [[0, 1, 2, 3], [0, 1]], sockets=[1, 3], counters=3)
    write('corpus', 'anim', 'walk_forward', anim_control(0, 0, 120, 300, 0, 1) + res)
    write('corpus', 'anim', 'walk_backward_loop', anim_control(0, 0, 250, 300, 3, 0) + res)
    sets = aniz([(100, run, (), ()), None, (200, walk, (), ())], 4, [0, 1, 1, 3], {8: [0]},
                [[0, 1, 2, 3]], [[0, 1, 2, 3]], overrides=[[(150, walk, (), ())], [None]],
                slot_of=[-1, 0, 0], slots=1)
    write('corpus', 'anim', 'override_sets', anim_control(1, 1, 40, 150, 1, 0) + sets)
    # Malformations the checks refuse. The resource ends where RAM ends, at 0x2000000 - size.
    bad = bytearray(res)
    struct.pack_into('<I', bad, struct.unpack_from('<I', bad, 20)[0], (1 << 32) - (0x2000000 - len(bad)))
    write('repro', 'anim', 'entry_offset_wraps_to_zero', anim_control() + bytes(bad))
    bad = bytearray(res)
    k0 = struct.unpack_from('<I', bad, 12)[0]
    struct.pack_into('<I', bad, k0 + 8, 200)
    write('repro', 'anim', 'more_bones_than_a_bone_set', anim_control() + bytes(bad))
    bad = bytearray(sets)
    struct.pack_into('<i', bad, struct.unpack_from('<I', bad, 24)[0], 5)
    write('repro', 'anim', 'override_slot_beyond_the_set', anim_control(0, 1) + bytes(bad))
    # A pack's file (placement bit 0) that ends inside its last entry, its record claiming the
    # rest: the relocation wrote the entry's data pointer past the file.
    n, table = struct.unpack_from('<H', res, 6)[0], struct.unpack_from('<I', res, 20)[0]
    last = max(struct.unpack_from('<I', res, table + 4 * i)[0] for i in range(n))
    write('repro', 'anim', 'file_ending_inside_its_last_entry',
          anim_control(placement=1) + res[:last + 40])
    # An entry whose data offset wraps round to address 0x40: the page at address 0 holds no
    # one's data, which the checks read there as the entry's.
    bad = bytearray(res)
    e0 = struct.unpack_from('<I', bad, struct.unpack_from('<I', bad, 20)[0])[0]
    struct.pack_into('<I', bad, e0 + 28, (1 << 32) - (0x2000000 - len(bad) + e0) + 0x40)
    write('repro', 'anim', 'entry_data_in_the_page_at_address_0', anim_control() + bytes(bad))
    # The same entry's data offset leading to the uncached view of 0x40 (0x30000040): the checks
    # took the view for the entry's data and read the page through it.
    bad = bytearray(res)
    struct.pack_into('<I', bad, e0 + 28, (0x30000040 - (0x2000000 - len(bad) + e0)) & 0xffffffff)
    write('repro', 'anim', 'entry_data_in_the_uncached_page', anim_control() + bytes(bad))
    # A list that is no bone list naming bones and socket records the model does not have, as the
    # game's code asks for a list's first item: bone 0x400000's matrix would lie 256 MiB past the
    # model's, socket record 0x100000 128 MiB past its records, both outside guest memory.
    far = aniz([(300, walk, (7, 9), ((10, 1), (20, 2)))], 4, [0, 1, 2, 1],
               {2: [3], 10: [0x400000, 0x100000, 4, 5]}, [[0, 1], [2, 3]], [[0, 1, 2, 3], [0, 1]],
               sockets=[1, 3])
    write('repro', 'anim', 'list_naming_bones_past_the_model', anim_control() + far)


def mesh(records):
    """records: (kind, qwc); the mesh is placed so that it ends where guest RAM ends."""
    size = 0x200 + 32 * len(records) + 16 * sum(q for _, q in records)
    base = 0x2000000 - size
    m = bytearray(size)
    struct.pack_into('<HHH', m, 4, 2, 3, 1)
    struct.pack_into('<HH', m, 16, 1, 0x10)
    struct.pack_into('<HHHHHH', m, 24, 4, 0x11, 8, 0x12, 4, 0x16)
    struct.pack_into('<5fH', m, 36, 0.5, 0.25, 1.0, 2.0, 8.0, 1)
    struct.pack_into('<iII', m, 100, len(records), base + 0x200, base + 0x180)
    data = 0x200 + 32 * len(records)
    for i, (kind, qwc) in enumerate(records):
        struct.pack_into('<HBBH', m, 0x200 + 32 * i, kind, 0, 1, qwc)
        struct.pack_into('<I', m, 0x200 + 32 * i + 12, base + data)
        data += 16 * qwc
    return bytes(m)


def mesh_files():
    write('corpus', 'mesh', 'three_records', u8(0) + mesh([(0, 4), (1, 0), (0, 2)]))
    write('corpus', 'mesh', 'detached_one_packet', u8(1) + mesh([(0, 8)]))
    bad = bytearray(mesh([(0, 4)]))
    struct.pack_into('<H', bad, 0x200 + 4, 0x400)  # a pre-built packet longer than RAM holds
    write('repro', 'mesh', 'packet_past_ram', u8(0) + bytes(bad))
    bad = bytearray(mesh([(0, 4)]))
    struct.pack_into('<I', bad, 104, 0x1fffff0)  # the record array in the last quadword of RAM
    write('repro', 'mesh', 'records_past_ram', u8(0) + bytes(bad))
    # A mesh of no bytes in a pack (flag 2): its record's size, 0, is its size; the binding once
    # measured it by the memory behind it and prepared a header it does not have.
    write('repro', 'mesh', 'no_bytes_in_a_pack', u8(2))
    morph_mesh_files()
    overlapping_mesh_files()


MORPH_MESH_BYTES = 0x500


def morph_mesh():
    """A mesh as its file gives it (offsets from its start): one morph record (+0x100) of two
    batches (+0x140: 4 vertices from vertex 0 with a 2-quadword packet at +0x180, 2 from vertex 4
    with one at +0x1a0; 8 vertex slots, two vertex groups at +0x200) and two targets of stride 16
    (their blocks at +0x300, the second's ending 288 bytes in)."""
    m = bytearray(MORPH_MESH_BYTES)
    struct.pack_into('<iI', m, 100, 1, 0x10)
    struct.pack_into('<HBBHHHH', m, 0x100, 1, 0, 0, 0, 2, 2, 16)
    struct.pack_into('<3I', m, 0x100 + 16, 0x140, 0x200, 0x300)
    struct.pack_into('<8I', m, 0x140, 4, 0, 2, 0x180, 2, 4, 1, 0x1a0)
    for at in range(0x180, MORPH_MESH_BYTES, 4):
        struct.pack_into('<I', m, at, (at * 2654435761) & 0xffffffff)
    return m


def morph_mesh_files():
    # In a pack (flag 2), which a morph controller takes, and at the end of RAM.
    write('corpus', 'mesh', 'morph_record_in_a_pack', u8(2) + bytes(morph_mesh()))
    write('corpus', 'mesh', 'morph_record', u8(0) + bytes(morph_mesh()))
    # Each once bound, its controller's chains sending from past the mesh or its buffers, or the
    # morph build reading past the mesh, or writing and calling past the controller's one state.
    n = MORPH_MESH_BYTES
    for name, at, fmt, value in (
            ('morph_packet_1m_past_its_file', 0x140 + 12, '<I', 0x100000 + 0x180),
            ('morph_packet_running_past_its_end', 0x150 + 8, '<I', (n - 0x1a0) // 16 + 1),
            ('morph_first_vertex_past_its_buffer', 0x150 + 4, '<I', 8),
            ('morph_groups_past_its_file', 0x100 + 20, '<I', n - 191),
            ('morph_target_data_past_its_file', 0x100 + 24, '<I', n - 287),
            ('morph_state_index_1_of_one', 0x100 + 2, '<B', 1),
            ('morph_state_index_2_of_one', 0x100 + 2, '<B', 2)):
        bad = morph_mesh()
        struct.pack_into(fmt, bad, at, value)
        write('repro', 'mesh', name, u8(2) + bytes(bad))


def overlapping_mesh_files():
    """Two groups (at +0x190 and +0x1a0) of three elements each, group 1's 65 bytes before group
    0's (of the row type 0x2020, material word 0xd3d3d3d3): preparation's group word of group 1's
    third element once turned group 0's first type into 0xa020, a registered type that is no row,
    and the registry read its material outside guest memory. And two morph records sharing their
    batch table, whose packet words preparation once relocated twice (their chains sending from
    past the mesh)."""
    m = bytearray(0x300)
    struct.pack_into('<iI', m, 92, 2, 0x19)
    struct.pack_into('<4I', m, 0x190, 0, 0, 3, 0x250)
    struct.pack_into('<4I', m, 0x1a0, 0, 0, 3, 0x250 - 65)
    for e in range(3):
        struct.pack_into('<I', m, 0x250 + 40 * e + 4, 0xd3d3d3d3)
        struct.pack_into('<H', m, 0x250 + 40 * e + 14, 0x2020)
    write('repro', 'mesh', 'element_arrays_65_bytes_apart', u8(2) + bytes(m))
    m = bytearray(0x300)
    struct.pack_into('<iI', m, 100, 2, 0x10)
    for k in range(2):
        struct.pack_into('<HBBHH', m, 0x100 + 32 * k, 1, k, 0, 0, 2)
        struct.pack_into('<2I', m, 0x100 + 32 * k + 16, 0x180, 0x200)
    struct.pack_into('<8I', m, 0x180, 2, 0, 1, 0x1c0, 2, 2, 1, 0x1d0)
    write('repro', 'mesh', 'two_morph_records_sharing_their_batches', u8(2) + bytes(m))


def drawres():
    """A draw resource as loaded: two parts (one with three elements of kinds 4, 3 and 2, one
    with an empty element list), three texture records and one Surface of 4 x 4 32-bit texels,
    which follow its header."""
    r = bytearray(0x1000)
    struct.pack_into('<I', r, 4, 11)
    struct.pack_into('<iIiI', r, 16, 2, 0x100, 3, 0x80)
    struct.pack_into('<4I', r, 0x80, 0x11, 0, 0x400, 0)
    struct.pack_into('<2I', r, 0x100, 0x200, 0x280)
    struct.pack_into('<2I', r, 0x200 + 112, 0x300, 0x380)
    struct.pack_into('<I', r, 0x380 + 8, 0x10)
    struct.pack_into('<I', r, 0x280 + 112, 0x3a0)
    struct.pack_into('<iI', r, 0x300, 3, 0)
    struct.pack_into('<I', r, 0x310, 0x340)
    struct.pack_into('<3I', r, 0x340, 0x500, 0x600, 0x700)
    for at, kind, batches in ((0x500, 4, [(-1, 0x1090, 0x800, 0x900), (2, 0x3010, 0x880, 0x908)]),
                              (0x600, 3, [(0, 0xa060, 0x1234, 0x910)]),
                              (0x700, 2, [(1, 0x10, 0x950, 0x920)])):
        struct.pack_into('<B', r, at + 2, kind)
        struct.pack_into('<i', r, at + 8, len(batches))
        for j, (tex, dtype, block, params) in enumerate(batches):
            s = at + 16 + 40 * j
            struct.pack_into('<i', r, s + 4, tex)
            struct.pack_into('<H', r, s + 14, dtype)
            struct.pack_into('<2I', r, s + 32, block, params)
    struct.pack_into('<2I', r, 0x800, 2, 0x840)
    struct.pack_into('<2I', r, 0x840, 0x860, 0x870)
    struct.pack_into('<I', r, 0x864, 0x10)
    struct.pack_into('<2sHIHH', r, 0x400, b'pb', 1, 0, 4, 4)
    struct.pack_into('<B', r, 0x400 + 28, 1)
    return bytes(r)


def drawres_files():
    write('corpus', 'drawres', 'two_parts_three_kinds', drawres())
    for name, at, value in (('part_past_ram', 0x104, 0x2000000),
                            ('two_parts_share_one', 0x104, 0x200),
                            ('batches_past_ram', 0x708, 0x7fffffff),
                            ('block_entries_past_ram', 0x800, 0x40000000),
                            # its second part has no element list (its word 0): the submission
                            # once read the list's count at address 0
                            ('part_without_an_element_list', 0x280 + 112, 0)):
        bad = bytearray(drawres())
        struct.pack_into('<I', bad, at, value)
        write('repro', 'drawres', name, bytes(bad))


def propparts_resource(parts, count=None, prepared_flag=0, size=0x1000, triangles=None):
    """A draw resource as loaded for a prop's model: bounds (-1, -1, 0) .. (1, 1, 4), radius 3,
    and `parts` parts without element lists, part i's local matrix moved by (i, 0, 0) and its box
    (i, 0, 0) .. (i + 2, 2, 2); the count word `count` when given. With `triangles`, part 0 has a
    collision block at 0x800 of that triangle count, followed by the two triangles of a unit
    square on the floor (all the bytes it has of them); else no part has one."""
    r = bytearray(size)
    struct.pack_into('<I', r, 4, 11)
    struct.pack_into('<B', r, 12, prepared_flag)
    struct.pack_into('<iI', r, 16, parts if count is None else count, 0x100)
    struct.pack_into('<7f', r, 48, -1, -1, 0, 1, 1, 4, 3)
    for i in range(parts):
        part = 0x200 + 0x80 * i
        struct.pack_into('<I', r, 0x100 + 4 * i, part)
        struct.pack_into('<3f', r, part + 16, i, 0, 0)
        struct.pack_into('<3f', r, part + 32, i + 2, 2, 2)
        struct.pack_into('<16f', r, part + 48, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, i, 0, 0, 1)
    if triangles is not None:
        struct.pack_into('<I', r, 0x200 + 116, 0x800)
        struct.pack_into('<III', r, 0x800, triangles, 0, 0x810)
        square = (((-1, -1, 0), (1, -1, 0), (1, 1, 0)), ((-1, -1, 0), (1, 1, 0), (-1, 1, 0)))
        for t, tri in enumerate(square):
            for v, xyz in enumerate(tri):
                struct.pack_into('<3f', r, 0x810 + 64 * t + 16 * v, *xyz)
    return bytes(r)


def propparts_files():
    # u8 flags (bit 0: prepared by the directory's prepare; bit 1: the broken model too; bit 2:
    # the breakable prop collides by its mesh), then the resource.
    write('corpus', 'propparts', 'three_parts_prepared', u8(3) + propparts_resource(3))
    write('corpus', 'propparts', 'two_parts_three_kinds_prepared', u8(1) + drawres())
    write('corpus', 'propparts', 'mesh_collision_of_two_triangles',
          u8(5) + propparts_resource(3, triangles=2))
    # A collision block of 2^31 - 1 triangles in the bytes of two (its body's shape walked them
    # vertex by vertex, past the resource and out of guest RAM): refused by its preparation.
    write('repro', 'propparts', 'collision_block_of_0x7fffffff_triangles',
          u8(5) + propparts_resource(1, triangles=0x7fffffff))
    # A part count of 0x04000001 (64 bytes a part wrapped to a 64-byte array, and the matrices
    # were written through all of guest RAM into the I/O space): never prepared, refused by its
    # preparation (its part table passes its 0x400 bytes), and flagged prepared in its file.
    too_many = 0x04000001
    write('repro', 'propparts', 'part_count_0x04000001_never_prepared',
          u8(0) + propparts_resource(4, too_many, size=0x400))
    write('repro', 'propparts', 'part_count_0x04000001_refused',
          u8(1) + propparts_resource(4, too_many, size=0x400))
    write('repro', 'propparts', 'part_count_0x04000001_flagged_prepared_in_its_file',
          u8(3) + propparts_resource(4, too_many, prepared_flag=1, size=0x400))


def dome():
    """A dome block: two sets, their first batches at 0x100 and 0x140, their layer tables
    (three layers, the first enabled) at 0x200 and 0x280."""
    r = bytearray(0x300)
    struct.pack_into('<I', r, 0, 2)
    for i, (batch, layers) in enumerate(((0x100, 0x200), (0x140, 0x280))):
        struct.pack_into('<I', r, 4 + 16 * i + 12, batch)
        struct.pack_into('<H', r, batch + 14, 0x9010)
        struct.pack_into('<I', r, batch + 32, layers)
        struct.pack_into('<II6f', r, layers, 1, 3, 40.0, 0.5, 90.0, 2.0, 2.0, 10.0)
    return bytes(r)


def dome_files():
    write('corpus', 'dome', 'two_sets', dome())
    for name, at, value in (('sets_past_ram', 0, 0x1000000),
                            ('batch_past_ram', 4 + 12, 0x7ffffff0),
                            ('batches_overlap', 4 + 16 + 12, 0x108),
                            ('batch_over_the_sets', 4 + 12, 0)):
        bad = bytearray(dome())
        struct.pack_into('<I', bad, at, value)
        write('repro', 'dome', name, bytes(bad))
def drawbind():
    """A bindable draw resource (offsets from its start): one entry of four batches, two of them
    sharing a chain of a ref, a call with data, a next and an end tag, one with a chain of one
    end tag, one whose flag keeps its chain from being walked."""
    r = bytearray(0x400)
    struct.pack_into('<I', r, 0, 1)
    struct.pack_into('<I', r, 16, 0x40)
    struct.pack_into('<I', r, 0x40, 0x60)
    struct.pack_into('<2I', r, 0x60 + 8, 4, 0x80)
    for j, (tex, dtype, flag, chain) in enumerate(((7, 0x1090, 0, 0x200), (-1, 0x10e9, 0, 0x300),
                                                   (3, 0x1018, 0, 0x200), (0, 0x10, 1, 0x300))):
        b = 0x80 + 40 * j
        struct.pack_into('<i', r, b + 4, tex)
        struct.pack_into('<H', r, b + 14, dtype)
        struct.pack_into('<H', r, b + 28, flag)
        struct.pack_into('<2I', r, b + 32, chain, 0x380)
    struct.pack_into('<4I', r, 0x200, 0x30000002, 0x80000390, 0, 0)
    struct.pack_into('<4I', r, 0x210, 0x50000001, 0x390, 0, 0)
    struct.pack_into('<4I', r, 0x230, 0x20000000, 0x260, 0, 0)
    struct.pack_into('<4I', r, 0x260, 0x70000000, 0, 0, 0)
    struct.pack_into('<4I', r, 0x300, 0x70000000, 0, 0, 0)
    return bytes(r)


def drawbind_walks(entries, chains):
    """A bindable draw resource whose entries' batches (lists of (flag, chain)) are drawn by, or
    send by count, the chains at the offsets given, tags (head, place named) each: entry i at
    0x60 + 16 i, the batches from 0x100 on, the chains' area at 0x400 (S at 0x500 names D at
    0x600)."""
    r = bytearray(0x700)
    struct.pack_into('<I', r, 0, len(entries))
    struct.pack_into('<I', r, 16, 0x40)
    b = 0x100
    for i, batches in enumerate(entries):
        e = 0x60 + 16 * i
        struct.pack_into('<I', r, 0x40 + 4 * i, e)
        struct.pack_into('<2I', r, e + 8, len(batches), b)
        for flag, chain in batches:
            struct.pack_into('<H', r, b + 14, 0x1011)
            struct.pack_into('<H', r, b + 28, flag)
            struct.pack_into('<I', r, b + 32, chain)
            b += 40
    for at, tags in chains.items():
        for k, (head, place) in enumerate(tags):
            struct.pack_into('<2I', r, at + 16 * k, head, place)
    return bytes(r)


def drawbind_files():
    write('corpus', 'drawbind', 'one_entry_shared_chain', drawbind())
    for name, at, value in (('entry_past_ram', 0x40, 0x7ffffff0),
                            ('batches_past_ram', 0x68, 0x7fffffff),
                            ('next_to_itself', 0x234, 0x230)):
        bad = bytearray(drawbind())
        struct.pack_into('<I', bad, at, value)
        write('repro', 'drawbind', name, bytes(bad))
    # The batch array at an offset of a page not in memory, which translates into page 0 (guest
    # 0xcc): binding once wrote 94,388 batches over low memory there.
    bad = bytearray(drawbind())
    struct.pack_into('<2I', bad, 0x68, 94388, 0x100cc)
    write('repro', 'drawbind', 'batch_array_at_guest_0xcc', bytes(bad))
    # Chain S (ref D; ret) reached by more than one walk of the resource's binding, which
    # relocates each tag once; and a chain that a batch sends by count, before and after the
    # batch drawn by it.
    REF, RET, CALL, NEXT = 0x30000001, 0x60000000, 0x50000000, 0x20000000
    A, B, P, S, D = 0x400, 0x440, 0x4f0, 0x500, 0x600
    s = {S: ((REF, D), (RET, 0))}
    for name, entries, chains in (
            ('a_chain_calls_the_next_batchs_own_chain', [[(0, A), (0, S)]],
             {A: ((CALL, S), (RET, 0)), **s}),
            ('a_chain_calls_the_previous_batchs_own_chain', [[(0, S), (0, A)]],
             {A: ((CALL, S), (RET, 0)), **s}),
            ('a_chain_calls_s_twice', [[(0, A)]], {A: ((CALL, S), (CALL, S), (RET, 0)), **s}),
            ('two_batches_each_call_s', [[(0, A), (0, B)]],
             {A: ((CALL, S), (RET, 0)), B: ((CALL, S), (RET, 0)), **s}),
            ('a_chain_the_end_of_anothers', [[(0, P), (0, S)]], {P: ((REF, D),), **s}),
            ('a_next_into_another_batchs_chain', [[(0, A), (0, S)]], {A: ((NEXT, S),), **s}),
            ('two_entries_drawn_by_one_chain', [[(0, S)], [(0, S)]], s),
            ('a_counted_batch_before_the_chain_drawn_one', [[(1, S), (0, S)]], s),
            ('a_counted_batch_after_the_chain_drawn_one', [[(0, S), (1, S)]], s)):
        write('repro', 'drawbind', name, drawbind_walks(entries, chains))


def propdraw():
    """A prop's draw data block (offsets from its start): one draw record (unit 8) of two
    entries at byte 0x100, the first of the model type 0x2020; one section (unit 24) with two
    items at byte 0x200; an extra section at unit 40."""
    b = bytearray(0x400)
    struct.pack_into('<HH', b, 8, 2, 1)
    struct.pack_into('<5I', b, 92, 1, 8, 1, 24, 40)
    struct.pack_into('<4I', b, 8 * 16, 0, 0, 2, 0x100)
    struct.pack_into('<H', b, 0x100 + 14, 0x2020)
    struct.pack_into('<H', b, 0x100 + 40 + 14, 0x1234)
    struct.pack_into('<H', b, 24 * 16 + 6, 2)
    struct.pack_into('<4I', b, 24 * 16 + 12, 0x180, 0x200, 0, 0)
    struct.pack_into('<I', b, 0x200 + 12, 0x40)
    struct.pack_into('<I', b, 0x210 + 12, 0x50)
    return bytes(b)


def propdraw_files():
    write('corpus', 'propdraw', 'one_record_one_section', propdraw())
    for name, at, value in (('records_past_ram', 96, 0x7ffffff),
                            ('entries_past_ram', 8 * 16 + 12, 0x7ffffff0),
                            ('many_entries', 8 * 16 + 8, 0x7fffffff),
                            ('items_at_no_offset', 24 * 16 + 16, 0),
                            ('already_prepared', 4, 0x10000)):
        bad = bytearray(propdraw())
        struct.pack_into('<I', bad, at, value)
        write('repro', 'propdraw', name, bytes(bad))
    # The second entry of the world's type 0x1011 with a material (a record in the block, which
    # ends where RAM ends) and material calls that are a button's move (a translated function that
    # is no material call) and an address where no function starts: the frame's draw once called
    # both with the material, the second ending the run.
    b = bytearray(propdraw())
    material = 0x2000000 - len(b) + 0x300
    struct.pack_into('<I', b, 0x100 + 40 + 4, material)
    struct.pack_into('<H', b, 0x100 + 40 + 14, 0x1011)
    struct.pack_into('<3I', b, 0x100 + 40 + 16, 0x293710, 0, 0x40001000)
    write('repro', 'propdraw', 'world_entry_with_unknown_material_calls', bytes(b))
    # The second entry of the world's type 0x1011 with a material word in the I/O space: binding
    # once read its key words there, matching the entry against its type's slots.
    b = bytearray(propdraw())
    struct.pack_into('<I', b, 0x100 + 40 + 4, 0x10003000)
    struct.pack_into('<H', b, 0x100 + 40 + 14, 0x1011)
    write('repro', 'propdraw', 'world_entry_with_a_material_in_the_io_space', bytes(b))
    # The same with a material word in the page at address 0: binding once read its key words
    # there.
    b = bytearray(propdraw())
    struct.pack_into('<I', b, 0x100 + 40 + 4, 0xfc)
    struct.pack_into('<H', b, 0x100 + 40 + 14, 0x1011)
    write('repro', 'propdraw', 'world_entry_with_a_material_in_the_page_at_zero', bytes(b))
    # The same word through the uncached view of RAM (0x300000fc): binding read the page there.
    b = bytearray(propdraw())
    struct.pack_into('<I', b, 0x100 + 40 + 4, 0x300000fc)
    struct.pack_into('<H', b, 0x100 + 40 + 14, 0x1011)
    write('repro', 'propdraw', 'world_entry_with_a_material_in_the_uncached_page', bytes(b))
    # The second entry of the world's type 0x1011 without a count (+28), its data word (+32) naming
    # a DMA chain at byte 0x300 of the block, which the frame's chain calls: a ret, with a ref of
    # two quadwords of VIF no-ops at 0x380 before it, draws; an end, a refe, zeroed memory (a zero
    # quadword is a refe) and a call past the DMAC's two-level address stack once ended the frame's
    # transfer inside the entry's chain.
    at = 0x2000000 - len(propdraw())
    for place, name, chain in (
            ('corpus', 'world_entry_with_a_chain', [0x30000002, at + 0x380, 0, 0, 0x60000000]),
            ('repro', 'world_entry_chain_of_an_end', [0x70000000]),
            ('repro', 'world_entry_chain_of_a_refe', [0x00000001, at + 0x380]),
            ('repro', 'world_entry_chain_in_zeroed_memory', []),
            ('repro', 'world_entry_chain_calling_past_the_address_stack',
             [0x50000000, at + 0x310, 0, 0, 0x50000000, at + 0x320, 0, 0, 0x60000000])):
        b = bytearray(propdraw())
        struct.pack_into('<H', b, 0x100 + 40 + 14, 0x1011)
        struct.pack_into('<I', b, 0x100 + 40 + 32, at + 0x300)
        struct.pack_into('<%dI' % len(chain), b, 0x300, *chain)
        write(place, 'propdraw', name, bytes(b))


# ---- data-table categories ---------------------------------------------------------------------

def name_hash(text):
    h = 0
    for b in text.encode('latin-1'):
        c = b - 256 if b >= 128 else b
        h = (h + ((h << (c & 7)) & 0xffffffff) + c) & 0xffffffff
    return h


def col(address): return name_hash('c%05x' % (address & 0xfffff))


class TableImage:
    """Header, a pool of texts and blocks, then rows of (hash, value) cells."""

    def __init__(self):
        self.pool = bytearray(20)
        self.rows = []

    def text(self, s):
        at = len(self.pool)
        self.pool += s.encode('latin-1') + b'\0'
        self.pool += b'\0' * (-len(self.pool) % 4)
        return at

    def words(self, ws):
        at = len(self.pool)
        self.pool += b''.join(u32(w) for w in ws)
        return at

    def row(self, *cells):
        self.rows.append(cells)
        return self

    def bytes(self, version=1, rows=None):
        out = bytearray(self.pool)
        out[0:4] = b'TBL!'
        struct.pack_into('<III', out, 4, version, 0, len(self.rows) if rows is None else rows)
        struct.pack_into('<I', out, 16, len(out))
        for r in self.rows:
            out += u32(len(r)) + b''.join(u32(h) + u32(v) for h, v in r)
        return bytes(out)


def fl(address, value): return (col(address), f32_bits(value))


# Loader indices of fuzz_tables.cpp, and its placements of the image: in low RAM with the heap
# right after it, at the end of RAM, or there followed by 4 KiB of zeros; or in low RAM as a file
# its pack read whole, its rows again behind it.
T1, T2, T4, T5, T6, T8, T9, T10, T11, T12, T15, T16, T17, T19, T20, T21, T0, T3, T13, T14 = range(20)
LOW, AT_END, BEFORE_ZEROS, PACKED = range(4)


def low(loader): return u8(loader) + u8(LOW)


def table_category_files():
    """The loaders of every category but 0, 3, 13 and 14 (see tables_files), from low RAM."""
    t = TableImage()
    name, mask = t.text('Ember'), t.text('0 3 33')
    t.row((col(0x36c778), name), fl(0x36c780, 6), fl(0x36c788, 2.0), (col(0x36c7b0), mask),
          fl(0x36c7e8, 1.5), fl(0x36c940 + 32 * 27, 17))
    write('corpus', 'tables', 'colour_sets', low(T1) + t.bytes())
    t = TableImage()
    m = t.text('1,2')
    t.row(fl(0x36c0a0, 5), fl(0x36c0a8, 7), fl(0x36c180, 0), fl(0x36c1b0, 1), fl(0x36c190, 0),
          fl(0x36c1c0, 1), fl(0x36c1a0, 0), fl(0x36c1d0, 1), (col(0x36c2a0), m))
    write('corpus', 'tables', 'category_2', low(T2) + t.bytes())
    t = TableImage()
    subjects, kinds = t.text('1,2'), t.text('1 2')
    for variant in (0, 1, 0):
        t.row((col(0x36b408), subjects), (col(0x36b420), kinds), (col(0x36b430), kinds),
              fl(0x36b450, variant), fl(0x36b5f8, 3))
    write('corpus', 'tables', 'pairs', low(T4) + t.bytes())
    t = TableImage()
    n = t.text('Guard')
    t.row((col(0x36b8b0), n), fl(0x36b8c0, 1), fl(0x36bd80, 4.0), fl(0x36bdb0, 2.0), fl(0x36b910, 0.5))
    write('corpus', 'tables', 'category_5', low(T5) + t.bytes())
    t = TableImage()
    link = t.text('Profile')
    t.row(fl(0x36b730, 1), fl(0x36b738, 3), (col(0x36b808), link))
    write('corpus', 'tables', 'category_6', low(T6) + t.bytes())
    t = TableImage()
    t.row(fl(0x36c5e0, 1), fl(0x36c610, 2), (name_hash('fx2'), f32_bits(42)))
    write('corpus', 'tables', 'category_8', low(T8) + t.bytes())
    t = TableImage()
    w = t.words([11, 12, 13])
    v7 = t.words([7, 21, 22, 23, 24, 25, 26, 27])
    v8 = t.words([8, 31, 32, 33, 34, 35, 36, 37, 38])
    lst = t.words([2, 3, w, v7, 0, w, v8])
    t.row(fl(0x369990, 7), (col(0x369998), lst)).row(fl(0x369990, 8))
    write('corpus', 'tables', 'blocks', low(T9) + t.bytes())
    for index, label, cells in ((T10, 'category_10', [fl(0x36c328, 30), fl(0x36c360, -7)]),
                                (T11, 'category_11', [fl(0x36af78, 4), fl(0x36b0b0, 0.5)]),
                                (T15, 'category_15', [fl(0x369bb0, 15.0), fl(0x369b90, 6.9)]),
                                (T16, 'category_16', [fl(0x36af18, 5), fl(0x36af20, -2)]),
                                (T19, 'sounds', [fl(0x3696b8, 1), fl(0x3696c0, 2), fl(0x3696c8, 40)]),
                                (T21, 'factors', [fl(0x3699f8, 1), fl(0x369a20, 1.5)])):
        t = TableImage()
        t.row(*cells).row()
        write('corpus', 'tables', label, low(index) + t.bytes())
    for index, label, column in ((T12, 'category_12', 0x36c3b0), (T17, 'category_17', 0x36b370),
                                 (T20, 'category_20', 0x36b6c8)):
        t = TableImage()
        a, b = t.text('c6c778'), t.text('x' * 90)
        t.row((col(column), a), (name_hash("CASTLE"), f32_bits(5)))
        t.row((col(column), b))
        write('corpus', 'tables', label, low(index) + t.bytes())
    # Offsets and counts that leave the image.
    t = TableImage()
    t.row((col(0x36c778), 0x7ffffff0))
    write('repro', 'tables', 'text_offset_outside', low(T1) + t.bytes())
    t = TableImage()
    lst = t.words([0x00ffffff])
    t.row((col(0x369998), lst))
    write('repro', 'tables', 'block_count_past_memory', low(T9) + t.bytes())
    t = TableImage()
    lst = t.words([1, 2, 0x7fffff00, 8])
    t.row((col(0x369998), lst))
    write('repro', 'tables', 'block_words_outside', low(T9) + t.bytes())
    t = TableImage()
    t.row()
    write('repro', 'tables', 'row_count_huge', low(T5) + t.bytes(rows=0x7fffffff))
    # The same refused as the category's first load: no records for its name lookup to walk.
    write('repro', 'tables', 'first_load_refused', low(T13) + t.bytes(rows=0x7fffffff))
    # Rows that run on into the memory the heap hands out for the records (the target's heap
    # follows the image): the records would overwrite rows still to be read.
    # The second row's 0x12000 cells lie in the zeroed memory after the input.
    t = TableImage()
    t.row(fl(0x36c780, 1))
    write('repro', 'tables', 'rows_under_the_records',
          low(T1) + t.bytes(rows=3) + u32(0x12000))
    # Category 15 reads its first row only, yet registers the image's row count.
    t = TableImage()
    t.row(fl(0x369bb0, 15.0))
    write('repro', 'tables', 'category_15_rows_past_memory',
          low(T15) + t.bytes(rows=0x5d000002))
    # Three rows over category 15's one record: the lookup by id handed out the memory after
    # it (the pair index's key map, zero) as record 1.
    t = TableImage()
    t.row(fl(0x369bb0, 15.0)).row().row()
    write('repro', 'tables', 'category_15_records_after_its_one', low(T15) + t.bytes())
    # A category-17 row without a name beside the designated one (the target plants each column
    # text as its own name): the lookup of no name compared the names with the bytes at address
    # 0 and answered the nameless row for the fallback.
    t = TableImage()
    d = t.text('c6b3b8')
    t.row(fl(0x36b380, 1)).row((col(0x36b370), d))
    write('repro', 'tables', 'category_17_lookup_of_no_name', low(T17) + t.bytes())
    t = TableImage()
    for _ in range(256):
        t.row()
    write('repro', 'tables', 'pairs_past_one_byte', low(T4) + t.bytes())
    # Files that claim more than they hold, the bytes behind them continuing their rows: a
    # second row, a name's text and a block entry's words behind the file were read from there.
    t = TableImage()
    name = t.text('Warden')
    t.row(fl(0x36b138, 1), (col(0x36b130), name))
    write('corpus', 'tables', 'packed_whole', u8(T13) + u8(PACKED) + t.bytes())
    write('repro', 'tables', 'packed_row_behind', u8(T13) + u8(PACKED) + t.bytes(rows=2))
    t = TableImage()
    t.row(fl(0x36b138, 1), (col(0x36b130), 40))
    assert len(t.bytes()) == 40
    write('repro', 'tables', 'packed_text_behind', u8(T13) + u8(PACKED) + t.bytes())
    t = TableImage()
    vector = t.words([6, 1, 2, 3, 4, 5, 6])
    lst = t.words([1, 2, 84, vector])
    t.row(fl(0x369990, 5), (col(0x369998), lst))
    assert len(t.bytes()) == 84
    write('repro', 'tables', 'packed_block_words_behind', u8(T9) + u8(PACKED) + t.bytes())
    t = TableImage()
    keys = t.text('150 -3 99 5')
    t.row((col(0x36b408), keys), (col(0x36b420), keys), (col(0x36b430), keys), fl(0x36b450, 1e9))
    write('repro', 'tables', 'pair_keys_outside_the_map', low(T4) + t.bytes())
    # An image of another version, refused, after which its category holds the image and no
    # records: the scalings walked its header's rows from address 0, rewriting them.
    t = TableImage()
    for _ in range(3):
        t.row()
    for index, label in ((T0, 'refused_scaled_over_no_records_0'),
                         (T6, 'refused_scaled_over_no_records_6')):
        write('repro', 'tables', label, low(index) + t.bytes(version=2))
# ---- keyed tables, data tables and data packs ------------------------------------------------

def name_hash(text):
    h = 0
    for b in text.encode():
        c = b - 256 if b >= 128 else b
        h = (h + (h << (c & 7)) + c) & 0xffffffff
    return h


def column(address): return name_hash('c%05x' % (address & 0xfffff))


def keyed_image(records, version=2.0, count=None):
    """records: (key1, key2, [(kind, data offset)]) in order."""
    n = len(records)
    offsets, body, at = [], b'', 12 + 4 * n
    for k1, k2, items in records:
        offsets.append(at)
        rec = u32(k1) + u32(k2) + u32(len(items)) + b''.join(u32(k) + u32(0) + u32(d) + u32(0) for k, d in items)
        body += rec
        at += len(rec)
    return b'KEYT' + f32(version) + u32(n if count is None else count) + b''.join(u32(o) for o in offsets) + body


def keytable_files():
    recs = [(-1, 0, []), (1, 1, [(1003, 12), (1005, 0)]), (1, 5, [(9000, 20)]), (3, 7, [])]
    write('corpus', 'keytable', 'four_records', u8(0) + keyed_image(recs))
    write('corpus', 'keytable', 'at_end_of_ram', u8(1) + keyed_image(recs))
    write('corpus', 'keytable', 'empty', u8(0) + keyed_image([]))
    write('corpus', 'keytable', 'wrong_version', u8(0) + keyed_image(recs, 2.5))
    # Two entries for one record: relocation would add the base twice to its item data.
    img = bytearray(keyed_image([(1, 1, [(1, 8)]), (2, 2, [])]))
    img[16:20] = img[12:16]
    write('repro', 'keytable', 'shared_record', u8(0) + bytes(img))
    # A count far beyond the image, at the end of RAM.
    write('repro', 'keytable', 'count_past_ram', u8(1) + keyed_image(recs, count=0x40000000))
    # 65538 record offsets of 0 in the zeros behind the image: every one names the header, whose
    # count word read as an item count made the check quadratic.
    write('repro', 'keytable', 'records_sharing_the_header', u8(0) + b'KEYT' + f32(2.0) + u32(0x10002))


def directory_image(groups, names=(), count=None):
    """groups: (key1, key2, [(type, pack key, name index or -1)]); names: texts placed after the
    groups, named by their index."""
    n = len(groups)
    at = 12 + 4 * n
    offsets = []
    for _, _, entries in groups:
        offsets.append(at)
        at += 12 + 16 * len(entries)
    name_at = []
    for t in names:
        name_at.append(at)
        at += (len(t) + 4) & ~3
    body = b''
    for k1, k2, entries in groups:
        body += u32(k1) + u32(k2) + u32(len(entries))
        for typ, key, name in entries:
            body += u32(typ) + u32(key) + u32(name_at[name] if name >= 0 else 0) + u32(0)
    for t in names:
        raw = t.encode() + b'\0'
        body += raw + b'\0' * (((len(t) + 4) & ~3) - len(raw))
    return b'KEYT' + f32(2.0) + u32(n if count is None else count) + b''.join(u32(o) for o in offsets) + body


def keydir_files():
    level = [(1000, -1, 0), (1001, 1, -1), (1002, 2, -1), (3000, 3, -1), (3001, 3, -1), (1003, 4, -1)]
    groups = [(1, 0, level), (15, 2, [(2, 5, -1)]), (20, 4, [(1006, 6, -1), (1007, 12, -1)]),
              (21, 1, [(6005, 7, -1)]), (25, 1, [(30, 9, -1)]), (30, 0, [(9500, 20, -1), (4242, -1, -1)])]
    write('corpus', 'keydir', 'level', directory_image(groups, ['castle']))
    write('corpus', 'keydir', 'every_class', directory_image([(1, 0, [
        (t, i % 16, 0 if t == 1000 else -1) for i, t in enumerate(
            [0, 1, 2, 4, 7, 30, 100, 101, 151, 400, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 2000,
             3000, 5000, 6005, 7000, 8002, 9000, 10000, 10001, 3006, 99999])])], ['x' * 80]))
    write('corpus', 'keydir', 'empty', directory_image([]))
    # One group of many entries: the heap runs dry on the way.
    write('corpus', 'keydir', 'heap_runs_dry', directory_image([(1, 0, [(10001, i, -1) for i in range(900)])]))
    # A group whose entry count runs past the image (84 bytes, the group 8 bytes behind the group
    # table) into the heap behind it: the entries there were taken for directory entries, their
    # values written over the table pointers of the objects just made, and finishing the objects
    # called address 0.
    img = directory_image([(1, 0, [(3000, 1, -1), (1001, 2, -1), (2, 3, -1)])])
    img = img[:12] + u32(24) + bytes(8) + img[16:24] + u32(0xc100) + img[28:]
    write('repro', 'keydir', 'group_past_image', img)
    # A scene record (type 1003) of a file of 8 bytes: its constructor turned the data's word
    # +12, 4 bytes past the file, into an address.
    write('repro', 'keydir', 'scene_record_of_8_bytes_its_chain_word_behind',
          directory_image([(1, 0, [(1003, 2, -1)])]))
    # A Surface (the data class) of a resource of 8 bytes: laid out, its level and palette words
    # were written over the resources behind it.
    write('repro', 'keydir', 'surface_of_an_8_byte_resource',
          directory_image([(1, 0, [(2, 3, -1), (6005, 4, -1), (3000, 5, -1)])]))


def table_image(rows, pool=b'', version=1, count=None, first=None):
    """rows: lists of (hash, value); pool: bytes placed after the 20-byte header."""
    body = b''.join(u32(len(r)) + b''.join(u32(h) + u32(v) for h, v in r) for r in rows)
    first_row = 20 + len(pool) if first is None else first
    return (b'TBL!' + u32(version) + u32(0) + u32(len(rows) if count is None else count) + u32(first_row)
            + pool + body)


def tables_files():
    # Each image goes through the loaders of categories 0, 3, 13 and 14 in turn; placement 0 of
    # an earlier form of the target put 4 KiB of zeros after the image, 1 ended it at the end of
    # RAM.
    def write4(kind, name, placement, image):
        for loader, label in ((T0, '0'), (T3, '3'), (T13, '13'), (T14, '14')):
            write(kind, 'tables', name + '_' + label,
                  u8(loader) + u8(AT_END if placement == 1 else BEFORE_ZEROS) + image)

    # pool: "Default\0" at 20, "Dock\0\0\0\0" at 28, "0 31\0..." at 36, a block list at 44
    pool = b'Default\0' + b'Dock\0\0\0\0' + b'0 31\0\0\0\0'
    block_at = 20 + len(pool)
    words_at = block_at + 4 + 12
    vector_at = words_at + 8
    pool += u32(1) + u32(2) + u32(words_at) + u32(vector_at) + u32(7) + u32(8) + u32(5) + f32(1) * 5
    rows = [
        [(column(0x369fd8), f32_bits(1)), (column(0x369fd0), 20), (column(0x36a150), f32_bits(90)),
         (column(0x36aea0), 36), (column(0x36aeb8), block_at), (column(0x36a3d0), f32_bits(1))],
        [(column(0x369410), f32_bits(2)), (column(0x369408), 28), (column(0x3695c0), 36)],
        [(column(0x369718), 20), (column(0x369750), f32_bits(0)), (column(0x369720), 28)],
        [(column(0x36b138), f32_bits(4)), (column(0x36b130), 28)],
        [],
    ]
    write4('corpus', 'every_category', 0, table_image(rows, pool))
    write4('corpus', 'at_end_of_ram', 1, table_image(rows, pool))
    write4('corpus', 'no_rows', 0, table_image([]))
    write4('corpus', 'bad_version', 0, table_image(rows, pool, version=2))
    # A cell count that is negative: the next row would start before this one.
    write4('repro', 'negative_cell_count', 0, table_image([[]], count=1)[:-4] + u32(0xfffffffe))
    # A text offset far outside the image, and a row count far beyond its rows at the end of RAM.
    write4('repro', 'text_outside', 0, table_image([[(column(0x36b130), 0x7ffffff0)]]))
    write4('repro', 'rows_past_ram', 1, table_image(rows, pool, count=0x7fffffff))
    # A row whose cells run on into the zeros behind the image: every field's reader would scan
    # them all.
    write4('repro', 'row_into_the_zeros', 0, table_image([[]])[:-4] + u32(0x1e0000))
    # A block list whose entries run past the end of RAM.
    bad = u32(0x10000000)
    write4('repro', 'blocks_past_ram', 1, table_image([[(column(0x36aeb8), 20)]], bad))


# ---- navigation mesh ---------------------------------------------------------------------------

def nav_strip(squares, x0=0.0):
    """A variant: a row of 10 x 10 squares of two triangles, with neighbours and next edges."""
    tris, nbrs = [], []
    for i in range(squares):
        a, b = x0 + 10 * i, x0 + 10 * i + 10
        tris += [[(a, 0, 0), (b, 0, 0), (b, 10, 0)], [(a, 0, 0), (b, 10, 0), (a, 10, 0)]]
        nbrs += [[-1, 2 * i + 3 if i + 1 < squares else -1, 2 * i + 1],
                 [2 * i, -1, 2 * i - 2 if i > 0 else -1]]
    n = len(tris)
    edges = [-1] * (n * n)
    for b in range(n):
        dist = {b: 0}
        frontier = [b]
        while frontier:
            nxt = []
            for t in frontier:
                for u in range(n):
                    if t in nbrs[u] and u not in dist:
                        dist[u] = dist[t] + 1
                        nxt.append(u)
            frontier = nxt
        for a in range(n):
            if a != b and a in dist:
                edges[a * n + b] = next(e for e in range(3)
                                        if nbrs[a][e] >= 0 and dist.get(nbrs[a][e]) == dist[a] - 1)
    out = u32(n)
    for t in tris:
        for (x, y, z) in t:
            out += f32(x) + f32(y) + f32(z) + f32(0)
        for k in range(3):
            (ax, ay, _), (bx, by, _) = t[k], t[(k + 1) % 3]
            out += f32(((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5)
    out += b''.join(u32(x) for row in nbrs for x in row)
    return out + bytes(e & 0xff for e in edges)


def nav_block(regions, links, switches=0, version=0x20003, signature=b'NAVMESH'):
    """regions: (id, switch numbers, [variant bytes], box); links: (a, ta, p, b, tb, q, active)."""
    m = max([r[0] for r in regions] + [0])
    head = signature + u32(version) + u32(len(regions))
    tables_len = 4 * len(regions) + 24 * len(regions) + 4 + 44 * len(links) + 4 + 4 * m * m + 4
    blocks, at = b'', len(head) + tables_len
    offsets = []
    for rid, sw, variants, box in regions:
        offsets.append(at)
        blk = u32(rid) + u32(len(sw)) + b''.join(u32(s) for s in sw) + b''.join(variants)
        blocks += blk
        at += len(blk)
    body = b''.join(u32(o) for o in offsets)
    body += b''.join(b''.join(f32(v) for v in r[3]) for r in regions)
    body += u32(len(links))
    for a, ta, p, b, tb, q, active in links:
        body += u32(a) + u32(ta) + b''.join(f32(v) for v in p) + u32(b) + u32(tb)
        body += b''.join(f32(v) for v in q) + u32(active)
    body += u32(m) + b''.join(u32(b + 1) for a in range(m) for b in range(m)) + u32(switches)
    return head + body + blocks


def nav_input(block, at_end=0, state=1, a=(5, 2, -1), b=(55, 5, -1)):
    return u8(at_end) + u8(state) + b''.join(f32(v) for v in a + b) + block


def nav_files():
    world = [(1, [], [nav_strip(3)], (0, 0, 0, 31, 11, 5)),
             (2, [0], [nav_strip(2, 40.0), nav_strip(1, 40.0)], (40, 0, 0, 61, 11, 5))]
    links = [(1, 4, (28, 5, 0), 2, 1, (42, 5, 8), 1), (1, 2, (18, 5, 0), 2, 0, (42, 5, 0), 0)]
    write('corpus', 'nav', 'two_regions', nav_input(nav_block(world, links, switches=1)))
    write('corpus', 'nav', 'at_end_of_ram', nav_input(nav_block(world, links, switches=1), 1))
    write('corpus', 'nav', 'on_the_link', nav_input(nav_block(world, links, 1), a=(28, 2, -1)))
    write('corpus', 'nav', 'one_triangle_apart', nav_input(nav_block(world[:1], []), b=(8, 8, -1)))
    write('corpus', 'nav', 'no_regions', nav_input(nav_block([], [])))
    write('corpus', 'nav', 'wrong_version', nav_input(nav_block(world, links, 1, version=0x20002)))
    # Indices the loader refuses: a link's arrival triangle beyond its region, a neighbour beyond
    # the variant's triangles, four switches.
    bad_links = [(1, 4, (28, 5, 0), 2, 9, (42, 5, 8), 1)]
    write('repro', 'nav', 'link_triangle_beyond', nav_input(nav_block(world, bad_links, 1)))
    strip = bytearray(nav_strip(2))
    struct.pack_into('<i', strip, 4 + 4 * 60 + 4, 7)
    write('repro', 'nav', 'neighbour_beyond',
          nav_input(nav_block([(1, [], [bytes(strip)], (0, 0, 0, 21, 11, 5))], [])))
    write('repro', 'nav', 'four_switches',
          nav_input(nav_block([(1, [0, 1, 2, 3], [nav_strip(1)] * 16, (0, 0, 0, 11, 11, 5))], [])))


def pack(dir_entries, files, files_flag=0, used=None, version=1):
    """dir_entries: (id, record words or None); files: (alignment, name or None)."""
    b = bytearray(44)
    dir_at = len(b) if dir_entries else 0
    b += b'\0' * (8 * len(dir_entries))
    for i, (ident, rec) in enumerate(dir_entries):
        at = 0
        if rec is not None:
            at = len(b)
            b += b''.join(u32(w) for w in rec)
        struct.pack_into('<II', b, dir_at + 8 * i, ident, at)
    files_at = len(b) if files else 0
    b += b'\0' * (16 * len(files))
    for i, (align, name) in enumerate(files):
        at = 0
        if name is not None:
            at = len(b)
            b += name.encode() + b'\0'
            b += b'\0' * (-len(b) % 4)
        struct.pack_into('<IIII', b, files_at + 16 * i, align, 0, 0, at)
    struct.pack_into('<IIiIIIiiII', b, 0, 0x4b434150, 0x31304b50, version, 0,
                     len(b) if used is None else used, 0, files_flag, len(dir_entries), len(files), dir_at)
    struct.pack_into('<I', b, 40, files_at)
    return bytes(b)


def pack_files():
    p = pack([(10, [1, 2, 3, 4]), (20, None)], [(16, 'DATA/A.BIN'), (4, None)])
    write('corpus', 'pack', 'directory_and_files', u8(0) + u16(64) + p)
    write('corpus', 'pack', 'at_end_of_ram', u8(1) + u16(0) + p)
    write('corpus', 'pack', 'with_files', u8(0) + u16(4096) + pack([], [(16, 'DATA/A.BIN')], files_flag=1))
    # The directory and the file list on top of each other: relocation would add twice.
    b = bytearray(p)
    struct.pack_into('<I', b, 36, struct.unpack_from('<I', b, 40)[0])
    write('repro', 'pack', 'directory_on_file_list', u8(0) + u16(64) + bytes(b))
    # Counts without their tables: the lookups would walk the directory from address 0.
    b = bytearray(pack([], []))
    struct.pack_into('<ii', b, 28, 0x7fffffff, 3)
    write('repro', 'pack', 'counts_without_tables', u8(0) + u16(64) + bytes(b))
    # A directory count far past the loaded bytes, at the end of RAM.
    b = bytearray(p)
    struct.pack_into('<I', b, 28, 0x7fffffff)
    write('repro', 'pack', 'directory_past_ram', u8(1) + u16(0) + bytes(b))


# ---- Surface records ----------------------------------------------------------------------

def surface(width, height, fmt, levels=1, palettes=0, planes=None, data=b'', offsets=(),
            stored=0, frames=0):
    h = bytearray(128)
    h[0:2] = b'pb'
    struct.pack_into('<HIHHi', h, 2, 5, 0, width, height, fmt)
    h[28] = levels
    h[29] = palettes
    for i, offset in enumerate(offsets):
        struct.pack_into('<I', h, 32 + 4 * i, offset)
    struct.pack_into('<i', h, 88, stored)
    struct.pack_into('<I', h, 100, frames)
    tail = b''.join(u32(p) for p in planes) if planes is not None else b''
    return bytes(h) + tail + data


def surface_files():
    write('corpus', 'surface', 'rgba32_two_levels', u8(0) + surface(64, 32, 0, 2, data=bytes(64)))
    write('corpus', 'surface', 'idx8_palette', u8(0) + surface(16, 16, 4, 1, 1, data=bytes(1280)))
    write('corpus', 'surface', 'idx4_at_end_of_ram', u8(1) + surface(8, 8, 6, 1, 1, data=bytes(96)))
    inner = surface(8, 8, 0)
    write('corpus', 'surface', 'three_planes',
          u8(0) + surface(8, 8, 12, 0, planes=[140, 140 + 128, 140 + 256], data=inner * 3))
    # Planes that name their own record: the nesting stops at its limit.
    write('repro', 'surface', 'planes_name_themselves', u8(0) + surface(8, 8, 13, 1, planes=[0, 0, 0]))
    # A plane whose offset from the record at 0x100000 lands in the page at address 0: its check
    # once read, and its layout wrote, the plane's header there.
    write('repro', 'surface', 'plane_in_the_page_at_address_0',
          u8(0) + surface(8, 8, 12, 0, planes=[0x100 - 0x100000, 140, 140 + 128], data=inner * 2))
    # The same record named through the uncached view of RAM (placement bit 2): its plane lands in
    # the page through that view, which the check took for memory above the page.
    write('repro', 'surface', 'plane_in_the_uncached_page',
          u8(4) + surface(8, 8, 12, 0, planes=[0x100 - 0x100000, 140, 140 + 128], data=inner * 2))
    # Files of a pack (placement bit 1) claiming more than they hold: 255 levels behind a header of
    # 128 bytes, whose level words ran 0x400 bytes past it; a three-plane image whose last plane
    # starts where its file ends.
    write('repro', 'surface', 'levels_255_in_a_file_of_its_header', u8(2) + surface(8, 8, 0, 255))
    write('repro', 'surface', 'plane_past_its_file',
          u8(2) + surface(8, 8, 12, 0, planes=[140, 140, 140 + 128], data=inner))
    # A pack's file ending at its last texel: an 8-bit image of three levels after its palette.
    mip = dict(levels=3, palettes=1, offsets=(0, 1024, 1280), stored=4)
    write('corpus', 'surface', 'in_a_pack_idx8_three_levels_ending_at_its_last_texel',
          u8(2) + surface(32, 32, 4, data=bytes(1024 + 1024 + 256 + 64), **mip))
    # Pack files whose palettes or texels pass their end, laid out and uploaded from the bytes
    # behind them: cut 16 bytes after its header; the same three levels a byte short; a palette
    # without levels a byte short; two frames of an 8-bit image holding one.
    write('repro', 'surface', 'cut_16_bytes_after_its_header', u8(2) + surface(8, 8, 0, data=bytes(16)))
    write('repro', 'surface', 'last_level_a_byte_past_its_file',
          u8(2) + surface(32, 32, 4, data=bytes(1024 + 1024 + 256 + 64 - 1), **mip))
    write('repro', 'surface', 'palette_a_byte_past_its_file',
          u8(2) + surface(8, 8, 4, 0, 1, data=bytes(1023), stored=4))
    write('repro', 'surface', 'second_frame_past_its_file',
          u8(2) + surface(8, 8, 4, 1, 1, data=bytes(1024 + 64), stored=4, frames=2))


# ---- the text lexer and named variables --------------------------------------------------

def lexer_input(flags, text, keywords=()):
    return u8(flags) + u8(len(keywords)) + b''.join(k.encode() + b'\0' for k in keywords) + text.encode()


def lexer_files():
    write('corpus', 'lexer', 'every_token',
          lexer_input(0, 'name 12 -3.5 "two words" { } ( ) , / x // a comment\n+ .5 1.2.3 12ab - 1e5\n'))
    write('corpus', 'lexer', 'newlines_and_keywords',
          lexer_input(1, 'a true\nFALSE 3 "True"\n\n', ('true', 'false')))
    write('corpus', 'lexer', 'bad_character', lexer_input(0, 'x 5 @ y'))
    write('corpus', 'lexer', 'open_string', lexer_input(0, 'a "no end\nb'))
    write('corpus', 'lexer', 'long_word', lexer_input(0, 'w' * 300 + ' ' + '9' * 300))
    write('corpus', 'lexer', 'variables',
          lexer_input(2, '// engine switches\nSPEED 5\nLIST (3 2.5 a)\nTITLE "two words"\nSPEED 6\n'))
    write('corpus', 'lexer', 'variable_errors', lexer_input(2, 'A (1 2\nB ) C "x'))
    write('corpus', 'lexer', 'many_variables',
          lexer_input(2, ''.join('V%d %d\n' % (i, i) for i in range(70))))
    write('corpus', 'lexer', 'data_area_full', lexer_input(2, 'BIG (' + ' '.join(['abcdefghijklmnop'] * 300) + ')'))
    write('corpus', 'lexer', 'mixed_kinds',
          lexer_input(2, 'W x\nPAIR (ab 9)\nMIXED (9 ab)\nQUAD (ABC 5 6)\nTEXTS (ABC DEF GHI)\nREAL (1.5 2.5)\n'
                         'REDO 1\nredo (a 2)\nNONE\n'))


# ---- timed routine libraries ------------------------------------------------------------------

def routine_library(defs, tag=b'RTN1', version=2):
    """defs: dicts with id, tracks [(arm, fire, action)], idle, cont, low, high, immediate; a
    command is (type, param) where param is a word, or for block types a list of words placed in
    the library (its offset is stored)."""
    head, body = 0x40, bytearray()
    tracks_at = head + 112 * len(defs)
    n_tracks = sum(len(d['tracks']) for d in defs)
    blocks_at = tracks_at + 36 * n_tracks
    lib = bytearray(blocks_at)
    lib[0:4] = tag
    struct.pack_into('<IIII', lib, 4, version, 0, len(defs), head)
    blocks = bytearray()

    def cmd(at, c):
        kind, param = c
        if isinstance(param, list):
            off = blocks_at + len(blocks)
            blocks.extend(b''.join(struct.pack('<f', v) if isinstance(v, float) else u32(v) for v in param))
            param = off
        struct.pack_into('<III', lib, at, kind, 0, param)
    t = tracks_at
    for i, d in enumerate(defs):
        at = head + 112 * i
        struct.pack_into('<I', lib, at, d['id'])
        struct.pack_into('<II', lib, at + 68, len(d['tracks']), t if d['tracks'] else 0)
        cmd(at + 76, d['idle'])
        struct.pack_into('<ffI', lib, at + 88, d.get('low', 0.0), d.get('high', 0.0), d.get('immediate', 1))
        cmd(at + 100, d['cont'])
        for arm, fire, action in d['tracks']:
            cmd(t, arm)
            cmd(t + 12, fire)
            cmd(t + 24, action)
            t += 36
    return bytes(lib + blocks)


COND, COND_B, ACTION, WAIT, FINISH, CALL_OWNER, SOUND = 0x1000, 0x1003, 0x2000, 0x1002, 0x3000, 0x3001, 0x3002
# Conditions the game installs (its own handlers, which the target runs).
PARTICIPANT_STATE, PARTICIPANT_HEALTH = 0x1005, 0x2001


def routine_input(flags, ticks, frame_time, starts, library):
    """starts: (id, owner 0..4, actor 0..4)."""
    return u8(flags) + u8(ticks) + f32(frame_time) + b''.join(u32(i) + u8(o) + u8(a) for i, o, a in starts) + library


def routine_files():
    lib = routine_library([
        dict(id=7, cont=(COND, 0xffffffff), idle=(ACTION, 1), low=0.1, high=0.3, immediate=0,
             tracks=[((COND, 0xaaaaaaaa), (WAIT, [0.1, 0.5]), (CALL_OWNER, [1])),
                     ((COND, 0xffffffff), (COND_B, [5]), (SOUND, [0, 3, 4])),
                     ((COND, 0x0f0f0f0f), (COND, 0xffffffff), (CALL_OWNER, [3]))]),
        dict(id=9, cont=(COND, 0x0000ffff), idle=(FINISH, 0), tracks=[]),
        dict(id=11, cont=(COND, 0xffffffff), idle=(WAIT, [0.5, 0.2]),
             tracks=[((COND, 0xffffffff), (COND, 0x1), (FINISH, 0))]),
    ])
    starts = [(7, 1, 1), (9, 2, 0), (11, 3, 2), (99, 0, 0)]
    write('corpus', 'routines', 'three_routines', routine_input(0, 40, 0.05, starts, lib))
    write('corpus', 'routines', 'through_the_hook_at_end_of_ram', routine_input(3, 20, 0.2, starts, lib))
    write('corpus', 'routines', 'wrong_tag', routine_input(0, 4, 0.1, starts, routine_library([], tag=b'RTN2')))
    write('corpus', 'routines', 'wrong_version', routine_input(2, 4, 0.1, starts, routine_library([], version=3)))
    # Offsets and indices that lead outside guest RAM, into the hardware registers: a track
    # table (relocation and every tick followed it), parameter blocks of the default handlers,
    # an actor index far beyond the four. The library starts at 0x100000.
    bad = bytearray(routine_library([
        dict(id=7, cont=(COND, 0xffffffff), idle=(ACTION, 1),
             tracks=[((COND, 1), (COND, 1), (ACTION, 1))])]))
    struct.pack_into('<I', bad, 0x40 + 72, 0x10000000 - 0x100000)
    write('repro', 'routines', 'track_table_in_the_registers', routine_input(0, 4, 0.1, starts, bytes(bad)))
    # The same offset relocating into the page at address 0.
    struct.pack_into('<I', bad, 0x40 + 72, (0x100 - 0x100000) & 0xffffffff)
    write('repro', 'routines', 'track_table_in_the_page', routine_input(0, 4, 0.1, starts, bytes(bad)))
    bad = routine_library([
        dict(id=7, cont=(COND, 0xffffffff), idle=(WAIT, 0x10000000 - 0x100000),
             tracks=[((COND, 0xffffffff), (COND, 0xffffffff), (CALL_OWNER, 0x10000000 - 0x100000))]),
        dict(id=9, cont=(COND, 0xffffffff), idle=(SOUND, [0x3c000000, 1, 2]), tracks=[])])
    write('repro', 'routines', 'blocks_and_actor_outside', routine_input(0, 8, 0.1, starts, bad))
    # The game's conditions on a run's actors with indices outside the four: the owner (-1), the
    # definition (4), and memory in the hardware registers were taken for a participant.
    tracks = []
    for index in (0xffffffff, 4, 0x02800000):
        tracks.append(((COND, 0xffffffff), (PARTICIPANT_STATE, [index, 2, 1]), (ACTION, 1)))
        tracks.append(((COND, 0xffffffff), (PARTICIPANT_HEALTH, [index, 0, 0.5]), (ACTION, 1)))
    outside = routine_library([dict(id=7, cont=(COND, 0xffffffff), idle=(ACTION, 1), tracks=tracks)])
    write('repro', 'routines', 'participants_outside_the_four',
          routine_input(0, 4, 0.1, [(7, 1, 1), (7, 2, 3), (0, 0, 0), (0, 0, 0)], outside))
    # Definitions at offset 0 (none), yet counted: the target's own walk of where relocation
    # would write followed them to address 0; the relocation refuses them.
    bad = bytearray(lib)
    struct.pack_into('<I', bad, 16, 0)
    write('repro', 'routines', 'definitions_at_offset_0', routine_input(0, 4, 0.1, starts, bytes(bad)))
    # As a level pack's resource (flags bit 2: the bytes the pack read after the starts): whole,
    # and cut in the first definition, whose track table and commands lay behind the file and
    # were relocated there.
    def resource_input(flags, ticks, frame_time, held, library):
        return (u8(flags) + u8(ticks) + f32(frame_time) +
                b''.join(u32(i) + u8(o) + u8(a) for i, o, a in starts) + u32(held) + library)
    write('corpus', 'routines', 'a_packs_resource', resource_input(4, 40, 0.05, len(lib), lib))
    write('repro', 'routines', 'a_packs_resource_cut_in_its_first_definition',
          resource_input(4, 8, 0.1, 0x40 + 56, lib))
    # Under a second id too (bit 3), whose hook runs after the first's: it found the library
    # relocated, refused it and held none. And the cut one, refused for both.
    write('repro', 'routines', 'a_packs_resource_under_two_ids', resource_input(12, 40, 0.05, len(lib), lib))
    write('repro', 'routines', 'a_packs_resource_cut_in_its_first_definition_under_two_ids',
          resource_input(12, 8, 0.1, 0x40 + 56, lib))
    # Cut after its first definition: the second definition, and in the other the first's track
    # table, lay behind the file, and the relocation rewrote them there.
    first = 0x40 + 112
    two = routine_library([
        dict(id=7, cont=(COND, 0xffffffff), idle=(ACTION, 1), tracks=[]),
        dict(id=9, cont=(COND, 0xffffffff), idle=(ACTION, 1), tracks=[((COND, 1), (COND, 1), (CALL_OWNER, [1]))])])
    write('repro', 'routines', 'packed_definition_behind_the_file',
          resource_input(4, 4, 0.1, first, two))
    one = routine_library([
        dict(id=7, cont=(COND, 0xffffffff), idle=(ACTION, 1), tracks=[((COND, 1), (COND, 1), (CALL_OWNER, [1]))])])
    write('repro', 'routines', 'packed_track_table_behind_the_file',
          resource_input(4, 4, 0.1, first, one))


# ---- world images for the world module ------------------------------------------------------

def world_module_image(shared_item=False, absolute_pass=False, fog=None, items=2):
    """Two items, a linked surface leading to a plain one, two passes (backdrop blocks of six
    faces, a batch each drawn by the backdrop panel, the batches sharing their data), an
    environment record, a 2 x 2 height
    grid, layer data, two chunk sources and a block list; every pointer field a file offset. It
    passes the world image check (the shared item record does not). With absolute_pass, pass 0
    is given as the guest addresses the module reads unrelocated (the image at 0x100000), its
    first face claiming 0x7fffffff batches. With fog (item 0's fog and overlay indices), a fog
    table of two entries and an overlay table of one (each item names entry 0 of each but item
    0). With items 0, a world of no items (the item table word 0)."""
    b = bytearray(0x1000)
    def put(at, fmt, *v): struct.pack_into('<' + fmt, b, at, *v)
    put(20, 'I', len(b))
    put(48, 'ii', 2, 2)
    put(64, 'i', 2)
    put(96, 'IIIIIIIIII', 0x100, 0x200, 0, 0, 0x500, 0x520, 0x600, 0x700, 0, 0x710)
    put(176, 'fff', 0.0, 2.0, 0.0)
    put(0x100, 'II', 0x800, 0x800 if shared_item else 0x900)
    for i in range(2):
        item = 0x800 + 0x100 * i
        b[item:item + 6] = b'item%d\0' % i
        put(item + 60, 'I', 1 << i)
        put(item + 92, 'i', 1)
        put(item + 100, 'II', 0xb00 + 0x80 * i, 0xa00 + 0x10 * i)
        put(item + 116, 'I', 0xa20 + 0x10 * i)
        put(0xa20 + 0x10 * i, 'III', 1, 0xa28 + 0x10 * i, i)
        put(item + 128, 'ii', i, 1 if i else -1)
        put(0xa00 + 0x10 * i, 'I', i)
    for s in range(2):
        at = 0x200 + 304 * s
        put(at, 'IHh', 0x70 + s, 1 - s, 1)
        put(at + 8, 'ii', s, 1 - s)
        put(at + 48, 'iiii', 1, -1, 1, -1)
        put(at + 224, '16f', 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10.0 * s, 0, 0, 1)
    blocks, sets = (0xc60, 0xc80), 0xca0
    put(0x500, 'II', *blocks)
    for k, block in enumerate(blocks):
        for f in range(6):
            s = sets + 0x40 * (6 * k + f)
            put(block + 4 * f, 'I', s)
            put(s + 8, 'II', 1, s + 16)
            put(s + 16 + 4, 'I', 0xffffffff)
            put(s + 16 + 14, 'H', 0x0010)
            put(s + 16 + 20, 'I', 0x1ee830)  # drawn by the backdrop panel's draw
            put(s + 16 + 32, 'I', 0xc00)
    if absolute_pass:
        low = 0x100000
        put(0x500, 'I', low + blocks[0])
        for f in range(6):
            put(blocks[0] + 4 * f, 'I', low + sets + 0x40 * f)
            put(sets + 0x40 * f + 12, 'I', low + sets + 0x40 * f + 16)
        put(sets + 8, 'I', 0x7fffffff)
    put(0x520, 'f', 30.0)
    put(0x600, 'iif', 2, 2, 1.0)
    put(0x600 + 28, 'I', 0x640)
    put(0x640, 'hhhh', 12, 24, 36, 48)
    put(0x710, 'I', 2)
    put(0x710 + 12, 'I', 0x720)
    put(0x720, 'II', 0x740, 0x748)
    if fog is not None:
        put(104, 'II', 0xfa0, 0xfe0)
        put(0xfa0 + 32, 'IffII', 0x10003, 1.5, 2.5, 0x302010, 0x605040)
        put(0xfe0, 'I', 0x203040)
        put(0x800 + 136, 'i', fog[0])
        put(0x800 + 108, 'i', fog[1])
    if items == 0:
        put(48, 'ii', 0, 0)
        put(96, 'II', 0, 0)
    return bytes(b)


def world_module_input(placement, crossing, x, y, image):
    return u8(placement) + u8(crossing) + f32(x) + f32(y) + image


def world_module_files():
    image, shared = world_module_image(), world_module_image(True)
    for name, placement, crossing, x, y, img in (
            ('two_items_crossing_the_front', 0, 3, 1.5, 0.5, image),
            ('at_end_of_ram_from_the_back', 1, 2, -4.0, 9.0, image),
            ('no_crossing', 0, 0, 0.5, 1.5, image),
            ('shared_item_record', 0, 3, 0.5, 0.5, shared)):
        write('corpus', 'world_module', name, world_module_input(placement, crossing, x, y, img))
    # The pass check saw only the table's first word: a pass table naming blocks outside the
    # image, whose face set's count takes the draw past the end of RAM (the grid point's x, -4,
    # is also the depth limit of the view the passes are drawn with: the face is submitted).
    write('repro', 'world_module', 'backdrop_batches_past_ram',
          world_module_input(0, 3, -4.0, 0.5, world_module_image(absolute_pass=True)))
    write('corpus', 'world_module', 'fog_and_overlay_of_the_items',
          world_module_input(0, 3, 1.5, 0.5, world_module_image(fog=(1, 0))))
    # Item 0's fog and overlay entries, the image at 0x100000: the check held each table to 4
    # bytes, and the view's fog and overlay read the entries where these indices wrap round to,
    # address 0.
    write('repro', 'world_module', 'item_fog_entry_at_address_0',
          world_module_input(0, 3, 1.5, 0.5, world_module_image(fog=(0x07ff7f83, 0))))
    write('repro', 'world_module', 'item_overlay_entry_at_address_0',
          world_module_input(0, 3, 1.5, 0.5, world_module_image(fog=(1, 0x0ffeff02))))
    # A world of no items, which the check accepts: the view's overlay read the item table at 0.
    write('repro', 'world_module', 'world_of_no_items',
          world_module_input(0, 3, 1.5, 0.5, world_module_image(items=0)))
# ---- world images and streamed blocks --------------------------------------------------------

class FileImage:
    def __init__(self, header=0, base=0):
        self.b = bytearray(header)
        self.base = base  # the file offset of byte 0

    def alloc(self, n, align=16):
        at = (len(self.b) + align - 1) & ~(align - 1)
        self.b.extend(bytes(at + n - len(self.b)))
        return self.base + at

    def w32(self, at, v):
        at -= self.base
        if len(self.b) < at + 4:
            self.b.extend(bytes(at + 4 - len(self.b)))
        struct.pack_into('<I', self.b, at, v & 0xffffffff)

    def table(self, words):
        at = self.alloc(4 * len(words) + 4)
        for i, w in enumerate(words):
            self.w32(at + 4 * i, w)
        return at


def world_node(img, size, parent, ident, children):
    at = img.alloc(size)
    img.w32(at + 64, parent)
    img.w32(at + 80, ident)
    if parent:
        n = children.setdefault(parent, 0)
        img.w32(parent + 32 + 4 * n, at)
        children[parent] = n + 1
        img.w32(parent + 68, n + 1)
    return at


def world_files():
    w = FileImage(4096)
    w.b[0:4] = b'WRLD'
    for off, v in ((4, 57), (8, 2048), (32, 0x800), (36, 2)):
        w.w32(off, v)
    kids = {}
    portal = w.alloc(304)
    for off, v in ((8, 0), (12, 1), (40, 2), (44, 2), (4, 2), (6, 1)):
        w.w32(portal + off, v)
    items = []
    for name in (b'hall', b'cellar'):
        item = w.alloc(176)
        w.b[item:item + len(name)] = name
        w.w32(item + 92, 1)
        w.w32(item + 104, w.table([0]))
        items.append(item)
    croot = world_node(w, 128, 0, 0x10000, kids)
    world_node(w, 128, croot, 0x10001, kids)
    w.w32(items[1] + 100, croot)
    droot = world_node(w, 96, 0, 0x10000, kids)
    w.w32(droot + 76, 2)
    w.w32(droot + 92, w.alloc(8))
    w.w32(items[1] + 96, droot)
    source = w.alloc(8)
    w.w32(source, 0x20000)
    w.w32(source + 4, 0x800)
    plist = w.alloc(16)
    w.w32(plist, 1)
    w.w32(plist + 12, w.table([source]))
    w.w32(132, plist)
    blocks = w.alloc(8)
    w.w32(blocks, 1)
    w.w32(blocks + 4, w.table([0]))
    w.w32(items[1] + 116, blocks)
    env = w.alloc(120)
    w.w32(env + 76, f32_bits(0.5))
    w.w32(116, env)
    # An override with a resource whose batch has a chain: cnt (QWC 1), then the ret back to the
    # frame's chain that calls it.
    rec160 = w.alloc(160)
    chain = w.alloc(48)
    w.w32(chain, 0x10000001)
    w.w32(chain + 32, 0x60000000)
    batch = w.alloc(40)
    w.w32(batch + 32, chain)
    entry = w.alloc(16)
    w.w32(entry + 8, 1)
    w.w32(entry + 12, batch)
    res = w.alloc(48)
    w.w32(res, 1)
    w.w32(res + 16, w.table([entry]))
    ovr = w.alloc(20)
    w.w32(ovr + 4, 1)
    w.w32(ovr + 8, w.table([res]))
    for off, v in ((144, rec160), (76, 1), (156, ovr), (88, 1)):
        w.w32(off, v)
    w.w32(48, 2)
    w.w32(96, w.table(items))
    w.w32(52, 1)
    w.w32(100, portal)
    size = (len(w.b) + 2047) & ~2047
    w.b.extend(bytes(size - len(w.b)))
    w.w32(20, size)
    w.w32(12, 0x100000)
    # A block of item 1: a triangle batch on node 0x10001, a draw slot on the draw root.
    b = FileImage(64, 0x20000)
    tris = b.alloc(128)
    tb = b.alloc(12)
    b.w32(tb, 2)
    b.w32(tb + 4, 0x10001)
    b.w32(tb + 8, tris)
    b.w32(0x20000 + 12, 1)
    b.w32(0x20000 + 40, b.table([tb]))
    slot = b.alloc(80)
    b.w32(slot + 68, 0x10000)
    b.w32(slot + 72, 1)
    b.w32(0x20000 + 20, 1)
    b.w32(0x20000 + 48, b.table([slot]))
    image = bytes(w.b)

    def world_input(image, block=b'', flags=1, offset=0x20000):
        return u8(flags) + u32(offset) + u32(len(image)) + image + block

    write('corpus', 'world', 'two_items_and_a_block', world_input(image, bytes(b.b)))
    write('corpus', 'world', 'block_at_another_offset', world_input(image, bytes(b.b), offset=0x30000))
    write('corpus', 'world', 'header_only', world_input(image[:4096], flags=0))
    cyclic = bytearray(image)
    struct.pack_into('<II', cyclic, croot + 68, 1, 0)
    struct.pack_into('<I', cyclic, croot + 32, croot)
    write('corpus', 'world', 'tree_cycle', world_input(bytes(cyclic), flags=0))
    # Two 160-byte records counted without their table (and no override): binding a world prop
    # to each instance once read the instances' names through the table word 0.
    untabled = bytearray(image)
    struct.pack_into('<I', untabled, 144, 0)
    struct.pack_into('<I', untabled, 76, 2)
    struct.pack_into('<I', untabled, 88, 0)
    write('repro', 'world', 'records_counted_without_their_table', world_input(bytes(untabled), flags=0))
    # The pass check saw only the pass table's first word: a backdrop block whose first face's
    # batches lie far past the image (the binding writes them).
    p = FileImage(4096)
    p.b[0:4] = b'WRLD'
    for off, v in ((4, 57), (8, 2048), (12, 0x100000), (32, 0x800), (36, 2), (64, 1)):
        p.w32(off, v)
    data = p.alloc(96)
    faces = []
    for f in range(6):
        s = p.alloc(56)
        p.w32(s + 8, 1)
        p.w32(s + 12, 0x0f000000 if f == 0 else s + 16)
        p.w32(s + 16 + 32, data)
        faces.append(s)
    p.w32(112, p.table([p.table(faces)]))
    p.b.extend(bytes(((len(p.b) + 2047) & ~2047) - len(p.b)))
    p.w32(20, len(p.b))
    write('repro', 'world', 'backdrop_batches_past_the_image', world_input(bytes(p.b), flags=0))
# ---- sound bank images -----------------------------------------------------------------------

def sound_bank(bank_id=5, index_at=0x680, child_at=0x800, tag=b'KvSbank!', no_word=(),
               unlisted=()):
    """A bank image with two events of each kind 0..8 and one table of each sort; the events of
    the kinds in `no_word` have a kind word of 0, those of the kinds in `unlisted` (2, a choice
    list; 7, a child list) name a record of that sort that no table lists, whose word names
    address 6 or 8: the relocation never reaches it."""
    img = bytearray(0x1800)

    def w(at, v):
        img[at:at + 4] = u32(v)
    img[0:8] = tag
    for at, v in ((8, 14), (12, bank_id), (24, 0x100), (28, 18), (36, 1), (40, 1), (44, 1),
                  (48, 1), (52, 1), (60, 0x1000), (64, 0), (68, 0x900), (72, 0x400),
                  (76, 0x500), (80, 0x600), (84, child_at), (88, 0)):
        w(at, v)
    img[0x880:0x886] = b'a.seg\0'
    kind_words = [0, 0x900, 0x400, 0x500, index_at, 0x880, 1, child_at, 0]
    for k in no_word:
        kind_words[k] = 0
    if 2 in unlisted:  # the first entry of one entry at 6
        kind_words[2] = 0x1780
        w(0x1780, 3), w(0x1784, 1), w(0x1788, 6)
    if 7 in unlisted:  # two child ids at 8
        kind_words[7] = 0x17a0
        w(0x17a0, 2), w(0x17a4, 8)
    for i in range(18):
        e = 0x1000 + 100 * i
        k = i % 9
        w(e + 4, i + 1)
        img[e + 12] = k
        w(e + 16, kind_words[k])
    w(0x900 + 4, 22050)
    w(0x900 + 16, 0x10000)
    w(0x400, 1), w(0x404, 2), w(0x408, 0x480)
    w(0x480, 2), w(0x484, 50), w(0x488, 3), w(0x48c, 1), w(0x490, 49), w(0x494, 0x900)
    for k in range(42):
        w(0x500 + 4 * k, 0x400)
    w(0x600, index_at)
    for k in range(6):
        w(index_at + 8 * k, k), w(index_at + 4 + 8 * k, 0x900 if k == 1 else k + 1)
    w(child_at, 3), w(child_at + 4, 0x8a0)
    w(0x8a0, 1), w(0x8a4, 2), w(0x8a8, 8)
    return bytes(img)


def soundbank_files():
    write('corpus', 'soundbank', 'every_kind', sound_bank())
    write('corpus', 'soundbank', 'wrong_tag', sound_bank(tag=b'KvSbank?'))
    write('corpus', 'soundbank', 'empty', b'')
    # The index table runs over the child list: relocation would reach words twice.
    write('corpus', 'soundbank', 'overlapping_tables', sound_bank(index_at=0x780))
    # Events whose kind word names nothing: a sample event's and a segment event's voices were
    # loaded from address 0, an alternating event's tables, a by-parameter event's index table
    # and a group's child list read there.
    for kind, name in ((1, 'sample'), (3, 'alternate'), (4, 'by_param'), (5, 'segment'),
                       (7, 'group')):
        write('repro', 'soundbank', name + '_of_no_word', sound_bank(no_word=(kind,)))
    # A choice list's entries and a group's child ids named by words the relocation never
    # reached: they were read at those offsets, as addresses.
    write('repro', 'soundbank', 'choice_list_no_table_lists', sound_bank(unlisted=(2,)))
    write('repro', 'soundbank', 'child_list_no_table_lists', sound_bank(unlisted=(7,)))


# ---- scene record chains --------------------------------------------------------------------

def scene_record(tag, body=b''):
    return u16(4 + len(body)) + u16(tag) + body


def scene_input(placement, flag24, step, chain):
    return u8(placement) + u8(flag24) + f32(step) + chain


def scene_files():
    chain = (scene_record(1) + scene_record(257, f32(10.0)) + scene_record(263, b'ab\0\0') +
             scene_record(264) + scene_record(2049) + scene_record(770, u32(0)) +
             scene_record(257, f32(5.0)) + scene_record(768, u32(0) * 3 + f32(1) + f32(2) + f32(3)) +
             scene_record(512, b'item\0\0\0\0') + scene_record(2050) + scene_record(256))
    write('corpus', 'scene', 'every_control_tag', scene_input(0, 1, 16.0, chain))
    write('corpus', 'scene', 'at_end_of_ram', scene_input(1, 0, 40.0, chain[:-4]))
    write('corpus', 'scene', 'zero_size_record', scene_input(0, 0, 1.0, scene_record(1) + u32(0)))
    # The camera, sound and manager records and the list-1 and list-3 loaders (tags 3001 on).
    key = u32(1) + f32(0.0) + f32(1) + f32(2) + f32(3) + u32(0) * 3
    records = (scene_record(3001, b'yard' + u32(0) * 3 + u32(6) + u32(1) + u32(0) + key) +
               scene_record(3002, u32(2) + u32(1) + u32(1) + f32(0) + u32(0) * 6 + f32(1)) +
               scene_record(3003, u32(0x7fffffff)) + scene_record(3004, u32(2) + u32(2) + u32(0)) +
               scene_record(3005, u32(1) + u32(1) + f32(5) + f32(1)) +
               scene_record(3006, f32(1) * 7 + b'hall\0\0\0\0') +
               scene_record(3007, u32(1) + u32(2)) + scene_record(3008, f32(1) * 5) +
               scene_record(3009, u32(5) + u32(0) * 12) + scene_record(3010, u32(7) + u32(0) * 12) +
               scene_record(3011, u32(7) + u32(3) + u32(1) + b'payload!') +
               scene_record(3012, u32(5) + u32(0) * 8) + scene_record(256))
    write('corpus', 'scene', 'slot_and_list_records', scene_input(0, 1, 16.0, records))
    # Chains that end where RAM ends, with a field or key past it: a camera path's first key;
    # its second key (a wait of no time over the first key, whose duration it is, plays the
    # camera), and the same as a spline track without a block, which shows its last key; a wait
    # without its time and a point record (the second, the one the target asks for) without its
    # position.
    def path(kind, count):
        return u16(28) + u16(3001) + bytes(16) + u32(kind) + u32(count)
    wait_over_key = scene_record(257, f32(0.0) + bytes(24))
    for name, chain in (
            ('camera_path_key_past_ram', path(0, 1)),
            ('track_key_past_ram', path(0, 2) + wait_over_key),
            ('spline_last_key_past_ram', path(6, 2) + wait_over_key),
            ('wait_time_past_ram', scene_record(0, bytes(8)) + u16(4) + u16(257)),
            ('point_position_past_ram', scene_record(768, bytes(24)) + u16(4) + u16(768)),
            ('snapshot_fields_past_ram', u16(4) + u16(3006)),
            ('manager_numbers_past_ram', u16(4) + u16(3008))):
        write('repro', 'scene', name, scene_input(1, 1, 16.0, chain))


def scenefile_input(at_end, reported, data):
    return u8(at_end) + u32(reported) + data


def scenefile_files():
    def header(chain, world=0, lock=0):
        h = bytearray(32)
        struct.pack_into('<I', h, 12, chain)
        h[24], h[25] = world, lock
        return bytes(h)
    chain = scene_record(257, f32(5.0)) + scene_record(263, b'mus\0') + scene_record(256)
    good = header(32, 1, 1) + chain
    write('corpus', 'scenefile', 'stream_and_wait', scenefile_input(0, len(good), good))
    write('corpus', 'scenefile', 'at_end_of_ram', scenefile_input(1, len(good), good))
    write('corpus', 'scenefile', 'short_read', scenefile_input(0, len(good) - 6, good))
    write('corpus', 'scenefile', 'chain_in_header', scenefile_input(0, 64, header(8) + chain))
    write('corpus', 'scenefile', 'zero_size_ends', scenefile_input(0, 64, header(32) + u32(0)))
    # As a scene record of a level's pack (placement bit 1): whole, and a file of 8 bytes whose
    # chain word, 4 bytes past it, its constructor relocated.
    write('corpus', 'scenefile', 'scene_record', scenefile_input(2, len(good), good))
    write('repro', 'scenefile', 'scene_record_of_8_bytes_its_chain_word_behind',
          scenefile_input(2, 8, good))


# ---- effect data ------------------------------------------------------------------------------

def effectdata_files():
    # Effect data of no effects and no draw resources: the header and its texture atlas with one
    # zeroed surface. As a level pack's resource (placement bit 1: the bytes the pack read after
    # the particle count): whole, and a file of its header alone, whose atlas the start-up
    # relocated and laid out behind it.
    image = bytearray(32 + 16 + 128)
    struct.pack_into('<I', image, 16, 32)
    struct.pack_into('<I', image, 32 + 4, 48)
    image = bytes(image)
    write('corpus', 'effectdata', 'a_packs_resource', u8(2) + u8(8) + u32(len(image)) + image)
    write('repro', 'effectdata', 'a_packs_resource_of_its_header_alone',
          u8(2) + u8(8) + u32(32) + image)
    # Images that end at the end of RAM (placement bit 0) with one effect of one emitter, spawning
    # one particle a step, whose last record is cut to its 8-byte header, which was all the check
    # held a record to: the emitter's steps read its parameters past RAM. A box spawner's (it
    # reads 56 bytes), an age test's (12), and a spawner reading none of its own whose directed
    # drift reads its angle range (to +80).
    for name, a, b, d, cut in (('spawner_record_cut_to_its_header', 1000, None, 3000, 'A'),
                               ('particle_test_record_cut_to_its_header', 1008, None, 3000, 'D'),
                               ('first_record_cut_short_of_its_drifts_angles', 1008, 2014, 3000,
                                'A')):
        write('repro', 'effectdata', name, u8(1) + u8(8) + effect_image_cut(a, b, d, cut))
    # The same emitter whole (a box spawner, a directed drift, an age test): stepped.
    write('corpus', 'effectdata', 'one_emitter_stepped_at_the_end_of_ram',
          u8(1) + u8(8) + effect_image_cut(1000, 2014, 3000, None))


def effect_image_cut(a, b, d, cut):
    """Effect data: header, atlas with one zeroed surface, an effect table of effect 7, its
    definition of one emitter, the emitter's parameters (30 particles a time unit, 8 live at most)
    and its records; the record in slot `cut` (or none) comes last, its header alone, and ends
    the image."""
    reach = {1000: 56, 1008: 8, 2014: 28, 3000: 12}

    def size(slot, ident):  # the directed drift reads the first record's angles, to +80
        if slot == cut:
            return 8
        return max(reach[ident], 80) if slot == 'A' and b == 2014 else reach[ident]
    records = [r for r in (('A', a), ('B', b), ('D', d)) if r[1] is not None]
    records = [r for r in records if r[0] != cut] + [r for r in records if r[0] == cut]
    atlas, surface, table, define, emitter, params = 32, 48, 176, 184, 264, 284
    # The image is placed at a 16-byte boundary ending where RAM ends: a gap after the parameters
    # makes it a multiple of 16 long, so the last record's last byte is RAM's.
    length = params + 48 + sum(size(slot, i) for slot, i in records)
    at, where = params + 48 + (-length) % 16, {}
    for slot, ident in records:
        where[slot] = at
        at += size(slot, ident)
    image = bytearray(at)
    struct.pack_into('<5I', image, 12, 1, atlas, 0, 0, table)
    struct.pack_into('<I', image, atlas + 4, surface)
    struct.pack_into('<2I', image, table, 7, define)
    struct.pack_into('<I', image, define, emitter)
    struct.pack_into('<5I', image, emitter, where['A'], where.get('B', 0), 0, where['D'], params)
    struct.pack_into('<HH', image, params + 24, 30, 8)
    for slot, ident in records:
        struct.pack_into('<H', image, where[slot], ident)
    return bytes(image)


def celltab_block(rows, columns, cells, tag=b'CELL', version=1):
    out = tag + u32(version) + u32(rows) + u32(columns)
    for kind, value in cells:
        out += u32(kind) + u32(value)
    return out


def celltab_files():
    cells = [(0, 16), (1, 7), (0, 24), (2, 0)]
    write('corpus', 'celltab', 'two_by_two', u8(0) + celltab_block(2, 2, cells))
    write('corpus', 'celltab', 'at_end_of_ram', u8(1) + celltab_block(1, 4, cells))
    write('corpus', 'celltab', 'bad_version', u8(0) + celltab_block(2, 2, cells, version=2))
    write('corpus', 'celltab', 'rows_past_memory', u8(1) + celltab_block(0x7fffffff, 3, cells))
    write('corpus', 'celltab', 'two_by_two_in_a_pack', u8(2) + celltab_block(2, 2, cells))
    # A pack file of one cell whose header claims eight: the seven zero cells behind it, of kind
    # 0, had their words relocated.
    write('repro', 'celltab', 'one_cell_claiming_eight', u8(2) + celltab_block(1, 8, cells[:1]))
    # Under a second id too (bit 2), whose object loads it after the first's: its kind-0 cells were
    # relocated a second time. And the refused one, refused for both.
    write('repro', 'celltab', 'two_by_two_under_two_ids', u8(6) + celltab_block(2, 2, cells))
    write('repro', 'celltab', 'one_cell_claiming_eight_under_two_ids',
          u8(6) + celltab_block(1, 8, cells[:1]))
    # The directory's object of the class for a record that names no data (bit 3): its load
    # refused it as the game refuses a wrong tag, and the directory's population ended.
    write('repro', 'celltab', 'object_of_no_block', u8(8))


def grouptab_block(groups, version=4):
    """groups: lists of sets, each a list of (kind, ref) items; laid out after the header."""
    header = 20 + 4 * len(groups)
    body, group_offsets = b'', []
    for sets in groups:
        set_blobs = []
        for k, items in enumerate(sets):
            set_blobs.append((k, items))
        group_at = header + len(body)
        group = u32(0) + u32(len(sets))
        sets_at = group_at + 8 + 4 * len(sets)
        set_bytes, set_offsets = b'', []
        for k, items in set_blobs:
            at = sets_at + len(set_bytes)
            set_offsets.append(at)
            items_at = at + 8 + 4 * len(items)
            set_bytes += u32(k) + u32(len(items)) + b''.join(u32(items_at + 8 * i) for i in range(len(items)))
            set_bytes += b''.join(u32(kind) + u32(ref) for kind, ref in items)
        body += group + b''.join(u32(o) for o in set_offsets) + set_bytes
        group_offsets.append(group_at)
    return u32(0) + u32(0) + u32(version) + u32(0) + u32(len(groups)) + \
        b''.join(u32(o) for o in group_offsets) + body


def grouptab_files():
    table = grouptab_block([[[(0, 16), (2, 7)], [(1, 8)]], [[(0, 4)]]])
    write('corpus', 'grouptab', 'two_groups', u8(0) + table)
    write('corpus', 'grouptab', 'at_end_of_ram', u8(1) + table)
    write('corpus', 'grouptab', 'version_3', u8(0) + grouptab_block([[[(0, 16)]]], version=3))
    shared = bytearray(table)
    shared[24:28] = shared[20:24]  # both groups name the same record
    write('corpus', 'grouptab', 'shared_group', u8(0) + bytes(shared))
    write('corpus', 'grouptab', 'two_groups_in_a_pack', u8(2) + table)
    # A pack file of 24 bytes whose one group lies right behind it: the group's reference there
    # was relocated.
    write('repro', 'grouptab', 'group_past_its_file', u8(2) + u32(0) + u32(0) + u32(4) + u32(0) +
          u32(1) + u32(24))
    # Under a second id too (bit 2), whose object loads it after the first's: it found the table
    # relocated, refused it and held none. And the refused one, refused for both.
    write('repro', 'grouptab', 'two_groups_under_two_ids', u8(6) + table)
    write('repro', 'grouptab', 'group_past_its_file_under_two_ids', u8(6) + u32(0) + u32(0) +
          u32(4) + u32(0) + u32(1) + u32(24))
    # The directory's object of the class for a record that names no data (bit 3): its load
    # answered 0, and the directory's population ended.
    write('repro', 'grouptab', 'object_of_no_table', u8(8))


def keyent_record(a, b, c, l1=b'', l2=b'', records=()):
    """A keyed data entry's record: tables A, B and C of offsets (the two skipped blocks between
    them), then (offset, words) placed at their offsets."""
    head = bytes(8) + u32(len(a)) + b''.join(u32(o) for o in a) + u32(len(l1)) + l1
    head += u32(len(b)) + b''.join(u32(o) for o in b) + u32(len(l2)) + l2
    head += u32(len(c)) + b''.join(u32(o) for o in c)
    out = bytearray(head)
    for at, words in records:
        raw = b''.join(u32(w) for w in words)
        if len(out) < at + len(raw):
            out += bytes(at + len(raw) - len(out))
        out[at:at + len(raw)] = raw
    return bytes(out)


def keyent_files():
    # Two A records, one B record with two entries (links to C1 and none), two C records.
    rec = keyent_record([0x100, 0x120], [0x140], [0x180, 0x1c0], l1=u32(0xdead), records=(
        (0x100, [0, 0, 0, 0]), (0x120, [0, 0, 0, 0]),
        (0x140, [0, 0, 2, 0x200, 1]), (0x200, [1, 7, 7, 0xffffffff, 8, 8]),
        (0x180, [0] + [0] * 6 + [2, 0x240, 0x260]), (0x240, [0, 0]), (0x260, [0]),
        (0x1c0, [1] + [0] * 6 + [0, 0x280, 0x2a0]), (0x2a0, [0])))
    write('corpus', 'keyent', 'three_tables', u8(0) + rec)
    write('corpus', 'keyent', 'three_tables_in_a_pack', u8(2) + rec)
    write('corpus', 'keyent', 'type_100_at_end_of_ram_in_a_pack', u8(7) + rec)
    write('corpus', 'keyent', 'empty', u8(2) + keyent_record([], [], []))
    # A pack file of 16 bytes whose table A claims four entries: the three behind it relocated.
    write('repro', 'keyent', 'table_a_past_its_file', u8(2) + bytes(8) + u32(4) + u32(0x20))
    # Table A in the file, table B's count behind it: the reader named tables outside the file.
    write('repro', 'keyent', 'table_b_past_its_file', u8(3) + bytes(8) + u32(5) + u32(0x20) + bytes(20))
    # Under a second id too (bit 3), whose entry is loaded after the first's: it found the record
    # relocated, refused it and held none. And the refused one, refused for both.
    write('repro', 'keyent', 'three_tables_under_two_ids', u8(10) + rec)
    write('repro', 'keyent', 'type_100_under_two_ids', u8(11) + rec)
    write('repro', 'keyent', 'table_a_past_its_file_under_two_ids',
          u8(10) + bytes(8) + u32(4) + u32(0x20))


# ---- profile save data -----------------------------------------------------------------------

def profile_block(current=0, slots=((), ())):
    """A profile block: highest completed entry, flags, counters, module word, 23 entry records,
    two slot records (category-12 ids, no category-13 ids, the slot value)."""
    b = u32(current) + bytes(40) + bytes(40) + u32(0)
    for i in range(23):
        b += u8(1) + u8(1) + u8(i == current) + u32(0) + u8(0) + u32(i) + u32(0)
    for ids in slots:
        b += u32(len(ids)) + b''.join(u32(i) for i in ids) + u32(0) + u32(25)
    return b


def profile_files():
    items = u32(5) + u32(6) + u32(0xffffffff) + u32(6) + u32(0xffffffff) + u32(0xffffffff)
    write('corpus', 'profile', 'plain', u16(2048) + u8(2) + u8(0) + items +
          profile_block(4, ((5, 6), (6,))))
    write('corpus', 'profile', 'empty_slot', u16(0) + u8(0) + u8(0))
    loop = u32(1) + u32(2) + u32(0) + u32(2) + u32(1) + u32(0)
    write('corpus', 'profile', 'looping_chain', u16(2048) + u8(2) + u8(0) + loop +
          profile_block(1, ((1, 2, 1), ())))
    write('corpus', 'profile', 'huge_counts', u16(600) + u8(0) + u8(0) +
          profile_block(1000)[:-40] + u32(0xffffffff) * 10)
def softbody_desc(points, constraints, skipped=0, extras=0, strips=(), part_id=0, gravity=9.8):
    """points: (id, x, y, z, spring, flag); constraints: raw entries; strips: lists of ids."""
    out = u32(0) * 2 + u32(len(points)) + u32(len(constraints)) + f32(gravity) + u32(skipped) + \
        u32(extras) + u32(len(strips)) + u32(part_id) + u32(0) * 3
    for pid, x, y, z, spring, flag in points:
        out += u32(pid) + u8(flag) + b'\0' * 3 + f32(1) + f32(spring) + f32(x) + f32(y) + f32(z) + \
            f32(0) + f32(0) + f32(-1) + u32(0xffffffff) + f32(0.9)
    for entry in constraints:
        out += entry
    out += u32(0) * (8 * skipped + 4 * extras)
    ids_at = 32 * len(strips)
    for k, ids in enumerate(strips):
        out += u32(1) + f32(1) + f32(0.5) + u32(len(ids)) + u32(ids_at - 32 * k) + u32(0) * 3
        ids_at += 4 * len(ids)
    for ids in strips:
        out += b''.join(u32(i) for i in ids)
    return out


def softbody_files():
    chain = [(0x10000, 0, 0, 0, 1, 1), (0x10001, 0, 0, -1, 1, 0), (0x10002, 0, 0, -2, 1, 0),
             (0x20000, 1, 0, 0, 0, 0)]
    dist = lambda a, b, rest, tag: u32(0) + u32(a) + u32(b) + f32(rest) + u32(tag) + u32(0) * 3
    pin = lambda a, tag: u32(1) + u32(a) + f32(0) + f32(1) + f32(2) + u32(tag)
    attach = lambda a, word: u32(2) + u32(a) + u32(word) + u32(0)
    cons = [dist(0x10000, 0x10001, 1, 1), dist(0x10001, 0x10002, 1, 2), pin(0x20000, 3)]
    write('corpus', 'softbody', 'kind0_cloth', u8(0) + softbody_desc(chain, cons, extras=1,
                                                                       strips=[[0x10000, 0x10001, 0x10002]]))
    write('corpus', 'softbody', 'kind1_chains', u8(5) + softbody_desc(
        chain, cons + [attach(0x10000, 7)], skipped=1, strips=[[0x10000, 0x10001]], part_id=5))
    write('corpus', 'softbody', 'at_end_of_ram', u8(3) + softbody_desc(chain, cons))
    write('corpus', 'softbody', 'unknown_entry', u8(1) + softbody_desc(chain, [u32(3) + u32(0) * 3]))
    write('corpus', 'softbody', 'counts_past_memory', u8(2) + u32(0) * 2 + u32(0x7fffffff) * 2 + f32(1) +
          u32(0) + u32(0x7fffffff) * 2)


# ---- the per-item dispatch -------------------------------------------------------------------

DISPATCH_OWNER = 0x1e0000
# Where the owner's bytes put an object, its scene object and its component 2, and a quadword of
# VIF data (NOPs) that the batches draw by.
DISPATCH_OBJECT, DISPATCH_SCENE, DISPATCH_COMPONENT = 0x100, 0x200, 0x300
DISPATCH_DATA = 0x800


def dispatch(kind, batches, fading=True, owner=True, pack=False, words=()):
    """A set of `kind` with batches (type id, node draw word), each drawn by one quadword of
    data, or (type id, node draw word, quadword count, data word); and an owner record whose
    object's component 2 fades (its two factors 0.5 and 1.0) unless `fading` is false, with
    `words` ((offset, word), ...) written into its bytes. With `pack` the set and the owner bytes
    are a pack's draw resource."""
    b = u8(kind) + u8((1 if owner else 0) | (2 if pack else 0)) + u8(len(batches))
    for batch in batches:
        dtype, draw = batch[:2]
        qwords, data = batch[2:] if len(batch) > 2 else (1, DISPATCH_OWNER + DISPATCH_DATA)
        b += u16(dtype) + u16(qwords) + u32(draw) + u32(data) + u32(0)
    o = bytearray(max([DISPATCH_DATA + 16] + [at + 4 for at, _ in words]))
    for at, word in words:
        struct.pack_into('<I', o, at, word)
    struct.pack_into('<I', o, 4, DISPATCH_OWNER + DISPATCH_OBJECT)
    struct.pack_into('<I', o, DISPATCH_OBJECT + 96, DISPATCH_OWNER + DISPATCH_SCENE)
    struct.pack_into('<I', o, DISPATCH_SCENE + 160, DISPATCH_OWNER + DISPATCH_COMPONENT)
    struct.pack_into('<I', o, DISPATCH_COMPONENT + 20, 2)
    struct.pack_into('<2f', o, DISPATCH_COMPONENT + 56, 0.5 if fading else 1.0, 1.0)
    return b + bytes(o)


def dispatch_files():
    no_code, dome_draw, model_draw = 0x5a5a5a5a, 0x259cc0, 0x209d90
    write('corpus', 'dispatch', 'world_batch_by_its_data', dispatch(1, [(0x1011, 0)], owner=False))
    write('corpus', 'dispatch', 'kind3_opaque_owner', dispatch(3, [(0x1012, 0), (0x2020, 0)],
                                                              fading=False))
    write('corpus', 'dispatch', 'capture_dome_batch', dispatch(1, [(0x8040, dome_draw)], owner=False))
    # A kind-3 set under a fading owner (a world slot's resource: its kind and owner the data's):
    # once handed to the model draw queue, which called its word where no function starts,
    # another type's draw or a model draw with the queue's record.
    for name, batches in (('kind3_fading_owner_world_type_no_function', [(0x1012, no_code)]),
                          ('kind3_fading_owner_world_type_capture_domes_draw', [(0x1012, dome_draw)]),
                          ('kind3_fading_owner_world_type_model_draw', [(0x1012, model_draw)]),
                          ('kind3_fading_owner_model_type_model_draw', [(0x2020, model_draw)]),
                          ('kind3_fading_owner_model_type_no_function', [(0x2020, no_code)])):
        write('repro', 'dispatch', name, dispatch(3, batches))
    # A pack's draw resource's batch without a quadword count that the frame's draw sent as a
    # chain, which froze the frame for ever: a kind-3 element's (its data word as the file gave
    # it, a low guest address), a kind-2 one of type 0x2080 whose data is a zero quadword (a
    # refe), a kind-4 one of type 0xa010 (its data an entry block, whose header was called). Those
    # whose counted data, or ret chain, lies in the resource draw as ever.
    data, ret = DISPATCH_OWNER + DISPATCH_DATA, DISPATCH_OWNER + DISPATCH_DATA + 16
    entry_block = ((DISPATCH_DATA, 1), (DISPATCH_DATA + 4, ret))
    for name, kind, batches, words in (
            ('pack_kind3_batch_without_a_count', 3, [(0x1012, 0, 0, 0x100)], ()),
            ('pack_kind2_0x2080_without_a_count_its_data_a_refe', 2, [(0x2080, 0, 0, data)], ()),
            ('pack_kind4_0xa010_without_a_count_its_entry_block', 4, [(0xa010, 0, 0, data)],
             entry_block)):
        write('repro', 'dispatch', name, dispatch(kind, batches, owner=False, pack=True,
                                                   words=words))
    write('corpus', 'dispatch', 'pack_kind2_0x2080_by_its_counted_data',
          dispatch(2, [(0x2080, 0, 1, data)], owner=False, pack=True))
    write('corpus', 'dispatch', 'pack_kind2_0x2080_by_its_ret_chain',
          dispatch(2, [(0x2080, 0, 0, ret)], owner=False, pack=True,
                   words=((DISPATCH_DATA + 16, 0x60000000), (DISPATCH_DATA + 28, 0))))
    # A world's own batch (no owner) of a model type naming a model draw: once called with its
    # draw node, whose owner 0 it read as a model's draw object.
    for dtype, draw in ((0x2020, 0x209d90), (0x2070, 0x20a930), (0x2093, 0x20bc20)):
        write('repro', 'dispatch', 'world_batch_of_type_%04x_naming_model_draw_%06x' % (dtype, draw),
              dispatch(1, [(dtype, draw)], owner=False))


def main():
    elf_files()
    dma_files()
    vif_files()
    gs_files()
    sif_files()
    anim_files()
    mesh_files()
    table_category_files()
    keytable_files()
    keydir_files()
    tables_files()
    pack_files()
    nav_files()
    surface_files()
    lexer_files()
    routine_files()
    world_module_files()
    drawres_files()
    propparts_files()
    world_files()
    dome_files()
    soundbank_files()
    drawbind_files()
    scene_files()
    scenefile_files()
    effectdata_files()
    text_files()
    celltab_files()
    grouptab_files()
    keyent_files()
    profile_files()
    softbody_files()
    valtab_files()
    propdraw_files()
    bindings_files()
    padsyntax_files()
    cuedefs_files()
    mcslot_files()
    dispatch_files()
    datablock_files()
    namedpart_files()
    return 0


# ---- data blocks and the effect tables they make -----------------------------------------------

def data_block(rows, table=16, count=None):
    """A data block: signature, version 1, row count, table offset, then (at the table) 88-byte
    rows of (key, mode)."""
    out = bytearray(b'BLK1' + u32(1) + u32(len(rows) if count is None else count) + u32(table))
    out += bytes(table - len(out))
    for key, mode in rows:
        row = bytearray(88)
        struct.pack_into('<II', row, 64, key, mode)
        out += row
    return bytes(out)


def datablock_files():
    # The input is the key and the block, whose first half its pack file holds.
    block = data_block([(20, 5), (21, 6)])
    write('corpus', 'datablock', 'two_rows', u32(21) + block + bytes(len(block)))
    # Rows past the file's end (the key's is the second, behind it), and rows starting at the
    # file's very end: the effect command once read them from the bytes behind the file.
    block = data_block([(20, 5), (21, 6)])
    write('repro', 'datablock', 'rows_behind_the_file', u32(21) + block + bytes(2 * 104 - len(block)))
    block = data_block([(21, 6)], table=104)
    write('repro', 'datablock', 'rows_at_the_files_end', u32(21) + block + bytes(2 * 104 - len(block)))


# ---- named parts --------------------------------------------------------------------------------

def namedpart_input(elements, block):
    """elements: (flags, sub count); the block's first half is its file."""
    return u8(len(elements)) + b''.join(u8(f) + u8(m) for f, m in elements) + block


def namedpart_files():
    # Two elements, the second taking the part: its entry (at 24) with data offsets and its two
    # sub-records at 0x80, the fix-up words after the entries (at 44). The file holds 0xa0 bytes.
    block = bytearray(0xa0)
    block[0:4] = b'PRT2'
    struct.pack_into('<5I', block, 24, 0x40, 0x80, 0, 0x60, 0x1234)
    struct.pack_into('<2I', block, 44, 0x30, 0x34)
    write('corpus', 'namedpart', 'kind_two', namedpart_input([(1, 0), (3, 2)], bytes(block) + bytes(0xa0)))
    # The same block whose second sub-record lies behind the file, and one whose data offset
    # does: the apply once wrote the sub-record's word behind the file, and made an element's
    # data address from the bytes behind it.
    write('repro', 'namedpart', 'sub_record_behind_the_file',
          namedpart_input([(1, 0), (3, 2)], bytes(block[:0x90]) + bytes(0x90)))
    bad = bytearray(block)
    struct.pack_into('<I', bad, 24 + 12, 0xa8)
    write('repro', 'namedpart', 'data_offset_behind_the_file',
          namedpart_input([(1, 0), (3, 2)], bytes(bad) + bytes(0xa0)))


# ---- text module and string banks ------------------------------------------------------------

# ---- value tables ----------------------------------------------------------------------------

def valtab_data(grid_rows=None, header=(0, 2, 2), grid_columns=None):
    """A kind-0 record at 0x100000: item lists 100 and 101, a byte grid (400) and a float grid
    (403) over the names "x", "y" and "Knight"; pointers are guest addresses."""
    base = 0x100000
    blob = bytearray(0x800)

    def put(off, data):
        blob[off:off + len(data)] = data

    texts = {'a': 0x600, 'x': 0x610, 'y': 0x620, 'Knight': 0x630, 'z': 0x640}
    for t, off in texts.items():
        put(off, t.encode() + b'\0')
    # the record: id 11 at +4, four items
    items = [(100, 0x100), (101, 0x140), (400, 0x200), (403, 0x200)]
    put(0, u32(0) + u32(11) + u32(len(items)))
    for i, (key, off) in enumerate(items):
        put(12 + 16 * i, u32(key) + u32(0) + u32(0) + u32(base + off))
    # list 100: one item "a" with sub-list 1; list 101: "x", "y", "x"
    put(0x100 + 36, u32(1) + u32(base + 0x180))
    put(0x180, u32(base + 0x190))
    put(0x190, u32(base + texts['a']) + u32(0) + u32(1))
    put(0x140 + 36, u32(3) + u32(base + 0x1a0))
    for i, name in enumerate(['x', 'y', 'x']):
        put(0x1a0 + 4 * i, u32(base + 0x1c0 + 16 * i))
        put(0x1c0 + 16 * i, u32(base + texts[name]))
    # the grid: header {rows, columns} and the cells
    rows = [('x', [(1, 0x1ff), (1, 0x12), (2, f32_bits(2.5))]), ('Knight', [(1, 3), (2, 0), (7, 1)]),
            ('z', [(1, 9), (1, 9), (1, 9)])]
    nrows = len(rows) + 1 if grid_rows is None else grid_rows
    put(0x200 + 20, u32(base + 0x240) + u32(base + 0x280))
    put(0x240 + 8, u32(nrows) + u32(len(header) + 1 if grid_columns is None else grid_columns))
    cells = b''.join(u32(1) + u32(h) for h in (0,) + tuple(header))
    for name, row in rows:
        cells += u32(0) + u32(base + texts[name])
        cells += b''.join(u32(t) + u32(v) for t, v in row)
    put(0x280, cells)
    return bytes(blob)


def valtab_files():
    write('corpus', 'valtab', 'byte_and_float_grids', u8(1) + valtab_data())
    write('corpus', 'valtab', 'no_category_0', u8(0) + valtab_data())
    write('corpus', 'valtab', 'negative_column', u8(1) + valtab_data(header=(0xfffffffc, 1, 0)))
    write('repro', 'valtab', 'rows_past_memory', u8(1) + valtab_data(grid_rows=0x40000000))
    write('repro', 'valtab', 'no_header_row', u8(1) + valtab_data(grid_rows=0))
    # No cells at all, so no row is checked against memory: rows without their name cells.
    write('repro', 'valtab', 'rows_without_a_name_column',
          u8(1) + valtab_data(grid_rows=0x7fffffff, grid_columns=0))
    # A grid whose header word is 0: its shape was read at address 0.
    bad = bytearray(valtab_data())
    struct.pack_into('<I', bad, 0x200 + 20, 0)
    write('repro', 'valtab', 'grid_without_a_header', u8(1) + bytes(bad))
    # An item of list 101 without a name, and a grid row whose name text is 0x10: both were
    # compared as texts in the page at address 0.
    bad = bytearray(valtab_data())
    struct.pack_into('<I', bad, 0x1c0, 0)
    struct.pack_into('<I', bad, 0x280 + 8 * 4 * 2 + 4, 0x10)
    write('repro', 'valtab', 'names_in_the_page', u8(1) + bytes(bad))
    # The float grid's row "Knight" naming its text at 0x30000010, the page at address 0 through
    # the uncached view of RAM: the category-0 lookup by that name compared the page's bytes.
    bad = bytearray(valtab_data())
    struct.pack_into('<I', bad, 0x280 + 8 * 4 * 2 + 4, 0x30000010)
    write('repro', 'valtab', 'a_row_name_in_the_uncached_page', u8(3) + bytes(bad))
    # The grid items (400, 403) naming 0x200 and list 101 naming 0x140: tables in the page.
    bad = bytearray(valtab_data())
    for item in (1, 2, 3):
        struct.pack_into('<I', bad, 12 + 16 * item + 12, 0x140 if item == 1 else 0x200)
    write('repro', 'valtab', 'tables_in_the_page', u8(1) + bytes(bad))
    # Item list 100 naming 0xffffffef: its count word wrapped to address 0x13.
    bad = bytearray(valtab_data())
    struct.pack_into('<I', bad, 12 + 12, 0xffffffef)
    write('repro', 'valtab', 'a_list_wrapping_into_the_page', u8(1) + bytes(bad))
    # The record's values as the directory's objects (bit 1), which the builds take; and as
    # objects whose data the directory refused (bit 2): the builds read them as grids.
    write('corpus', 'valtab', 'byte_and_float_grids_held', u8(3) + valtab_data())
    write('repro', 'valtab', 'grids_of_refused_objects', u8(7) + valtab_data())


def font_image(codes, icons=(), buckets=4, pages=1):
    """A font file image: header, bucket table, glyph records grouped by bucket, icon records,
    then the Surfaces of its page (one or none) and, with icons, of its icon image."""
    glyphs_at = 64 + 4 * buckets
    codes = sorted(codes, key=lambda ch: ch & (buckets - 1))
    icons_at = glyphs_at + 28 * len(codes)
    page_at = (icons_at + 84 * len(icons) + 15) & ~15
    page = surface(16, 16, 0, data=bytes(1024))
    h = bytearray(page_at + len(page) * (pages + (1 if icons else 0)))
    h[page_at:] = page * (pages + (1 if icons else 0))
    struct.pack_into('<HHHHH', h, 8, len(codes), 16, pages, len(icons), buckets)
    struct.pack_into('<III', h, 20, glyphs_at, icons_at, page_at + len(page) * pages if icons else 0)
    struct.pack_into('<I', h, 32, page_at if pages else 0)
    for b in range(buckets):
        first = next((i for i, ch in enumerate(codes) if ch & (buckets - 1) == b), 0)
        struct.pack_into('<I', h, 64 + 4 * b, 28 * first)
    for i, ch in enumerate(codes):
        struct.pack_into('<IIIIHBBHbbb', h, glyphs_at + 28 * i, 0, 0, 8, 16, 16, 8, 0, ch, 0, 0, 10)
    for i, name in enumerate(icons):
        r = icons_at + 84 * i
        h[r:r + 2 * len(name)] = name.encode('utf-16-le')
        struct.pack_into('<HH', h, r + 64, 24, 12)
    return bytes(h)


def text_input(text, block, image, box=100, in_a_pack=False):
    return (u16(box) + u16(len(text)) + text.encode('utf-16-le') +
            u16(len(block) | (0x8000 if in_a_pack else 0)) + block + image)


def string_block(entries):
    """An id-form string block: entries (id, text) sorted by id."""
    head = bytearray(16)
    struct.pack_into('<I', head, 12, len(entries) - 1)
    table, texts = b'', b''
    base = 16 + 8 * len(entries)
    for ident, text in entries:
        table += u32(ident) + u32(base + len(texts))
        texts += text.encode('utf-16-le') + b'\0\0'
    return bytes(head) + table + texts


def text_files():
    image = font_image([ord(ch) for ch in 'abcde {}'], icons=['BTN'])
    block = string_block([(0, 'zero'), (1, 'one'), (4096, 'big')])
    write('corpus', 'text', 'markup', text_input('ab {image=btn placement=top} c{color r=9}d\\e{/color}\n',
                                                 block, image))
    write('corpus', 'text', 'narrow_words', text_input('aaaa bbbb cccc dddd', block, image, box=25))
    # A counter label cut for its text buffer (256 characters with the blank, the value 100 and
    # the end) inside a colour tag: the open tag ran over the blank and the value.
    write('repro', 'text', 'counter_label_cut_in_a_tag',
          text_input('a' * 250 + '{color r=9}' + 'b' * 39, block, image, box=100))
    # Font files of a pack claiming more than they hold: a bucket count whose table runs past the
    # file, relocated there; a page's Surface starting where the file ends, laid out there.
    small = font_image([ord('a')], buckets=1, pages=0)
    bad = bytearray(small)
    struct.pack_into('<H', bad, 16, 64)
    bad[68:96] = bytes(28)  # the glyph record zeros, as the table reaching over it reads it
    write('repro', 'text', 'font_buckets_past_its_file', text_input('a', block, bytes(bad), in_a_pack=True))
    bad = bytearray(small)
    struct.pack_into('<H', bad, 12, 1)
    struct.pack_into('<I', bad, 32, len(bad))
    write('repro', 'text', 'font_page_past_its_file', text_input('a', block, bytes(bad), in_a_pack=True))
    # A file of 0x1020 bytes, its header where the guest stack the target left at the end of RAM
    # put a frame of the measure: the frame wrote over the bucket count.
    write('repro', 'text', 'font_under_the_stack', text_input('a', block, small.ljust(0x1020, b'\0')))
    # The card message's string (5, 2) of 2100 characters: the composed message ran 136 bytes
    # past its 4096-byte buffer, with no 0 inside it.
    long_message = string_block([(2, 'm' * 2100), (5, 'blocks'), (14, 'need')])
    write('repro', 'text', 'card_message_past_its_buffer', text_input('a', long_message, image))



# ---- binding text ----------------------------------------------------------------------------

def bindings_files():
    write('corpus', 'bindings', 'bindings', b'// pad\nCROSS jump\nL1 fire REPEAT HOLD\r\n\r\nCIRCLE guard\nEND\n')
    write('corpus', 'bindings', 'unknown_names', b'SQUARE jump\nCROSS dance\nCROSS\n\nL1\tguard\n')
    write('corpus', 'bindings', 'long_words', b'CROSS ' + b'j' * 120 + b'\n' + b'x' * 1100 + b'\nL1 fire\n')



# ---- pad binding syntax from the engine configuration ----------------------------------------

PAD_SYNTAX = (b'// pad bindings\npad_binding_comment "//"\npad_binding_end "END"\n'
              b'pad_binding_format "%s"\npad_binding_hold HOLD\npad_binding_repeat REPEAT\n')
PAD_BUTTONS = b'pad_button_names (CROSS CIRCLE SQUARE L1)\npad_button_masks (16384 8192 32768 1024)\n'


def padsyntax_files():
    """u16 configuration length, the configuration text, the binding text."""
    def case(name, config, text):
        write('corpus', 'padsyntax', name, u16(len(config)) + config + text)
    text = b'// pad\nCROSS jump\nL1 fire REPEAT HOLD\r\n\r\nCIRCLE guard\nTRIANGLE fire\nEND\nSQUARE fire\n'
    case('configured', PAD_SYNTAX + PAD_BUTTONS, text)
    case('no_end_marker', PAD_SYNTAX + PAD_BUTTONS, b'CROSS jump\nSQUARE guard HOLD')
    case('missing_masks', PAD_SYNTAX + b'pad_button_names (CROSS CIRCLE)\n', text)
    case('long_comment', PAD_SYNTAX.replace(b'"//"', b'"///"') + PAD_BUTTONS, text)
    case('two_conversions', PAD_SYNTAX.replace(b'"%s"', b'"%s %n"') + PAD_BUTTONS, text)
    case('width_format', PAD_SYNTAX.replace(b'"%s"', b'" %3s"') + PAD_BUTTONS, text)
    names = b' '.join(b'B%d' % i for i in range(64))
    masks = b' '.join(b'%d' % (1 << (i % 16)) for i in range(64))
    many = PAD_SYNTAX + b'pad_button_names (' + names + b')\npad_button_masks (' + masks + b')\n'
    case('sixty_four_buttons', many, b''.join(b'B%d fire\n' % i for i in range(60)) + b'END\n')
    case('sixty_five_names', PAD_SYNTAX + b'pad_button_names (' + names + b' B64)\npad_button_masks (' +
         masks + b' 1)\n', b'B1 jump\nEND\n')
    case('mixed_list', PAD_SYNTAX + b'pad_button_names (CROSS 5 L1)\npad_button_masks (1 2 x)\n', text)


# ---- sound-cue definitions and named records -------------------------------------------------

def cuedefs_files():
    """Loader byte (bit 0: 0 cues, 1 named records; bit 1: no name for character 11's line-list
    column), placement byte (0 low RAM, 1 at the end of RAM)."""
    lines = [0x38cc80 + 8 * k for k in range(12)]
    t = TableImage()
    a, b, c = t.text('1 2, 3'), t.text('5,,9 12 99999999999'), t.text(' ,')
    t.row(fl(0x38cb38, 0), (col(lines[0]), a), (col(lines[11]), b), fl(0x38cb50, 100),
          fl(0x38cb60, 1.0), fl(0x38cb80, 1), fl(0x38cbb0, 73), (col(0x38cb90), 1),
          (col(0x38cbc0), 1), fl(0x38cbe0, 2), fl(0x38cbf0, 0.5))
    t.row(fl(0x38cb38, 1), (col(lines[3]), c), fl(0x38cb40, 2), fl(0x38cb80, 300))
    t.row(fl(0x38cb38, 73), (col(lines[0]), b), fl(0x38cb80, -7), fl(0x38cbb0, 0))
    t.row()
    write('corpus', 'cuedefs', 'cues', u8(0) + u8(0) + t.bytes())
    write('corpus', 'cuedefs', 'cues_at_end_of_ram', u8(0) + u8(1) + t.bytes())
    n = TableImage()
    name, other, lst = n.text('Default'), n.text('levels'), n.text('4,7 9')
    n.row((col(0x38a738), name), fl(0x38a840, 2.5), (col(0x38a980), lst), (col(0x38a9f0), other),
          fl(0x38a9c0, 1))
    n.row((col(0x38a738), other), (col(0x38a990), lst), fl(0x38aa50, 3))
    n.row(fl(0x38a860, 1.0))
    write('corpus', 'cuedefs', 'named', u8(1) + u8(0) + n.bytes())
    write('corpus', 'cuedefs', 'named_at_end_of_ram', u8(1) + u8(1) + n.bytes())
    write('corpus', 'cuedefs', 'bad_version', u8(0) + u8(0) + t.bytes(version=2))
    # The game's table names no line-list column for character 11: its lines are not read.
    write('repro', 'cuedefs', 'line_column_without_a_name', u8(2) + u8(0) + t.bytes())


# ---- the memory-card panel's slot rows and the save flow -------------------------------------

def mcslot_files():
    """The reproducers (the seeds are committed as written): read-failed byte, four 240-byte
    slot images, then the save block made from a heap top of the given room, with no callbacks
    or with the stream's rewind as both, the save named or not."""
    def image(name, entry):
        text = name.encode('utf-16-le') + b'\0\0'
        return bytes(8) + u32(112 + 40) + u32(entry) + text + bytes(240 - 16 - len(text))
    images = b''.join(image(n, e) for n, e in (('Hero', 3), ('Two', 5), ('Three', 0), ('Four', 7)))

    def block(slots, room, callbacks=False, unnamed=False):
        return (u8(0) + images + u8(0x80 | (0x40 if callbacks else 0) | (0x20 if unnamed else 0) | slots) +
                u16(room))
    block_bytes = 16 + 16 + 4 * 240
    write('repro', 'mcslot', 'no_room_for_the_save_block', block(4, block_bytes - 16))
    write('repro', 'mcslot', 'no_room_for_the_stream_records', block(4, block_bytes + 8))
    write('repro', 'mcslot', 'one_slot_and_four_rows', block(1, 0x4000, True))
    write('repro', 'mcslot', 'no_callbacks', block(4, 0x4000))
    # The save not named yet (its word 0): its slots were packed with the text at address 0 for
    # their name.
    write('repro', 'mcslot', 'unnamed_save', block(4, 0x4000, True, unnamed=True))


if __name__ == '__main__':
    sys.exit(main())
