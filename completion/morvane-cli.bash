# bash completion for morvane-cli                          -*- shell-script -*-
#
# The command line lives in the tables below: a new option is one word in
# _morvane_cli_options and, when it takes a value, one entry in
# _morvane_cli_values.  bash-completion sources this file inside a function,
# hence declare -g.

# The options of each subcommand.
declare -gA _morvane_cli_options=(
    [compress]="-o --output --in-place --output-dir --encoding --lossless --stats --stats=json --report --threads --help"
    [decompress]="-o --output --in-place --output-dir --encoding --stats --stats=json --report --threads --help"
    [check]="--encoding --threads --help"
    [table]="--format -o --output --help"
)

# The options that take the next word as their value, and what completes it:
# @file, @dir, @none, or the words to offer.
declare -gA _morvane_cli_values=(
    [-o]=@file
    [--output]=@file
    [--output-dir]=@dir
    [--report]=@file
    [--encoding]="utf-8 windows-1252"
    [--format]="tbl tsv json"
    [--threads]=@none
)

# Values that an option takes only when joined to it with "=".
declare -gA _morvane_cli_joined_values=(
    [--stats]=json
)

# The subcommands whose operands are files.
_morvane_cli_file_operands="compress decompress check"

_morvane_cli_complete_value() {
    local completer=$1
    case $completer in
        @file) _filedir ;;
        @dir) _filedir -d ;;
        @none) ;;
        *) mapfile -t COMPREPLY < <(compgen -W "$completer" -- "$cur") ;;
    esac
}

_morvane_cli() {
    local cur prev words cword split
    _init_completion -s || return

    # The subcommand, and whether "--" has ended the options.
    local subcommand="" word i options_ended=""
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -n $subcommand ]]; then
            [[ $word == -- ]] && options_ended=1
        elif [[ -n ${_morvane_cli_options[$word]+set} ]]; then
            subcommand=$word
        fi
    done

    if [[ -z $subcommand ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${!_morvane_cli_options[*]} --help --version" -- "$cur")
        return
    fi

    if [[ -z $options_ended ]]; then
        if [[ $split == true ]]; then
            [[ -n ${_morvane_cli_joined_values[$prev]+set} ]] &&
                mapfile -t COMPREPLY < <(compgen -W "${_morvane_cli_joined_values[$prev]}" -- "$cur")
            [[ -n ${_morvane_cli_values[$prev]+set} ]] &&
                _morvane_cli_complete_value "${_morvane_cli_values[$prev]}"
            return
        fi
        if [[ -n ${_morvane_cli_values[$prev]+set} ]]; then
            _morvane_cli_complete_value "${_morvane_cli_values[$prev]}"
            return
        fi
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${_morvane_cli_options[$subcommand]}" -- "$cur")
            return
        fi
    fi

    if [[ " $_morvane_cli_file_operands " == *" $subcommand "* ]]; then
        _filedir
    elif [[ -z $options_ended ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${_morvane_cli_options[$subcommand]}" -- "$cur")
    fi
} &&
    complete -F _morvane_cli morvane-cli

# ex: filetype=sh
