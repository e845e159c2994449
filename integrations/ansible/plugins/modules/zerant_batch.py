#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: zerant_batch
short_description: Provision a site's list of network devices from a CSV file
description:
  - Runs C(zerant-cli batch) over a CSV list on the managed host, one set
    exchange (SET IP, readback, and SET SSID when the row has one) per row,
    and returns every row's result.
  - The list's first line is the header C(mac,ip,ssid); the C(ssid) column may
    be left out, and a row's SSID may be empty (no SSID is sent for it). See
    C(man zerant-cli) for quoting, line ends and the limits of a list.
  - The task fails when any row failed or was skipped, with a summary
    message, unless I(tolerate_failures) is true.
  - Every row with a valid MAC and address gets its set exchange on every run,
    so C(changed) is true whenever a row was sent. Use
    M(zerant.provision.zerant_device) for one device with a lookup first.
  - In check mode the list is checked row by row as the window would check it
    (C(zerant-cli batch --dry-run)) and nothing is sent; C(changed) says
    whether a real run would send anything.
  - Every request is sent by C(zerant-cli --json), whose output the module reads.
version_added: 1.0.0
author: Zerant developers
options:
  path:
    description: The CSV list on the managed host.
    type: path
    required: true
  jobs:
    description:
      - How many rows to run at once (C(zerant-cli batch --jobs)). Passed only
        when the C(zerant-cli) in use lists C(--jobs) in its C(--help); with an
        older one the rows run one after another and the task warns.
      - Left out, C(zerant-cli)'s own default applies.
    type: int
  tolerate_failures:
    description:
      - When true, rows that failed or were skipped do not fail the task; their
        results are in C(rows) and C(summary).
    type: bool
    default: false
extends_documentation_fragment:
  - zerant.provision.cli
attributes:
  check_mode:
    support: full
    description: Checks the rows and sends nothing.
notes:
  - The rows' SSIDs are not returned; C(rows) says only whether a row had one.
seealso:
  - module: zerant.provision.zerant_device
'''

EXAMPLES = r'''
- name: Copy the site's list to the site host
  ansible.builtin.copy:
    src: "lists/{{ inventory_hostname }}.csv"
    dest: /var/tmp/zerant-devices.csv
    mode: '0600'

- name: Provision every device of the site, four at a time
  zerant.provision.zerant_batch:
    path: /var/tmp/zerant-devices.csv
    jobs: 4
    tolerate_failures: true
  register: site_batch

- name: Show the rows that did not end well
  ansible.builtin.debug:
    msg: "{{ site_batch.rows | rejectattr('result', 'eq', 'ok') | list }}"
'''

RETURN = r'''
rows:
  description:
    - One entry per row of the list, in the order zerant-cli reported them.
    - Each holds the keys C(zerant-cli --json) prints for a batch row except
      the SSID, among them C(line) (the row's line in the list), C(mac),
      C(ip) (the address the device reports; empty when none), C(result)
      (C(ok), C(invalid-input) for a skipped row, C(no-answer), C(refused),
      C(declined), C(send-failed), C(interrupted), C(error)) and C(message)
      (the device's or the window's message, or empty), plus C(ssid_given).
  returned: always
  type: list
  elements: dict
  sample:
    - {line: 2, mac: 00-40-96-0a-0b-0c, ip: 10.0.0.42, result: ok,
       message: SSID was successfully set, ssid_given: true}
    - {line: 3, mac: 00-40-96-0a-0b-0d, ip: '', result: no-answer,
       message: Device does not answer for SET IP, ssid_given: false}
summary:
  description: How many rows there were, and how many ended ok, failed or were skipped.
  returned: always
  type: dict
  sample: {rows: 2, ok: 1, failed: 1, skipped: 0}
jobs:
  description: The C(--jobs) given to zerant-cli, or null when none was.
  returned: always
  type: int
  sample: 4
exit_code:
  description: The exit code of C(zerant-cli batch) (0 all rows ok, 5 some failed or skipped).
  returned: always
  type: int
  sample: 5
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zerant.provision.plugins.module_utils.zerant_cli import (
    COMMON_ARGS, EXIT_OK, RESULT_OK, RESULT_SKIPPED, ROW_OUTCOMES, ZerantCli, one_line)


def row_of(record):
    """A batch record as returned to the play: without the SSID, which is no_log."""
    row = dict((k, v) for k, v in record.items() if k != 'ssid')
    row['ssid_given'] = bool(record.get('ssid'))
    for key in ('mac', 'ip', 'result', 'message'):
        row.setdefault(key, '')
    return row


def summary_of(rows):
    ok = sum(1 for r in rows if r['result'] == RESULT_OK)
    skipped = sum(1 for r in rows if r['result'] == RESULT_SKIPPED)
    return dict(rows=len(rows), ok=ok, failed=len(rows) - ok - skipped, skipped=skipped)


def summary_text(summary, rows, dry_run):
    text = '%d row%s: %d ok, %d failed, %d skipped' % (
        summary['rows'], '' if summary['rows'] == 1 else 's',
        summary['ok'], summary['failed'], summary['skipped'])
    bad = ['line %s %s %s: %s' % (r.get('line', '?'), r['mac'], r['result'], one_line(r['message']))
           for r in rows if r['result'] != RESULT_OK]
    if dry_run:
        text += ' (check mode: nothing sent)'
    if bad:
        text += '; ' + '; '.join(bad[:10])
        if len(bad) > 10:
            text += '; and %d more' % (len(bad) - 10)
    return text


def main():
    argument_spec = dict(
        path=dict(type='path', required=True),
        jobs=dict(type='int'),
        tolerate_failures=dict(type='bool', default=False),
    )
    argument_spec.update(COMMON_ARGS)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    cli = ZerantCli(module)

    options = cli.answer_args()
    jobs = module.params['jobs']
    if jobs is not None:
        if jobs < 1:
            module.fail_json(msg='jobs must be 1 or more, got %d' % jobs)
        if cli.supports('--jobs'):
            options += ['--jobs', str(jobs)]
        else:
            module.warn('%s has no --jobs option: the rows run one after another' % cli.path)
            jobs = None
    if module.check_mode:
        options.append('--dry-run')

    rc, records, err = cli.run('batch', options, [module.params['path']])
    rows = [row_of(r) for r in records]
    summary = summary_of(rows)
    # A row is sent (in check mode: would be) unless it was skipped.
    result = dict(changed=any(r['result'] != RESULT_SKIPPED for r in rows), rows=rows,
                  summary=summary, jobs=jobs, exit_code=rc)

    if rc not in ROW_OUTCOMES:
        # The list could not be read, or the run was cut short: say why.
        module.fail_json(msg='zerant-cli batch failed (exit %d): %s'
                             % (rc, ZerantCli.last_error(err) or 'no output'),
                         stderr=err, **result)
    result['msg'] = summary_text(summary, rows, module.check_mode)
    if (rc != EXIT_OK or summary['ok'] != summary['rows']) and not module.params['tolerate_failures']:
        module.fail_json(**result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
