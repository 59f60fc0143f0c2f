#!/usr/bin/env python3
"""Generates translated VU page functions from page listings (vu_listing.py).

usage:
    gen_vu_page.py page LISTING OUTPUT.cpp        one page function and its VU_PAGE row
    gen_vu_page.py zero OUTPUT.cpp                the all-zero page of every unit and page
    gen_vu_page.py images OUTPUT.cpp LISTING...   the page images of the listings and of the
                                                  zero pages, for the verification harness

A page function runs the pairs of its page from the step record's pc with the interpreter's
timing, flag and branch rules: per pair the step limit, the stall on the vf fields read, due
events, the upper op into a temporary, the lower op, the upper write-back, the MAC push, ready
cycles, cycle and step counts, the delayed branch and the E bit. Register numbers, masks,
immediates and targets are constants; FMAC ops run inline on four lanes; ITOF, FTOI, ABS, CLIP,
OPMULA, OPMSUB and FMAC words with an empty dest mask go to vu_upper_exec, DIV, SQRT, RSQRT, the
EFU ops and the rest of the rare lower ops to vu_lower_exec. The code is generated from the words
of the page image (the listing's instructions in the encodings that give its hash), so a page
function matches the interpreter on that image.
"""
import sys

import vu_isa as I
import vu_listing
from gen_common import write_if_changed

UNIT_MASK = {0: 0x1ff, 1: 0x7ff}
UNIT_PAGES = {0: 8, 1: 32}
ZERO_HASH = vu_listing.fnv_hash(bytes(512))


def lanes(mask):
    return [l for l in range(4) if mask & (8 >> l)]


