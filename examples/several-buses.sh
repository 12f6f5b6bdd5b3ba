#!/usr/bin/env bash
# Runs one tarvelin-cli per bus, all at the same time, each with its own JSON summary and
# log, and waits for them all. Every run reads the same config.cfg, items.cfg and
# prefix.cfg (the same devices on every bus); --port replaces config.cfg's Port.
#
# Usage: several-buses.sh OUTDIR PORT... -- COMMAND [FILE] [OPTIONS]
#   several-buses.sh results /dev/ttyUSB0 /dev/ttyUSB1 rfc2217://line3:2000 -- \
#     write-flash main.hex --all --yes --verify
#
# For each port, OUTDIR/<port>.json holds the JSON summary and OUTDIR/<port>.log what
# tarvelin-cli wrote to standard error (the port's name with / : ? made _). A line per
# port tells its exit code; the script exits with the highest of them.
set -uo pipefail
cli=${TARVELIN_CLI:-tarvelin-cli}
[ $# -ge 3 ] || { sed -n '2,13p' "$0" >&2; exit 2; }
out=$1
shift
ports=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  ports+=("$1")
  shift
done
[ "${1:-}" = "--" ] && [ ${#ports[@]} -gt 0 ] || { echo "several-buses.sh: no ports, or no --" >&2; exit 2; }
shift
mkdir -p "$out" || exit 2

pids=()
names=()
for port in "${ports[@]}"; do
  name=$(printf '%s' "$port" | tr '/:?' '___')
  "$cli" --port "$port" --json "$@" < /dev/null > "$out/$name.json" 2> "$out/$name.log" &
  pids+=($!)
  names+=("$name")
done

worst=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}"
  code=$?
  echo "${ports[$i]}: exit $code ($out/${names[$i]}.json, $out/${names[$i]}.log)"
  [ "$code" -gt "$worst" ] && worst=$code
done
exit "$worst"
