#!/usr/bin/python3
"""The demo that shows itself: the real TARV_Printer program on a virtual screen, worked through
the accessibility tree as the end-to-end test works it. It signs in with the demo account when
the station asks, chooses the virtual printer with a delay of 0 and saves when the first-run form
shows, then prints one line for each report the virtual printer receives (its id and the PDF's
path) and saves a screenshot of the home screen after each poll. It stops after a few printed
reports, or on Ctrl+C, and ends with status 0.

Run by scripts/run when there is no display; the environment (keyring bus, print system, the
station's folders) comes from there.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from operator_input import Operator  # noqa: E402
from printer_spool import PrinterSpool  # noqa: E402
from screen_reader import Role  # noqa: E402
from simulator_control import SimulatorControl  # noqa: E402
from station_processes import Station, VirtualScreen, wait_until  # noqa: E402
from station_screens import StationScreens  # noqa: E402
from translations import Translations  # noqa: E402

ACCOUNT = ("demo", "operator", "demo1234")
LOCALES = {"en": "en_US.UTF-8", "ja": "ja_JP.UTF-8"}
# Whichever screen the station opens with: the login, the first-run form or the report table.
FIRST_SCREEN_TIMEOUT = 60
# A broken demo (nothing printed for this long) ends with a message rather than running on.
QUIET_LIMIT = 300
# Time for the table to show what a poll brought before its screenshot.
POLL_SETTLE_SECONDS = 3


def say(text):
    print(f"demo: {text}", flush=True)


class Demo:
    def __init__(self, arguments, language):
        self.arguments = arguments
        self.language = language
        self.t = Translations.load(arguments.translations, language)
        self.state = arguments.state
        self.control = SimulatorControl(arguments.simulator_url)
        self.spool = PrinterSpool(os.environ["TARV_TEST_PRINTER_JOBLOG"])
        self.printer = os.environ["TARV_TEST_PRINTER_NAME"]
        self.screen = VirtualScreen("1280x800x24")
        self.station = None

    def run(self):
        display = self.screen.start()
        # The screen reader looks through the same screen and bus as the station.
        os.environ["DISPLAY"] = display
        environment = {**os.environ, "DISPLAY": display, "QT_QPA_PLATFORM": "xcb",
                       "LANG": LOCALES[self.language],
                       "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        self.station = Station(self.arguments.program, environment, self.state)
        pid = self.station.start()
        say(f"the station runs on a virtual screen (pid {pid}; console: "
            f"{os.path.join(self.state, 'station-1.log')})")
        self.operator = Operator(display, os.path.join(self.state, "screenshots"), self.language)
        self.screens = StationScreens(pid, self.t)
        self.set_up()
        self.watch()

    def first_screen(self):
        for name, role, key in (("login", Role.TEXT, "general.company_id"),
                                ("first-run", Role.LABEL, "general.select_printer"),
                                ("table", Role.LABEL, "general.car_number")):
            if self.screens.shows(role, key):
                return name
        return None

    def set_up(self):
        screen = wait_until(self.first_screen, "the station's first screen", FIRST_SCREEN_TIMEOUT)
        if screen == "login":
            say(f"signing in as company '{ACCOUNT[0]}', user '{ACCOUNT[1]}'")
            for field, value in zip(self.screens.login_fields(), ACCOUNT):
                self.operator.type_into(field, value)
            self.operator.click(self.screens.wait_for("the login button", Role.PUSH_BUTTON,
                                                      "auth.login.button"))
            screen = wait_until(lambda: self.first_screen() not in (None, "login") and
                                self.first_screen(), "the screen after the sign-in",
                                FIRST_SCREEN_TIMEOUT)
        if screen == "first-run":
            say(f"choosing the printer {self.printer}, a delay of 0, and saving")
            self.operator.click(self.screens.printer_drop_down())
            self.operator.click(self.screens.wait_for(
                f"the entry of {self.printer}",
                match=lambda node: node.role == Role.LIST_ITEM and node.name == self.printer))
            self.operator.type_into(self.screens.wait_for("the delay field", Role.TEXT,
                                                          "general.delay"), "0")
            self.operator.click(self.screens.wait_for("the save button", Role.PUSH_BUTTON,
                                                      "general.save"))
        self.screens.wait_for_table()
        say("the station is set up; the first poll runs a minute after the start or the save")

    def polls(self):
        return sum(1 for request in self.control.requests() if request["route"] == "latest")

    def watch(self):
        known = len(self.spool.documents())
        polls = self.polls()
        printed = 0
        quiet_since = time.monotonic()
        while printed < self.arguments.reports:
            if self.station.process.poll() is not None:
                raise SystemExit(f"demo: the station ended (status {self.station.process.poll()});"
                                 f" see {os.path.join(self.state, 'station-1.log')}")
            now_polls = self.polls()
            if now_polls > polls:
                polls = now_polls
                time.sleep(POLL_SETTLE_SECONDS)
                name = f"home-poll-{time.strftime('%Y%m%d-%H%M%S')}"
                self.operator.screenshot(name, self.screens.windows_box())
            documents = self.spool.documents()
            for document in documents[known:]:
                printed += 1
                quiet_since = time.monotonic()
                say(f"printed report {PrinterSpool.report_id(document)}: {document['file']}")
            known = len(documents)
            if time.monotonic() - quiet_since > QUIET_LIMIT:
                raise SystemExit(f"demo: nothing printed for {QUIET_LIMIT} s; see "
                                 f"{os.path.join(self.state, 'station-1.log')}")
            time.sleep(1)
        say(f"{printed} reports printed; stopping")

    def stop(self):
        if self.station is not None:
            self.station.stop()
        self.screen.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the TARV_Printer program")
    parser.add_argument("--simulator-url", required=True, help="the service simulator's address")
    parser.add_argument("--state", required=True, help="the demo's state folder")
    parser.add_argument("--translations", required=True, help="the folder of en-US.json")
    parser.add_argument("--reports", type=int, default=3, help="stop after this many prints")
    arguments = parser.parse_args()
    language = "ja" if os.environ.get("LANG", "").startswith("ja") else "en"
    demo = Demo(arguments, language)
    try:
        demo.run()
    except KeyboardInterrupt:
        say("stopped (Ctrl+C)")
    finally:
        demo.stop()
    say(f"screenshots: {os.path.join(arguments.state, 'screenshots')}")


if __name__ == "__main__":
    main()
