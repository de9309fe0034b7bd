#!/usr/bin/env bash
# The manual page and the bash completion are written from the option table
# that morvane-cli's parser is built from.  This holds what they say against
# what the built tool shows in --help and accepts, so that a slip in any of
# the writers, or in how the parser reads the table, shows.
# Usage: options_documented_test.sh MORVANE_CLI COMPLETION_FILE MANUAL_PAGE
set -uo pipefail

cli=$1
completion_file=$2
manual_page=$3

# The completion's tables only; the completion function is not run here.
complete() { :; }
# shellcheck source=/dev/null
source "$completion_file"

if ! lint=$(groff -man -ww -z "$manual_page" 2>&1) || [[ -n $lint ]]; then
  echo "FAIL: groff warns about $manual_page:"$'\n'"$lint"
  exit 1
fi
manual=$(MANWIDTH=1000 man -l "$manual_page" 2>/dev/null | col -bx)
[[ -n $manual ]] || { echo "cannot render $manual_page" >&2; exit 1; }
section() { awk -v name="$1" '/^[^ ]/ { inside = ($0 == name); next } inside' <<<"$manual"; }
synopsis=$(section SYNOPSIS)
# The tags of the OPTIONS section, one a line: "-o, --output OUT".  A tag
# shorter than the indent has its text on its line, one blank after it when
# that text starts with "(check only)".
manual_tags=$(section OPTIONS |
  sed -n 's/^       \([-A-Z][^ ]*\( [^ (][^ ]*\)*\)\( \{2,\}.*\| (.*\)\?$/\1/p' | sort)

# The entries of one section of CLI11's help ("Options:", "Subcommands:"):
# the names, then the value when there is one, which one blank separates
# from them where the help text stands further off.
help_entries() {
  awk -v section="$1" '
    /^[^ ]/ { inside = ($0 == section); next }
    inside && match($0, /^  [^ ]+( [^ ]+)?(   *|$)/) {
      entry = substr($0, 3, RLENGTH - 2); sub(/ +$/, "", entry); print entry
    }'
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
# Whether the text names every word after it.
names_all() {
  local text=$1 word
  shift
  for word; do [[ $text == *"$word"* ]] || return 1; done
}
words() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort | paste -sd ' '; }

