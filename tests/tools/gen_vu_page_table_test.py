#!/usr/bin/env python3
"""The VU page table generator: rows sorted by unit, page, hash; one function per content."""
import sys

import gen_test_support

GEN = sys.argv[1]


def run(sources):
    return gen_test_support.run(GEN, ['vu_page_table'], sources)


check = gen_test_support.check


code, table, _ = run(['VU_PAGE(p_b, 1, 2, 0x10)\nVU_PAGE(p_a, 1, 2, 0x0f)\n',
                      '  VU_PAGE(p_c, 0, 7, 0xffffffffffffffff)\nVU_PAGE(p_d, 1, 0, 0x20)\n'])
check(code == 0, 'valid declarations generate a table')
rows = [l.strip() for l in table.splitlines() if l.strip().startswith('{') and '&vu_page::' in l]
check(rows == ['{0, 7, 0xffffffffffffffffull, &vu_page::p_c},',
               '{1, 0, 0x0000000000000020ull, &vu_page::p_d},',
               '{1, 2, 0x000000000000000full, &vu_page::p_a},',
               '{1, 2, 0x0000000000000010ull, &vu_page::p_b},'], f'sorted rows: {rows}')
check('vu_page_table_count = 4;' in table, 'the count is the number of rows')
check('void p_a(VuRunState*, VuStep*);' in table, 'page functions are declared')

code, table, _ = run(['VU_PAGE_CODE(p_g, 1, 4, 0x30)\nVU_PAGE(p_h, 1, 4, 0x31)\n'])
rows = [l.strip() for l in table.splitlines() if l.strip().startswith('{') and '&vu_page::' in l]
check(code == 0 and rows == ['{1, 4, 0x0000000000000030ull, &vu_page::p_g, &vu_page::p_g_code},',
                             '{1, 4, 0x0000000000000031ull, &vu_page::p_h},'],
      f'a generated page names its code: {rows}')
check('extern const VuPageCode p_g_code;' in table and 'p_h_code' not in table,
      'the code of generated pages only is declared')

code, _, err = run(['VU_PAGE(one, 1, 3, 0x99)\n', 'VU_PAGE(two, 1, 3, 0x99)\n'])
check(code != 0 and 'claimed by two and by one' in err, f'one content, two functions fails: {err}')

code, _, err = run(['VU_PAGE(far, 0, 8, 0x1)\n'])
check(code != 0 and 'out of range' in err, 'VU0 has eight pages')

code, table, _ = run(['// nothing here\n'])
check(code == 0 and 'vu_page_table_count = 0;' in table, 'an empty table still compiles')
print('5 passed, 0 failed')
