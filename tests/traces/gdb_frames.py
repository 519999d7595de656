"""Run inside gdb at a stop: prints the stack as one JSON line, innermost
frame first: each frame's routine (its symbol's name, or for an inlined
routine the debug information's), source file and line, module, address
and whether it is inlined."""

import json
import re

import gdb


def symbol_name(frame):
    """The name of the symbol that holds the frame's address, or ""."""
    address = frame.pc() if frame.level() == 0 else frame.pc() - 1
    try:
        text = gdb.execute(f"info symbol {address:#x}", to_string=True)
    except gdb.error:
        return ""
    found = re.match(r"(.*?)(?: \+ \d+)? in section ", text)
    return found.group(1) if found else ""


def readable(address):
    try:
        gdb.selected_inferior().read_memory(address, 1)
    except gdb.MemoryError:
        return False
    return True


def frame_record(frame):
    inline = frame.type() == gdb.INLINE_FRAME
    sal = frame.find_sal()
    function = frame.function()
    name = function.name if inline and function else symbol_name(frame)
    return {
        "name": name or frame.name() or "",
        "file": sal.symtab.fullname() if sal.symtab else "",
        "line": sal.line if sal.symtab else 0,
        "module": gdb.solib_name(frame.pc()) or "",
        "pc": frame.pc(),
        "inline": inline,
        # A call into no code stops at an address that nothing is mapped at.
        "no_code": frame.level() == 0 and not readable(frame.pc()),
    }


def dump_frames():
    frames = []
    frame = gdb.newest_frame()
    while frame is not None:
        frames.append(frame_record(frame))
        frame = frame.older()
    print("FRAMES " + json.dumps(frames))


dump_frames()
