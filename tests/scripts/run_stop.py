#!/usr/bin/env python3
"""scripts/run on an already built tree. Its way out: the terminal's Ctrl+C (SIGINT to the script's
whole process group) stops the complex in order, so ORVEX runs Release and sends the stop command
to the agent while the virtual display still stands, and the script exits 130; "q" typed on the
terminal reaches the DD partner and stops the complex the same way (exit 0); a process of the
complex that crashes (SIGSEGV, SIGKILL) makes the script stop the rest and exit 1. Its ports: with
another configuration than the first selected in ORVEX.conf, the agent and the DD partner are
started on that configuration's ports, the ones ORVEX uses.

Usage: run_stop.py <source dir> <build dir>"""

import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WAIT = 90  # seconds for the complex to come up or go down (sanitizer builds start slowly)
STOP_WAIT = 240  # seconds for the ordered stop, beyond the sum of its per-process limits
failures = []


def free_ports(count):
    socks, ports = [], []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        socks.append(s)
        ports.append(s.getsockname()[1])
    for s in socks:
        s.close()
    return ports


def pid_of(program, port):
    """The pid of bin/<program> started with the given port among its arguments, or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and args[0].endswith(b"/" + program.encode()) and str(port).encode() in args:
            return int(entry)
    return None


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def udp_bound_by(pid, port):
    """True when process pid holds a UDP socket bound on the port."""
    inodes = set()
    for table in ("/proc/net/udp", "/proc/net/udp6"):
        for line in read(table).splitlines()[1:]:
            fields = line.split()
            if len(fields) > 9 and int(fields[1].rsplit(":", 1)[1], 16) == port:
                inodes.add(fields[9])
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return False
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") in {f"socket:[{inode}]" for inode in inodes}:
                return True
        except OSError:
            pass
    return False


def wait_for(condition, seconds=WAIT):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def check(case, condition, what):
    if not condition:
        failures.append(f"{case}: {what}")
        print(f"FAIL {case}: {what}", flush=True)


class Complex:
    """scripts/run on BUILD in its own session, as a terminal's foreground job. prepare(self) may
    write the station's files before the script fills in what is missing, with spare_ports free
    ports of its own."""

    def __init__(self, case, terminal=False, prepare=None, spare_ports=0):
        self.case = case
        self.work = tempfile.mkdtemp(prefix="orvex-run-")
        self.agent_port, self.dd_receive, self.dd_send, self.rls_port, *self.spare_ports = free_ports(4 + spare_ports)
        if prepare:
            prepare(self)
        env = dict(os.environ, RUN_SKIP_BUILD="1", BUILD_DIR=BUILD, RUN_DIR=self.work,
                   AGENT_PORT=str(self.agent_port), DD_RECEIVE_PORT=str(self.dd_receive),
                   DD_SEND_PORT=str(self.dd_send), RLS_PORT=str(self.rls_port),
                   ASAN_OPTIONS="detect_leaks=0", ORVEX_DISPLAY="xvfb" if shutil.which("Xvfb") else "offscreen")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "RUN_SECONDS"):
            env.pop(name, None)
        self.terminal = None
        stdin = subprocess.DEVNULL
        if terminal:  # the script's standard input and controlling terminal: a pseudo-terminal
            self.terminal, tty = pty.openpty()
            stdin = tty
        self.process = subprocess.Popen([os.path.join(SOURCE, "scripts", "run")], env=env, stdin=stdin,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        errors="replace", start_new_session=True,
                                        preexec_fn=(lambda: __import__("fcntl").ioctl(0, __import__("termios").TIOCSCTTY, 0))
                                        if terminal else None)
        if terminal:
            os.close(tty)
            threading.Thread(target=self._drain, daemon=True).start()
        self.errors = []
        self.output = []  # the DD partner's lines
        self.running = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=lambda: self.output.extend(self.process.stdout), daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            self.errors.append(line)
            if line.startswith("scripts/run: the complex runs"):
                self.running.set()

    def _drain(self):
        while True:
            try:
                if select.select([self.terminal], [], [], 1)[0] and not os.read(self.terminal, 4096):
                    return
            except OSError:
                return

    def type(self, text):
        os.write(self.terminal, text.encode())

    def up(self):
        """True once every process started and ORVEX talks to the agent."""
        if not self.running.wait(WAIT):
            return False
        deadline = time.time() + WAIT
        while time.time() < deadline:
            if "connected" in read(os.path.join(self.work, "render", "controlagent.log")):
                return True
            time.sleep(0.2)
        return False

    def finish(self):
        try:
            # Each of five processes may take its full 15 s on a loaded machine before it is killed.
            rc = self.process.wait(STOP_WAIT)
        except subprocess.TimeoutExpired:
            # What is still there, for the report.
            table = subprocess.run(["ps", "-eo", "pid,ppid,stat,etime,args"], capture_output=True, text=True).stdout
            self.errors.append("--- still running at the time-out\n" + "\n".join(
                line for line in table.splitlines() if BUILD in line or self.work in line or "scripts/run" in line) + "\n")
            # Still running: its own stop (SIGTERM) takes the processes in their sessions along.
            self.process.terminate()
            try:
                self.process.wait(WAIT)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
            rc = None
        time.sleep(0.2)
        return rc

    def journal(self):
        return read(os.path.join(self.work, "station", "launcher.log"))

    def agent_log(self):
        return read(os.path.join(self.work, "render", "controlagent.log"))

    def close(self, ok):
        if not ok:
            print(f"--- {self.case}: scripts/run said\n{''.join(self.errors)}--- journal\n{self.journal()}"
                  f"--- agent\n{self.agent_log()}--- output\n{''.join(self.output)}", flush=True)
        shutil.rmtree(self.work, ignore_errors=True)


def ctrl_c():
    run = Complex("Ctrl+C")
    before = len(failures)
    check(run.case, run.up(), "the complex did not come up")
    agent = pid_of("controlagent", run.agent_port)
    os.killpg(run.process.pid, signal.SIGINT)  # what the terminal does on Ctrl+C
    rc = run.finish()
    journal = run.journal()
    check(run.case, rc == 130, f"exit status {rc}, expected 130")
    check(run.case, "[ORVEX] Выгрузка (Release)" in journal, "ORVEX's Release line missing from the journal")
    check(run.case, "[launcher] stopped" in journal, "the launcher did not end its stop")
    check(run.case, "closing all programs" in run.agent_log(), "the agent did not receive the stop command")
    check(run.case, agent is not None and not alive(agent), "the control agent outlived the script")
    check(run.case, "crashed" not in "".join(run.errors), "a process was reported crashed")
    run.close(len(failures) == before)


def keys(key, expected):
    run = Complex(f"{key!r} on the terminal", terminal=True)
    before = len(failures)
    check(run.case, run.up(), "the complex did not come up")
    run.type(key)
    rc = run.finish()
    check(run.case, rc == expected, f"exit status {rc}, expected {expected}")
    check(run.case, "[ORVEX] Выгрузка (Release)" in run.journal(), "ORVEX's Release line missing from the journal")
    check(run.case, "closing all programs" in run.agent_log(), "the agent did not receive the stop command")
    run.close(len(failures) == before)


def crash(program, sig):
    run = Complex(f"{program} killed by {sig.name}")
    before = len(failures)
    check(run.case, run.up(), "the complex did not come up")
    if program == "controlagent":
        victim = pid_of("controlagent", run.agent_port)
    else:
        victim = None
        for entry in os.listdir("/proc"):
            if entry.isdigit() and read(f"/proc/{entry}/cmdline").startswith(os.path.join(BUILD, "bin", "launcher")) \
                    and os.path.realpath(f"/proc/{entry}/cwd") == os.path.realpath(os.path.join(run.work, "station")):
                victim = int(entry)
    check(run.case, victim is not None, f"{program} not found")
    if victim:
        os.kill(victim, sig)
    rc = run.finish()
    check(run.case, rc == 1, f"exit status {rc}, expected 1")
    # A sanitizer build turns SIGSEGV into an error exit of its own; either way it is a crash.
    said = "".join(run.errors)
    check(run.case, "scripts/run: crashed: " in said and f"{program} (" in said.split("scripts/run: crashed: ")[-1],
          "the crash was not reported")
    run.close(len(failures) == before)


def second_configuration():
    """The demo's files as scripts/run fills them in, with a second configuration on ports of its
    own named in ORVEX.conf's ComplexSection: the agent and the DD partner must be started on its
    ports, not the first's."""
    second = {}

    def prepare(run):
        second.update(zip(("agent", "dd_receive", "dd_send"), run.spare_ports))
        station = os.path.join(run.work, "station")
        os.makedirs(station)
        render = f"{BUILD}/bin/launcher -s {run.work}/render/render-node.xml --log {run.work}/render/render-node.log"

        def filled(text, agent, dd_receive, dd_send):
            return text.replace("@RENDER_COMMAND@", render).replace("@AGENT_PORT@", str(agent)) \
                .replace("@DD_RECEIVE_PORT@", str(dd_receive)).replace("@DD_SEND_PORT@", str(dd_send))

        demo = read(os.path.join(SOURCE, "demo", "complex", "ComplexSettings.xml"))
        first = re.search(r'  <Section Name="Демо">.*?</Section>\n', demo, re.S).group(0)
        copy = filled(first.replace('Name="Демо"', 'Name="Второй"'), second["agent"], second["dd_receive"],
                      second["dd_send"])
        settings = filled(demo.replace(first, first + copy), run.agent_port, run.dd_receive, run.dd_send)
        conf = read(os.path.join(SOURCE, "demo", "ORVEX.conf")) \
            .replace("<ComplexSection>Демо</ComplexSection>", "<ComplexSection>Второй</ComplexSection>") \
            .replace("<RLSport>4000</RLSport>", f"<RLSport>{run.rls_port}</RLSport>")
        for name, text in (("ComplexSettings.xml", settings), ("ORVEX.conf", conf)):
            with open(os.path.join(station, name), "w", encoding="utf-8") as f:
                f.write(text)

    run = Complex("the second configuration selected", prepare=prepare, spare_ports=3)
    agent = run.agent_port  # the first configuration's
    before = len(failures)
    # ORVEX connects to the agent the script started: on the second configuration's port.
    check(run.case, run.up(), "the complex did not come up")
    check(run.case, pid_of("controlagent", second["agent"]) is not None, "no control agent on the second port")
    check(run.case, pid_of("controlagent", agent) is None, "a control agent on the first configuration's port")
    partner = pid_of("ddpartner", second["dd_receive"])
    args = read(f"/proc/{partner}/cmdline").split("\0") if partner else []
    check(run.case, args[1:5] == ["-s", str(second["dd_receive"]), "-l", str(second["dd_send"])],
          f"the DD partner's arguments {args[1:]}")
    said = f"sending to 127.0.0.1:{second['dd_receive']} at"
    check(run.case, wait_for(lambda: any(said in line and f"status on port {second['dd_send']}," in line
                                         for line in run.output)), "the DD partner did not say its ports")
    # ORVEX receives where the partner sends: the second configuration's exchange is open.
    launcher = int(read(os.path.join(run.work, "station", "launcher.pid")) or 0)
    check(run.case, wait_for(lambda: udp_bound_by(launcher, second["dd_receive"])),
          "ORVEX does not receive on the second configuration's DD port")
    os.killpg(run.process.pid, signal.SIGINT)
    rc = run.finish()
    check(run.case, rc == 130, f"exit status {rc}, expected 130")
    check(run.case, partner is not None and not alive(partner), "the DD partner outlived the script")
    run.close(len(failures) == before)


for program in ("launcher", "controlagent", "ddpartner", "RlsTestClient", "orvex-campaign"):
    if not os.path.exists(os.path.join(BUILD, "bin", program)):
        print(f"{program} is not built in {BUILD}")
        sys.exit(1)

second_configuration()
ctrl_c()
keys("q", 0)
keys("\x03", 130)  # Ctrl+C typed: the terminal signals its foreground group
crash("launcher", signal.SIGSEGV)
crash("controlagent", signal.SIGKILL)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("scripts/run starts on the current configuration's ports, stops in order and reports crashes")
