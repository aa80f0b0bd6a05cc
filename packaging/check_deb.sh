#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks what it holds, unpacks it into a temporary root and runs
# each program's --version from there, then installs and removes it in a separate dpkg database and root and
# checks that nothing is left behind.
# Usage: check_deb.sh <build folder> <program>...
set -euo pipefail
# dpkg looks for ldconfig and start-stop-daemon on PATH, which a root shell's PATH may lack.
export PATH=$PATH:/usr/sbin:/sbin
build=$1
shift
if ! command -v dpkg-deb >/dev/null || ! command -v cpack >/dev/null; then
  echo "dpkg-deb or cpack is missing: the package is not checked"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[[ $(dpkg-deb -f "$deb" Package) == jfile-tools ]] || fail "package name $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Depends) == *libc6* ]] || fail "no dependency on libc6: $(dpkg-deb -f "$deb" Depends)"

# Every file it holds is a program, a manual page or a completion of one of the programs.
expected=()
for tool in "$@"; do
  expected+=("./usr/bin/$tool" "./usr/share/man/man1/$tool.1.gz" "./usr/share/bash-completion/completions/$tool")
done
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | LC_ALL=C sort)
want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
[[ $files == "$want" ]] || fail "the package holds:"$'\n'"$files"$'\n'"expected:"$'\n'"$want"

# Unpacked, each program runs and prints the same line as the built one.
dpkg-deb -x "$deb" "$work/root"
for tool in "$@"; do
  got=$("$work/root/usr/bin/$tool" --version 2>&1) || fail "$tool --version exits with $?"
  [[ $got == "$("$build/bin/$tool" --version 2>&1)" ]] || fail "$tool --version from the package: $got"
  gzip -t "$work/root/usr/share/man/man1/$tool.1.gz" || fail "$tool.1.gz is not a gzip file"
done

# Installed and removed by dpkg in a root of its own: nothing of the package stays behind.
admin=$work/installed/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates"
touch "$admin/status"
dpkg_root=(dpkg --root="$work/installed" --force-not-root --force-depends --force-script-chrootless --log=/dev/null)
"${dpkg_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
[[ -x $work/installed/usr/bin/${1} ]] || fail "dpkg -i installed no /usr/bin/$1"
"${dpkg_root[@]}" --purge jfile-tools >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge"; }
left=$(cd "$work/installed" && find . -path ./var -prune -o -type f -print)
[[ -z $left ]] || fail "left after removal: $left"
exit $((failures > 0))
