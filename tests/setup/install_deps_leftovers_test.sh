#!/usr/bin/env bash
# What the package tool's test leaves when it is killed, and what the next run
# of it removes: its work folder carries the tests' mark and its own pid, and
# goes with the next run; folders that only look like one (a pid with a
# leading zero, a line's end after the name, another pid namespace, no mark)
# stay with what they hold.
#   install_deps_leftovers_test.sh TEST_SCRIPT INSTALL_DEPS FOLDER
set -uo pipefail
test_script=$1
install_deps=$2
base=$(mktemp -d "$3/qvteste-sobras-XXXXXX") || exit 1
told=$(mktemp -d) || exit 1
trap 'rm -rf "$base" "$told"' EXIT
ns=$(stat -L -c %i /proc/self/ns/pid)
dead=$(bash -c 'echo $$')
failures=0
fail() {
  failures=$((failures + 1))
  echo "FALHOU: $*"
}

# Look-alikes, each holding a note; and one the run's own shape of a run that
# is gone, which the next run removes.
lookalikes=(
  "qvteste-dependencias-0$dead-$ns-abcdef"
  "qvteste-dependencias-$dead-$ns-abcdef"$'\n'
  "qvteste-dependencias-$dead-$((ns + 1))-abcdef"
  "dependencias-$dead-$ns-abcdef"
  "qvteste-dependencias-$dead-$ns-abcdefg"
)
for name in "${lookalikes[@]}"; do
  mkdir "$base/$name" && echo minha >"$base/$name/nota"
done
gone="qvteste-dependencias-$dead-$ns-abcdef"
mkdir "$base/$gone" && echo sobra >"$base/$gone/nota"

# A run killed outright once its work folder is made.
QV_DEPENDENCIAS_PASTA="$told/pasta" bash "$test_script" "$install_deps" "$base" >/dev/null 2>&1 &
killed=$!
# Waited for up to two minutes, far above a loaded machine's time.
for ((i = 0; i < 1200; i++)); do
  [ -s "$told/pasta" ] && break
  sleep 0.1
done
kill -KILL "$killed" 2>/dev/null
wait "$killed" 2>/dev/null
left=$(<"$told/pasta")
if [ -z "$left" ]; then
  fail "a execução interrompida não disse sua pasta de trabalho"
elif [[ ${left##*/} != qvteste-dependencias-"$killed"-"$ns"-?????? ]]; then
  fail "a pasta de trabalho não leva a marca dos testes e o pid da execução: ${left##*/}"
elif [ ! -d "$left" ]; then
  fail "a pasta da execução interrompida não ficou: $left"
fi

# The next run, to its end.
out=$(bash "$test_script" "$install_deps" "$base" 2>&1) || fail "a execução seguinte falhou: $out"
[ -n "$left" ] && [ -e "$left" ] && fail "a pasta da execução interrompida ficou: $left"
[ -e "$base/$gone" ] && fail "a pasta de uma execução que acabou ficou: $gone"
for name in "${lookalikes[@]}"; do
  [ "$(cat "$base/$name/nota" 2>/dev/null)" = minha ] || fail "removida: $(printf '%q' "$name")"
done
rest=$(find "$base" -mindepth 1 -maxdepth 1 -printf x | wc -c)
[ "$rest" -eq "${#lookalikes[@]}" ] || fail "ficaram outras pastas: $(ls -b "$base")"
[ "$failures" -eq 0 ] && echo ok
exit $((failures > 0))
