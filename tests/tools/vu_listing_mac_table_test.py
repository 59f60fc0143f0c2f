#!/usr/bin/env python3
"""The reader of slot tables with a MAC column (titles "VU1 page N, content HASH"; rows | pc | upper
| lower | MAC | notes |, optionally with a words column, rows that take the pairs of another
section, and tables that build a page from other sections): the canonical listing it writes, the
forms it settles by the content hash, and the rows it refuses.

usage: vu_listing_mac_table_test.py TOOLS_DIR
"""
import os
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vu_isa as I  # noqa: E402
import vu_listing as L  # noqa: E402
from gen_test_support import check  # noqa: E402


def section(number, page, h, rows, words=False, prose='Some prose with a | in it.'):
    head = '| pc | words (lower upper) | upper | lower | MAC | notes |\n|---|---|---|---|---|---|\n' if words \
        else '| pc | upper | lower | MAC | note |\n|---|---|---|---|---|\n'
    return (f'# Section {number}: VU1 page {page}, content {h}\n\nSubsystem: none.\n\n{prose}\n\n'
            + head + '\n'.join(rows) + '\n\nAfter the table.\n\n')


ROWS = [
    '| 64 | NOP | IADDIU vi01, vi00, 0x5 | - | loop head |',
    '| 65 | NOP [E] | JR vi01 | - | |',
    '| 66 | ADDx vf00, vf00, vf00x (empty dest) | LQ vf00, 0(vi00) (empty dest) | always | |',
    '| 67 | MULq.xyz vf23, vf23, Q | DIV Q, vf00w, vf23w | optional | lower word 0x81f703bc to `vu_lower_exec` |',
    '| 68 | FTOI4.xyz vf20, vf20 | ≈ IADDI vi14, vi14, -16 | - | upper raw 0x01d4a17d |',
    '| 69 | OPMULA.xyz ACC, vf17, vf18 | IBNE vi05, vi00, 100 | always | upper raw 0x01d28afe; lower ≈ |',
    '| 70-72 | ADDx vf00, vf00, vf00x, empty dest mask | LQ vf00, 0(vi00), empty dest mask | optional | zero pairs |',
    '| 73 | MAX.xyz vf16, vf19, vf19 | B 5 | - | |',
    '| 74-127 | NOP | NOP | - | |',
]

SCRATCH = []


def convert(text):
    SCRATCH.append(tempfile.TemporaryDirectory())
    d = SCRATCH[-1].name
    md = os.path.join(d, 'listing_doc.md')
    with open(md, 'w', encoding='utf-8') as f:
        f.write(text)
    return L.from_md(md, d)


paths = convert(section('9.1', 1, '00000000000000ab', ROWS))
check(len(paths) == 1 and paths[0].endswith('p01_00000000000000ab.vul'), f'one listing: {paths}')
lst = L.Listing(paths[0])
check(lst.unit == 1 and lst.page == 1 and lst.hash == 0xab, 'unit, page, hash')
p = {q.index: q for q in lst.pairs}
check(p[64].entry and not p[65].entry, 'entry from the notes')
check(p[65].ebit, 'NOP [E] is the E bit')
check(p[66].flags == 'always' and p[67].flags == 'tracked' and p[70].flags == 'tracked', 'MAC column')
check(p[67].raw_lower == 0x81f703bc and p[68].raw_upper == 0x01d4a17d, 'raw words in both spellings')
check(p[68].open and p[69].open and not p[67].open, '≈ in a cell or in the notes')
row73 = next(r for r in open(paths[0], encoding='utf-8') if r.startswith('73 |'))
check('flags=' not in row73, f'no flags on an op without MAC values: {row73}')
words = [(lo[0], up[0]) for lo, up in lst.candidates()]
check(words[2] == (0, 0) and words[6] == (0, 0) and words[8] == (0, 0), 'the empty dest spellings')
check(words[1][1] == I.UPPER_NOP | I.E_BIT, 'E bit on the upper NOP')
check(I.sext(words[5][0], 11) == 100 - 69 - 1 and I.sext(words[9][0], 11) == 5 - 73 - 1,
      'branch targets are pcs')
check(all(w == (I.LOWER_NOP, I.UPPER_NOP) for w in words[10:]), 'a range of rows')

# Given words pin the encoding: an operand order that is not the text's own form is rewritten.
swapped = I.assemble_lower('iand vi14, vi14, vi10', 64)[1]
add = I.assemble_upper('add.xyz vf01, vf02, vf03')[1] | I.E_BIT
WROWS = [f'| 64 | {swapped:08x} 000002ff | NOP | IAND vi14, vi14, vi10 | - | |',
         f'| 65 | 8000033c {add:08x} | ADD.xyz vf01, vf02, vf03 [E] | NOP | always | |',
         '| 66-127 | 8000033c 000002ff | NOP | NOP | - | |']
lst = L.Listing(convert(section('9.2', 1, '00000000000000cd', WROWS, words=True))[0])
words = [(lo[0], up[0]) for lo, up in lst.candidates()]
check(words[0][0] == swapped and words[1][1] == add, 'the listing reads the stored operand orders')

