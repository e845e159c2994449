#!/bin/sh
# Static checks of the Ansible collection, offline: it builds and installs with
# ansible-galaxy, ansible-doc renders both modules and their documented options
# match their argument_spec, the examples pass ansible-playbook
# --syntax-check, and ansible-test sanity runs every test that needs nothing
# downloaded.
#
# usage: static-test.sh COLLECTION_DIR WORKDIR
set -eu
src=$1 work=$2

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
    if name == 'zerant_device' and not argspec['ssid'].get('no_log'):
        problems.append('zerant_device ssid is not no_log')
    for section in ('examples', 'return'):
        if not doc.get(section):
            problems.append('%s: no %s' % (name, section))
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
cp -R "$src/." "$tree/"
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
