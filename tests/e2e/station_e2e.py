#!/usr/bin/python3
"""End-to-end run of the real TARV_Printer program, driven from outside as an operator would.

The station runs on its own Xvfb screen against the service simulator, a throwaway keyring and
a private print stack whose virtual printer keeps every document it receives, all inside a
network namespace of the run's own: runs side by side (two scenarios, two builds) each have their
own loopback, so each finds its simulator on the port its build packages. The test finds the
controls through the accessibility tree by their accessible names (as a screen reader would) and
works them with real pointer clicks and key presses.

Both scenarios begin alike:
  1. sign in on the login screen;
  2. on the first-run form choose the printer TestPrinter, set the delay to 0 and save;
  3. completed services appear in the table with the printed mark and reach the printer once;
     a second start of the program meanwhile ends at once, with a console line, and prints nothing.

Scenario "printing" then:
  4. the program is killed (SIGKILL) in the middle of a batch of slow downloads and started
     again: the rest of the batch is printed and nothing twice;
  5. the sign-in is lost (the server revokes every token): the station returns to the login
     screen; signed in again and set up, it prints what completed meanwhile, once.

Scenario "restart" then:
  - the app bar's printer state reads ready, paused once the queue is disabled, ready again once
    it is enabled;
  6. the program is stopped for more than two minutes while services complete, and started
     again: it resumes by itself, catches up with what completed while it was off and prints
     each of those once, and none of the earlier ones again;
  - the settings dialog, and the log page behind its hidden entry.

Both end alike:
  7. log out through the app bar and its confirmation dialog, back to an empty login screen;
     no password or token was written to the console, the preferences or the log database.

Environment: TARV_E2E_LANGUAGE en (default) or ja, the language of the run; TARV_SCREENSHOT_DIR
writes screenshots there; TARV_REQUIRE_SERVICES=1 turns a skip into a failure.
"""

import argparse
import datetime
import os
import shutil
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from operator_input import Operator  # noqa: E402
from printer_spool import PrinterSpool  # noqa: E402
from screen_reader import Role  # noqa: E402
from station_environment import LOCALES, StationEnvironment  # noqa: E402
from station_processes import read_env_file, wait_until  # noqa: E402
from station_screens import StationScreens  # noqa: E402
from translations import Translations  # noqa: E402

SKIPPED = 77
SCENARIOS = ("printing", "restart")
# Set inside the network namespace this test enters.
OWN_NETWORK = "TARV_E2E_OWN_NETWORK"
ACCOUNT = ("e2e-fleet", "night-operator", "Sekret-e2e#42")
# The first tick comes one 60-second period after the service starts, and printing follows at
# once with a delay of 0; this only bounds a broken run.
TICK_TIMEOUT = 150
# Seconds kept clear of the edges of the poll's look-back window of 90 seconds.
LOOK_BACK_MARGIN = 10
# Longer than the first poll's look-back of 90 seconds: what completes meanwhile is only printed
# when the station catches up from where it stopped.
DOWNTIME = 130
# A second copy of the program for the same user brings the first one's window forward and ends.
ALREADY_RUNNING = ("TARV Printer is already running for this user; its window was brought to the "
                   "front.")
SECOND_COPY_TIMEOUT = 15
# Each PDF of the batch the station is killed in the middle of is answered this much later.
SLOW_PDF_MS = 2000
# The station reads the printer's state every 30 seconds.
PRINTER_STATE_TIMEOUT = 45


def step(text):
    print(f"e2e: [{time.strftime('%H:%M:%S')}] {text}", flush=True)


def simulator_port(configuration):
    """The port of the packaged BASE_URL when the station is configured for a local run (the
    service on loopback, the internet check on a local name, real printing); else None."""
    url = urllib.parse.urlsplit(configuration.get("BASE_URL", ""))
    local = url.hostname == "127.0.0.1" and url.port is not None
    offline = configuration.get("CONNECTIVITY_TEST_HOST") in ("localhost", "127.0.0.1")
    printing = configuration.get("DO_PRINTING", "").lower() != "false"
    return url.port if local and offline and printing else None


