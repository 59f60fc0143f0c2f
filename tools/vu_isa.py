"""The VU micro-mode instruction set as the listing tools see it: assembling one instruction of a
listing into the words that may encode it, and decoding a word into what a page function does.

Assembler: `assemble_upper(text)` and `assemble_lower(text, pc)` return a list of candidate
32-bit words, the listing's own form first. Several words can do the same thing (the operands of
a commutative operation in either order, IADDI against IADDIU/ISUBIU, a vi copy written as IOR or
IADD with vi00, an upper copy as MAX or MINI of a register with itself); the hash search of
vu_listing.py tries them. Upper words may also carry the D bit, which has no effect.

Syntax (case does not matter): registers vf0..vf31 / vf00, vi0..vi15 / vi00, acc, q, i; a dest
mask as a suffix (mul.xyz; no suffix = empty mask); a broadcast or field operand as vf09z or
vf09.z; memory operands imm(vi02), (vi03++), (--vi04); branch targets as absolute pair indices;
an I-bit immediate as `loi 0xBITS`; the E bit as `[e]` after the upper instruction.

Decoder: `decode_upper(word)` and `decode_lower(word)` give dictionaries that the page generator
turns into code, with the stall sources and written fields exactly as the interpreter counts them.
"""
import re

I_BIT = 1 << 31
E_BIT = 1 << 30
M_BIT = 1 << 29
D_BIT = 1 << 28
T_BIT = 1 << 27
UPPER_NOP = 0x000002ff
LOWER_NOP = 0x8000033c
FIELDS = 'xyzw'

# FMAC operation numbers (as vu_upper_fmac takes them) and operand kinds.
OP_ADD, OP_SUB, OP_MADD, OP_MSUB, OP_MAX, OP_MINI, OP_MUL = range(7)
K_VEC, K_BC, K_Q, K_I = range(4)
OP_NAMES = {'add': OP_ADD, 'sub': OP_SUB, 'madd': OP_MADD, 'msub': OP_MSUB, 'max': OP_MAX,
            'mini': OP_MINI, 'mul': OP_MUL}
COMMUTATIVE = {OP_ADD, OP_MUL, OP_MADD, OP_MAX, OP_MINI}

# Upper opcodes (bits 0-5) of the three-operand forms: (op, kind) -> code.
UPPER_CODES = {
    (OP_MUL, K_Q): 28, (OP_MAX, K_I): 29, (OP_MUL, K_I): 30, (OP_MINI, K_I): 31,
    (OP_ADD, K_Q): 32, (OP_MADD, K_Q): 33, (OP_ADD, K_I): 34, (OP_MADD, K_I): 35,
    (OP_SUB, K_Q): 36, (OP_MSUB, K_Q): 37, (OP_SUB, K_I): 38, (OP_MSUB, K_I): 39,
    (OP_ADD, K_VEC): 40, (OP_MADD, K_VEC): 41, (OP_MUL, K_VEC): 42, (OP_MAX, K_VEC): 43,
    (OP_SUB, K_VEC): 44, (OP_MSUB, K_VEC): 45, (OP_MINI, K_VEC): 47,
}
BC_BASE = {OP_ADD: 0, OP_SUB: 4, OP_MADD: 8, OP_MSUB: 12, OP_MAX: 16, OP_MINI: 20, OP_MUL: 24}
# Special upper forms (bits 0-1 and 6-10): index -> (op, kind) of the ACC forms.
ACC_SPECIAL = {
    28: (OP_MUL, K_Q), 30: (OP_MUL, K_I), 32: (OP_ADD, K_Q), 33: (OP_MADD, K_Q),
    34: (OP_ADD, K_I), 35: (OP_MADD, K_I), 36: (OP_SUB, K_Q), 37: (OP_MSUB, K_Q),
    38: (OP_SUB, K_I), 39: (OP_MSUB, K_I), 40: (OP_ADD, K_VEC), 41: (OP_MADD, K_VEC),
    42: (OP_MUL, K_VEC), 44: (OP_SUB, K_VEC), 45: (OP_MSUB, K_VEC),
}
ACC_BC_BASE = {OP_ADD: 0, OP_SUB: 4, OP_MADD: 8, OP_MSUB: 12, OP_MUL: 24}
U_ITOF = {0: 16, 4: 17, 12: 18, 15: 19}
U_FTOI = {0: 20, 4: 21, 12: 22, 15: 23}
U_ABS, U_CLIP, U_OPMULA, U_NOP = 29, 31, 46, 47
U_OPMSUB_CODE = 46