# One scope's options as --help shows them against the completion's list of
# them, the value the completion gives each, and the tags the manual needs.
# The shown names, the completion's words and the manual's tags accumulate.
expected_tags=""
check_options() {
  local scope=$1 listed=$2 entry names value name shown=""
  while IFS= read -r entry; do
    names=${entry%% *}
    value=""
    [[ $entry == *" "* ]] && value=${entry#* }
    shown+=" ${names//,/ }"
    if [[ $value == "[="*"]" ]]; then
      value=${value#[=}
      value=${value%]}
      shown+=" ${names##*,}=${value//|/ ${names##*,}=}"
      expect '[[ ${_morvane_cli_joined_values[${names##*,}]-} == "${value//|/ }" ]]' \
        "the completion joins '${_morvane_cli_joined_values[${names##*,}]-}' to ${names##*,}, --help shows $value"
      expected_tags+="${names//,/, }[=$value]"$'\n'
      continue
    fi
    for name in ${names//,/ }; do
      if [[ -z $value ]]; then
        expect '[[ -z ${_morvane_cli_values[$name]+set} ]]' "the completion takes a value after the flag $name"
      elif [[ $value == *"|"* ]]; then
        expect '[[ ${_morvane_cli_values[$name]-} == "${value//|/ }" ]]' \
          "the completion offers '${_morvane_cli_values[$name]-}' after $name, --help shows $value"
      else
        expect '[[ ${_morvane_cli_values[$name]-} == @* ]]' "the completion has no value for $name $value"
      fi
    done
    expected_tags+="${names//,/, }${value:+ $value}"$'\n'
  done < <(help_entries "Options:" <<<"$3")
  expect '[[ $(words "$shown") == $(words "$listed") ]]' \
    "the completion offers '$(words "$listed")' for $scope, --help shows '$(words "$shown")'"
}

program_help=$("$cli" --help)
check_options "the program" "$_morvane_cli_program_options" "$program_help"
# The program's own options each end the run: the synopsis has them as
# alternatives, by their long names.
alternatives=$(help_entries "Options:" <<<"$program_help" | cut -d' ' -f1 | sed 's/.*,//' |
  paste -sd '|' | sed 's/|/ | /g')
expect 'grep -qxF -- "       morvane-cli $alternatives" <<<"$synopsis"' \
  "the manual's synopsis has no line 'morvane-cli $alternatives'"

subcommands=$(help_entries "Subcommands:" <<<"$program_help" | sort | paste -sd ' ')
[[ -n $subcommands ]] || { echo "no subcommands in $cli --help" >&2; exit 1; }
expect '[[ $subcommands == $(words "${!_morvane_cli_options[*]}") ]]' \
  "the completion has the subcommands '$(words "${!_morvane_cli_options[*]}")', --help '$subcommands'"
for subcommand in $subcommands; do
  help=$("$cli" "$subcommand" --help)
  check_options "$subcommand" "${_morvane_cli_options[$subcommand]-}" "$help"

  operands=$(help_entries "Positionals:" <<<"$help")
  [[ -n $operands ]] && expected_tags+="$operands"$'\n'
  has_files=$([[ -n $operands ]] && echo yes || echo no)
  expect '[[ $has_files == $([[ " $_morvane_cli_file_operands " == *" $subcommand "* ]] && echo yes || echo no) ]]' \
    "the completion and --help disagree on whether $subcommand takes files"

  # The synopsis names each option by its first name, the help flag aside.
  line=$(awk -v start="morvane-cli $subcommand" '
      index($0, start) { inside = 1 } inside && /^$/ { exit } inside' <<<"$synopsis" | paste -sd ' ')
  expect '[[ -n $line ]]' "the manual's synopsis has no line for $subcommand"
  firsts=$(help_entries "Options:" <<<"$help" | cut -d' ' -f1 | cut -d, -f1 | grep -vx -- -h)
  in_synopsis=$(grep -oE -- '(\[|\| )-[-a-z]+' <<<"$line" | grep -oE -- '-[-a-z]+')
  expect '[[ $(words "$in_synopsis") == $(words "$firsts") ]]' \
    "the manual's synopsis of $subcommand names '$(words "$in_synopsis")', --help '$(words "$firsts")'"

  # Each choice that --help shows is taken (not refused as a usage error:
  # train finds nothing to train on in an empty input), and the parser
  # names no other when it refuses one.
  while IFS= read -r entry; do
    name=${entry%% *}
    name=${name##*,}
    choices=${entry#* }
    for choice in ${choices//|/ }; do
      expect '"$cli" "$subcommand" "$name" "$choice" </dev/null >/dev/null 2>&1; (($? != 2))' \
        "$subcommand refuses $name $choice, which --help shows"
    done
    refusal=$("$cli" "$subcommand" "$name" none-of-these </dev/null 2>&1 >/dev/null | head -1)
    expect '[[ $refusal == "morvane-cli: $name: "*"none-of-these"* ]] && names_all "$refusal" ${choices//|/ }' \
      "$subcommand $name takes other choices than --help shows ($choices): $refusal"
  done < <(help_entries "Options:" <<<"$help" | grep -- ' [^[ ]*|')
done

expected_tags=$(sort -u <<<"$expected_tags" | grep -v '^$')
expect '[[ $manual_tags == "$expected_tags" ]]' \
  "the manual's OPTIONS have the tags"$'\n'"$manual_tags"$'\n'"and --help the options"$'\n'"$expected_tags"
echo "$((checked - failed)) passed, $failed failed"
((failed == 0))
