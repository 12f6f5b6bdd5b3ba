# bash completion for tarvelin-cli. The commands and options are read from the program's
# own --help, so that the completion never falls behind the program.

_tarvelin_cli_help_words() {
  "$1" --help 2>/dev/null | awk '
    /^Commands:/ { commands = 1; next }
    /^[^ ]/ { commands = 0 }
    commands && /^  [a-z]/ { print $1; next }
    /^ +-/ {
      for (i = 1; i <= NF; i++) {
        word = $i; sub(/,$/, "", word)
        if (word ~ /^--?[A-Za-z]/) print word
        else if (i > 1) break
      }
    }'
}

_tarvelin_cli() {
  local cur prev words cword
  # A colon stays inside the word: sim:FILE and -U MEMORY:OP:FILE are one word each.
  _init_completion -s -n : || return
  case $prev in
    -U)
      # avrdude's MEMORY:OP:FILE[:FORMAT]: the memories, then the operations, then a file.
      case $cur in
        *:*:*)
          local head=${cur%"${cur#*:*:}"}
          COMPREPLY=($(compgen -f -P "$head" -- "${cur#"$head"}"))
          ;;
        *:*)
          local memory=${cur%%:*}
          COMPREPLY=($(compgen -W "$memory:w: $memory:r: $memory:v:" -- "$cur"))
          ;;
        *)
          COMPREPLY=($(compgen -W "flash: eeprom:" -- "$cur"))
          ;;
      esac
      compopt -o nospace 2>/dev/null
      __ltrim_colon_completions "$cur"
      return
      ;;
    --config-dir)
      _filedir -d
      return
      ;;
    --port | -p)
      if [[ $cur == sim:* ]]; then
        COMPREPLY=($(compgen -f -P sim: -- "${cur#sim:}"))
        __ltrim_colon_completions "$cur"
        return
      fi
      # The ports the program itself finds, and their stable names.
      local ports
      ports=$("$1" ports 2>/dev/null | awk '$1 ~ /^\// { print $1 }')
      COMPREPLY=($(compgen -W "$ports $(compgen -G '/dev/serial/by-id/*')" -- "$cur"))
      return
      ;;
    --format | -f)
      COMPREPLY=($(compgen -W "ihex bin srec elf" -- "$cur"))
      return
      ;;
    --baud | -b)
      COMPREPLY=($(compgen -W "9600 19200 38400 57600 115200 230400 250000 500000 1000000" -- "$cur"))
      return
      ;;
    --device | -d)
      local items=items.cfg
      [[ -r $items ]] || items=${XDG_CONFIG_HOME:-$HOME/.config}/tarvelin/items.cfg
      [[ -r $items ]] || items=/etc/tarvelin/items.cfg
      [[ -r $items ]] && COMPREPLY=($(compgen -W "$(cut -d= -f1 "$items" | tr -d '\r')" -- "$cur"))
      return
      ;;
    --address | -a | --from | --to)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_tarvelin_cli_help_words "$1" | grep '^-')" -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi
  _filedir
  COMPREPLY+=($(compgen -W "$(_tarvelin_cli_help_words "$1" | grep -v '^-')" -- "$cur"))
}

complete -F _tarvelin_cli tarvelin-cli
