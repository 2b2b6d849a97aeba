# bash completion for quarzset: the commands, their options, and file names
# where an image or an output file is expected.
_quarzset()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local command=${COMP_WORDS[1]}

    # An option's value: a file for --output, nothing to offer for the numbers.
    case $prev in
        --output)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --crystal|--at|--measured|--block|--resolution)
            COMPREPLY=()
            return
            ;;
    esac

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "inspect patch --help -h --version" -- "$cur"))
        return
    fi

    local options
    case $command in
        inspect) options="--json --exact --resolution --help" ;;
        patch) options="--crystal --at --measured --block --dry-run --json --exact --force --backup --output --resolution --help" ;;
        *) COMPREPLY=(); return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        # The image.
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _quarzset quarzset
