"""The station seen as a screen reader sees it: the AT-SPI tree of the running program, searched by
role and accessible name. Nothing here reaches into the program by any other way.

libatspi connects on first use, through DISPLAY and DBUS_SESSION_BUS_ADDRESS as they are then:
they must name the run's own screen and bus before the first search.
"""

import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

Role = Atspi.Role
# Raised when an object went away while it was read: its screen was being rebuilt.
ObjectGone = GLib.Error


class Node:
    """One accessible object, with the few questions the test asks of it."""

    def __init__(self, accessible):
        self.accessible = accessible

    @property
    def name(self):
        return self.accessible.get_name() or ""

    @property
    def role(self):
        return self.accessible.get_role()

    def children(self):
        for index in range(self.accessible.get_child_count()):
            child = self.accessible.get_child_at_index(index)
            if child is not None:
                yield Node(child)

    def parent(self):
        parent = self.accessible.get_parent()
        return Node(parent) if parent is not None else None

    def showing(self):
        states = self.accessible.get_state_set()
        return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)

    def text(self):
        """The text of an editable field; "" when it has none (a password field tells nothing)."""
        if "Text" not in self.accessible.get_interfaces():
            return ""
        count = Atspi.Text.get_character_count(self.accessible)
        return Atspi.Text.get_text(self.accessible, 0, count) or ""

    def centre(self):
        """The middle of the object on the screen, in screen pixels."""
        box = self.accessible.get_extents(Atspi.CoordType.SCREEN)
        return box.x + box.width // 2, box.y + box.height // 2

    def extents(self):
        box = self.accessible.get_extents(Atspi.CoordType.SCREEN)
        return box.x, box.y, box.width, box.height

    def find_all(self, role=None, name=None, match=None):
        """The showing descendants with this role and name (or name test), depth first."""
        found = []
        pending = list(self.children())
        while pending:
            node = pending.pop(0)
            try:
                if not node.showing():
                    continue
                if (role is None or node.role == role) and (name is None or node.name == name) \
                        and (match is None or match(node)):
                    found.append(node)
                pending[0:0] = list(node.children())
            except ObjectGone:
                continue
        return found

    def find(self, role=None, name=None, match=None):
        found = self.find_all(role, name, match)
        return found[0] if found else None

    def describe(self, depth=0, limit=8):
        """The showing tree as indented lines, for failure messages."""
        if depth > limit:
            return ""
        lines = [f"{'  ' * depth}{self.accessible.get_role_name()} '{self.name}'"]
        for child in self.children():
            try:
                if child.showing():
                    lines.append(child.describe(depth + 1, limit))
            except ObjectGone:
                continue
        return "\n".join(line for line in lines if line)


class ScreenReader:
    """Finds the program's accessible application by its process id and waits for its screens."""

    def __init__(self, pid):
        self.pid = pid

    def application(self):
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            try:
                if application is not None and application.get_process_id() == self.pid:
                    # Read afresh each time: the screens change under the test.
                    application.set_cache_mask(Atspi.Cache.NONE)
                    return Node(application)
            except ObjectGone:
                continue
        return None

    def wait_for(self, what, timeout=30, role=None, name=None, match=None, interval=0.25):
        """The first showing object with this role and name; fails with the tree it saw."""
        deadline = time.monotonic() + timeout
        while True:
            node = self.find(role, name, match)
            if node is not None:
                return node
            if time.monotonic() > deadline:
                application = self.application()
                tree = application.describe() if application is not None else "(no application)"
                raise AssertionError(f"timed out after {timeout} s waiting for {what}; "
                                     f"the screen reader saw:\n{tree}")
            time.sleep(interval)

    def wait_gone(self, what, timeout=30, role=None, name=None, interval=0.25):
        deadline = time.monotonic() + timeout
        while True:
            try:
                application = self.application()
                if application is None or application.find(role, name) is None:
                    return
            except ObjectGone:
                pass  # not known yet: the screen changed while it was searched
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for {what} to go")
            time.sleep(interval)

    def find(self, role=None, name=None, match=None):
        """The first showing object with this role and name, or None (also when the screen
        changed while it was searched)."""
        try:
            application = self.application()
            return application.find(role, name, match) if application is not None else None
        except ObjectGone:
            return None

    def windows_box(self):
        """The screen area that the program's shown windows (dialogs too) cover together."""
        application = self.application()
        boxes = [window.extents() for window in application.children() if window.showing()] \
            if application is not None else []
        if not boxes:
            return None
        left = min(x for x, _, _, _ in boxes)
        top = min(y for _, y, _, _ in boxes)
        right = max(x + width for x, _, width, _ in boxes)
        bottom = max(y + height for _, y, _, height in boxes)
        return left, top, right - left, bottom - top
