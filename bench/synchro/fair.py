#!/usr/bin/env python3
"""The project synchronisation against the tools a user would run by hand and against the same work
spread over as many processes as the synchronisation has threads, on three seeded data sets, each
figure beside the machine's limit measured in the same run.

    bench/synchro/fair.py <build dir>

Data sets (kept in $ORVEX_BENCH_CACHE, default ~/.cache/orvex-bench, generated once, seeded so
they are the same every time; BENCH_SCALE=0.1 takes a tenth of each count):
    a  20 000 files of 1-16 kB in 200 folders (Resources)
    b  40 files of 64 MiB (DB)
    c  200 files of sizes log-uniform between 1 kB and 200 MB (DB and Resources)
    scan-1k, scan-10k, scan-100k  files like (a), for the growth of the no-change scan
Every time is a whole process (or a whole group of processes) from start to exit, on both sides;
each figure is the median of ROUNDS (default 3) rounds, ours and the references taken in turn.
The scan and the checksum step also print synchro_bench's own timer (from its first line to its
step's end): the whole process takes that and the loading and leaving of a program.
The checksum step's references read and hash but write no ".hash" file, which the step must: a
further reference, N parallel hash_files, writes them too (a temporary file and a rename each),
for the record; the aim is judged against the one that only hashes.
The synchronisation runs N = 2..8 threads per share (the cores, within those bounds): the parallel references run N
processes per share (2N for the two-share copy), the limits N (2N) streams.
Prints one "AIM ..." line per aim (the verdicts decide; exits 0 once it ran).
"""
import math, os, random, shutil, statistics, subprocess, sys, time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build-bench')
BIN = os.path.join(BUILD, 'bench-tools', 'synchro_bench')
HASHER = os.path.join(BUILD, 'bench-tools', 'hash_files')
SCALE = float(os.environ.get('BENCH_SCALE', '1'))
ROUNDS = int(os.environ.get('ROUNDS', '3'))
CACHE = os.path.expanduser(os.environ.get('ORVEX_BENCH_CACHE', '~/.cache/orvex-bench'))
N = max(2, min(8, os.cpu_count() or 1))  # the synchronisation's own thread count per share
MIB = 1 << 20
GEN_VERSION = 1

for tool in (BIN, HASHER):
    if not os.access(tool, os.X_OK):
        sys.exit('build %s first (scripts/bench or cmake --build %s --target %s)'
                 % (tool, BUILD, os.path.basename(tool)))


def load():
    return open('/proc/loadavg').read().split()[0:3]


def say(text):
    print(text, flush=True)


# ---------------------------------------------------------------- data sets
def set_layout(name):
    """(file count, folder of file i, size of file i) of a set at this scale; seeded."""
    rng = random.Random('orvex-bench-' + name)
    if name == 'a' or name.startswith('scan-'):
        count = {'a': 20000, 'scan-1k': 1000, 'scan-10k': 10000, 'scan-100k': 100000}[name]
        count = max(100, round(count * SCALE))
        folders = max(2, count // 100)
        sizes = [rng.randint(1024, 16384) for _ in range(count)]
        where = ['Resources/r%03d' % (i % folders) for i in range(count)]
    elif name == 'b':
        count = max(2, round(40 * SCALE))
        sizes = [64 * MIB] * count
        where = ['DB/t%02d' % (i % 4) for i in range(count)]
    elif name == 'c':
        count = max(10, round(200 * SCALE))
        sizes = [int(math.exp(rng.uniform(math.log(1e3), math.log(200e6)))) for _ in range(count)]
        where = [('DB/c%02d' if i % 2 else 'Resources/c%02d') % (i % 10) for i in range(count)]
    else:
        raise ValueError(name)
    return count, where, sizes


def set_dir(name):
    count, _, _ = set_layout(name)
    return os.path.join(CACHE, 'set-%s-%d-v%d' % (name, count, GEN_VERSION))


def free_bytes(path):
    os.makedirs(path, exist_ok=True)
    return shutil.disk_usage(path).free


def ensure(name):
    """The project folder of the set, generated once into the cache (a partial one is made again)."""
    root = set_dir(name)
    project = os.path.join(root, 'Projects', 'Alpha')
    done = os.path.join(root, 'complete')
    if os.path.exists(done):
        return project
    shutil.rmtree(root, ignore_errors=True)
    count, where, sizes = set_layout(name)
    need = sum(sizes)
    free = free_bytes(CACHE)
    # The set, its copies on two shares and the references' copies side by side.
    if free < 5 * need + (1 << 30):
        sys.exit('synchro: set %s needs %.1f GB for itself and its copies, %s has %.1f GB free: '
                 'take a smaller BENCH_SCALE' % (name, 5 * need / 1e9, CACHE, free / 1e9))
    say('synchro: generating set %s (%d files, %.1f MB) into %s' % (name, count, need / 1e6, root))
    rng = random.Random('orvex-bench-content-' + name)
    pool = rng.randbytes(4 * MIB)
    for i in range(count):
        d = os.path.join(project, where[i])
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, 'f%06d.dat' % i), 'wb') as f:
            left, k = sizes[i], (i * 40961) % len(pool)
            while left > 0:
                piece = pool[k:k + min(left, len(pool) - k)]
                f.write(piece)
                left -= len(piece)
                k = 0
    subprocess.run(['sync'])
    open(done, 'w').write('%d files, %d bytes\n' % (count, need))
    return project


