#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests. Now and then Wine itself gives up before the program starts: it
# exits non-zero within a few hundredths of a second, having printed nothing. Such a start is tried once more and
# noted in the run's retry log, so a real failure still fails and a retried start is still seen.
# Use: wine-run.sh <retry log> <program> [arguments...]
set -u
log=$1
shift
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

wine "$@" >"$out" 2>"$err" </dev/null
status=$?
if [ $status -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "$(date '+%F %T') exit $status with no output, started again: $*" >>"$log"
  wine "$@" >"$out" 2>"$err" </dev/null
  status=$?
fi
cat "$out"
cat "$err" >&2
exit $status
