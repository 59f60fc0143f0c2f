#!/usr/bin/env python3
"""The reader of slot tables keyed by pc (| slot | pc | upper | lower | notes |, titles "VU1 page N
content HASH, title"): the canonical listing it writes, and the rows it refuses.

usage: vu_listing_pc_table_test.py TOOLS_DIR
"""
import os
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
import vu_isa as I  # noqa: E402
import vu_listing as L  # noqa: E402

passed = 0


def check(cond, what):
    global passed
    if not cond:
        print('FAIL:', what)
        sys.exit(1)
    passed += 1


HEAD = '''# Section 9.9: VU1 page 1 content 00000000000000ab, a test page — with a dash
Subsystem: none.

Some prose with a | in it.

| slot | pc | upper | lower | notes |
|---|---|---|---|---|
'''
ROWS = [
    '| 0 | 64 | MULq.w vf17, vf00, Q | I = -1.0 (0xbf800000) | I bit; subroutine entry |',
    '| 1 | 65 | ADDy.x vf11, vf18, vf18y | B pc 100 | MAC flags always; target slot 36 |',
    '| 2 | 66 | NOP | NOP | E bit |',
    '| 3 | 67 | MAX.xyzw vf07, vf11, vf11 | LOI 128.0 | I bit; lower word 0x43000000 |',
    '| 4 | 68 | ITOF0.xyz vf07, vf10 | DIV Q, vf17x, vf11x | upper through `vu_upper_exec` (word 0x01c7513c); '
    'lower through `vu_lower_exec` 0x800b8bbc |',
    '| 5 | 69 | SUB.xyz vf08, vf18, vf07 | ERLENG P, vf17 | upper through `vu_upper_fmac`; '
    'lower through `vu_lower_exec` (word 0x81c08f3f) |',
    '| 6 | 70 | NOP | NOP | last instruction after the E bit |',
    '| 7-9 | 71-73 | ADDx vf00, vf00, vf00x (dest empty) | LQ vf00, 0(vi00) (dest empty) | zero words |',
    '| 10 | 74 | NOP | IBEQ vi05, vi00, pc 548 | target in page 8 |',
    '| 11-63 | 75-127 | NOP | NOP | |',
]


SCRATCH = []


def convert(rows, head=HEAD):
    SCRATCH.append(tempfile.TemporaryDirectory())
    d = SCRATCH[-1].name
    md = os.path.join(d, 'listing_doc.md')
    with open(md, 'w', encoding='utf-8') as f:
        f.write(head + '\n'.join(rows) + '\n\nAfter the table.\n')
    return L.from_md(md, d)


paths = convert(ROWS)
check(len(paths) == 1 and paths[0].endswith('p01_00000000000000ab.vul'), f'one listing: {paths}')
lst = L.Listing(paths[0])
check(lst.unit == 1 and lst.page == 1 and lst.hash == 0xab, 'unit, page, hash')
check(lst.title == 'a test page — with a dash', f'title: {lst.title}')
p = {q.index: q for q in lst.pairs}
check(p[64].ibit and p[64].flags == 'tracked' and p[64].entry, 'I bit, default tracked flags, entry')
check(p[65].flags == 'always' and not p[65].entry, 'MAC flags always')
check(p[66].ebit and not p[70].ebit, 'the E bit, and not the note that mentions it')
row67 = next(r for r in open(paths[0], encoding='utf-8') if r.startswith('67 |'))
check(p[67].ibit and 'flags=' not in row67, f'MAX copies carry no flags: {row67}')
check(p[68].raw_upper == 0x01c7513c and p[68].raw_lower == 0x800b8bbc, 'raw words in both forms')
check(p[69].raw_lower == 0x81c08f3f and p[69].raw_upper is None and p[69].flags == 'tracked',
      'vu_upper_fmac is a comment; ERLENG keeps its field mask')
words = [(lo[0], up[0]) for lo, up in lst.candidates()]
check(words[0] == (0xbf800000, I.assemble_upper('mulq.w vf17, vf00, q')[0] | I.I_BIT), 'LOI -1.0')
check(words[3][0] == 0x43000000, 'LOI 128.0 with its word in the notes')
check(I.sext(words[1][0], 11) == 100 - 65 - 1, 'B pc 100 at 65')
check(I.sext(words[10][0], 11) == 548 - 74 - 1, 'a target in another page')
check(words[2][1] == I.UPPER_NOP | I.E_BIT, 'NOP with the E bit')
check(words[7] == (0, 0) and words[9] == (0, 0), 'zero words from "(dest empty)"')
check(all(w == (I.LOWER_NOP, I.UPPER_NOP) for w in words[11:]), 'a folded range')

# Rows that are refused: each names what is wrong.
BAD = [
    (0, '| 0 | 64 | NOP | I = -1.0 (0x3f800000) | I bit |', 'a float that is not its word'),
    (0, '| 0 | 64 | NOP | LOI 2.0 | I bit; lower word 0x3f800000 |', 'LOI against the noted word'),
    (0, '| 0 | 64 | NOP | I = 1.0 (0x3f800000) | |', 'an I-bit word without the I bit'),
    (0, '| 0 | 65 | NOP | NOP | |', 'a slot at the wrong pc'),
    (0, '| 0 | 64 | MAX.x vf01, vf02, vf02 | NOP | MAC flags always |', 'flags on an op without them'),
    (0, '| 0 | 64 | NOP | IADD vi01, vi02, vi03 | lower through `vu_lower_exec` |', 'a raw word missing'),
    (0, '| 0 | 64 | NOP | NOP | | extra |', 'a row of six cells'),
    (4, '| 4 | 68 | ITOF0.xyz vf07, vf10 | NOP | upper through `vu_upper_exec` (word 0x01c7513d) |',
     'a raw word that does not encode the op'),
]
for at, row, why in BAD:
    rows = ROWS[:at] + [row] + ROWS[at + 1:]
    try:
        for path in convert(rows):
            L.Listing(path).candidates()
        check(False, f'{why} is refused')
    except L.ListingError:
        check(True, why)
try:
    convert(ROWS[:-1])
    check(False, 'missing slots are refused')
except L.ListingError:
    check(True, 'missing slots')

# Both notations in one file: each table is read by its own reader.
OTHER = '''# Section 8.1: Another page, page 2 (00000000000000cd)

| Index | Upper | Lower | Notes |
|---|---|---|---|
| 128-191 | nop | nop | |

'''
paths = convert(ROWS, OTHER + HEAD)
check(sorted(os.path.basename(x) for x in paths) == ['p01_00000000000000ab.vul', 'p02_00000000000000cd.vul'],
      f'both notations: {paths}')
print(f'{passed} passed, 0 failed')