class Slot:
    """Code of one pair."""

    def __init__(self, unit, pc, lower, upper, tracked, lower_via_exec):
        self.unit, self.pc, self.lower, self.upper = unit, pc, lower, upper
        self.mask = UNIT_MASK[unit]
        self.tracked = tracked
        self.ibit = bool(upper & I.I_BIT)
        self.ebit = bool(upper & I.E_BIT)
        self.u = I.decode_upper(upper)
        self.l = None if self.ibit else I.decode_lower(lower)
        self.lower_via_exec = lower_via_exec
        self.branch = self.l is not None and I.is_branch(self.l)

    # -- code of one pair -------------------------------------------------------------

    def stall(self):
        reads = list(self.u['reads'])
        if self.l is not None:
            reads += self.l['reads']
        terms = []
        for reg, m in reads:
            terms += [f's->vf_ready[{reg}][{l}]' for l in lanes(m)]
        out = []
        if terms:
            out.append(f'c = std::max({{c, {", ".join(terms)}}});' if len(terms) > 1
                       else f'c = std::max(c, {terms[0]});')
        if self.l is not None and self.l['waits_q']:
            out.append('if (s->q_pending) c = std::max(c, s->q_due);')
        if self.l is not None and self.l['waits_p']:
            out.append('if (s->p_pending) c = std::max(c, s->p_due);')
        return out

    def upper_compute(self):
        u = self.u
        if u['kind'] == 'nop':
            return []
        if u['kind'] == 'exec':
            return ['VuUpperResult ur;', f'vu_upper_exec(s, 0x{self.upper:08x}u, &ur);']
        fs, ft, op = u['fs'], u['ft'], u['op']
        a = f'load(s->vf[{fs}])'
        t = {I.K_VEC: f'load(s->vf[{ft}])', I.K_BC: f'splat(s->vf[{ft}][{u["bc"]}])',
             I.K_Q: f'splat_bits(s->vi[{22}])', I.K_I: f'splat_bits(s->vi[{21}])'}[u['operand']]
        expr = {I.OP_ADD: f'_mm_add_ps(t, a)', I.OP_SUB: f'_mm_sub_ps(a, t)',
                I.OP_MADD: f'_mm_add_ps(load(s->acc), _mm_mul_ps(t, a))',
                I.OP_MSUB: f'_mm_sub_ps(load(s->acc), _mm_mul_ps(t, a))',
                I.OP_MAX: f'_mm_max_ps(a, t)', I.OP_MINI: f'_mm_min_ps(a, t)',
                I.OP_MUL: f'_mm_mul_ps(t, a)'}[op]
        if op not in (I.OP_MAX, I.OP_MINI):
            expr = f'clamp({expr})'
        return [f'const __m128 a = {a}, t = {t};', f'const __m128 u = {expr};']

    def upper_write(self):
        u = self.u
        if u['kind'] == 'exec':
            return ['upper_record(s, ur, c);']
        if u['kind'] != 'fmac':
            return []
        out = []
        d = u['dest']
        if u['to_acc']:
            out.append(f'put<{d}>(s->acc, u);')
        elif u['fd']:
            out.append(f'put<{d}>(s->vf[{u["fd"]}], u);')
        if u['op'] not in (I.OP_MAX, I.OP_MINI):
            push = f'push_mac(s, c, mac_of(u, {d}));'
            out.append(f'if (!s->skip_mac_flags) {push}' if self.tracked else push)
        return out

    def ready(self):
        out = []
        if self.l is not None and self.l['writes']:
            reg, m = self.l['writes']
            out.append(f'ready<{m}>(s->vf_ready[{reg}], c + 4);')
        u = self.u
        if u['kind'] == 'exec':
            out.append('upper_record_ready(s, ur, c + 4);')
        elif u['kind'] == 'fmac':
            if u['to_acc']:
                out.append(f'ready<{u["dest"]}>(s->acc_ready, c + 4);')
            elif u['fd']:
                out.append(f'ready<{u["dest"]}>(s->vf_ready[{u["fd"]}], c + 4);')
        return out

    def lower_code(self):
        """(lines, take expression or None, target expression or None)."""
        if self.ibit:
            return [f's->vi[21] = 0x{self.lower:08x}u;'], None, None
        d = self.l
        name, dest = d['name'], d['dest']
        ft, fs, it, is_, id_ = d['ft'], d['fs'], d['it'], d['is'], d['id']
        imm = d['imm11']
        pc, mask = self.pc, self.mask

        def vi_set(reg, expr):
            return [f's->vi[{reg}] = ({expr}) & 0xffffu;'] if reg else []

        def addr(base, off):
            return f's->vi[{base}] + u32({off})' if off else f's->vi[{base}]'

        if name == 'nop':
            return [], None, None
        if self.lower_via_exec or name in (None, 'div', 'sqrt', 'rsqrt', 'waitp', 'mfp', 'rnext',
                                           'rget', 'rinit', 'rxor', 'esadd', 'ersadd', 'eleng',
                                           'erleng', 'eatanxy', 'eatanxz', 'esum', 'esqrt',
                                           'ersqrt', 'ercpr', 'esin', 'eatan', 'eexp'):
            if self.branch:
                return (['s->cycle = c;',
                         f'const bool take = vu_lower_exec(s, 0x{self.lower:08x}u, {pc}, &tgt) != 0;'],
                        'take', 'tgt')
            return (['s->cycle = c;', f'vu_lower_exec(s, 0x{self.lower:08x}u, {pc}, &tgt);'],
                    None, None)
        if name == 'lq':
            if not (ft and dest):
                return [], None, None
            return [f'put<{dest}>(s->vf[{ft}], load(reinterpret_cast<const f32*>(data_qw(s, {addr(is_, imm)}))));'], None, None
        if name == 'sq':
            if not dest:
                return [], None, None
            return [f'put<{dest}>(data_qw(s, {addr(it, imm)}), load(s->vf[{fs}]));'], None, None
        if name in ('ilw', 'ilwr'):
            ls = lanes(dest)
            if not ls or not it:
                return [], None, None
            off = imm if name == 'ilw' else 0
            return vi_set(it, f'word_at(data_qw(s, {addr(is_, off)}) + {4 * ls[0]})'), None, None
        if name in ('isw', 'iswr'):
            ls = lanes(dest)
            if not ls:
                return [], None, None
            off = imm if name == 'isw' else 0
            out = [f'{{ u8* q = data_qw(s, {addr(is_, off)}); const u32 v = s->vi[{it}] & 0xffffu;']
            out += [f'  word_put(q + {4 * l}, v);' for l in ls]
            out.append('}')
            return out, None, None
        if name in ('iaddiu', 'isubiu'):
            imm15 = ((d['word'] >> 10) & 0x7800) | (d['word'] & 0x7ff)
            sign = '+' if name == 'iaddiu' else '-'
            return vi_set(it, f's->vi[{is_}] {sign} {imm15}u'), None, None
        if name == 'iaddi':
            return vi_set(it, f's->vi[{is_}] + u32({d["imm5"]})'), None, None
        if name in ('iadd', 'isub', 'iand', 'ior'):
            o = {'iadd': '+', 'isub': '-', 'iand': '&', 'ior': '|'}[name]
            return vi_set(id_, f's->vi[{is_}] {o} s->vi[{it}]'), None, None
        w = d['word']
        imm24, imm12 = w & 0xffffff, (((w >> 21) & 1) << 11) | (w & 0x7ff)
        if name == 'fceq':
            return vi_set(1, f'((s->clip ^ 0x{imm24:06x}u) & 0xffffffu) == 0'), None, None
        if name == 'fcset':
            return [f's->clip = 0x{imm24:06x}u;'], None, None
        if name == 'fcand':
            return vi_set(1, f'(s->clip & 0x{imm24:06x}u) != 0'), None, None
        if name == 'fcor':
            return vi_set(1, f'((s->clip | 0x{imm24:06x}u) & 0xffffffu) == 0xffffffu'), None, None
        if name == 'fseq':
            return vi_set(it, f'(s->status & 0xfffu) == {imm12}u'), None, None
        if name == 'fsset':
            return [f's->status = (s->status & 0x3fu) | {imm12 & 0xfc0}u;'], None, None
        if name == 'fsand':
            return vi_set(it, f's->status & {imm12}u'), None, None
        if name == 'fsor':
            return vi_set(it, f's->status | {imm12}u'), None, None
        if name == 'fmeq':
            return vi_set(it, f'((s->vi[{is_}] ^ s->mac) & 0xffffu) == 0'), None, None
        if name == 'fmand':
            return vi_set(it, f's->vi[{is_}] & s->mac'), None, None
        if name == 'fmor':
            return vi_set(it, f's->vi[{is_}] | s->mac'), None, None
        if name == 'fcget':
            return vi_set(it, 's->clip & 0xfffu'), None, None
        if name == 'b':
            return [], 'true', f'{(pc + 1 + imm) & mask}u'
        if name == 'bal':
            return vi_set(it, f'{pc + 2}u'), 'true', f'{(pc + 1 + imm) & mask}u'
        if name == 'jr':
            return [f'const u32 jt = s->vi[{is_}] & {mask}u;'], 'true', 'jt'
        if name == 'jalr':
            return ([f'const u32 jt = s->vi[{is_}] & {mask}u;'] + vi_set(it, f'{pc + 2}u'),
                    'true', 'jt')
        if name in ('ibeq', 'ibne'):
            o = '==' if name == 'ibeq' else '!='
            return ([f'const bool take = (s->vi[{is_}] & 0xffffu) {o} (s->vi[{it}] & 0xffffu);'],
                    'take', f'{(pc + 1 + imm) & mask}u')
        if name in ('ibltz', 'ibgtz', 'iblez', 'ibgez'):
            o = {'ibltz': '<', 'ibgtz': '>', 'iblez': '<=', 'ibgez': '>='}[name]
            return ([f'const bool take = s16(s->vi[{is_}] & 0xffffu) {o} 0;'],
                    'take', f'{(pc + 1 + imm) & mask}u')
        if name == 'move':
            return ([f'put<{dest}>(s->vf[{ft}], load(s->vf[{fs}]));'] if ft and dest else []), None, None
        if name == 'mr32':
            if not (ft and dest):
                return [], None, None
            return [f'{{ const __m128 v = load(s->vf[{fs}]); put<{dest}>(s->vf[{ft}], _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 3, 2, 1))); }}'], None, None
        if name in ('lqi', 'lqd'):
            out = []
            if name == 'lqd':
                out += vi_set(is_, f's->vi[{is_}] - 1u')
            if ft and dest:
                out.append(f'put<{dest}>(s->vf[{ft}], load(reinterpret_cast<const f32*>(data_qw(s, s->vi[{is_}]))));')
            if name == 'lqi':
                out += vi_set(is_, f's->vi[{is_}] + 1u')
            return out, None, None
        if name in ('sqi', 'sqd'):
            out = []
            if name == 'sqd':
                out += vi_set(it, f's->vi[{it}] - 1u')
            if dest:
                out.append(f'put<{dest}>(data_qw(s, s->vi[{it}]), load(s->vf[{fs}]));')
            if name == 'sqi':
                out += vi_set(it, f's->vi[{it}] + 1u')
            return out, None, None
        if name == 'waitq':
            return [], None, None
        if name == 'mtir':
            return vi_set(it, f'bits(s->vf[{fs}][{d["fsf"]}])'), None, None
        if name == 'mfir':
            if not (ft and dest):
                return [], None, None
            return [f'put<{dest}>(s->vf[{ft}], splat_bits(u32(s32(s16(s->vi[{is_}] & 0xffffu)))));'], None, None
        if name in ('xtop', 'xitop'):
            src = ('vif1_top()' if name == 'xtop' else 'vif1_itop()') if self.unit == 1 else '0u'
            return vi_set(it, src), None, None
        if name == 'xgkick':
            return ([f'vu_xgkick(s, s->vi[{is_}]);'] if self.unit == 1 else []), None, None
        raise ValueError(f'pair {pc}: no code form for lower op {name}')

    def body(self, slot_name, loop_pc=None):
        """Code of the pair; loop_pc names the variable holding pc in a uniform page loop."""
        pc = loop_pc or str(self.pc)
        out = [f'if (n > 3999999u) {{ save(); st->pc = {pc}; return; }}']
        out += self.stall()
        out.append('if (c >= s->next_event) events_apply(s, c);')
        out += self.upper_compute()
        lines, take, target = self.lower_code()
        out += lines
        out += self.upper_write()
        out += self.ready()
        out.append('++c;')
        out.append('++n;')
        nxt = f'{pc} + 1' if loop_pc else f'{self.pc + 1}u'
        out.append(f'next = {nxt};')
        out.append('if (bp) { next = bt; bp = 0; }')
        if take == 'true':
            out.append(f'bt = {target}; bp = 1;')
        elif take:
            out.append(f'if ({take}) {{ bt = {target}; bp = 1; }}')
        out.append('if (ep) { save(); st->pc = next; st->done = 1; return; }')
        if self.ebit:
            out.append('ep = 1;')
        return out


