"""What the table generators and the called-address check share."""
import re

GUEST_FUNCTION = re.compile(r'^\s*GUEST_FUNCTION\(\s*(\w+)\s*,\s*([^)]*)\)', re.M)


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
