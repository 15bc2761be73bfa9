"""Prints, one JSON line each, the announcements the accessibility bus
carries from the program: {"text": ...}. Prints "ready" once listening.
Run with the session bus of the desktop under test; argv[1] is the
program's process id. Runs until killed."""
import json
import sys

import pyatspi


def main():
    pid = int(sys.argv[1])

    def heard(event):
        try:
            if event.host_application.get_process_id() != pid:
                return
        except Exception:
            return
        print(json.dumps({"text": str(event.any_data)}), flush=True)

    pyatspi.Registry.registerEventListener(heard, "object:announcement")
    print("ready", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
