# Types LINE and Tab into an interactive zsh that has the completions of
# COMPLETIONS_DIR, and prints the line as completion left it.
#   zsh -f complete_in_zsh.zsh COMPLETIONS_DIR LINE
zmodload zsh/zpty
local result=$(mktemp)
zpty z zsh -f -i
zpty -w z "fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z "dump() { print -r -- \"\$BUFFER\" > ${(q)result}; exit }; zle -N dump; bindkey '^X' dump; bindkey '^I' complete-word"
zpty -n -w z "$2"$'\t\x18'
local waited=0
while [[ ! -s $result ]] && (( waited++ < 100 )); do
  zpty -r -t z _ '*' 2>/dev/null
  sleep 0.05
done
cat $result
rm -f $result
zpty -d z
