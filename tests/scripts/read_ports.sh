#!/usr/bin/env bash
# The scripts' reader of "orvex-campaign ports" (read_ports, in scripts/run, sourced by
# scripts/campaign --attach) over a stand-in for the tool: the tool's lines are data. Only the four
# keys with a port 1-65535 are taken, the DD partner's options only with both DD ports; any other
# line, a failed or missing tool refuses the lot, and nothing in a line is ever run.
# Usage: read_ports.sh <source dir>
# The stand-in's lines carry $-expressions that must stay text.
# shellcheck disable=SC2016
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
mkdir "$work/bin" "$work/empty"
printf '#!/bin/sh\nprintf "%%s" "$PORTS_OUTPUT"\n[ "$PORTS_STATUS" = 0 ] || echo "cannot be read" >&2\nexit "$PORTS_STATUS"\n' \
  >"$work/bin/orvex-campaign"
chmod +x "$work/bin/orvex-campaign"
# shellcheck source=../../scripts/run
source "$source_dir/scripts/run"

# case | the tool's output | its status | read_ports' status | "rls_port|agent_port|dd_ports" after it
cases=(
  "all four|RLS_PORT=4000\nAGENT_PORT=35828\nDD_RECEIVE_PORT=11001\nDD_SEND_PORT=11002\n|0|0|4000|35828|-s 11001 -l 11002"
  "no DD connection|RLS_PORT=4000\nAGENT_PORT=35828\n|0|0|4000|35828|"
  "one DD port only|DD_RECEIVE_PORT=11001\n|0|0|||"
  "nothing|\n|0|0|||"
  "the highest port|AGENT_PORT=65535\n|0|0||65535|"
  "a port too high|AGENT_PORT=65536\n|0|2|||"
  "port 0|RLS_PORT=0\n|0|2|||"
  "a leading zero|RLS_PORT=04000\n|0|2|||"
  "a space|RLS_PORT= 4000\n|0|2|||"
  "no value|RLS_PORT=\n|0|2|||"
  "no equals sign|RLS_PORT 4000\n|0|2|||"
  "an unknown key|PATH=4000\n|0|2|||"
  "a command in a value|AGENT_PORT=\$(touch $work/ran)\n|0|2|||"
  "a command as a key|\$(touch $work/ran)=4000\n|0|2|||"
  "a good line before a bad one|RLS_PORT=4000\nAGENT_PORT=x\n|0|2|||"
  "the tool failed|RLS_PORT=4000\n|2|2|||"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name output status expected rls agent dd <<<"$row"
  rls_port=stale agent_port=stale dd_ports=(stale)
  PORTS_OUTPUT=$(printf '%b' "$output") PORTS_STATUS=$status read_ports "$work/bin" "$work" 2>"$work/said"
  rc=$?
  got="$rc|$rls_port|$agent_port|${dd_ports[*]}"
  # A refusal says why.
  if [ "$got" != "$expected|$rls|$agent|$dd" ] || { [ "$rc" -ne 0 ] && [ ! -s "$work/said" ]; }; then
    echo "FAIL: $name: status|rls|agent|dd \"$got\", expected \"$expected|$rls|$agent|$dd\" (said: $(cat "$work/said"))"
    failures=$((failures + 1))
  fi
done
if [ -e "$work/ran" ]; then
  echo "FAIL: a line of the tool's output was run"
  failures=$((failures + 1))
fi
read_ports "$work/empty" "$work" 2>"$work/said"
rc=$?
if [ "$rc" -ne 2 ] || ! grep -q "is not built" "$work/said"; then
  echo "FAIL: without the tool: status $rc, said \"$(cat "$work/said")\""
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "read_ports takes the four ports and nothing else"
