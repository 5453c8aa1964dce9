#!/usr/bin/env python3
"""Runs a program at a pseudo-terminal and types lines into it, one each time it shows a prompt
(output ending in ": "), as a person would. Prints everything the terminal showed, then exits
with the program's exit status.

usage: terminal_session.py N LINE1 ... LINEN PROGRAM ARGS..."""
import os
import pty
import select
import signal
import sys


def main():
    n = int(sys.argv[1])
    lines = sys.argv[2:2 + n]
    command = sys.argv[2 + n:]
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(command[0], command)
    shown = b""
    pending = b""
    while True:
        ready, _, _ = select.select([fd], [], [], 10)
        if not ready:
            # Waiting for input that will not come: the session failed.
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            sys.stdout.write(shown.decode("latin-1"))
            sys.exit(98)
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if not data:
            break
        shown += data
        pending += data
        if pending.endswith(b": "):
            if lines:
                os.write(fd, lines.pop(0).encode() + b"\n")
            pending = b""
    _, status = os.waitpid(pid, 0)
    sys.stdout.write(shown.decode("latin-1"))
    sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 99)


main()
