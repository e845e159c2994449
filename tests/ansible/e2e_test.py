#!/usr/bin/python3
"""The Ansible collection end to end: ansible-playbook with a local connection
drives zerant-cli against the device emulator, all inside the private network
namespace that scripts/netns-run made for this test. The two-site run nests one
network namespace per site, each with its own emulator, and each site host's
zerant-cli enters its site's namespace.

usage: netns-run e2e_test.py --collection DIR --playbooks DIR --cli ZERANT_CLI
                              --sim DEVICESIM --work DIR
"""

import argparse
import csv
import glob
import json
import os
import shlex
import shutil
import subprocess
import sys
import threading
import time

FAILURES = []
# The stdout callback that prints every task's result as JSON: the test's own,
# so that ansible-core alone runs it.
CALLBACKS = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'callback_plugins')


def check(condition, what, detail=''):
    if not condition:
        FAILURES.append('%s%s' % (what, (': %s' % detail) if detail else ''))
        print('FAIL: %s' % FAILURES[-1], file=sys.stderr)


class CommandLineWatch:
    """Reads every process's /proc/PID/cmdline over and over while it runs, as
    any other user of the machine could: whether a secret showed on one, and
    whether a zerant-cli process with the given first argument was seen at all
    (so that the reading did overlap the exchange)."""

    def __init__(self, secret, command):
        self.secret, self.command = secret.encode(), command.encode()
        self.leaks, self.saw_cli, self._stop = [], False, threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def _watch(self):
        while not self._stop.is_set():
            for pid in os.listdir('/proc'):
                if not pid.isdigit():
                    continue
                try:
                    with open('/proc/%s/cmdline' % pid, 'rb') as f:
                        argv = f.read().split(b'\0')
                except OSError:
                    continue
                if any(self.secret in arg for arg in argv):
                    leak = b' '.join(argv).decode(errors='replace')
                    if leak not in self.leaks:
                        self.leaks.append(leak)
                if argv[0].endswith(b'zerant-cli') and self.command in argv[1:2]:
                    self.saw_cli = True

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()


