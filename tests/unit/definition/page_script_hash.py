#!/usr/bin/env python3
"""Writes a C++ header that defines PAGE_SCRIPT_CSP_SOURCE: the CSP hash source of a script,
computed here with Python's own SHA-256 and base64 so that the page table's value is checked
against code other than the generator's.

    page_script_hash.py SCRIPT HEADER
"""
import base64
import hashlib
import sys

script, header = sys.argv[1:3]
with open(script, "rb") as f:
    digest = hashlib.sha256(f.read()).digest()
source = "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"
with open(header, "w", encoding="ascii") as f:
    f.write(f'#pragma once\n#define PAGE_SCRIPT_CSP_SOURCE "{source}"\n')
