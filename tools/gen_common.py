"""What the table generators share."""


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
