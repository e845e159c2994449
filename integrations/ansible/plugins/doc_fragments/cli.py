# -*- coding: utf-8 -*-
# Options that every module of this collection passes on to zerant-cli.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
attributes:
  action_group:
    description: Takes defaults from C(module_defaults) for the group C(group/zerant.provision.zerant).
    support: full
    membership:
      - zerant.provision.zerant
  platform:
    description: Runs on the site host, which needs C(zerant-cli) and Python 3.
    support: full
    platforms: posix
options:
  port:
    description:
      - UDP port of the multicast requests (1 to 65535), instead of the
        C(UDP_PORT) setting of the user the task runs as.
    type: int
  interface:
    description:
      - Network interface to send the requests on. Needs a C(zerant-cli) that
        lists C(--interface) in its C(--help); with an older one the task fails
        rather than send on another network.
    type: str
  on_other_ip:
    description:
      - What to do when, after SET IP, the device reports another address than
        the one asked for (the question "Device has a different IP assigned").
      - C(fail) answers No (C(--no)); the exchange ends there and no SSID is
        sent. M(zerant.provision.zerant_device) fails, a
        M(zerant.provision.zerant_batch) row ends C(declined).
      - C(continue) answers Yes (C(--yes)); the SSID goes to the address the
        device reports, which M(zerant.provision.zerant_device) returns as
        C(ip), with a warning.
    type: str
    choices: [fail, continue]
    default: fail
  cli:
    description:
      - The C(zerant-cli) to run, a path or a name looked up on C(PATH).
    type: str
    default: zerant-cli
'''
