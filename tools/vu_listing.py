#!/usr/bin/env python3
"""VU page listings: the canonical listing format, the page image and its content hash, and the
reader of the slot tables as the listing documents write them.

A listing file (vu_pages/<band>/*.vul) holds one page content:

    # free comment lines
    unit 0
    page 7
    hash 0f7825e856bfa2a2
    title VU0 quaternion routines, page 7
    448 | nop | loi 0x40490fdb | entry
    449 | addai.xyz acc, vf00, i | loi 0x40090fdb | flags=tracked
    472 | mulaw.xyzw acc, vf01, vf08w [e] | nop | flags=always entry  # from 439
    480-484 | nop | nop |

Each row is a pair index (or a range of identical rows), the upper instruction (with [e] for the
E bit), the lower instruction (or `loi 0xBITS` for an I-bit pair) and notes: flags=always or
flags=tracked on MAC-producing upper operations (default always), upper=0xWORD / lower=0xWORD for
a raw word that the document gives (it is checked against the instruction and used as is), entry,
open (the document leaves the encoding open) and a trailing # comment. The 64 pairs of the page must
all be there, in order. A header line "unmatched" says that the image built from the listing does
not reproduce the content hash (the check then accepts that; the listing's behaviour is built).

Commands:
    vu_listing.py check FILE...        assemble each listing, search the encodings for its hash
    vu_listing.py check-md DOC.md      the same for every slot table of a document, read directly
    vu_listing.py image FILE OUT       write the 512-byte page image
    vu_listing.py from-md DOC.md DIR   write a listing for every slot table of a document
    vu_listing.py pin FILE...          write each listing in the encodings that give its hash
"""
import os
import re
import struct
import sys

import vu_isa

# A section heading may start with its number ("Section 9.1: "), which is not part of the title.
SECTION_NUMBER = re.compile(r'^\w+ [0-9.]+: ')

FNV_BASIS = 0x14650fb0739d0383
FNV_PRIME = 0x100000001b3
FNV_INVERSE = pow(FNV_PRIME, -1, 1 << 64)
MASK64 = (1 << 64) - 1
UNIT_PAIRS = {0: 512, 1: 2048}
SEARCH_LIMIT = 1 << 22  # combinations per half of the meet-in-the-middle search


class ListingError(ValueError):
    pass


def fnv_hash(data, h=FNV_BASIS):
    for b in data:
        h = ((h ^ b) * FNV_PRIME) & MASK64
    return h


def fnv_unhash(data, h):
    """The state before data, given the state after it."""
    for b in reversed(data):
        h = ((h * FNV_INVERSE) & MASK64) ^ b
    return h


def pair_bytes(lower, upper):
    return lower.to_bytes(4, 'little') + upper.to_bytes(4, 'little')


class Pair:
    def __init__(self, index, upper, lower, notes, line):
        self.index = index
        self.upper_text = upper
        self.lower_text = lower
        self.line = line
        self.flags = 'always'
        self.raw_upper = None
        self.raw_lower = None
        self.entry = False
        self.open = False
        self.comment = ''
        self.ebit = False
        self.ibit = False
        self.parse_notes(notes)
        text = upper.strip()
        if text.lower().endswith('[e]'):
            self.ebit = True
            text = text[:-3].strip()
        self.upper_text = text
        self.ibit = lower.strip().lower().startswith('loi')

    def parse_notes(self, notes):
        if '#' in notes:
            notes, self.comment = notes.split('#', 1)
            self.comment = self.comment.strip()
        for tok in notes.split():
            key, _, value = tok.partition('=')
            if key == 'flags' and value in ('always', 'tracked'):
                self.flags = value
            elif key in ('upper', 'lower') and re.fullmatch(r'0x[0-9a-fA-F]{8}', value):
                setattr(self, 'raw_' + key, int(value, 16))
            elif tok == 'entry':
                self.entry = True
            elif tok == 'open':
                self.open = True
            else:
                raise ListingError(f'line {self.line}: unknown note "{tok}"')

    def candidates(self, wider=False):
        """(lower words, upper words) that may encode this pair, the listing's own form first."""
        where = f'line {self.line} (pair {self.index})'
        try:
            uppers = vu_isa.assemble_upper(self.upper_text, wider)
        except vu_isa.AsmError as e:
            raise ListingError(f'{where}: upper: {e}') from None
        try:
            lowers = vu_isa.assemble_lower(self.lower_text, self.index)
        except vu_isa.AsmError as e:
            raise ListingError(f'{where}: lower: {e}') from None
        bits = (vu_isa.E_BIT if self.ebit else 0) | (vu_isa.I_BIT if self.ibit else 0)
        uppers = [w | bits for w in uppers]
        if self.raw_upper is not None:
            if self.raw_upper & ~(vu_isa.D_BIT | vu_isa.M_BIT | vu_isa.T_BIT) not in uppers:
                raise ListingError(f'{where}: upper word 0x{self.raw_upper:08x} does not encode '
                                   f'"{self.upper_text}"')
            uppers = [self.raw_upper]
        if self.raw_lower is not None:
            if self.raw_lower not in lowers:
                raise ListingError(f'{where}: lower word 0x{self.raw_lower:08x} does not encode '
                                   f'"{self.lower_text}"')
            lowers = [self.raw_lower]
        return lowers, uppers


class Listing:
    def __init__(self, path):
        self.path = path
        self.unit = self.page = self.hash = None
        self.title = ''
        self.unmatched = False  # the listing says its image does not reproduce the hash
        self.pairs = []
        self.read(path)

    @property
    def base(self):
        return self.page * 64

    @property
    def name(self):
        return f'u{self.unit}_p{self.page:02d}_{self.hash:016x}'

    def read(self, path):
        rows = {}
        with open(path, encoding='utf-8') as f:
            for n, raw in enumerate(f, 1):
                line = raw.rstrip('\n')
                s = line.strip()
                if not s or s.startswith('#'):
                    continue
                if s == 'unmatched':
                    self.unmatched = True
                    continue
                m = re.fullmatch(r'(unit|page|hash|title)\s+(.*)', s)
                if m and '|' not in s:
                    key, value = m.groups()
                    try:
                        if key == 'unit':
                            self.unit = int(value)
                        elif key == 'page':
                            self.page = int(value)
                        elif key == 'hash':
                            self.hash = int(value, 16)
                        else:
                            self.title = value
                    except ValueError:
                        raise ListingError(f'{path}:{n}: bad {key} "{value}"') from None
                    continue
                cells = line.split('|')
                if len(cells) != 4:
                    raise ListingError(f'{path}:{n}: a row has four cells: index | upper | lower | notes')
                m = re.fullmatch(r'\s*(\d+)(?:\s*-\s*(\d+))?\s*', cells[0])
                if not m:
                    raise ListingError(f'{path}:{n}: bad index "{cells[0].strip()}"')
                first = int(m.group(1))
                last = int(m.group(2) or first)
                for i in range(first, last + 1):
                    if i in rows:
                        raise ListingError(f'{path}:{n}: pair {i} listed twice')
                    try:
                        rows[i] = Pair(i, cells[1], cells[2], cells[3], n)
                    except ListingError as e:
                        raise ListingError(f'{path}:{e}') from None
        if self.unit not in UNIT_PAIRS:
            raise ListingError(f'{path}: unit must be 0 or 1')
        if self.page is None or not 0 <= self.page < UNIT_PAIRS[self.unit] // 64:
            raise ListingError(f'{path}: page out of range for unit {self.unit}')
        if self.hash is None:
            raise ListingError(f'{path}: no hash')
        want = list(range(self.base, self.base + 64))
        if sorted(rows) != want:
            missing = sorted(set(want) - set(rows))
            extra = sorted(set(rows) - set(want))
            raise ListingError(f'{path}: pairs missing {missing[:8]} or outside the page {extra[:8]}')
        self.pairs = [rows[i] for i in want]

    def candidates(self, wider=False):
        try:
            return [p.candidates(wider) for p in self.pairs]
        except ListingError as e:
            raise ListingError(f'{self.path}: {e}') from None


