#!/usr/bin/env bash
# Every subcommand and long option that morvane-cli's --help shows must be
# in the bash completion's tables and in the manual page, so that neither
# falls behind when the command line grows.
# Usage: options_documented_test.sh MORVANE_CLI COMPLETION_FILE MANUAL_PAGE
set -uo pipefail

cli=$1
completion_file=$2
manual_page=$3

# The completion's tables only; the completion function is not run here.
complete() { :; }
# shellcheck source=/dev/null
source "$completion_file"

manual=$(MANWIDTH=1000 man -l "$manual_page" 2>/dev/null | col -b)
[[ -n $manual ]] || { echo "cannot render $manual_page" >&2; exit 1; }

# The entries of one section of CLI11's help ("Options:", "Subcommands:").
help_entries() {
  awk -v section="$1" '
    /^[^ ]/ { inside = ($0 == section) ; next }
    inside && /^  [^ ]/ { print $1 }'
}

checked=0
failed=0
expect() {
  checked=$((checked + 1))
  if ! eval "$1"; then
    echo "FAIL: $2"
    failed=$((failed + 1))
  fi
}
in_manual() { grep -qE -- "(^|[^[:alnum:]-])$1([^[:alnum:]-]|$)" <<<"$manual"; }

subcommands=$("$cli" --help | help_entries "Subcommands:")
[[ -n $subcommands ]] || { echo "no subcommands in $cli --help" >&2; exit 1; }
for subcommand in $subcommands; do
  expect '[[ -n ${_morvane_cli_options[$subcommand]+set} ]]' \
    "the completion has no subcommand $subcommand"
  expect 'in_manual "$subcommand"' "the manual page has no subcommand $subcommand"
  options=$("$cli" "$subcommand" --help | help_entries "Options:" | tr ',' '\n' | grep -- '^--')
  for option in $options; do
    expect '[[ " ${_morvane_cli_options[$subcommand]-} " == *" $option "* ]]' \
      "the completion of $subcommand has no $option"
    expect 'in_manual "$option"' "the manual page has no $option ($subcommand)"
  done
done
echo "$((checked - failed)) passed, $failed failed"
((failed == 0))