class StationScenario:
    def __init__(self, environment, translations, language):
        self.env = environment
        self.t = translations
        self.operator = Operator(environment.display, os.environ.get("TARV_SCREENSHOT_DIR"),
                                 language)
        self.screens = None

    def run(self, scenario):
        self.start_station()
        self.sign_in()
        self.set_up_printing()
        first = ["E2E-A1", "E2E-A2"]
        self.print_first_services(first)
        if scenario == "printing":
            batch = ["E2E-K1", "E2E-K2", "E2E-K3", "E2E-K4", "E2E-K5"]
            self.killed_mid_batch(first, batch)
            self.sign_in_lost(first + batch, ["E2E-L1"])
        else:
            self.printer_state_follows_the_queue()
            self.restart_and_resume(first, ["E2E-B1"])
            self.look_at_settings_and_logs()
        self.log_out()
        self.check_no_secret_was_written()

    def start_station(self):
        pid = self.env.station.start()
        step(f"TARV_Printer started (pid {pid})")
        self.screens = StationScreens(pid, self.t)

    def screenshot(self, name):
        self.operator.screenshot(name, self.screens.windows_box())

    def sign_in(self):
        step("1. sign in on the login screen")
        fields = self.screens.login_fields()
        for field, value in zip(fields, ACCOUNT):
            self.operator.type_into(field, value)
        if ACCOUNT[2] in fields[2].text():
            raise AssertionError("the password field tells its text to a screen reader")
        self.operator.click(self.screens.wait_for("the login button", Role.PUSH_BUTTON,
                                                  "auth.login.button"))
        self.screens.wait_for("the first-run heading", Role.LABEL, "general.select_printer")

    def set_up_printing(self):
        printer = self.env.printer_name
        step(f"2. choose {printer}, delay 0, save")
        self.operator.click(self.screens.printer_drop_down())
        # The entries are named by the queues' names.
        self.operator.click(self.screens.wait_for(
            f"the entry of {printer}",
            match=lambda node: node.role == Role.LIST_ITEM and node.name == printer))
        # A drop-down is heard by its current choice.
        wait_until(lambda: self.screens.printer_drop_down().name == printer,
                   f"{printer} as the chosen printer", 10)
        self.operator.type_into(self.screens.wait_for("the delay field", Role.TEXT,
                                                      "general.delay"), "0")
        self.operator.click(self.screens.wait_for("the save button", Role.PUSH_BUTTON,
                                                  "general.save"))
        self.service_started_at = datetime.datetime.now()
        self.screens.wait_for_table()
        self.screens.wait_gone("the first-run heading", Role.LABEL, "general.select_printer")
        self.screenshot("station-home-empty")

    def wait_until_printed(self, report_ids, printing_screenshot=None):
        step(f"   waiting for the poll to print {', '.join(report_ids)}")
        shot_wanted = printing_screenshot is not None

        def all_marked():
            nonlocal shot_wanted
            if shot_wanted and self.env.control.pdf_requests():
                # A download has begun: the printing animation is on about now.
                self.screenshot(printing_screenshot)
                shot_wanted = False
            marks = {report_id: self.screens.printed_mark(report_id) for report_id in report_ids}
            if False in marks.values():
                raise AssertionError(f"a report was marked as not printed: {marks}")
            return all(marks.values())

        wait_until(all_marked, f"the printed marks of {report_ids}", TICK_TIMEOUT, interval=0.5)

    def check_printed_once(self, report_ids):
        spool = self.env.spool
        documents = wait_until(lambda: len(spool.documents()) >= len(report_ids) and
                               spool.documents(), "the documents at the printer", 30)
        not_pdf = [document["file"] for document in documents if not PrinterSpool.is_pdf(document)]
        if not_pdf:
            raise AssertionError(f"the printer received documents that are not PDFs: {not_pdf}")
        copies = spool.copies()
        if copies != {report_id: 1 for report_id in report_ids}:
            raise AssertionError("each report must reach the printer exactly once; the printer "
                                 f"received {dict(copies)}")

    def print_first_services(self, report_ids):
        step("3. services completed on the server are printed")
        # Ended shortly before the set-up, inside the first poll's look-back.
        self.first_ended = self.service_started_at - datetime.timedelta(seconds=LOOK_BACK_MARGIN)
        self.env.control.complete_services(report_ids, self.first_ended)
        self.second_copy_is_refused()
        self.wait_until_printed(report_ids, "station-home-printing")
        self.screenshot("station-home-reports")
        self.check_printed_once(report_ids)

    def printer_state_follows_the_queue(self):
        step("   the app bar's printer state follows the queue: disabled, then enabled again")
        printer = self.env.printer_name
        stack = self.env.print_stack

        def wait_for_state(key):
            text = f"{printer} · {self.t(key)}"
            return self.screens.reader.wait_for(
                f"the printer state {text!r} in the app bar", PRINTER_STATE_TIMEOUT,
                match=lambda node: node.role == Role.LABEL and node.name.startswith(text))

        wait_for_state("printer_state.ready")
        subprocess.run([stack.script, "pause-printer", stack.state_dir], check=True)
        try:
            wait_for_state("printer_state.paused")
            self.screenshot("station-home-printer-paused")
        finally:
            subprocess.run([stack.script, "resume-printer", stack.state_dir], check=True)
        wait_for_state("printer_state.ready")

    def second_copy_is_refused(self):
        step("   a second start of the program for the same user ends at once")
        status, console = self.env.station.run_another_copy(SECOND_COPY_TIMEOUT)
        if status is None:
            raise AssertionError(f"a second copy still ran after {SECOND_COPY_TIMEOUT} s; it "
                                 f"said:\n{console}")
        if status == 0 or ALREADY_RUNNING not in console:
            raise AssertionError(f"a second copy ended with status {status}; it said:\n{console}")

    def killed_mid_batch(self, earlier, batch):
        step("4. killed in the middle of a batch, started again: the rest is printed, none twice")
        spool = self.env.spool
        before = len(spool.documents())
        self.env.control.add_fault("pdf", {"delay_ms": SLOW_PDF_MS, "count": len(batch)})
        self.env.control.complete_services(batch, datetime.datetime.now())
        wait_until(lambda: len(spool.documents()) >= before + 2,
                   "the first two of the batch at the printer", TICK_TIMEOUT)
        self.env.station.kill()
        step(f"   killed with {len(spool.documents()) - before} of {len(batch)} at the printer")
        self.start_station()
        self.screens.wait_for_table()
        wait_until(lambda: len(spool.documents()) >= before + len(batch),
                   "the rest of the batch at the printer", TICK_TIMEOUT)
        self.check_printed_once(earlier + batch)

    def sign_in_lost(self, earlier, later):
        step("5. the server revokes every token: back to the login screen, signed in again, "
             "what completed meanwhile is printed once")
        self.env.control.revoke_tokens()
        self.env.control.complete_services(later, datetime.datetime.now())
        # The next poll meets the 401.
        wait_until(lambda: self.screens.shows(Role.TEXT, "general.company_id"),
                   "the login screen after the lost sign-in", TICK_TIMEOUT)
        self.sign_in()
        self.set_up_printing()
        wait_until(lambda: len(self.env.spool.documents()) >= len(earlier) + len(later),
                   f"{', '.join(later)} at the printer", TICK_TIMEOUT)
        self.check_printed_once(earlier + later)

    def restart_and_resume(self, earlier, later):
        step(f"6. stop the program for {DOWNTIME} s while services complete, start it again")
        self.env.station.stop()
        self.env.control.complete_services(later, datetime.datetime.now())
        time.sleep(DOWNTIME)
        self.start_station()
        self.screens.wait_for_table()
        for what, role, key in (("the login screen", Role.TEXT, "general.company_id"),
                                ("the first-run form", Role.LABEL, "general.select_printer")):
            if self.screens.shows(role, key):
                raise AssertionError(f"after the restart the station shows {what}")
        # The server lists the earlier services again (as overlapping windows do around a
        # restart): the station remembers it printed them and prints only the new ones.
        self.env.control.complete_services(earlier, datetime.datetime.now())
        self.wait_until_printed(later)
        self.check_printed_once(earlier + later)

    def look_at_settings_and_logs(self):
        step("   the settings dialog, and the log page behind the hidden entry")
        self.operator.click(self.screens.wait_for("the settings button", Role.PUSH_BUTTON,
                                                  "general.settings.button"))
        dialog = self.screens.wait_for("the settings dialog", Role.DIALOG)
        top = dialog.find(Role.TEXT, self.t("general.top") + "(mm)")
        if top is None:
            raise AssertionError("the settings dialog has no top margin field:\n"
                                 + dialog.describe())
        self.screenshot("station-settings-dialog")
        # Saved as the top margin, "vorak" shows the logs button; the stored margin comes back.
        self.operator.type_into(top, "vorak")
        self.operator.click(dialog.find(Role.PUSH_BUTTON, self.t("general.save")))
        self.operator.click(self.screens.wait_for("the close button", Role.PUSH_BUTTON,
                                                  "general.close"))
        self.screens.wait_gone("the settings dialog", Role.DIALOG)
        self.screens.wait_gone("the saved notice", Role.LABEL, "general.toast_saved")
        self.operator.click(self.screens.wait_for("the logs button", Role.PUSH_BUTTON, "logger"))
        self.screens.wait_for("the log list", Role.LIST, name="Logs")
        self.screenshot("station-log-page")
        self.operator.click(self.screens.wait_for("the back button", Role.PUSH_BUTTON,
                                                  "log_page.back"))
        self.screens.wait_for_table()

    def log_out(self):
        step("7. log out through the app bar")
        self.operator.click(self.screens.wait_for("the logout button", Role.PUSH_BUTTON,
                                                  "auth.confirm.log_out_title"))
        self.screens.wait_for("the logout question", Role.LABEL, "general.logout_confirm_message")
        self.operator.click(self.screens.wait_for("the yes button", Role.PUSH_BUTTON,
                                                  "general.yes"))
        texts = [field.text() for field in self.screens.login_fields()]
        if any(texts):
            raise AssertionError(f"the login screen after logout is not empty: {texts}")

    def check_no_secret_was_written(self):
        step("   no password or token in the console, the preferences or the log database")
        self.env.station.stop()
        tokens = {request["headers"].get("authorization", "").removeprefix("Bearer ")
                  for request in self.env.control.requests()} - {""}
        if not tokens:
            raise AssertionError("the simulator saw no bearer token")
        secrets = [ACCOUNT[2].encode(), *(token.encode() for token in tokens)]
        home = self.env.home
        written = [os.path.join(folder, name) for folder, _, names in os.walk(home)
                   for name in names]
        if not any(path.startswith(os.path.join(home, ".local", "share")) for path in written):
            raise AssertionError(f"the program kept no log database under {home}")
        for path in written + self.env.station_logs():
            with open(path, "rb") as content:
                data = content.read()
            if any(secret in data for secret in secrets):
                raise AssertionError(f"a secret was written to {path}")