def search(cands, target, offsets=None):
    """The words (list of (lower, upper)) whose image hashes to target, or None. Meet in the
    middle: FNV-1a runs backwards as well as forwards. Searches of the same page may share
    `offsets` (a dict), the steps search_level works out for the pairs they have in common."""
    if offsets is None:
        offsets = {}
    choices = [[(l, u) for u in up for l in lo] for lo, up in cands]
    n = len(choices)
    # Split where the two halves have about the same number of combinations.
    counts = [len(c) for c in choices]
    total = 1
    for c in counts:
        total *= c
    mid, left = 0, 1
    while mid < n and left * counts[mid] <= max(1, int(total ** 0.5)):
        left *= counts[mid]
        mid += 1
    right = total // left
    if left > SEARCH_LIMIT or right > SEARCH_LIMIT:
        return None
    forward = [{FNV_BASIS: None}]
    for i in range(mid):
        forward.append(search_level(forward[-1], choices[i], fnv_hash, offsets))
    backward = [{target: None}]
    for i in range(n - 1, mid - 1, -1):
        backward.append(search_level(backward[-1], choices[i], fnv_unhash, offsets))
    ends = forward[-1]
    for h in backward[-1]:
        if h in ends:
            return trace(forward, h)[::-1] + trace(backward, h)
    return None


STEP_FACTOR = {fnv_hash: FNV_PRIME ** 8 & MASK64, fnv_unhash: FNV_INVERSE ** 8 & MASK64}


def search_level(states, pairs, run, offsets):
    """The states one pair further on (run: fnv_hash forwards, fnv_unhash backwards), each
    mapped to (the state it came from, the pair taken), in the order first reached; the first
    way to a state is the one kept.

    Either way, a pair's eight bytes take h to h * factor + k (mod 2**64), where k depends only
    on the bytes and the low byte of h (an XOR with a byte moves h by less than 256, and the low
    byte of a product depends only on the low bytes of its factors): k is worked out once for
    each low byte met, by running the bytes from that low byte alone, and kept in offsets."""
    factor = STEP_FACTOR[run]
    images = [pair_bytes(*c) for c in pairs]
    by_low = offsets.setdefault((run, tuple(images)), {})
    for low in {h & 0xff for h in states} - by_low.keys():
        by_low[low] = [(run(b, low) - low * factor) & MASK64 for b in images]
    if len(pairs) == 1:
        # One way on: distinct states stay distinct (each step can be undone).
        c = pairs[0]
        return {(h * factor + by_low[h & 0xff][0]) & MASK64: (h, c) for h in states}
    out = {}
    for h in states:
        base = h * factor
        for c, k in zip(pairs, by_low[h & 0xff]):
            out.setdefault((base + k) & MASK64, (h, c))
    return out


def trace(levels, h):
    """The pairs taken to reach h at the last level, last first."""
    path = []
    for level in reversed(levels[1:]):
        h, c = level[h]
        path.append(c)
    return path


def resolve(listing):
    """(words, matched, how): the words of the page image. The candidate encodings are searched
    for the listing's hash, then with the single-field forms added (vu_isa.single_field_forms),
    then the first with the D bit (which listings do not show) on one upper word. When nothing
    gives the hash, the listing's own forms are used and matched is False. Worked out once for
    each Listing (the generator's page source asks again for the one its caller resolved)."""
    if getattr(listing, 'resolution', None) is None:
        listing.resolution = resolve_words(listing)
    return listing.resolution


def resolve_words(listing):
    cands = listing.candidates()
    own = [(lo[0], up[0]) for lo, up in cands]
    if fnv_hash(image_of(own)) == listing.hash:
        return own, True, ''  # the common case; the search can take seconds on some pages
    offsets = {}
    words = search(cands, listing.hash, offsets)
    if words:
        return words, True, ''
    words = search(listing.candidates(wider=True), listing.hash, offsets)
    if words:
        return words, True, 'single-field forms'
    for i, (lo, up) in enumerate(cands):
        if any(u & vu_isa.D_BIT for u in up):
            continue
        with_d = cands[:i] + [(lo, [u | vu_isa.D_BIT for u in up])] + cands[i + 1:]
        words = search(with_d, listing.hash, offsets)
        if words:
            return words, True, f'the D bit on pair {listing.pairs[i].index}'
    return [(lo[0], up[0]) for lo, up in cands], False, ''


def image_of(words):
    return b''.join(pair_bytes(lo, up) for lo, up in words)


def report(listing, words, matched, how=''):
    own = [(lo[0], up[0]) for lo, up in listing.candidates()]
    lines = []
    for p, w, o in zip(listing.pairs, words, own):
        if w != o:
            lines.append(f'    pair {p.index}: lower 0x{w[0]:08x} upper 0x{w[1]:08x} '
                         f'(listing form 0x{o[0]:08x} 0x{o[1]:08x})')
    got = fnv_hash(image_of(words))
    head = (f'{listing.path}: unit {listing.unit} page {listing.page} hash {listing.hash:016x}: '
            + ('reproduced' + (f' (with {how})' if how else '') if matched
               else f'NOT reproduced (image hashes to {got:016x})'))
    return '\n'.join([head] + (lines if matched else []))


# ---------------------------------------------------------------- reading the documents' slot tables

def md_instruction(text):
    """A section's upper or lower cell in the canonical syntax."""
    text = text.strip()
    text = re.sub(r'\s*\(\s*-?[0-9.e+-]+\s*\)\s*$', '', text)  # loi 0x... (value)
    return text


