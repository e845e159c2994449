#!/bin/sh
# Static checks of the Ansible collection, offline: it builds and installs with
# ansible-galaxy (with the licence and the project's web addresses in its
# metadata), ansible-doc renders both modules and their documented options
# match their argument_spec, the module documentation validator passes, the
# changelog has the shape the changelog tools read, the examples pass
# ansible-playbook --syntax-check, and ansible-test sanity runs every test
# that needs nothing downloaded.
#
# usage: static-test.sh COLLECTION_DIR WORKDIR HOMEPAGE_URL
set -eu
src=$1 work=$2 homepage=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work/home" "$work/tmp"
# Everything Ansible keeps goes below the work directory: nothing of the
# user's configuration is read, nothing is fetched.
export HOME="$work/home" ANSIBLE_HOME="$work/home/.ansible" ANSIBLE_LOCAL_TEMP="$work/tmp"
export ANSIBLE_REMOTE_TEMP="$work/tmp" ANSIBLE_COLLECTIONS_PATH="$work/collections"
export ANSIBLE_CONFIG="$work/ansible.cfg" ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
: >"$ANSIBLE_CONFIG"

ansible-galaxy collection build --output-path "$work" "$src" >"$work/build.log" 2>&1 ||
    fail "collection build: $(cat "$work/build.log")"
tarball=$(ls "$work"/zerant-provision-*.tar.gz)
tar -xOzf "$tarball" LICENSE 2>/dev/null | cmp -s - "$src/../../LICENSE" ||
    fail "the built collection does not hold the project's LICENSE"
tar -xOzf "$tarball" MANIFEST.json >"$work/manifest.json" || fail "no MANIFEST.json in $tarball"
/usr/bin/python3 - "$work/manifest.json" "$homepage" <<'PY' || fail "collection metadata"
import json, re, sys
info = json.load(open(sys.argv[1]))['collection_info']
homepage = sys.argv[2].rstrip('/')
problems = []
if info.get('license') != ['MIT']:
    problems.append('license is %r, not [MIT]' % info.get('license'))
for key in ('repository', 'documentation', 'homepage', 'issues'):
    if not (info.get(key) or '').startswith(homepage):
        problems.append('%s is %r, not below %s' % (key, info.get(key), homepage))
for author in info.get('authors') or ['(none)']:
    if not re.match(r'^[^<>]+ <[^@<>]+@[^@<>]+>$', author):
        problems.append('author %r is not "Name <address>"' % author)
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY
ansible-galaxy collection install --offline -p "$work/collections" "$tarball" >"$work/install.log" 2>&1 ||
    fail "collection install: $(cat "$work/install.log")"

for m in zerant_device zerant_batch; do
    ansible-doc "zerant.provision.$m" >"$work/$m.txt" 2>"$work/$m.err" ||
        fail "ansible-doc $m: $(cat "$work/$m.err")"
    [ ! -s "$work/$m.err" ] || fail "ansible-doc $m warned: $(cat "$work/$m.err")"
    for section in OPTIONS EXAMPLES "RETURN VALUES"; do
        grep -q "^$section" "$work/$m.txt" || fail "ansible-doc $m shows no $section"
    done
    ansible-doc --json "zerant.provision.$m" >"$work/$m.json" || fail "ansible-doc --json $m"
done

# The documented options against each module's argument_spec, as
# validate-modules would check them (it needs packages from the network).
/usr/bin/python3 - "$work" "$work/collections" <<'PY' || fail "documentation and argument_spec differ"
import json, sys
work, collections = sys.argv[1], sys.argv[2]
sys.path.insert(0, collections)
import ansible.module_utils.basic as basic

class Captured(Exception):
    pass

def capture(**kwargs):
    raise Captured(kwargs)

