"""Runs Orca for a test: its debug log written line by line, so that the test
reads what Orca says while it runs (Orca buffers its log), keeping only what
is said at the information level and above; and on its private desktop only.
Orca refuses to start while any process of the user is named "orca", on any
desktop (it asks pgrep), so two tests at once would stop each other: this one
neither looks for others nor takes that name."""

import sys

from orca import debug

_println = debug.println


def println(level, text="", timestamp=False):
    if level < debug.LEVEL_INFO:
        return
    _println(level, text, timestamp)
    if debug.debugFile:
        debug.debugFile.flush()


debug.println = println

with open("/usr/bin/orca", encoding="utf-8") as f:
    source = f.read()
launcher = {"__name__": "orca_launcher", "__file__": "/usr/bin/orca"}
exec(compile(source, "/usr/bin/orca", "exec"), launcher)
launcher["otherOrcas"] = lambda: []
launcher["setProcessName"] = lambda name: False
sys.argv = ["orca-test"] + sys.argv[1:]
sys.exit(launcher["main"]())