def md_notes(text, single=True):
    """Canonical notes from a section's notes cell."""
    toks, comment = [], []
    for note in [p.strip() for p in text.split(';') if p.strip()]:
        m = re.match(r'flags: (always|tracked)\b', note)
        if m:
            toks.append('flags=' + m.group(1))
            rest = note[m.end():].strip(' :')
            if rest:
                comment.append(rest)
            continue
        m = re.match(r'via vu_(upper|lower)_exec (0x[0-9a-f]{8})\b', note)
        if m:
            toks.append(f'{m.group(1)}={m.group(2)}')
            rest = note[m.end():].strip()
            if rest:
                comment.append(rest)
            continue
        if note.startswith('entry') and single:
            toks.append('entry')
            rest = note[5:].strip()
            if rest:
                comment.append(rest)
            continue
        m = re.match(r'(\d+): entry$', note)
        if m:
            comment.append(note)  # an entry inside a folded range of nop pairs
            continue
        comment.append(note)
    out = ' '.join(toks)
    if comment:
        out += ('  ' if out else '') + '# ' + '; '.join(comment)
    return out


def f32_word(text):
    """The bits of a decimal float as single precision."""
    return int.from_bytes(struct.pack('<f', float(text)), 'little')


def slot_instruction(text, index, note, where):
    """An upper or lower cell of a slot table (| slot | address | upper | lower | note |) in the
    canonical syntax: LOI with its float and (or) bits, branch targets with their byte address,
    FCSET with a register operand."""
    text = text.strip()
    m = re.fullmatch(r'LOI\s+(-?[0-9.e+-]+)(?:\s*\((0x[0-9a-fA-F]{8})\))?', text)
    if m:
        bits = f32_word(m.group(1))
        given = m.group(2) or next(iter(re.findall(r'lower word (0x[0-9a-fA-F]{8})', note)), None)
        if given is not None and int(given, 16) != bits:
            raise ListingError(f'{where}: LOI {m.group(1)} is not {given}')
        return f'loi 0x{bits:08x}'
    m = re.fullmatch(r'(.*?,?\s*)(\d+)\s*\((0x[0-9a-fA-F]+)\)', text)
    if m:
        if int(m.group(3), 16) != int(m.group(2)) * 8:
            raise ListingError(f'{where}: target {m.group(2)} is not at byte address {m.group(3)}')
        text = m.group(1) + m.group(2)
    return re.sub(r'^(FCSET)\s+vi\d+\s*,\s*', r'\1 ', text, flags=re.I)


MAC_ALWAYS = re.compile(r'MAC flags (?:always|computed even|needed)')


def slot_table_listing(section, title, page, key):
    """The canonical lines of a section whose title ends in "(page N, image HHHHHHHH)" and whose
    listing is a | slot | address | upper | lower | note | table: slot numbers within the page,
    the address as an index and (or) byte address, upper-case mnemonics, the E and I bits named
    in the note, the full content hash and the raw words of vu_lower_exec in the prose."""
    where = title.split(':')[0]
    hashes = set(re.findall(rf'\b(?:0x)?({key}[0-9a-f]{{8}})\b', section))
    if len(hashes) != 1:
        raise ListingError(f'{where}: the content hash of image {key} is not named once: {hashes}')
    h = hashes.pop()
    raw_lower = {int(i): int(w, 16) for w, i in
                 re.findall(r'raw word (0x[0-9a-f]{8}) and the index (\d+)', section)}
    lines = section.split('\n')
    start = next((i for i, l in enumerate(lines)
                  if re.match(r'\|\s*slot\s*\|\s*address\s*\|\s*upper\s*\|\s*lower\s*\|\s*note\s*\|', l)),
                 None)
    if start is None:
        raise ListingError(f'{where}: no slot table')
    name = re.sub(r'\s*\(page \d+, image [0-9a-f]{8}\)\s*$', '', re.sub(SECTION_NUMBER, '', title))
    out = [f'# {name}', '# converted from its slot table by vu_listing.py from-md', 'unit 1', f'page {page}',
           f'hash {h}', f'title {name}', '']
    slots = []
    for l in lines[start + 2:]:
        if not l.startswith('|'):
            break
        cells = [c.strip() for c in l.strip().strip('|').split('|')]
        if len(cells) < 5:
            raise ListingError(f'{where}: bad row {l}')
        slot_text, address, upper, lower = cells[:4]
        note = ' | '.join(cells[4:])
        slot = int(slot_text)
        index = page * 64 + slot
        m = re.fullmatch(r'(?:(\d+)\s*)?\(?(0x[0-9a-fA-F]+)\)?', address)
        if not m or int(m.group(2), 16) != index * 8 or (m.group(1) and int(m.group(1)) != index):
            raise ListingError(f'{where}: slot {slot} is not at "{address}"')
        at = f'{where} slot {slot}'
        clauses = [c.strip() for c in re.split(r'[;:]', note)]
        if re.fullmatch(r'(?i)nop \[e\]', upper):
            upper = 'nop [e]'
        elif clauses[0] == 'E bit':
            upper += ' [e]'
        lower = slot_instruction(lower, index, note, at)
        if ('I bit' in clauses) != lower.startswith('loi'):
            raise ListingError(f'{at}: the I bit and LOI do not go together')
        toks = []
        try:
            word = vu_isa.assemble_upper(re.sub(r'(?i)\s*\[e\]$', '', upper))[0]
        except vu_isa.AsmError as e:
            raise ListingError(f'{at}: upper: {e}') from None
        u = vu_isa.decode_upper(word)
        if u['kind'] == 'fmac' and u['op'] not in (vu_isa.OP_MAX, vu_isa.OP_MINI):
            toks.append('flags=always' if MAC_ALWAYS.search(note) else 'flags=tracked')
        if index in raw_lower:
            toks.append(f'lower=0x{raw_lower.pop(index):08x}')
        if re.search(r'\b(?:entry|branch target|loop head|reached by|return point)\b', note):
            toks.append('entry')
        notes = (' '.join(toks) + (f'  # {note}' if note else '')).strip()
        slots.append(slot)
        out.append(f'{index} | {upper.lower()} | {lower.lower()} | {notes}'.rstrip())
    if slots != list(range(64)):
        raise ListingError(f'{where}: the table does not hold slots 0 to 63 in order')
    if raw_lower:
        raise ListingError(f'{where}: raw words for pairs outside the page: {raw_lower}')
    return out, h