def mac_producer(slot):
    u = slot.u
    if u['kind'] == 'fmac':
        return u['op'] not in (I.OP_MAX, I.OP_MINI)
    if u['kind'] == 'exec':
        # OPMULA, OPMSUB and FMAC words with an empty dest mask queue a MAC value.
        code, idx = slot.upper & 0x3f, ((slot.upper >> 6) & 31) * 4 + (slot.upper & 3)
        return code < 48 or (code >= 60 and idx not in (16, 17, 18, 19, 20, 21, 22, 23, 29, 31, 43, 47))
    return False


def mac_readable(slots):
    """Pairs whose MAC value a flag read could see: conservative, so that a "tracked" op is left
    out only when no FMAND, FMOR or FMEQ can see its value. A MAC read sees the newest value
    queued at least four cycles earlier; with stalls it may see any of the three pairs before it
    too. Reads are the FM ops of the page and every way out of it (the next page or the next run
    may read the value). Slot 0 may be the delay slot of a branch in the page before, and the
    delay slot of JR/JALR may go anywhere, so they may be followed by any pair."""
    n = len(slots)
    if any(slots[k].branch and slots[k - 1].branch for k in range(1, n)):
        return set(range(n))  # a branch in a delay slot: every value may be read
    succ = [set() for _ in range(n)]
    leaves = [False] * n
    for k in range(n):
        prev = slots[k - 1] if k else None
        anywhere = k == 0
        normal = True
        if prev is not None and prev.branch:
            name = prev.l['name']
            if name in ('jr', 'jalr'):
                anywhere = True
            else:
                t = (prev.pc + 1 + prev.l['imm11']) & prev.mask
                if t >> 6 == slots[0].pc >> 6:
                    succ[k].add(t - slots[0].pc)
                else:
                    leaves[k] = True
                normal = name not in ('b', 'bal')
        if anywhere:
            succ[k].update(range(n))
            leaves[k] = True
        if normal:
            if k + 1 < n:
                succ[k].add(k + 1)
            else:
                leaves[k] = True
        if prev is not None and prev.ebit:
            leaves[k] = True  # the delay slot of an E bit ends the run
    preds = [set() for _ in range(n)]
    for k in range(n):
        for j in succ[k]:
            preds[j].add(k)
    live = set()

    def walk(frontier):
        seen = set()
        while frontier:
            j, d = frontier.pop()
            d = min(d, 4)
            if (j, d) in seen:
                continue
            seen.add((j, d))
            if mac_producer(slots[j]):
                live.add(j)
                if d >= 4:
                    continue  # queued at least four cycles before: older values are hidden
            frontier.extend((p, d + 1) for p in preds[j])

    for k, sl in enumerate(slots):
        if sl.l is not None and sl.l['name'] in ('fmand', 'fmor', 'fmeq'):
            walk([(p, 1) for p in preds[k]])
        if leaves[k]:
            walk([(k, 1)])
    return live


