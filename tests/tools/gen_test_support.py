"""Runs a table generator on sources written to a scratch folder."""
import os
import subprocess
import sys
import tempfile


def run(generator, args, sources):
    """(exit code, generated table or '', stderr) of `generator OUT args... sources...`."""
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for i, text in enumerate(sources):
            p = os.path.join(d, f'src{i}.cpp')
            with open(p, 'w') as f:
                f.write(text)
            paths.append(p)
        out = os.path.join(d, 'table.cpp')
        r = subprocess.run([sys.executable, generator, out] + args + paths,
                           capture_output=True, text=True)
        table = open(out).read() if r.returncode == 0 else ''
        return r.returncode, table, r.stderr


def check(cond, what):
    if not cond:
        print('FAIL:', what)
        sys.exit(1)
