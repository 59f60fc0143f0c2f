#!/usr/bin/env python3
"""Generates translated VU page functions from page listings (vu_listing.py).

usage:
    gen_vu_page.py page LISTING OUTPUT.cpp [NEXT...]
                                                  one page function and its VU_PAGE row; NEXT:
                                                  listings the next page may hold
    gen_vu_page.py zero OUTPUT.cpp                the all-zero page of every unit and page
    gen_vu_page.py images OUTPUT.cpp LISTING...   the page images of the listings and of the
                                                  zero pages, for the verification harness

A page function runs the pairs of its page as blocks: a block starts at a leader (slot 0, a pair
the listing marks `entry`, a branch target in the page, the pair after a delay slot or after an E
bit's end slot) and runs to the next leader, or to the end of a branch's delay slot, of an E
bit's end slot or of the page. A VU0 block runs on through the leaders it reaches while shorter
than JOIN_PAIRS and past the delay slot of B or BAL to a later pair of the page, and a block of
either unit shorter than a page that runs off the page's end is generated a second time joined
with the next page's first block, for each listing the next page may hold (run where the run
loop's slots hold it).
vu_page_run (and the run loop, through the page's VuPageCode) calls the block
that starts at the pc and interprets the pairs where none starts (up to the next leader) or where
a block may not run from; so every pair that code of other pages branches or returns to wants its
`entry` note. A block whose next pc is a later block of its page, or of a later page the run
loop's slots hold, calls that block itself when it may run. The MAC and clipping values still to
come at a block's end, by cycle counts the generator knows, go to a later block of its page in
registers: that block's second form (b<pc>_h<k>) takes them as the oldest of its own values.

A block does what the interpreter does pair by pair, with everything it can know worked out
here: the vf, vi, ACC and I registers live in locals (written back at the block's end), the cycle
of each pair follows from the stalls on fields written inside the block (a run-time max only
where a field written before the block, a pending Q or P, or a write on the other side of such a
max is read within reach), the MAC and clipping values a pair queues stay in locals: a MAC or
clipping read sees the newest due by then (the block's own, else the queue's), a Q read the
divider's result when its cycles show it due, and the run state is settled (vu_fast::settle:
those due applied, the rest queued) at a status read or flag write and at the block's end; before
the divider starts with an older result pending, that result shows and, unless the settle that
ends the window surely looks at the events, the next event cycle is settled. MAC values that
only join the status flags' OR are ORed as lane masks (MacAcc; a block in two forms, one for a
status whose sticky zero and sign flags are set, where only the underflow lanes count), and a
ready cycle is stored only where it can still stall a read. Steps and cycles are added once per block; a block that
branches back to itself loops inside, and, without flag writes or status reads, carries its
values from pass to pass (settled once, at the loop's exit); its first pass is generated apart from
the passes after it, in which the tests that only the first pass needs fold away (and a divider
result each pass reads itself stays in a local, the run state's divider fields written at the
exit). Every operation is inline but the
EFU, R-register and unknown lower ops, which go to vu_lower_exec with the locals written back;
products of lanes the block reads as integers go through double precision, a half vector at a
time (no denormal assist).
The fields a block takes in (from before it, or loaded) are checked against a bound at run time;
an FMAC result that the bounds show cannot overflow skips the clamp while the checks hold.
The code is generated from the words of the page image (the listing's instructions in the
encodings that give its hash), so a page function matches the interpreter on that image; those
words also go into the page source for the pairs it interprets.
"""
import re
import sys

import vu_isa as I
import vu_listing
from gen_common import write_if_changed

UNIT_MASK = {0: 0x1ff, 1: 0x7ff}
UNIT_PAGES = {0: 8, 1: 32}
ZERO_HASH = vu_listing.fnv_hash(bytes(512))

# Lower ops that read the status flags or write a flag register: the block's flag values are
# settled first (a full sync). The MAC and clipping reads need no sync: the value they see is the
# newest of its kind due by then (the block's own, else the queue's, else the register).
FLAG_LOWER = {'fcset', 'fseq', 'fsset', 'fsand', 'fsor'}
MAC_READ = {'fmeq', 'fmand', 'fmor'}
CLIP_READ = {'fceq', 'fcand', 'fcor', 'fcget'}
# Lower ops that start the divider: the next event cycle is settled first.
DIVIDER_LOWER = {'div', 'sqrt', 'rsqrt'}
# Lower ops done by vu_lower_exec (rare): the R register, the EFU, and words that are no op.
EXEC_LOWER = {None, 'rnext', 'rget', 'rinit', 'rxor', 'esadd', 'ersadd', 'eleng', 'erleng',
              'eatanxy', 'eatanxz', 'esum', 'esqrt', 'ersqrt', 'ercpr', 'esin', 'eatan', 'eexp'}
FTOI_SCALE = {20: 0, 21: 4, 22: 12, 23: 15}
ITOF_SCALE = {16: 0, 17: 4, 18: 12, 19: 15}
# A float register field that enters a block (from before it, or from memory) is checked once
# against 2^BOUND_EXP in magnitude (which also rules out an infinity and a NaN); from those
# bounds the generator follows every result's bound, and a result that cannot reach the
# largest finite value needs no clamp while the checks hold (see Block.bounds).
BOUND_EXP = 24
# A block of a unit runs on through a leader it reaches while it is shorter than this: a block
# change costs about as much as a dozen pairs, and the pairs of a joined block are generated once
# more. VU0 blocks run on through every leader of the page (a page's worth of pairs): its
# routines gain (the pose blend loop's passes most, by a few per cent over a bound of 16), while
# joining grows the VU1 code the frame runs by half again with no gain measured there.
JOIN_PAIRS = {0: 64, 1: 0}
# Whether a unit's block runs on past B or BAL to a later pair, and, while shorter than a page,
# off its page's end into the next page's first block (for VU1 that saves the block change of
# straight-line code that runs over several pages, as the quad set-up's batch does).
JOIN_BRANCH = {0: True, 1: False}
JOIN_PAGES = {0: True, 1: True}


def lanes(mask):
    return [l for l in range(4) if mask & (8 >> l)]


def upper_op(word):
    """What an upper word does, as the interpreter runs it (vu_upper_exec and its FMAC path)."""
    code, dest = word & 0x3f, (word >> 21) & 15
    fd, fs, ft, bc = (word >> 6) & 31, (word >> 11) & 31, (word >> 16) & 31, word & 3
    d = {'dest': dest, 'fd': fd, 'fs': fs, 'ft': ft, 'bc': bc}
    if (word & 0x7ff) == 0x2ff:
        return dict(d, kind='none')
    fmac = None
    if code < 28:
        fmac = (code >> 2, I.K_BC, False)
    elif code < 48 and code != 46:
        fmac = {v: k for k, v in I.UPPER_CODES.items()}[code] + (False,)
    elif code == 46:
        return dict(d, kind='opmsub')
    elif code >= 60:
        idx = ((word >> 6) & 31) * 4 + bc
        if idx < 16:
            fmac = (idx >> 2, I.K_BC, True)
        elif idx in ITOF_SCALE:
            return dict(d, kind='itof', scale=ITOF_SCALE[idx])
        elif idx in FTOI_SCALE:
            return dict(d, kind='ftoi', scale=FTOI_SCALE[idx])
        elif 24 <= idx <= 27:
            fmac = (I.OP_MUL, I.K_BC, True)
        elif idx == 29:
            return dict(d, kind='abs')
        elif idx == 31:
            return dict(d, kind='clip')
        elif idx in I.ACC_SPECIAL:
            fmac = I.ACC_SPECIAL[idx] + (True,)
        elif idx == 46:
            return dict(d, kind='opmula')
    if fmac is None:
        return dict(d, kind='none')  # undefined words do nothing
    op, operand, to_acc = fmac
    return dict(d, kind='fmac', op=op, operand=operand, to_acc=to_acc)


class Slot:
    """One pair of the page."""

    def __init__(self, unit, pc, lower, upper, tracked, entry=False):
        self.unit, self.pc, self.lower, self.upper = unit, pc, lower, upper
        self.mask = UNIT_MASK[unit]
        self.entry = entry
        self.ibit = bool(upper & I.I_BIT)
        self.ebit = bool(upper & I.E_BIT)
        self.u = upper_op(upper)
        self.l = None if self.ibit else I.decode_lower(lower)
        self.name = self.l['name'] if self.l is not None else 'loi'
        self.branch = self.l is not None and I.is_branch(self.l)
        u = self.u
        self.minmax = u['kind'] == 'fmac' and u['op'] in (I.OP_MAX, I.OP_MINI)
        # Only FMAC results with a dest mask skip their MAC value when tracked flags are off.
        self.tracked = tracked and u['kind'] == 'fmac' and u['dest'] != 0 and not self.minmax
        fs, fs_m, ft, ft_m = I.upper_reads(upper)
        self.reads = [(r, m) for r, m in ((fs, fs_m), (ft, ft_m)) if m]
        if self.l is not None:
            self.reads += self.l['reads']
        self.waits_q = self.l is not None and self.l['waits_q']
        self.waits_p = self.l is not None and self.l['waits_p']
        self.exec = self.l is not None and self.name in EXEC_LOWER
        # What the pair needs settled before it runs: 'full' (flags read or written, or a
        # lower op done by vu_lower_exec), 'next' (the divider starts: the next event cycle),
        # or just a due Q (an FMAC reading Q) or P (MFP); None for nothing.
        lower_name = self.name if self.l is not None else None
        if self.exec or lower_name in FLAG_LOWER:
            self.sync = 'full'
        elif lower_name in DIVIDER_LOWER:
            self.sync = 'next'
        elif u['kind'] == 'fmac' and u['operand'] == I.K_Q:
            self.sync = 'q'
        elif lower_name == 'mfp':
            self.sync = 'p'
        else:
            self.sync = None

    def target(self):
        """Static branch target, or None for JR/JALR."""
        if self.name in ('jr', 'jalr'):
            return None
        return (self.pc + 1 + self.l['imm11']) & self.mask

    def upper_writes(self):
        """(reg, mask) of vf written by the upper op (reg 0 never) and the ACC mask."""
        u = self.u
        k = u['kind']
        if k == 'fmac' and u['dest']:
            return ([], u['dest']) if u['to_acc'] else ([(u['fd'], u['dest'])] if u['fd'] else [], 0)
        if k in ('itof', 'ftoi', 'abs') and u['ft'] and u['dest']:
            return [(u['ft'], u['dest'])], 0
        if k == 'opmula':
            return [], 0xe
        if k == 'opmsub' and u['fd']:
            return [(u['fd'], 0xe)], 0
        return [], 0

    def vf_writes(self):
        w = list(self.upper_writes()[0])
        if self.l is not None and self.l['writes']:
            w.append(self.l['writes'])
        return w

    def flag_entry(self):
        """'mac' or 'clip' when the pair queues a value, else None."""
        k = self.u['kind']
        if k == 'fmac' and not self.minmax or k in ('opmula', 'opmsub'):
            return 'mac'
        if k == 'clip':
            return 'clip'
        return None

    def regs(self):
        """vf registers, vi registers, ACC and I that the pair's code names."""
        u, d = self.u, self.l
        vf, vi = set(), set()
        acc = ri = False
        k = u['kind']
        if k == 'fmac' and u['dest']:
            vf.add(u['fs'])
            if u['operand'] in (I.K_VEC, I.K_BC):
                vf.add(u['ft'])
            if u['to_acc'] or u['op'] in (I.OP_MADD, I.OP_MSUB):
                acc = True
            if not u['to_acc'] and u['fd']:
                vf.add(u['fd'])
            ri = u['operand'] == I.K_I
        elif k in ('itof', 'ftoi', 'abs') and u['ft'] and u['dest']:
            vf |= {u['fs'], u['ft']}
        elif k == 'clip':
            vf |= {u['fs'], u['ft']}
        elif k in ('opmula', 'opmsub'):
            vf |= {u['fs'], u['ft']}
            acc = True
            if k == 'opmsub' and u['fd']:
                vf.add(u['fd'])
        if self.ibit:
            ri = True
        elif d is not None and not self.exec:
            n = self.name
            if n in ('lq', 'lqi', 'lqd', 'mfir', 'mfp'):
                vf.add(d['ft'])
            if n in ('sq', 'sqi', 'sqd', 'mtir'):
                vf.add(d['fs'])
            if n in ('move', 'mr32'):
                vf |= {d['fs'], d['ft']}
            if n in ('div', 'rsqrt'):
                vf |= {d['fs'], d['ft']}
            if n == 'sqrt':
                vf.add(d['ft'])
            if n in ('lq', 'lqi', 'lqd', 'ilw', 'ilwr', 'isw', 'iswr', 'iaddiu', 'isubiu', 'iaddi',
                     'iadd', 'isub', 'iand', 'ior', 'fmeq', 'fmand', 'fmor', 'jr', 'jalr', 'ibeq',
                     'ibne', 'ibltz', 'ibgtz', 'iblez', 'ibgez', 'mfir') or (
                         n == 'xgkick' and self.unit == 1):
                vi.add(d['is'])
            if n in ('sq', 'sqi', 'sqd', 'ilw', 'ilwr', 'isw', 'iswr', 'iaddiu', 'isubiu', 'iaddi',
                     'iadd', 'isub', 'iand', 'ior', 'fmeq', 'fmand', 'fmor', 'fcget', 'fseq',
                     'fsand', 'fsor', 'bal', 'jalr', 'ibeq', 'ibne', 'mtir', 'xtop', 'xitop'):
                vi.add(d['it'])
            if n in ('iadd', 'isub', 'iand', 'ior'):
                vi.add(d['id'])
            if n in ('fceq', 'fcand', 'fcor'):
                vi.add(1)
        return vf, vi, acc, ri

    def memory(self):
        return self.l is not None and not self.exec and self.name in (
            'lq', 'sq', 'ilw', 'ilwr', 'isw', 'iswr', 'lqi', 'lqd', 'sqi', 'sqd')