def from_md(md_path, out_dir):
    """Writes a listing for every slot table of the sections in md_path whose title names a
    content hash: | Index | Upper | Lower | Notes | tables under titles ending in "(hash)", and
    | slot | address | upper | lower | note | tables under titles ending in
    "(page N, image HHHHHHHH)". Returns the paths written."""
    text = open(md_path, encoding='utf-8').read()
    written = []
    for section in re.split(r'^# ', text, flags=re.M)[1:]:
        title = section.split('\n', 1)[0].strip()
        m = re.search(r'\(page (\d+), image ([0-9a-f]{8})\)\s*$', title)
        if m:
            page = int(m.group(1))
            out, h = slot_table_listing(section, title, page, m.group(2))
            path = os.path.join(out_dir, f'p{page:02d}_{h}.vul')
            with open(path, 'w', encoding='utf-8') as f:
                f.write('\n'.join(out) + '\n')
            written.append(path)
            continue
        m = re.search(r'\(([0-9a-f]{16})\)\s*$', title)
        if not m:
            continue
        h = m.group(1)
        unit = 0 if 'VU0' in title else 1
        lines = section.split('\n')
        try:
            start = next(i for i, l in enumerate(lines)
                         if re.match(r'\|\s*Index\s*\|\s*Upper\s*\|\s*Lower\s*\|\s*Notes\s*\|', l))
        except StopIteration:
            continue
        rows = []
        for l in lines[start + 2:]:
            if not l.startswith('|'):
                break
            cells = [c.strip() for c in l.strip().strip('|').split('|')]
            if len(cells) != 4:
                raise ListingError(f'{md_path}: {title}: bad row {l}')
            rows.append(cells)
        first = int(re.match(r'\d+', rows[0][0]).group(0))
        page = first // 64
        name = re.sub(r'\s*\([0-9a-f]{16}\)\s*$', '', re.sub(SECTION_NUMBER, '', title))
        out = [f'# {name}', f'unit {unit}', f'page {page}', f'hash {h}', f'title {name}', '']
        for idx, up, lo, notes in rows:
            out.append(f'{idx} | {md_instruction(up)} | {md_instruction(lo)} | {md_notes(notes, "-" not in idx)}'.rstrip())
        path = os.path.join(out_dir, f'p{page:02d}_{h}.vul')
        with open(path, 'w', encoding='utf-8') as f:
            f.write('\n'.join(out) + '\n')
        written.append(path)
    return (written + pc_table_listings(md_path, out_dir) + content_table_listings(md_path, out_dir)
            + mac_table_listings(md_path, out_dir))


# ---------------------------------------------------------------- slot tables keyed by pc
# Sections titled "VU1 page N content HASH, title" list their page as a
# | slot | pc | upper | lower | notes | table: upper-case mnemonics, branch targets as "pc N",
# I-bit pairs as "I = 1.0 (0x3f800000)" or "LOI 1.0" (with "lower word 0x.." in the notes), the
# E bit as the note "E bit", raw words as "upper through `vu_upper_exec` (word 0x..)" or
# "... `vu_lower_exec` 0x..", and MAC flags produced under the run loop's switch unless the note
# reads "MAC flags always".

PC_TABLE_TITLE = re.compile(r'^(?:\w+ [0-9.]+: )?(VU[01]) page (\d+) content ([0-9a-f]{16}), (.*)$')
PC_TABLE_HEAD = re.compile(r'\|\s*slot\s*\|\s*pc\s*\|\s*upper\s*\|\s*lower\s*\|\s*notes\s*\|')
# Lower ops that the generated page functions always hand to vu_lower_exec.
PC_TABLE_LOWER_EXEC = {'div', 'sqrt', 'rsqrt', 'waitp', 'mfp', 'rnext', 'rget', 'rinit', 'rxor',
                       'esadd', 'ersadd', 'eleng', 'erleng', 'eatanxy', 'eatanxz', 'esum',
                       'esqrt', 'ersqrt', 'ercpr', 'esin', 'eatan', 'eexp'}
PC_TABLE_ENTRY = re.compile(r'\b(?:entry|branch target|loop (?:head|start|target)|continues page|'
                            r'start of|epilogue|one-vertex path|transform start|continues$)')


def pc_table_f32(text):
    return int.from_bytes(struct.pack('<f', float(text)), 'little')


def pc_table_instruction(text, note, where):
    """An upper or lower cell of a pc-keyed slot table in the canonical syntax."""
    text = re.sub(r'\s*\(dest empty\)\s*$', '', text.strip())
    m = re.fullmatch(r'(?:I\s*=|LOI)\s*(-?[0-9.]+(?:e[+-]?\d+)?)\s*'
                     r'(?:\((0x[0-9a-fA-F]{8})\))?', text)
    if m:
        bits = pc_table_f32(m.group(1))
        given = [int(w, 16) for w in ([m.group(2)] if m.group(2) else [])
                 + re.findall(r'lower word (0x[0-9a-fA-F]{8})', note)]
        if any(g != bits for g in given):
            raise ListingError(f'{where}: I = {m.group(1)} is not {[hex(g) for g in given]}')
        return f'loi 0x{bits:08x}'
    return re.sub(r'\bpc\s+(\d+)', r'\1', text)


def pc_table_notes(note, upper, lower, where):
    """(canonical upper with its E bit, notes) of one row."""
    clauses = [c.strip() for c in note.split(';') if c.strip()]
    toks = []
    if 'E bit' in clauses:
        upper += ' [e]'
    if ('I bit' in [c.split(',')[0] for c in clauses]) != lower.startswith('loi'):
        raise ListingError(f'{where}: the I bit and the lower cell do not agree')
    produces_mac = re.match(r'(?i)(?:(?:add|sub|mul|madd|msub)a?[xyzwqi]?|opmula|opmsub)(?:\.|\s)',
                            upper) is not None
    always = 'MAC flags always' in note
    if always and not produces_mac:
        raise ListingError(f'{where}: "MAC flags always" on an upper op without MAC flags')
    if produces_mac:
        toks.append('flags=always' if always else 'flags=tracked')
    for unit in ('upper', 'lower'):
        m = re.search(rf'{unit} through `vu_{unit}_exec`(?:\s*\(word\s*|\s+)?'
                      r'(0x[0-9a-fA-F]{8})?', note)
        if not m:
            continue
        if m.group(1):
            toks.append(f'{unit}=0x{int(m.group(1), 16):08x}')
            continue
        # No word given: the generator must route the op through the routine by itself.
        try:
            if unit == 'upper':
                word = vu_isa.assemble_upper(upper.replace(' [e]', ''))[0]
                routed = vu_isa.decode_upper(word)['kind'] == 'exec'
            else:
                routed = vu_isa.split_mnemonic(lower)[0] in PC_TABLE_LOWER_EXEC
        except vu_isa.AsmError as e:
            raise ListingError(f'{where}: {unit}: {e}') from None
        if not routed:
            raise ListingError(f'{where}: {unit} through vu_{unit}_exec needs its word')
    if PC_TABLE_ENTRY.search(note):
        toks.append('entry')
    return upper, (' '.join(toks) + (f'  # {note}' if note else '')).strip()


