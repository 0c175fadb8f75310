#!/usr/bin/env bash
# The harness's own tests of what runs leave, two runs at once, a few rounds:
# each run clears what killed runs left (its own killed step's and the other
# run's) while the other does the same, and both pass.
#   two_runs_at_once_test.sh TEST_HARNESS
set -uo pipefail
program=$1
filter='Aftercare/PlantedJournals*:Aftercare/KilledOutright*:SharedTemp.ARunFolder*'
. "$(dirname "$0")/../support/run_folder.sh"
out=$(qv_run_folder "${TMPDIR:-/tmp}" duas-execucoes-) || exit 1
trap 'rm -rf "$out"' EXIT
failures=0
for round in 1 2 3; do
  "$program" --gtest_filter="$filter" >"$out/a" 2>&1 &
  a=$!
  "$program" --gtest_filter="$filter" >"$out/b" 2>&1 &
  b=$!
  for run in a b; do
    pid=${!run}
    if ! wait "$pid"; then
      failures=$((failures + 1))
      echo "FALHOU na rodada $round, execução $run:"
      grep -E '^\[  FAILED  \]|Failure|never held|Expected|Which is|Value of' "$out/$run" | head -40
    fi
  done
done
[ "$failures" -eq 0 ] && echo ok
exit $((failures > 0))
