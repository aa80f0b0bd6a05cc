#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what was installed, and builds list_fields against it twice,
# in clean folders that see nothing of the source tree: with CMake (find_package) and with pkg-config. Each build
# then lists the fields of examples/Contacts.pdb and exports it.
# Usage: check_installed_package.sh <build folder> <C++ compiler> [<extra link flags, e.g. sanitizers>]
set -euo pipefail
build=$(cd "$1" && pwd)
cxx=$2
link_flags=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# Every program the build made is installed; no test program, test helper or platform internal is.
for program in "$build"/bin/*; do
  name=$(basename "$program")
  case $name in *_benchmark) continue ;; esac
  [ -x "$prefix/bin/$name" ] || fail "program $name not installed"
done
unwanted=$(find "$prefix" \( -name '*test*' -o -name 'posix_*' \) -print)
[ -z "$unwanted" ] || fail "installed but not part of the interface: $unwanted"

# The consumer's sources go to a folder of their own: nothing beside them points back into the source tree.
mkdir "$work/src"
cp "$here/list_fields.cc" "$here/CMakeLists.txt" "$work/src/"

# Every installed header compiles with only the installed include folder.
includes=$prefix/include/jfiletools
(cd "$includes" && find . -name '*.h' | sort | sed 's|^\./\(.*\)$|#include "\1"|') > "$work/all_headers.cc"
"$cxx" -std=c++20 -fsyntax-only -I"$includes" "$work/all_headers.cc" || fail "installed headers do not compile"

run_on_example() {  # <program> <folder>
  mkdir "$2"
  cp "$root/examples/Contacts.pdb" "$2/"
  (cd "$2" && "$1" Contacts.pdb contacts > listing.txt) || fail "$1 failed"
  diff -u "$here/expected_listing.txt" "$2/listing.txt" || fail "$1 listed other fields"
  head -n 1 "$2/contacts.CSV" | cmp -s - <(printf '"Name","Phone","Birthday","Visits","Group","Favorite","Notes"\r\n') ||
    fail "$1 wrote no CSV field-name line"
  grep -q '^Types=STRING,STRING,DATE,INTEGER,LIST,BOOLEAN,STRING' "$2/contacts.DEF" || fail "$1 wrote no DEF types"
}

cmake -S "$work/src" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null || fail "cmake configure"
cmake --build "$work/cmake-build" >/dev/null || fail "cmake build"
run_on_example "$work/cmake-build/list_fields" "$work/run-cmake"

pc_dir=$(dirname "$(find "$prefix" -name jfiletools.pc)")
read -r -a pc_flags <<< "$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs jfiletools)"
# shellcheck disable=SC2086
"$cxx" $link_flags "$work/src/list_fields.cc" "${pc_flags[@]}" -o "$work/list_fields_pc" || fail "pkg-config build"
run_on_example "$work/list_fields_pc" "$work/run-pkg-config"
echo "installed package: programs, headers, CMake package and pkg-config file work"
