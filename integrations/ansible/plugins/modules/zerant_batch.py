#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: zerant_batch
short_description: Provision a site's list of network devices from a CSV file
description:
  - Runs C(zerant-cli batch) over a CSV list, one set exchange (SET IP,
    readback, and SET SSID when the row has one) per row, and returns every
    row's result. The list is a file on the managed host (I(path)), or given
    as I(content), which reaches C(zerant-cli) on its standard input and is
    written to no file there.
  - The list's first line is the header C(mac,ip,ssid); the C(ssid) column may
    be left out, and a row's SSID may be empty (no SSID is sent for it). See
    C(man zerant-cli) for quoting, line ends and the limits of a list.
  - The task fails when any row failed or was skipped, with a summary
    message, unless I(tolerate_failures) is true.
  - Every row with a valid MAC and address gets its set exchange on every run,
    so C(changed) is true whenever a row was sent. Use
    M(zerant.provision.zerant_device) for one device with a lookup first.
  - In check mode the list is checked row by row as the window would check it
    (C(zerant-cli batch --dry-run)) and nothing is sent; each usable row ends
    C(checked), C(changed) says whether a real run would send anything, and
    the task fails on rows a real run would skip (unless
    I(tolerate_failures) is true).
  - With C(--diff) the task shows, for each row sent (in check mode, each row
    that would be), the address it sets and whether it sends an SSID (never
    the SSID).
  - Every request is sent by C(zerant-cli --json), whose output the module reads.
version_added: 1.0.0
author: The Zerant authors (@zerant)
options:
  path:
    description:
      - The CSV list on the managed host.
      - Exactly one of I(path) and I(content) is given.
    type: path
  content:
    description:
      - The CSV list itself, for example
        C("{{ lookup('ansible.builtin.file', 'lists/site.csv') }}") for a list
        on the controller. No copy is needed, also not in check mode.
      - Kept out of the task's output and logs, as it holds the rows' SSIDs.
    type: str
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
    description: Checks the rows as a real run does and sends nothing.
  diff_mode:
    support: partial
    description:
      - Shows the address each row sets and whether it sends an SSID.
      - A list looks no device up before its set exchange, so there is no
        address before.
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

- name: Check a list on the controller without copying it (ansible-playbook --check)
  zerant.provision.zerant_batch:
    content: "{{ lookup('ansible.builtin.file', 'lists/site-berlin.csv') }}"

- name: Show the rows that did not end well
  ansible.builtin.debug:
    msg: "{{ site_batch.rows | rejectattr('result', 'eq', 'ok') | list }}"
'''

RETURN = r'''
rows:
  description:
    - One entry per row of the list, in the order zerant-cli reported them.
    - Each holds the keys C(zerant-cli --json) prints for a batch row except
      the SSID, plus C(ssid_given).
  returned: always
  type: list
  elements: dict
  contains:
    command:
      description: Always C(batch).
      type: str
      sample: batch
    line:
      description: The row's line in the list.
      type: int
      sample: 2
    mac:
      description: The row's MAC address, normalised when it was accepted, else as given.
      type: str
      sample: 00-40-96-0a-0b-0c
    requestedIp:
      description: The address the row asks for, as given.
      type: str
      sample: 10.0.0.42
    ip:
      description: The address the device reported; empty when none.
      type: str
      sample: 10.0.0.42
    result:
      description:
        - C(ok), C(checked) (check mode; the row is usable), C(invalid-input)
          (the row was skipped), C(no-answer), C(refused), C(declined),
          C(send-failed), C(interrupted) or C(error).
      type: str
      sample: ok
    message:
      description: The device's or the window's message, or empty.
      type: str
      sample: SSID was successfully set
    ssid_given:
      description: Whether the row has an SSID (the SSID itself is never returned).
      type: bool
      sample: true
  sample:
    - {line: 2, mac: 00-40-96-0a-0b-0c, ip: 10.0.0.42, result: ok,
       message: SSID was successfully set, ssid_given: true}
    - {line: 3, mac: 00-40-96-0a-0b-0d, ip: '', result: no-answer,
       message: Device does not answer for SET IP, ssid_given: false}
