"""Prints, as JSON, what the accessibility bus tells of the program's
window: every object under its frame with role, name, text and states.
Run with the session bus of the desktop under test; argv[1] is the
program's process id."""
import json
import sys

import pyatspi


def text_of(acc):
    try:
        t = acc.queryText()
    except NotImplementedError:
        return None
    return t.getText(0, -1)


def walk(acc, out):
    for child in acc:
        if child is None:
            continue
        # The role's number, which the bus carries: its names differ
        # between library releases.
        out.append({"role": int(child.getRole()), "name": child.name, "text": text_of(child),
                    "states": sorted(pyatspi.stateToString(s) for s in child.getState().getStates())})
        walk(child, out)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        walk(app, out)
        json.dump(out, sys.stdout)
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
