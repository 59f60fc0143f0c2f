#!/usr/bin/env python3
"""The table generator: sorted entries, twins at each address, two bodies at one address fail."""
import sys

import gen_test_support

GEN = sys.argv[1]


def run(sources):
    return gen_test_support.run(GEN, ['0x293b70'], sources)


check = gen_test_support.check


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

code, _, err = run(['GUEST_FUNCTION(one, 0x00100000)\n', 'GUEST_FUNCTION(two, 0x00100000)\n'])
check(code != 0 and '0x00100000 claimed by two and by one' in err, f'duplicate address fails: {err}')

code, _, err = run(['GUEST_FUNCTION(bad, 12345)\n'])
check(code != 0 and 'bad guest address' in err, 'a non-hex address fails')

code, table, _ = run(['// nothing here\n'])
check(code == 0 and 'guest_function_count = 0;' in table, 'an empty table still compiles')
print('4 passed, 0 failed')