summary:
  description:
    - How many rows there were, and how many ended ok, were checked (check
      mode), failed or were skipped.
  returned: always
  type: dict
  sample: {rows: 2, ok: 1, checked: 0, failed: 1, skipped: 0}
  contains:
    rows:
      description: The rows of the list.
      type: int
    ok:
      description: Rows whose set exchange ended ok.
      type: int
    checked:
      description: Rows that check mode found usable.
      type: int
    failed:
      description: Rows that were sent and did not end ok.
      type: int
    skipped:
      description: Rows that were refused and not sent.
      type: int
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
    COMMON_ARGS, EXIT_OK, RESULT_CHECKED, RESULT_INVALID, RESULT_OK, ROW_OUTCOMES, ZerantCli,
    one_line)

# Row results that count as done: a set exchange that ended ok, or in check
# mode a row that would be sent.
GOOD = (RESULT_OK, RESULT_CHECKED)


def row_of(record):
    """A batch record as returned to the play: without the SSID, which is no_log."""
    row = dict((k, v) for k, v in record.items() if k != 'ssid')
    row['ssid_given'] = bool(record.get('ssid'))
    for key in ('mac', 'ip', 'result', 'message'):
        row.setdefault(key, '')
    return row


def summary_of(rows):
    counts = dict((word, sum(1 for r in rows if r['result'] == word))
                  for word in (RESULT_OK, RESULT_CHECKED, RESULT_INVALID))
    return dict(rows=len(rows), ok=counts[RESULT_OK], checked=counts[RESULT_CHECKED],
                failed=len(rows) - sum(counts.values()), skipped=counts[RESULT_INVALID])


def summary_text(summary, rows, dry_run):
    text = '%d row%s: %d ok, %s%d failed, %d skipped' % (
        summary['rows'], '' if summary['rows'] == 1 else 's', summary['ok'],
        '%d checked, ' % summary['checked'] if dry_run else '',
        summary['failed'], summary['skipped'])
    bad = ['line %s %s %s: %s' % (r.get('line', '?'), r['mac'], r['result'], one_line(r['message']))
           for r in rows if r['result'] not in GOOD]
    if dry_run:
        text += ' (check mode: nothing sent)'
    if bad:
        text += '; ' + '; '.join(bad[:10])
        if len(bad) > 10:
            text += '; and %d more' % (len(bad) - 10)
    return text


def diff_of(rows, dry_run):
    """Each row sent (or, in check mode, to be sent): the address it sets and
    whether it sends an SSID. No device is looked up first: nothing before."""
    lines = []
    for r in rows:
        if r['result'] == RESULT_INVALID:
            continue
        ip = r.get('requestedIp', '') if dry_run else (r['ip'] or r.get('requestedIp', ''))
        line = 'line %s %s: ip: %s' % (r.get('line', '?'), r['mac'], ip)
        if r['ssid_given']:
            line += ', ssid: sent (not shown)'
        if r['result'] not in GOOD:
            line += ' (%s)' % r['result']
        lines.append(line + '\n')
    return dict(before='', after=''.join(lines))


def main():
    argument_spec = dict(
        path=dict(type='path'),
        content=dict(type='str', no_log=True),
        jobs=dict(type='int'),
        tolerate_failures=dict(type='bool', default=False),
    )
    argument_spec.update(COMMON_ARGS)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True,
                           mutually_exclusive=[('path', 'content')],
                           required_one_of=[('path', 'content')])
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

    content = module.params['content']
    if content is not None:
        # Ended by a line end as a file would be (a file lookup drops it); an
        # empty list is then one empty line, which zerant-cli refuses.
        data = content if content.endswith('\n') else content + '\n'
        rc, records, err = cli.run('batch', options, ['-'], data=data)
    else:
        rc, records, err = cli.run('batch', options, [module.params['path']])
    rows = [row_of(r) for r in records]
    summary = summary_of(rows)
    # A row is sent (in check mode: would be) unless it was skipped.
    result = dict(changed=any(r['result'] != RESULT_INVALID for r in rows), rows=rows,
                  summary=summary, jobs=jobs, exit_code=rc)
    if module._diff and result['changed']:
        result['diff'] = diff_of(rows, module.check_mode)

    if rc not in ROW_OUTCOMES:
        # The list could not be read, or the run was cut short: say why.
        module.fail_json(msg='zerant-cli batch failed (exit %d): %s'
                             % (rc, ZerantCli.last_error(err) or 'no output'),
                         stderr=err, **result)
    result['msg'] = summary_text(summary, rows, module.check_mode)
    all_good = summary['ok'] + summary['checked'] == summary['rows']
    if (rc != EXIT_OK or not all_good) and not module.params['tolerate_failures']:
        module.fail_json(**result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