# Lower opcodes (bits 25-31).
L_OPS = {'lq': 0x00, 'sq': 0x01, 'ilw': 0x04, 'isw': 0x05, 'iaddiu': 0x08, 'isubiu': 0x09,
         'fceq': 0x10, 'fcset': 0x11, 'fcand': 0x12, 'fcor': 0x13, 'fseq': 0x14, 'fsset': 0x15,
         'fsand': 0x16, 'fsor': 0x17, 'fmeq': 0x18, 'fmand': 0x1a, 'fmor': 0x1b, 'fcget': 0x1c,
         'b': 0x20, 'bal': 0x21, 'jr': 0x24, 'jalr': 0x25, 'ibeq': 0x28, 'ibne': 0x29,
         'ibltz': 0x2c, 'ibgtz': 0x2d, 'iblez': 0x2e, 'ibgez': 0x2f}
# Lower opcode 0x40 with a function code in bits 0-5.
L_FN = {'iadd': 0x30, 'isub': 0x31, 'iaddi': 0x32, 'iand': 0x34, 'ior': 0x35}
# Lower opcode 0x40, special forms: index (bits 0-1 and 6-10) by name.
L_SPECIAL = {'move': 48, 'mr32': 49, 'lqi': 52, 'sqi': 53, 'lqd': 54, 'sqd': 55, 'div': 56,
             'sqrt': 57, 'rsqrt': 58, 'waitq': 59, 'mtir': 60, 'mfir': 61, 'ilwr': 62,
             'iswr': 63, 'rnext': 64, 'rget': 65, 'rinit': 66, 'rxor': 67, 'mfp': 100,
             'xtop': 104, 'xitop': 105, 'xgkick': 108, 'esadd': 112, 'ersadd': 113,
             'eleng': 114, 'erleng': 115, 'eatanxy': 116, 'eatanxz': 117, 'esum': 118,
             'esqrt': 120, 'ersqrt': 121, 'ercpr': 122, 'waitp': 123, 'esin': 124,
             'eatan': 125, 'eexp': 126}
L_SPECIAL_NAMES = {v: k for k, v in L_SPECIAL.items()}
# The fields that the vector EFU ops read (the dest mask their words usually carry).
EFU_FIELDS = {'esadd': 0xe, 'ersadd': 0xe, 'eleng': 0xe, 'erleng': 0xe, 'eatanxy': 0xc,
              'eatanxz': 0xa, 'esum': 0xf}
L_OP_NAMES = {v: k for k, v in L_OPS.items()}
L_FN_NAMES = {v: k for k, v in L_FN.items()}


class AsmError(ValueError):
    pass


def field_mask(f):
    return 8 >> (f & 3)


def dest_text(mask):
    return ''.join(c for i, c in enumerate(FIELDS) if mask & (8 >> i))


def parse_dest(text):
    mask = 0
    for c in text:
        if c not in FIELDS:
            raise AsmError(f'bad dest mask .{text}')
        bit = 8 >> FIELDS.index(c)
        if mask & bit or mask & (bit - 1):
            raise AsmError(f'dest mask .{text} not in x, y, z, w order')
        mask |= bit
    return mask


def split_mnemonic(text):
    """'mul.xyz vf1, vf2, vf3' -> ('mul', dest text or None, [operands])."""
    text = text.strip().lower()
    m = re.match(r'^([a-z0-9]+)(?:\.([a-z]*))?\s*(.*)$', text)
    if not m:
        raise AsmError(f'cannot read "{text}"')
    ops = [o.strip() for o in m.group(3).split(',')] if m.group(3).strip() else []
    return m.group(1), m.group(2), ops


def vf(text):
    m = re.fullmatch(r'vf0*(\d+)', text)
    if not m or int(m.group(1)) > 31:
        raise AsmError(f'expected a vf register, got "{text}"')
    return int(m.group(1))


def vf_field(text):
    """vf09z or vf09.z -> (9, 2)."""
    m = re.fullmatch(r'vf0*(\d+)\.?([xyzw])', text)
    if not m or int(m.group(1)) > 31:
        raise AsmError(f'expected a vf register with a field, got "{text}"')
    return int(m.group(1)), FIELDS.index(m.group(2))