def files_of(project):
    out = []
    for d, _, names in os.walk(project):
        for n in names:
            p = os.path.join(d, n)
            out.append((os.path.relpath(p, project), os.path.getsize(p)))
    out.sort()
    return out


def chunks(files, k):
    """k groups of relative paths with nearly equal bytes (largest first to the lightest group)."""
    groups = [[0, []] for _ in range(k)]
    for rel, size in sorted(files, key=lambda f: -f[1]):
        g = min(groups, key=lambda x: x[0])
        g[0] += size
        g[1].append(rel)
    return [sorted(g[1]) for g in groups if g[1]]


def warm(project):
    subprocess.run('find . -type f -print0 | xargs -0 cat >/dev/null', shell=True, cwd=project, check=True)


# ---------------------------------------------------------------- timing
def timed(cmds, cwd=None):
    """Seconds from starting every command (in parallel) until the last has exited; each must exit 0."""
    t0 = time.monotonic()
    procs = [subprocess.Popen(c, cwd=cwd, shell=isinstance(c, str), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) for c in cmds]
    outs = [p.communicate() for p in procs]
    t = time.monotonic() - t0
    for c, p, (o, e) in zip(cmds, procs, outs):
        if p.returncode != 0:
            raise RuntimeError('%s exited %d: %s' % (c if isinstance(c, str) else ' '.join(c[:4]),
                                                     p.returncode, e.decode(errors='replace')[-400:]))
    timed.last_out = [o for o, _ in outs]
    return t


def ours(mode, project, shares, *addresses):
    """The whole process's seconds; its own timer's seconds and its peak memory in ours.last_*."""
    t = timed([[BIN, mode, project, shares] + list(addresses)])
    own, rss = timed.last_out[0].split()[0:2]
    ours.last_own = float(own)
    ours.last_rss_kib = int(rss)
    return t


WORK = None


def fresh(*paths):
    for p in paths:
        shutil.rmtree(p, ignore_errors=True)
    subprocess.run(['sync'])


def shares_dir(tag):
    s = os.path.join(WORK, tag)
    fresh(s)
    for a in ('10.0.0.1', '10.0.0.2'):
        os.makedirs(os.path.join(s, a, 'Projects'))
    return s


def list_file(name, rels, base):
    path = os.path.join(WORK, name)
    with open(path, 'wb') as f:
        for r in rels:
            f.write(os.path.join(base, r).encode() + b'\0')
    return path


def med(v):
    return statistics.median(v)


# ---------------------------------------------------------------- limits
LIMIT_FILE = None