def pc_table_listing(section):
    """(page, hash, listing lines) of a section with a pc-keyed slot table, or None."""
    title = section.split('\n', 1)[0].strip()
    m = PC_TABLE_TITLE.match(title)
    if not m:
        return None
    unit, page, h, name = int(m.group(1)[2]), int(m.group(2)), m.group(3), m.group(4)
    where = title.split(':')[0]
    lines = section.split('\n')
    start = next((i for i, l in enumerate(lines) if PC_TABLE_HEAD.match(l)), None)
    if start is None:
        raise ListingError(f'{where}: no slot table')
    out = [f'# {name}', '# converted from its slot table by vu_listing.py from-md', f'unit {unit}',
           f'page {page}', f'hash {h}', f'title {name}', '']
    covered = []
    for l in lines[start + 2:]:
        if not l.startswith('|'):
            break
        cells = [c.strip() for c in l.strip().strip('|').split('|')]
        if len(cells) != 5:
            raise ListingError(f'{where}: bad row {l}')
        slot, pc, upper, lower, note = cells
        ms = re.fullmatch(r'(\d+)(?:-(\d+))?', slot)
        mp = re.fullmatch(r'(\d+)(?:-(\d+))?', pc)
        if not ms or not mp:
            raise ListingError(f'{where}: bad slot or pc in {l}')
        slots = range(int(ms.group(1)), int(ms.group(2) or ms.group(1)) + 1)
        pcs = range(int(mp.group(1)), int(mp.group(2) or mp.group(1)) + 1)
        if [page * 64 + s for s in slots] != list(pcs):
            raise ListingError(f'{where}: slot {slot} is not at pc {pc}')
        at = f'{where} pc {pc}'
        lower = pc_table_instruction(lower, note, at)
        upper = pc_table_instruction(upper, note, at)
        upper, notes = pc_table_notes(note, upper, lower, at)
        covered += list(slots)
        out.append(f'{pc} | {upper.lower()} | {lower.lower()} | {notes}'.rstrip())
    if covered != list(range(64)):
        raise ListingError(f'{where}: the table does not hold slots 0 to 63 in order')
    return page, h, out


def pc_table_listings(md_path, out_dir):
    """Writes a listing for every pc-keyed slot table of the sections in md_path."""
    return section_listings(md_path, out_dir, pc_table_listing)


def section_listings(md_path, out_dir, read):
    """Writes a listing for every section of md_path that read turns into (page, hash, lines)."""
    text = open(md_path, encoding='utf-8').read()
    written = []
    for section in re.split(r'^# ', text, flags=re.M)[1:]:
        got = read(section)
        if got is None:
            continue
        page, h, out = got
        path = os.path.join(out_dir, f'p{page:02d}_{h}.vul')
        with open(path, 'w', encoding='utf-8') as f:
            f.write('\n'.join(out) + '\n')
        written.append(path)
    return written

# ---------------------------------------------------------------- slot tables under "page N, content H"
# Sections titled "VU1 page N, content HHHHHHHH" (the first eight digits of the hash; the full hash
# is named in the prose) list their page as a | Slot | Upper | Lower | Notes | table: upper-case
# mnemonics; branch targets as "slot N" within the page, or "instruction N" (or a bare index)
# elsewhere; I-bit pairs as "LOI 4095.0" with "I bit, 0x457FF000" in the notes; the E bit as a
# note that begins "E bit"; raw words of the generic executors as bare 0x........ words in the
# notes (told apart by the instruction they encode); all-zero pairs as "ADDx vf00, vf00, vf00x"
# (with an empty dest mask) over "LQ vf00, 0(vi00)" or "no operation"; a cell "as slot N" repeats
# that cell of slot N ("as slot N, but MAC always" adds to its notes); MAC flags produced only while tracking is on unless the note reads "MAC always".

CONTENT_TABLE_TITLE = re.compile(r'^(?:\w+ [0-9.]+: )?VU([01]) page (\d+), content ([0-9a-f]{8})\s*$')
CONTENT_TABLE_HEAD = re.compile(r'\|\s*Slot\s*\|\s*Upper\s*\|\s*Lower\s*\|\s*Notes\s*\|')
CONTENT_TABLE_ENTRY = re.compile(r'(?i)\b(?:entry(?! \d+ position)|entered|loop head|target of|'
                                 r'branch target|fall-through from|continuation|return point|start of)\b')
ZERO_PAIR_NOTE = 'all-zero pair'


def content_table_cells(rows, where):
    """{slot: [upper, lower, notes]} of a table's rows, "as slot N" cells filled in."""
    cells = {}
    for l in rows:
        c = [x.strip() for x in l.strip().strip('|').split('|')]
        if len(c) != 4 or not re.fullmatch(r'\d+', c[0]):
            raise ListingError(f'{where}: bad row {l}')
        slot = int(c[0])
        if slot in cells:
            raise ListingError(f'{where}: slot {slot} listed twice')
        for k in range(1, 4):
            m = re.fullmatch(r'as slot (\d+)(?:, but (.*))?', c[k])
            if m:
                if int(m.group(1)) not in cells:
                    raise ListingError(f'{where}: slot {slot} repeats slot {m.group(1)}, not above it')
                c[k] = cells[int(m.group(1))][k - 1] + (f'; {m.group(2)}' if m.group(2) else '')
        cells[slot] = c[1:]
    if sorted(cells) != list(range(64)) or list(cells) != list(range(64)):
        raise ListingError(f'{where}: the table does not hold slots 0 to 63 in order')
    return cells


def content_table_row(page, slot, upper, lower, note, where):
    """The canonical line of one row."""
    index = page * 64 + slot
    clauses = [c.strip() for c in note.split(';') if c.strip()]
    zero = ZERO_PAIR_NOTE in note
    upper = re.sub(r',\s*empty dest mask$', '', upper.strip())
    if zero:
        if not re.fullmatch(r'(?i)ADDx vf00, vf00, vf00x', upper) or \
                not re.fullmatch(r'(?i)LQ vf00, 0\(vi00\)|no operation', lower):
            raise ListingError(f'{where}: an all-zero pair is ADDx vf00, vf00, vf00x over LQ')
        lower = 'LQ vf00, 0(vi00)'
    elif lower.lower() == 'no operation':
        lower = 'NOP'
    if any(re.match(r'E bit\b', c) for c in clauses):
        upper += ' [e]'
    ibit = [c for c in clauses if re.match(r'I bit\b', c)]
    m = re.fullmatch(r'LOI\s+(-?[0-9.]+(?:e[+-]?\d+)?)', lower)
    if bool(m) != bool(ibit):
        raise ListingError(f'{where}: the I bit and LOI do not go together')
    words = re.findall(r'\b0x[0-9a-fA-F]{8}\b', note)
    if m:
        bits = f32_word(m.group(1))
        given = re.findall(r'0x[0-9a-fA-F]{8}', ibit[0])
        if [int(w, 16) for w in given] != [bits]:
            raise ListingError(f'{where}: LOI {m.group(1)} is not {given}')
        lower = f'loi 0x{bits:08x}'
        words = [w for w in words if int(w, 16) != bits]
    lower = re.sub(r'\bslot (\d+)$', lambda t: str(page * 64 + int(t.group(1))), lower)
    lower = re.sub(r'\binstruction (\d+)$', r'\1', lower).lower()
    upper = upper.lower()
    try:
        uppers = vu_isa.assemble_upper(upper.replace(' [e]', ''))
        lowers = [] if m else vu_isa.assemble_lower(lower, index)
    except vu_isa.AsmError as e:
        raise ListingError(f'{where}: {e}') from None
    toks = []
    u = vu_isa.decode_upper(uppers[0])
    always = 'MAC always' in note
    if u['kind'] == 'fmac' and u['op'] not in (vu_isa.OP_MAX, vu_isa.OP_MINI):
        toks.append('flags=always' if always else 'flags=tracked')
    elif always and not zero and u['kind'] != 'exec':
        raise ListingError(f'{where}: "MAC always" on an upper op without MAC flags')
    for w in words:
        word = int(w, 16)
        if word & ~(vu_isa.D_BIT | vu_isa.M_BIT | vu_isa.T_BIT | vu_isa.E_BIT) in uppers:
            toks.append(f'upper=0x{word:08x}')
        elif word in lowers:
            toks.append(f'lower=0x{word:08x}')
        else:
            raise ListingError(f'{where}: {w} encodes neither "{upper}" nor "{lower}"')
    if CONTENT_TABLE_ENTRY.search(note):
        toks.append('entry')
    notes = (' '.join(toks) + (f'  # {note}' if note else '')).strip()
    return f'{index} | {upper} | {lower} | {notes}'.rstrip()


