#!/usr/bin/env python3
"""Soak of the complex in run: the launcher with ORVEX, Scenelink, Plotter and the engine stand-in,
a control agent and the DD partner at 100 Hz, driven through the operator's widgets by the
end-to-end suite's driver module. Reports ORVEX's memory (the launcher's RSS) at 1, 5 and 10
minutes, the status datagrams received against those expected, the status interval's percentiles
and the slowest answer of the GUI thread.

    bench/system/soak.py [--build build] [--minutes 10] [--rate 100]
"""
import argparse, os, re, shutil, socket, subprocess, sys, tempfile, threading, time

import democomplex

ap = argparse.ArgumentParser()
ap.add_argument('--build', default='build')
ap.add_argument('--minutes', type=float, default=10)
ap.add_argument('--rate', type=float, default=100)
args = ap.parse_args()

src = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
build = os.path.abspath(args.build if os.path.isabs(args.build) else os.path.join(src, args.build))
bindir = os.path.join(build, 'bin')
driver_lib = os.path.join(build, 'tests', 'libSystemDriver.so')
for f in (os.path.join(bindir, 'launcher'), driver_lib):
    if not os.path.exists(f):
        sys.exit('soak: %s missing (build the targets launcher and SystemDriver)' % f)

complex_ = democomplex.make_running(bindir, driver_lib, 'orvex-soak-')
root, run, shares, project, ports = (complex_[k] for k in ('root', 'run', 'shares', 'project', 'ports'))

sock_name = 'orvex-soak-%d' % os.getpid()
env = dict(os.environ, ORVEX_SHARES_ROOT=shares, ORVEX_DRIVER_SOCKET=sock_name, QT_QPA_PLATFORM='offscreen',
           ASAN_OPTIONS='detect_leaks=0')
procs = []
def start(cmd, **kw):
    p = subprocess.Popen(cmd, cwd=run, env=env, stdout=kw.pop('stdout', subprocess.DEVNULL),
                         stderr=subprocess.STDOUT, **kw)
    procs.append(p)
    return p

# ORVEX's status datagrams come to this listener (the partner listens elsewhere).
status_times = []
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind(('127.0.0.1', ports['send']))
udp.settimeout(0.5)
stop = threading.Event()
def listen():
    while not stop.is_set():
        try:
            udp.recv(4096)
            status_times.append(time.monotonic())
        except socket.timeout:
            pass
threading.Thread(target=listen, daemon=True).start()

start([os.path.join(bindir, 'controlagent'), '-p', str(ports['agent'])])
launcher = start([os.path.join(bindir, 'launcher'), '-s', 'launcher.xml', '--log', 'launcher.log'])
partner = start([os.path.join(bindir, 'ddpartner'), '-s', str(ports['recv']), '-l', str(ports['partner']),
                 '-r', str(args.rate)], stdin=subprocess.PIPE, stdout=open(os.path.join(run, 'partner.txt'), 'w'))

def rss_mib(pid):
    for line in open('/proc/%d/status' % pid):
        if line.startswith('VmRSS:'):
            return int(line.split()[1]) / 1024.0
    return float('nan')

try:
    d = democomplex.Driver(sock_name)
    d.ok('text projectBtn', 90)
    d.ok('click projectBtn'); d.ok('dialog ' + project)
    d.ok('click IC_Btn'); d.ok('menu Polygon_day')
    d.ok('click Load_Btn')
    d.ok('msgbox Продолжить без синхронизации')
    journal = lambda: open(os.path.join(run, 'launcher.log'), encoding='utf-8', errors='replace').read()
    deadline = time.monotonic() + 90
    while 'Изменение на состояние pause было обработано' not in journal():
        if time.monotonic() > deadline:
            raise RuntimeError('no pause')
        time.sleep(0.5)
    partner.stdin.write(b'r'); partner.stdin.flush()
    while 'Изменение на состояние run было обработано' not in journal():
        time.sleep(0.2)
    t0 = time.monotonic()
    del status_times[:]
    marks = sorted({m for m in (1, 5, 10) if m <= args.minutes} | {args.minutes})
    rss = {}
    slowest = 0.0
    errors = 0
    asked = 0
    while True:
        asked += 1
        elapsed = (time.monotonic() - t0) / 60
        answer, took = d.timed('text label_3')  # the model clock, from the GUI thread
        slowest = max(slowest, took)
        errors += not answer.startswith('ok')
        for m in marks:
            if m not in rss and elapsed >= m:
                rss[m] = rss_mib(launcher.pid)
                print('soak: %4.1f min  RSS %.1f MiB  clock %s' % (m, rss[m], answer[3:]), flush=True)
        if elapsed >= args.minutes:
            break
        time.sleep(1)
    duration = time.monotonic() - t0
    times = list(status_times)
    gaps = sorted((b - a) * 1000 for a, b in zip(times, times[1:]))
    pct = lambda q: gaps[min(len(gaps) - 1, int(q * len(gaps)))] if gaps else float('nan')
    expected = duration * 1000 / 30
    print('soak: status datagrams %d received, %.0f expected at 30 ms (%.2f %%)'
          % (len(times), expected, 100.0 * len(times) / expected))
    print('soak: status interval p50 %.2f ms, p99 %.2f ms, max %.2f ms' % (pct(0.5), pct(0.99), gaps[-1] if gaps else 0))
    print('soak: GUI answered %d of %d requests (one a second), slowest %.0f ms'
          % (asked - errors, asked, slowest * 1000))
    print('soak: DD partner: %s' % open(os.path.join(run, 'partner.txt')).read().strip().splitlines()[0])
finally:
    stop.set()
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
    for p in procs:
        try:
            p.wait(15)
        except subprocess.TimeoutExpired:
            p.kill()
    if os.environ.get('ORVEX_SOAK_KEEP'):
        print('soak: work folder kept: ' + root)
    else:
        shutil.rmtree(root, ignore_errors=True)