basic.AnsibleModule = lambda **kwargs: capture(**kwargs)
problems = []
for name in ('zerant_device', 'zerant_batch'):
    doc = json.load(open('%s/%s.json' % (work, name)))['zerant.provision.' + name]
    options = doc['doc']['options']
    module = __import__('ansible_collections.zerant.provision.plugins.modules.' + name,
                        fromlist=['main'])
    module.AnsibleModule = basic.AnsibleModule
    try:
        module.main()
        problems.append('%s: main() did not make an AnsibleModule' % name)
        continue
    except Captured as e:
        kwargs = e.args[0]
    if not kwargs.get('supports_check_mode'):
        problems.append('%s: no check mode' % name)
    argspec = kwargs['argument_spec']
    if set(argspec) != set(options):
        problems.append('%s: options %s documented, %s in argument_spec'
                        % (name, sorted(options), sorted(argspec)))
    for key in set(argspec) & set(options):
        s, d = argspec[key], options[key]
        for field, default in (('type', 'str'), ('required', False), ('default', None),
                               ('choices', None), ('elements', None)):
            if s.get(field, default) != d.get(field, default):
                problems.append('%s %s: %s is %r in argument_spec, %r documented'
                                % (name, key, field, s.get(field, default), d.get(field, default)))
    secrets = {'zerant_device': 'ssid', 'zerant_batch': 'content'}
    if not argspec[secrets[name]].get('no_log'):
        problems.append('%s %s is not no_log' % (name, secrets[name]))
    attributes = doc['doc'].get('attributes') or {}
    for attribute in ('check_mode', 'diff_mode', 'platform', 'action_group'):
        if attribute not in attributes:
            problems.append('%s: no %s attribute' % (name, attribute))
    group = attributes.get('action_group', {}).get('membership')
    if group != ['zerant.provision.zerant']:
        problems.append('%s: action_group membership %r' % (name, group))
    # A return value that holds keys documents each of them.
    for key, value in (doc.get('return') or {}).items():
        holds_keys = value.get('type') == 'dict' or (value.get('type') == 'list'
                                                     and value.get('elements') == 'dict')
        if holds_keys and not value.get('contains'):
            problems.append('%s: return value %s has no contains' % (name, key))
    for section in ('examples', 'return'):
        if not doc.get(section):
            problems.append('%s: no %s' % (name, section))
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY

# meta/runtime.yml: every module is in the action group zerant, which
# module_defaults names as group/zerant.provision.zerant.
/usr/bin/python3 - "$src" <<'PY' || fail "meta/runtime.yml"
import os, sys, yaml
src = sys.argv[1]
runtime = yaml.safe_load(open(os.path.join(src, 'meta', 'runtime.yml')))
modules = sorted(f[:-3] for f in os.listdir(os.path.join(src, 'plugins', 'modules'))
                 if f.endswith('.py'))
group = sorted((runtime.get('action_groups') or {}).get('zerant') or [])
if group != modules:
    print('action group zerant holds %s, the modules are %s' % (group, modules))
    sys.exit(1)
PY

# changelogs/changelog.yaml, written by hand in the format of the collection
# changelog tools: a release for the version in galaxy.yml, its date, known
# sections of changes and the modules it brought, each one that exists.
/usr/bin/python3 - "$src" <<'PY' || fail "changelogs/changelog.yaml"
import datetime, os, sys, yaml
src = sys.argv[1]
version = yaml.safe_load(open(os.path.join(src, 'galaxy.yml')))['version']
log = yaml.safe_load(open(os.path.join(src, 'changelogs', 'changelog.yaml')))
sections = {'release_summary', 'breaking_changes', 'major_changes', 'minor_changes',
            'deprecated_features', 'removed_features', 'security_fixes', 'bugfixes',
            'known_issues', 'trivial'}
problems = []
if set(log) - {'ancestor', 'releases'} or 'ancestor' not in log:
    problems.append('top level keys %s, not ancestor and releases' % sorted(log))
releases = log.get('releases') or {}
if version not in releases:
    problems.append('no release %s (the version in galaxy.yml)' % version)
