#!/usr/bin/env python3
"""Pictures of every window of the complex in both languages, on a virtual X server.

    xvfb-run -a -s "-screen 0 1920x1080x24" bench/system/screenshots.py [--build build] [--out dir]

Starts the launcher with the demo configuration and the end-to-end suite's driver module, loads
the demo IC, opens each window from the menus and the synchronisation settings dialog from the
connections window, and saves them (the driver's "grab"), then the same in English. The pictures
land in --out (default ./screenshots), one folder per language; the run fails when a window that
has texts to check is missing from them (their texts' fit is checked by tst_layout_texts).
"""
import argparse, os, shutil, socket, subprocess, sys, tempfile, time

import democomplex

ap = argparse.ArgumentParser()
ap.add_argument('--build', default='build')
ap.add_argument('--out', default='screenshots')
args = ap.parse_args()
src = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
build = os.path.abspath(args.build if os.path.isabs(args.build) else os.path.join(src, args.build))
bindir = os.path.join(build, 'bin')
driver_lib = os.path.join(build, 'tests', 'libSystemDriver.so')
out = os.path.abspath(args.out)

# Windows whose texts must fit in both languages: each must be among the pictures.
CHECKED = ['DialogSynchroSettingsClass', 'ModuleWindow', 'WindowSelectParams']
failures = []

WINDOWS = ['Соединения', 'Инициализация СК', 'ИС', 'О программе', 'Просмотр графиков', 'Просмотр таблиц']


def shoot(language):
    root, run = democomplex.make(language, extra_module=('SystemDriver', driver_lib))
    name = 'orvex-shots-%d' % os.getpid()
    env = dict(os.environ, ORVEX_DRIVER_SOCKET=name, ASAN_OPTIONS='detect_leaks=0')
    launcher = subprocess.Popen([os.path.join(bindir, 'launcher'), '-s', 'launcher.xml', '--log', 'launcher.log'],
                                cwd=run, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    try:
        deadline = time.monotonic() + 60
        while True:
            try:
                s = socket.socket(socket.AF_UNIX)
                s.connect(os.path.join(tempfile.gettempdir(), name))
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.3)
        f = s.makefile('rwb')

        def drive(cmd, timeout=20):
            deadline = time.monotonic() + timeout
            while True:
                f.write((cmd + '\n').encode()); f.flush()
                answer = f.readline().decode().strip()
                if answer.startswith('ok') or time.monotonic() > deadline:
                    return answer
                time.sleep(0.2)
        drive('text projectBtn', 60)
        folder = os.path.join(out, language)
        os.makedirs(folder, exist_ok=True)
        drive('click IC_Btn'); drive('menu Polygon_day')
        time.sleep(1)
        names = drive('actions')[3:].split(' ; ')
        # The windows' own texts differ by language: open them by the menu items' order instead.
        wanted = WINDOWS if language == 'ru' else None
        for text in names:
            if wanted is not None and text not in wanted and not text.startswith(('Настройки сцен', 'Просмотр', 'Plotter')):
                continue
            if wanted is None and text.lower().startswith(('exit', 'quit', 'shut', 'russian', 'english', 'complex shutdown')):
                continue
            if text in ('Выход', 'Выключение комплекса', 'Русский', 'English', 'Просмотр архивных данных') \
                    or 'archive' in text.lower() or 'Архив' in text or 'архив' in text:
                continue
            drive('menu ' + text)
            time.sleep(1.5)
        time.sleep(1)
        # The built-in viewer's selection window again: the tables' item hides it.
        print(language, 'selection window:', drive('menu ' + ('Просмотр графиков' if language == 'ru' else 'Charts')))
        time.sleep(1)
        # The synchronisation settings dialog (modal) over the connections window, grabbed with the rest.
        print(language, 'synchronisation dialog:', drive('click btnSynchro'))
        time.sleep(1.5)
        print(language, drive('windows'))
        print(language, drive('grab * ' + folder))
        drive('click buttonCancel')
        time.sleep(0.5)
        missing = [w for w in CHECKED if not os.path.exists(os.path.join(folder, w + '.png'))]
        if missing:
            failures.append('%s: no picture of %s' % (language, ', '.join(missing)))
        drive('close MainWindow')
        launcher.wait(30)
    finally:
        if launcher.poll() is None:
            launcher.terminate()
            launcher.wait(15)
        shutil.rmtree(root, ignore_errors=True)


for lang in ('ru', 'en'):
    shoot(lang)
for failure in failures:
    print('FAILED', failure)
sys.exit(1 if failures else 0)
