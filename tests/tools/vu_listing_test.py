#!/usr/bin/env python3
"""The VU listing tools: instruction encodings, the content-hash search, the listing reader, the
reader of the listing documents' slot tables, and the state of every listing in the tree.

usage: vu_listing_test.py TOOLS_DIR VU_PAGES_DIR
"""
import glob
import os
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
import vu_isa as I  # noqa: E402
import vu_listing as L  # noqa: E402
import gen_vu_page as G  # noqa: E402

passed = 0


def check(cond, what):
    global passed
    if not cond:
        print('FAIL:', what)
        sys.exit(1)
    passed += 1


# Encodings: raw words that the listing documents give next to their instructions.
UPPER = [('itof0.xyz vf02, vf02', 0x01c2113c), ('itof0.xyz vf10, vf08', 0x01ca413c),
         ('opmula.xyz acc, vf03, vf03', 0x01c31afe), ('opmsub.xyz vf01, vf02, vf01', 0x01c1106e),
         ('clipw.xyz vf15, vf15w', 0x01cf79ff), ('ftoi4.xyz vf13, vf13', 0x01cd697d),
         ('itof12.w vf01, vf10', 0x0021513e), ('nop', 0x000002ff)]
LOWER = [('sqrt q, vf08x', 0x800803bd), ('rsqrt q, vf00w, vf08x', 0x806803be),
         ('div q, vf19x, vf22x', 0x80169bbc), ('div q, vf00w, vf07y', 0x80e703bc),
         ('waitq', 0x800003bf), ('nop', 0x8000033c), ('loi 0x40490fdb', 0x40490fdb),
         ('erleng.xyz p, vf15', 0x81c07f3f), ('erleng.xyz p, vf13', 0x81c06f3f),
         ('ilwr.x vi04, (vi02)', 0x810413fe)]
for text, word in UPPER:
    check(I.assemble_upper(text)[0] == word, f'{text} encodes as {word:08x}')
for text, word in LOWER:
    check(I.assemble_lower(text, 100)[0] == word, f'{text} encodes as {word:08x}')
check(I.assemble_upper('MULq.w vf17, vf00, Q') == I.assemble_upper('mulq.w vf17, vf00, q'),
      'case and one- or two-digit registers do not matter')
check(0x81c06f3f in I.assemble_lower('erleng p, vf13', 0), 'an EFU op without fields may carry them')
check(I.assemble_upper('max.xyzw vf31, vf00, vf00w') == I.assemble_upper('maxw.xyzw vf31, vf00, vf00w'),
      'a field on the last operand names the broadcast')

# Branch targets are absolute pair indices; the offset is relative to the next pair.
b = I.assemble_lower('b 174', 135)[0]
check(b == (0x20 << 25) | 38, f'b 174 at 135 has offset 38: {b:08x}')
b = I.assemble_lower('ibne vi03, vi00, 87', 64)
check(len(b) == 2 and I.sext(b[0], 11) == 22, 'ibne compares either way round')
check(I.sext(I.assemble_lower('b 0', 511)[0], 11) == -512, 'backward branches')

# Forms with the same effect that the hash search tries.
add = I.assemble_upper('add.xyz vf17, vf17, vf01')
check(len(add) == 2 and I.decode_upper(add[1])['fs'] == 1, 'commutative operands either way')
check(len(I.assemble_upper('sub.xyz vf17, vf17, vf01')) == 1, 'sub is not commutative')
cp = I.assemble_upper('max.x vf19, vf00, vf00')
check(any(I.decode_upper(w)['op'] == I.OP_MINI for w in cp), 'an upper copy as mini too')
dec = I.assemble_lower('iaddi vi03, vi01, -1', 0)
check(any(w >> 25 == 0x09 for w in dec), 'iaddi -1 may be isubiu 1')
cpy = I.assemble_lower('iaddiu vi09, vi10, 0', 0)
check(any(w & 0x3f == 0x35 for w in cpy), 'a vi copy may be ior with vi00')