def page_function(unit, page, h, name, words, listing=None):
    """C++ source of the page function for words (64 (lower, upper) pairs)."""
    base, mask = page * 64, UNIT_MASK[unit]
    slots = []
    for k, (lo, up) in enumerate(words):
        p = listing.pairs[k] if listing else None
        tracked = p is not None and p.flags == 'tracked'
        via = p is not None and p.raw_lower is not None  # the listing names vu_lower_exec
        slots.append(Slot(unit, base + k, lo, up, tracked, via))
    readable = mac_readable(slots)
    for k, sl in enumerate(slots):
        if k in readable:
            sl.tracked = False  # a flag read may see it: computed in every run
    uses_tgt = any('&tgt' in l for s in slots for l in s.lower_code()[0])
    out = [f'void {name}(VuRunState* s, VuStep* st) {{',
           '  using namespace vu_page_support;',
           f'  u32 pc = st->pc & {mask}u;',
           f'  if ((pc >> 6) != {page}u) {{',
           '    st->pc = pc;',
           '    return;',
           '  }',
           '  u64 c = s->cycle;',
           '  u32 n = st->steps, bt = st->branch_target, next;',
           '  s32 bp = st->branch_pending, ep = st->end_pending;',
           ]
    if uses_tgt:
        out.append('  u32 tgt = 0;')
    out += ['  auto save = [&] {',
            '    s->cycle = c;',
            '    st->steps = n;',
            '    st->branch_target = bt;',
            '    st->branch_pending = bp;',
            '    st->end_pending = ep;',
            '  };']
    first = slots[0]
    uniform = (all(w == words[0] for w in words) and not first.branch and not first.ebit
               and not any('vu_lower_exec' in l for l in first.lower_code()[0]))
    if uniform:
        # Every pair is the same: one loop over the page.
        out += ['  for (;;) {']
        out += ['    ' + l for l in slots[0].body('', loop_pc='pc')]
        out += [f'    next &= {mask}u;',
                f'    if ((next >> 6) != {page}u) {{',
                '      save();',
                '      st->pc = next;',
                '      return;',
                '    }',
                '    pc = next;',
                '  }',
                '}']
        return '\n'.join(out)
    out.append(f'  switch (pc - {base}u) {{')
    for k in range(64):
        out.append(f'    case {k}: goto p{base + k};')
    out += ['    default: return;', '  }']
    for k, sl in enumerate(slots):
        out.append(f'p{base + k}: {{')
        out += ['  ' + l for l in sl.body(f'p{base + k}')]
        if k < 63:
            out.append(f'  if (next != {base + k + 1}u) goto dispatch;')
        else:
            out.append('  goto dispatch;')
        out.append('}')
    out += ['dispatch:',
            f'  next &= {mask}u;',
            f'  switch (next) {{']
    for k in range(64):
        out.append(f'    case {base + k}: goto p{base + k};')
    out += ['    default: break;',
            '  }',
            '  save();',
            '  st->pc = next;',
            '}']
    return '\n'.join(out)


