#!/usr/bin/env python3
"""CPU of every process of the complex while it waits: the launcher with ORVEX, Scenelink, Plotter
and the engine stand-in, the control agent, the render node it starts and the DD partner at
100 Hz, over 60 s in preinit (nothing loaded), in pause (the demo IC loaded) and in run, then in
run with the situation window open and after it was closed again. Prints a table of every
process's share of one core in each state (and the launcher's busiest threads), then the aims of
ORVEX's process (the launcher it runs in): the open window's cost over the run before it was ever
opened, and the closed one's (nothing: no work while it is closed).

The launcher is a stand-in for the host, and its own 100 Hz tick is part of that process's figure.
A second launcher with no module at all ticks beside it in the same run as the reference: what
ORVEX's process uses beyond it is the plug-ins' own share (ORVEX, Scenelink, Plotter and the
engine stand-in), printed beside each figure.

    bench/system/idle.py [build dir]     BENCH_SCALE < 1 shortens each window (at least 10 s)

Needs bin/{launcher,controlagent,ddpartner} and bench-tools/libSystemDriver.so of the build.
"""
import os, re, shutil, socket, subprocess, sys, tempfile, time

import democomplex

SRC = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SRC, 'build-bench'))
BIN = os.path.join(BUILD, 'bin')
DRIVER = os.path.join(BUILD, 'bench-tools', 'libSystemDriver.so')
SCALE = float(os.environ.get('BENCH_SCALE', '1'))
WINDOW = max(10.0, 60.0 * min(1.0, SCALE))
RATE = 100
HZ = os.sysconf('SC_CLK_TCK')
AIMS = {'preinit': 0.5, 'run': 1.5}  # % of one core, ORVEX's process
# % of one core over the run before the situation window was first opened (our own aims: open at
# most 2 % of a core more; closed again nothing measurable on the GUI thread, whose own share moves
# by 0.1-0.2 % between two equal windows on this kind of machine).
SITUATION_AIMS = {'sit-open': 2.0, 'sit-closed': 0.25}
STATES = ('preinit', 'pause', 'run') + tuple(SITUATION_AIMS)

for f in (os.path.join(BIN, 'launcher'), os.path.join(BIN, 'controlagent'), os.path.join(BIN, 'ddpartner'), DRIVER):
    if not os.path.exists(f):
        sys.exit('idle: %s missing (scripts/bench builds it)' % f)


def load():
    return ' '.join(open('/proc/loadavg').read().split()[:3])


complex_ = democomplex.make_running(BIN, DRIVER, 'orvex-idle-')
root, run, shares, project, ports = (complex_[k] for k in ('root', 'run', 'shares', 'project', 'ports'))

sock_name = 'orvex-idle-%d' % os.getpid()
env = dict(os.environ, ORVEX_SHARES_ROOT=shares, ORVEX_DRIVER_SOCKET=sock_name, QT_QPA_PLATFORM='offscreen')
procs = []


def start(cmd, **kw):
    p = subprocess.Popen(cmd, cwd=run, env=env, stdout=kw.pop('stdout', subprocess.DEVNULL),
                         stderr=subprocess.STDOUT, **kw)
    procs.append(p)
    return p


def children(pid):
    out = []
    try:
        for tid in os.listdir('/proc/%d/task' % pid):
            out += [int(c) for c in open('/proc/%d/task/%s/children' % (pid, tid)).read().split()]
    except OSError:
        pass
    return out


def complex_pids():
    """Every process we started and their descendants: pid -> name."""
    seen, todo = {}, [p.pid for p in procs if p.poll() is None]
    while todo:
        pid = todo.pop()
        if pid in seen:
            continue
        try:
            seen[pid] = open('/proc/%d/comm' % pid).read().strip()
        except OSError:
            continue
        todo += children(pid)
    return seen


def ticks(path):
    f = open(path).read()
    rest = f[f.rindex(')') + 2:].split()
    return int(rest[11]) + int(rest[12])  # utime + stime