def vi(text):
    m = re.fullmatch(r'vi0*(\d+)', text)
    if not m or int(m.group(1)) > 15:
        raise AsmError(f'expected a vi register, got "{text}"')
    return int(m.group(1))


def number(text):
    try:
        return int(text, 0)
    except ValueError:
        raise AsmError(f'expected a number, got "{text}"') from None


def expect(ops, n, name):
    if len(ops) != n:
        raise AsmError(f'{name} takes {n} operands, got {len(ops)}')


# ---------------------------------------------------------------- upper

def upper_word(code, dest, fd, fs, ft):
    return (dest << 21) | (ft << 16) | (fs << 11) | (fd << 6) | code


def special_upper(idx, dest, fs, ft):
    return (dest << 21) | (ft << 16) | (fs << 11) | ((idx >> 2) << 6) | 0x3c | (idx & 3)


def assemble_upper(text, wider=False):
    """Candidate words for one upper instruction (E bit not included); wider adds the forms of
    single_field_forms."""
    name, dtext, ops = split_mnemonic(text)
    if name == 'nop':
        return [UPPER_NOP]
    dest = parse_dest(dtext) if dtext else 0
    m = re.fullmatch(r'(itof|ftoi)(0|4|12|15)', name)
    if m:
        expect(ops, 2, name)
        idx = (U_ITOF if m.group(1) == 'itof' else U_FTOI)[int(m.group(2))]
        return [special_upper(idx, dest, vf(ops[1]), vf(ops[0]))]
    if name == 'abs':
        expect(ops, 2, name)
        return [special_upper(U_ABS, dest, vf(ops[1]), vf(ops[0]))]
    if name in ('clipw', 'clip'):
        expect(ops, 2, name)
        ft, f = vf_field(ops[1]) if name == 'clipw' or re.search(r'[xyzw]$', ops[1]) else (vf(ops[1]), 3)
        if f != 3:
            raise AsmError('clip compares against the w field')
        return [special_upper(U_CLIP, dest, vf(ops[0]), ft)]
    if name == 'opmula':
        expect(ops, 3, name)
        if ops[0] != 'acc':
            raise AsmError('opmula writes acc')
        return [special_upper(U_OPMULA, dest, vf(ops[1]), vf(ops[2]))]
    if name == 'opmsub':
        expect(ops, 3, name)
        return [upper_word(U_OPMSUB_CODE, dest, vf(ops[0]), vf(ops[1]), vf(ops[2]))]
    m = re.fullmatch(r'(add|sub|madd|msub|max|mini|mul)(a?)([xyzwqi]?)', name)
    if not m:
        raise AsmError(f'unknown upper instruction "{name}"')
    op, to_acc, suffix = OP_NAMES[m.group(1)], m.group(2) == 'a', m.group(3)
    expect(ops, 3, name)
    if to_acc:
        if ops[0] != 'acc':
            raise AsmError(f'{name} writes acc')
        fd = 0
    else:
        fd = vf(ops[0])
    fs = vf(ops[1])
    words = []
    if suffix in ('q', 'i'):
        kind = K_Q if suffix == 'q' else K_I
        if ops[2] != suffix:
            raise AsmError(f'{name} takes {suffix} as its last operand')
        if to_acc:
            if (op, kind) not in ACC_SPECIAL.values():
                raise AsmError(f'no {name} form')
            idx = next(k for k, v in ACC_SPECIAL.items() if v == (op, kind))
            words.append(special_upper(idx, dest, fs, 0))
        else:
            if (op, kind) not in UPPER_CODES:
                raise AsmError(f'no {name} form')
            words.append(upper_word(UPPER_CODES[(op, kind)], dest, fd, fs, 0))
    elif suffix or re.fullmatch(r'vf\d+\.?[xyzw]', ops[2]):
        bc = FIELDS.index(suffix) if suffix else vf_field(ops[2])[1]
        ft, f = vf_field(ops[2])
        if f != bc:
            raise AsmError(f'{name} broadcasts field {suffix}, operand {ops[2]}')
        if to_acc:
            if op not in ACC_BC_BASE:
                raise AsmError(f'no {name} form')
            words.append(special_upper(ACC_BC_BASE[op] + bc, dest, fs, ft))
        else:
            words.append(upper_word(BC_BASE[op] + bc, dest, fd, fs, ft))
    else:
        ft = vf(ops[2])
        pairs = [(fs, ft)]
        if op in COMMUTATIVE and fs != ft:
            pairs.append((ft, fs))
        ops_tried = [op]
        if op in (OP_MAX, OP_MINI) and fs == ft and not to_acc:
            ops_tried.append(OP_MINI if op == OP_MAX else OP_MAX)  # a plain copy either way
        for o in ops_tried:
            for a, b in pairs:
                if to_acc:
                    if (o, K_VEC) not in ACC_SPECIAL.values():
                        raise AsmError(f'no {name} form')
                    idx = next(k for k, v in ACC_SPECIAL.items() if v == (o, K_VEC))
                    words.append(special_upper(idx, dest, a, b))
                else:
                    words.append(upper_word(UPPER_CODES[(o, K_VEC)], dest, fd, a, b))
    if wider:
        words = first_unique(words + single_field_forms(words))
        words = first_unique(words + single_field_forms(words))
    return words


