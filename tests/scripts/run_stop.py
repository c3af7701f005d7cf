#!/usr/bin/env python3
"""scripts/run on an already built tree. Its way out: the terminal's Ctrl+C (SIGINT to the script's
whole process group) stops the complex in order, so ORVEX runs Release and sends the stop command
to the agent while the virtual display still stands, and the script exits 130; so do SIGTERM (143)
and the terminal closing (SIGHUP, 129), also when the script's output goes through "| tee" whose
tee the same signal ends; "q" typed on the terminal reaches the DD partner and stops the complex
the same way (exit 0); a process of the complex that crashes (SIGSEGV, SIGKILL) makes the script
print the last lines of its log, stop the rest and exit 1; no process is left behind. Its ports:
with another configuration than the first selected in ORVEX.conf, the agent and the DD partner are
started on that configuration's ports, the ones ORVEX uses; a port another program holds (the
test, a second complex) or one port given for two is named with its variable, and nothing starts
(exit 2). The station's window opens beside ORVEX's on a display without a window manager.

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
REFUSAL_WAIT = 30  # seconds for a refusal that comes before anything starts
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


def leftovers(work):
    """The processes whose working folder or open files lie in the work folder."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            targets = [os.readlink(f"/proc/{entry}/cwd")]
            targets += [os.readlink(f"/proc/{entry}/fd/{fd}") for fd in os.listdir(f"/proc/{entry}/fd")]
        except OSError:
            continue
        if alive(entry) and any(t == work or t.startswith(work + "/") for t in targets):
            found.append(int(entry))
    return found


def windows(display):
    """The top-level windows of an X display by name, as (x, y, width, height)."""
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-children"], capture_output=True,
                          text=True, errors="replace").stdout
    return {m.group(1): tuple(int(v) for v in (m.group(4), m.group(5), m.group(2), m.group(3)))
            for m in re.finditer(r'^\s+0x[0-9a-f]+ "(.*)": \(.*\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)',
                                 tree, re.M)}


class Complex:
    """scripts/run on BUILD in its own session, as a terminal's foreground job. prepare(self) may
    write the station's files before the script fills in what is missing, with spare_ports free
    ports of its own, or change the ports given to the script. piped: the script's output and
    errors go through "| tee" in its process group, as "scripts/run 2>&1 | tee log" would."""

    def __init__(self, case, terminal=False, prepare=None, spare_ports=0, piped=False):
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
        script = [os.path.join(SOURCE, "scripts", "run")]
        self.status = None
        if piped:
            # "scripts/run 2>&1 | tee" in one process group, as a shell runs it: a helper leads the
            # group, starts both, outlives the signal that is the group's and keeps the script's
            # exit status. tee's copy of every line comes here.
            self.status = os.path.join(self.work, "status")
            helper = ("import signal, subprocess, sys\n"
                      "tee = subprocess.Popen(['tee', sys.argv[1]], stdin=subprocess.PIPE)\n"
                      "run = subprocess.Popen(sys.argv[3:], stdout=tee.stdin, stderr=subprocess.STDOUT)\n"
                      "tee.stdin.close()\n"
                      "for sig in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM):\n"
                      "    signal.signal(sig, signal.SIG_IGN)\n"
                      "rc = run.wait()\n"
                      "tee.wait()\n"
                      "open(sys.argv[2], 'w').write(str(rc))\n")
            self.process = subprocess.Popen([sys.executable, "-c", helper, os.path.join(self.work, "tee.log"),
                                             self.status] + script, env=env, stdin=stdin, stdout=subprocess.PIPE,
                                            text=True, errors="replace", start_new_session=True)
        else:
            self.process = subprocess.Popen(script, env=env, stdin=stdin, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, text=True, errors="replace",
                                            start_new_session=True,
                                            preexec_fn=(lambda: __import__("fcntl").ioctl(0, __import__("termios").TIOCSCTTY, 0))
                                            if terminal else None)
        self.group = os.getpgid(self.process.pid)
        if terminal:
            os.close(tty)
            threading.Thread(target=self._drain, daemon=True).start()
        self.errors = []
        self.output = []  # the DD partner's lines
        self.running = threading.Event()
        self.read_all = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self.status:
            threading.Thread(target=lambda: self.output.extend(self.process.stdout), daemon=True).start()

    def _read(self):
        for line in self.process.stdout if self.status else self.process.stderr:
            self.errors.append(line)
            if line.startswith("scripts/run: the complex runs"):
                self.running.set()
        self.read_all.set()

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

    def finish(self, seconds=STOP_WAIT):
        try:
            # Each of five processes may take its full 15 s on a loaded machine before it is killed.
            rc = self.process.wait(seconds)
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
        self.read_all.wait(5)
        if self.status and rc is not None:
            rc = int(read(self.status) or -1)
        return rc

    def journal(self):
        return read(os.path.join(self.work, "station", "launcher.log"))

    def agent_log(self):
        return read(os.path.join(self.work, "render", "controlagent.log"))

    def close(self, ok):
        # Every process of the complex ends with the script (the render node with its agent).
        left = [pid for pid in leftovers(self.work) if not wait_for(lambda: not alive(pid), 10)]
        check(self.case, not left, "left running: " + "; ".join(read(f"/proc/{pid}/cmdline").replace("\0", " ")
                                                                for pid in left))
        for pid in left:
            os.kill(pid, signal.SIGKILL)
        ok = ok and not left
        if not ok:
            print(f"--- {self.case}: scripts/run said\n{''.join(self.errors)}--- journal\n{self.journal()}"
                  f"--- agent\n{self.agent_log()}--- output\n{''.join(self.output)}", flush=True)
        shutil.rmtree(self.work, ignore_errors=True)