def content_table_listing(section):
    """(page, hash, listing lines) of a section with a slot table under "page N, content H", or
    None."""
    title = section.split('\n', 1)[0].strip()
    m = CONTENT_TABLE_TITLE.match(title)
    if not m:
        return None
    unit, page, key = int(m.group(1)), int(m.group(2)), m.group(3)
    where = title.split(':')[0]
    lines = section.split('\n')
    start = next((i for i, l in enumerate(lines) if CONTENT_TABLE_HEAD.match(l)), None)
    if start is None:
        return None
    hashes = set(re.findall(rf'\b({key}[0-9a-f]{{8}})\b', section))
    if len(hashes) != 1:
        raise ListingError(f'{where}: the full hash of content {key} is not named once: {hashes}')
    h = hashes.pop()
    rows = []
    for l in lines[start + 2:]:
        if not l.startswith('|'):
            break
        rows.append(l)
    cells = content_table_cells(rows, where)
    name = re.sub(SECTION_NUMBER, '', title)
    out = [f'# {name}', '# converted from its slot table by vu_listing.py from-md', f'unit {unit}',
           f'page {page}', f'hash {h}', f'title {name}', '']
    for slot in range(64):
        out.append(content_table_row(page, slot, *cells[slot], f'{where} slot {slot}'))
    return page, h, out


def content_table_listings(md_path, out_dir):
    """Writes a listing for every slot table under a "page N, content H" title in md_path."""
    return section_listings(md_path, out_dir, content_table_listing)


def pin(path):
    """Rewrites a listing whose image reproduces its content hash only with other encodings than
    the ones it writes (operands the other way round, another immediate form) so that it writes
    those, and the build finds its image without a search. Returns the pairs rewritten, or None
    when the listing cannot be pinned (it is then left as it was)."""
    listing = Listing(path)
    words, matched, _ = resolve(listing)
    if not matched:
        return None
    own = [(lo[0], up[0]) for lo, up in listing.candidates()]
    with open(path, encoding='utf-8') as f:
        original = f.read()
    lines = original.split('\n')
    pinned = 0
    for p, (lo, up), (own_lo, own_up) in zip(listing.pairs, words, own):
        if (lo, up) == (own_lo, own_up):
            continue
        upper = vu_isa.upper_text(up) if up != own_up else None
        lower = vu_isa.lower_text(lo, p.index) if lo != own_lo else None
        cells = lines[p.line - 1].split('|')
        if (upper or '').startswith('upper 0x') or (lo != own_lo and lower is None) or \
                not re.fullmatch(r'\s*\d+\s*', cells[0]):
            return None
        was = []
        if upper:
            was.append(cells[1].strip())
            cells[1] = f' {upper} '
        if lower:
            was.append(cells[2].strip())
            cells[2] = f' {lower} '
        note = cells[3].rstrip()
        cells[3] = note + ('; ' if '#' in note else '  # ') + 'the table writes ' + ' | '.join(was)
        lines[p.line - 1] = '|'.join(cells)
        pinned += 1
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines))
    again = Listing(path)
    if fnv_hash(image_of([(lo[0], up[0]) for lo, up in again.candidates()])) != listing.hash:
        with open(path, 'w', encoding='utf-8') as f:
            f.write(original)
        return None
    return pinned


# ---------------------------------------------------------------- slot tables with a MAC column
# Sections titled "VU1 page N, content HASH" list their page as a | pc | upper | lower | MAC |
# notes | table, or with a | words (lower upper) | column after the pc that gives both words of
# each pair in hexadecimal. Upper-case mnemonics; "NOP [E]" for the E bit; "(empty dest)",
# ", empty dest mask" or "with empty dest mask" after an op whose dest mask is empty; a pc range
# for identical rows; the MAC column "always", "optional" (computed only while MAC flags are
# needed) or "-" (the op produces none); the raw words handed to vu_upper_exec or vu_lower_exec in
# the notes ("upper word 0x.. to `vu_upper_exec`", "lower raw 0x.."); "≈" in a cell or in the
# notes where the stored encoding is left open. A row whose cells read "as <section> N.N" takes
# the pairs of that section at its pcs, and a | pcs | slots | pairs as in | contents | table
# builds the page from the sections it names (a table of the same pairs beside it, given for
# reference, must agree with them). Where the words are not given, the encodings left open
# (and the operand order of commutative ops) are written in the forms that give the content hash.

MAC_TABLE_TITLE = re.compile(r'^(?:\w+ ([0-9.]+): )?(VU[01]) page (\d+), content ([0-9a-f]{16})\s*$')
MAC_TABLE_HEAD = re.compile(r'\|\s*pc\s*\|(\s*words \(lower upper\)\s*\|)?\s*upper\s*\|'
                            r'\s*lower\s*\|\s*MAC\s*\|\s*notes?\s*\|')
MAC_TABLE_REFS = re.compile(r'\|\s*pcs\s*\|\s*slots\s*\|\s*pairs as in\s*\|')
MAC_TABLE_REF = re.compile(r'^(?:as\s+)?\w+ ([0-9]+\.[0-9]+)$')
MAC_TABLE_EMPTY_DEST = re.compile(r'\s*(?:\(empty dest\)|,?\s*(?:with )?(?:an )?empty dest mask)\s*$')
MAC_TABLE_ENTRY = re.compile(r'\b(?:entry|loop head|target of|epilogue start|continues from)\b')
MAC_PRODUCER = re.compile(r'(?:(?:add|sub|mul|madd|msub)a?[xyzwqi]?|opmula|opmsub)(?:\.|\s)')


def mac_table_range(text, where):
    m = re.fullmatch(r'\s*(\d+)(?:\s*-\s*(\d+))?\s*', text)
    if not m:
        raise ListingError(f'{where}: bad pc "{text.strip()}"')
    return range(int(m.group(1)), int(m.group(2) or m.group(1)) + 1)


