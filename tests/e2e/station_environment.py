"""Everything the station under test runs among, in one temporary folder: its own Xvfb screen,
the throwaway keyring (whose private bus also carries the accessibility bus), the private print
stack with its virtual printer, the service simulator, and a home folder of its own so that
preferences and the log database never touch the user's."""

import os
import shutil
import tempfile

from printer_spool import PrinterSpool
from simulator_control import SimulatorControl
from station_processes import Simulator, Station, TestService, VirtualScreen

LOCALES = {"en": "en_US.UTF-8", "ja": "ja_JP.UTF-8"}


class StationEnvironment:
    def __init__(self, arguments, account, language):
        self.arguments = arguments
        self.account = account
        self.language = language
        self.folder = tempfile.mkdtemp(prefix="tarv-e2e.")
        self.home = os.path.join(self.folder, "home")
        self.screen = VirtualScreen()
        self.keyring = TestService(arguments.services, "keyring", self.folder)
        self.print_stack = TestService(arguments.services, "print-stack", self.folder)
        self.simulator = None
        self.station = None

    def start(self, port):
        self.display = self.screen.start()
        bus = self.keyring.start()
        printers = self.print_stack.start()
        self.simulator = Simulator(self.arguments.simulator, port, self.account,
                                   os.path.join(self.folder, "simulator.log"))
        self.control = SimulatorControl(self.simulator.start())
        self.spool = PrinterSpool(printers["TARV_TEST_PRINTER_JOBLOG"])
        self.printer_name = printers["TARV_TEST_PRINTER_NAME"]

        # The test run's own settings (offscreen drawing, its services, its folders) stay out.
        environment = {key: value for key, value in os.environ.items()
                       if not key.startswith(("QT_", "LC_", "XDG_", "TARV_")) and key != "LANGUAGE"}
        environment.update({
            "DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb",
            "DBUS_SESSION_BUS_ADDRESS": bus["DBUS_SESSION_BUS_ADDRESS"],
            "XDG_RUNTIME_DIR": bus["XDG_RUNTIME_DIR"],
            "HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "CUPS_SERVER": printers["CUPS_SERVER"], "LANG": LOCALES[self.language],
            # Qt serves the accessibility tree only when asked; a screen reader would ask.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        os.makedirs(self.home)
        self.station = Station(self.arguments.program, environment, self.folder)
        # The screen reader (libatspi connects on first use) looks through the same screen and bus.
        os.environ.update(DISPLAY=self.display,
                          DBUS_SESSION_BUS_ADDRESS=bus["DBUS_SESSION_BUS_ADDRESS"])

    def station_logs(self):
        return [os.path.join(self.folder, f"station-{run}.log")
                for run in range(1, self.station.runs + 1)]

    def stop(self, passed):
        if self.station is not None:
            self.station.stop()
        if self.simulator is not None:
            self.simulator.stop()
        self.print_stack.stop()
        # The accessibility bus that D-Bus started for the station ends with this bus.
        self.keyring.stop()
        self.screen.stop()
        if passed:
            shutil.rmtree(self.folder, ignore_errors=True)
        else:
            print(f"e2e: the run's files (logs, received documents) are kept in {self.folder}",
                  flush=True)