for bad in ('mul.zx vf1, vf2, vf3', 'frob vf1', 'addx.x vf1, vf2, vf3y', 'mul.x vf32, vf1, vf1'):
    try:
        I.assemble_upper(bad)
        check(False, f'"{bad}" is refused')
    except I.AsmError:
        check(True, bad)
for bad in ('iaddi vi1, vi1, 16', 'lq.xyzw vf1, (vi2++)', 'ilw.x vi16, 0(vi0)', 'b 5000'):
    try:
        I.assemble_lower(bad, 0)
        check(False, f'"{bad}" is refused')
    except I.AsmError:
        check(True, bad)

# Decoding: what the generator and the interpreter both count as stall sources.
u = I.decode_upper(I.assemble_upper('maddz.xyz vf01, vf01, vf09z')[0])
check(u['kind'] == 'fmac' and u['op'] == I.OP_MADD and u['operand'] == I.K_BC and u['bc'] == 2
      and u['reads'] == [(1, 14), (9, 2)], f'broadcast madd decodes: {u}')
check(I.decode_upper(0)['kind'] == 'exec', 'an FMAC word with an empty dest mask goes to vu_upper_exec')
lo = I.decode_lower(I.assemble_lower('mr32.w vf24, vf05', 0)[0])
check(lo['reads'] == [(5, 15)] and lo['writes'] == (24, 1), 'mr32 waits for all four fields')

# FNV-1a runs both ways.
data = bytes(range(40))
check(L.fnv_unhash(data, L.fnv_hash(data)) == L.FNV_BASIS, 'the hash runs backwards')
check(L.fnv_hash(bytes(512)) == G.ZERO_HASH == 0x218035740d3f1b83, 'the all-zero page hash')


SCRATCH = tempfile.TemporaryDirectory()


def listing(rows, h):
    text = f'unit 0\npage 1\nhash {h:016x}\n' + '\n'.join(rows) + '\n'
    path = os.path.join(SCRATCH.name, f'l{len(os.listdir(SCRATCH.name))}.vul')
    with open(path, 'w') as f:
        f.write(text)
    return path


rows = ['64 | add.xyz vf01, vf02, vf03 | iaddi vi01, vi01, -1 | flags=tracked',
        '65 | nop [e] | nop |', '66-127 | nop | nop |']
# The hash of the image with the other operand order and ISUBIU: the search finds it.
other = [(I.assemble_lower('isubiu vi01, vi01, 1', 64)[0], I.assemble_upper('add.xyz vf01, vf03, vf02')[0]),
         (I.LOWER_NOP, I.UPPER_NOP | I.E_BIT)] + [(I.LOWER_NOP, I.UPPER_NOP)] * 62
path = listing(rows, L.fnv_hash(L.image_of(other)))
lst = L.Listing(path)
words, matched, how = L.resolve(lst)
check(matched and words == other and how == '', 'the search finds the encodings of the hash')
check(lst.pairs[0].flags == 'tracked' and lst.pairs[1].ebit, 'notes and the E bit are read')
path = listing(rows, 0x1234)
words, matched, _ = L.resolve(L.Listing(path))
check(not matched and words[0][1] == I.assemble_upper(rows[0].split('|')[1])[0],
      'no match: the listing\'s own forms')
with_d = [other[0], other[1], (I.LOWER_NOP, I.UPPER_NOP | I.D_BIT)] + other[3:]
words, matched, how = L.resolve(L.Listing(listing(rows, L.fnv_hash(L.image_of(with_d)))))
check(matched and how == 'the D bit on pair 66', f'one D bit is searched: {how}')

# A one-field op named in prose as the vector form may be the broadcast of that field (and the
# reverse); those forms are tried after the listing's own.
wide = I.assemble_upper('sub.y vf10, vf31, vf16', wider=True)
check(I.assemble_upper('suby.y vf10, vf31, vf16y')[0] in wide
      and len(I.assemble_upper('sub.y vf10, vf31, vf16')) == 1, 'sub.y may be suby.y')
