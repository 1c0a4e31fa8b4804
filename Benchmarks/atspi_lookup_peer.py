#!/usr/bin/python3
"""The peer of the AT-SPI lookup benchmark: the same lookup the straightforward way, through
libatspi's own Python binding (PyGObject): from the desktop's applications to the window that
holds the point, down through the children at the point, then role, name, description and
extents of the deepest element. Prints "p50 <ms> p99 <ms>" over N lookups."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

SCREEN = Atspi.CoordType.SCREEN


def lookup(desktop, x, y):
    for i in range(desktop.get_child_count() - 1, -1, -1):
        app = desktop.get_child_at_index(i)
        for j in range(app.get_child_count() - 1, -1, -1):
            window = app.get_child_at_index(j)
            if not window.get_component_iface().contains(x, y, SCREEN):
                continue
            element = window
            while True:
                child = element.get_component_iface().get_accessible_at_point(x, y, SCREEN)
                if child is None or child == element:
                    break
                element = child
            return (element.get_role_name(), element.get_name(), element.get_description(),
                    element.get_component_iface().get_extents(SCREEN))
    return None


def main():
    count, x, y = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    desktop = Atspi.get_desktop(0)
    if lookup(desktop, x, y) is None:
        sys.exit("no element at the point")
    times = []
    for _ in range(count):
        start = time.perf_counter()
        lookup(desktop, x, y)
        times.append((time.perf_counter() - start) * 1000)
    times.sort()
    print("p50 %.3f p99 %.3f" % (times[len(times) // 2], times[min(len(times) - 1, len(times) * 99 // 100)]))


if __name__ == "__main__":
    main()