# A content hash reached through a form left open, or the other operand order of a commutative
# op: the listing is written in the forms that give it.
alt = [(I.assemble_lower('isubiu vi14, vi14, 16', 64)[0], I.UPPER_NOP),
       (I.assemble_lower('ior vi01, vi03, vi02', 65)[0], I.UPPER_NOP)]
image = L.image_of(alt + [(I.LOWER_NOP, I.UPPER_NOP)] * 62)
h = f'{L.fnv_hash(image):016x}'
SROWS = ['| 64 | NOP | ≈ IADDI vi14, vi14, -16 | - | |', '| 65 | NOP | IOR vi01, vi02, vi03 | - | |',
         '| 66-127 | NOP | NOP | - | |']
path = convert(section('9.3', 1, h, SROWS))[0]
lst = L.Listing(path)
words, matched, _ = L.resolve(lst)
check(matched and [(lo[0], up[0]) for lo, up in lst.candidates()] == words, 'own forms give the hash')
text = open(path, encoding='utf-8').read()
check('isubiu vi14, vi14, 16' in text and 'ior vi01, vi03, vi02' in text, f'settled forms: {text}')
check('operands in the order the content hash gives' in text.split('\n')[8]
      and 'operands in the order' not in text.split('\n')[7], 'a settled row not left open says so')

# Pairs taken from other sections: a row "as Section N" and a table of the sections to take.
REFROWS = ['| 64-69 | as Section 9.1 | as Section 9.1 | as Section 9.1 | as Section 9.1 | as Section 9.1 |',
           '| 70-127 | 8000033c 000002ff | NOP | NOP | - | |']
BUILD = '''# Section 9.5: VU1 page 1, content 00000000000000ef

| pcs | slots | pairs as in | contents |
|---|---|---|---|
| 64-66 | 0-2 | Section 9.1 | first pairs |
| 67-127 | 3-63 | Section 9.4 | the rest |

For reference:

| pc | upper | lower | MAC | notes |
|---|---|---|---|---|
| 65 | NOP [E] | JR vi01 | - | |

'''
doc = section('9.1', 1, '00000000000000ab', ROWS) + section('9.4', 1, '0000000000000012', REFROWS, words=True) + BUILD
paths = {os.path.basename(x): x for x in convert(doc)}
check(sorted(paths) == ['p01_0000000000000012.vul', 'p01_00000000000000ab.vul', 'p01_00000000000000ef.vul'],
      f'three listings: {sorted(paths)}')
own = {n: [(lo[0], up[0]) for lo, up in L.Listing(x).candidates()] for n, x in paths.items()}
a, b, c = own['p01_00000000000000ab.vul'], own['p01_0000000000000012.vul'], own['p01_00000000000000ef.vul']
check(b[:6] == a[:6] and b[6:] == [(I.LOWER_NOP, I.UPPER_NOP)] * 58, 'rows "as" another section')
check(c[:3] == a[:3] and c[3:] == b[3:], 'a page built from two sections')
check(L.Listing(paths['p01_0000000000000012.vul']).pairs[3].raw_lower == 0x81f703bc,
      'a taken row keeps its raw word')

# What is refused: each case names what is wrong.
BAD = [
    (section('9.1', 1, 'ab' * 8, ROWS[:7] + ['| 73 | MAX.xyz vf16, vf19, vf19 | NOP | always | |'] + ROWS[8:]),
     'MAC flags on an op without them'),
    (section('9.1', 1, 'ab' * 8, ['| 64 | ADD.x vf01, vf02, vf03 | NOP | - | |'] + ROWS[1:]),
     'a MAC-producing op marked -'),
    (section('9.1', 1, 'ab' * 8, ROWS[:-1]), 'pcs missing'),
    (section('9.2', 1, 'cd' * 8, ['| 64 | 8000033d 000002ff | NOP | NOP | - | |'] + WROWS[1:], words=True),
     'a word that does not encode its op'),
    (section('9.2', 1, 'cd' * 8, ['| 64 | 81f703bc 000002ff | NOP | DIV Q, vf00w, vf23w | - | lower raw 0x81f603bc |']
             + WROWS[1:], words=True), 'a raw note word that is not the pair\'s word'),
    (section('9.4', 1, '12' * 8, REFROWS, words=True), 'a row taken from a section that is not there'),
    (section('9.4', 1, '12' * 8, [REFROWS[0].replace('9.1', '9.4')] + REFROWS[1:], words=True),
     'a section that takes rows from itself'),
    (section('9.1', 1, 'ab' * 8, ROWS) + section('9.4', 1, '12' * 8, REFROWS, words=True)
     + BUILD.replace('| 65 | NOP [E] | JR vi01 |', '| 65 | NOP | JR vi01 |'),
     'a pair given for reference that differs from its section'),
    (section('9.6', 2, 'ab' * 8, ['| 128-191 | NOP | NOP | - | |'])
     + section('9.4', 1, '12' * 8, [REFROWS[0].replace('9.1', '9.6')] + REFROWS[1:], words=True),
     'rows taken from another page'),
]
for text, why in BAD:
    try:
        for x in convert(text):
            L.Listing(x).candidates()
        check(False, f'{why} is refused')
    except L.ListingError:
        check(True, why)
print('all checks passed')