def single_field_forms(words):
    """With one dest field f, the vector form and the broadcast of field f read and compute the
    same: the words of the other form (operands either way round where the op commutes). Prose
    often names such an op without saying which form it is; the search tries these only when the
    listing's own forms do not give the hash, since they widen it a lot."""
    out = []
    for w in words:
        u = decode_upper(w)
        if u['kind'] != 'fmac' or u['dest'] not in (8, 4, 2, 1):
            continue
        f = 3 - (u['dest'].bit_length() - 1)
        op, fs, ft, fd = u['op'], u['fs'], u['ft'], u['fd']
        operands = [(fs, ft)] + ([(ft, fs)] if op in COMMUTATIVE and fs != ft else [])
        for a, b in operands:
            if u['operand'] == K_VEC:
                if u['to_acc']:
                    if op in ACC_BC_BASE:
                        out.append(special_upper(ACC_BC_BASE[op] + f, u['dest'], a, b))
                else:
                    out.append(upper_word(BC_BASE[op] + f, u['dest'], fd, a, b))
            elif u['operand'] == K_BC and u['bc'] == f:
                if u['to_acc']:
                    idx = next((k for k, v in ACC_SPECIAL.items() if v == (op, K_VEC)), None)
                    if idx is not None:
                        out.append(special_upper(idx, u['dest'], a, b))
                else:
                    out.append(upper_word(UPPER_CODES[(op, K_VEC)], u['dest'], fd, a, b))
    return out


# ---------------------------------------------------------------- lower

def lower_word(op, dest=0, ft=0, fs=0, low=0):
    return (op << 25) | (dest << 21) | (ft << 16) | (fs << 11) | low


def special_lower(idx, dest=0, ft=0, fs=0):
    return lower_word(0x40, dest, ft, fs, ((idx >> 2) << 6) | 0x3c | (idx & 3))


def fn_lower(fn, it, is_, id_=0, imm5=0):
    return lower_word(0x40, 0, it, is_, ((id_ | (imm5 & 31)) << 6) | fn)


def imm11(v):
    if not -1024 <= v <= 1023:
        raise AsmError(f'offset {v} does not fit 11 bits')
    return v & 0x7ff


def mem_operand(text):
    """imm(viN) -> (imm, reg); (viN++) -> (None, reg, '++'); (--viN) -> (None, reg, '--')."""
    m = re.fullmatch(r'(-?(?:0x[0-9a-f]+|\d+))\((vi\d+)\)', text)
    if m:
        return number(m.group(1)), vi(m.group(2)), ''
    m = re.fullmatch(r'\((vi\d+)\+\+\)', text)
    if m:
        return 0, vi(m.group(1)), '++'
    m = re.fullmatch(r'\(--(vi\d+)\)', text)
    if m:
        return 0, vi(m.group(1)), '--'
    m = re.fullmatch(r'\((vi\d+)\)', text)
    if m:
        return 0, vi(m.group(1)), ''
    raise AsmError(f'bad memory operand "{text}"')


def iadd_imm_forms(it, is_, value):
    """IADDI, IADDIU and ISUBIU words that add value (a 16-bit wrap-around amount) to vi[is]."""
    value &= 0xffff
    words = []
    s5 = value - 0x10000 if value >= 0x8000 else value
    if -16 <= s5 <= 15:
        words.append(fn_lower(0x32, it, is_, 0, s5))
    if value <= 0x7fff:
        words.append(lower_word(0x08, (value >> 11) & 15, it, is_, value & 0x7ff))
    neg = (-value) & 0xffff
    if neg <= 0x7fff:
        words.append(lower_word(0x09, (neg >> 11) & 15, it, is_, neg & 0x7ff))
    return words


