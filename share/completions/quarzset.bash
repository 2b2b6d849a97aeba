# bash completion for quarzset: the commands, their options, and file names
# where an image or an output file is expected.

# COMPREPLY set to the file names that begin with $1, one candidate a name
# (blanks and all), handed to readline as file names: quoted where they need
# it, a folder ending in a slash.
_quarzset_files()
{
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_quarzset()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local command=${COMP_WORDS[1]}
    COMPREPLY=()

    # An option's value: a file for --output, nothing to offer for the numbers.
    case $prev in
        --output)
            _quarzset_files "$cur"
            return
            ;;
        --crystal|--at|--measured|--block|--resolution|--timebase)
            return
            ;;
    esac

    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "inspect patch --help -h --version" -- "$cur")
        return
    fi

    local options
    case $command in
        inspect) options="--json --exact --help" ;;
        patch) options="--crystal --at --measured --block --resolution --timebase --dry-run --output --replace --backup --force --json --exact --help" ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    else
        # The image.
        _quarzset_files "$cur"
    fi
}
complete -F _quarzset quarzset
