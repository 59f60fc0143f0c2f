"""What the table generators and the called-address check share."""
import os
import re

GUEST_FUNCTION = re.compile(r'^\s*GUEST_FUNCTION\(\s*(\w+)\s*,\s*([^)]*)\)', re.M)
# GUEST_SLOT(name, table, slot), GUEST_TABLE(address, parent, bytes) and
# GUEST_TABLE_PARENT(table, parent): one line each.
GUEST_SLOT = re.compile(r'^[ \t]*GUEST_SLOT\((.*)$', re.M)
GUEST_TABLE = re.compile(r'^[ \t]*GUEST_TABLE\((.*)$', re.M)
GUEST_TABLE_PARENT = re.compile(r'^[ \t]*GUEST_TABLE_PARENT\((.*)$', re.M)


def data_lines(path):
    """(line number, text) of each line of a checks' data file that holds more than a comment
    (`#` to the end of the line); nothing when the file does not exist."""
    if not os.path.exists(path):
        return
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if line:
                yield n, line


def write_if_changed(path, text):
    """Writes text to path unless the file already holds it, so an unchanged table is not rebuilt."""
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def scan_guest_functions(sources):
    """The GUEST_FUNCTION declarations of sources, a list of (path, text).

    Returns (by_address, names, errors): by_address maps each guest address to (name, 'path:line');
    two different bodies at one address, a declaration without an address and an address that is
    not a 32-bit hex number are errors."""
    by_address = {}
    names = set()
    errors = []
    for src, text in sources:
        for m in GUEST_FUNCTION.finditer(text):
            name = m.group(1)
            line = text.count('\n', 0, m.start()) + 1
            addresses = [a.strip() for a in m.group(2).split(',') if a.strip()]
            if not addresses:
                errors.append(f'{src}:{line}: {name} has no guest address')
            for a in addresses:
                try:
                    addr = int(a, 16) if a.lower().startswith('0x') else None
                except ValueError:
                    addr = None
                if addr is None or addr > 0xffffffff:
                    errors.append(f'{src}:{line}: {name}: bad guest address {a}')
                    continue
                where = f'{src}:{line}'
                if addr in by_address and by_address[addr][0] != name:
                    other, other_where = by_address[addr]
                    errors.append(f'{where}: 0x{addr:08x} claimed by {name} and by {other} ({other_where})')
                    continue
                by_address[addr] = (name, where)
            names.add(name)
    return by_address, names, errors


def _call_arguments(rest):
    """The top-level arguments of a call whose text after the opening parenthesis is `rest`,
    or None when the call does not close on that line."""
    depth, args, cur = 1, [], ''
    for ch in rest:
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
            if depth == 0:
                args.append(cur.strip())
                return args
        if ch == ',' and depth == 1:
            args.append(cur.strip())
            cur = ''
        else:
            cur += ch
    return None


def scan_guest_bindings(sources):
    """The GUEST_SLOT, GUEST_TABLE and GUEST_TABLE_PARENT declarations of sources, a list of
    (path, text).

    Returns (slots, tables, parents, errors): slots as (name, table, slot, 'path:line', line),
    tables as (address name, parent, bytes, 'path:line'), parents as (table name, parent,
    'path:line'); a declaration that does not close on its line, has another number of arguments
    (three, or two for a parent) or a second one on its line is an error, as is a table given a
    parent twice, or by GUEST_TABLE_PARENT when GUEST_TABLE builds it."""
    slots, tables, parents, errors = [], [], [], []
    for src, text in sources:
        seen_lines = set()
        for kind, pattern, count in (('slot', GUEST_SLOT, 3), ('table', GUEST_TABLE, 3),
                                     ('table_parent', GUEST_TABLE_PARENT, 2)):
            for m in pattern.finditer(text):
                line = text.count('\n', 0, m.start()) + 1
                where = f'{src}:{line}'
                args = _call_arguments(m.group(1))
                if args is None or len(args) != count or not re.fullmatch(r'[A-Za-z_]\w*', args[0]):
                    values = 'two values' if count == 3 else 'a value'
                    errors.append(f'{where}: GUEST_{kind.upper()} takes a name and {values} on one line')
                    continue
                if line in seen_lines:
                    errors.append(f'{where}: one binding declaration per line')
                    continue
                seen_lines.add(line)
                if kind == 'slot':
                    slots.append((args[0], args[1], args[2], where, line))
                elif kind == 'table':
                    tables.append((args[0], args[1], args[2], where))
                else:
                    parents.append((args[0], args[1], where))
    built = {name: where for name, _, _, where in tables}
    declared = {}
    for name, _, where in parents:
        if name in built:
            errors.append(f'{where}: {name} is built by GUEST_TABLE ({built[name]}), which names its parent')
        elif name in declared:
            errors.append(f'{where}: {name} is given a parent twice (also {declared[name]})')
        else:
            declared[name] = where
    return slots, tables, parents, errors
