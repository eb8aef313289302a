#!/usr/bin/env python3
"""Checks that the licence of the Debian copyright file is the installer's licence.

    same_licence.py LICENSE.RTF COPYRIGHT

The RTF's paragraphs after its title must be the paragraphs of the licence text in the
copyright file's "Files: *" paragraph, word for word (line breaks aside).
"""
import re
import sys

rtf_path, copyright_path = sys.argv[1:3]


def rtf_paragraphs(rtf):
    # The font table is no text; "\'xx" is a byte of the RTF's code page (1252).
    rtf = re.sub(r"\{\\fonttbl.*?\}\}", "", rtf, flags=re.S)
    rtf = re.sub(r"\\'([0-9a-f]{2})", lambda m: bytes([int(m[1], 16)]).decode("cp1252"), rtf)
    rtf = rtf.replace("\\ldblquote ", "\u201c").replace("\\rdblquote ", "\u201d")
    rtf = re.sub(r"\\par(?![a-z])", "\n", rtf)
    rtf = re.sub(r"\\[a-z]+-?\d* ?", "", rtf)
    text = rtf.replace("{", "").replace("}", "")
    return [" ".join(p.split()) for p in text.split("\n") if p.strip()]


def copyright_licence(copyright):
    for stanza in copyright.split("\n\n"):
        if re.search(r"^Files: \*$", stanza, flags=re.M):
            body = stanza.split("\nLicense:", 1)[1].split("\n")[1:]
            text = "\n".join("" if line == " ." else line for line in body)
            return [" ".join(p.split()) for p in text.split("\n\n") if p.strip()]
    sys.exit("copyright: no \"Files: *\" paragraph")


with open(rtf_path, encoding="ascii") as f:
    installer = rtf_paragraphs(f.read())[1:]
with open(copyright_path, encoding="utf-8") as f:
    package = copyright_licence(f.read())
if installer != package:
    for ours, theirs in zip(installer + [""] * len(package), package + [""] * len(installer)):
        if ours != theirs:
            sys.exit(f"licence differs:\n  installer: {ours}\n  package:   {theirs}")
print(f"licence: {len(package)} paragraphs, as in the installer")