HEADER = ['// Generated by tools/gen_vu_page.py. Do not edit.',
          '#include "vu_pages/vu_page_support.h"', '', 'namespace vu_page {', '']


def page_source(listing):
    words, matched, how = vu_listing.resolve(listing)
    note = ('image reproduces the content hash' + (f' ({how})' if how else '') if matched
            else 'the content hash was not reproduced; the listing\'s behaviour is built')
    lines = [HEADER[0], f'// {listing.path.split("vu_pages/")[-1]}: {listing.title}; {note}.'] + HEADER[1:]
    lines.append(page_function(listing.unit, listing.page, listing.hash, listing.name, words, listing))
    lines += ['', f'VU_PAGE({listing.name}, {listing.unit}, {listing.page}, 0x{listing.hash:016x})',
              '', '}  // namespace vu_page', '']
    return '\n'.join(lines)


def zero_name(unit, page):
    return f'u{unit}_p{page:02d}_zero'


def zero_source():
    lines = [HEADER[0], '// All-zero pages (code memory nobody loaded), one function per unit and page.'] + HEADER[1:]
    for unit in (0, 1):
        for page in range(UNIT_PAGES[unit]):
            lines.append(page_function(unit, page, ZERO_HASH, zero_name(unit, page), [(0, 0)] * 64))
            lines.append(f'VU_PAGE({zero_name(unit, page)}, {unit}, {page}, 0x{ZERO_HASH:016x})')
            lines.append('')
    lines += ['}  // namespace vu_page', '']
    return '\n'.join(lines)


