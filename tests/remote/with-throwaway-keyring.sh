#!/bin/sh
# Runs a command in a private D-Bus session with a new, unlocked keyring in a temporary home, so the credential
# store is tried for real without touching the user's own keyring. Without gnome-keyring the command runs as it is.
# Use: with-throwaway-keyring.sh COMMAND [ARG ...]
set -eu
command -v gnome-keyring-daemon >/dev/null || exec "$@"
home=$(mktemp -d "${TMPDIR:-/tmp}/pemu-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
HOME=$home XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime dbus-run-session -- sh -c '
  printf "throwaway" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  "$@"' sh "$@"
