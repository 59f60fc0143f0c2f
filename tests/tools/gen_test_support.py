"""Runs a table generator on sources written to a scratch folder."""
import os
import subprocess
import sys
import tempfile


def run(generator, args, sources):
    """(exit code, generated table or '', stderr) of `generator OUT args... sources...`. A source
    is its text, or (path below the scratch folder, text)."""
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for i, source in enumerate(sources):
            name, text = source if isinstance(source, tuple) else (f'src{i}.cpp', source)
            p = os.path.join(d, name)
            os.makedirs(os.path.dirname(p), exist_ok=True)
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
