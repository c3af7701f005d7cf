"""The demo complex in a temporary folder, for the scripts that start it by hand: a work folder with
the filled-in ORVEX.conf, ComplexSettings.xml and launcher.xml, the demo project beside it and the
archive folder the writer expects."""
import os, re, shutil, tempfile

SRC = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))


def make(language, rls_port=None, extra_module=None):
    """(root, run folder): root holds run/, Projects/Demo and ORVEX/Archive."""
    root = tempfile.mkdtemp(prefix='orvex-demo-')
    run = os.path.join(root, 'run')
    project = os.path.join(root, 'Projects', 'Demo')
    os.makedirs(run)
    os.makedirs(os.path.join(root, 'ORVEX', 'Archive'))
    shutil.copytree(os.path.join(SRC, 'demo', 'project'), project)

    def fill(name):
        text = open(os.path.join(SRC, 'demo', name), encoding='utf-8').read()
        for k, v in (('@RUN@', run), ('@AGENT_PORT@', '1'), ('@RENDER_COMMAND@', 'true'),
                     ('@DD_RECEIVE_PORT@', '0'), ('@DD_SEND_PORT@', '9')):
            text = text.replace(k, v)
        return text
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
