#!/usr/bin/env bash
# Renders the manual page of each program named (man/<program>.1) and fails on any warning of man or groff, or
# when the rendered page does not show the line the built program prints for --version.
# Usage: check_pages.sh <folder of the built programs> <program>...
set -uo pipefail
bin=$1
shift
if ! command -v man >/dev/null || ! command -v groff >/dev/null; then
  echo "man or groff is missing (scripts/install-deps installs them): pages not checked"
  exit 77
fi
failures=0
for tool in "$@"; do
  page=$(pwd)/$tool.1
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
  if [[ -n $warnings ]]; then
    echo "$tool.1 renders with warnings:"
    echo "$warnings"
    failures=$((failures + 1))
  fi
  text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null)
  version=$("$bin/$tool" --version | tr -d '\r' | grep -v '^$' | tail -n 1)
  if [[ -z $version || $text != *"$version"* ]]; then
    echo "$tool.1 does not show the program's banner \"$version\""
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