def stopped(case, sig, group, piped, expected, while_up=None):
    """The complex stopped by a signal: to the script's whole process group (the terminal's Ctrl+C,
    its closing) or to the script alone (SIGTERM), its output piped through tee or not."""
    run = Complex(case, piped=piped)
    before = len(failures)
    check(run.case, run.up(), "the complex did not come up")
    agent = pid_of("controlagent", run.agent_port)
    station = pid_of("RlsTestClient", run.rls_port)
    if while_up:
        while_up(run)
    if group:
        os.killpg(run.group, sig)
    else:  # the script's own process (not the helper of a pipe)
        assert not piped
        os.kill(run.process.pid, sig)
    rc = run.finish()
    journal = run.journal()
    check(run.case, rc == expected, f"exit status {rc}, expected {expected}")
    check(run.case, "[ORVEX] Выгрузка (Release)" in journal, "ORVEX's Release line missing from the journal")
    check(run.case, "[launcher] stopped" in journal, "the launcher did not end its stop")
    check(run.case, "closing all programs" in run.agent_log(), "the agent did not receive the stop command")
    check(run.case, agent is not None and not alive(agent), "the control agent outlived the script")
    check(run.case, station is not None and not alive(station), "the station outlived the script")
    if not piped:  # through tee the lines after the signal are lost with it
        check(run.case, "crashed" not in "".join(run.errors), "a process was reported crashed")
    run.close(len(failures) == before)


def side_by_side(run):
    """Without a window manager the station's window opens beside ORVEX's, both on the screen."""
    display = read(os.path.join(run.work, "xvfb.display")).strip()
    if not display or not shutil.which("xwininfo"):
        print(f"SKIP {run.case}: the windows' places are not checked: "
              f"{'no virtual display' if not display else 'xwininfo (x11-utils) is not installed'}", flush=True)
        return
    shown = {}
    wait_for(lambda: shown.update(windows(f":{display}")) or {"ORVEX", "РЛС"} <= shown.keys())
    orvex, station = shown.get("ORVEX"), shown.get("РЛС")
    check(run.case, orvex and station, f"the windows ORVEX and РЛС are not both shown: {shown}")
    if orvex and station:
        apart = (orvex[0] + orvex[2] <= station[0] or station[0] + station[2] <= orvex[0]
                 or orvex[1] + orvex[3] <= station[1] or station[1] + station[3] <= orvex[1])
        check(run.case, apart, f"the station's window {station} lies over ORVEX's {orvex}")
        check(run.case, all(0 <= x and x + w <= 1920 and 0 <= y and y + h <= 1080 for x, y, w, h in (orvex, station)),
              f"a window off the 1920x1080 screen: ORVEX {orvex}, station {station}")


