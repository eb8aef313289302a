#!/usr/bin/env python3
"""Writes the inputs and hrefs of a web-platform-tests URL vector file, one file each, into a
folder that a fuzz target reads as seeds. Run by ctest before the target, so the vectors are
read where they lie and never copied into the checkout."""
import json
import pathlib
import sys


def main(vectors: str, folder: str) -> None:
    out = pathlib.Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    texts = set()
    for entry in json.loads(pathlib.Path(vectors).read_text(encoding="utf-8")):
        if isinstance(entry, dict):
            texts.update(entry.get(key) for key in ("input", "href") if entry.get(key))
    for number, text in enumerate(sorted(texts)):
        # Lone surrogates in the vectors become the bytes a careless encoder would write:
        # invalid UTF-8, which the parser must repair.
        (out / f"seed-{number:05}").write_bytes(text.encode("utf-8", "surrogatepass"))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
