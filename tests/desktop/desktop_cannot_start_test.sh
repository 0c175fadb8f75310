#!/usr/bin/env bash
# The desktop executable where the display cannot start (an Xvfb that fails
# as one does with its socket folder unwritable): each test that needs the
# desktop fails with the server's own words, or, with QV_SEM_DESKTOP=1,
# skips saying them. Before it starts, the folders that runs killed on their
# time limit left behind are gone, and those of live runs are kept.
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/tmp"
printf '#!/bin/sh\necho "_XSERVTransMakeAllCOTSServerListeners: failed to bind listener" >&2\nexit 1\n' >"$work/bin/Xvfb"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/openbox"
cp "$work/bin/openbox" "$work/bin/xprop"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" TMPDIR="$work/tmp"
unset QV_SEM_DESKTOP

true &
dead=$!
wait "$dead"
mkdir -p "$work/tmp/qv-desktop-$dead/tmp/test_desktop-abc123" "$work/tmp/qv-desktop-$$"

failures=0
fail() {
  echo "FALHOU: $*"
  failures=$((failures + 1))
}
out=$("$program" --gtest_filter='VirtualDesktop.*' 2>&1)
rc=$?
[ "$rc" -ne 0 ] || fail "sem desktop, o teste passou"
grep -q "o Xvfb não iniciou (_XSERVTransMakeAllCOTSServerListeners: failed to bind listener)" <<<"$out" ||
  fail "a falha não diz o que o Xvfb disse"
grep -q "\[  FAILED  \] VirtualDesktop\." <<<"$out" || fail "nenhum teste falhou"
[ ! -e "$work/tmp/qv-desktop-$dead" ] || fail "a pasta de uma execução morta ficou"
[ -d "$work/tmp/qv-desktop-$$" ] || fail "a pasta de uma execução viva foi removida"
[ -z "$(ls "$work/tmp" | grep -v "^qv-desktop-$$\$")" ] || fail "a execução deixou $(ls "$work/tmp")"

out2=$(QV_SEM_DESKTOP=1 "$program" --gtest_filter='VirtualDesktop.*' 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "com QV_SEM_DESKTOP=1, falhou"
grep -q "\[  SKIPPED \] VirtualDesktop\." <<<"$out2" || fail "com QV_SEM_DESKTOP=1, não pulou"
grep -q "failed to bind listener" <<<"$out2" || fail "o pulo não diz por quê"

if ((failures)); then
  printf -- '--- saída:\n%s\n--- com QV_SEM_DESKTOP=1:\n%s\n' "$out" "$out2"
  exit 1
fi
echo "ok"