class Emulator:
    """zerant-devicesim with a datagram log; optionally in a network namespace
    of its own below this one (prefix: the command that makes it)."""

    def __init__(self, sim, log, devices, extra=(), own_netns=False):
        self.log = log
        args = [sim, '--log', log, '--assign-addresses'] + list(extra)
        for d in devices:
            args += ['--device', d]
        if own_netns:
            args = ['unshare', '--net', 'sh', '-c',
                    'ip link set lo up && ip route add 224.0.0.0/4 dev lo src 127.0.0.1 && '
                    'exec "$@"', 'site'] + args
        open(log, 'w').close()
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)
        line = self.proc.stdout.readline()
        if not line.startswith('ready'):
            self.proc.kill()
            raise SystemExit('the emulator did not start: %s %s' % (line, self.proc.stderr.read()))

    def datagrams(self):
        """Each logged datagram as its request name (lookup, SET IP, SET SSID, other)."""
        names = []
        for line in open(self.log):
            data = line.split('data=', 1)[-1].split()
            kind_op = tuple(data[2:4]) if len(data) >= 4 else ()
            names.append({('40', '01'): 'lookup', ('42', '06'): 'SET IP',
                          ('42', '05'): 'SET SSID'}.get(kind_op, 'other'))
        return names

    def clear(self):
        open(self.log, 'w').close()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Ansible:
    """ansible-playbook with everything it keeps in the work directory."""

    def __init__(self, work, collection):
        self.env = dict(os.environ)
        home = os.path.join(work, 'home')
        os.makedirs(os.path.join(work, 'tmp'), exist_ok=True)
        os.makedirs(home, exist_ok=True)
        config = os.path.join(work, 'ansible.cfg')
        self.vars_file = os.path.join(work, 'extra-vars.json')
        open(config, 'w').close()
        self.env.update(HOME=home, ANSIBLE_HOME=os.path.join(home, '.ansible'),
                        ANSIBLE_LOCAL_TEMP=os.path.join(work, 'tmp'),
                        ANSIBLE_REMOTE_TEMP=os.path.join(work, 'tmp'),
                        ANSIBLE_COLLECTIONS_PATH=os.path.join(work, 'collections'),
                        ANSIBLE_CONFIG=config, ANSIBLE_NOCOLOR='1',
                        ANSIBLE_RETRY_FILES_ENABLED='0', ANSIBLE_LOCALHOST_WARNING='0',
                        ANSIBLE_INVENTORY_UNPARSED_WARNING='0',
                        ANSIBLE_PYTHON_INTERPRETER='/usr/bin/python3',
                        ANSIBLE_CALLBACK_PLUGINS=CALLBACKS,
                        XDG_CONFIG_HOME=os.path.join(work, 'config'))
        subprocess.run(['ansible-galaxy', 'collection', 'build', '--force', '--output-path', work,
                        collection], env=self.env, check=True, stdout=subprocess.DEVNULL)
        tarball = glob.glob(os.path.join(work, 'zerant-provision-*.tar.gz'))[0]
        subprocess.run(['ansible-galaxy', 'collection', 'install', '--offline', '--force', '-p',
                        os.path.join(work, 'collections'), tarball], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)

    def doc(self, module):
        """ansible-doc --json of a module of the collection."""
        run = subprocess.run(['ansible-doc', '--json', 'zerant.provision.' + module], env=self.env,
                             capture_output=True, text=True, check=True)
        return json.loads(run.stdout)['zerant.provision.' + module]

    def play(self, playbook, extra_vars=None, args=(), callback='task_results'):
        """Runs a playbook; returns (exit code, stdout, results by task name and host)."""
        env = dict(self.env, ANSIBLE_STDOUT_CALLBACK=callback)
        argv = ['ansible-playbook', playbook] + list(args)
        if extra_vars:
            # From a file: a command line, which every user can read, holds
            # no SSID of the test's either.
            with open(self.vars_file, 'w') as f:
                json.dump(extra_vars, f)
            argv += ['-e', '@' + self.vars_file]
        run = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=300)
        results = {}
        if callback == 'task_results':
            try:
                out = json.loads(run.stdout)
            except ValueError:
                raise SystemExit('ansible-playbook printed no JSON: %s %s' % (run.stdout, run.stderr))
            for play in out['plays']:
                for task in play['tasks']:
                    for host, result in task['hosts'].items():
                        results[(task['task']['name'], host)] = result
        return run.returncode, run.stdout, results


