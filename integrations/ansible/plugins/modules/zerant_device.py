#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: zerant_device
short_description: Give one network device an IPv4 address and an SSID
description:
  - Checks I(mac), I(ip) and I(ssid) and finds the device on the local
    network with C(zerant-cli set --dry-run), which refuses what the set
    exchange would refuse and sends only the lookup. When the device reports
    another address than I(ip), or an I(ssid) is given, it then runs the set
    exchange with C(zerant-cli set) (SET IP, a lookup that reads the address
    back, then SET SSID).
  - Lookups are multicast and never cross a router, so the task must run on a
    machine on the devices' own network (a site host).
  - When the device already reports I(ip) and no I(ssid) is given, nothing but
    the lookup is sent and C(changed) is false.
  - A device cannot tell its SSID, so a task with an I(ssid) sends it on every
    run and reports C(changed) every time.
  - In check mode only the lookup is sent, after the same checks as a real
    run; C(changed) says whether a real run would send anything, and input
    that a real run would refuse fails the task there too.
  - With C(--diff) the task shows the device's address before and after, and
    whether an SSID is sent (never the SSID).
  - Every request is sent by C(zerant-cli --json), whose output the module reads.
version_added: 1.0.0
author: The Zerant authors (@zerant)
options:
  mac:
    description:
      - The device's MAC address, as C(zerant-cli) takes it
        (C(00-40-96-0a-0b-0c), C(00:40:96:0a:0b:0c), 12 hexadecimal digits, or
        6 digits that complete C(00-40-96)).
    type: str
    required: true
  ip:
    description:
      - The IPv4 address the device is to have (dotted, at most 15 characters).
    type: str
    required: true
  ssid:
    description:
      - The SSID to set after the address. Left out or empty, no SSID is sent.
      - It is kept out of the task's output and logs, and reaches
        C(zerant-cli) on its standard input (C(--ssid-file -)), never on a
        command line that other users of the host could read.
    type: str
extends_documentation_fragment:
  - zerant.provision.cli
attributes:
  check_mode:
    support: full
    description: Checks the input as a real run does and sends only the lookup.
  diff_mode:
    support: full
    description: Shows the device's address before and after, and whether an SSID is sent.
notes:
  - C(changed) is true whenever a SET IP request was sent, also when the task
    then fails (the device may have taken the address). Input that
    C(zerant-cli) refused sends nothing and leaves C(changed) false.
seealso:
  - module: zerant.provision.zerant_batch
'''

EXAMPLES = r'''
- name: Give the door controller its address and network
  zerant.provision.zerant_device:
    mac: 00-40-96-0a-0b-0c
    ip: 10.0.0.42
    ssid: "{{ vault_office_ssid }}"

- name: Only the address; nothing is sent when the device already has it
  zerant.provision.zerant_device:
    mac: "0a0b0d"
    ip: 10.0.0.43
    on_other_ip: continue
    cli: /opt/zerant/bin/zerant-cli
  register: door
'''

RETURN = r'''
mac:
  description: The MAC address as C(zerant-cli) normalised it.
  returned: always
  type: str
  sample: 00-40-96-0a-0b-0c
ip:
  description:
    - The address the device reports at the end of the task (read back after
      SET IP, or from the lookup when nothing else was sent). Empty when the
      device did not answer.
  returned: always
  type: str
  sample: 10.0.0.42
previous_ip:
  description: The address the device reported to the first lookup.
  returned: when the device answered the lookup
  type: str
  sample: 10.0.0.7
result:
  description:
    - The result word of the last exchange run, as C(zerant-cli --json) prints
      it (C(ok), C(invalid-input), C(no-answer), C(refused), C(declined),
      C(send-failed), C(interrupted), C(error)); C(ok) when only the lookup
      was needed and it answered.
  returned: always
  type: str
  sample: ok
message:
  description: The device's or the window's message of the last exchange, or empty.
  returned: always
  type: str
  sample: SSID was successfully set
ssid_result:
  description:
    - "The device's verdict on the SSID (for example C(SSID was successfully set)
      or C(SSID update failed: Already configured)), or the time-out message."
  returned: when an SSID was sent
  type: str
  sample: SSID was successfully set
sent:
  description: The requests the task had zerant-cli send, in order.
  returned: always
  type: list
  elements: str
  sample: [lookup, SET IP, lookup, SET SSID]
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zerant.provision.plugins.module_utils.zerant_cli import (
    COMMON_ARGS, RESULT_CHECKED, RESULT_INVALID, RESULT_OK, ZerantCli, one_line)


