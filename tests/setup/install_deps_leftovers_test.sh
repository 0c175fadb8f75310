#!/usr/bin/env bash
# What the package tool's test leaves when it is killed, and what the next run
# of it removes: its work folder carries the tests' mark and its own pid, and
# goes with the next run, as does one of a pid namespace that is gone;
# folders that only look like one (a pid with a leading zero, a line's end
# after the name, no mark), one of a pid namespace still running, another
# account's folder and a link, each named exactly as a dead run's, stay with
# what they hold or lead to.
#   install_deps_leftovers_test.sh TEST_SCRIPT INSTALL_DEPS FOLDER
set -uo pipefail
test_script=$1
install_deps=$2
. "$(dirname "$0")/../support/run_folder.sh"
base=$(qv_run_folder "$3" sobras-) || exit 1
told=$(qv_run_folder "${TMPDIR:-/tmp}" sobras-dito-) || exit 1
living=
trap '[ -n "$living" ] && kill -KILL "$living" 2>/dev/null; wait; rm -rf "$base" "$told"' EXIT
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
  "qvteste-dependencias-$dead-0$ns-abcdef"
  "dependencias-$dead-$ns-abcdef"
  "qvteste-dependencias-$dead-$ns-abcdefg"
)
for name in "${lookalikes[@]}"; do
  mkdir "$base/$name" && echo minha >"$base/$name/nota"
done
gone=("qvteste-dependencias-$dead-$ns-abcdef")
mkdir "$base/${gone[0]}" && echo sobra >"$base/${gone[0]}/nota"
# Named exactly as a dead run's: a link to a folder of this user's, and (as
# root) a folder of another account.
mkdir "$told/alvo" && echo minha >"$told/alvo/nota"
ln -s "$told/alvo" "$base/qvteste-dependencias-$dead-$ns-ghijkl"
kept=("qvteste-dependencias-$dead-$ns-ghijkl")
if [ "$(id -u)" -eq 0 ]; then
  other="qvteste-dependencias-$dead-$ns-mnopqr"
  mkdir "$base/$other" && echo minha >"$base/$other/nota" && chown -R 65534:65534 "$base/$other"
  lookalikes+=("$other")
else
  echo "pulado: só o administrador do sistema dá uma pasta a outra conta; a pasta de outra" \
    "conta com o nome de uma execução morta não foi provada"
fi
# Of pid namespaces: one that is gone goes, one still running stays, where
# this run sees every namespace (the first one's) and the system gives new
# ones.
if [ "$ns" = 4026531836 ] && unshare --pid --fork true 2>/dev/null; then
  unshare --pid --fork --kill-child bash -c \
    'stat -L -c %i /proc/self/ns/pid >"$0.novo" && mv "$0.novo" "$0" && exec sleep 600' \
    "$told/vivo" &
  living=$!
  for ((i = 0; i < 1200; i++)); do
    [ -s "$told/vivo" ] && break
    sleep 0.1
  done
  over=$(unshare --pid --fork stat -L -c %i /proc/self/ns/pid)
  lookalikes+=("qvteste-dependencias-1-$(<"$told/vivo")-abcdef")
  mkdir "$base/${lookalikes[-1]}" && echo minha >"$base/${lookalikes[-1]}/nota"
  gone+=("qvteste-dependencias-1-$over-abcdef")
  mkdir "$base/${gone[-1]}" && echo sobra >"$base/${gone[-1]}/nota"
else
  echo "pulado: esta execução não vê todos os espaços de processos (pid namespaces) do" \
    "sistema, ou o sistema não lhe dá outros; a pasta de um espaço que acabou não foi provada"
fi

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
for name in "${gone[@]}"; do
  [ -e "$base/$name" ] && fail "a pasta de uma execução que acabou ficou: $name"
done
for name in "${lookalikes[@]}"; do
  [ "$(cat "$base/$name/nota" 2>/dev/null)" = minha ] || fail "removida: $(printf '%q' "$name")"
done
for name in "${kept[@]}"; do
  [ -L "$base/$name" ] || fail "o link foi removido: $name"
done
[ "$(cat "$told/alvo/nota" 2>/dev/null)" = minha ] || fail "o que o link alcança mudou"
rest=$(find "$base" -mindepth 1 -maxdepth 1 -printf x | wc -c)
[ "$rest" -eq $((${#lookalikes[@]} + ${#kept[@]})) ] || fail "ficaram outras pastas: $(ls -b "$base")"
[ "$failures" -eq 0 ] && echo ok
exit $((failures > 0))