def vi_copy_forms(it, is_):
    words = iadd_imm_forms(it, is_, 0)
    for fn in (0x35, 0x30):  # IOR, IADD with vi00 on either side
        words.append(fn_lower(fn, is_, 0, it))
        words.append(fn_lower(fn, 0, is_, it))
    return words


def first_unique(words):
    out = []
    for w in words:
        if w not in out:
            out.append(w)
    return out


def assemble_lower(text, pc):
    """Candidate words for one lower instruction at pair index pc."""
    name, dtext, ops = split_mnemonic(text)
    dest = parse_dest(dtext) if dtext else 0

    def target(t):
        off = number(t) - pc - 1
        return imm11(off)

    if name == 'nop':
        return [LOWER_NOP]
    if name == 'loi':
        expect(ops, 1, name)
        v = number(ops[0].split()[0])
        if not 0 <= v <= 0xffffffff:
            raise AsmError('loi takes 32 bits')
        return [v]
    if name in ('lq', 'sq', 'ilw', 'isw', 'ilwr', 'iswr'):
        expect(ops, 2, name)
        imm, base, mode = mem_operand(ops[1])
        if mode:
            raise AsmError(f'{name} takes imm(vi)')
        if name == 'lq':
            return [lower_word(0x00, dest, vf(ops[0]), base, imm11(imm))]
        if name == 'sq':
            return [lower_word(0x01, dest, base, vf(ops[0]), imm11(imm))]
        if name in ('ilwr', 'iswr'):
            if imm:
                raise AsmError(f'{name} has no offset')
            return [special_lower(L_SPECIAL[name], dest, vi(ops[0]), base)]
        return [lower_word(L_OPS[name], dest, vi(ops[0]), base, imm11(imm))]
    if name in ('lqi', 'lqd', 'sqi', 'sqd'):
        expect(ops, 2, name)
        _, base, mode = mem_operand(ops[1])
        if mode != ('++' if name[-1] == 'i' else '--'):
            raise AsmError(f'{name} takes {"(vi++)" if name[-1] == "i" else "(--vi)"}')
        if name[0] == 'l':
            return [special_lower(L_SPECIAL[name], dest, vf(ops[0]), base)]
        return [special_lower(L_SPECIAL[name], dest, base, vf(ops[0]))]
    if name in ('iaddiu', 'isubiu', 'iaddi'):
        expect(ops, 3, name)
        it, is_, v = vi(ops[0]), vi(ops[1]), number(ops[2])
        if name == 'iaddi':
            if not -16 <= v <= 15:
                raise AsmError('iaddi takes -16..15')
            own = fn_lower(0x32, it, is_, 0, v)
            amount = v
        else:
            if not 0 <= v <= 0x7fff:
                raise AsmError(f'{name} takes 0..32767')
            own = lower_word(L_OPS[name], (v >> 11) & 15, it, is_, v & 0x7ff)
            amount = v if name == 'iaddiu' else -v
        words = [own] + iadd_imm_forms(it, is_, amount)
        if amount == 0:
            words += vi_copy_forms(it, is_)
        return first_unique(words)
    if name in L_FN:
        expect(ops, 3, name)
        id_, is_, it = vi(ops[0]), vi(ops[1]), vi(ops[2])
        words = [fn_lower(L_FN[name], it, is_, id_)]
        if name in ('iadd', 'iand', 'ior'):
            words.append(fn_lower(L_FN[name], is_, it, id_))
        if name in ('iadd', 'ior') and 0 in (is_, it) or name == 'isub' and it == 0:
            words += vi_copy_forms(id_, is_ if it == 0 else it)
        return first_unique(words)
    if name in ('fceq', 'fcand', 'fcor'):
        expect(ops, 2, name)
        if vi(ops[0]) != 1:
            raise AsmError(f'{name} writes vi01')
        v = number(ops[1])
        return [lower_word(L_OPS[name], 0, 0, 0, 0) | (v & 0xffffff)]
    if name == 'fcset':
        expect(ops, 1, name)
        return [lower_word(L_OPS[name]) | (number(ops[0]) & 0xffffff)]
    if name in ('fseq', 'fsand', 'fsor'):
        expect(ops, 2, name)
        v = number(ops[1])
        return [lower_word(L_OPS[name], (v >> 11) & 1, vi(ops[0]), 0, v & 0x7ff)]
    if name == 'fsset':
        expect(ops, 1, name)
        v = number(ops[0])
        return [lower_word(L_OPS[name], (v >> 11) & 1, 0, 0, v & 0x7ff)]
    if name in ('fmeq', 'fmand', 'fmor'):
        expect(ops, 2, name)
        return [lower_word(L_OPS[name], 0, vi(ops[0]), vi(ops[1]))]
    if name == 'fcget':
        expect(ops, 1, name)
        return [lower_word(L_OPS[name], 0, vi(ops[0]))]
    if name == 'b':
        expect(ops, 1, name)
        return [lower_word(0x20, 0, 0, 0, target(ops[0]))]
    if name == 'bal':
        expect(ops, 2, name)
        return [lower_word(0x21, 0, vi(ops[0]), 0, target(ops[1]))]
    if name == 'jr':
        expect(ops, 1, name)
        return [lower_word(0x24, 0, 0, vi(ops[0]))]
    if name == 'jalr':
        expect(ops, 2, name)
        return [lower_word(0x25, 0, vi(ops[0]), vi(ops[1]))]
    if name in ('ibeq', 'ibne'):
        expect(ops, 3, name)
        it, is_, t = vi(ops[0]), vi(ops[1]), target(ops[2])
        return first_unique([lower_word(L_OPS[name], 0, it, is_, t),
                             lower_word(L_OPS[name], 0, is_, it, t)])
    if name in ('ibltz', 'ibgtz', 'iblez', 'ibgez'):
        expect(ops, 2, name)
        return [lower_word(L_OPS[name], 0, 0, vi(ops[0]), target(ops[1]))]
    if name in ('move', 'mr32'):
        expect(ops, 2, name)
        return [special_lower(L_SPECIAL[name], dest, vf(ops[0]), vf(ops[1]))]
    if name in ('div', 'rsqrt'):
        expect(ops, 3, name)
        if ops[0] != 'q':
            raise AsmError(f'{name} writes q')
        fs, fsf = vf_field(ops[1])
        ft, ftf = vf_field(ops[2])
        return [special_lower(L_SPECIAL[name], (ftf << 2) | fsf, ft, fs)]
    if name == 'sqrt':
        expect(ops, 2, name)
        if ops[0] != 'q':
            raise AsmError('sqrt writes q')
        ft, ftf = vf_field(ops[1])
        return [special_lower(L_SPECIAL[name], ftf << 2, ft, 0)]
    if name in ('waitq', 'waitp'):
        expect(ops, 0, name)
        return [special_lower(L_SPECIAL[name])]
    if name == 'mtir':
        expect(ops, 2, name)
        fs, fsf = vf_field(ops[1])
        return [special_lower(L_SPECIAL[name], fsf, vi(ops[0]), fs)]
    if name == 'mfir':
        expect(ops, 2, name)
        return [special_lower(L_SPECIAL[name], dest, vf(ops[0]), vi(ops[1]))]
    if name in ('xtop', 'xitop'):
        expect(ops, 1, name)
        return [special_lower(L_SPECIAL[name], 0, vi(ops[0]), 0)]
    if name == 'xgkick':
        expect(ops, 1, name)
        return [special_lower(L_SPECIAL[name], 0, 0, vi(ops[0]))]
    if name in ('rnext', 'rget', 'mfp'):
        expect(ops, 2, name)
        if ops[1] != ('p' if name == 'mfp' else 'r'):
            raise AsmError(f'{name} reads {"p" if name == "mfp" else "r"}')
        return [special_lower(L_SPECIAL[name], dest, vf(ops[0]), 0)]
    if name in ('rinit', 'rxor'):
        expect(ops, 2, name)
        fs, fsf = vf_field(ops[1])
        return [special_lower(L_SPECIAL[name], fsf, 0, fs)]
    if name in ('esadd', 'ersadd', 'eleng', 'erleng', 'eatanxy', 'eatanxz', 'esum'):
        expect(ops, 2, name)
        if ops[0] != 'p':
            raise AsmError(f'{name} writes p')
        # The field mask has no effect on these; assemblers write the fields the op reads
        # (erleng.xyz), which the hash then shows. Without a suffix both forms are tried.
        if dtext:
            return [special_lower(L_SPECIAL[name], dest, 0, vf(ops[1]))]
        return [special_lower(L_SPECIAL[name], d, 0, vf(ops[1])) for d in (0, EFU_FIELDS[name])]
    if name in ('esqrt', 'ersqrt', 'ercpr', 'esin', 'eatan', 'eexp'):
        expect(ops, 2, name)
        fs, fsf = vf_field(ops[1])
        return [special_lower(L_SPECIAL[name], fsf, 0, fs)]
    raise AsmError(f'unknown lower instruction "{name}"')