def mac_producer(slot):
    """Whether a pair may queue a MAC value (conservative for words that do nothing)."""
    w, u = slot.upper, slot.u
    if (w & 0x7ff) == 0x2ff:
        return False
    if u['kind'] == 'fmac' and u['dest']:
        return not slot.minmax
    code, idx = w & 0x3f, ((w >> 6) & 31) * 4 + (w & 3)
    return code < 48 or (code >= 60 and idx not in (16, 17, 18, 19, 20, 21, 22, 23, 29, 31, 43, 47))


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
            name = prev.name
            if name in ('jr', 'jalr'):
                anywhere = True
            else:
                t = prev.target()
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
        if sl.name in ('fmand', 'fmor', 'fmeq'):
            walk([(p, 1) for p in preds[k]])
        if leaves[k]:
            walk([(k, 1)])
    return live


# -- blocks ------------------------------------------------------------------------------------

def leaders(slots):
    lead = {0}
    base = slots[0].pc
    for k, sl in enumerate(slots):
        if sl.entry:
            lead.add(k)
        if sl.branch:
            if k + 2 < 64:
                lead.add(k + 2)
            t = sl.target()
            if t is not None and t >> 6 == base >> 6:
                lead.add(t - base)
        if sl.ebit and k + 2 < 64:
            lead.add(k + 2)
    return lead


def block_slots(slots, start, lead):
    """Slot indices of the block from leader start: up to the end of a branch's delay slot, of an
    E bit's end slot or of the page. It runs on through the leaders it reaches while it has fewer
    than JOIN_PAIRS pairs of its unit, and past the delay slot of B or BAL to a later pair of the
    page where its unit joins (JOIN_BRANCH), so that such a block and the one it would hand over
    to are one (each pair's code is then in every block that runs it)."""
    ks = []
    k = start
    branch = end = False
    later = None  # where an unconditional branch of the block goes on
    while True:
        ks.append(k)
        sl = slots[k]
        if end or branch:
            if later is not None and not (sl.branch or sl.ebit):
                k, branch, later = later, False, None
                continue
            break  # the program ends here, or the delay slot chose the next pc
        branch, end = sl.branch, sl.ebit
        if branch and not end and sl.name in ('b', 'bal') and JOIN_BRANCH[sl.unit]:
            t = sl.target() - slots[0].pc
            if k + 1 < t < 64:
                later = t
        if k + 1 >= 64 or not (branch or end) and k + 1 in lead and len(ks) >= JOIN_PAIRS[sl.unit]:
            break
        k += 1
    return ks


def cx(base, off=0):
    return base if off == 0 else f'{base} + {off}'


