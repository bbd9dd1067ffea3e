"""The station's screens as the operator finds their parts: by role and by the accessible name,
which is the visible label in the language of the run."""

from screen_reader import ObjectGone, Role, ScreenReader
from station_processes import wait_until

SCREEN_TIMEOUT = 30


class StationScreens:
    def __init__(self, pid, translations):
        self.reader = ScreenReader(pid)
        self.t = translations
        wait_until(self.reader.application, "the station in the accessibility tree",
                   SCREEN_TIMEOUT)

    def wait_for(self, what, role=None, key=None, name=None, match=None):
        """A showing object named by the translation of key (or by name as it stands)."""
        return self.reader.wait_for(what, SCREEN_TIMEOUT, role,
                                    self.t(key) if key is not None else name, match)

    def wait_gone(self, what, role=None, key=None, name=None):
        self.reader.wait_gone(what, SCREEN_TIMEOUT, role, self.t(key) if key is not None else name)

    def shows(self, role, key):
        return self.reader.find(role, self.t(key)) is not None

    def login_fields(self):
        """The company id, user id and password fields of the login screen."""
        return [self.wait_for(f"the field {key}", role, key)
                for role, key in ((Role.TEXT, "general.company_id"),
                                  (Role.TEXT, "general.user_id"),
                                  (Role.PASSWORD_TEXT, "general.password"))]

    def printer_drop_down(self):
        """The drop-down under the printer label. A drop-down is named by its current choice, so
        it is found the way a sighted operator finds it: in the label's box."""
        label = self.wait_for("the printer label", Role.LABEL, "general.printer")
        drop_down = label.parent().find(Role.COMBO_BOX)
        if drop_down is None:
            raise AssertionError("no drop-down next to the printer label:\n"
                                 + label.parent().describe())
        return drop_down

    def wait_for_table(self):
        self.wait_for("the report table's header", Role.LABEL, "general.car_number")

    def printed_mark(self, car_number):
        """The mark of the row showing this car number: True for the check mark, False for the
        cross, None while the row has none (or is not there)."""
        label = self.reader.find(Role.LABEL, car_number)
        if label is None:
            return None
        try:
            # The check mark is heard as "printed", the cross as itself; no mark has no name.
            names = {cell.name for cell in label.parent().find_all(Role.LABEL)}
        except ObjectGone:
            return None  # the table was rebuilt meanwhile
        if self.t("general.printed") in names:
            return True
        return False if "✗" in names else None

    def windows_box(self):
        return self.reader.windows_box()