# ---------------------------------------------------------------- decoder

def sext(v, bits):
    v &= (1 << bits) - 1
    return v - (1 << bits) if v >> (bits - 1) else v


def upper_reads(word):
    """(fs, fs_mask, ft, ft_mask): the vf fields an upper word stalls on, as the interpreter
    counts them (vf00 never)."""
    code, dest = word & 0x3f, (word >> 21) & 15
    ft, fs, bc = (word >> 16) & 31, (word >> 11) & 31, word & 3
    fs_mask = ft_mask = 0
    if code < 28:
        fs_mask, ft_mask = dest, field_mask(bc)
    elif code < 40:
        fs_mask = dest
    elif code < 48 and code != 46:
        fs_mask = ft_mask = dest
    elif code == 46:
        fs_mask = ft_mask = 0xe
    elif code >= 60:
        idx = ((word >> 6) & 31) * 4 + bc
        if idx < 16 or 24 <= idx <= 27:
            fs_mask, ft_mask = dest, field_mask(bc)
        elif 16 <= idx <= 23 or idx in (28, 29, 30) or 32 <= idx <= 39:
            fs_mask = dest
        elif 40 <= idx <= 45 and idx != 43:
            fs_mask = ft_mask = dest
        elif idx == 31:
            fs_mask, ft_mask = 0xe, 0x1
        elif idx == 46:
            fs_mask = ft_mask = 0xe
    return fs, (fs_mask if fs else 0), ft, (ft_mask if ft else 0)


