"""The processes around the station under test: a virtual screen, the throwaway keyring and print
stack of scripts/services, the service simulator, and the station program itself.

Everything is started into one temporary folder and ended again by the PID it was started with;
nothing is looked up or ended by name.
"""

import os
import shlex
import signal
import subprocess
import tempfile
import time

STOP_GRACE_SECONDS = 10


def read_env_file(path):
    """The variables of a KEY=VALUE file, with optional `export ` and shell quoting."""
    values = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("export "):
                line = line[len("export "):]
            key, _, value = line.partition("=")
            words = shlex.split(value) if value else [""]
            values[key.strip()] = words[0] if words else ""
    return values


def end_process(process, what):
    """Ends a process this run started: SIGTERM, then SIGKILL when it does not go."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(STOP_GRACE_SECONDS)
    except subprocess.TimeoutExpired:
        print(f"e2e: {what} ({process.pid}) did not stop on SIGTERM; sending SIGKILL", flush=True)
        process.kill()
        process.wait()


def wait_until(condition, what, timeout, interval=0.2):
    """Polls condition until it gives a true value and returns it; fails with `what` at the end."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class VirtualScreen:
    """An Xvfb screen of its own; it tells its display number through a pipe."""

    def __init__(self, size="1280x800x24"):
        self.size = size
        self.process = None
        self.display = None

    def start(self, attempts=3):
        # Two screens started at the same moment (the scenarios of both builds run side by side),
        # or one started while an earlier run's screens are going away, can meet on one display
        # number; the loser ends at once and a new try takes the next free number.
        for attempt in range(1, attempts + 1):
            number, complaint = self._try_start()
            if number:
                self.display = f":{number}"
                return self.display
            if attempt < attempts:
                time.sleep(0.5 * attempt)
        raise AssertionError(f"Xvfb did not start after {attempts} tries: {complaint}")

    def _try_start(self):
        """The display number Xvfb took, or none and the last line it wrote."""
        read_end, write_end = os.pipe()
        with tempfile.TemporaryFile(mode="w+") as errors:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size,
                 "-nolisten", "tcp"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=errors)
            os.close(write_end)
            with os.fdopen(read_end) as pipe:
                number = pipe.readline().strip()
            if number:
                return number, ""
            self.process.wait()
            errors.seek(0)
            # Its lines start with "(EE)"; the fatal one is the last with words after that.
            lines = [line.replace("(EE)", "").strip() for line in errors.read().splitlines()]
            lines = [line for line in lines if line]
        return None, lines[-1] if lines else f"it ended with status {self.process.returncode}"

    def stop(self):
        end_process(self.process, "Xvfb")


class TestService:
    """One of scripts/services (keyring, print-stack), started into the run's state folder."""

    def __init__(self, scripts_dir, name, state_dir):
        self.script = os.path.join(scripts_dir, name)
        self.name = name
        self.state_dir = state_dir
        self.started = False

    def start(self):
        subprocess.run([self.script, "start", self.state_dir], check=True,
                       stdout=subprocess.DEVNULL)
        self.started = True
        return read_env_file(os.path.join(self.state_dir, f"{self.name}.env"))

    def stop(self):
        if self.started:
            subprocess.run([self.script, "stop", self.state_dir], check=False)
            self.started = False


class Simulator:
    """The service simulator on the fixed loopback port the packaged configuration names."""

    def __init__(self, program, port, account, log_path):
        self.program = program
        self.port = port
        self.account = account
        self.log_path = log_path
        self.process = None

    def start(self):
        self.log = open(self.log_path, "w", encoding="utf-8")
        self.process = subprocess.Popen(
            [self.program, "--port", str(self.port), "--account", ":".join(self.account)],
            stdout=self.log, stderr=subprocess.STDOUT,
            env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
        base = f"http://127.0.0.1:{self.port}"

        def listening():
            # Its own first line, not just an answer on the port: that could be someone else's.
            if self.process.poll() is not None:
                raise AssertionError(f"the simulator ended; see {self.log_path} "
                                     f"(is port {self.port} taken?)")
            with open(self.log_path, encoding="utf-8") as log:
                return f"listening on {base}" in log.read()

        wait_until(listening, "the service simulator", 20)
        return base

    def stop(self):
        end_process(self.process, "service simulator")
        if self.process is not None:
            self.log.close()


class Station:
    """The TARV_Printer program with its own environment; each start gets a new log file."""

    def __init__(self, program, environment, log_dir):
        self.program = program
        self.environment = environment
        self.log_dir = log_dir
        self.process = None
        self.runs = 0

    def start(self):
        self.runs += 1
        path = os.path.join(self.log_dir, f"station-{self.runs}.log")
        self.log = open(path, "w", encoding="utf-8")
        self.process = subprocess.Popen([self.program], env=self.environment, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        return self.process.pid

    def stop(self):
        end_process(self.process, "TARV_Printer")
        if self.process is not None:
            self.log.close()

    def kill(self):
        """Ends the program at once, as a power cut would: SIGKILL, no chance to tidy up."""
        self.process.kill()
        self.process.wait()
        self.log.close()

    def run_another_copy(self, timeout):
        """Runs a second copy with the same environment while this one runs: its exit status
        (None when it was still running after `timeout` seconds, and was killed) and console."""
        try:
            done = subprocess.run([self.program], env=self.environment, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, timeout=timeout)
        except subprocess.TimeoutExpired as expired:
            output = expired.output or b""
            return None, output.decode(errors="replace") if isinstance(output, bytes) else output
        return done.returncode, done.stdout

    def console(self):
        with open(os.path.join(self.log_dir, f"station-{self.runs}.log"), encoding="utf-8",
                  errors="replace") as text:
            return text.read()