def sample(pids):
    cpu, threads = {}, {}
    for pid in pids:
        try:
            cpu[pid] = ticks('/proc/%d/stat' % pid)
            for tid in os.listdir('/proc/%d/task' % pid):
                name = open('/proc/%d/task/%s/comm' % (pid, tid)).read().strip()
                threads[(pid, int(tid), name)] = ticks('/proc/%d/task/%s/stat' % (pid, tid))
        except OSError:
            pass
    return cpu, threads


def measure(state):
    pids = complex_pids()
    t0 = time.monotonic()
    c0, th0 = sample(pids)
    time.sleep(WINDOW)
    c1, th1 = sample(pids)
    wall = time.monotonic() - t0
    share = {pid: 100.0 * (c1[pid] - c0[pid]) / HZ / wall for pid in c1 if pid in c0}
    busy = sorted(((100.0 * (th1[k] - th0[k]) / HZ / wall, k) for k in th1 if k in th0 and k[0] == procs[1].pid),
                  reverse=True)[:4]
    print('idle: %-8s %.0f s, load %s: %s' % (state, wall, load(), ', '.join(
        '%s[%d] %.2f %%' % (pids[p], p, share[p]) for p in sorted(share))), flush=True)
    print('idle: %-8s launcher\'s busiest threads: %s' % (state, ', '.join(
        '%s[%d] %.2f %%' % (k[2], k[1], v) for v, k in busy)), flush=True)
    threads = {k[1]: 100.0 * (th1[k] - th0[k]) / HZ / wall for k in th1 if k in th0 and k[0] == procs[1].pid}
    return pids, share, threads


def wait_journal(text, timeout=90):
    deadline = time.monotonic() + timeout
    while text not in open(os.path.join(run, 'launcher.log'), encoding='utf-8', errors='replace').read():
        if time.monotonic() > deadline:
            raise RuntimeError('the journal never said: ' + text)
        time.sleep(0.3)


rows = {}
code = 0
try:
    print('idle: %.0f s per state, DD partner at %d Hz, load %s' % (WINDOW, RATE, load()), flush=True)
    start([os.path.join(BIN, 'controlagent'), '-p', str(ports['agent'])])
    start([os.path.join(BIN, 'launcher'), '-s', 'launcher.xml', '--log', 'launcher.log'])
    partner = start([os.path.join(BIN, 'ddpartner'), '-s', str(ports['recv']), '-l', str(ports['partner']),
                     '-r', str(RATE)], stdin=subprocess.PIPE)
    # The host stand-in's tick alone, at the same period: nothing loaded.
    with open(os.path.join(run, 'tick-only.xml'), 'w', encoding='utf-8') as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Launcher>\n  <Load ModuleName="RealTime">\n  </Load>\n</Launcher>\n')
    reference = start([os.path.join(BIN, 'launcher'), '-s', 'tick-only.xml', '--log', 'tick-only.log'])
    d = democomplex.Driver(sock_name)
    d.ok('text projectBtn', 90)
    time.sleep(3)  # the start's own work done
    rows['preinit'] = measure('preinit')
    d.ok('click projectBtn')
    d.ok('dialog ' + project)
    d.ok('click IC_Btn')
    d.ok('menu Polygon_day')
    d.ok('click Load_Btn')
    d.ok('msgbox Продолжить без синхронизации')
    wait_journal('Изменение на состояние pause было обработано')
    time.sleep(3)
    rows['pause'] = measure('pause')
    partner.stdin.write(b'r')
    partner.stdin.flush()
    wait_journal('Изменение на состояние run было обработано')
    time.sleep(3)
    rows['run'] = measure('run')
    d.ok('menu Обстановка')
    deadline = time.monotonic() + 30
    while ':SituationWindow:' not in d('windows'):
        if time.monotonic() > deadline:
            raise RuntimeError('the situation window never opened')
        time.sleep(0.3)
    time.sleep(3)
    rows['sit-open'] = measure('sit-open')
    d.ok('close SituationWindow')
    time.sleep(3)
    rows['sit-closed'] = measure('sit-closed')
