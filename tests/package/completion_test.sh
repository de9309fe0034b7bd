#!/usr/bin/env bash
# Drives morvane-cli's bash completion as bash does on Tab and compares what
# it offers with a table of cases.
# Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail

completion_file=$1
framework=/usr/share/bash-completion/bash_completion
if [[ ! -r $framework ]]; then
  echo "missing $framework: install bash-completion (scripts/setup does)" >&2
  exit 1
fi
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$completion_file"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch a.txt b.txt -- -dash.txt
mkdir dir

# What Tab offers after LINE, sorted. Readline splits words at blanks and
# at "=", which stands as a word of its own.
offers() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *[\ =] ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _morvane_cli morvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

# line | what it offers
cases=(
  "morvane-cli |--help --version -h check compress decompress table train"
  "morvane-cli de|decompress"
  "morvane-cli compress |-dash.txt a.txt b.txt dir"
  "morvane-cli check a.txt |-dash.txt a.txt b.txt dir"
  "morvane-cli compress --l|--lossless"
  "morvane-cli decompress --l|"
  "morvane-cli compress --st|--stats --stats=json"
  "morvane-cli compress --stats=|json"
  "morvane-cli compress --encoding |utf-8 windows-1252"
  "morvane-cli check --encoding=w|windows-1252"
  "morvane-cli compress --output-dir |dir"
  "morvane-cli decompress -o |-dash.txt a.txt b.txt dir"
  "morvane-cli compress --report a|a.txt"
  "morvane-cli compress --threads |"
  "morvane-cli compress -- -|-dash.txt"
  "morvane-cli table |--check --format --help --output -h -o"
  "morvane-cli table --format |json tbl tsv"
  "morvane-cli table --format=t|tbl tsv"
)

failed=0
for case in "${cases[@]}"; do
  line=${case%%|*}
  expected=${case#*|}
  actual=$(offers "$line")
  if [[ $actual != "$expected" ]]; then
    echo "FAIL: after '$line' Tab offers '$actual', expected '$expected'"
    failed=$((failed + 1))
  fi
done
echo "$((${#cases[@]} - failed)) passed, $failed failed"
((failed == 0))
