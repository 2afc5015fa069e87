#!/usr/bin/python3
"""Reads a running application's windows through AT-SPI, as a screen reader does.

    read-accessible-widget.py dump APPLICATION
        The application's accessible tree as one JSON document on stdout: for every object its role,
        name, states, actions and extents on the screen and in its window. Exit status 3 while the
        application is not on the accessibility bus yet.
    read-accessible-widget.py act APPLICATION NAME
        Does the first action ("click") of the object named NAME, the first met depth first.
        Exit status 3 when there is none such.
    read-accessible-widget.py listen APPLICATION SECONDS
        Prints the application's events a reader is told of a new picture (name changes, children
        added and removed, visible data changed), one JSON object a line, after a line "listening",
        for SECONDS.
"""

import json
import sys

import pyatspi
from gi.repository import GLib

NOT_THERE = 3


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            return app
    return None


def extents(accessible, coordinates):
    try:
        box = accessible.queryComponent().getExtents(coordinates)
    except NotImplementedError:
        return None
    return [box.x, box.y, box.width, box.height]


def actions(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def described(accessible):
    states = accessible.getState()
    return {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "states": sorted(pyatspi.stateToString(s) for s in states.getStates()),
        "actions": actions(accessible),
        "screen": extents(accessible, pyatspi.DESKTOP_COORDS),
        "window": extents(accessible, pyatspi.WINDOW_COORDS),
        "children": [described(child) for child in accessible if child is not None],
    }


def find(accessible, name):
    if accessible.name == name and actions(accessible):
        return accessible
    for child in accessible:
        if child is None:
            continue
        found = find(child, name)
        if found is not None:
            return found
    return None


def dump(name):
    app = application(name)
    if app is None:
        return NOT_THERE
    json.dump(described(app), sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")
    return 0


def act(name, target):
    app = application(name)
    found = find(app, target) if app is not None else None
    if found is None:
        return NOT_THERE
    return 0 if found.queryAction().doAction(0) else 1


def listen(name, seconds):
    def heard(event):
        try:
            if event.host_application is None or event.host_application.name != name:
                return
            source = event.source
            line = {"type": event.type, "role": source.getRoleName(), "name": source.name}
            if isinstance(event.any_data, pyatspi.Accessible):
                line["child"] = event.any_data.name
            elif isinstance(event.any_data, str):
                line["value"] = event.any_data
        except Exception as failure:  # an object gone meanwhile is a line of its own
            line = {"type": event.type, "failure": str(failure)}
        print(json.dumps(line, ensure_ascii=False), flush=True)

    for kind in ("object:property-change:accessible-name", "object:children-changed",
                 "object:visible-data-changed"):
        pyatspi.Registry.registerEventListener(heard, kind)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    GLib.idle_add(lambda: print("listening", flush=True) or False)
    pyatspi.Registry.start()
    return 0


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "dump":
        return dump(arguments[1])
    if len(arguments) == 3 and arguments[0] == "act":
        return act(arguments[1], arguments[2])
    if len(arguments) == 3 and arguments[0] == "listen":
        return listen(arguments[1], float(arguments[2]))
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
