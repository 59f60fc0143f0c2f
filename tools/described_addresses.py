#!/usr/bin/env python3
"""Writes the addresses of the game's code and data that the descriptions of the game give and
the translated code uses, for tools/check_game_data.py.

usage: described_addresses.py DESCRIPTIONS_DIR [--root DIR] [--output FILE]

Reads every markdown text under DESCRIPTIONS_DIR for hex numbers in any spelling (0x36f448,
0x0036F448: case and leading zeros do not matter; a number is read whole, so 0x3acb94 is not
found inside 0x3acb940), and writes, one per line, each one that a literal of guest/ in the
check's scope holds and that no registration (GUEST_FUNCTION) or exception of
tools/called_address_exceptions.txt declares already. Run it again when guest code starts or
stops using a described address; the check itself reads only the written file.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_game_data import declared_elsewhere, guest_sources, literals  # noqa: E402
from gen_common import write_if_changed  # noqa: E402

NUMBER = re.compile(r'(?<![0-9A-Za-z_])0[xX]([0-9A-Fa-f]+)(?![0-9A-Za-z_])')
HEADER = '''\
# Addresses of the game's code and data that the descriptions of the game give, where a literal
# of guest/ holds them (registered entries and the called-address exceptions are declared in
# their own places). tools/check_game_data.py takes these as declared.
# Written by tools/described_addresses.py DESCRIPTIONS_DIR: do not edit by hand.
'''


def described(directory):
    """Every number the markdown texts under directory write in hex."""
    out = set()
    for dirpath, dirs, files in os.walk(directory):
        dirs.sort()
        for f in sorted(files):
            if f.endswith('.md'):
                with open(os.path.join(dirpath, f), encoding='utf-8') as fh:
                    out.update(int(m.group(1), 16) for m in NUMBER.finditer(fh.read()))
    return out


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n', 1)[0])
    ap.add_argument('descriptions', metavar='DESCRIPTIONS_DIR')
    ap.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument('--output', help='default: tools/described_addresses.txt')
    a = ap.parse_args(argv)
    if not os.path.isdir(a.descriptions):
        print(f'error: {a.descriptions} is not a directory', file=sys.stderr)
        return 2
    given = described(a.descriptions)
    if not given:
        print(f'error: no hex address in the markdown texts of {a.descriptions}', file=sys.stderr)
        return 2
    sources = guest_sources(a.root)
    how = declared_elsewhere(a.root, sources,
                             os.path.join(a.root, 'tools', 'called_address_exceptions.txt'))
    used = {v for _, _, v, _ in literals(sources)}
    keep = sorted(v for v in used & given if v not in how)
    out = a.output or os.path.join(a.root, 'tools', 'described_addresses.txt')
    write_if_changed(out, HEADER + ''.join(f'0x{v:06x}\n' for v in keep))
    print(f'{len(keep)} described addresses written to {out} ({len(used - given - set(how))} '
          f'addresses used in guest/ that no description gives)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
