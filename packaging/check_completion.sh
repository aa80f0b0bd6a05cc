#!/usr/bin/env bash
# Checks the bash completion of the JFile tools: options by prefix in any letter case, database or CSV files by
# extension in any letter case, folders, and nothing else.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir Backup
touch Contacts.pdb MEMO.PDB List.csv notes.txt "My List.CSV"
# shellcheck source=/dev/null
source "$script"
failures=0

# complete <program> <word>: the sorted replies, one line each.
complete_word() {
  COMP_WORDS=("$1" "$2")
  COMP_CWORD=1
  COMPREPLY=()
  _jfiletools "$1" "$2" "$1"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# expect <program> <word> <replies>...: the replies in any order; folders of the root that the word may begin are
# added, since a word that begins with "/" may be an option or an absolute path.
expect() {
  local got want
  got=$(complete_word "$1" "$2" | paste -sd ' ')
  want=$( (printf '%s\n' "${@:3}"; if [[ $2 == /* && $2 != /*/* ]]; then compgen -d -- "$2" || true; fi) |
    { grep -v '^$' || true; } | LC_ALL=C sort | paste -sd ' ')
  set -- "$1" "$2" "$want"
  if [[ $got != "$3" ]]; then
    echo "FAIL: $1 '$2': got '$got', expected '$3'"
    failures=$((failures + 1))
  fi
}

expect ostrin ""     Backup Contacts.pdb MEMO.PDB
expect dbdump "M"    MEMO.PDB
expect ambrel ""     Backup List.csv "My List.CSV"
expect ambrel "/v"   /V3 /V4 /V5 /V6
expect tovaly "/r"   /RAW
expect karvel "/A"   /AUTO
expect dbdump "/i"   /I-
expect velmar "/+"   /+
expect ostrin "/u"   /UTF8
expect velmar "/U"   /UTF8
expect ambrel "/utf" /UTF8
expect ostrin "--v"  --version
expect dornik "/nonexistent/x"
expect dornik "$work/B" "$work/Backup"
expect dornik "$work/C" "$work/Contacts.pdb"
[[ $(complete -p dbdump) == *"_jfiletools"* ]] || { echo "FAIL: dbdump has no completion"; failures=$((failures + 1)); }
exit $((failures > 0))
