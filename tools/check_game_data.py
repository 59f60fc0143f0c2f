#!/usr/bin/env python3
"""Checks that every guest address of game data in the translated code says where it comes from.

usage: check_game_data.py [--root DIR] [--list] [--described FILE] [--exceptions FILE]

Reads `guest/**/*.cpp|.h` (comments and the insides of string and character literals left out)
for hex literals whose value lies in the executable's part of guest RAM, [0x80000, 0x2000000):
the run-time's own part lies below and is named from runtime/core/owned_memory.h. A literal of
that range is not an address, and is left alone, when it is
  - a bit mask: a single bit, or 2^n - 1;
  - an operand of a bitwise, multiplying or shifting operator (`&`, `|`, `^`, `~`, `*`, `<<`,
    `>>` and their assignments): a mask, a factor or a shift, never an address.
Every other such literal is declared when its address is
  - a registered entry (`GUEST_FUNCTION`);
  - named by tools/called_address_exceptions.txt, with its reason;
  - listed in tools/described_addresses.txt: the addresses of the game's code and data that
    the descriptions of the game give, which tools/described_addresses.py writes.
A datum derived from a declared one (`NAME + 12`) holds no literal of its own. An address that
no description gives is not written as a literal: it is a place the run-time owns, a datum
derived from a declared one, or followed at run time through the game's own data.

Modes:
  (default)  exits 1 naming (file:line, the literal, the constant it defines or the code around
             it) each literal that is not declared, and each stale line of the described
             addresses (no literal of guest/ uses it any more); else exits 0.
  --list     every literal of the range with how it is declared (or `undeclared`); exits 0.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_called_addresses import load_exceptions, strip_code  # noqa: E402
from gen_common import data_lines, scan_guest_functions  # noqa: E402

LOW, HIGH = 0x80000, 0x2000000
HEX = re.compile(r'(?<![\w.\'])0[xX]([0-9a-fA-F]+)[uUlL]*\b')
# An operator before or after the literal that no address takes part in.
OP_BEFORE = re.compile(r'(?:(?<![&|])[&|]|\^|~|>>|<<|\*)=?\s*$')
OP_AFTER = re.compile(r'^\s*(?:&(?!&)|\|(?!\|)|\^|\*|<<|>>)')
CONSTANT = re.compile(r'([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?(?:=\s*|\{\s*)$')


def around(line, begin, end, width=60):
    """The code of line around [begin, end), at most about width characters."""
    text = line.strip()
    if len(text) <= width:
        return text
    lead = len(line) - len(line.lstrip())
    begin, end = begin - lead, end - lead
    start = max(0, min(begin - (width - (end - begin)) // 2, len(text) - width))
    piece = text[start:start + width].strip()
    return ('...' if start > 0 else '') + piece + ('...' if start + width < len(text) else '')


def is_mask(v):
    return v & (v - 1) == 0 or v & (v + 1) == 0


def guest_sources(root):
    """[(rel, text)] of guest/**/*.cpp|.h, sorted."""
    out = []
    for dirpath, dirs, files in os.walk(os.path.join(root, 'guest')):
        dirs.sort()
        for f in sorted(files):
            if f.endswith(('.cpp', '.h')):
                path = os.path.join(dirpath, f)
                with open(path, encoding='utf-8') as fh:
                    out.append((os.path.relpath(path, root).replace(os.sep, '/'), fh.read()))
    return out


def literals(sources):
    """[(rel, line, value, what)] of every hex literal of the range that can be an address; what
    is the constant it defines, else the code of its line."""
    out = []
    for rel, text in sources:
        code = strip_code(text)
        lines = code.split('\n')
        line_starts = [0]
        for ln in lines:
            line_starts.append(line_starts[-1] + len(ln) + 1)
        line = 0
        for m in HEX.finditer(code):
            v = int(m.group(1), 16)
            if not LOW <= v < HIGH or is_mask(v):
                continue
            while line_starts[line + 1] <= m.start():
                line += 1
            before = code[line_starts[line]:m.start()]
            after = code[m.end():line_starts[line + 1]]
            if OP_BEFORE.search(before) or OP_AFTER.match(after):
                continue
            name = CONSTANT.search(before)
            what = name.group(1) if name and re.fullmatch(r'[A-Z][A-Z0-9_]*', name.group(1)) \
                else around(lines[line], m.start() - line_starts[line], m.end() - line_starts[line])
            out.append((rel, line + 1, v, what))
    return out


def load_described(path):
    """({address: line number} of the described addresses file, [errors])."""
    out, errors = {}, []
    for n, line in data_lines(path):
        if re.fullmatch(r'0x[0-9a-f]{1,8}', line):
            out[int(line, 16)] = n
        else:
            errors.append(f'{path}:{n}: expected one address, as 0x36f448')
    return out, errors


def declared_elsewhere(root, sources, exceptions_path):
    """{address: how} of the addresses declared by a registration or an exception."""
    registered, _, _ = scan_guest_functions([s for s in sources if s[0].endswith('.cpp')])
    exceptions, sites, _ = load_exceptions(exceptions_path)
    how = {a: f'registered entry {name}' for a, (name, _) in registered.items()}
    for a, reason in exceptions.items():
        how.setdefault(a, f'exception: {reason}')
    for (_, a), reason in sites.items():
        how.setdefault(a, f'exception: {reason}')
    return how


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n', 1)[0])
    ap.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument('--list', action='store_true', help='every literal of the range, and how')
    ap.add_argument('--described', help='default: tools/described_addresses.txt')
    ap.add_argument('--exceptions', help='default: tools/called_address_exceptions.txt')
    a = ap.parse_args(argv)
    described_name = a.described or 'tools/described_addresses.txt'
    described_path = a.described or os.path.join(a.root, described_name)
    exc_path = a.exceptions or os.path.join(a.root, 'tools', 'called_address_exceptions.txt')
    sources = guest_sources(a.root)
    found = literals(sources)
    how = declared_elsewhere(a.root, sources, exc_path)
    described, errors = load_described(described_path)

    def source_of(v):
        return how.get(v) or ('described' if v in described else None)

    if a.list:
        for rel, line, v, what in found:
            print(f'{rel}:{line}: 0x{v:06x} ({what}): {source_of(v) or "undeclared"}')
        print(f'{len(found)} literals of {len({v for _, _, v, _ in found})} addresses, '
              f'{sum(source_of(v) is None for _, _, v, _ in found)} undeclared')
        return 0

    bad = [(rel, line, v, what) for rel, line, v, what in found if source_of(v) is None]
    for rel, line, v, what in bad:
        print(f'{rel}:{line}: 0x{v:06x} ({what}) has no source: it is no described address, '
              f'registered entry or exception')
    used = {v for _, _, v, _ in found}
    stale = sorted((n, v) for v, n in described.items() if v not in used)
    for n, v in stale:
        print(f'{described_name}:{n}: 0x{v:06x} is stale: no literal of guest/ uses it')
    for e in errors:
        print(f'error: {e}')
    if bad or stale or errors:
        print(f'game-data check failed: {len(bad)} literals of '
              f'{len({v for _, _, v, _ in bad})} addresses have no source, {len(stale)} stale '
              f'described addresses. Take the address from a description of the game (then run '
              f'tools/described_addresses.py DESCRIPTIONS_DIR), use a place the run-time owns '
              f'(runtime/core/owned_memory.h), derive it from a declared datum (NAME + offset) '
              f'or follow the game\'s own data to it at run time', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
