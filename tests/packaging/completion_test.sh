#!/usr/bin/env bash
# Drives the bash completion of ntbctl as bash does: bash-completion's
# helpers loaded, COMP_WORDS/COMP_CWORD set, the completion function called,
# COMPREPLY compared with what ntbctl itself offers.
#   completion_test.sh COMPLETION_FILE NTBCTL_FOLDER
set -uo pipefail
completion=$1
export PATH="$2:$PATH"
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "bash-completion is not installed ($helpers); scripts/setup installs it"; exit 1; }
# shellcheck disable=SC1090
source "$helpers"
# shellcheck disable=SC1090
source "$completion"

failures=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# complete WORD... : COMPREPLY for the command line "WORD..." with the cursor
# at the end of the last word, one candidate a line, sorted.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _ntbctl ntbctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect NAME EXPECTED ACTUAL
expect() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    echo "  expected: $(echo "$2" | tr '\n' ' ')"
    echo "  got:      $(echo "$3" | tr '\n' ' ')"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}

# expect_has NAME CANDIDATE... -- ACTUAL : each candidate is offered.
expect_has() {
  local name=$1 actual=${*: -1} missing=""
  shift
  while [ "$1" != -- ]; do
    grep -qxF -- "$1" <<<"$actual" || missing+=" $1"
    shift
  done
  if [ -n "$missing" ]; then
    echo "FAIL: $name: not offered:$missing"
    echo "  got: $(echo "$actual" | tr '\n' ' ')"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

models=$(ntbctl models --json | sed -n 's/^ *"model": *"\([^"]*\)".*/\1/p' | sort)
[ -n "$models" ] || { echo "FAIL: ntbctl models --json lists no models"; exit 1; }

# Subcommands after "ntbctl ": exactly those of ntbctl's help, plus the options.
subs=$(ntbctl --help | awk '/^Subcommands:/ {on = 1; next} on && /^[^ ]/ {on = 0} on && NF {print $1}' | sort)
expect_has "the subcommands after 'ntbctl '" $subs -- "$(complete_line ntbctl '')"
expect_has "the link commands after 'ntbctl '" download probe reset pull ports check -- "$(complete_line ntbctl '')"
expect "no option before a '-' is typed after 'ntbctl '" "" "$(complete_line ntbctl '' | grep -- '^-')"
expect "the subcommands starting 'd' after 'ntbctl d'" "$(printf '%s\n' dcf diff download)" "$(complete_line ntbctl d)"
expect "the subcommand after a global option 'ntbctl -v mo'" "models" "$(complete_line ntbctl -v mo)"

# Options of one subcommand.
expect_has "download's options after 'ntbctl download --'" \
  --port --config --out-dir --strict --no-verify --dcf --json --timeout --help -- "$(complete_line ntbctl download --)"
expect_has "the options for several stations after 'ntbctl download --'" --plan --log -- \
  "$(complete_line ntbctl download --)"
expect "the run log on check after 'ntbctl check --l'" "--log" "$(complete_line ntbctl check --l)"
expect "the run log on reset after 'ntbctl reset --l'" "--log" "$(complete_line ntbctl reset --l)"
expect "no option of another command after 'ntbctl download --s'" "--strict" "$(complete_line ntbctl download --s)"
expect "init's options starting '--s'" "--slots" "$(complete_line ntbctl init --s)"
expect "a global option before the subcommand 'ntbctl --ver'" "$(printf '%s\n' --verbose --version)" \
  "$(complete_line ntbctl --ver)"

# Models after --modules, also after the models already typed.
expect "the models starting 4012 after '--modules 4012'" "$(grep '^4012' <<<"$models")" \
  "$(complete_line ntbctl init --slots 2 --modules 4012)"
expect_has "the models starting 4012 are there to offer" 4012H8 -- "$(grep '^4012' <<<"$models")"
expect "the second model after '--modules 4012H8,431'" "$(grep '^431' <<<"$models" | sed 's/^/4012H8,/')" \
  "$(complete_line ntbctl init --slots 2 --modules 4012H8,431)"
expect "every model and none after '--modules '" "$(printf '%s\nnone\n' "$models" | sort)" \
  "$(complete_line ntbctl init --modules '')"

# Models after "models".
expect "the models starting 431 after 'ntbctl models 431'" "$(grep '^431' <<<"$models")" \
  "$(complete_line ntbctl models 431)"
expect_has "the models starting 431 are there to offer" 43105RC -- "$(grep '^431' <<<"$models")"

# Values an option's help lists.
expect "the slot counts after '--slots '" "$(printf '%s\n' 1 2 4)" "$(complete_line ntbctl init --slots '')"
expect "the bit rates starting 1 after '--baud-rate 1'" "$(printf '%s\n' 10 1000 125)" \
  "$(complete_line ntbctl init --baud-rate 1)"

# Commands after "help".
expect "the commands starting 'do' after 'ntbctl help do'" "download" "$(complete_line ntbctl help do)"

# Ports after --port: the serial ports that exist, nothing else.
mkdir -p "$tmp/dev/serial/by-id"
touch "$tmp/dev/ttyUSB0" "$tmp/dev/ttyUSB1" "$tmp/dev/ttyACM0" "$tmp/dev/ttyS0" "$tmp/dev/tty1" "$tmp/dev/null" \
  "$tmp/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"
_ntbctl_dev=$tmp/dev
expect "the serial ports after '--port '" \
  "$(printf '%s\n' "$tmp/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0" "$tmp/dev/ttyACM0" \
    "$tmp/dev/ttyS0" "$tmp/dev/ttyUSB0" "$tmp/dev/ttyUSB1" | sort)" \
  "$(complete_line ntbctl download --port '')"
expect "the USB ports after '--port .../ttyU'" "$(printf '%s\n' "$tmp/dev/ttyUSB0" "$tmp/dev/ttyUSB1")" \
  "$(complete_line ntbctl probe --port "$tmp/dev/ttyU")"
expect "the bare names of /dev after '--port ttyU'" "$(printf '%s\n' ttyUSB0 ttyUSB1)" \
  "$(complete_line ntbctl check --port ttyU)"
expect "the serial ports again after a second '--port '" \
  "$(printf '%s\n' "$tmp/dev/ttyUSB0" "$tmp/dev/ttyUSB1")" \
  "$(complete_line ntbctl download --port "$tmp/dev/ttyUSB0" --port "$tmp/dev/ttyU")"
rm -rf "$tmp/dev"/*
expect "no port after '--port ' when there is none" "" "$(complete_line ntbctl probe --port '')"

# Files after --plan and --log, also after the ports and the other options.
mkdir -p "$tmp/line/plans"
touch "$tmp/line/line.json" "$tmp/line/line.jsonl" "$tmp/line/other.txt"
(
  cd "$tmp/line" || exit 1
  expect "the files starting 'line' after '--plan line'" "$(printf '%s\n' line.json line.jsonl)" \
    "$(complete_line ntbctl download --plan line)"
  expect "the files starting 'line.jsonl' after '--log line.jsonl'" "line.jsonl" \
    "$(complete_line ntbctl download --port /dev/ttyUSB0 --port /dev/ttyUSB1 --config line.json --log line.jsonl)"
  [ "$failures" -eq 0 ]
) || failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
