#!/bin/sh
# Runs a command on a private session bus with a throw-away Secret Service
# (gnome-keyring): a login keyring made and unlocked with a test password,
# or, with --no-keyring, a Secret Service that has no keyring at all (so no
# default collection). The keyring lives in a temporary folder removed
# afterwards; the command keeps its own environment otherwise.
#
#   with-test-keyring.sh [--no-keyring] command [arguments...]
set -eu

mode=unlocked
if [ "${1-}" = "--no-keyring" ]; then
  mode=none
  shift
fi
for tool in dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "with-test-keyring: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -m 700 "$work/data" "$work/runtime"

# The password goes to the daemon on standard input with printf %s: echo
# would add a line feed, which would become part of the password.
VESK_TEST_KEYRING_MODE=$mode VESK_TEST_KEYRING_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime \
  dbus-run-session -- sh -c '
    if [ "$VESK_TEST_KEYRING_MODE" = unlocked ]; then
      printf %s "vesk-test-keyring" |
        XDG_DATA_HOME="$VESK_TEST_KEYRING_HOME" gnome-keyring-daemon --unlock --components=secrets >/dev/null
    else
      XDG_DATA_HOME="$VESK_TEST_KEYRING_HOME" gnome-keyring-daemon --start --components=secrets >/dev/null </dev/null
    fi
    unset VESK_TEST_KEYRING_MODE VESK_TEST_KEYRING_HOME
    exec "$@"' with-test-keyring "$@"
