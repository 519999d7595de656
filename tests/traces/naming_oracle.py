#!/usr/bin/env python3
"""The naming's answers checked whole against addr2line's: for every
instruction address of a module's code, the files and lines of the
routines there, inlined ones included, innermost first, as the naming
reads them from the debug tables and as `addr2line -i` does. Where the two
differ, LLVM's reader decides: binutils' names another unit's file for
some rows of a DWARF 5 table, where gdb agrees with the naming.

  naming_oracle.py ORACLE MODULE   (prints the differences; status 1 if any)
"""

import os
import re
import subprocess
import sys


def instruction_addresses(module):
    listing = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-j", ".text", module],
                             capture_output=True, text=True, check=True).stdout
    return [m.group(1) for m in re.finditer(r"^ +([0-9a-f]+):", listing, re.M)]


def place(text):
    """file:line as a comparable pair; None for an unknown one."""
    text = re.sub(r" \(discriminator \d+\)$", "", text.strip())
    file, _, line = text.rpartition(":")
    if file in ("", "??") or not line.isdigit() or line == "0":
        return None
    return os.path.normpath(file), int(line)


def theirs(module, addresses, tool="addr2line"):
    out = subprocess.run([tool, "-i", "-a", "-e", module], input="\n".join(addresses),
                         capture_output=True, text=True, check=True).stdout.splitlines()
    answers, current = {}, None
    for line in out:
        if line.startswith("0x"):
            current = answers.setdefault(format(int(line, 16), "x"), [])
        elif current is not None:
            found = place(line)
            if found:
                current.append(found)
    return answers


def ours(oracle, module, addresses):
    out = subprocess.run([oracle, module], input="\n".join(addresses), capture_output=True,
                         text=True, check=True).stdout.splitlines()
    answers = {}
    for line in out:
        address, *places = line.split("|")
        answers[address] = [p for p in map(place, places) if p]
    return answers


def main():
    oracle, module = sys.argv[1:3]
    addresses = instruction_addresses(module)
    expected, named = theirs(module, addresses), ours(oracle, module, addresses)
    wrong = [a for a in addresses if expected.get(a, []) != named.get(a, [])]
    if wrong:
        judged = theirs(module, wrong, "llvm-addr2line")
        wrong = [a for a in wrong if judged.get(a, []) != named.get(a, [])]
    for address in wrong[:20]:
        print(f"  {address}: ours {named.get(address)}\n  {' ' * len(address)}  addr2line "
              f"{expected.get(address)}")
    print(f"{len(addresses) - len(wrong)} of {len(addresses)} addresses named as addr2line -i does")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