def device_cases(ansible, a, cli, sim, work):
    """zerant_device: lookup first, check mode, idempotence, SSID, silence."""
    playbook = os.path.join(a.playbooks, 'device.yml')
    emulator = Emulator(sim, os.path.join(work, 'device.log'),
                        ['00-40-96-0a-0b-0c=10.0.0.7'])

    def run(check_mode=False, diff=False, **options):
        emulator.clear()
        rc, out, results = ansible.play(playbook, dict(cli=cli, **options),
                                        (['--check'] if check_mode else [])
                                        + (['--diff'] if diff else []))
        return rc, out, results[('Set the device', 'localhost')], emulator.datagrams()

    try:
        rc, _, r, sent = run(check_mode=True, mac='0a0b0c', ip='10.0.0.42')
        check(rc == 0 and r.get('changed') is True and r.get('ip') == '10.0.0.7',
              'check mode on another address reports changed and the current address', r)
        check(sent == ['lookup'], 'check mode sends the lookup only', sent)

        rc, _, r, sent = run(mac='0a0b0c', ip='10.0.0.42')
        check(rc == 0 and r.get('changed') is True and r.get('ip') == '10.0.0.42'
              and r.get('previous_ip') == '10.0.0.7', 'a real run sets the address', r)
        check(sent == ['lookup', 'SET IP', 'lookup'], 'a real run sends lookup, SET IP, readback',
              sent)

        rc, _, r, sent = run(mac='00-40-96-0a-0b-0c', ip='10.0.0.42')
        check(rc == 0 and r.get('changed') is False and r.get('ip') == '10.0.0.42',
              'a second run reports changed false', r)
        check(sent == ['lookup'], 'a second run sends only a lookup', sent)

        for attempt in (1, 2):
            rc, out, r, sent = run(mac='0a0b0c', ip='10.0.0.42', ssid='Zq7OfficeNet')
            check(rc == 0 and r.get('changed') is True
                  and r.get('ssid_result') == 'SSID was successfully set',
                  'an SSID task reports changed, run %d' % attempt, r)
            check(sent == ['lookup', 'SET IP', 'lookup', 'SET SSID'],
                  'an SSID task sends the SSID, run %d' % attempt, sent)
            check('Zq7OfficeNet' not in out, 'the SSID stays out of the output', out)

        rc, _, r, sent = run(check_mode=True, mac='0a0b0c', ip='10.0.0.42', ssid='Zq7OfficeNet')
        check(rc == 0 and r.get('changed') is True and sent == ['lookup'],
              'check mode with an SSID reports changed and sends the lookup only', (r, sent))

        rc, _, r, sent = run(mac='0a0b0e', ip='10.0.0.50')
        check(rc != 0 and r.get('failed') is True and r.get('msg') == 'Device does not answer'
              and r.get('changed') is False, 'a silent device fails with its message', r)
        check(sent == ['lookup'], 'nothing but the lookup goes to a silent device', sent)

        # --interface goes to a zerant-cli that has it; an older one is not
        # run at all rather than send on whichever interface the routes pick.
        has_interface = '--interface' in subprocess.run([cli, '--help'], capture_output=True,
                                                        text=True).stdout
        rc, _, r, sent = run(mac='0a0b0c', ip='10.0.0.42', interface='lo')
        if has_interface:
            check(rc == 0 and r.get('changed') is False and sent == ['lookup'],
                  'interface is passed to zerant-cli', (r, sent))
        else:
            check(rc != 0 and 'has no --interface option' in r.get('msg', '') and sent == [],
                  'interface with a zerant-cli without --interface fails, sending nothing',
                  (r, sent))

        rc, _, r, sent = run(mac='zz', ip='10.0.0.50')
        check(rc != 0 and r.get('msg') == 'Invalid MAC ID' and sent == [],
              'a bad MAC fails with the window\'s message and sends nothing', (r, sent))

        # Input that zerant-cli refuses: the task fails, in check mode as in a
        # real run, with nothing sent and nothing changed.
        refused = [
            (dict(ip='1.2.3.4; rm -rf /'),
             'the IP address "1.2.3.4; rm -rf /" is longer than the 15 characters its entry takes'),
            (dict(ip='10.0.0.42', ssid='Zq7Office\nNet'),
             'the SSID holds a line break or a NUL character, which no entry of the window can '
             'hold'),
            (dict(ip='1.2.3'), 'Invalid IP Address'),
        ]
        for options, message in refused:
            for check_mode in (True, False):
                rc, out, r, sent = run(check_mode=check_mode, mac='0a0b0c', **options)
                check(rc != 0 and r.get('failed') is True and r.get('changed') is False
                      and r.get('msg') == message and sent == [] and r.get('sent') == [],
                      'refused input fails unchanged with nothing sent (%s, check mode %s)'
                      % (options, check_mode), (r, sent))
                check('Zq7Office' not in out, 'a refused SSID stays out of the output')

        # --diff: the address before and after, and that an SSID is sent,
        # never the SSID.
        expected = dict(before='ip: 10.0.0.42\n', after='ip: 10.0.0.43\nssid: sent (not shown)\n')
        for check_mode in (True, False):
            rc, out, r, sent = run(check_mode=check_mode, mac='0a0b0c', ip='10.0.0.43',
                                   ssid='Zq7OfficeNet', diff=True)
            diff = r.get('diff') or {}
            check(rc == 0 and r.get('changed') is True
                  and dict(before=diff.get('before'), after=diff.get('after')) == expected,
                  'diff shows the address and the SSID step (check mode %s)' % check_mode, r)
            check(sent == (['lookup'] if check_mode else ['lookup', 'SET IP', 'lookup', 'SET SSID']),
                  'a diff run sends what its mode sends (check mode %s)' % check_mode, sent)
            check('Zq7OfficeNet' not in out, 'the SSID stays out of the diff')
        rc, _, r, sent = run(mac='0a0b0c', ip='10.0.0.43', diff=True)
        diff = r.get('diff') or {}
        check(rc == 0 and r.get('changed') is False
              and diff.get('before') == diff.get('after') == 'ip: 10.0.0.43\n',
              'an unchanged device shows no difference', r)
    finally:
        emulator.stop()

    # No command line shows the SSID while the exchange runs: the emulator
    # answers late, so that the set exchange lasts while /proc is read.
    emulator = Emulator(sim, os.path.join(work, 'slow.log'), ['00-40-96-0a-0b-0c=10.0.0.70'],
                        ['--delay-ms', '300'])
    try:
        with CommandLineWatch('Zq7HiddenNet', 'set') as watch:
            rc, _, r, sent = run(mac='0a0b0c', ip='10.0.0.71', ssid='Zq7HiddenNet')
        check(rc == 0 and r.get('ssid_result') == 'SSID was successfully set'
              and sent[-1:] == ['SET SSID'], 'the SSID is set through standard input', (r, sent))
        check(watch.saw_cli, 'the process list was read while zerant-cli set ran')
        check(not watch.leaks, 'no command line shows the SSID', watch.leaks)
    finally:
        emulator.stop()

    # A device that keeps its address after SET IP: on_other_ip decides.
    emulator = Emulator(sim, os.path.join(work, 'keep.log'), ['00-40-96-0a-0b-0d=10.0.0.8'],
                        ['--keep-ip'])
    try:
        rc, _, r, sent = run(mac='0a0b0d', ip='10.0.0.60', ssid='Zq7OfficeNet')
        check(rc != 0 and r.get('result') == 'declined' and r.get('changed') is True
              and r.get('msg', '').startswith('Device has a different IP assigned: 10.0.0.8')
              and 'SET SSID' not in sent, 'on_other_ip fail: declined, no SSID sent', (r, sent))
        rc, _, r, sent = run(mac='0a0b0d', ip='10.0.0.60', ssid='Zq7OfficeNet',
                             on_other_ip='continue')
        check(rc == 0 and r.get('ip') == '10.0.0.8' and r.get('warnings')
              and r.get('ssid_result') == 'SSID was successfully set' and sent[-1] == 'SET SSID',
              'on_other_ip continue: the SSID goes to the reported address, with a warning',
              (r, sent))
    finally:
        emulator.stop()