wide = I.assemble_upper('mulaw.w acc, vf06, vf03w', wider=True)
check(I.assemble_upper('mula.w acc, vf03, vf06')[0] in wide, 'mulaw.w may be mula.w, either way round')
check(len(I.assemble_upper('mulz.x vf17, vf31, vf16z', wider=True)) == 1, 'another field is not the same')
one = [(I.LOWER_NOP, I.assemble_upper('suby.y vf10, vf31, vf16y')[0])] + other[1:]
rows_one = ['64 | sub.y vf10, vf31, vf16 | nop |'] + rows[1:]
words, matched, how = L.resolve(L.Listing(listing(rows_one, L.fnv_hash(L.image_of(one)))))
check(matched and words == one and how == 'single-field forms', f'found with one-field forms: {how}')

for bad_rows, why in ((rows[:2], 'missing pairs'), (rows + ['70 | nop | nop |'], 'a pair twice'),
                      (['64 | nop | nop | bogus'] + rows[1:], 'an unknown note'),
                      (['64 | nop | nop | upper=0x01c2113c'] + rows[1:], 'a raw word that does not fit')):
    try:
        L.Listing(listing(bad_rows, 1)).candidates()
        check(False, f'{why} is refused')
    except L.ListingError:
        check(True, why)

# The reader of the listing documents' slot tables.
md = '''# Section 9.1: A page, page 1 (00000000000000aa)

| Index | Upper | Lower | Notes |
|---|---|---|---|
| 64 | mulq.w vf02, vf02, q | loi 0x3f800000 (1.0) | flags: always; entry (start) |
| 65 | itof0.xyz vf02, vf02 | sqrt q, vf08x | via vu_upper_exec 0x01c2113c; via vu_lower_exec 0x800803bd |
| 66-127 | nop | nop | 100: entry |

Not a table row.
'''
with tempfile.TemporaryDirectory() as d:
    p = os.path.join(d, 'listing_doc.md')
    open(p, 'w').write(md)
    out = L.from_md(p, d)
    check(len(out) == 1 and out[0].endswith('p01_00000000000000aa.vul'), f'one listing: {out}')
    lst = L.Listing(out[0])
    check(lst.unit == 1 and lst.page == 1 and lst.title == 'A page, page 1', 'header')
    p64, p65, p100 = lst.pairs[0], lst.pairs[1], lst.pairs[36]
    check(p64.flags == 'always' and p64.entry and p64.ibit, 'flags, entry and loi')
    check(p65.raw_upper == 0x01c2113c and p65.raw_lower == 0x800803bd, 'raw words')
    check(not p100.entry and p100.upper_text == 'nop', 'a folded range keeps no entry mark')

# The reader of slot tables keyed by page and image: slots within the page, the address as an
# index and (or) byte address, the E and I bits named in the note, LOI by float and bits, FCSET
# with a register, the full hash in the prose, a raw vu_lower_exec word named in the prose.
rows = ['| 0 | 128 (0x0400) | MULAw.xyzw ACC, vf14, vf0w | LOI -1.0 (0xbf800000) | I bit: I = -1.0 |',
        '| 1 | 0x0408 | SUBw.w vf2, vf0, vf1w | IBNE vi3, vi4, 37 (0x0128) | MAC flags always computed and queued |',
        '| 2 | 130 (0x0410) | NOP | FCSET vi1, 0x000000 | clip flag set to 0 at once |',
        '| 3 | 131 (0x0418) | NOP | ILWR.x vi4, (vi2) | executed by `vu_lower_exec`; entry 131 |',
        '| 4 | 132 (0x0420) | NOP | LOI 14.0 | I bit: lower word 0x41600000 |',
        '| 5 | 133 (0x0428) | NOP | ERLENG.xyz P, vf15 | |']
rows += [f'| {k} | {128 + k} (0x{(128 + k) * 8:04x}) | NOP | NOP | |' for k in range(6, 63)]
rows += ['| 63 | 191 (0x05f8) | NOP | NOP | E bit: the run ends after 192 |']
ilwr = I.assemble_lower('ilwr.x vi4, (vi2)', 131)[0]


