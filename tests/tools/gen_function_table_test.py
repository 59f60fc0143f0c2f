#!/usr/bin/env python3
"""The table generator: sorted entries, twins at each address, two bodies at one address fail; the
slot bindings and built tables listed for the binding step, and the forms it refuses."""
import sys

import check_test_support
import gen_test_support

GEN = sys.argv[1]


def run(sources):
    return gen_test_support.run(GEN, ['0x293b70'], sources)


check = check_test_support.Checks()


code, table, _ = run(['GUEST_FUNCTION(b_fn, 0x00200000)\nGUEST_FUNCTION(twin, 0x00300000, 0x00100000)\n',
                      '  GUEST_FUNCTION(a_fn, 0x00150000)\n'])
check(code == 0, 'valid declarations generate a table')
rows = [l.strip() for l in table.splitlines() if l.strip().startswith('{0x')]
check(rows == ['{0x00100000, 0x00150000, &guest::twin_entry},',
               '{0x00150000, 0x00200000, &guest::a_fn_entry},',
               '{0x00200000, 0x00300000, &guest::b_fn_entry},',
               '{0x00300000, 0x00300004, &guest::twin_entry},'], f'sorted rows with twins: {rows}')
check('guest_function_count = 4;' in table, 'the count is the number of entries')
check('guest_boot_address = 0x00293b70;' in table, 'the boot address is generated')

# The kernel library's entries are those its directory declares.
code, table, _ = run([('guest/oslib/sysinit.cpp', 'GUEST_FUNCTION(os_fn, 0x00110000)\n'),
                      ('guest/system/heap.cpp', 'GUEST_FUNCTION(game_fn, 0x00120000)\n')])
check(code == 0 and 'guest_function_kernel[] = {\n    1,\n    0,\n};' in table,
      f'the kernel library\'s entry is marked, the game\'s not: {table}')

code, _, err = run(['GUEST_FUNCTION(one, 0x00100000)\n', 'GUEST_FUNCTION(two, 0x00100000)\n'])
check(code != 0 and '0x00100000 claimed by two and by one' in err, f'duplicate address fails: {err}')

code, _, err = run(['GUEST_FUNCTION(bad, 12345)\n'])
check(code != 0 and 'bad guest address' in err, 'a non-hex address fails')

code, table, _ = run(['// nothing here\n'])
check(code == 0 and 'guest_function_count = 0;' in table, 'an empty table still compiles')
check('guest_function_names[] = {' in table and 'guest_slot_count = 0;' in table,
      'an empty table still lists no names or slots')

# Bindings: each slot's object is named by its function and line; tables by their address name.
code, table, err = run(['namespace guest {\nGUEST_FUNCTION(a_fn, 0x00150000)\n'
                        'GUEST_TABLE(KIND1_TABLE, 0x3943f0, 120);\n'
                        '  GUEST_SLOT(launch, KIND1_TABLE, 92);\n'
                        'GUEST_SLOT(a_fn, 0x394500, guest_slot_holding(0x394570, f(1, 2)));\n}\n'])
check(code == 0, f'slot and table declarations generate: {err}')
check('"a_fn",' in table, 'the body of each entry is named')
check('extern const GuestSlot launch_slot_4;' in table and '&guest::launch_slot_4,' in table,
      'a slot is listed by its function and line')
check('&guest::a_fn_slot_5,' in table and 'guest_slot_count = 2;' in table,
      'a slot named by another table\'s entry is listed')
check('extern const GuestBuiltTable KIND1_TABLE_built;' in table and 'guest_built_count = 1;' in table,
      'a built table is listed by its address name')
# A game table's parent: listed by its table's name; a second parent, or one for a built table
# (GUEST_TABLE names its parent), and the wrong number of arguments fail.
code, table, err = run(['namespace guest {\nGUEST_TABLE_PARENT(KOB0_TABLE, KOB_TABLE);\n'
                        'GUEST_TABLE_PARENT(KOB3_TABLE, 0x394500);\n}\n'])
check(code == 0, f'parent declarations generate: {err}')
check('extern const GuestTableParent KOB0_TABLE_parent;' in table and '&guest::KOB3_TABLE_parent,' in table
      and 'guest_table_parent_count = 2;' in table, f'a parent is listed by its table\'s name: {table}')
code, table, _ = run(['// nothing here\n'])
check('guest_table_parent_count = 0;' in table and 'guest_table_parents[] = {\n    nullptr,' in table,
      'no parents still compile')
for bad, what, says in [
        ('GUEST_TABLE_PARENT(A, P);\n', 'a table given a parent twice', 'A is given a parent twice'),
        ('GUEST_TABLE(A, P, 8);\n', 'a parent for a built table', 'A is built by GUEST_TABLE'),
        ('GUEST_TABLE_PARENT(B, P, 8);\n', 'a parent with three arguments',
         'GUEST_TABLE_PARENT takes a name and a value on one line')]:
    code, _, err = run(['GUEST_TABLE_PARENT(A, Q);\n', bad])
    check(code != 0 and says in err, f'{what} fails: {err}')
for bad, what in [('GUEST_SLOT(a, T,\n 8);\n', 'a slot declaration over two lines'),
                  ('GUEST_SLOT(a, T);\n', 'a slot with two arguments'),
                  ('GUEST_TABLE(0x72400, P, 8);\n', 'a table whose address is no name')]:
    code, _, err = run([bad])
    check(code != 0 and 'takes a name and two values on one line' in err, f'{what} fails: {err}')
check.report()
