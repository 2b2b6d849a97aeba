# Types each LINE and Tab into one interactive zsh that has the completions
# of COMPLETIONS_DIR, and prints each line as completion left it, one a line.
#   zsh -f complete_in_zsh.zsh COMPLETIONS_DIR LINE...
zmodload zsh/zpty
local result=$(mktemp)
local completions=$1
shift
zpty z zsh -f -i
zpty -w z "fpath=(${(q)completions} \$fpath); autoload -U compinit; compinit -u -D"
# Ctrl-T (a key that starts no other binding) writes the line as it stands
# and empties it for the next.
zpty -w z "written() { print -r -- \"\$BUFFER\" >> ${(q)result}; BUFFER=; }; zle -N written; bindkey '^T' written; bindkey '^I' complete-word"
local line
for line in "$@"; do
  zpty -n -w z "$line"$'\t\x14'
done
local waited=0
while (( $(wc -l < $result) < $# )) && (( waited++ < 400 )); do
  zpty -r -t z _ '*' 2>/dev/null
  sleep 0.05
done
cat $result
rm -f $result
zpty -d z