def slot_md(key, rows, prose):
    return (f'# Section 9.2: A page of slots (page 2, image {key})\n\n{prose}\n\n'
            '| slot | address | upper | lower | note |\n|---|---|---|---|---|\n' + '\n'.join(rows) + '\n')


with tempfile.TemporaryDirectory() as d:
    p = os.path.join(d, 'listing_doc.md')
    prose = f'Content hash 0x0123456789abcdef. The ILWR at 131 uses its raw word 0x{ilwr:08x} and the index 131.'
    open(p, 'w').write(slot_md('01234567', rows, prose))
    out = L.from_md(p, d)
    check(len(out) == 1 and out[0].endswith('p02_0123456789abcdef.vul'), f'one slot listing: {out}')
    lst = L.Listing(out[0])
    check(lst.unit == 1 and lst.page == 2 and lst.title == 'A page of slots', 'slot header')
    p0, p1, p2, p3, p4, p5, p63 = lst.pairs[0], lst.pairs[1], lst.pairs[2], lst.pairs[3], lst.pairs[4], lst.pairs[5], lst.pairs[63]
    check(p0.ibit and p0.lower_text.strip() == 'loi 0xbf800000' and p0.flags == 'tracked', 'LOI with bits; an unmarked FMAC op')
    check(p1.flags == 'always', 'MAC flags always')
    lo1 = I.decode_lower(p1.candidates()[0][0])
    check(lo1['name'] == 'ibne' and 129 + 1 + lo1['imm11'] == 37, 'the target without its byte address')
    check(p2.candidates()[0] == [I.assemble_lower('fcset 0', 130)[0]], 'FCSET with a register')
    check(p3.raw_lower == ilwr and p3.entry, 'raw word from the prose; entry')
    check(p4.lower_text.strip() == 'loi 0x41600000', 'LOI by its float')
    check(p5.candidates()[0] == [0x81c07f3f], 'ERLENG keeps its field mask')
    check(p63.ebit and not lst.pairs[62].ebit, 'the E bit named in the note')
    for bad, why in (([rows[0].replace('0x0400', '0x0408')] + rows[1:], 'an address that is not the slot'),
                     ([rows[0].replace('0xbf800000', '0x3f800000')] + rows[1:], 'LOI float and bits differ'),
                     ([rows[1].replace('37 (0x0128)', '37 (0x0130)')] + rows[:1] + rows[2:], 'a target and its byte address differ'),
                     (rows[:-1], 'a missing slot'),
                     ([rows[0].replace('I bit: I = -1.0', '')] + rows[1:], 'LOI without the I bit')):
        open(p, 'w').write(slot_md('01234567', bad, prose))
        try:
            L.from_md(p, d)
            check(False, f'{why} is refused')
        except L.ListingError:
            check(True, why)
    open(p, 'w').write(slot_md('89abcdef', rows, prose))
    try:
        L.from_md(p, d)
        check(False, 'an image key without its full hash in the prose is refused')
    except L.ListingError:
        check(True, 'image key without hash')

# Every listing in the tree assembles, and reproduces its content hash unless it says otherwise.
paths = sorted(glob.glob(os.path.join(sys.argv[2], '*', '*.vul')))
check(paths, 'listings in the tree')
reproduced = 0
for path in paths:
    lst = L.Listing(path)
    words, matched, _ = L.resolve(lst)
    check(matched != lst.unmatched, f'{path}: reproduction agrees with its "unmatched" line')
    reproduced += matched
    check(os.path.basename(path) == f'p{lst.page:02d}_{lst.hash:016x}.vul', f'{path}: file name')
    # The generator accepts it.
    src = G.page_source(lst)
    check(f'VU_PAGE_CODE({lst.name}, {lst.unit}, {lst.page}, 0x{lst.hash:016x})' in src,
          f'{path}: row')
print(f'{reproduced} of {len(paths)} listings in the tree reproduce their content hash')
print(f'{passed} passed, 0 failed')