def decode_upper(word):
    """{'kind': 'nop' | 'fmac' | 'exec', ...} for an upper word (I, E, M, D, T bits ignored)."""
    code, dest = word & 0x3f, (word >> 21) & 15
    fd, fs, ft, bc = (word >> 6) & 31, (word >> 11) & 31, (word >> 16) & 31, word & 3
    fs_r, fs_mask, ft_r, ft_mask = upper_reads(word)
    reads = [(r, m) for r, m in ((fs_r, fs_mask), (ft_r, ft_mask)) if m]
    base = {'word': word, 'reads': reads, 'dest': dest}
    if (word & 0x7ff) == 0x2ff:
        return dict(base, kind='nop', reads=[])
    fmac = None
    if code < 28:
        fmac = (code >> 2, K_BC, False)
    elif code < 48 and code != 46:
        fmac = {v: k for k, v in UPPER_CODES.items()}.get(code)
        fmac = fmac + (False,) if fmac else None
    elif code >= 60:
        idx = ((word >> 6) & 31) * 4 + bc
        if idx < 16:
            fmac = (idx >> 2, K_BC, True)
        elif 24 <= idx <= 27:
            fmac = (OP_MUL, K_BC, True)
        elif idx in ACC_SPECIAL:
            fmac = ACC_SPECIAL[idx] + (True,)
    if fmac and dest:
        op, kind, to_acc = fmac
        return dict(base, kind='fmac', op=op, operand=kind, to_acc=to_acc,
                    fd=0 if to_acc else fd, fs=fs, ft=ft, bc=bc)
    # Everything else (and an FMAC word with an empty dest mask) goes through vu_upper_exec.
    return dict(base, kind='exec')


