# -*- coding: utf-8 -*-
# Runs zerant-cli for the modules of this collection and reads its JSON lines.
# Every request is zerant-cli's own work: nothing here speaks to a device.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re

# Result words of zerant-cli --json that the modules act on; any other word
# (newer versions may add some) counts as a failure of that exchange.
RESULT_OK = 'ok'
RESULT_CHECKED = 'checked'
RESULT_INVALID = 'invalid-input'

# Exit codes of zerant-cli. A batch run that ends with one of ROW_OUTCOMES
# went through its list (rows may have failed); any other code (results not
# written, a refused list, a signal) cut it short.
EXIT_OK = 0
EXIT_ROWS_FAILED = 5
ROW_OUTCOMES = (EXIT_OK, 3, 4, EXIT_ROWS_FAILED, 6)

# Options shared by both modules, merged into each argument_spec.
COMMON_ARGS = dict(
    port=dict(type='int'),
    interface=dict(type='str'),
    on_other_ip=dict(type='str', default='fail', choices=['fail', 'continue']),
    cli=dict(type='str', default='zerant-cli'),
)


def one_line(text):
    """A message of the device or of zerant-cli on one line, as its terminal shows it."""
    return re.sub(r'\s*\n\s*', ' ', text or '').strip()


class ZerantCli(object):
    """zerant-cli at the path the task gives, with the options every request shares."""

    def __init__(self, module):
        self.module = module
        self.path = self._find(module.params['cli'])
        self._help = None
        self.common = []
        port = module.params.get('port')
        if port is not None:
            if not 1 <= port <= 65535:
                module.fail_json(msg='port must be from 1 to 65535, got %d' % port)
            self.common += ['--port', str(port)]
        interface = module.params.get('interface')
        if interface:
            if not self.supports('--interface'):
                # Without it the requests would leave by whichever interface
                # the routes pick, which may be another network than asked.
                module.fail_json(msg='%s has no --interface option: update Zerant, '
                                     'or leave interface out' % self.path)
            self.common += ['--interface', interface]

    def _find(self, name):
        if os.sep in name:
            if not (os.path.isfile(name) and os.access(name, os.X_OK)):
                self.module.fail_json(msg='zerant-cli not found or not executable: %s' % name)
            return name
        path = self.module.get_bin_path(name)
        if not path:
            self.module.fail_json(msg='%s not found on PATH; install Zerant or give its '
                                      'path in the cli option' % name)
        return path

    def supports(self, option):
        """Whether this zerant-cli lists option in its --help."""
        if self._help is None:
            rc, out, err = self.module.run_command([self.path, '--help'])
            self._help = out if rc == 0 else ''
        return re.search(r'(^|[\s,\[])' + re.escape(option) + r'\b', self._help, re.M) is not None

    def answer_args(self):
        """--yes or --no for the "Device has a different IP assigned" question."""
        return ['--yes'] if self.module.params['on_other_ip'] == 'continue' else ['--no']

    def run(self, command, options, operands, data=None):
        """Runs zerant-cli COMMAND --json OPTIONS -- OPERANDS, with data (if any)
        on its standard input.

        Returns (exit code, the JSON records printed, standard error). Operands
        come after "--", so that no text of the task can be taken for an option;
        secrets go on standard input, never on the command line, where every
        user of the host could read them.
        """
        argv = [self.path, command, '--json'] + self.common + options + ['--'] + operands
        rc, out, err = self.module.run_command(argv, data=data, binary_data=True,
                                               environ_update={'LC_ALL': 'C'})
        if rc == 2 and not out.strip() and 'unknown option' in (err or ''):
            # A zerant-cli older than this collection: say so rather than
            # pass its usage message on.
            self.module.fail_json(msg='%s is older than this collection (%s); update Zerant'
                                      % (self.path, self.last_error(err)), rc=rc, stderr=err,
                                  changed=False)
        records = []
        for line in out.splitlines():
            if not line.strip():
                continue
            try:
                record = json.loads(line)
            except ValueError:
                record = None
            if not isinstance(record, dict):
                self.module.fail_json(msg='zerant-cli printed a line that is not a JSON object: '
                                          '%s' % line[:200], rc=rc, stderr=err)
            records.append(record)
        return rc, records, err

    @staticmethod
    def last_error(err):
        """The last line zerant-cli printed on standard error: what went wrong."""
        lines = [line for line in (err or '').splitlines() if line.strip()]
        return lines[-1] if lines else ''