def mac_table_cell(text):
    """(canonical instruction, open) of an upper or lower cell."""
    text = text.strip()
    left_open = text.startswith('≈')
    text = MAC_TABLE_EMPTY_DEST.sub('', text.lstrip('≈').strip())
    return re.sub(r'(?i)\s*\[e\]$', ' [e]', text).lower(), left_open


def lower_text(word, pc):
    """The listing form of a lower word among the forms that assemble_lower offers for one effect
    (integer arithmetic and the compare branches), or None."""
    d = vu_isa.decode_lower(word)
    name = d['name']
    if name in vu_isa.L_FN:
        last = d['imm5'] if name == 'iaddi' else f'vi{d["it"]:02d}'
        first = d['it'] if name == 'iaddi' else d['id']
        return f'{name} vi{first:02d}, vi{d["is"]:02d}, {last}'
    if name in ('iaddiu', 'isubiu'):
        return f'{name} vi{d["it"]:02d}, vi{d["is"]:02d}, {((word >> 10) & 0x7800) | (word & 0x7ff)}'
    if name in ('ibeq', 'ibne'):
        return f'{name} vi{d["it"]:02d}, vi{d["is"]:02d}, {(pc + 1 + d["imm11"]) & 0x7ff}'
    return None


def mac_table_upper_words(text):
    """Candidate words of an upper cell, its E bit included."""
    ebit = vu_isa.E_BIT if text.endswith(' [e]') else 0
    return [w | ebit for w in vu_isa.assemble_upper(text[:-4] if ebit else text)]


def mac_table_text(word, upper, pc):
    """The listing form whose first encoding is word, or None."""
    if upper:
        text = vu_isa.upper_text(word & ~vu_isa.E_BIT)
        if text.startswith('upper'):
            return None
        text += ' [e]' if word & vu_isa.E_BIT else ''
        return text if mac_table_upper_words(text)[0] == word else None
    text = lower_text(word, pc)
    return text if text and vu_isa.assemble_lower(text, pc)[0] == word else None


def mac_table_word_text(upper, lower, words, pc, where):
    """(upper, lower) written so that their first encodings are words (lower, upper)."""
    out = []
    for text, word, is_upper in ((upper, words[1], True), (lower, words[0], False)):
        try:
            cands = mac_table_upper_words(text) if is_upper else vu_isa.assemble_lower(text, pc)
        except vu_isa.AsmError as e:
            raise ListingError(f'{where}: {"upper" if is_upper else "lower"}: {e}') from None
        if word not in cands:
            raise ListingError(f'{where}: word 0x{word:08x} does not encode "{text}"')
        if word != cands[0]:
            text = mac_table_text(word, is_upper, pc)
            if text is None:
                raise ListingError(f'{where}: no listing form of word 0x{word:08x}')
        out.append(text)
    return out[0], out[1]


def mac_table_rows(section, where):
    """{pc: row} of the section's own | pc | upper | lower | MAC | notes | table, with the rows that
    refer to another section as {'ref': number}, or None when it has none."""
    lines = section.split('\n')
    start = next((i for i, l in enumerate(lines) if MAC_TABLE_HEAD.match(l)), None)
    if start is None:
        return None
    with_words = MAC_TABLE_HEAD.match(lines[start]).group(1) is not None
    rows = {}
    for n, l in enumerate(lines[start + 2:]):
        if not l.startswith('|'):
            break
        cells = [c.strip() for c in l.strip().strip('|').split('|')]
        if len(cells) != (6 if with_words else 5):
            raise ListingError(f'{where}: bad row {l}')
        pcs = mac_table_range(cells[0], where)
        at = f'{where} pc {cells[0]}'
        if with_words:
            words_cell = cells.pop(1)
        up_cell, lo_cell, mac, notes = cells[1:]
        ref = MAC_TABLE_REF.match(up_cell)
        if ref:
            if not MAC_TABLE_REF.match(lo_cell):
                raise ListingError(f'{at}: a row that refers to {up_cell} gives a lower op')
            for pc in pcs:
                rows[pc] = {'ref': ref.group(1)}
            continue
        upper, upper_open = mac_table_cell(up_cell)
        lower, lower_open = mac_table_cell(lo_cell)
        toks = []
        if MAC_PRODUCER.match(upper + ' '):
            if mac not in ('always', 'optional'):
                raise ListingError(f'{at}: "{up_cell}" produces MAC flags; MAC column "{mac}"')
            toks.append('flags=always' if mac == 'always' else 'flags=tracked')
        elif mac not in ('-', '–', '—'):
            raise ListingError(f'{at}: "{up_cell}" produces no MAC flags; MAC column "{mac}"')
        raw = {u: int(w, 16)
               for u, w in re.findall(r'\b(upper|lower) (?:word|raw) (0x[0-9a-fA-F]{8})', notes)}
        words = None
        if with_words:
            m = re.fullmatch(r'([0-9a-fA-F]{8})\s+([0-9a-fA-F]{8})', words_cell)
            if not m:
                raise ListingError(f'{at}: bad words "{words_cell}"')
            words = (int(m.group(1), 16), int(m.group(2), 16))
            for unit, k in (('lower', 0), ('upper', 1)):
                if unit in raw and raw[unit] != words[k]:
                    raise ListingError(f'{at}: {unit} word 0x{raw[unit]:08x} is not the pair\'s word')
        toks += [f'{u}=0x{w:08x}' for u, w in sorted(raw.items(), reverse=True)]
        if upper_open or lower_open or '≈' in notes:
            toks.append('open')
        if len(pcs) == 1 and MAC_TABLE_ENTRY.search(notes):
            toks.append('entry')
        for pc in pcs:
            up, lo = upper, lower
            if words is not None:
                up, lo = mac_table_word_text(upper, lower, words, pc, f'{where} pc {pc}')
            rows[pc] = {'upper': up, 'lower': lo, 'toks': toks, 'words': words, 'source': n,
                        'note': notes.replace('≈', '').strip(' ;')}
    return rows


def mac_table_same(a, b):
    """Whether two rows give the same pair: instructions, MAC handling and raw words."""
    def toks(r):
        return [t for t in r['toks'] if t != 'entry']
    return a['upper'] == b['upper'] and a['lower'] == b['lower'] and toks(a) == toks(b)


