"""Runs Orca with its debug log written line by line, so that a test can read
what Orca says while it runs (Orca buffers its log), and keeps only what is
said at the information level and above."""

import runpy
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
sys.argv = ["orca"] + sys.argv[1:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
