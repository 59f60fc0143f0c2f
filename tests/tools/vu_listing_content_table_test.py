#!/usr/bin/env python3
"""The reader of slot tables under titles "VU1 page N, content HHHHHHHH" (| Slot | Upper | Lower |
Notes |, the full hash in the prose): the canonical listing it writes, the rows it refuses, and
`pin`, which rewrites a listing in the encodings that reproduce its hash.

usage: vu_listing_content_table_test.py TOOLS_DIR
"""
import os
import sys
import tempfile

import gen_test_support

sys.path.insert(0, sys.argv[1])
import vu_isa as I  # noqa: E402
import vu_listing as L  # noqa: E402

passed = 0


def check(cond, what):
    global passed
    gen_test_support.check(cond, what)
    passed += 1


HEAD = '''# Section 9.9: VU1 page 1, content 12345678

The page whose FNV-1a-64 hash is 123456789abcdef0 (another page, 87654321fedcba98, is only named).

| Slot | Upper | Lower | Notes |
|---|---|---|---|
'''
ROWS = [
    '| 0 | MULq.xyzw vf12, vf11, Q | FCOR vi01, 0xfdf7df | loop head; MAC always |',
    '| 1 | ADDw.x vf22, vf00, vf22w | IBNE vi04, vi00, slot 0 | |',
    '| 2 | NOP | B instruction 821 | target page 12, slot 53 |',
    '| 3 | NOP | IBEQ vi10, vi00, 920 | target page 14, slot 24 |',
    '| 4 | NOP | NOP | E bit; end stub |',
    '| 5 | NOP | NOP | delay slot of the E bit |',
    '| 6 | MINIi.xyz vf03, vf00, I | LOI 4095.0 | I bit, 0x457FF000 |',
    '| 7 | ITOF0.yzw vf22, vf08 | DIV Q, vf00w, vf12w | 0x00f6413c; lower word 0x81ec03bc |',
    '| 8 | MAX.xyz vf17, vf25, vf25 | NOP | copy, no flags |',
    '| 9 | ADDx vf00, vf00, vf00x, empty dest mask | no operation | all-zero pair; its MAC flags are 0 |',
    '| 10 | as slot 9 | no operation | as slot 9, but MAC always |',
    '| 11 | NOP | IADDIU vi01, vi00, 0x7fff | entry 0 position |',
]
ROWS += [f'| {s} | NOP | NOP | |' for s in range(12, 64)]

SCRATCH = []


def write(text, name='listing_doc.md'):
    SCRATCH.append(tempfile.TemporaryDirectory())
    path = os.path.join(SCRATCH[-1].name, name)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)
    return path


def convert(rows, head=HEAD):
    md = write(head + '\n'.join(rows) + '\n\nAfter the table.\n')
    return L.from_md(md, os.path.dirname(md))


paths = convert(ROWS)
check(len(paths) == 1 and paths[0].endswith('p01_123456789abcdef0.vul'), f'one listing: {paths}')
lst = L.Listing(paths[0])
check(lst.unit == 1 and lst.page == 1 and lst.hash == 0x123456789abcdef0, 'unit, page, full hash')
p = {q.index - 64: q for q in lst.pairs}
check(p[0].flags == 'always' and p[0].entry, 'MAC always, loop head is an entry')
check(p[1].flags == 'tracked', 'FMAC ops without the mark are tracked')
check(p[4].ebit and not p[5].ebit, 'the E bit, and not the note that names it')
check(p[6].ibit and not p[11].entry, 'the I bit; a list entry is no code entry')
check(p[7].raw_upper == 0x00f6413c and p[7].raw_lower == 0x81ec03bc, 'raw words by what they encode')
row8 = open(paths[0], encoding='utf-8').read().split('\n')[8 + 7]
check(row8.startswith('72 |') and 'flags=' not in row8, f'MAX copies carry no flags: {row8}')
words = [(lo[0], up[0]) for lo, up in lst.candidates()]
check(I.sext(words[1][0], 11) == 64 - 65 - 1, 'slot 0 of the page as a target')
check(I.sext(words[2][0], 11) == 821 - 66 - 1, 'an instruction index as a target')
check(I.sext(words[3][0], 11) == 920 - 67 - 1, 'a bare index as a target')
check(words[4][1] == I.UPPER_NOP | I.E_BIT, 'NOP with the E bit')
check(words[6][0] == 0x457ff000, 'LOI 4095.0')
check(words[9] == (0, 0) and words[10] == (0, 0), 'all-zero pairs, and "as slot N"')
check(p[10].comment.endswith('MAC always'), '"as slot N, but" adds to the notes')

# Rows that are refused: each names what is wrong.
BAD = [
    (6, '| 6 | NOP | LOI 4095.0 | I bit, 0x3f800000 |', 'LOI against the noted word'),
    (6, '| 6 | NOP | LOI 4095.0 | |', 'LOI without the I bit'),
    (7, '| 7 | ITOF0.yzw vf22, vf08 | NOP | 0x00f6413d |', 'a word that encodes neither op'),
    (8, '| 8 | MAX.xyz vf17, vf25, vf25 | NOP | MAC always |', 'flags on an op without them'),
    (9, '| 9 | ADDx vf00, vf00, vf00x | NOP | all-zero pair |', 'an all-zero pair that is not'),
    (9, '| 9 | as slot 10 | NOP | |', 'a repeat of a slot below'),
    (9, '| 9 | NOP | NOP | | extra |', 'a row of five cells'),
    (12, '| 13 | NOP | NOP | |', 'a slot out of order'),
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
try:
    convert(ROWS, HEAD.replace('123456789abcdef0', 'the hash'))
    check(False, 'a title key without its full hash is refused')
except L.ListingError:
    check(True, 'title key without its full hash')

# pin: the listing writes IADD vi01, vi02, vi03 and IAND vi04, vi05, vi06, the image that gives
# the hash has their operands the other way round; pin writes those.
body = ['unit 1', 'page 0', 'title pin', '0 | nop | iadd vi01, vi02, vi03 |',
        '1 | addw.x vf01, vf02, vf03w | iand vi04, vi05, vi06 | flags=tracked  # kept']
body += [f'{i} | nop | nop |' for i in range(2, 64)]
image = [(I.assemble_lower('iadd vi01, vi03, vi02', 0)[0], I.UPPER_NOP),
         (I.assemble_lower('iand vi04, vi06, vi05', 1)[0], I.assemble_upper('addw.x vf01, vf02, vf03w')[0])]
image += [(I.LOWER_NOP, I.UPPER_NOP)] * 62
h = L.fnv_hash(L.image_of(image))
path = write('\n'.join(body[:1] + [f'hash {h:016x}'] + body[1:]) + '\n', 'pin.vul')
check(L.pin(path) == 2, 'two pairs pinned')
again = L.Listing(path)
check([(lo[0], up[0]) for lo, up in again.candidates()] == image, 'the listing writes the hash image')
check(again.pairs[1].flags == 'tracked' and 'kept' in again.pairs[1].comment, 'notes kept')
check(L.pin(path) == 0, 'a pinned listing stays as it is')
unmatched = write('\n'.join(body[:1] + ['hash 0000000000000001'] + body[1:]) + '\n', 'no.vul')
check(L.pin(unmatched) is None, 'a listing whose hash no encoding gives is not pinned')
print(f'{passed} passed, 0 failed')