def batch_cases(ansible, a, cli, sim, work):
    """zerant_batch over answering, silent, declining and malformed rows.

    Addresses differ from the other cases': an emulator leaves its addresses on lo."""
    playbook = os.path.join(a.playbooks, 'batch.yml')
    rows = os.path.join(work, 'batch.csv')
    with open(rows, 'w') as f:
        f.write('mac,ip,ssid\n'
                '00-40-96-0a-0b-0c,10.0.1.7,Zq7OfficeNet\n'  # answers and takes its SSID
                '00-40-96-0a-0b-0e,10.0.1.9,\n'              # no such device: silent
                '00-40-96-0a-0b-0d,10.0.1.61,\n'             # keeps 10.0.1.8: declined
                '00-40-96-0a-0b-0f,10.0.1,\n')               # malformed: skipped
    expected = {2: 'ok', 3: 'no-answer', 4: 'declined', 5: 'invalid-input'}
    emulator = Emulator(sim, os.path.join(work, 'batch.log'),
                        ['00-40-96-0a-0b-0c=10.0.1.7', '00-40-96-0a-0b-0d=10.0.1.8'], ['--keep-ip'])
    has_jobs = '--jobs' in subprocess.run([cli, '--help'], capture_output=True, text=True).stdout

    def run(check_mode=False, diff=False, **options):
        emulator.clear()
        extra = dict(cli=cli, list=rows)
        extra.update(options)
        rc, out, results = ansible.play(playbook, dict((k, v) for k, v in extra.items()
                                                       if v is not None),
                                        (['--check'] if check_mode else [])
                                        + (['--diff'] if diff else []))
        return rc, out, results[('Run the list', 'localhost')], emulator.datagrams()

    def results_of(r):
        return dict((row.get('line'), row.get('result')) for row in r.get('rows', []))

    try:
        rc, out, r, sent = run()
        check(rc != 0 and r.get('failed') is True and results_of(r) == expected,
              'the task fails and returns every row\'s result', r)
        check(r.get('msg', '').startswith('4 rows: 1 ok, 2 failed, 1 skipped'),
              'the failure says how many rows failed', r.get('msg'))
        first = [row for row in r.get('rows', []) if row.get('line') == 2]
        check(first and first[0].get('message') == 'SSID was successfully set'
              and first[0].get('ssid_given') is True and 'ssid' not in first[0],
              'a row carries the SSID verdict and not the SSID', first)
        check('Zq7OfficeNet' not in out, 'the SSIDs of the list stay out of the output')
        check(sent.count('SET IP') == 3 and sent.count('SET SSID') == 1,
              'every valid row is sent, the SSID to the answering device only', sent)

        rc, _, r, _ = run(tolerate=True, jobs=2)
        check(rc == 0 and not r.get('failed') and results_of(r) == expected
              and r.get('summary') == dict(rows=4, ok=1, checked=0, failed=2, skipped=1),
              'tolerate_failures returns the rows without failing', r)
        if has_jobs:
            check(r.get('jobs') == 2, '--jobs is passed to a zerant-cli that has it', r)
        else:
            check(r.get('jobs') is None and any('--jobs' in w for w in r.get('warnings', [])),
                  'without --jobs in zerant-cli the rows run in turn, with a warning', r)

        emulator.clear()
        rc, _, results = ansible.play(playbook, dict(cli=cli, list=rows + '.missing', tolerate=True))
        r = results[('Run the list', 'localhost')]
        check(rc != 0 and 'cannot read' in r.get('msg', '') and emulator.datagrams() == [],
              'a list that cannot be read fails the task, tolerated or not', r)

        rc, _, r, sent = run(check_mode=True, tolerate=True)
        check(rc == 0 and r.get('changed') is True and sent == [],
              'check mode checks the list and sends nothing', (r, sent))

        # Check mode fails as a real run would: on the skipped row alone.
        rc, _, r, sent = run(check_mode=True)
        check(rc != 0 and r.get('summary') == dict(rows=4, ok=0, checked=3, failed=0, skipped=1)
              and r.get('msg', '').startswith('4 rows: 0 ok, 3 checked, 0 failed, 1 skipped '
                                              '(check mode: nothing sent); line 5 ')
              and sent == [], 'check mode fails on the row a real run skips', (r, sent))

        # A valid list passes check mode, given as content: no file needed.
        valid = ''.join(open(rows).readlines()[:4])
        for diff in (False, True):
            rc, out, r, sent = run(check_mode=True, list=None, rows=valid, diff=diff)
            check(rc == 0 and not r.get('failed') and r.get('changed') is True
                  and results_of(r) == {2: 'checked', 3: 'checked', 4: 'checked'}
                  and r.get('msg') == '3 rows: 0 ok, 3 checked, 0 failed, 0 skipped '
                                      '(check mode: nothing sent)' and sent == [],
                  'check mode passes a valid list and sends nothing (diff %s)' % diff, (r, sent))
            check('Zq7OfficeNet' not in out, 'the content stays out of the output')
        check((r.get('diff') or {}).get('after') ==
              'line 2 00-40-96-0a-0b-0c: ip: 10.0.1.7, ssid: sent (not shown)\n'
              'line 3 00-40-96-0a-0b-0e: ip: 10.0.1.9\n'
              'line 4 00-40-96-0a-0b-0d: ip: 10.0.1.61\n',
              'a check mode diff shows each row\'s address and SSID step, not the SSID', r)

        # A real run of content: the rows on standard input, no SSID on any
        # command line; the rows carry the keys the documentation names.
        with CommandLineWatch('Zq7OfficeNet', 'batch') as watch:
            rc, out, r, sent = run(list=None, rows=valid, tolerate=True, diff=True)
        check(rc == 0 and results_of(r) == {2: 'ok', 3: 'no-answer', 4: 'declined'}
              and sent.count('SET SSID') == 1, 'content runs the rows like a file', (r, sent))
        check(watch.saw_cli and not watch.leaks,
              'no command line shows the SSIDs of a list given as content', watch.leaks)
        check('line 3 00-40-96-0a-0b-0e: ip: 10.0.1.9 (no-answer)\n'
              in (r.get('diff') or {}).get('after', ''), 'a diff tells a row that failed', r)
        documented = set(ansible.doc('zerant_batch')['return']['rows']['contains'])
        check(all(set(row) == documented for row in r.get('rows', [])),
              'each row holds exactly the documented keys', (documented, r.get('rows')))
    finally:
        emulator.stop()


