"""Run inside gdb with CASES_FILE naming a JSON list of [test, stop] pairs
and FRAMES_FILE the file for the answers: runs the program once per pair
with the test's name as its argument, stopping at the first throw
("throw") or at the signal ("signal"), and records the stack there,
innermost frame first: each frame's routine (its symbol's name, or for an
inlined routine the debug information's), source file and line, module,
address and whether it is inlined. One gdb session for all the program's
cases reads its debug information once."""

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


def stack():
    frames = []
    frame = gdb.newest_frame()
    while frame is not None:
        frames.append(frame_record(frame))
        frame = frame.older()
    return frames


def answer(test, stop):
    """The stack at the case's stop, or what went wrong."""
    # The session's only catchpoint, number 1.
    gdb.execute("enable 1" if stop == "throw" else "disable 1")
    try:
        gdb.execute(f"run {test}", to_string=True)
        return {"frames": stack()}
    except gdb.error as error:
        return {"error": str(error)}
    finally:
        if gdb.selected_inferior().pid:
            gdb.execute("kill", to_string=True)


def answer_all():
    gdb.execute("set confirm off")
    gdb.execute("catch throw", to_string=True)
    with open(CASES_FILE) as cases:  # noqa: F821 (set by the caller)
        plan = json.load(cases)
    answers = {f"{test} {stop}": answer(test, stop) for test, stop in plan}
    with open(FRAMES_FILE, "w") as out:  # noqa: F821
        json.dump(answers, out)


answer_all()
