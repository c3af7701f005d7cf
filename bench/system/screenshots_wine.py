#!/usr/bin/env python3
"""Pictures of the Windows build's windows, drawn by wine's own X11 driver and Qt's windows platform
plug-in, on a virtual X server of their own.

    bench/system/screenshots_wine.py [--build build-win] [--out dir]

Starts launcher.exe with the demo configuration (ORVEX, Scenelink, Plotter and the engine stand-in)
once per language and RlsTestClient.exe once, waits for each one's top-level window, and saves the
screen. The build's wine prefix and DLL folders are the ones its tests use (scripts/windows makes
the prefix). The run fails when a window does not appear.
"""
import argparse, glob, os, shutil, subprocess, sys, time

import democomplex

ap = argparse.ArgumentParser()
ap.add_argument('--build', default='build-win')
ap.add_argument('--out', default='screenshots-wine')
ap.add_argument('--display', default=':93')
args = ap.parse_args()
src = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
build = os.path.abspath(args.build if os.path.isabs(args.build) else os.path.join(src, args.build))
bindir = os.path.join(build, 'bin')
out = os.path.abspath(args.out)
os.makedirs(out, exist_ok=True)

cache = os.environ.get('ORVEX_WIN_CACHE', os.path.expanduser('~/.cache/orvex'))
qt = os.path.join(cache, 'qt-5.15.8-mingw64')
runtime = sorted(glob.glob('/usr/lib/gcc/x86_64-w64-mingw32/*-posix'))[0]
wine = shutil.which('wine64') or '/usr/lib/wine/wine64'
env = dict(os.environ, WINEPREFIX=os.environ.get('WINEPREFIX', os.path.join(build, 'wine-prefix')), WINEDEBUG='-all',
           DISPLAY=args.display, LANG='ru_RU.UTF-8', QT_PLUGIN_PATH='Z:' + qt + '/plugins',
           WINEPATH=';'.join('Z:' + d for d in (qt + '/bin', runtime, '/usr/x86_64-w64-mingw32/lib', bindir)))
env.pop('QT_QPA_PLATFORM', None)


def windows_of(program):
    tree = subprocess.run(['xwininfo', '-display', args.display, '-root', '-children'],
                          capture_output=True, text=True).stdout
    return [line for line in tree.splitlines()
            if '("%s"' % program.lower() in line.lower() and 'Default IME' not in line and 'x1+' not in line]


def shoot(name, command, cwd, program):
    proc = subprocess.Popen([wine] + command, cwd=cwd, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    try:
        deadline = time.monotonic() + 60
        while not windows_of(program):
            if time.monotonic() > deadline or proc.poll() is not None:
                print('%s: no window' % name)
                return False
            time.sleep(0.5)
        time.sleep(3)  # the first paint, the lights' first poll
        png = os.path.join(out, name + '.png')
        xwd = subprocess.run(['xwd', '-root', '-display', args.display, '-silent'], capture_output=True).stdout
        subprocess.run(['/usr/bin/convert', 'xwd:-', '-trim', png], input=xwd, check=True)
        print('%s: %s' % (name, png))
        return True
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
        subprocess.run([shutil.which('wineserver') or '/usr/lib/wine/wineserver', '-k'], env=env)


xvfb = subprocess.Popen(['Xvfb', args.display, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
ok = True
try:
    time.sleep(1)
    for language in ('ru', 'en'):
        # Port 0: the system chooses, so a station simulator elsewhere on this machine is no matter.
        root, run = democomplex.make(language, rls_port=0)
        ok &= shoot('orvex-' + language, [os.path.join(bindir, 'launcher.exe'), '-s', 'launcher.xml',
                                          '--log', 'launcher.log'], run, 'launcher.exe')
        shutil.copy(os.path.join(run, 'launcher.log'), os.path.join(out, 'launcher-%s.log' % language))
        shutil.rmtree(root, ignore_errors=True)
    ok &= shoot('rlstestclient', [os.path.join(bindir, 'RlsTestClient.exe')], out, 'rlstestclient.exe')
finally:
    xvfb.terminate()
    xvfb.wait()
sys.exit(0 if ok else 1)
