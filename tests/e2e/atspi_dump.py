"""Prints the accessibility tree of a running program, as a screen reader sees it over
AT-SPI, as JSON on standard output. Runs in its own process: the AT-SPI library keeps one bus
connection per process, and every test has a bus of its own.

Usage: python3 atspi_dump.py APPLICATION-NAME
       python3 atspi_dump.py --focus SECONDS
       python3 atspi_dump.py --text APPLICATION-NAME OBJECT-NAME [OFFSET ...]
       python3 atspi_dump.py --event EVENT-TYPE SECONDS
The second form waits (after printing "ready") for the next object of any program to take
the focus and prints {"focused": that object, "container": its parent with its children}.
Popup menus are found that way only, as a screen reader finds them: they are no children of
their application.
The third prints what a screen reader or magnifier reads of a text object (found by its name):
its caret, its extents on the screen, and each offset's character extents on the screen, the
offset found at that rectangle's middle and the text attributes there. An offset may be given
relative to the caret ("caret-1").
The fourth waits (after printing "ready") for the next event of that type (such as
"object:property-change:accessible-description") and prints its source's name and description.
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


def next_event(event_type, seconds):
    from gi.repository import GLib

    found = {}

    def on_event(event):
        if found:
            return
        found["name"] = event.source.name or ""
        found["description"] = event.source.description or ""
        pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_event, event_type)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    GLib.idle_add(lambda: print("ready", flush=True) or False)
    pyatspi.Registry.start()
    json.dump(found or None, sys.stdout)
    return 0


def find_object(accessible, name, depth=0):
    if accessible is None or depth > 40:
        return None
    if accessible.name == name and "Text" in pyatspi.listInterfaces(accessible):
        return accessible
    for index in range(accessible.childCount):
        found = find_object(accessible.getChildAtIndex(index), name, depth + 1)
        if found is not None:
            return found
    return None


def describe_text(application_name, object_name, offsets):
    from gi.repository import Atspi

    desktop = pyatspi.Registry.getDesktop(0)
    found = None
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == application_name:
            found = find_object(application, object_name)
    if found is None:
        json.dump(None, sys.stdout)
        return 0
    text = found.queryText()
    extents = found.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    caret = text.caretOffset
    out = {"caret": caret, "count": text.characterCount, "description": found.description or "",
           "extents": [extents.x, extents.y, extents.width, extents.height], "offsets": {}}
    for spec in offsets:
        offset = caret + int(spec[len("caret"):] or 0) if spec.startswith("caret") else int(spec)
        x, y, width, height = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
        attributes, start, end = Atspi.Text.get_text_attributes(found, offset)
        out["offsets"][spec] = {
            "offset": offset,
            "character": text.getText(offset, offset + 1),
            "extents": [x, y, width, height],
            "offset_at_middle": text.getOffsetAtPoint(x + width // 2, y + height // 2, pyatspi.DESKTOP_COORDS),
            "attributes": dict(attributes), "run": [start, end],
        }
    json.dump(out, sys.stdout)
    return 0


def main():
    if sys.argv[1] == "--focus":
        return follow_focus(float(sys.argv[2]))
    if sys.argv[1] == "--event":
        return next_event(sys.argv[2], float(sys.argv[3]))
    if sys.argv[1] == "--text":
        return describe_text(sys.argv[2], sys.argv[3], sys.argv[4:])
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