def mac_table_pairs(sections, number, seen=()):
    """(unit, page, hash, {pc: row}) of the section with that number, the rows that it takes from
    other sections included."""
    if number in seen or number not in sections:
        why = 'refers to itself' if number in seen else 'not found'
        raise ListingError(f'section {number}: {why}')
    section = sections[number]
    title = section.split('\n', 1)[0].strip()
    m = MAC_TABLE_TITLE.match(title)
    if not m:
        raise ListingError(f'section {number}: not a page content')
    unit, page, h = int(m.group(2)[2]), int(m.group(3)), m.group(4)
    where = title.split(':')[0]
    base = page * 64
    own = mac_table_rows(section, where)
    rows = {}
    refs = None
    lines = section.split('\n')
    start = next((i for i, l in enumerate(lines) if MAC_TABLE_REFS.match(l)), None)
    if start is not None:
        refs = {}
        for l in lines[start + 2:]:
            if not l.startswith('|'):
                break
            cells = [c.strip() for c in l.strip().strip('|').split('|')]
            pcs, slots = mac_table_range(cells[0], where), mac_table_range(cells[1], where)
            ref = MAC_TABLE_REF.match(cells[2])
            if not ref or [base + s for s in slots] != list(pcs):
                raise ListingError(f'{where}: bad row {l}')
            for pc in pcs:
                refs[pc] = {'ref': ref.group(1)}
    if own is None and refs is None:
        raise ListingError(f'{where}: no slot table')
    given = refs if refs is not None else own
    taken = {}
    for pc, row in sorted(given.items()):
        if 'ref' in row:
            if row['ref'] not in taken:
                taken[row['ref']] = mac_table_pairs(sections, row['ref'], seen + (number,))
            other = taken[row['ref']]
            if other[:2] != (unit, page) or pc not in other[3]:
                raise ListingError(f'{where} pc {pc}: not in section {row["ref"]}')
            rows[pc] = dict(other[3][pc], source=('ref', row['ref'], other[3][pc]['source']))
        else:
            rows[pc] = row
    if refs is not None and own is not None:
        for pc, row in own.items():
            if 'ref' in row or pc not in rows or not mac_table_same(row, rows[pc]):
                raise ListingError(f'{where} pc {pc}: the pair given for reference differs from '
                                   'its section')
    if sorted(rows) != list(range(base, base + 64)):
        raise ListingError(f'{where}: the table does not hold pcs {base} to {base + 63}')
    return unit, page, h, rows


def mac_table_settle(unit, page, h, rows, where):
    """Rewrites the rows whose words are not given into the forms that give the content hash,
    when a choice among the forms of rows left open (or commutative) gives it."""
    pairs = []
    for pc in range(page * 64, page * 64 + 64):
        r = rows[pc]
        notes = ' '.join(t for t in r['toks'] if t != 'entry')
        pair = Pair(pc, r['upper'], r['lower'], notes, 0)
        lo, up = pair.candidates()
        if r['words'] is not None:
            lo, up = [r['words'][0]], [r['words'][1]]
        pairs.append((lo, up))
    own = [(lo[0], up[0]) for lo, up in pairs]
    if fnv_hash(image_of(own)) == int(h, 16):
        return
    words = search(pairs, int(h, 16))
    if not words:
        return
    for k, (pc, w) in enumerate(zip(range(page * 64, page * 64 + 64), words)):
        if w != own[k]:
            r = rows[pc]
            up, lo = mac_table_word_text(r['upper'], r['lower'], w, pc, f'{where} pc {pc}')
            note = r['note']
            if 'open' not in r['toks']:
                note = '; '.join(x for x in (note, 'operands in the order the content hash gives') if x)
            rows[pc] = dict(r, upper=up, lower=lo, note=note, source=('settled', pc))


def mac_table_listing(sections, number):
    """(page, hash, listing lines) of the section with that number."""
    unit, page, h, rows = mac_table_pairs(sections, number)
    title = sections[number].split('\n', 1)[0].strip()
    where = title.split(':')[0]
    mac_table_settle(unit, page, h, rows, where)
    name = re.sub(SECTION_NUMBER, '', title)
    out = [f'# {name}', '# converted from its slot table by vu_listing.py from-md', f'unit {unit}',
           f'page {page}', f'hash {h}', f'title {name}', '']
    pcs = list(range(page * 64, page * 64 + 64))
    k = 0
    while k < 64:
        r = rows[pcs[k]]
        last = k
        while last + 1 < 64 and rows[pcs[last + 1]]['source'] == r['source'] and \
                mac_table_same(rows[pcs[last + 1]], r):
            last += 1
        index = f'{pcs[k]}' if last == k else f'{pcs[k]}-{pcs[last]}'
        toks = [t for t in r['toks'] if t != 'entry' or last == k]
        notes = ' '.join(toks) + (f'  # {r["note"]}' if r['note'] else '')
        out.append(f'{index} | {r["upper"]} | {r["lower"]} | {notes.strip()}'.rstrip())
        k = last + 1
    return page, h, out


def mac_table_listings(md_path, out_dir):
    """Writes a listing for every section of md_path titled as a page content with a MAC column."""
    text = open(md_path, encoding='utf-8').read()
    sections = {}
    for section in re.split(r'^# ', text, flags=re.M)[1:]:
        title = section.split('\n', 1)[0].strip()
        m = MAC_TABLE_TITLE.match(title)
        if m and m.group(1):
            sections[m.group(1)] = section
    written = []
    for number in sections:
        page, h, out = mac_table_listing(sections, number)
        path = os.path.join(out_dir, f'p{page:02d}_{h}.vul')
        with open(path, 'w', encoding='utf-8') as f:
            f.write('\n'.join(out) + '\n')
        written.append(path)
    return written


def main(argv):
    if len(argv) >= 2 and argv[0] == 'check':
        bad = 0
        for path in argv[1:]:
            try:
                listing = Listing(path)
                words, matched, how = resolve(listing)
            except ListingError as e:
                print(f'error: {e}')
                bad += 1
                continue
            print(report(listing, words, matched, how))
            if matched == listing.unmatched:
                print(f'error: {path}: the listing says "unmatched" but its image reproduces the hash'
                      if matched else f'error: {path}: add the line "unmatched" to accept the difference')
                bad += 1
        return 1 if bad else 0
    if len(argv) == 2 and argv[0] == 'check-md':
        import tempfile
        with tempfile.TemporaryDirectory() as d:
            paths = from_md(argv[1], d)
            good = 0
            for path in paths:
                listing = Listing(path)
                words, matched, how = resolve(listing)
                good += matched
                print(report(listing, words, matched, how).replace(path, os.path.basename(path)))
            print(f'{good} of {len(paths)} content hashes reproduced')
        return 0
    if len(argv) == 3 and argv[0] == 'image':
        listing = Listing(argv[1])
        words, _, _ = resolve(listing)
        with open(argv[2], 'wb') as f:
            f.write(image_of(words))
        return 0
    if len(argv) >= 2 and argv[0] == 'pin':
        bad = 0
        for path in argv[1:]:
            n = pin(path)
            print(f'{path}: ' + ('cannot be pinned' if n is None else f'{n} pairs pinned'))
            bad += n is None
        return 1 if bad else 0
    if len(argv) == 3 and argv[0] == 'from-md':
        for p in from_md(argv[1], argv[2]):
            print(p)
        return 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    try:
        sys.exit(main(sys.argv[1:]))
    except ListingError as e:
        print(f'error: {e}', file=sys.stderr)
        sys.exit(1)