def limit_file():
    global LIMIT_FILE
    if LIMIT_FILE is None:
        size = max(256, int(1024 * SCALE)) * MIB
        LIMIT_FILE = os.path.join(CACHE, 'limit-%d.bin' % (size // MIB))
        if not os.path.exists(LIMIT_FILE) or os.path.getsize(LIMIT_FILE) != size:
            with open(LIMIT_FILE + '.part', 'wb') as f:
                block = random.Random(7).randbytes(MIB)
                for _ in range(size // MIB):
                    f.write(block)
            os.replace(LIMIT_FILE + '.part', LIMIT_FILE)
        subprocess.run(['cat', LIMIT_FILE], stdout=subprocess.DEVNULL, check=True)
    return LIMIT_FILE


def dd_limit(streams, to_null):
    """Bytes/s of `streams` parallel dd over the cached limit file (to /dev/null or to new files)."""
    src = limit_file()
    per = os.path.getsize(src) // MIB // streams
    outs = [os.path.join(WORK, 'dd%d' % k) for k in range(streams)]
    best = []
    for _ in range(ROUNDS):
        for o in outs:
            if os.path.exists(o):
                os.remove(o)
        subprocess.run(['sync'])
        cmds = [['dd', 'if=' + src, 'of=' + ('/dev/null' if to_null else outs[k]), 'bs=1M',
                 'skip=%d' % (k * per), 'count=%d' % per, 'status=none'] for k in range(streams)]
        best.append(per * streams * MIB / timed(cmds))
    for o in outs:
        if os.path.exists(o):
            os.remove(o)
    return med(best)


def sha_limit(streams):
    """Bytes/s of `openssl speed -evp sha256 -multi streams` on 1 MiB blocks (its fastest)."""
    r = subprocess.run(['openssl', 'speed', '-evp', 'sha256', '-multi', str(streams), '-seconds', '1',
                        '-bytes', str(MIB)], capture_output=True, text=True)
    for line in reversed(r.stdout.splitlines()):
        parts = line.split()
        if parts and parts[0].lower().startswith('sha256') and parts[-1].endswith('k'):
            return float(parts[-1][:-1]) * 1000.0
    raise RuntimeError('openssl speed printed no figure: ' + r.stdout[-300:])


def stat_limit(project, streams):
    """Files/s of `streams` parallel `find -printf` (a stat of every entry) over the project's folders."""
    tops = sorted(os.path.join(a, b) for a in os.listdir(project) for b in os.listdir(os.path.join(project, a)))
    groups = [tops[k::streams] for k in range(streams) if tops[k::streams]]
    count = len(files_of(project))
    v = []
    for _ in range(ROUNDS):
        v.append(count / timed([['find'] + g + ['-printf', '%s %T@\\n'] for g in groups], cwd=project))
    return med(v)


# ---------------------------------------------------------------- figures
MISSED = False


def aim(name, figure, text, op, bound, details):
    global MISSED
    met = figure <= bound if op == '<=' else figure >= bound if op == '>=' else figure < bound
    MISSED = MISSED or not met
    say('AIM %s: %.2fx %s (%s) vs aim %s %.2fx %s' % (name, figure, text, details, op, bound,
                                                        'MET' if met else 'MISSED'))


def parallel_cp(project, files, dsts):
    """The command lines of N cp per destination, each with its share of the bytes, making the folders
    it needs first (mkdir -p does not mind another process having made one); run in the project."""
    parts = chunks(files, N)
    lists = [list_file('cp%d' % k, p, '.') for k, p in enumerate(parts)]
    dirs = [list_file('dirs%d' % k, sorted({os.path.dirname(r) for r in p}), '.') for k, p in enumerate(parts)]
    return ['(cd %s && xargs -0 -a %s mkdir -p) && xargs -0 -a %s cp --parents -t %s' % (d, dl, l, d)
            for d in dsts for l, dl in zip(lists, dirs)]


def first_copy(name):
    project = ensure(name)
    # Checksum files an earlier step left in the project are not the set's data, and a copy run
    # may remove them while a reference still lists them.
    subprocess.run(['find', project, '-name', '*.hash', '-delete'], check=True)
    warm(project)
    files = files_of(project)
    total = sum(s for _, s in files)
    t_ours, t_cp, t_rsync, t_par, rss = [], [], [], [], 0
    for _ in range(ROUNDS):
        s = shares_dir('shares')
        t_ours.append(ours('run', project, s, '10.0.0.1', '10.0.0.2'))
        rss = max(rss, ours.last_rss_kib)
        fresh(s)
        dst = [os.path.join(WORK, 'cp', str(i)) for i in (1, 2)]
        fresh(os.path.join(WORK, 'cp'))
        for d in dst:
            os.makedirs(d)
        t_cp.append(timed([['cp', '-r', project, d + '/'] for d in dst]))
        fresh(os.path.join(WORK, 'cp'))
        for d in dst:
            os.makedirs(d)
        t_rsync.append(timed([['rsync', '-a', project, d + '/'] for d in dst]))
        fresh(os.path.join(WORK, 'cp'))
        for d in dst:
            os.makedirs(os.path.join(d, 'Alpha'))
        t_par.append(timed(parallel_cp(project, files, [os.path.join(d, 'Alpha') for d in dst]), cwd=project))
        fresh(os.path.join(WORK, 'cp'))
    limit = dd_limit(2 * N, False)
    T, C, R, P = med(t_ours), med(t_cp), med(t_rsync), med(t_par)
    say('first copy of set %s (%d files, %.1f MB) to 2 shares, median of %d (s): ours %.3f [%s]; '
        '2 cp -r %.3f; 2 rsync -a %.3f; %d parallel cp %.3f; limit %d dd %.0f MB/s; load %s'
        % (name, len(files), total / 1e6, ROUNDS, T, ' '.join('%.3f' % x for x in t_ours), C, R, 2 * N, P,
           2 * N, limit / 1e6, ' '.join(load())))
    frac = 2 * total / T / limit
    return dict(ours=T, cp=C, rsync=R, par=P, frac=frac, rss=rss, files=len(files), bytes=total)


def checksum(name):
    """The checksum step of one computer (both sides, no .hash file yet) over a finished copy; ours
    lists the project's files first, and so does each reference."""
    project = ensure(name)
    s = shares_dir('shares')
    ours('run', project, s, '10.0.0.1')
    dest = os.path.join(s, '10.0.0.1', 'Projects', 'Alpha')
    files = files_of(project)
    total = 2 * sum(sz for _, sz in files)
    both = [(os.path.join(project, r), sz) for r, sz in files] + [(os.path.join(dest, r), sz) for r, sz in files]
    lists = [list_file('ssl%d' % k, p, '/') for k, p in enumerate(chunks(both, N))]
    clear = lambda: subprocess.run(['find', project, dest, '-name', '*.hash', '-delete'], check=True)
    t_ours, t_own, t_one, t_par, t_same = [], [], [], [], []
    for _ in range(ROUNDS):
        clear()
        warm(project), warm(dest)
        # Ours lists both sides first: each reference lists them too (find), the parallel ones
        # before their processes start, each with its share of the bytes.
        t_one.append(timed(['find %s -type f -print0 | xargs -0 openssl dgst -sha256 >/dev/null' % side
                            for side in (project, dest)]))
        t_par.append(timed([['find', project, dest, '-type', 'f']])
                     + timed(['xargs -0 -a %s openssl dgst -sha256 >/dev/null' % l for l in lists]))
        # The same work as ours, .hash files written, each just after the last ones were removed.
        t_same.append(timed([['find', project, dest, '-type', 'f']]) + timed([[HASHER, l] for l in lists]))
        clear()
        t_ours.append(ours('hash', project, s, '10.0.0.1'))
        t_own.append(ours.last_own)
    clear()  # the set stays as it was made
    fresh(s)
    limit = sha_limit(N)
    T, O, P, W = med(t_ours), med(t_one), med(t_par), med(t_same)
    say('checksum step of set %s (%d files, both sides %.1f MB), median of %d (s): ours %.3f [%s] (own timer %s); '
        'find | openssl dgst, one per side %.3f; find, then %d parallel openssl dgst %.3f; find, then %d parallel '
        'hash_files writing the .hash files too %.3f; limit openssl speed -multi %d %.0f MB/s; load %s'
        % (name, 2 * len(files), total / 1e6, ROUNDS, T, ' '.join('%.3f' % x for x in t_ours),
           ' '.join('%.3f' % x for x in t_own), O, N, P, N, W, N, limit / 1e6, ' '.join(load())))
    return dict(ours=T, one=O, par=P, same=W, frac=total / T / limit)


def scan(name):
    """The no-change scan of one computer over a finished copy, against rsync -an over a finished copy."""
    project = ensure(name)
    warm(project)
    files = files_of(project)
    # The first copy to one share on the way (one round: the growth table's copy columns).
    s = shares_dir('shares')
    copy = ours('run', project, s, '10.0.0.1')
    c = os.path.join(WORK, 'cp')
    fresh(c)
    os.makedirs(c)
    copy_cp = timed([['cp', '-r', project, c + '/']])
    fresh(c)
    os.makedirs(os.path.join(c, 'Alpha'))
    copy_par = timed(parallel_cp(project, files, [os.path.join(c, 'Alpha')]), cwd=project)
    fresh(c)
    r = os.path.join(WORK, 'rsync')
    fresh(r)
    os.makedirs(r)
    subprocess.run(['rsync', '-a', project, r + '/'], check=True)
    tops = sorted(os.path.join(a, b) for a in os.listdir(project) for b in os.listdir(os.path.join(project, a)))
    groups = [tops[k::N] for k in range(N) if tops[k::N]]
    t_ours, t_own, t_one, t_par = [], [], [], []
    for _ in range(ROUNDS):
        t_ours.append(ours('check', project, s, '10.0.0.1'))
        t_own.append(ours.last_own)
        t_one.append(timed([['rsync', '-an', project, r + '/']]))
        t_par.append(timed([['rsync', '-anR'] + g + [os.path.join(r, 'Alpha') + '/'] for g in groups], cwd=project))
    count = len(files_of(project))
    limit = stat_limit(project, N)
    fresh(s, r)
    T, O, P = med(t_ours), med(t_one), med(t_par)
    say('no-change scan of set %s (%d files), median of %d (s): ours %.3f [%s] (own timer %s); rsync -an %.3f; '
        '%d parallel rsync -an %.3f; limit %d find -printf %.0f files/s; load %s'
        % (name, count, ROUNDS, T, ' '.join('%.3f' % x for x in t_ours), ' '.join('%.3f' % x for x in t_own), O,
           N, P, N, limit, ' '.join(load())))
    return dict(ours=T, own=med(t_own), one=O, par=P, files=count, frac=count / T / limit, copy=copy,
                copy_cp=copy_cp, copy_par=copy_par)


def main():
    global WORK
    os.makedirs(CACHE, exist_ok=True)
    WORK = os.path.join(CACHE, 'work-%d' % os.getpid())
    # The selection looks for "DB", "IC" or "Resources" anywhere in a path.
    for word in ('DB', 'IC', 'Resources'):
        if word in CACHE:
            sys.exit('synchro: the cache path %s holds %s; set ORVEX_BENCH_CACHE' % (CACHE, word))
    say('synchro: scale %g, %d threads per share, %d rounds, cache %s (%.1f GB free), load %s'
        % (SCALE, N, ROUNDS, CACHE, free_bytes(CACHE) / 1e9, ' '.join(load())))
    try:
        os.makedirs(WORK)
        copy_a = first_copy('a')
        copies = {k: first_copy(k) for k in ('b', 'c')}
        sums = {k: checksum(k) for k in ('a', 'b', 'c')}
        scans = [scan(k) for k in ('scan-1k', 'scan-10k', 'scan-100k')]
    finally:
        shutil.rmtree(WORK, ignore_errors=True)

    say('')
    say('growth of the no-change scan (load %s):' % ' '.join(load()))
    say('  %8s  %9s  %9s  %9s  %11s  %9s  %9s  %7s' % ('files', 'ours s', 'own timer', 'rsync -an',
                                                        '%d rsync -an' % N, 'ours/one', 'ours/par', 'limit'))
    for x in scans:
        say('  %8d  %9.3f  %9.3f  %9.3f  %11.3f  %8.2fx  %8.2fx  %6.1f%%'
            % (x['files'], x['ours'], x['own'], x['one'], x['par'], x['ours'] / x['one'], x['ours'] / x['par'],
               100 * x['frac']))
    grow = lambda k: math.log(scans[-1][k] / scans[0][k]) / math.log(scans[-1]['files'] / scans[0]['files'])
    say('  ours grows as files^%.2f, rsync -an as files^%.2f' % (grow('ours'), grow('one')))
    say('growth of the first copy to one share (one round; load %s):' % ' '.join(load()))
    say('  %8s  %9s  %9s  %9s  %9s  %9s' % ('files', 'ours s', 'cp -r', '%d cp' % N, 'ours/cp', 'ours/par'))
    for x in scans:
        say('  %8d  %9.3f  %9.3f  %9.3f  %8.2fx  %8.2fx' % (x['files'], x['copy'], x['copy_cp'], x['copy_par'],
                                                         x['copy'] / x['copy_cp'], x['copy'] / x['copy_par']))
    say('  ours grows as files^%.2f, cp -r as files^%.2f' % (grow('copy'), grow('copy_cp')))
    say('first copy of sets b and c (no aim):')
    for k, x in copies.items():
        say('  set %s: %.2fx %d parallel cp, %.2fx 2 cp -r, %.2fx 2 rsync -a, %.0f%% of %d dd'
            % (k, x['ours'] / x['par'], 2 * N, x['ours'] / x['cp'], x['ours'] / x['rsync'], 100 * x['frac'], 2 * N))
    say('')
    x = copy_a
    aim('synchro-first-copy-a-vs-parallel-cp', x['ours'] / x['par'], '%d parallel cp' % (2 * N), '<=', 2.0,
        '%.2fx 2 cp -r, %.2fx 2 rsync -a, %.0f%% of %d dd' % (x['ours'] / x['cp'], x['ours'] / x['rsync'],
                                                                100 * x['frac'], 2 * N))
    x = sums['a']
    aim('synchro-checksum-a-vs-parallel-openssl', x['ours'] / x['par'], '%d parallel openssl dgst' % N, '<=', 1.25,
        '%.2fx 2 find | openssl dgst, %.2fx %d parallel hash_files that write the .hash files too, '
        '%.0f%% of openssl speed -multi %d' % (x['ours'] / x['one'], x['ours'] / x['same'], N, 100 * x['frac'], N))
    for k in ('b', 'c'):
        x = sums[k]
        aim('synchro-checksum-%s-speed-vs-parallel-openssl' % k, x['par'] / x['ours'],
            'the speed of %d parallel openssl dgst' % N, '>=', 1.0,
            '%.2fx the speed of 2 find | openssl dgst, %.0f%% of openssl speed -multi %d'
            % (x['one'] / x['ours'], 100 * x['frac'], N))
    x = scans[-1]
    aim('synchro-no-change-scan-vs-rsync-n', x['ours'] / x['one'], 'rsync -an at %d files' % x['files'], '<=', 0.5,
        '%.2fx %d parallel rsync -an, %.0f%% of %d find -printf' % (x['ours'] / x['par'], N, 100 * x['frac'], N))
    rss = max([copy_a['rss']] + [c['rss'] for c in copies.values()])
    global MISSED
    met = rss / 1024 < 64
    MISSED = MISSED or not met
    say('AIM synchro-peak-memory: %d MiB vs aim < 64 MiB %s' % (rss // 1024, 'MET' if met else 'MISSED'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