except Exception as e:  # the table of what was measured still follows
    print('idle: stopped: %s' % e, flush=True)
    code = 1
finally:
    everything = complex_pids()
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
    for p in procs:
        try:
            p.wait(15)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    # A render node the agent started and left behind.
    for pid in everything:
        if pid not in [p.pid for p in procs]:
            try:
                os.kill(pid, 15)
            except OSError:
                pass
    shutil.rmtree(root, ignore_errors=True)

names = {}
for pids, _, _ in rows.values():
    names.update(pids)
launcher_pid = procs[1].pid if len(procs) > 1 else None
reference_pid = procs[3].pid if len(procs) > 3 else None


def own(state):
    """ORVEX's process beyond the host stand-in's tick, or None when either is missing."""
    if state not in rows or launcher_pid not in rows[state][1] or reference_pid not in rows[state][1]:
        return None
    return rows[state][1][launcher_pid] - rows[state][1][reference_pid]


print()
print('CPU, %% of one core over %.0f s (load %s):' % (WINDOW, load()))
print('  %-32s' % 'process' + ''.join('%12s' % s for s in STATES))
for pid in sorted(names):
    role = (' (ORVEX)' if pid == launcher_pid else ' (tick alone)' if pid == reference_pid
            else ' (render node)' if names[pid] == 'launcher' else '')
    label = '%s[%d]%s' % (names[pid], pid, role)
    print('  %-32s' % label + ''.join('%11.2f%%' % rows[s][1][pid] if s in rows and pid in rows[s][1] else '%12s' % '-'
                                     for s in STATES))
print('  %-32s' % 'ORVEX\'s process beyond the tick' + ''.join(
    '%11.2f%%' % own(s) if own(s) is not None else '%12s' % '-' for s in STATES))
for state, bound in AIMS.items():
    if state in rows and launcher_pid in rows[state][1]:
        v = rows[state][1][launcher_pid]
        mine = own(state)
        beside = '' if mine is None else ' (the plug-ins\' own %.2f %%, the host stand-in\'s tick alone %.2f %%)' % (
            mine, rows[state][1][reference_pid])
        print('AIM idle-cpu-orvex-%s: %.2f %% of a core with DD at %d Hz%s vs aim <= %.1f %% %s'
              % (state, v, RATE, beside, bound, 'MET' if v <= bound else 'MISSED'))
# The window's work is all on ORVEX's GUI thread: the thread busiest while it is open. Closed, that
# thread is judged against the run before any opening (the whole process moves by a few tenths of
# a percent between two equal windows here, from threads and processes the window never touches).
gui_tid = None
if 'sit-open' in rows and rows['sit-open'][2]:
    gui_tid = max(rows['sit-open'][2], key=rows['sit-open'][2].get)
for state, bound in SITUATION_AIMS.items():
    if state in rows and 'run' in rows and launcher_pid in rows[state][1] and launcher_pid in rows['run'][1]:
        v = rows[state][1][launcher_pid] - rows['run'][1][launcher_pid]
        if state == 'sit-open':
            print('AIM idle-cpu-orvex-situation-open: %+.2f %% of a core over the run before any opening, DD at %d Hz'
                  ' vs aim <= %.1f %% %s' % (v, RATE, bound, 'MET' if v <= bound else 'MISSED'))
            continue
        gui = None
        if gui_tid is not None and gui_tid in rows[state][2] and gui_tid in rows['run'][2]:
            gui = rows[state][2][gui_tid] - rows['run'][2][gui_tid]
        if gui is None:
            print('AIM idle-cpu-orvex-situation-closed: GUI thread not found vs aim <= %.2f %% MISSED' % bound)
            code = 1
            continue
        print('AIM idle-cpu-orvex-situation-closed: %+.2f %% of a core on the GUI thread over the run before any opening'
              ' (the whole process %+.2f %%), DD at %d Hz vs aim <= %.2f %% %s'
              % (gui, v, RATE, bound, 'MET' if gui <= bound else 'MISSED'))
sys.exit(code)
