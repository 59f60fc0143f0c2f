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
    """headers: (type, offset, vaddr, filesz, memsz); data follows the header table."""
    h = bytearray(52)
    h[0:4] = b'\x7fELF'
    h[4:7] = b'\x01\x01\x01'
    struct.pack_into('<HHI', h, 16, 2, 8, 1)
    struct.pack_into('<I', h, 28, phoff)
    struct.pack_into('<HHH', h, 40, 52, phentsize, len(headers) if phnum is None else phnum)
    table = b''.join(struct.pack('<8I', t, o, v, v, fs, ms, 7, 16) for t, o, v, fs, ms in headers)
    return bytes(h) + table + data


def elf_files():
    base = 52 + 3 * 32
    write('corpus', 'elf', 'two_segments', elf(
        [(1, base, 0x100000, 8, 8), (4, base, 0x300000, 8, 8), (1, base + 8, 0x80200000, 4, 0x40)],
        bytes(range(12))))
    write('corpus', 'elf', 'bss_tail', elf([(1, 84, 0x1000, 16, 0x1000)], bytes(range(16))))
    write('corpus', 'elf', 'short_header', b'\x7fELF\x01\x01\x01')
    # A header size of 0 and 65535 headers: one 32 MiB segment read 65535 times.
    write('repro', 'elf', 'phentsize_zero', elf([(1, 0, 0, 0, 0x2000000)], phentsize=0, phnum=0xffff))
    # Headers past the end of the file.
    write('repro', 'elf', 'headers_past_end', elf([(1, 0, 0, 0, 0x2000000)], phnum=0xffff))
    # 4096 real headers, each a whole-RAM segment: 128 GiB of zero-fill.
    write('repro', 'elf', 'many_full_segments', elf([(1, 0, 0, 0, 0x2000000)] * 4096))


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
          kick(1, 0x104, tadr=0x1000) + kick(1, 0x144, tadr=0x1000))
    # A GIF chain with a packet that draws a sprite.
    pkt = ad_packet(SETUP + [(PRIM, 6), (RGBAQ, rgbaq(255, 0, 0, 128)), (XYZ2, xyz(2, 2)), (XYZ2, xyz(20, 12))])
    write('corpus', 'dma', 'gif_chain', ram(0x1000, tag(1, len(pkt) // 16, 0) + pkt + tag(7, 0, 0)) +
          kick(2, 0x104, tadr=0x1000))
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
    write('repro', 'dma', 'vif1_mscal_loop', ram(0x1000, stream) + kick(1, 0x100, madr=0x1000, qwc=len(stream) // 16))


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


def anim_control(entry=0, sets=0, time=5, end=300, flags=0, mask=0):
    return u16(entry) + u16(sets) + u16(time) + u16(end) + u8(flags) + u8(mask) + u16(0)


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


def main():
    elf_files()
    dma_files()
    vif_files()
    gs_files()
    sif_files()
    anim_files()
    mesh_files()
    return 0


if __name__ == '__main__':
    sys.exit(main())