def images_source(paths):
    rows = []
    for path in paths:
        listing = vu_listing.Listing(path)
        words, matched, _ = vu_listing.resolve(listing)
        rows.append((listing.unit, listing.page, listing.hash, matched, listing.name,
                     vu_listing.image_of(words), path.split('vu_pages/')[-1]))
    for unit in (0, 1):
        for page in range(UNIT_PAGES[unit]):
            rows.append((unit, page, ZERO_HASH, True, zero_name(unit, page), bytes(512), 'zero'))
    rows.sort(key=lambda r: (r[0], r[1], r[2]))
    lines = ['// Generated by tools/gen_vu_page.py from the page listings. Do not edit.',
             '#include "vu_pages/verify/vu_page_images.h"', '', 'namespace vu_page {']
    lines += [f'void {r[4]}(VuRunState*, VuStep*);' for r in rows]
    lines += ['}  // namespace vu_page', '', 'namespace {', '']
    for r in rows:
        lines.append(f'const u8 image_{r[4]}[512] = {{')
        for k in range(0, 512, 16):
            lines.append('    ' + ', '.join(f'0x{b:02x}' for b in r[5][k:k + 16]) + ',')
        lines.append('};')
    lines += ['', '}  // namespace', '', f'extern const u32 vu_page_image_count = {len(rows)};',
              'extern const VuPageImage vu_page_images[] = {']
    for r in rows:
        lines.append(f'    {{{r[0]}, {r[1]}, 0x{r[2]:016x}ull, {"true" if r[3] else "false"}, '
                     f'"{r[6]}", &vu_page::{r[4]}, image_{r[4]}}},')
    lines += ['};', '']
    return '\n'.join(lines)


def main(argv):
    try:
        if len(argv) == 3 and argv[0] == 'page':
            write_if_changed(argv[2], page_source(vu_listing.Listing(argv[1])))
        elif len(argv) == 2 and argv[0] == 'zero':
            write_if_changed(argv[1], zero_source())
        elif len(argv) >= 2 and argv[0] == 'images':
            write_if_changed(argv[1], images_source(argv[2:]))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (vu_listing.ListingError, ValueError) as e:
        print(f'error: {e}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