class Block:
    """The C++ function of one block."""

    def __init__(self, unit, slots, ks, uniform=False, chains=None, handed=()):
        self.unit = unit
        self.chains = chains or {}  # pc -> (function, length) of the page's blocks
        # The values the block that calls this form hands over in registers (h0, h1, ...):
        # (kind, cycle offset from the block's first cycle, pair index before the block), in
        # queue order. hand_to: pc -> (function, length) of the later blocks of the page that
        # take this block's pending values so (see hand_shape).
        self.handed = list(handed)
        self.hand_to = {}
        self.held = []  # the values the block's end leaves to the next block (see commit_variant)
        self.mask = UNIT_MASK[unit]
        self.pairs = [slots[k] for k in ks]
        self.L = len(ks)
        self.uniform = uniform
        self.mac_reads = any(sl.l is not None and sl.name in MAC_READ for sl in self.pairs)
        # The lanes of each vf register that the block reads as integers (MTIR; dest order).
        self.int_lanes = {}
        for sl in self.pairs:
            if sl.l is not None and sl.name == 'mtir':
                self.int_lanes[sl.l['fs']] = self.int_lanes.get(sl.l['fs'], 0) | 8 >> sl.l['fsf']
        self.control()
        self.timing()
        self.bounds()

    # -- control flow of the block: where it goes, what it leaves pending --

    def control(self):
        prs = self.pairs
        last = prs[-1]
        prev = prs[-2] if self.L > 1 else None
        self.resolved = None  # (take, target) of the branch whose delay slot ends the block
        if prev is not None and prev.branch:
            self.resolved = self.branch_of(prev)
        self.done = prev is not None and prev.ebit
        self.pending = self.branch_of(last) if last.branch else None
        self.end_pending = last.ebit and not self.done
        take, target = self.resolved or (None, None)
        self.loop = (take is not None and target == f'{prs[0].pc}u' and not self.done and
                     self.pending is None and not self.end_pending)

    def branch_of(self, sl):
        if sl.name in ('jr', 'jalr'):
            return 'true', f'j{sl.pc}'
        take = 'true' if sl.name in ('b', 'bal') else f't{sl.pc}'
        return take, f'{sl.target()}u'

    def next_expr(self):
        if self.uniform:
            return 'pc + 1'
        after = f'{self.pairs[-1].pc + 1}u'
        if self.resolved is None:
            return after
        take, target = self.resolved
        return target if take == 'true' else f'{take} ? {target} : {after}'

    def exit_to(self):
        """The return of the next pc, or, to a later block of the page or of a later page with
        nothing pending, a call of that block when it may run (forward only, so that the calls
        nest a bounded number of times)."""
        if self.uniform or self.done or self.pending is not None or self.end_pending:
            return [f'return {self.next_expr()};']

        page = self.pairs[0].pc >> 6

        def go(target):
            pc = int(target[:-1]) if target.endswith('u') and target[:-1].isdigit() else None
            if pc is not None and (pc & self.mask) >> 6 > page:
                # a later page's block, where the run loop has one (see chain_page)
                return f'return chain_page<{self.unit}>(s, st, {(pc & self.mask)}u);'
            if pc is None or pc not in self.chains or pc <= self.pairs[0].pc:
                return f'return {target};'
            fname, length = self.chains[pc]
            return f'return may_chain(s, st, {length}) ? {fname}(s, st, {target}) : {target};'

        after = f'{self.pairs[-1].pc + 1}u'
        if self.resolved is None:
            out = [go(after)]
        else:
            take, target = self.resolved
            out = [go(target)] if take == 'true' else [f'if ({take}) {go(target)}', go(after)]
        if not self.hand_to:
            return out
        # A later block that takes the values still to come in registers is called first;
        # where none may run, they are queued and the exits go on as they would.
        args = ''.join(f', {self.value(e)}' for e in self.held)
        tries = []
        for cond, pc in self.chain_exits():
            if pc in self.hand_to:
                fname, length = self.hand_to[pc]
                test = f'may_chain(s, st, {length})' if cond is None else \
                    f'{cond} && may_chain(s, st, {length})'
                tries.append(f'if ({test}) return {fname}(s, st, {pc}u{args});')
        held = [f'queue_held(s, lk, {1 if e["kind"] == "clip" else 0}, {self.due(e)}, '
                f'{self.value(e)});' for e in self.held]
        return tries + held + out

    def chain_exits(self):
        """(condition or None, pc) of the exits to later blocks of the page that the block calls
        when they may run."""
        if self.uniform or self.done or self.pending is not None or self.end_pending:
            return []
        after = self.pairs[-1].pc + 1
        if self.resolved is None:
            exits = [(None, after)]
        else:
            take, target = self.resolved
            t = int(target[:-1]) if target.endswith('u') and target[:-1].isdigit() else None
            exits = [(None, t)] if take == 'true' else [(take, t), (f'!{take}', after)]
        page = self.pairs[0].pc >> 6
        return [(c, pc) for c, pc in exits if pc is not None and (pc & self.mask) >> 6 == page and
                pc in self.chains and pc > self.pairs[0].pc]

    def hand_shape(self):
        """How the values still to come at the block's end would go to a block it calls in
        registers (see handed): None where some are not known to come after the block's end
        cycle by a fixed count, are tracked, or the end settles in two forms."""
        if self.uniform or self.loop or self.done or self.pending is not None or \
                self.end_pending:
            return None
        es = [e for e in self.entries if e['window'] == self.L]
        rest = [e for e in es if e['cls'] != 'applied']
        if not rest or any(e['cls'] != 'pending' or e['tracked'] or
                           e.get('handed') is not None for e in rest):
            return None
        macs = [e for e in es if e['cls'] == 'applied' and e['kind'] == 'mac']
        if any(e['tracked'] for e in es) and macs and macs[-1]['tracked']:
            return None  # (see commit)
        lb, lo = self.cyc[-1]
        if any(e['cyc'][0] != lb for e in rest):
            return None
        # (the next block's first cycle is the one after the last pair's)
        return tuple((1 if e['kind'] == 'clip' else 0, e['cyc'][1] - lo - 1, e['i'] - self.L)
                     for e in rest)

    # -- cycles, sync points and the flag values of the block --

    def timing(self):
        prs = self.pairs
        self.cyc = []
        self.dyn = {}
        lastw = {}
        lastw_acc = {}
        covered = set()  # fields from before the block that an earlier max took in
        # In a loop the fields from before a pass are in locals: rd<reg>_<lane> for a field the
        # pass writes late enough to stall the next pass, pg<i> for the rest a pair reads (their
        # ready cycles are passed after the first pass: 0 then).
        self.rd = []
        self.pg = {}
        body_lastw = {}
        for i, sl in enumerate(prs):
            for reg, m in sl.vf_writes():
                for l in lanes(m):
                    body_lastw[(reg, l)] = i
        for i, sl in enumerate(prs):
            if i == 0:
                base, off = 'cb', 0
            else:
                base, off = self.cyc[i - 1]
                off += 1
            terms = []
            for reg, m in sl.reads:
                for l in lanes(m):
                    w = lastw.get((reg, l))
                    if w is not None:
                        wb, wo = self.cyc[w]
                        if wb == base:
                            off = max(off, wo + 4)
                        elif i - w < 4:
                            terms.append(cx(wb, wo + 4))
                    elif i < 4 and (reg, l) not in covered:
                        # A ready cycle from before the block is at most four past its start.
                        covered.add((reg, l))
                        w_body = body_lastw.get((reg, l))
                        if self.loop and w_body is not None and self.L - w_body + i < 4:
                            if (reg, l) not in self.rd:
                                self.rd.append((reg, l))
                            terms.append(f'rd{reg}_{l}')
                        elif self.loop:
                            self.pg.setdefault(i, []).append(f's->vf_ready[{reg}][{l}]')
                            if f'pg{i}' not in terms:
                                terms.append(f'pg{i}')
                        else:
                            terms.append(f's->vf_ready[{reg}][{l}]')
            if sl.waits_q:
                terms.append('q_wait(s)')
            if sl.waits_p:
                terms.append('p_wait(s)')
            if terms:
                terms = list(dict.fromkeys(terms))
                self.dyn[i] = (cx(base, off), terms)
                self.cyc.append((f'c{sl.pc}', 0))
            else:
                self.cyc.append((base, off))
            for reg, m in sl.vf_writes():
                for l in lanes(m):
                    lastw[(reg, l)] = i
            for l in lanes(sl.upper_writes()[1]):
                lastw_acc[l] = i
        self.lastw, self.lastw_acc = lastw, lastw_acc
        # Flag values and the sync point that settles each (the pair's own values are queued
        # after its sync; the block's end settles the rest).
        syncs = [i for i, sl in enumerate(prs) if sl.sync == 'full'] + [self.L]
        self.syncs = syncs
        self.entries = []
        for i, sl in enumerate(prs):
            kind = sl.flag_entry()
            if kind is None:
                continue
            w = next(s for s in syncs if s > i)
            self.entries.append({'i': i, 'pc': sl.pc, 'kind': kind, 'tracked': sl.tracked,
                                 'window': w, 'cyc': self.cyc[i]})
        # Values handed over by the block before, older than every value of the block's own.
        assert not (self.handed and self.loop), 'a loop takes no handed values'
        self.entries[:0] = [{'i': hi, 'pc': None, 'kind': 'clip' if kind else 'mac',
                             'tracked': False, 'window': next(s for s in syncs if s > hi),
                             'cyc': ('cb', off), 'handed': k}
                            for k, (kind, off, hi) in enumerate(self.handed)]
        for w in syncs:
            es = [e for e in self.entries if e['window'] == w]
            at = min(w, self.L - 1)
            sb, so = self.cyc[at]
            for e in es:
                eb, eo = e['cyc']
                if eb == sb:
                    e['cls'] = 'applied' if so - eo >= 4 else 'pending'
                else:
                    e['cls'] = 'applied' if at - e['i'] >= 4 else 'dynamic'
            applied = [k for k, e in enumerate(es) if e['cls'] == 'applied']
            for e in es[:applied[-1] if applied else 0]:
                e['cls'] = 'applied'  # earlier values fall due no later
            if self.done and w == self.L:
                for e in es:
                    e['cls'] = 'applied'  # by the run loop's ending (vu_fast::settle_end)
        self.fl = any(e['tracked'] for e in self.entries)
        # A loop without flag reads carries its values from pass to pass: those still to fall due
        # at a pass's end (its tail) are the next pass's first values (due within its first
        # pairs), and what fell due is summed up in loop locals; the run state is settled once,
        # at the loop's exit.
        tail = [e for e in self.entries if e['window'] == self.L and e['cls'] != 'applied']
        self.carry = (self.loop and syncs == [self.L] and self.L >= 4 and bool(self.entries) and
                      all(e['cls'] == 'pending' for e in tail))
        self.tail = tail if self.carry else []
        if self.carry:
            lb, lo = self.cyc[-1]
            carried = []
            for k, t in enumerate(tail):
                carried.append(dict(t, i=t['i'] - self.L, cyc=('cb', t['cyc'][1] - lo - 1),
                                    carried=k, cls='applied'))
            self.entries = carried + self.entries

    # -- results that need no clamp --

    def bounds(self):
        """The FMAC results that cannot overflow while the fields the block takes in are within
        2^BOUND_EXP: each field's bound is followed as an exponent e (|x| <= 2^e, so finite up to
        e = 127) with the checks it rests on. A product's bound is the sum of its factors', a
        sum's one more than the larger (rounding to nearest never passes a power of two); a
        clamped result is below 2^128. self.unclamped: pair -> the checks its result rests on
        (none: it never needs the clamp); self.guard_in: register -> [lanes, checks] checked where
        the block (a loop: each pass) takes it in; self.guard_load: pair -> [register, lanes,
        checks] checked after its load."""
        G = BOUND_EXP
        state = {}  # (reg or 'acc', lane) -> (e, check ids) or None: unknown, maybe not finite
        checks = []  # ('in', key) or ('load', pair, key)
        fresh = [True]  # fields not named yet hold what entered the block

        def get(key):
            if key not in state:
                if not fresh[0]:
                    return None
                checks.append(('in', key))
                state[key] = (G, frozenset([len(checks) - 1]))
            return state[key]

        def combine(e, *vs):
            if any(v is None for v in vs):
                return None
            return (max(min(e(*[v[0] for v in vs]), 1000), -200),
                    frozenset().union(*[v[1] for v in vs]))

        ri = None
        candidates = {}
        for i, sl in enumerate(self.pairs):
            u, k = sl.u, sl.u['kind']
            dest = u['dest']
            results = {}  # lane -> bound of the upper result
            if k == 'fmac' and dest:
                for l in lanes(dest):
                    a = get((u['fs'], l))
                    t = {I.K_VEC: lambda: get((u['ft'], l)), I.K_BC: lambda: get((u['ft'], u['bc'])),
                         I.K_Q: lambda: None, I.K_I: lambda: ri}[u['operand']]()
                    op = u['op']
                    if op in (I.OP_MAX, I.OP_MINI):
                        results[l] = combine(max, a, t)
                    elif op == I.OP_MUL:
                        results[l] = combine(lambda x, y: x + y, a, t)
                    elif op in (I.OP_ADD, I.OP_SUB):
                        results[l] = combine(lambda x, y: max(x, y) + 1, a, t)
                    else:
                        acc = get(('acc', l))
                        results[l] = combine(lambda x, y, z: max(x + y, z) + 1, a, t, acc)
                if not sl.minmax:
                    if all(v is not None and v[0] <= 127 for v in results.values()):
                        candidates[i] = frozenset().union(*[v[1] for v in results.values()])
                    else:
                        results = {l: (128, frozenset()) for l in results}
            elif k == 'itof':
                results = {l: (31, frozenset()) for l in lanes(dest)}
            elif k == 'ftoi':
                results = {l: None for l in lanes(dest)}
            elif k == 'abs':
                results = {l: get((u['fs'], l)) for l in lanes(dest)}
            elif k in ('opmula', 'opmsub'):
                # lane x: fs.y ft.z, y: fs.z ft.x, z: fs.x ft.y (finite always: clamped)
                for l in range(3):
                    p = combine(lambda x, y: x + y, get((u['fs'], (l + 1) % 3)),
                                get((u['ft'], (l + 2) % 3)))
                    if k == 'opmsub':
                        p = combine(lambda x, y: max(x, y) + 1, p, get(('acc', l)))
                    results[l] = p if p is not None and p[0] <= 128 else (128, frozenset())
            lower = {}  # (reg, lane) -> bound written by the lower op
            if sl.ibit:
                e = (sl.lower >> 23) & 0xff
                ri = None if e == 0xff else (max(e - 126, -126), frozenset())
            elif sl.exec:
                state = {key: None for key in state}
                fresh[0] = False
                ri = None
            elif sl.l is not None and sl.l['writes']:
                reg, m = sl.l['writes']
                n = sl.name
                for l in lanes(m):
                    if n in ('lq', 'lqi', 'lqd'):
                        checks.append(('load', i, (reg, l)))
                        lower[(reg, l)] = (G, frozenset([len(checks) - 1]))
                    elif n == 'move':
                        lower[(reg, l)] = get((sl.l['fs'], l))
                    elif n == 'mr32':
                        lower[(reg, l)] = get((sl.l['fs'], (l + 1) % 4))
                    else:
                        lower[(reg, l)] = None
            state.update(lower)
            vf, acc = sl.upper_writes()
            for reg, m in vf:
                for l in lanes(m):
                    state[(reg, l)] = results.get(l)
            for l in lanes(acc):
                state[('acc', l)] = results.get(l)
        # Outside a loop the checks and their tests cost about as much as the clamps they save,
        # unless several results rest on each: else only the results that rest on none go
        # without the clamp.
        if not self.loop:
            tests = 0
            unchecked = {c for c, kind in enumerate(checks) if kind[0] == 'in'}
            loads = sorted((kind[1], c) for c, kind in enumerate(checks) if kind[0] == 'load')
            for i in sorted(candidates):
                while loads and loads[0][0] < i:
                    unchecked.add(loads.pop(0)[1])
                if candidates[i] & unchecked:
                    tests += 1
                    unchecked = set()
            rest_on = set().union(*candidates.values()) if candidates else set()
            fields = {('in', checks[c][1][0]) if checks[c][0] == 'in' else checks[c][:2]
                      for c in rest_on}
            if sum(1 for ids in candidates.values() if ids) < 3 * (len(fields) + tests):
                candidates = {i: ids for i, ids in candidates.items() if not ids}
        used = set().union(*candidates.values()) if candidates else set()
        self.unclamped = candidates
        # register -> [lanes, check ids]; pair -> [register, lanes, check ids]
        self.guard_in, self.guard_load = {}, {}
        for c in sorted(used):
            kind = checks[c]
            if kind[0] == 'in':
                reg, l = kind[1]
                g = self.guard_in.setdefault(reg, [0, set()])
            else:
                _, i, (reg, l) = kind
                g = self.guard_load.setdefault(i, [reg, 0, set()])
                g[1] |= 8 >> l
                g[2].add(c)
                continue
            g[0] |= 8 >> l
            g[1].add(c)

    def bound_check(self, reg, m, ids):
        """A check of lanes m of a register: its magnitude joins mag (see ok_at)."""
        self.unchecked |= ids
        return f'mag = magnitude<{m}>(mag, {"acc" if reg == "acc" else f"f{reg}"});'

    def ok_at(self, i):
        """Before pair i's result skips its clamp: ok found again where a check it rests on came
        after ok was last found (so a few checks share one test)."""
        ids = self.unclamped.get(i)
        if not ids or not ids & self.unchecked:
            return []
        self.unchecked = set()
        return [f'ok = within<{BOUND_EXP}>(mag);']

    def due_at(self, e, i):
        """Whether value e has fallen due at pair i: True, False, or None (known at run time)."""
        eb, eo = e['cyc']
        sb, so = self.cyc[i]
        if eb == sb:
            return so - eo >= 4
        return True if i - e['i'] >= 4 else None

    def prev_divider(self, k):
        """The divider sync before pair k in k's window (k = L for the block's end), or None."""
        w = self.window_of(k) if k < self.L else self.L
        start = max([x for x in self.syncs if x < w] + [-1])
        ds = [j for j, sl in enumerate(self.pairs)
              if start < j < k and sl.sync == 'next' and not self.light_divider(j)]
        return ds[-1] if ds else None

    def light_divider(self, i):
        """Whether the divider sync before pair i need only show the older Q result: the sync
        that ends its window looks at the events whatever the dividers did (one of the block's
        values surely fell due by then) and takes every value due by its cycle, later than the
        divider's, so the queue can wait for it. A carrying loop settles at its exit only."""
        if self.carry:
            return False
        w = self.window_of(i)
        es = [e for e in self.entries if e['window'] == w]
        return bool(es) and self.trig(es, w, 'c', True, dividers=False) == 'true'

    def trig(self, es, k, c, gate, dividers=True):
        """When the interpreter looks at its events again by pair k (cycle c): its next event is
        reached, or one of the block's values fell due since the last divider sync (which looked
        already). gate: tracked values count only with tracked flags on. dividers: whether the
        divider syncs count."""
        prev = self.prev_divider(k) if dividers else None
        at = min(k, self.L - 1)
        terms = [(f'{c} >= s->next_event',)]  # each a conjunction
        for e in es:
            now = self.due_at(e, at)
            if now is False:
                continue
            cond = [] if now else [f'{c} >= {self.due(e)}']
            if prev is not None and e['i'] < prev:
                was = self.due_at(e, prev)
                if was:
                    continue  # the divider sync saw it
                if was is None:
                    cond.append(f'{self.due(e)} > {cx(*self.cyc[prev])}')
            terms.append(tuple(self.gates(e, gate) + cond))
        if () in terms:
            return 'true'
        # (a term that another term's conditions imply adds nothing)
        kept = [t for k, t in enumerate(terms) if t not in terms[:k] and
                not any(set(u) < set(t) for u in terms)]
        return ' || '.join(f'({" && ".join(t)})' for t in kept)

    def gates(self, e, tracked=True):
        """Run-time conditions of a value being there: a carried value after the first pass, a
        tracked one with tracked flags on."""
        g = ['cv'] if e.get('carried') is not None else []
        return g + (['fl'] if tracked and e['tracked'] else [])

    def settle_next(self, i, c):
        """Before the divider starts at pair i: the next event cycle as the interpreter has it.
        It looks again (popping what is due, finding the next event) when the cycle reaches its
        next event, and its queue holds the block's values still to fall due; those stay in
        locals here, and the next event takes the first of them into account."""
        if self.light_divider(i):
            return self.q_read_older(i, c)
        es = [e for e in self.entries if e['i'] < i and e['window'] == self.window_of(i)]
        later = []
        for e in es:
            due = self.due_at(e, i)
            if due is True:
                continue
            cand = f'after({self.due(e)}, {c})' if due is None else self.due(e)
            g = self.gates(e)
            later.append(f'({" && ".join(g)} ? {cand} : VU_NO_EVENT)' if g else cand)
            if due is False and not g:
                break  # later values fall due no sooner
        # Without an older Q pending the divider cannot leave the next event stale, and the next
        # sync point finds it as the interpreter has it. With one, the interpreter always looks
        # here: the divider waits for the older result, and the next event is never later than
        # a pending result's cycle.
        cond = 's->q_pending'
        if not later:
            first = 'VU_NO_EVENT'
        elif len(later) == 1:
            first = later[0]
        else:
            first = f'earliest({", ".join(later)})'
        return [f'if ({cond}) {{', f'  vu_fast::settle_divider(s, {c}, {first});'] + \
            ['  ' + l for l in self.q_reload()] + ['}']

    def q_read_older(self, i, c):
        """A light divider sync (see light_divider): an older Q result pending is due by the
        divider's cycle, which waits for it, and shows."""
        return ['if (s->q_pending) {', f'  q_older(s, {c});'] + \
            ['  ' + l for l in self.q_reload()] + ['}']

    def window_of(self, i):
        """The full sync (or the block's end) that settles values queued before pair i."""
        return next(w for w in self.syncs if w >= i)

    def due(self, e):
        b, o = e['cyc']
        return cx(b, o + 4)

    def value(self, e):
        if e.get('handed') is not None:
            return f'h{e["handed"]}'
        if e.get('carried') is not None:
            return f'cv{e["carried"]}'
        return f'k{e["pc"]}' if e['kind'] == 'clip' else f'm{e["pc"]}'

    def mac_dest(self, e):
        """The lanes of a MAC entry's value (its result's dest), or None where the value is 0."""
        u = self.pairs[e['pc'] - self.pairs[0].pc].u
        if u['kind'] != 'fmac':
            return 14
        return u['dest'] or None

    def lane_carried(self, e):
        """Whether a MAC value a loop carries to the next pass goes as its result (r, folded into
        the lane masks there) rather than as a value: one always computed, in a loop that no flag
        read looks into, is only ever ORed in (or taken as the last at the loop's exit)."""
        own = [f for f in self.entries if f.get('carried') is None and f['cls'] == 'applied' and
               f['kind'] == 'mac']
        return (self.last_at_exit(own) and e['kind'] == 'mac' and not e['tracked'] and
                self.mac_dest(e) is not None)

    def commit(self, w, c, end=None):
        """Settles the flag values of window w at cycle expression c (w = L: the block's end);
        `end`: the unit's cycle after a block that ends the program, which then applies its
        values itself (vu_fast::settle_end) instead of queueing them for the run loop's ending."""
        es = [e for e in self.entries if e['window'] == w]
        applied = [e for e in es if e['cls'] == 'applied']
        macs = [e for e in applied if e['kind'] == 'mac']
        # Tracked values that only join the OR (it stays 0 with tracked flags off) need no second
        # form; one that is the last due, or is queued, does.
        same = (not any(e['tracked'] for e in es if e['cls'] != 'applied') and
                (not macs or not macs[-1]['tracked']))
        if any(e['tracked'] for e in es) and not same:
            return (['if (fl) {'] + ['  ' + l for l in self.commit_variant(w, c, es, 'fl', end)] +
                    ['} else {'] +
                    ['  ' + l for l in self.commit_variant(w, c, [e for e in es if not e['tracked']], 'nf', end)] +
                    ['}'])
        return self.commit_variant(w, c, es, '', end)

    def commit_variant(self, w, c, es, variant, end=None):
        if not es and self.prev_divider(w) is None:
            return [f'events_at(s, {c});'] + self.q_reload()
        applied = [e for e in es if e['cls'] == 'applied']
        rest = [e for e in es if e['cls'] != 'applied']
        trig = self.trig(es, w, c, variant == '')
        if not es:
            return [f'if ({trig}) vu_fast::events_at(s, {c});'] + self.q_reload()
        assert len(rest) <= 4, 'more values to settle than VU_SETTLE_MAX'
        # The values still to come at the block's end wait in registers for the next block
        # (queued by queue_held where it does not take them), as the settle would queue them.
        hold = bool(self.hand_to) and w == self.L and end is None
        pre = [f'const bool lk = {trig};'] if hold else []
        if hold:
            self.held = rest
            rest, trig = [], 'lk'
        out = ['VuSettle y;']
        n_always = sum(1 for e in applied if not e['tracked'])
        n = f'fl ? {len(applied)} : {n_always}' if n_always != len(applied) else len(applied)
        macs = [e for e in applied if e['kind'] == 'mac']
        clips = [e for e in applied if e['kind'] == 'clip']
        # (the lane masks take the tracked values only with tracked flags on)
        # (handed values join as values: they were worked out by the block before)
        acc = ([f'{self.mac_acc(w)}.value()'] if any(e.get('handed') is None for e in macs)
               else []) + [self.value(e) for e in macs if e.get('handed') is not None]
        out.append(f'y.applied = {n};')
        out.append(f'y.has = {(1 if macs else 0) | (2 if clips else 0)};')
        out.append(f'y.mac_last = {self.value(macs[-1]) if macs else 0};')
        out.append(f'y.mac_any = {" | ".join(acc) if acc else 0};')
        out.append(f'y.clip_last = {self.value(clips[-1]) if clips else 0};')
        out.append(f'y.n = {len(rest)};')
        out.append(f'y.kinds = {sum(1 << k for k, e in enumerate(rest) if e["kind"] == "clip")};')
        for k, e in enumerate(rest):
            if end is None:
                out.append(f'y.due[{k}] = {self.due(e)};')
            out.append(f'y.value[{k}] = {self.value(e)};')
        if end is None:
            maybe = sum(1 << k for k, e in enumerate(rest) if e['cls'] == 'dynamic')
            args = f'<{"true" if self.all_due(w) else "false"}, 0x{maybe:x}u>'
            out.append(f'vu_fast::settle{args}(s, {c}, {trig}, y);')
        else:
            out.append(f'vu_fast::settle_end(s, {end}, y);')
        return pre + ['{'] + ['  ' + l for l in out] + ['}'] + self.q_reload()

    def all_due(self, w):
        """Whether every value queued when window w is settled is due by then: those from before
        the block fall due within four cycles of its start, and those the last sync point queued
        within four cycles of it; each pair takes a cycle at least."""
        at = min(w, self.L - 1)
        before = [x for x in self.syncs if x < w]
        return at >= 4 and (not before or at - before[-1] >= 4)

    def mac_acc(self, w):
        """The lane masks that the MAC values due in window w are ORed into (tracked ones with
        tracked flags on): a carrying loop's own, for the values that fall due in its passes."""
        return 'lav' if self.carry and w == self.L else f'ma{w}'

    def accumulators(self):
        """Declarations of the OR of the MAC values that fall due within each window."""
        out = []
        for w in sorted({e['window'] for e in self.entries}):
            macs = [e for e in self.entries if e['window'] == w and e['kind'] == 'mac' and
                    e['cls'] == 'applied' and e.get('carried') is None and
                    e.get('handed') is None]
            if macs and self.mac_acc(w) != 'lav':
                out.append(f'MacAcc<ZeroSign> ma{w};')
        return out

    # -- code of one pair --

    def seen(self, i, kind):
        """The MAC (kind 'mac') or clipping value a flag read at pair i sees: the newest of the
        block's values of that kind due by then, else the run state's."""
        c = cx(*self.cyc[i])
        w = self.window_of(i)
        # Four pairs into a window every queued value is due: the snapshot of the newest serves.
        snapped = i - self.window_start(i) >= 4
        expr = ('qc' if kind == 'clip' else 'qm') if snapped else f'{kind}_at(s, {c})'
        if self.carry:  # what earlier passes left due is newer than the run state's
            if kind == 'clip':
                expr = f'(hcl ? lcl : {expr})'
            else:
                expr = f'(fl ? (hmf ? lmf : {expr}) : (hmn ? lmn : {expr}))' if self.fl else \
                    f'(hmn ? lmn : {expr})'
        last = None  # (conditions, expression under them) of the newest choice so far
        for e in self.entries:
            if e['kind'] != kind or e['i'] >= i or e['window'] != w:
                continue
            due = self.due_at(e, i)
            if due is False:
                continue
            conds = self.gates(e) + ([] if due else [f'{c} >= {self.due(e)}'])
            if last and last[0] == conds:
                expr = last[1]  # a newer value under the same conditions shadows the older
            last = (conds, expr)
            expr = f'({" && ".join(conds)} ? {self.value(e)} : {expr})' if conds else self.value(e)
        if snapped and ('qc' if kind == 'clip' else 'qm') in expr:
            self.snap.add(kind)
        return expr

    def window_start(self, i):
        """The pair from which the queue stays as it is up to pair i: the block's start or the
        last full sync."""
        return max([x for x in self.syncs if x <= i and x < self.L] + [0])

    def snapshot(self):
        """The newest clipping and MAC values of the queue (or the registers), taken where it
        changes (before the block's locals are live, and after a full sync)."""
        out = []
        if 'clip' in self.snap:
            out.append('qc = newest_clip(s);')
        if 'mac' in self.snap:
            out.append('qm = newest_mac(s);')
        return out

    def newest_clip(self, i):
        self.snap.add('clip')
        older = '(hcl ? lcl : qc)' if self.carry else 'qc'
        for e in reversed(self.entries):
            if e['i'] < i and e['kind'] == 'clip' and e['window'] == self.entry_at(i)['window']:
                if e.get('carried') is not None:
                    return f'(cv ? {self.value(e)} : {older})'
                return self.value(e)
        return older

    def entry_at(self, i):
        return next(e for e in self.entries if e['i'] == i)

    def int_lanes_at(self, i, reg, mask):
        """The lanes of mask in which vf reg may hold an integer's bits at pair i: those an FTOI
        or MFIR of the block wrote, or, where the value comes from memory, a copy or before the
        block, those the block reads as integers (MTIR); not those a float operation wrote."""
        out = 0
        for l in lanes(mask):
            order = list(range(i - 1, -1, -1))
            if self.loop:
                order += list(range(self.L - 1, i - 1, -1))  # the last pass's writes
            kind = None
            for j in order:
                sl = self.pairs[j]
                if sl.l is not None and sl.l['writes'] and sl.l['writes'][0] == reg and \
                        sl.l['writes'][1] & (8 >> l) and not sl.exec:
                    kind = 'int' if sl.name == 'mfir' else 'copy'
                uw = [m for r, m in sl.upper_writes()[0] if r == reg and m & (8 >> l)]
                if uw:  # the upper result is written after the lower one
                    kind = 'int' if sl.u['kind'] == 'ftoi' else 'float'
                if kind:
                    break
            if kind == 'int' or (kind != 'float' and self.int_lanes.get(reg, 0) & (8 >> l)):
                out |= 8 >> l
        return out

    def upper_code(self, i):
        sl = self.pairs[i]
        u, P = sl.u, sl.pc
        k = u['kind']
        fs, ft, dest = u['fs'], u['ft'], u['dest']
        if k == 'fmac':
            if not dest:
                return []
            a = f'f{fs}'
            t = {I.K_VEC: f'f{ft}', I.K_BC: f'bc<{u["bc"]}>(f{ft})', I.K_Q: 'splat_bits(qv)',
                 I.K_I: 'splat_bits(ri)'}[u['operand']]
            product = None
            if u['op'] in (I.OP_MUL, I.OP_MADD, I.OP_MSUB):
                # Lanes outside dest zero (their products are not used); lanes that hold
                # integers multiplied through double precision.
                pa = a if dest == 15 else f'keep<{dest}>({a})'
                wide = self.int_lanes_at(i, fs, dest)
                if u['operand'] == I.K_VEC:
                    wide |= self.int_lanes_at(i, ft, dest)
                elif u['operand'] == I.K_BC and self.int_lanes_at(i, ft, 8 >> u['bc']):
                    wide = dest
                splat = ', true' if u['operand'] != I.K_VEC else ''  # one value in every lane
                product = (f'mul_wide<{wide}{splat}>({t}, {pa})' if wide else
                           f'_mm_mul_ps({t}, {pa})')
            expr = {I.OP_ADD: f'_mm_add_ps({t}, {a})', I.OP_SUB: f'_mm_sub_ps({a}, {t})',
                    I.OP_MADD: f'_mm_add_ps(acc, {product})',
                    I.OP_MSUB: f'_mm_sub_ps(acc, {product})',
                    I.OP_MAX: f'_mm_max_ps({a}, {t})', I.OP_MINI: f'_mm_min_ps({a}, {t})',
                    I.OP_MUL: product}[u['op']]
            if i in self.unclamped:
                if self.unclamped[i]:
                    expr = f'clamp_unless(ok, {expr})'
            elif not sl.minmax:
                expr = f'clamp({expr})'
            return [f'const __m128 r{P} = {expr};']
        if k in ('itof', 'ftoi', 'abs'):
            if not (ft and dest):
                return []
            fn = f'{k}<{u["scale"]}>' if k != 'abs' else 'abs4'
            # FTOI's scaling multiply takes only the lanes it writes (see keep)
            a = f'keep<{dest}>(f{fs})' if k == 'ftoi' and u['scale'] and dest != 15 else f'f{fs}'
            return [f'const __m128 r{P} = {fn}({a});']
        if k == 'clip':
            return [f'const u32 k{P} = (({self.newest_clip(i)} << 6) & 0xffffffu) | '
                    f'clip_bits(f{fs}, f{ft});']
        if k == 'opmula':
            return [f'const __m128 r{P} = vu_fast::opmula(f{fs}, f{ft}, acc);']
        if k == 'opmsub':
            return [f'const __m128 r{P} = vu_fast::opmsub(f{fs}, f{ft}, acc);']
        return []

    def upper_write(self, i):
        sl = self.pairs[i]
        u, P = sl.u, sl.pc
        out = []
        vf, acc = sl.upper_writes()
        for reg, m in vf:
            out.append(f'f{reg} = blend<{m}>(f{reg}, r{P});')
        if acc:
            out.append(f'acc = blend<{acc}>(acc, r{P});')
        return out

    def entry_code(self, i):
        sl = self.pairs[i]
        if sl.flag_entry() != 'mac':
            return []
        e = self.entry_at(i)
        u, P = sl.u, sl.pc
        if u['kind'] == 'fmac':
            value = f'mac(r{P}, {u["dest"]})' if u['dest'] else '0u'
        else:
            value = f'mac(r{P}, 14)'
        w = e['window']
        applied = e['cls'] == 'applied'
        if e['tracked']:
            # computed with the next tracked values under one test of fl (see flush_tracked)
            add = ''
            if applied and value != '0u':
                d = u['dest'] if u['kind'] == 'fmac' else 14
                add = f' {self.mac_acc(w)}.template add<{d}>(r{P});'
            self.tracked_group.append(f'm{P} = {value};' + add)
            return [f'[[maybe_unused]] u32 m{P} = 0;']
        out = [f'[[maybe_unused]] const u32 m{P} = {value};']  # left out where nothing reads it
        if applied and value != '0u':
            d = u['dest'] if u['kind'] == 'fmac' else 14
            out.append(f'{self.mac_acc(w)}.template add<{d}>(r{P});')
        return out

    def q_read(self, i, c):
        """Before an FMAC reads Q at pair i: a due result visible. After a divider of the block's
        own, whether its result is due follows from the two pairs' cycles."""
        if self.last_div is not None:
            d, latency = self.last_div
            (db, do), (ib, io) = self.cyc[d], self.cyc[i]
            if db == ib and io - do >= latency:
                return [f'q_seen(s, qd{self.pairs[d].pc}, qv);']
            if db == ib:
                return []  # not due: Q is as it was (the divider replaced any older result)
        return [f'q_at(s, {c}, qv);']

    def flush_tracked(self):
        """The tracked MAC values of the last few pairs, under one test of tracked flags."""
        if not self.tracked_group:
            return []
        out = ['if (fl) {'] + ['  ' + l for l in self.tracked_group] + ['}']
        self.tracked_group = []
        return out

    def lower_code(self, i):
        sl = self.pairs[i]
        P = sl.pc
        if sl.ibit:
            return [f'ri = 0x{sl.lower:08x}u;']
        d = sl.l
        name, dest = sl.name, d['dest']
        ft, fs, it, is_, id_ = d['ft'], d['fs'], d['it'], d['is'], d['id']
        imm = d['imm11']
        pc = sl.pc

        def vi_set(reg, expr):
            return [f'i{reg} = ({expr}) & 0xffffu;'] if reg else []

        def addr(base, off=0):
            wrap = f'qw(dm, dq, i{base}, {off})' if off else f'qw(dm, dq, i{base})'
            fast = self.pass_access.get(i)
            return f'qw_pass({fast[0]}, {fast[1]}, {wrap})' if fast else wrap

        def vf_set(expr):
            return [f'f{ft} = blend<{dest}>(f{ft}, {expr});'] if ft and dest else []

        if name == 'nop':
            return []
        if sl.exec:
            self.last_div = None
            pcx = 'pc' if self.uniform else f'{P}u'
            return (self.flush() + [f's->cycle = {cx(*self.cyc[i])};',
                                    f'{{ u32 tgt = 0; vu_lower_exec(s, 0x{sl.lower:08x}u, {pcx}, &tgt); }}'] +
                    self.reload())
        if name == 'lq':
            return vf_set(f'load({addr(is_, imm)})')
        if name == 'sq':
            return [f'put<{dest}>({addr(it, imm)}, f{fs});'] if dest else []
        if name in ('ilw', 'ilwr'):
            ls = lanes(dest)
            if not ls or not it:
                return []
            root = [f'[[maybe_unused]] const u32 aw{P} = i{it};'] if f'aw{P}' in self.pass_roots else []
            return vi_set(it, f'word_at({addr(is_, imm if name == "ilw" else 0)} + {4 * ls[0]})') + root
        if name in ('isw', 'iswr'):
            ls = lanes(dest)
            if not ls:
                return []
            out = [f'{{ u8* const q = {addr(is_, imm if name == "isw" else 0)}; '
                   f'const u32 v = i{it} & 0xffffu;']
            out += [f'  word_put(q + {4 * l}, v);' for l in ls]
            return out + ['}']
        if name in ('iaddiu', 'isubiu'):
            imm15 = ((d['word'] >> 10) & 0x7800) | (d['word'] & 0x7ff)
            return vi_set(it, f'i{is_} {"+" if name == "iaddiu" else "-"} {imm15}u')
        if name == 'iaddi':
            return vi_set(it, f'i{is_} + u32({d["imm5"]})')
        if name in ('iadd', 'isub', 'iand', 'ior'):
            o = {'iadd': '+', 'isub': '-', 'iand': '&', 'ior': '|'}[name]
            return vi_set(id_, f'i{is_} {o} i{it}')
        w = d['word']
        imm24, imm12 = w & 0xffffff, (((w >> 21) & 1) << 11) | (w & 0x7ff)
        mac = f'{self.seen(i, "mac")}' if name in MAC_READ else ''
        clip = f'{self.seen(i, "clip")}' if name in CLIP_READ else ''
        simple = {
            'fceq': lambda: vi_set(1, f'(({clip} ^ 0x{imm24:06x}u) & 0xffffffu) == 0'),
            'fcset': lambda: [f's->clip = 0x{imm24:06x}u;'],
            'fcand': lambda: vi_set(1, f'({clip} & 0x{imm24:06x}u) != 0'),
            'fcor': lambda: vi_set(1, f'(({clip} | 0x{imm24:06x}u) & 0xffffffu) == 0xffffffu'),
            'fseq': lambda: vi_set(it, f'(s->status & 0xfffu) == {imm12}u'),
            'fsset': lambda: [f's->status = (s->status & 0x3fu) | {imm12 & 0xfc0}u;'],
            'fsand': lambda: vi_set(it, f's->status & {imm12}u'),
            'fsor': lambda: vi_set(it, f's->status | {imm12}u'),
            'fmeq': lambda: vi_set(it, f'((i{is_} ^ {mac}) & 0xffffu) == 0'),
            'fmand': lambda: vi_set(it, f'i{is_} & {mac}'),
            'fmor': lambda: vi_set(it, f'i{is_} | {mac}'),
            'fcget': lambda: vi_set(it, f'{clip} & 0xfffu'),
        }
        if name in simple:
            return simple[name]()
        if name in ('b', 'waitq', 'waitp'):
            return []
        if name == 'bal':
            return vi_set(it, f'{pc + 2}u')
        if name == 'jr':
            return [f'const u32 j{P} = i{is_} & {self.mask}u;']
        if name == 'jalr':
            return [f'const u32 j{P} = i{is_} & {self.mask}u;'] + vi_set(it, f'{pc + 2}u')
        if name in ('ibeq', 'ibne'):
            o = '==' if name == 'ibeq' else '!='
            return [f'const bool t{P} = (i{is_} & 0xffffu) {o} (i{it} & 0xffffu);']
        if name in ('ibltz', 'ibgtz', 'iblez', 'ibgez'):
            o = {'ibltz': '<', 'ibgtz': '>', 'iblez': '<=', 'ibgez': '>='}[name]
            return [f'const bool t{P} = s16(i{is_} & 0xffffu) {o} 0;']
        if name == 'move':
            return vf_set(f'f{fs}')
        if name == 'mr32':
            return vf_set(f'mr32(f{fs})')
        if name in ('lqi', 'lqd'):
            out = vi_set(is_, f'i{is_} - 1u') if name == 'lqd' else []
            out += vf_set(f'load({addr(is_)})')
            return out + (vi_set(is_, f'i{is_} + 1u') if name == 'lqi' else [])
        if name in ('sqi', 'sqd'):
            out = vi_set(it, f'i{it} - 1u') if name == 'sqd' else []
            out += [f'put<{dest}>({addr(it)}, f{fs});'] if dest else []
            return out + (vi_set(it, f'i{it} + 1u') if name == 'sqi' else [])
        c = cx(*self.cyc[i])
        if name in DIVIDER_LOWER:
            self.last_div = (i, 13 if name == 'rsqrt' else 7)
            args = {'div': f'lane<{d["fsf"]}>(f{fs}), lane<{d["ftf"]}>(f{ft})',
                    'sqrt': f'lane<{d["ftf"]}>(f{ft})',
                    'rsqrt': f'lane<{d["fsf"]}>(f{fs}), lane<{d["ftf"]}>(f{ft})'}[name]
            return [f'[[maybe_unused]] const u32 qd{P} = {name}_q(s, {c}, {args});']
        if name == 'mtir':
            root = [f'[[maybe_unused]] const u32 am{P} = i{it};'] if f'am{P}' in self.pass_roots else []
            return vi_set(it, f'lane_bits<{d["fsf"]}>(f{fs})') + root
        if name == 'mfir':
            return vf_set(f'mfir(i{is_})')
        if name == 'mfp':
            return vf_set('splat(s->p)')
        if name in ('xtop', 'xitop'):
            return vi_set(it, (f'vif1_{name[1:]}()') if self.unit == 1 else '0u')
        if name == 'xgkick':
            return [f'vu_xgkick(s, i{is_});'] if self.unit == 1 else []
        raise ValueError(f'pair {pc}: no code form for lower op {name}')

    # -- locals --

    def scan_regs(self):
        vf, vi = set(), set()
        acc = ri = mem = False
        self.vf_written, self.vi_written = set(), set()
        self.acc_written = self.ri_written = False
        self.first = {}  # local name -> the first pair that names it
        for i, sl in enumerate(self.pairs):
            a, b, c, d = sl.regs()
            vf |= a
            vi |= b
            acc |= c
            ri |= d
            for name in [f'f{r}' for r in a] + [f'i{r}' for r in b] + (['acc'] if c else []) + \
                    (['ri'] if d else []):
                self.first.setdefault(name, i)
            mem |= sl.memory()
            for reg, _ in sl.upper_writes()[0]:
                self.vf_written.add(reg)
            if sl.upper_writes()[1]:
                self.acc_written = True
            if sl.ibit:
                self.ri_written = True
            elif sl.l is not None and not sl.exec:
                if sl.l['writes']:
                    self.vf_written.add(sl.l['writes'][0])
                for reg in self.vi_targets(sl):
                    self.vi_written.add(reg)
        self.vf, self.vi, self.acc, self.ri, self.mem = sorted(vf), sorted(vi), acc, ri, mem
        self.vf_written &= set(self.vf)

    def pass_addresses(self):
        """A loop's data-memory accesses that its passes after the first make at a fixed offset
        from a value known when the pass starts: a vi register's value then, an MTIR's value
        (its source not written earlier in the pass, or loaded by the pass before any store of
        it), or an ILW's made before any store of the pass (ai<reg>, am<pc>, aw<pc>), moved by
        the pass's constant adds. The test of a pass's spans (pass_spans), made where the loop
        goes on, lets those passes index data memory with no wrap; a pass whose spans may wrap
        leaves the loop and runs as a first pass, with every access wrapped (inside the block
        where only a span of a value read from data memory fails, see peeks). Sets
        pass_access: pair index -> (root, offset); pass_roots: root -> [the expression of its
        value at a pass's start, lowest offset, highest offset]."""
        self.pass_access, self.pass_roots = {}, {}
        if not (self.loop and self.mem) or any(sl.exec for sl in self.pairs):
            return
        sym = {r: (f'ai{r}', f'i{r}', 0) for r in range(16)}
        # Roots read from data memory (see peek) only where a later pass may run in the first
        # pass's form, whose accesses all wrap, when one of their spans fails (a loop that reads
        # a record ahead finds anything there in its last pass): that form is any pass's where
        # no divider result stays in locals and no tail of a pass joins the next.
        peeks = not any(sl.name in DIVIDER_LOWER for sl in self.pairs if sl.l is not None) and \
            not (self.carry and self.tail) and not self.handed
        written = set()  # vf registers written earlier in the pass
        # vf registers whose newest value in the pass is a load at (root, offset) made before any
        # store of the pass: dest mask, root, offset
        loaded = {}
        stored = False  # a store came earlier in the pass
        for i, sl in enumerate(self.pairs):
            d, n = sl.l, sl.name
            load_of = None
            if d is not None:
                step, base, off = 0, None, 0
                if n in ('lq', 'ilw', 'isw'):
                    base, off = d['is'], d['imm11']
                elif n == 'sq':
                    base, off = d['it'], d['imm11']
                elif n in ('ilwr', 'iswr', 'lqi', 'lqd'):
                    base = d['is']
                elif n in ('sqi', 'sqd'):
                    base = d['it']
                if n in ('lqd', 'sqd'):
                    step = -1
                elif n in ('lqi', 'sqi'):
                    step = 1
                if base is not None:
                    k = sym.get(base)
                    if n in ('lqd', 'sqd') and k is not None:
                        k = (k[0], k[1], k[2] - 1)
                    if k is not None and -64 <= k[2] + off <= 64:
                        self.pass_access[i] = (k[0], k[2] + off)
                        r = self.pass_roots.setdefault(k[0], [k[1], 0, 0])
                        r[1], r[2] = min(r[1], k[2] + off), max(r[2], k[2] + off)
                        if peeks and not stored and k[0].startswith('ai'):
                            load_of = (k[0], k[2] + off)
                    if n in ('sq', 'sqi', 'sqd', 'isw', 'iswr'):
                        stored = True
                    if step and base:
                        sym[base] = None if k is None else (k[0], k[1], k[2] + (step if step > 0 else 0))
                for t in self.vi_targets(sl):
                    if n in ('lqi', 'lqd', 'sqi', 'sqd'):
                        continue
                    k = sym.get(d['is'])
                    if n in ('iaddiu', 'isubiu') and k is not None:
                        imm15 = ((d['word'] >> 10) & 0x7800) | (d['word'] & 0x7ff)
                        sym[t] = (k[0], k[1], k[2] + (imm15 if n == 'iaddiu' else -imm15))
                    elif n == 'iaddi' and k is not None:
                        sym[t] = (k[0], k[1], k[2] + d['imm5'])
                    elif n == 'mtir' and d['fs'] not in written:
                        sym[t] = (f'am{sl.pc}', f'lane_bits<{d["fsf"]}>(f{d["fs"]}) & 0xffffu', 0)
                    elif n == 'mtir' and (8 >> d['fsf']) & loaded.get(d['fs'], (0,))[0]:
                        # the next pass's value, read where its load will find it (no store of
                        # that pass comes first)
                        _, root, at = loaded[d['fs']]
                        sym[t] = (f'am{sl.pc}', self.peek(root, at, d['fsf']), 0)
                    elif n in ('ilw', 'ilwr') and load_of is not None and lanes(d['dest']):
                        sym[t] = (f'aw{sl.pc}', self.peek(*load_of, lanes(d['dest'])[0]), 0)
                    else:
                        sym[t] = None
            writes = sl.vf_writes()
            written |= {reg for reg, _ in writes}
            for reg, _ in writes:
                loaded.pop(reg, None)
            if load_of is not None and n in ('lq', 'lqi', 'lqd') and d['ft'] and d['dest'] and \
                    [reg for reg, _ in writes].count(d['ft']) == 1:
                loaded[d['ft']] = (d['dest'], *load_of)

    def peek(self, root, off, lane):
        """The value of lane `lane` of data memory quadword `off` from root `root` (an ai root),
        as a 16-bit vi value, read where the loop goes on: what the next pass loads there."""
        return f'word_at(qw_at(dm, {self.pass_roots[root][0]}, {off}) + {4 * lane}) & 0xffffu'

    def pass_spans(self, peeked):
        """The test that every access of the next pass (see pass_addresses) lies in data
        memory, from its roots' values now: of the roots that are not read from data memory
        (peeked false), or of those that are (which read quadwords the others' test covers)."""
        return ' && '.join(f'spans({e}, {lo}, {hi - lo}u, dq)'
                           for _, (e, lo, hi) in sorted(self.pass_roots.items())
                           if ('(dm' in e) == peeked)

    def vi_targets(self, sl):
        d, n = sl.l, sl.name
        out = []
        if n in ('ilw', 'ilwr', 'iaddiu', 'isubiu', 'iaddi', 'fmeq', 'fmand', 'fmor', 'fcget',
                 'fseq', 'fsand', 'fsor', 'bal', 'jalr', 'mtir', 'xtop', 'xitop'):
            out.append(d['it'])
        if n in ('iadd', 'isub', 'iand', 'ior'):
            out.append(d['id'])
        if n in ('fceq', 'fcand', 'fcor'):
            out.append(1)
        if n in ('lqi', 'lqd'):
            out.append(d['is'])
        if n in ('sqi', 'sqd'):
            out.append(d['it'])
        return [r for r in out if r]

    def flush(self):
        out = [f'store({self.vfp}[{r}], f{r});' for r in self.vf]
        if self.acc:
            out.append('store(s->acc, acc);')
        out += [f's->vi[{r}] = i{r};' for r in self.vi if r or self.unit == 0]
        if self.ri:
            out.append('s->vi[21] = ri;')
        return out

    def q_reload(self):
        """Q in its local again after a call that may have made a result visible."""
        return ['qv = s->vi[22];'] if self.uses_q else []

    def reload(self):
        out = [f'f{r} = load({self.vfp}[{r}]);' for r in self.vf] + self.q_reload()
        if self.acc:
            out.append('acc = load(s->acc);')
        out += [f'i{r} = s->vi[{r}];' for r in self.vi if r or self.unit == 0]
        if self.ri:
            out.append('ri = s->vi[21];')
        return out

    def writeback(self):
        out = [f'store({self.vfp}[{r}], f{r});' for r in sorted(self.vf_written)]
        if self.loop and len(out) > 1:
            # (the register file's pointer loaded once for the stores, which could otherwise
            # change s->vf for the compiler)
            out = ['{', '  f32 (*const vw)[4] = s->vf;'] + \
                [f'  store(vw[{r}], f{r});' for r in sorted(self.vf_written)] + ['}']
        if self.acc_written:
            out.append('store(s->acc, acc);')
        out += [f's->vi[{r}] = i{r};' for r in sorted(set(self.vi_written))]
        if self.ri_written:
            out.append('s->vi[21] = ri;')
        # ready cycles of the fields written, from each field's last write, where one can still
        # stall a read: a field ready by the cycle the block ends at (and so was its ready cycle
        # from before the block, which is no later) stalls nothing from then on; nor does any
        # after a block that ends the program, as the run loop's ending puts the cycle
        # VU_END_CYCLES on, past every result of the block
        if self.done:
            return out
        by = {}
        for (reg, l), i in self.lastw.items():
            if self.ready_by_end(i):
                continue
            key = (f's->vf_ready[{reg}]', self.ready_at(i))
            by[key] = by.get(key, 0) | 8 >> l
        for l, i in self.lastw_acc.items():
            if self.ready_by_end(i):
                continue
            key = ('s->acc_ready', self.ready_at(i))
            by[key] = by.get(key, 0) | 8 >> l
        for (where, when), m in sorted(by.items()):
            out.append(f'ready<{m}>({where}, {when});')
        return out

    def ready_at(self, i):
        b, o = self.cyc[i]
        return cx(b, o + 4)

    def ready_by_end(self, i):
        """Whether a field written at pair i is ready by the cycle after the block's last pair."""
        (b, o), (lb, lo) = self.cyc[i], self.cyc[-1]
        if b == lb:
            return o + 4 <= lo + 1
        return self.L - 1 - i >= 3  # each pair takes a cycle at least

    # -- a loop's values carried from pass to pass --

    def carry_locals(self):
        # (cv, whether the last pass left its tail in cv<k> (cr<k>: its results), is false in
        # the first pass and true after it: see peeled)
        out = [] if self.late else [
            f'__m128 cr{k} = _mm_setzero_ps();' if self.lane_carried(e) else f'u32 cv{k} = 0;'
            for k, e in enumerate(self.tail)]
        out.append('MacAcc<ZeroSign> lav;  // the OR of the MAC values always computed, as lane masks')
        # a loop without tracked values reads none of nt, lmf and hmf
        out.append('u32 la = 0, lt = 0, na = 0;  // OR and count of MAC values due since the loop began (always, tracked)')
        out.append('[[maybe_unused]] u32 nt = 0, lmf = 0;  // tracked count; the last MAC value due (any)')
        out.append('u32 lmn = 0, lcl = 0;  // the last MAC value due (always) and clipping value')
        out.append('[[maybe_unused]] bool hmf = false;')
        out.append('bool hmn = false, hcl = false;')
        return out

    def carry_fold(self):
        """At a pass's end: the last pass's tail and this pass's values that fell due join the
        loop's sums (tracked ones count only with tracked flags on, and are 0 otherwise)."""
        def fold(e, v):
            if e['kind'] == 'clip':
                return [f'++na; lcl = {v}; hcl = true;']
            if e['tracked']:
                return [f'lt |= {v}; ++nt; lmf = {v}; hmf = true;']
            return [f'la |= {v}; ++na; lmf = lmn = {v}; hmf = hmn = true;']
        out = []
        carried = [e for e in self.entries if e.get('carried') is not None]
        own = [e for e in self.entries if e.get('carried') is None and e['cls'] == 'applied']
        macs = [e for e in own if e['kind'] == 'mac']
        always = [e for e in macs if not e['tracked']]
        if carried:
            out.append('if (cv) {')
            for e in carried:
                if self.lane_carried(e):
                    # the last MAC value due is a pass's own (taken at the exit)
                    out.append(f'  lav.template add<{self.mac_dest(e)}>(cr{e["carried"]}); ++na; '
                               'hmf = hmn = true;')
                else:
                    out += ['  ' + l for l in fold(e, self.value(e))]
            out.append('}')

        n_always = sum(1 for e in own if not e['tracked'])
        n_tracked = len(own) - n_always
        if n_always:
            out.append(f'na += {n_always};')
        if n_tracked:
            out.append(f'nt += {n_tracked};')
        if macs and not self.last_at_exit(macs):
            out.append(f'lmf = {self.value(macs[-1])}; hmf = true;')
        elif macs:
            out.append('hmf = true;')
        if always and not self.last_at_exit(macs):
            out.append(f'lmn = {self.value(always[-1])}; hmn = true;')
        elif always:
            out.append('hmn = true;')
        clips = [e for e in own if e['kind'] == 'clip']
        if clips:
            out.append(f'lcl = {self.value(clips[-1])}; hcl = true;')
        return out

    def carry_on(self):
        """Where the loop goes on: the pass's tail joins the loop's sums there rather than at
        the next pass's end (see carried_late)."""
        out = []
        for e in self.tail:
            v = self.value(e)
            if e['kind'] == 'clip':
                out.append(f'++na; lcl = {v}; hcl = true;')
            elif self.lane_carried(e):
                # the last MAC value due is a pass's own (taken at the exit)
                out.append(f'lav.template add<{self.mac_dest(e)}>(r{e["pc"]}); ++na; hmf = hmn = true;')
            elif e['tracked']:
                out.append(f'lt |= {v}; ++nt; lmf = {v}; hmf = true;')
            else:
                out.append(f'la |= {v}; ++na; lmf = lmn = {v}; hmf = hmn = true;')
        return out

    def carried_late(self, lines):
        """A carrying loop whose passes look at the last pass's tail only where they join it to
        the loop's sums (at their end): it joins them where the loop goes on instead, so that
        no value of it lives on across the next pass (the sums are read only at the exit, after
        that join either way)."""
        names = re.compile(r'\bc[vr]\d+\b')
        if 'if (cv) {' not in lines:
            return lines
        start = lines.index('if (cv) {')
        end = lines.index('}', start)
        keep = lines[:start] + lines[end + 1:]
        sets = re.compile(r'\s*(c[vr]\d+ = [^;]*|cv = true);')
        if any(names.search(l) for l in keep if not sets.fullmatch(l)):
            return lines
        out = []
        for l in keep:
            if sets.fullmatch(l):
                if l.strip() == 'cv = true;':
                    ind = l[:len(l) - len(l.lstrip())]
                    out += [ind + x for x in self.carry_on()]
                continue
            out.append(l)
        self.late = True
        return out

    def last_at_exit(self, macs):
        """Whether a carrying loop's last MAC value due is taken once, at its exit (from the last
        pass's result) rather than pass by pass: it is always computed and no flag read looks."""
        return (self.carry and not self.mac_reads and bool(macs) and not macs[-1]['tracked'] and
                self.mac_dest(macs[-1]) is not None)

    def carry_exit(self, c):
        """The run state at the loop's exit: everything due since the loop began, and this pass's
        tail queued."""
        trig = self.trig([e for e in self.entries if e['window'] == self.L], self.L, c, True)
        if self.prev_divider(self.L) is None:
            # without tracked values in the loop there is no fl (nor nt) to test
            trig = f'{trig} || na != 0' + (' || (fl && nt != 0)' if self.fl else '')
        out = [f'const bool looked = {trig};']
        own = [e for e in self.entries if e.get('carried') is None and e['cls'] == 'applied']
        macs = [e for e in own if e['kind'] == 'mac']
        if self.last_at_exit(macs):
            out.append(f'lmf = lmn = {self.value(macs[-1])};  // the last pass\'s')

        def settle(rest, fl):
            assert len(rest) <= 4, 'more values to settle than VU_SETTLE_MAX'
            lines = ['VuSettle y;',
                     f'y.applied = {"na + nt" if fl else "na"};',
                     f'y.has = ({"hmf" if fl else "hmn"} ? 1 : 0) | (hcl ? 2 : 0);',
                     f'y.mac_last = {"lmf" if fl else "lmn"};',
                     'y.mac_any = la | lav.value() | lt;',
                     'y.clip_last = lcl;',
                     f'y.n = {len(rest)};',
                     f'y.kinds = {sum(1 << k for k, e in enumerate(rest) if e["kind"] == "clip")};']
            for k, e in enumerate(rest):
                lines += [f'y.due[{k}] = {self.due(e)};', f'y.value[{k}] = {self.value(e)};']
            lines.append(f'vu_fast::settle(s, {c}, looked, y);')
            return ['{'] + ['  ' + l for l in lines] + ['}']
        if self.fl:
            out += (['if (fl) {'] + ['  ' + l for l in settle(self.tail, True)] + ['} else {'] +
                    ['  ' + l for l in settle([e for e in self.tail if not e['tracked']], False)] +
                    ['}'])
        else:
            out += settle(self.tail, False)
        return out

    def peeled(self, body):
        """A loop's body as its first pass and as the passes after it. After the first pass
        every ready cycle from before the loop has passed (pg<i> is 0), the last pass left its
        tail (cv is true), and, where the pass's last divider result is read within the pass,
        no Q result is pending up to the pass's first divider: those tests fold away there."""
        div = [k for k, l in enumerate(body) if re.search(r'\bqd\d+ = (div|sqrt|rsqrt)_q\(', l)]
        seen = [k for k, l in enumerate(body) if l.startswith('q_seen(')]
        q_done = bool(div) and any(k > div[-1] for k in seen)
        first, steady = [], []
        for k, l in enumerate(body):
            if re.fullmatch(r'\s*(cv = true|pg\d+ = 0);', l):
                if self.peeked and 'pg' in l:
                    first.append(l)  # (a later pass may run in the first pass's form)
                continue
            if l.strip() == 'continue;':
                first.append(l.replace('continue;', 'goto steady;'))
                steady.append(l)
                continue
            first.append(re.sub(r'\bcv\b', 'false', l))
            l = re.sub(r'\bpg\d+\b', '0', re.sub(r'\bcv\b', 'true', l))
            if q_done and k <= div[0]:
                if re.fullmatch(r'\s*q_at\(s, [^;]*\);', l):
                    continue
                l = l.replace('q_wait(s)', '0')
                l = re.sub(r'^(\s*)if \(s->q_pending( && .*)?\) \{$', r'\1if (false) {', l)
            steady.append(l)
        return first, self.q_held(steady)

    @staticmethod
    def q_held(steady):
        """The passes after a loop's first where the one divider start of a pass is read by the
        same pass (and nothing else of the pass looks at the divider's state): the result stays
        in locals from pass to pass and the run state's divider fields are written at the exit."""
        div = [k for k, l in enumerate(steady) if re.search(r'\bqd\d+ = (div|sqrt|rsqrt)_q\(', l)]
        if len(div) != 1:
            return steady
        m = re.match(r'(\[\[maybe_unused\]\] )?const u32 (qd\d+) = (div|sqrt|rsqrt)_q\(s, (c\d+), ',
                     steady[div[0]])
        ends = [k for k, l in enumerate(steady) if l.strip() == 'continue;']
        if not m or len(ends) != 1:
            return steady
        qd, kind, c = m.group(2), m.group(3), m.group(4)
        seen = [k for k, l in enumerate(steady) if l == f'q_seen(s, {qd}, qv);']
        if len(seen) != 1 or not div[0] < seen[0] < ends[0]:
            return steady
        # nothing else of the pass may read or write the divider's state
        others = re.compile(r'\bq_(pending|due|wait|at|older|seen)\b|next_event|settle_divider|'
                            r'vu_lower_exec|\breturn\b|_q\(')
        dead, close = set(), None  # the lines of an if (false) block
        for k, l in enumerate(steady):
            if close is None and l.strip() == 'if (false) {':
                close = l[:len(l) - len(l.lstrip())] + '}'
            elif close is not None:
                dead.add(k)
                if l == close:
                    close = None
        if any(others.search(l) for k, l in enumerate(steady[:ends[0]])
               if k not in (div[0], seen[0]) and k not in dead):
            return steady
        out = list(steady)
        out[div[0]] = out[div[0]].replace(f'{kind}_q(', f'{kind}_q_held(')
        out[seen[0]] = f'qv = {qd};'
        assert out[ends[0] + 1] == '}'
        latency = 13 if kind == 'rsqrt' else 7
        out.insert(ends[0] + 2, f'q_leave(s, {c} + {latency}, qv);  // the last pass\'s divider result')
        return out

    @staticmethod
    def q_known(body):
        """After the block reads its own divider's result (q_seen) no Q result is pending until
        its next divider: the tests of one (q_wait, q_at, an older result's settle) go."""
        out, known, skip = [], False, None
        for l in body:
            if skip is not None:
                if l == skip:
                    skip = None
                continue
            if re.search(r'\bqd\d+ = (div|sqrt|rsqrt)_q\(', l):
                known = False
            if known:
                m = re.fullmatch(r'(\s*)if \(s->q_pending( && .*)?\) \{', l)
                if m:
                    skip = m.group(1) + '}'
                    continue
                if re.fullmatch(r'\s*q_at\(s, [^;]*\);', l):
                    continue
                l = l.replace(', q_wait(s)', '')  # a term of latest(), never its first
            if l.lstrip().startswith('q_seen('):
                known = True
            out.append(l)
        return out

    # -- the function --

    def function(self, fname, prelude=()):
        self.snap = set()
        self.scan_regs()
        self.uses_q = any(sl.u['kind'] == 'fmac' and sl.u['dest'] and sl.u['operand'] == I.K_Q
                          for sl in self.pairs)
        prs = self.pairs
        body = []
        # A loop block in two forms more, with the flags test a constant: the passes then carry
        # no test of it and none of the work of the form not taken.
        fl_forms = self.fl and self.loop
        if fl_forms:
            body.append('constexpr bool fl = Fl;')
        elif self.fl:
            body.append('const bool fl = !s->skip_mac_flags;')
        # The register file's pointer in a local outside loops: a register's store could
        # otherwise change s->vf for the compiler, which would load it again for the next. (A
        # loop keeps loading it: held over the passes it takes a register the passes need.)
        self.vfp = 's->vf' if self.loop else 'vf'
        if self.vf and not self.loop:
            body.append('f32 (*const vf)[4] = s->vf;')
        if self.mem:
            body.append('[[maybe_unused]] u8* const dm = s->data;')
            # (the unit's data memory is always its whole size: s->data_qwords is that count)
            if self.unit == 1:
                body.append(f'[[maybe_unused]] constexpr u32 dq = VU1_MEM_SIZE / 16 - 1;  // data memory\'s quadwords, less one')
            else:
                body.append('[[maybe_unused]] const u32 dq = s->data_qwords - 1;')
        # Locals of every register the block names (some only where a dest mask is empty). A
        # block that runs once loads each where it is first named: the compiler cannot move a
        # load past the block's stores to data memory, and a value loaded early lives (and
        # spills) all the way.
        decl = {}
        for r in self.vf:
            decl[f'f{r}'] = f'[[maybe_unused]] __m128 f{r} = load({self.vfp}[{r}]);'
        if self.acc:
            decl['acc'] = '[[maybe_unused]] __m128 acc = load(s->acc);'
        for r in self.vi:
            # (vi00 is zero: every write of it is dropped; VU0 blocks load it, as they load the
            # data memory's size: the pose program ran slower in time with both constant)
            decl[f'i{r}'] = (f'[[maybe_unused]] u32 i{r} = s->vi[{r}];' if r or self.unit == 0 else
                             '[[maybe_unused]] constexpr u32 i0 = 0;')
        if self.ri:
            decl['ri'] = '[[maybe_unused]] u32 ri = s->vi[21];'
        lazy = not self.loop and not any(sl.exec for sl in prs)
        if not lazy:
            body += list(decl.values())
        if self.uses_q:
            body.append('u32 qv = s->vi[22];  // Q, kept in step with the run state')
        body.append('u64 cb = s->cycle;')
        inner = []
        self.pass_addresses()
        inner += [f'[[maybe_unused]] const u32 {k} = i{k[2:]};'
                  for k in sorted(self.pass_roots) if k.startswith('ai')]
        # (mag: the largest magnitude of the fields checked so far, as bits; ok: it was within
        # the bound when last looked at; see bounds)
        self.unchecked = set()
        if any(self.unclamped.values()):
            inner += ['__m128i mag = _mm_setzero_si128();', 'bool ok = true;']
            if not lazy:
                # (the registers the block never writes first: a loop's compiled code checks
                # those once, before its passes)
                def written(reg):
                    return self.acc_written if reg == 'acc' else reg in self.vf_written
                inner += [self.bound_check(r, m, ids) for r, (m, ids) in
                          sorted(self.guard_in.items(), key=lambda g: written(g[0]))]
        inner += self.accumulators()
        self.tracked_group = []
        self.last_div = None
        for i, sl in enumerate(prs):
            # Tracked values are needed by a sync point or a flag read; at most four wait.
            if sl.sync or sl.name in MAC_READ or len(self.tracked_group) >= 4:
                inner += self.flush_tracked()
            inner.append(f'// {sl.pc}')
            if lazy:
                inner += [line for name, line in decl.items() if self.first[name] == i]
                inner += [self.bound_check(r, m, ids) for r, (m, ids) in self.guard_in.items()
                          if self.first['acc' if r == 'acc' else f'f{r}'] == i]
            if i in self.dyn:
                first, terms = self.dyn[i]
                inner.append(f'const u64 c{sl.pc} = latest({first}, {", ".join(terms)});')
            c = cx(*self.cyc[i])
            if sl.sync == 'full':
                inner += self.commit(i, c) + ['@snapshot']
            elif sl.sync == 'next':
                inner += self.settle_next(i, c)
            elif sl.sync == 'q':
                inner += self.q_read(i, c)
            elif sl.sync == 'p':
                inner.append(f'p_at(s, {c});')
            inner += self.ok_at(i)
            inner += self.upper_code(i)
            inner += self.lower_code(i)
            if i in self.guard_load:
                inner.append(self.bound_check(*self.guard_load[i]))
            inner += self.upper_write(i)
            inner += self.entry_code(i)
            if sl.sync == 'full':
                inner.append('@snapshot')  # the pair's own op may write a flag register
        inner += self.flush_tracked()
        snap = self.snapshot()
        last = cx(*self.cyc[-1])
        if self.carry:
            inner += self.carry_fold()
        elif self.loop:
            inner += self.commit(self.L, last)
        end = cx(self.cyc[-1][0], self.cyc[-1][1] + 1)
        # The registers go back before the run state is settled: nothing lives across the call.
        exit_ = self.writeback() + (self.carry_exit(last) if self.carry else [])
        if not self.loop:
            exit_ += self.commit(self.L, last, end if self.done else None)
        exit_.append(f's->cycle = {end};')
        if self.loop:
            take = self.resolved[0]
            cond = 'n + ' + str(self.L) + ' <= vu_step_limit'
            if take != 'true':
                cond = f'{take} && {cond}'
            if self.pass_roots:
                cond = f'{cond} && {self.pass_spans(False)}'
            peeked = self.peeked = self.pass_spans(True)
            cont = [f'rd{reg}_{l} = {self.ready_at(self.lastw[(reg, l)])};'
                    for reg, l in self.rd if (reg, l) in self.lastw]
            cont += [f'pg{i} = 0;' for i in sorted(self.pg)]
            if not self.carry:
                cont += snap
            if self.carry:
                cont += [f'cr{k} = r{e["pc"]};' if self.lane_carried(e) else
                         f'cv{k} = {self.value(e)};' for k, e in enumerate(self.tail)]
                cont += ['cv = true;'] if self.tail else []
            # (a pass whose roots read from data memory fail their test runs in the first
            # pass's form)
            again = [f'  if (!({peeked}))', '    goto again;'] if peeked else []
            inner += [f'n += {self.L};', f'if ({cond}) {{'] + ['  ' + l for l in cont] + \
                     [f'  cb = {end};'] + again + ['  continue;', '}']
            self.late = False
            if self.carry and self.tail:
                inner = self.carried_late(inner)
            exit_.append('st->steps = n;')
        else:
            exit_.append(f'st->steps += {self.L};')
        if self.pending is not None:
            take, target = self.pending
            set_ = f'st->branch_pending = 1; st->branch_target = {target};'
            exit_.append(set_ if take == 'true' else f'if ({take}) {{ {set_} }}')
        if self.end_pending:
            exit_.append('st->end_pending = 1;')
        if self.done:
            exit_.append('st->end_pending = 1;')
            exit_.append('st->done = 1;')
        exit_ += self.exit_to()
        # The queue's newest values, before the locals are loaded; again after each full sync
        # and, in a loop that settles every pass, for the next pass.
        body = [f'u32 {l[:2]} = {l[5:]}' for l in snap] + body
        inner = [x for l in inner for x in (snap if l == '@snapshot' else [l])]
        # Two forms of a block whose MAC values join the status flags' OR: one for a status whose
        # sticky zero and sign flags are set already, which no value can change then (only FSSET
        # clears them), so that the OR keeps only the underflow lanes.
        # (the OR's type is MacAcc<ZeroSign> in both: the template's parameter, else a constant)
        ors = any(l.startswith('MacAcc<') for l in inner + self.carry_decl())
        forms = ors and not any(sl.exec or sl.name == 'fsset' for sl in prs)
        if ors and not forms:
            body.insert(0, 'constexpr bool ZeroSign = false;')
        pre = []
        params, args = self.params(), self.args()
        if forms or fl_forms:
            def call(zs):
                def one(fl):
                    targs = ([zs] if forms else []) + ([fl] if fl_forms else [])
                    return f'{fname}_as<{", ".join(targs)}>(s, st, pc{args})'
                if not fl_forms:
                    return one(None)
                return f's->skip_mac_flags ? {one("false")} : {one("true")}'
            pre = [f'static u32 {fname}(VuRunState* s, VuStep* st, u32 pc{params}) {{',
                   '  using namespace vu_page_support;']
            pre += ['  ' + l for l in prelude]
            if forms:
                pre += ['  if ((s->status & 0xc0u) == 0xc0u)  // sticky zero and sign',
                        f'    return {call("true")};',
                        f'  return {call("false")};', '}']
            else:
                pre += [f'  return {call("")};', '}']
            prelude = []
            tparams = (['bool ZeroSign'] if forms else []) + (['bool Fl'] if fl_forms else [])
            out = [f'template <{", ".join(tparams)}>',
                   f'static u32 {fname}_as(VuRunState* s, VuStep* st, u32 pc{params}) {{']
        else:
            out = [f'static u32 {fname}(VuRunState* s, VuStep* st, u32 pc{params}) {{']
        out.append('  using namespace vu_page_support;')
        out += ['  ' + l for l in prelude]
        if not self.uniform:
            out.append('  (void)pc;')
        out += ['  ' + l for l in body]
        if self.loop:
            out.append('  u32 n = st->steps;')
            if self.carry:
                out += ['  ' + l for l in self.carry_locals()]
            out += [f'  u64 rd{reg}_{l} = s->vf_ready[{reg}][{l}];' for reg, l in self.rd]
            for i, fields in sorted(self.pg.items()):
                init = fields[0] if len(fields) == 1 else f'latest({", ".join(fields)})'
                out.append(f'  u64 pg{i} = {init};')
            first, steady = self.peeled(self.q_known(inner + exit_))
            # (the first pass wraps every access; the passes after it are within their spans)
            access = re.compile(r'qw_pass\((\w+), (-?\d+), (qw\(dm, dq, i\d+(?:, -?\d+)?\))\)')
            first = [access.sub(r'\3', l) for l in first]
            steady = [access.sub(r'qw_at(dm, \1, \2)', l) for l in steady]
            if peeked:
                out.append('again:  // the first pass, and a later one whose accesses may wrap')
            out.append('  {  // the first pass')
            out += ['    ' + l for l in first]
            out.append('  }')
            out.append('steady:  // the passes after it')
            out.append('  for (;;) {')
            out += ['    ' + l for l in steady]
            out.append('  }')
        else:
            out += ['  ' + l for l in self.q_known(inner + exit_)]
        out.append('}')
        return out + ([''] + pre if pre else [])

    def fits(self):
        """Whether every sync point has at most VU_SETTLE_MAX values still to come."""
        return all(sum(1 for e in self.entries if e['window'] == w and e['cls'] != 'applied')
                   <= 4 for w in self.syncs)

    def params(self):
        """The handed values' parameters (see handed), and the same as arguments."""
        # (a value a newer one of its kind shadows is not read)
        return ''.join(f', [[maybe_unused]] u32 h{k}' for k in range(len(self.handed)))

    def args(self):
        return ''.join(f', h{k}' for k in range(len(self.handed)))

    def carry_decl(self):
        return [l for l in self.carry_locals() if l.startswith('MacAcc<')] if self.carry else []