def decode_lower(word):
    """{'name': ..., fields..., 'reads': [(reg, mask)], 'writes': (reg, mask) or None,
    'waits_q', 'waits_p'} for a lower word (not an I-bit immediate)."""
    op, dest = word >> 25, (word >> 21) & 15
    ft, fs = (word >> 16) & 31, (word >> 11) & 31
    it, is_, id_ = ft & 15, fs & 15, (word >> 6) & 15
    d = {'word': word, 'op': op, 'dest': dest, 'ft': ft, 'fs': fs, 'it': it, 'is': is_,
         'id': id_, 'imm11': sext(word, 11), 'reads': [], 'writes': None,
         'waits_q': False, 'waits_p': False, 'name': None}
    reads = []

    def read(reg, mask):
        if reg and mask and len(reads) < 2:
            reads.append((reg, mask))

    if word == LOWER_NOP:
        d['name'] = 'nop'
        return d
    if op == 0x00:
        d['name'] = 'lq'
        d['writes'] = (ft, dest)
    elif op == 0x01:
        d['name'] = 'sq'
        read(fs, dest)
    elif op in L_OP_NAMES:
        d['name'] = L_OP_NAMES[op]
    elif op == 0x40:
        fn = word & 0x3f
        if fn in L_FN_NAMES:
            d['name'] = L_FN_NAMES[fn]
            d['imm5'] = sext(word >> 6, 5)
        elif fn >= 60:
            idx = ((word >> 6) & 31) * 4 + (word & 3)
            d['idx'] = idx
            d['name'] = L_SPECIAL_NAMES.get(idx)
            fsf, ftf = (word >> 21) & 3, (word >> 23) & 3
            d['fsf'], d['ftf'] = fsf, ftf
            if idx in (48, 53, 55):
                read(fs, dest)
            elif idx == 49:
                read(fs, 15)
            elif idx in (56, 58):
                read(fs, field_mask(fsf))
                read(ft, field_mask(ftf))
            elif idx == 57:
                read(ft, field_mask(ftf))
            elif idx in (60, 66, 67, 120, 121, 122, 124, 125, 126):
                read(fs, field_mask(fsf))
            elif idx in (112, 113, 114, 115):
                read(fs, 0xe)
            elif idx == 116:
                read(fs, 0xc)
            elif idx == 117:
                read(fs, 0xa)
            elif idx == 118:
                read(fs, 0xf)
            if idx in (48, 49, 52, 54, 61, 64, 65, 100):
                d['writes'] = (ft, dest)
            d['waits_q'] = 56 <= idx <= 59
            d['waits_p'] = 112 <= idx <= 126 and idx != 119
    if d['writes'] and (d['writes'][0] == 0 or d['writes'][1] == 0):
        d['writes'] = None
    d['reads'] = reads
    return d


def is_branch(ld):
    return ld['name'] in ('b', 'bal', 'jr', 'jalr', 'ibeq', 'ibne', 'ibltz', 'ibgtz', 'iblez',
                          'ibgez')


def upper_text(word):
    """A listing form of an upper word (for reports and dumps)."""
    u = decode_upper(word)
    e = ' [e]' if word & E_BIT else ''
    if u['kind'] == 'nop':
        return 'nop' + e
    d = '.' + dest_text(u['dest']) if u['dest'] else ''
    if u['kind'] == 'fmac':
        name = [k for k, v in OP_NAMES.items() if v == u['op']][0] + ('a' if u['to_acc'] else '')
        dst = 'acc' if u['to_acc'] else f'vf{u["fd"]:02d}'
        if u['operand'] == K_BC:
            return f'{name}{FIELDS[u["bc"]]}{d} {dst}, vf{u["fs"]:02d}, vf{u["ft"]:02d}{FIELDS[u["bc"]]}{e}'
        if u['operand'] in (K_Q, K_I):
            s = 'q' if u['operand'] == K_Q else 'i'
            return f'{name}{s}{d} {dst}, vf{u["fs"]:02d}, {s}{e}'
        return f'{name}{d} {dst}, vf{u["fs"]:02d}, vf{u["ft"]:02d}{e}'
    return f'upper 0x{word & 0x07ffffff:08x}{e}'


def lower_text(word, pc):
    """A listing form of the integer and branch lower words whose operands a listing may write in
    more than one order or form (IADD, ISUB, IAND, IOR, IADDI, IADDIU, ISUBIU, IBEQ, IBNE), or
    None for any other word."""
    d = decode_lower(word)
    name, it, is_, id_ = d['name'], d['it'], d['is'], d['id']
    if name in ('iadd', 'isub', 'iand', 'ior'):
        return f'{name} vi{id_:02d}, vi{is_:02d}, vi{it:02d}'
    if name == 'iaddi':
        return f'iaddi vi{it:02d}, vi{is_:02d}, {d["imm5"]}'
    if name in ('iaddiu', 'isubiu'):
        return f'{name} vi{it:02d}, vi{is_:02d}, {((word >> 10) & 0x7800) | (word & 0x7ff)}'
    if name in ('ibeq', 'ibne'):
        return f'{name} vi{it:02d}, vi{is_:02d}, {pc + 1 + d["imm11"]}'
    return None