def same_address(a, b):
    """Whether two dotted addresses name the same four bytes (10.0.0.07 is 10.0.0.7)."""
    pa, pb = a.split('.'), b.split('.')
    if len(pa) == 4 and len(pb) == 4 and all(p.isdigit() for p in pa + pb):
        return [int(p) for p in pa] == [int(p) for p in pb]
    return a == b


def record_of(module, rc, records, err, command, result):
    if not records:
        module.fail_json(msg='zerant-cli %s failed (exit %d): %s'
                             % (command, rc, ZerantCli.last_error(err) or 'no output'),
                         rc=rc, stderr=err, **result)
    return records[-1]


def diff_of(mac, before_ip, after_ip, ssid_sent):
    """The device as --diff shows it: its address, and whether an SSID goes to
    it (a device cannot tell its SSID, and the SSID itself is never shown)."""
    after = 'ip: %s\n' % after_ip
    if ssid_sent:
        after += 'ssid: sent (not shown)\n'
    return dict(before='ip: %s\n' % before_ip, after=after,
                before_header=mac, after_header=mac)


def main():
    argument_spec = dict(
        mac=dict(type='str', required=True),
        ip=dict(type='str', required=True),
        ssid=dict(type='str', no_log=True),
    )
    argument_spec.update(COMMON_ARGS)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    mac, ip, ssid = module.params['mac'], module.params['ip'], module.params['ssid'] or ''
    cli = ZerantCli(module)
    # The SSID goes on zerant-cli's standard input, followed by the one line
    # end that --ssid-file drops, so that a line end of its own is refused.
    ssid_options, ssid_data = (['--ssid-file', '-'], ssid + '\n') if ssid else ([], None)

    # zerant-cli checks the input exactly as the set exchange would and sends
    # only the lookup; refused input sends nothing at all.
    result = dict(changed=False, mac=mac, ip='', result='', message='', sent=[])
    rc, records, err = cli.run('set', ssid_options + ['--dry-run'], [mac, ip], data=ssid_data)
    found = record_of(module, rc, records, err, 'set --dry-run', result)
    result.update(mac=found.get('mac', mac), ip=found.get('ip', ''),
                  result=found.get('result', ''), message=found.get('message', ''))
    if found.get('result') == RESULT_INVALID:
        module.fail_json(msg=one_line(found.get('message')) or 'input refused (exit %d)' % rc,
                         **result)
    result['sent'].append('lookup')
    if found.get('result') != RESULT_CHECKED:
        module.fail_json(msg=one_line(found.get('message')) or 'lookup failed (exit %d)' % rc,
                         **result)
    # The lookup answered: what a lookup alone reports.
    result.update(result=RESULT_OK, message='')
    previous = result['previous_ip'] = found.get('ip', '')

    if same_address(previous, ip) and not ssid:
        if module._diff:
            result['diff'] = diff_of(result['mac'], previous, previous, False)
        module.exit_json(**result)
    if module.check_mode:
        result['changed'] = True
        if module._diff:
            result['diff'] = diff_of(result['mac'], previous, ip, bool(ssid))
        module.exit_json(**result)

    rc, records, err = cli.run('set', cli.answer_args() + ssid_options, [mac, ip], data=ssid_data)
    done = record_of(module, rc, records, err, 'set', result)
    # Refused input sends nothing; any other outcome followed a SET IP request.
    sent_set = done.get('result') != RESULT_INVALID
    result.update(changed=sent_set, mac=done.get('mac', result['mac']), ip=done.get('ip', ''),
                  result=done.get('result', ''), message=done.get('message', ''))
    message = one_line(done.get('message'))
    ssid_sent = bool(ssid) and (done.get('result') in (RESULT_OK, 'refused')
                                or message.endswith('SET SSID'))
    if sent_set:
        result['sent'] += ['SET IP', 'lookup']
    if ssid_sent:
        result['sent'].append('SET SSID')
        result['ssid_result'] = message
    if sent_set and module._diff:
        result['diff'] = diff_of(result['mac'], previous, result['ip'] or ip, ssid_sent)
    if done.get('result') != RESULT_OK:
        module.fail_json(msg=message or 'zerant-cli set failed (exit %d): %s'
                         % (rc, ZerantCli.last_error(err)), **result)
    if not same_address(done.get('ip', ''), ip):
        module.warn('Device has a different IP assigned: %s (asked for %s)' % (done.get('ip'), ip))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
