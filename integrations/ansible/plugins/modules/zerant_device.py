#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: zerant_device
short_description: Give one network device an IPv4 address and an SSID
description:
  - Finds a device on the local network from its MAC address with
    C(zerant-cli get), and when the device reports another address than I(ip),
    or an I(ssid) is given, runs the set exchange with C(zerant-cli set)
    (SET IP, a lookup that reads the address back, then SET SSID).
  - Lookups are multicast and never cross a router, so the task must run on a
    machine on the devices' own network (a site host).
  - When the device already reports I(ip) and no I(ssid) is given, nothing but
    the lookup is sent and C(changed) is false.
  - A device cannot tell its SSID, so a task with an I(ssid) sends it on every
    run and reports C(changed) every time.
  - In check mode only the lookup is sent; C(changed) says whether a real run
    would send anything.
  - Every request is sent by C(zerant-cli --json), whose output the module reads.
version_added: 1.0.0
author: Zerant developers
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
      - It is kept out of the task's output and logs; it is given to
        C(zerant-cli) on its command line.
    type: str
extends_documentation_fragment:
  - zerant.provision.cli
attributes:
  check_mode:
    support: full
    description: Sends only the lookup.
notes:
  - C(changed) is true whenever a SET IP request was sent, also when the task
    then fails (the device may have taken the address).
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
      C(send-failed), C(interrupted), C(error)).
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
    COMMON_ARGS, RESULT_OK, ZerantCli, one_line)


def same_address(a, b):
    """Whether two dotted addresses name the same four bytes (10.0.0.07 is 10.0.0.7)."""
    pa, pb = a.split('.'), b.split('.')
    if len(pa) == 4 and len(pb) == 4 and all(p.isdigit() for p in pa + pb):
        return [int(p) for p in pa] == [int(p) for p in pb]
    return a == b


def record_of(module, rc, records, err, command):
    if not records:
        module.fail_json(msg='zerant-cli %s failed (exit %d): %s'
                             % (command, rc, ZerantCli.last_error(err) or 'no output'),
                         rc=rc, stderr=err, changed=False)
    return records[-1]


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

    rc, records, err = cli.run('get', [], [mac])
    found = record_of(module, rc, records, err, 'get')
    sent = ['lookup']
    result = dict(changed=False, mac=found.get('mac', mac), ip=found.get('ip', ''),
                  result=found.get('result', ''), message=found.get('message', ''), sent=sent)
    if found.get('result') != RESULT_OK:
        module.fail_json(msg=one_line(found.get('message')) or 'lookup failed (exit %d)' % rc,
                         **result)
    result['previous_ip'] = found.get('ip', '')

    if same_address(found.get('ip', ''), ip) and not ssid:
        module.exit_json(**result)
    if module.check_mode:
        result['changed'] = True
        module.exit_json(**result)

    options = cli.answer_args()
    if ssid:
        options += ['--ssid', ssid]
    rc, records, err = cli.run('set', options, [mac, ip])
    done = record_of(module, rc, records, err, 'set')
    result.update(changed=True, mac=done.get('mac', result['mac']), ip=done.get('ip', ''),
                  result=done.get('result', ''), message=done.get('message', ''))
    sent += ['SET IP', 'lookup']
    message = one_line(done.get('message'))
    if ssid and done.get('result') in (RESULT_OK, 'refused') or message.endswith('SET SSID'):
        sent.append('SET SSID')
        result['ssid_result'] = message
    if done.get('result') != RESULT_OK:
        module.fail_json(msg=message or 'zerant-cli set failed (exit %d): %s'
                         % (rc, ZerantCli.last_error(err)), **result)
    if not same_address(done.get('ip', ''), ip):
        module.warn('Device has a different IP assigned: %s (asked for %s)' % (done.get('ip'), ip))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