# -- pages -------------------------------------------------------------------------------------

def page_slots(unit, page, words, listing=None):
    """The slots of a page, with the MAC values its function leaves out with tracked flags off."""
    base = page * 64
    slots = []
    for k, (lo, up) in enumerate(words):
        p = listing.pairs[k] if listing else None
        slots.append(Slot(unit, base + k, lo, up, p is not None and p.flags == 'tracked',
                          p is not None and p.entry))
    for k in mac_readable(slots):
        slots[k].tracked = False  # a flag read may see it: computed in every run
    return slots


def cross_loops(slots, lead, nxt):
    """The loops of this page that run on into the next page's content (its slots nxt) and branch
    back from there: (leader, fused slots) where from the leader to the end of the page and from
    the next page's start to its loop branch (and delay slot) no other branch or E bit stands."""
    out = []
    base = slots[0].pc
    for k, sl in enumerate(nxt[:63]):
        if not sl.branch or sl.name in ('jr', 'jalr') or sl.target() >> 6 != base >> 6:
            continue
        t = sl.target() - base
        if t not in lead:
            continue
        run = slots[t:] + nxt[:k + 2]
        if any(x.branch or x.ebit for x in run[:-2]) or run[-1].branch or run[-1].ebit:
            continue
        out.append((t, run))
    return out


