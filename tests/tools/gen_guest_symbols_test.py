#!/usr/bin/env python3
"""The static data's names: literal addresses in the image's range, sizes left out, and a field
named at its absolute address as the sum of a block's literal base and its literal offset."""
import sys

import check_test_support
import gen_test_support

GEN = sys.argv[1]


def rows(sources):
    code, table, err = gen_test_support.run(GEN, ['0x100000', '0x5dab80'], sources)
    check(code == 0, f'the names generate: {err}')
    return [l.strip() for l in table.splitlines() if l.strip().startswith('{0x')]


check = check_test_support.Checks()

got = rows([('guest/a/block.h',
             'constexpr u32 BLOCK = 0x3d4500;\nconstexpr u32 FIELD = 0x18374, TABLE_BYTES = 0x300000;\n'
             'constexpr u32 FIELD_AT = BLOCK + FIELD;  // 0x3ec874\n'
             'constexpr u32 LOW = 0x80, LOW_AT = FIELD + LOW, ALIAS_AT = BLOCK + 0;\n'
             'constexpr u32 HEAP_AT = BLOCK + TABLE_BYTES;\n')])
check(got == ['{0x003d4500, "BLOCK", "guest/a/block.h"},',
              '{0x003ec874, "FIELD_AT", "guest/a/block.h"},'],
      f'the base and the field at its address; no size, no sum below the image, past it or of a '
      f'number: {got}')

# A base another file declares is taken when no file gives it another value; one two files give
# other values is taken only from the declaring file.
got = rows([('guest/a/base.h', 'constexpr u32 BASE = 0x200000, TWICE = 0x300000;\n'),
            ('guest/b/other.h', 'constexpr u32 TWICE = 0x400000;\n'),
            ('guest/c/use.cpp', 'constexpr u32 OFF = 0x10;\nconstexpr u32 A_AT = BASE + OFF, B_AT = TWICE + OFF;\n'),
            ('guest/b/own.cpp', 'constexpr u32 TWICE = 0x400000, OFF2 = 0x20;\nconstexpr u32 C_AT = TWICE + OFF2;\n')])
check(got == ['{0x00200000, "BASE", "guest/a/base.h"},',
              '{0x00200010, "A_AT", "guest/c/use.cpp"},',
              '{0x00300000, "TWICE", "guest/a/base.h"},',
              '{0x00400000, "TWICE", "guest/b/other.h"},',
              '{0x00400020, "C_AT", "guest/b/own.cpp"},'],
      f'a base from another file only when its value is one: {got}')

# At one address the literal name is the one said, before a sum's.
got = rows([('guest/z/sum.h', 'constexpr u32 Z_BASE = 0x250000, Z_OFF = 0x4;\nconstexpr u32 Z_AT = Z_BASE + Z_OFF;\n'),
            ('guest/y/lit.h', 'constexpr u32 Y_WORD = 0x250004;\n')])
check(got[1:] == ['{0x00250004, "Y_WORD", "guest/y/lit.h"},', '{0x00250004, "Z_AT", "guest/z/sum.h"},'],
      f'the literal name first: {got}')

check.report()