def enter_own_network():
    """Runs this test again inside a network namespace of its own, as the print stack does for its
    avahi. Once inside, brings up loopback and a wired link that leads only to its own other end,
    with an address from the range kept for documentation: the station sees a network connection
    (and the resolver, which answers only where an address is configured, names localhost) as on
    an office computer, and nothing leaves."""
    if os.environ.get(OWN_NETWORK) == "1":
        ip = shutil.which("ip") or "/usr/sbin/ip"
        for command in (["link", "set", "lo", "up"],
                        ["link", "add", "station0", "type", "veth", "peer", "name", "station1"],
                        ["address", "add", "192.0.2.1/24", "dev", "station0"],
                        ["link", "set", "station0", "up"], ["link", "set", "station1", "up"]):
            subprocess.run([ip, *command], check=True)
        return
    os.environ[OWN_NETWORK] = "1"
    namespace = ["unshare", "--net"] if os.geteuid() == 0 else ["unshare", "--map-root-user",
                                                                 "--net"]
    os.execvp(namespace[0], [*namespace, "--", sys.executable, *sys.argv])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scenario", required=True, choices=SCENARIOS)
    parser.add_argument("--program", required=True, help="the TARV_Printer program")
    parser.add_argument("--simulator", required=True, help="the service_simulator program")
    parser.add_argument("--services", required=True, help="the folder scripts/services")
    parser.add_argument("--env-file", required=True, help="the configuration packaged in it")
    parser.add_argument("--translations", required=True, help="the folder of en-US.json")
    arguments = parser.parse_args()

    port = simulator_port(read_env_file(arguments.env_file))
    if port is None:
        print(f"e2e: the packaged configuration {arguments.env_file} is not one for a local run; "
              "configure with -DTARV_ENV_FILE=tests/e2e/station.env", flush=True)
        sys.exit(1 if os.environ.get("TARV_REQUIRE_SERVICES") == "1" else SKIPPED)
    language = os.environ.get("TARV_E2E_LANGUAGE", "en")
    if language not in LOCALES:
        sys.exit(f"TARV_E2E_LANGUAGE must be one of {', '.join(LOCALES)}")

    enter_own_network()
    began = time.monotonic()
    step(f"scenario {arguments.scenario}")
    environment = StationEnvironment(arguments, ACCOUNT, language)
    passed = False
    try:
        environment.start(port)
        StationScenario(environment, Translations.load(arguments.translations, language),
                        language).run(arguments.scenario)
        passed = True
    finally:
        if not passed and environment.station is not None and environment.station.runs:
            print("e2e: station console (last run):\n" + environment.station.console(), flush=True)
        environment.stop(passed)
    step(f"passed in {time.monotonic() - began:.0f} s")


if __name__ == "__main__":
    main()