def runs_on(slots, ks):
    """Whether the block of slots ks goes on at the next page's first pair (a leader there) as
    one block: its unit joins pages (JOIN_PAGES), it reaches it with nothing pending (no branch or
    E bit at its last pair or the one before) and shorter than a page."""
    unit = slots[0].unit
    return (JOIN_PAGES[unit] and ks[-1] == 63 and len(ks) < 64 and
            not any(slots[k].branch or slots[k].ebit for k in ks[-2:]))


def page_function(unit, page, name, words, listing=None, next_pages=()):
    """C++ source of the page function for words (64 (lower, upper) pairs). next_pages: contents
    the next page may hold (name, words, listing), for the loops that run on into it."""
    base = page * 64
    slots = page_slots(unit, page, words, listing)
    tracked = sum(1 << k for k, sl in enumerate(slots) if sl.tracked)
    ns = f'{name}_blocks'
    out = [f'namespace {ns} {{', '']
    first = slots[0]
    uniform = all(w == words[0] for w in words) and not first.branch and not first.ebit
    table = [None] * 64
    if uniform:
        # Every pair is the same: one block of one pair serves every slot.
        out += Block(unit, slots, [0], uniform=True).function('b')
        table = [('b', 1)] * 64
    else:
        lead = leaders(slots)
        spans = {s: block_slots(slots, s, lead) for s in sorted(lead)}
        chains = {base + s: (f'b{base + s}', len(ks)) for s, ks in spans.items()}
        # A loop that runs on into the next page, as one block where that page holds the content
        # it was generated with.
        fused = {}
        for nname, nwords, nlisting in next_pages:
            nslots = page_slots(unit, page + 1, nwords, nlisting)
            for t, run in cross_loops(slots, lead, nslots):
                fused.setdefault(t, []).append((nname, run))
            # A block that runs off the page's end, on into the next page's first block.
            nks = block_slots(nslots, 0, leaders(nslots))
            for t, ks in spans.items():
                if runs_on(slots, ks) and all(n != nname for n, _ in fused.get(t, [])):
                    fused.setdefault(t, []).append((nname, [slots[k] for k in ks] +
                                                    [nslots[k] for k in nks]))
        # Each block's function, and the forms of later blocks that take the values a block
        # calling them leaves still to come in registers (b<pc>_h<k>; see Block.handed).
        made = {}  # (leader, handed shape) -> (Block, [(next page's name, joined Block)]) or None
        work = [(s, ()) for s in spans]
        while work:
            key = work.pop(0)
            if key in made:
                continue
            s, shape = key
            try:
                made[key] = (Block(unit, slots, spans[s], chains=chains, handed=shape),
                             [(nname, Block(unit, run, range(len(run)), handed=shape))
                              for nname, run in fused.get(s, [])])
            except AssertionError:
                made[key] = None  # (a loop: its passes take no handed values)
                continue
            if shape and not all(b.fits() for b in [made[key][0]] + [b for _, b in made[key][1]]):
                made[key] = None
                continue
            out_shape = made[key][0].hand_shape()
            if out_shape:
                work += [(pc - base, out_shape) for _, pc in made[key][0].chain_exits()]
        names = {}
        for s, shape in made:
            if made[(s, shape)] is not None:
                k = sum(1 for t, sh in names if t == s and sh)
                names[(s, shape)] = f'b{base + s}_h{k}' if shape else f'b{base + s}'
        for (s, shape), m in made.items():
            if m is None:
                continue
            b = m[0]
            out_shape = b.hand_shape()
            for _, pc in b.chain_exits():
                if (pc - base, out_shape) in names:
                    b.hand_to[pc] = (names[(pc - base, out_shape)], len(spans[pc - base]))
        # A block may call a later one, so every block is declared first.
        out += [f'static u32 {names[key]}(VuRunState* s, VuStep* st, u32 pc'
                f'{made[key][0].params()});' for key in sorted(names)]
        # (the next page's functions, in namespace vu_page)
        decls = sorted({f'void {nname}(VuRunState* s, VuStep* st);'
                        for variants in fused.values() for nname, _ in variants})
        out[:0] = decls + [''] if decls else []
        out.append('')
        for key in sorted(names):
            s, shape = key
            fname = names[key]
            block, joined = made[key]
            prelude = []
            for nname, jb in joined:
                fn = f'b{base + s}_p{page + 1:02d}_{nname[-16:-8]}' + fname[len(f'b{base + s}'):]
                out += jb.function(fn)
                out.append('')
                prelude.append(f'// the block runs on into page {page + 1}: as one where that page '
                               f'holds {nname}')
                prelude.append(f'if (holds_page<{unit}>(s, {page + 1}, &{nname}) && '
                               f'may_chain(s, st, {len(jb.pairs)}))')
                prelude.append(f'  return {fn}(s, st, pc{jb.args()});')
            out += block.function(fname, prelude)
            out.append('')
            if not shape:
                table[s] = (fname, len(spans[s]))
    out.append('const VuBlock blocks[64] = {')
    for t in table:
        out.append(f'    {{{t[0]}, {t[1]}}},' if t else '    {nullptr, 0},')
    out += ['};', '', '// The page\'s words (lower, upper by slot), for the pairs it interprets.',
            'const u32 words[128] = {']
    for k in range(0, 64, 4):
        out.append('    ' + ' '.join(f'0x{lo:08x}, 0x{up:08x},' for lo, up in words[k:k + 4]))
    out += ['};', '', f'}}  // namespace {ns}', '',
            f'extern const VuPageCode {name}_code = {{{ns}::blocks, {ns}::words, '
            f'0x{tracked:x}ull, {page}u}};',
            '',
            f'void {name}(VuRunState* s, VuStep* st) {{ vu_page_run(s, st, {name}_code); }}']
    return '\n'.join(out)