modules = set(f[:-3] for f in os.listdir(os.path.join(src, 'plugins', 'modules')))
for name, release in releases.items():
    if set(release) - {'changes', 'modules', 'plugins', 'objects', 'fragments', 'release_date'}:
        problems.append('%s: unknown keys %s' % (name, sorted(release)))
    try:
        datetime.date.fromisoformat(str(release.get('release_date')))
    except ValueError:
        problems.append('%s: release_date %r is no date' % (name, release.get('release_date')))
    for section, entries in (release.get('changes') or {}).items():
        if section not in sections:
            problems.append('%s: unknown section %s' % (name, section))
        elif section == 'release_summary':
            if not isinstance(entries, str):
                problems.append('%s: release_summary is not a text' % name)
        elif not (isinstance(entries, list) and all(isinstance(e, str) for e in entries)):
            problems.append('%s: %s is not a list of texts' % (name, section))
    for module in release.get('modules') or []:
        if set(module) != {'name', 'description', 'namespace'} or module['name'] not in modules:
            problems.append('%s: module entry %r' % (name, module))
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY

# The examples, with the collection installed as a user would have it.
examples="$src/examples"
ansible-playbook --syntax-check -i "$examples/inventory.yml" "$examples/provision-sites.yml" \
    >"$work/syntax.log" 2>&1 || fail "syntax check: $(cat "$work/syntax.log")"

# ansible-test wants the collection below ansible_collections/NAMESPACE/NAME.
# Tests that set up a virtual environment with pip are left out: they would
# download it.
tree="$work/sanity/ansible_collections/zerant/provision"
mkdir -p "$tree"
cp -RL "$src/." "$tree/"

# The module documentation validator of ansible-test, run directly: through
# ansible-test it would set up a virtual environment with pip. Its Python
# needs come from Debian (python3-voluptuous). What it reports fails the
# test, except what the collection's ignore file for this ansible-core
# accepts (the GPLv3 header it asks of every module: the collection is MIT
# licensed).
validator=$(/usr/bin/python3 -c 'import ansible_test, os; print(os.path.join(os.path.dirname(ansible_test.__file__), "_util/controller/sanity/validate-modules/validate.py"))')
(cd "$tree" && ANSIBLE_COLLECTIONS_PATH="$work/sanity" /usr/bin/python3 "$validator" \
    --format plain --arg-spec --collection ansible_collections/zerant/provision \
    --collection-version "$(sed -n 's/^version: *//p' galaxy.yml)" plugins/modules \
    >"$work/validate-modules.log" 2>&1) || [ $? -eq 3 ] ||
    fail "validate-modules did not run: $(cat "$work/validate-modules.log")"
core=$(/usr/bin/python3 -c 'import ansible.release as r; print(".".join(r.__version__.split(".")[:2]))')
sed -n 's/^\([^ ]*\) validate-modules:\([^ ]*\).*/\1:0:0: E\2 /p' \
    "$tree/tests/sanity/ignore-$core.txt" 2>/dev/null >"$work/validate-modules.accepted" || true
if grep -v -F -f "$work/validate-modules.accepted" "$work/validate-modules.log" | grep -q .; then
    fail "validate-modules: $(grep -v -F -f "$work/validate-modules.accepted" "$work/validate-modules.log")"
fi
python=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
(cd "$tree" && git init -q . && git add -A &&
    ansible-test sanity --python "$python" \
        --skip-test ansible-doc --skip-test validate-modules --skip-test pep8 \
        --skip-test pylint --skip-test yamllint --skip-test import \
        --skip-test action-plugin-docs --skip-test changelog \
        --skip-test runtime-metadata) >"$work/sanity.log" 2>&1 ||
    fail "ansible-test sanity: $(cat "$work/sanity.log")"
grep -q 'Running sanity test "compile"' "$work/sanity.log" || fail "ansible-test ran no compile test: $(cat "$work/sanity.log")"
echo "ok"
