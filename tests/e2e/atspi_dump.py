"""Prints the accessibility tree of a running program, as a screen reader sees it over
AT-SPI, as JSON on standard output. Runs in its own process: the AT-SPI library keeps one bus
connection per process, and every test has a bus of its own.

Usage: python3 atspi_dump.py APPLICATION-NAME
       python3 atspi_dump.py --focus SECONDS
The second form waits (after printing "ready") for the next object of any program to take
the focus and prints {"focused": that object, "container": its parent with its children}.
Popup menus are found that way only, as a screen reader finds them: they are no children of
their application.
"""

import json
import sys

import pyatspi


def describe(accessible, depth=0):
    node = {
        "name": accessible.name or "",
        "role": accessible.getRoleName(),
        "description": accessible.description or "",
        "states": sorted(pyatspi.stateToString(state) for state in accessible.getState().getStates()),
        "children": [],
    }
    try:
        node["value"] = accessible.queryValue().currentValue
    except NotImplementedError:
        pass
    try:
        action = accessible.queryAction()
        node["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    if depth < 40:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                node["children"].append(describe(child, depth + 1))
    return node


def follow_focus(seconds):
    from gi.repository import GLib

    found = {}

    def on_focus(event):
        if found or not event.detail1:
            return
        source = event.source
        parent = source.parent
        found["focused"] = describe(source, depth=40)
        found["container"] = describe(parent) if parent is not None else None
        pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    GLib.idle_add(lambda: print("ready", flush=True) or False)
    pyatspi.Registry.start()
    json.dump(found or None, sys.stdout)
    return 0


def main():
    if sys.argv[1] == "--focus":
        return follow_focus(float(sys.argv[2]))
    wanted = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == wanted:
            json.dump(describe(application), sys.stdout)
            return 0
    json.dump(None, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