HEADER = ['// Generated by tools/gen_vu_page.py. Do not edit.',
          '#include "vu_pages/vu_page_support.h"', '', 'namespace vu_page {', '']


def page_source(listing, next_paths=()):
    words, matched, how = vu_listing.resolve(listing)
    next_pages = []
    for path in next_paths:
        n = vu_listing.Listing(path)
        if n.unit == listing.unit and n.page == listing.page + 1:
            next_pages.append((n.name, vu_listing.resolve(n)[0], n))
    note = ('image reproduces the content hash' + (f' ({how})' if how else '') if matched
            else 'the content hash was not reproduced; the listing\'s behaviour is built')
    lines = [HEADER[0], f'// {listing.path.split("vu_pages/")[-1]}: {listing.title}; {note}.'] + HEADER[1:]
    lines.append(page_function(listing.unit, listing.page, listing.name, words, listing,
                               next_pages))
    lines += ['', f'VU_PAGE_CODE({listing.name}, {listing.unit}, {listing.page}, '
                  f'0x{listing.hash:016x})']
    if not matched:
        # The function does what the interpreter does on the built image, so that image (which
        # tests and benchmarks load) finds it by its own hash too.
        own = vu_listing.fnv_hash(vu_listing.image_of(words))
        lines.append(f'VU_PAGE_CODE({listing.name}, {listing.unit}, {listing.page}, 0x{own:016x})')
    lines += ['', '}  // namespace vu_page', '']
    return '\n'.join(lines)