def second_complex(run):
    """A second complex on the ports the first holds is refused before it starts anything."""
    def same_ports(second):
        second.agent_port, second.dd_receive, second.dd_send, second.rls_port = \
            run.agent_port, run.dd_receive, run.dd_send, run.rls_port

    second = Complex(f"{run.case}: a second complex on its ports", prepare=same_ports)
    before = len(failures)
    rc = second.finish(REFUSAL_WAIT)
    said = "".join(second.errors)
    check(second.case, rc == 2, f"exit status {rc}, expected 2")
    for variable, port in (("AGENT_PORT", run.agent_port), ("RLS_PORT", run.rls_port),
                           ("DD_RECEIVE_PORT", run.dd_receive), ("DD_SEND_PORT", run.dd_send)):
        check(second.case, f"{variable}={port}," in said and "is taken by" in said, f"{variable} not named as taken")
    check(second.case, "nothing started" in said, "the refusal does not say that nothing started")
    second.close(len(failures) == before)


def taken(case, hold):
    """A port the complex needs, held by another program before it starts (or one port given for
    two): the script names it with its variable and starts nothing. hold(run) takes the port and
    returns the variable expected named and what is held open while the script runs."""
    held = {}

    def prepare(run):
        held["variable"], held["sockets"] = hold(run)

    run = Complex(case, prepare=prepare)
    before = len(failures)
    rc = run.finish(REFUSAL_WAIT)
    said = "".join(run.errors)
    check(run.case, rc == 2, f"exit status {rc}, expected 2")
    port = getattr(run, {"AGENT_PORT": "agent_port", "RLS_PORT": "rls_port", "DD_RECEIVE_PORT": "dd_receive",
                         "DD_SEND_PORT": "dd_send"}[held["variable"]])
    check(run.case, f"{held['variable']}={port}" in said, f"{held['variable']}={port} not named")
    if held["sockets"]:
        check(run.case, f"(pid {os.getpid()})" in said, "the holder's pid not named")
    check(run.case, "nothing started" in said, "the refusal does not say that nothing started")
    started = [name for name in ("xvfb.display", "render/controlagent.log", "station/launcher.log")
               if os.path.exists(os.path.join(run.work, name))]
    check(run.case, not started, f"started anyway: {started}")
    for sock in held["sockets"]:
        sock.close()
    run.close(len(failures) == before)


def listening(port):
    sock = socket.socket()
    sock.bind(("127.0.0.1", port))
    sock.listen()
    return sock


def bound(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    return sock


def one_port_for_two(run):
    run.rls_port = run.agent_port
    return "RLS_PORT", []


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
    # Why it ended is in its log: its last lines follow the crash's line.
    log = run.journal() if program == "launcher" else run.agent_log()
    last = [line for line in log.splitlines() if line.strip()][-1:]
    header = f"the last lines of {os.path.join(run.work, 'station/launcher.log' if program == 'launcher' else 'render/controlagent.log')}:"
    check(run.case, last and header in said and last[0].strip() in said.split(header)[-1],
          f"the last line of its log {last} not printed")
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

for case, hold in (("the agent's port held", lambda run: ("AGENT_PORT", [listening(run.agent_port)])),
                   ("the RLS port held", lambda run: ("RLS_PORT", [listening(run.rls_port)])),
                   ("ORVEX's DD port held", lambda run: ("DD_RECEIVE_PORT", [bound(run.dd_receive)])),
                   ("the DD partner's port held", lambda run: ("DD_SEND_PORT", [bound(run.dd_send)])),
                   ("the RLS port given as the agent's", one_port_for_two)):
    taken(case, hold)
second_configuration()
for case, sig, group, piped, expected, while_up in (
        ("Ctrl+C", signal.SIGINT, True, False, 130, lambda run: (side_by_side(run), second_complex(run))),
        ("SIGTERM", signal.SIGTERM, False, False, 143, None),
        ("Ctrl+C, the output through tee", signal.SIGINT, True, True, 130, None),
        ("the terminal closed, the output through tee", signal.SIGHUP, True, True, 129, None)):
    stopped(case, sig, group, piped, expected, while_up)
keys("q", 0)
keys("\x03", 130)  # Ctrl+C typed: the terminal signals its foreground group
crash("launcher", signal.SIGSEGV)
crash("controlagent", signal.SIGKILL)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("scripts/run refuses taken ports, starts on the current configuration's ports with the windows side by side,"
      " stops in order on every signal and reports crashes with their logs")
