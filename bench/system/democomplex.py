"""The demo complex in a temporary folder, for the scripts that start it by hand: a work folder with
the filled-in ORVEX.conf, ComplexSettings.xml and launcher.xml, the demo project beside it and the
archive folder the writer expects."""
import os, re, shutil, socket, tempfile

SRC = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))


def _fill(name, run, agent_port, render_command, dd_receive_port, dd_send_port):
    text = open(os.path.join(SRC, 'demo', name), encoding='utf-8').read()
    for k, v in (('@RUN@', run), ('@AGENT_PORT@', agent_port), ('@RENDER_COMMAND@', render_command),
                 ('@DD_RECEIVE_PORT@', dd_receive_port), ('@DD_SEND_PORT@', dd_send_port)):
        text = text.replace(k, v)
    return text


def free_port(kind):
    s = socket.socket(socket.AF_INET, kind)
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


def make_running(bindir, driver_lib, prefix):
    """The whole complex on free loopback ports, for the benchmarks that run it: a share root with
    this machine's share, the render node started through the agent, the end-to-end suite's driver
    module loaded, no project chosen and no call log (work the complex does not do in the field).
    A dict: root, run, shares, project and ports (rls, agent, recv, send, partner)."""
    root = tempfile.mkdtemp(prefix=prefix)
    run = os.path.join(root, 'run')
    shares = os.path.join(root, 'shares')
    project = os.path.join(root, 'Projects', 'Demo')
    for d in (run, os.path.join(shares, '127.0.0.1', 'Projects'), os.path.join(root, 'ORVEX', 'Archive')):
        os.makedirs(d)
    shutil.copytree(os.path.join(SRC, 'demo', 'project'), project)
    ports = dict(rls=free_port(socket.SOCK_STREAM), agent=free_port(socket.SOCK_STREAM),
                 recv=free_port(socket.SOCK_DGRAM), send=free_port(socket.SOCK_DGRAM),
                 partner=free_port(socket.SOCK_DGRAM))
    render_cmd = '%s/launcher -s %s/render-node.xml --log %s/render-node.log' % (bindir, run, run)

    def fill(name):
        return _fill(name, run, str(ports['agent']), render_cmd, str(ports['recv']), str(ports['send']))
    open(os.path.join(run, 'ComplexSettings.xml'), 'w', encoding='utf-8').write(fill('complex/ComplexSettings.xml'))
    open(os.path.join(run, 'render-node.xml'), 'w', encoding='utf-8').write(fill('complex/render-node.xml'))
    conf = fill('ORVEX.conf')
    conf = re.sub(r'<RLSport>[^<]*</RLSport>', '<RLSport>%d</RLSport>' % ports['rls'], conf)
    conf = re.sub(r'<ProjectDir>[^<]*</ProjectDir>', '<ProjectDir></ProjectDir>', conf)
    open(os.path.join(run, 'ORVEX.conf'), 'w', encoding='utf-8').write(conf)
    launcher = fill('complex/launcher.xml').replace(
        '  </Load>', '    <Module ModuleName="SystemDriver" Library="%s"/>\n  </Load>' % driver_lib)
    launcher = re.sub(r' CallLogFile="[^"]*"', '', launcher)
    open(os.path.join(run, 'launcher.xml'), 'w', encoding='utf-8').write(launcher)
    return dict(root=root, run=run, shares=shares, project=project, ports=ports)


def make(language, rls_port=None, extra_module=None):
    """(root, run folder): root holds run/, Projects/Demo and ORVEX/Archive."""
    root = tempfile.mkdtemp(prefix='orvex-demo-')
    run = os.path.join(root, 'run')
    project = os.path.join(root, 'Projects', 'Demo')
    os.makedirs(run)
    os.makedirs(os.path.join(root, 'ORVEX', 'Archive'))
    shutil.copytree(os.path.join(SRC, 'demo', 'project'), project)

    def fill(name):
        return _fill(name, run, '1', 'true', '0', '9')
    open(os.path.join(run, 'ComplexSettings.xml'), 'w', encoding='utf-8').write(fill('complex/ComplexSettings.xml'))
    conf = fill('ORVEX.conf')
    conf = re.sub(r'<ProjectDir>[^<]*</ProjectDir>', '<ProjectDir>%s</ProjectDir>' % project, conf)
    conf = re.sub(r'<Language>[^<]*</Language>', '<Language>%s</Language>' % language, conf)
    if rls_port is not None:
        conf = re.sub(r'<RLSport>[^<]*</RLSport>', '<RLSport>%d</RLSport>' % rls_port, conf)
    open(os.path.join(run, 'ORVEX.conf'), 'w', encoding='utf-8').write(conf)
    launcher = fill('complex/launcher.xml')
    if extra_module:
        launcher = launcher.replace('  </Load>', '    <Module ModuleName="%s" Library="%s"/>\n  </Load>' % extra_module)
    open(os.path.join(run, 'launcher.xml'), 'w', encoding='utf-8').write(launcher)
    return root, run


class Driver:
    """The test driver inside ORVEX (libSystemDriver.so), over its socket: one command, one answer."""

    def __init__(self, sock_name, timeout=90):
        import time
        self._time = time
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.s = socket.socket(socket.AF_UNIX)
                self.s.connect(os.path.join(tempfile.gettempdir(), sock_name))
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.3)
        self.f = self.s.makefile('rwb')

    def timed(self, cmd):
        """The answer and the seconds it took."""
        t = self._time.monotonic()
        self.f.write((cmd + '\n').encode())
        self.f.flush()
        answer = self.f.readline().decode().strip()
        return answer, self._time.monotonic() - t

    def __call__(self, cmd):
        return self.timed(cmd)[0]

    def ok(self, cmd, timeout=60):
        deadline = self._time.monotonic() + timeout
        while True:
            answer = self(cmd)
            if answer.startswith('ok'):
                return answer
            if self._time.monotonic() > deadline:
                raise RuntimeError('%s -> %s' % (cmd, answer))
            self._time.sleep(0.2)