def zero_name(unit, page):
    return f'u{unit}_p{page:02d}_zero'


def zero_source():
    lines = [HEADER[0], '// All-zero pages (code memory nobody loaded), one function per unit and page.'] + HEADER[1:]
    for unit in (0, 1):
        for page in range(UNIT_PAGES[unit]):
            lines.append(page_function(unit, page, zero_name(unit, page), [(0, 0)] * 64))
            lines.append(f'VU_PAGE_CODE({zero_name(unit, page)}, {unit}, {page}, '
                         f'0x{ZERO_HASH:016x})')
            lines.append('')
    lines += ['}  // namespace vu_page', '']
    return '\n'.join(lines)


def images_source(paths):
    rows = []
    listings = []
    for path in paths:
        listing = vu_listing.Listing(path)
        words, matched, _ = vu_listing.resolve(listing)
        listings.append((listing, words))
        rows.append((listing.unit, listing.page, listing.hash, matched, listing.name,
                     vu_listing.image_of(words), path.split('vu_pages/')[-1]))
    # The loops and blocks that run on into the next page (as the page functions find them).
    pairs = []
    for a, awords in listings:
        slots = page_slots(a.unit, a.page, awords, a)
        lead = leaders(slots)
        for b, bwords in listings:
            if b.unit != a.unit or b.page != a.page + 1:
                continue
            nslots = page_slots(b.unit, b.page, bwords, b)
            starts = {t for t, _ in cross_loops(slots, lead, nslots)}
            # and the blocks that run on into the next page
            starts |= {t for t in lead if runs_on(slots, block_slots(slots, t, lead))}
            pairs += [(a.unit, a.page, a.hash, b.hash, a.page * 64 + t) for t in starts]
    pairs.sort()
    for unit in (0, 1):
        for page in range(UNIT_PAGES[unit]):
            rows.append((unit, page, ZERO_HASH, True, zero_name(unit, page), bytes(512), 'zero'))
    rows.sort(key=lambda r: (r[0], r[1], r[2]))
    lines = ['// Generated by tools/gen_vu_page.py from the page listings. Do not edit.',
             '#include "vu_pages/verify/vu_page_images.h"', '', 'namespace vu_page {']
    lines += [f'void {r[4]}(VuRunState*, VuStep*);' for r in rows]
    lines += [f'extern const VuPageCode {r[4]}_code;' for r in rows]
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
                     f'"{r[6]}", &vu_page::{r[4]}, &vu_page::{r[4]}_code, image_{r[4]}}},')
    lines += ['};', '', f'extern const u32 vu_page_pair_count = {len(pairs)};',
              'extern const VuPagePair vu_page_pairs[] = {']
    lines += [f'    {{{u}, {p}, 0x{h:016x}ull, 0x{n:016x}ull, {e}u}},' for u, p, h, n, e in pairs]
    if not pairs:
        lines.append('    {0, 0, 0, 0, 0},  // keeps the array non-empty; the count is 0')
    lines += ['};', '']
    return '\n'.join(lines)


def main(argv):
    try:
        if len(argv) >= 3 and argv[0] == 'page':
            write_if_changed(argv[2], page_source(vu_listing.Listing(argv[1]), argv[3:]))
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
