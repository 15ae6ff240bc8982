#!/usr/bin/env bash
# Configures the project afresh (no build) and checks what the configuration took in.
# Arguments: the check (without_tests, without_fonts or contact), the source folder, a scratch folder, then arguments
# that every configure gets (generator, compilers).
#   without_tests: BUILD_TESTING off, GoogleTest and Google Benchmark made unfindable: configure succeeds, nothing
#                  of tests/ is configured, and neither the tests' packages nor their fonts are looked up.
#   without_fonts: the font folders pointed at an empty folder: configure succeeds with a warning that names both
#                  font packages, and only the tests that need the fonts are left out.
#   contact:       VUCAN_UPDATE_CONTACT as configured is the program's support contact, whatever it holds.
set -euo pipefail
check=$1 source=$2 scratch=$3
shift 3
rm -rf "$scratch"
mkdir -p "$scratch"
build=$scratch/build
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

case $check in
without_tests)
  if ! cmake -S "$source" -B "$build" "$@" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
       -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$scratch/out.txt" 2>&1; then
    cat "$scratch/out.txt" >&2
    fail "the program does not configure without the tests"
    exit 1
  fi
  [ -e "$build/tests" ] && fail "tests/ was configured"
  # Each of these lookups leaves its entry in the cache.
  tests_only='GTest_DIR|GTEST_[A-Z_]*|GMOCK_[A-Z_]*|benchmark_DIR|VUCAN_DEJAVU_DIR|VUCAN_LIBERATION_DIR'
  looked_up=$(grep -E "^($tests_only)[:=]" "$build/CMakeCache.txt" || true)
  [ -n "$looked_up" ] && fail "looked up for the tests: $looked_up"
  grep -qw -- vucan-config <(cmake --build "$build" --target help) || fail "the program is not a target"
  ;;
without_fonts)
  mkdir -p "$scratch/no-fonts"
  if ! cmake -S "$source" -B "$build" "$@" -DVUCAN_DEJAVU_DIR="$scratch/no-fonts" \
       -DVUCAN_LIBERATION_DIR="$scratch/no-fonts" >"$scratch/out.txt" 2>&1; then
    cat "$scratch/out.txt" >&2
    fail "the tests do not configure without their fonts"
    exit 1
  fi
  warning=$(sed -n '/^CMake Warning/,/^$/p' "$scratch/out.txt")
  for package in fonts-dejavu-core fonts-liberation2; do
    grep -q "$package" <<<"$warning" || fail "no warning names $package"
  done
  tests=$(cd "$build" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
  # Suites not yet built show as <suite>_NOT_BUILT.
  for kept in util_tests_NOT_BUILT log_tests_NOT_BUILT update_tests_NOT_BUILT program_links_no_simulator; do
    grep -qx "$kept" <<<"$tests" || fail "$kept was left out"
  done
  for left_out in frame_tests fit_tests windows_tests panel_tests variant_tests dialog_tests updui_tests \
                  updater_tests e2e_ test_fonts_pinned _dejavu_only; do
    grep -q -- "$left_out" <<<"$tests" && fail "tests matching $left_out were kept"
  done
  [ -e "$build/tests/fonts/fonts.conf" ] && fail "a font configuration was written without the fonts"
  ;;
contact)
  # The old default, configured on purpose, stays; then an address that needs escaping in C and in a page.
  for contact in 'support@vucan.com' 'QOR "Support" <help\desk@example.com>; & co'; do
    if ! cmake -S "$source" -B "$build" "$@" -DBUILD_TESTING=OFF -DVUCAN_UPDATE_CONTACT="$contact" \
         >"$scratch/out.txt" 2>&1; then
      cat "$scratch/out.txt" >&2
      fail "does not configure with the contact $contact"
      exit 1
    fi
    cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    printf '#include "SupportContact.h"\n#include <string_view>\n%s\n' \
      "static_assert(std::string_view(kSupportContact) == R\"~($contact)~\");" >"$scratch/contact.cpp"
    "$cxx" -std=c++17 -fsyntax-only -I "$build/settings" "$scratch/contact.cpp" ||
      fail "the built-in contact is not $contact"
  done
  ;;
*)
  echo "unknown check: $check" >&2
  exit 2
  ;;
esac
[ $status -eq 0 ] && echo "$check: configured as expected"
rm -rf "$scratch"
exit $status
