#!/usr/bin/env bash
# The stopped-share tests as runs overlap and are interrupted:
# - the test that ends a stopped-share test at its worst instant, itself
#   killed outright at many instants (once its share's daemon is stopped,
#   once a lookup is in the stopped daemon's hands, and a spread of others):
#   nothing it started stays, stopped, waiting or mounted;
# - then once to its end, started with Ctrl+C ignored: it passes;
# - the stopped-share tests, four runs at once: each passes within its bound;
# - the stopped-share tests with a small temporary folder (a tmpfs of 50 MB
#   of their own): they pass, or where the system gives no such folder that
#   part is skipped, saying why.
# Each run gets a temporary folder of its own, by which what it left is found.
#   stopped_share_test.sh TEST_BANK PRIVATE_TMPDIR
set -uo pipefail
program=$1
private=$2
. "$(dirname "$0")/../support/run_folder.sh"
base=$(qv_run_folder "${TMPDIR:-/tmp}" partilha-parada-) || exit 1
failures=0
fail() {
  failures=$((failures + 1))
  echo "FALHOU: $*"
}
# The processes whose temporary folder lies under $1, looked for in each
# thread: a process whose first thread ended while another sits in a request
# of a stopped share shows no environment of its own (zombies have none).
processes_of() {
  grep -lzF "TMPDIR=$1" /proc/[0-9]*/task/[0-9]*/environ 2>/dev/null |
    sed 's|^/proc/\([0-9]*\)/.*|\1|' | sort -u
}
mounts_under() { grep -F "$1" /proc/self/mountinfo; }
# Whatever a failed check left is undone here, so that the machine is left
# as found: stopped processes let go on and killed, mounts detached.
undo() {
  local pid m
  for pid in $(processes_of "$1"); do kill -CONT "$pid" 2>/dev/null; kill -KILL "$pid" 2>/dev/null; done
  mounts_under "$1" | awk '{print $5}' | while read -r m; do
    fusermount -u -z "$(printf '%b' "$m")" 2>/dev/null || umount -l "$(printf '%b' "$m")" 2>/dev/null
  done
}
trap 'undo "$base"; rm -rf --one-file-system "$base"' EXIT
# Waits (up to two minutes, far above a loaded machine's time) until nothing
# of the runs under $1 is left; says what is.
nothing_left() {
  local until=$((SECONDS + 120))
  while ((SECONDS < until)); do
    [ -z "$(processes_of "$1")" ] && [ -z "$(mounts_under "$1")" ] && return 0
    sleep 0.2
  done
  for pid in $(processes_of "$1"); do
    echo "  ficou o processo $pid ($(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null), estado $(awk '{print $3}' /proc/"$pid"/stat 2>/dev/null))"
  done
  mounts_under "$1" | sed 's/^/  ficou montado: /'
  return 1
}

ending='StoppedShare/StoppedShareEnded.LeavesNoStoppedDaemonNorMountNorFolder'
# Once to its end first: where no share can be stopped here, it says why.
mkdir "$base/fim"
out=$(TMPDIR="$base/fim" bash -c 'trap "" INT; exec "$0" "$@"' "$program" --gtest_filter="$ending/CtrlC" 2>&1)
rc=$?
if [ "$rc" -eq 0 ] && grep -q '^\[  SKIPPED \]' <<<"$out"; then
  echo "pulado: $(grep -m1 'sem montagem FUSE parada' <<<"$out")"
  exit 77
fi
[ "$rc" -eq 0 ] || fail "com Ctrl+C ignorado desde o início, o teste falhou: $(grep -E 'Failure|never held|FAILED' <<<"$out" | head -5)"

for instant in parado pedido 0.2 0.5 1 1.5 2 3; do
  dir="$base/morto-$instant"
  mkdir "$dir"
  # At "parado" it is killed at its worst instant: the test it ends holds,
  # its share's daemon stopped and its mount live; at "pedido", with a lookup
  # in the stopped daemon's hands besides.
  request=
  [ "$instant" = pedido ] && request=1
  TMPDIR=$dir QV_STOPPED_MOUNT_ENDED_HOLD=$dir/parado QV_STOPPED_MOUNT_REQUEST=$request \
    "$program" --gtest_filter="$ending/Sigkill" >/dev/null 2>&1 &
  run=$!
  if [ "$instant" = parado ] || [ "$instant" = pedido ]; then
    until=$((SECONDS + 120))
    while ((SECONDS < until)) && [ ! -e "$dir/parado" ]; do sleep 0.2; done
    [ -e "$dir/parado" ] || fail "o teste nunca chegou a parar o daemon"
  else
    sleep "$instant"
  fi
  kill -KILL "$run" 2>/dev/null
  wait "$run" 2>/dev/null
  nothing_left "$dir" || fail "morto no instante $instant, o teste deixou o que está acima"
  undo "$dir"
done
TMPDIR="$base/fim" "$program" --gtest_filter="$ending/Sigkill" >/dev/null 2>&1 ||
  fail "a execução até o fim depois das interrompidas falhou"
nothing_left "$base/fim" || fail "a execução até o fim deixou o que está acima"

names='StoppedShare.*'
pids=()
for n in 1 2 3 4; do
  mkdir "$base/quatro-$n"
  TMPDIR="$base/quatro-$n" timeout -s KILL 500 "$program" --gtest_filter="$names" >"$base/saida-$n" 2>&1 &
  pids+=($!)
done
for n in 1 2 3 4; do
  wait "${pids[$((n - 1))]}" ||
    fail "quatro ao mesmo tempo, a execução $n falhou: $(grep -E 'Failure|never held|FAILED|Killed' "$base/saida-$n" | head -5)"
done
for n in 1 2 3 4; do
  nothing_left "$base/quatro-$n" || fail "quatro ao mesmo tempo, a execução $n deixou o que está acima"
done

mkdir "$base/pequena"
out=$(timeout -s KILL 500 "$private" "$base/pequena" size=50m,mode=0700 "$program" \
  --gtest_filter="$names" 2>&1)
rc=$?
if [ "$rc" -eq 77 ]; then
  echo "pasta temporária pequena: $(grep -m1 '^pulado' <<<"$out")"
elif [ "$rc" -ne 0 ]; then
  fail "com uma pasta temporária pequena, falhou: $(grep -E 'Failure|never held|FAILED|Killed' <<<"$out" | head -5)"
fi
nothing_left "$base/pequena" || fail "com uma pasta temporária pequena, deixou o que está acima"
[ "$failures" -eq 0 ] && echo ok
exit $((failures > 0))