def group_defaults(ansible, a, cli, sim, work):
    """module_defaults through group/zerant.provision.zerant: cli, port and
    interface reach both modules, which name none of them (the emulator is
    on another port than the default, so a lookup without it goes unanswered)."""
    emulator = Emulator(sim, os.path.join(work, 'defaults.log'),
                        ['00-40-96-0a-0b-0c=10.0.2.7'], ['--port', '3000'])
    try:
        rc, out, results = ansible.play(os.path.join(a.playbooks, 'defaults.yml'),
                                        dict(cli=cli, port=3000, mac='0a0b0c', ip='10.0.2.8',
                                             rows='mac,ip\n00-40-96-0a-0b-0c,10.0.2.9\n'))
        device = results.get(('Set the device', 'localhost'), {})
        batch = results.get(('Run the list', 'localhost'), {})
        check(rc == 0 and device.get('ip') == '10.0.2.8' and batch.get('summary', {}).get('ok') == 1,
              'module_defaults through the group reach both modules', (device, batch, out))
        check(emulator.datagrams() == ['lookup', 'SET IP', 'lookup', 'SET IP', 'lookup'],
              'both tasks reached the emulator on its port', emulator.datagrams())
    finally:
        emulator.stop()


def two_sites(ansible, a, cli, sim, work):
    """The example playbook against two sites, each a network namespace of its
    own with its own emulator and list; one report gathered on the controller."""
    sites = {
        'site-a': ['00-40-96-0a-0b-0c=10.0.0.7'],
        'site-b': ['00-40-96-1a-0b-0c=10.1.0.7'],
    }
    # Each list also names the other site's device, which must not answer here.
    lists = {
        'site-a': 'mac,ip,ssid\n00-40-96-0a-0b-0c,10.0.0.20,Zq7SiteA\n00-40-96-1a-0b-0c,10.1.0.20,\n',
        'site-b': 'mac,ip\n00-40-96-1a-0b-0c,10.1.0.21\n00-40-96-0a-0b-0c,10.0.0.21\n',
    }
    expected = {('site-a', 2): ('ok', '10.0.0.20'), ('site-a', 3): ('no-answer', ''),
                ('site-b', 2): ('ok', '10.1.0.21'), ('site-b', 3): ('no-answer', '')}
    emulators, hosts = {}, {}
    try:
        for site, devices in sites.items():
            d = os.path.join(work, site)
            os.makedirs(d, exist_ok=True)
            emulators[site] = Emulator(sim, os.path.join(d, 'sim.log'), devices, own_netns=True)
            wrapper = os.path.join(d, 'zerant-cli')
            with open(wrapper, 'w') as f:
                f.write('#!/bin/sh\nexec nsenter --target %d --net -- %s "$@"\n'
                        % (emulators[site].proc.pid, shlex.quote(cli)))
            os.chmod(wrapper, 0o755)
            with open(os.path.join(d, 'devices.csv'), 'w') as f:
                f.write(lists[site])
            hosts[site] = dict(zerant_list=os.path.join(d, 'devices.csv'), zerant_cli=wrapper,
                               ansible_connection='local')
        inventory = os.path.join(work, 'sites.json')
        with open(inventory, 'w') as f:
            json.dump({'all': {'children': {'sites': {'hosts': hosts}}}}, f)
        playbook = os.path.join(a.collection, 'examples', 'provision-sites.yml')

        # Check mode on a first run: every row checks, nothing is sent and no
        # report is written.
        reports = os.path.join(work, 'reports-check')
        rc, out, _ = ansible.play(playbook, dict(zerant_report_dir=reports), ['-i', inventory, '--check'],
                                  callback='default')
        check(rc == 0 and not os.path.exists(reports), 'the example passes check mode', out)
        for site, emulator in emulators.items():
            check(emulator.datagrams() == [], '%s: check mode sends nothing' % site,
                  emulator.datagrams())

        for fmt in ('json', 'csv'):
            reports = os.path.join(work, 'reports-' + fmt)
            rc, out, _ = ansible.play(playbook, dict(zerant_report_dir=reports,
                                                     zerant_report_format=fmt),
                                      ['-i', inventory], callback='default')
            files = glob.glob(os.path.join(reports, 'zerant-*.' + fmt))
            check(rc != 0 and 'rows did not end ok' in out,
                  'the run fails when a row failed (%s)' % fmt, out)
            check(len(files) == 1, 'one %s report per run' % fmt, files)
            if len(files) != 1:
                continue
            if fmt == 'json':
                report = json.load(open(files[0]))
                rows = report['rows']
                check(report['summary'] == dict(rows=4, ok=2) and report['sites'] == ['site-a', 'site-b'],
                      'the JSON report sums up both sites', report)
            else:
                rows = list(csv.DictReader(open(files[0])))
                check(rows and list(rows[0]) == ['site', 'line', 'mac', 'ip', 'result', 'message'],
                      'the CSV report has its header', rows)
            got = dict(((r['site'], int(r['line'])), (r['result'], r['ip'])) for r in rows)
            check(got == expected, 'the %s report holds each site\'s rows' % fmt, rows)
            check('Zq7SiteA' not in open(files[0]).read() and 'Zq7SiteA' not in out,
                  'the SSID stays out of the report and the output (%s)' % fmt)
        for site, emulator in emulators.items():
            sent = emulator.datagrams()
            check(sent.count('SET IP') == 4, '%s took both of its rows in both runs' % site, sent)
    finally:
        for emulator in emulators.values():
            emulator.stop()


def main():
    p = argparse.ArgumentParser()
    for name in ('collection', 'playbooks', 'cli', 'sim', 'work'):
        p.add_argument('--' + name, required=True)
    a = p.parse_args()
    if os.environ.get('ZERANT_PRIVATE_NETNS') != '1':
        raise SystemExit('e2e_test.py runs only inside scripts/netns-run')
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    ansible = Ansible(a.work, a.collection)
    for case in (device_cases, batch_cases, group_defaults, two_sites):
        started = time.monotonic()
        case(ansible, a, a.cli, a.sim, a.work)
        print('%s: %.1f s' % (case.__name__, time.monotonic() - started))
    if FAILURES:
        raise SystemExit('%d check(s) failed' % len(FAILURES))
    print('ok')


if __name__ == '__main__':
    main()
