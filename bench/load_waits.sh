#!/usr/bin/env bash
# The tests that wait for a window's or a station's effect, run many at once on
# a machine kept busy: each must pass however late the effect comes. Not a
# test (no ctest): run it by hand against a test build.
#
#   bench/load_waits.sh [build folder] [runs of each test] [CPU hogs] [seconds]
#
# defaults: build, 12 runs, twice the processors, 300 seconds at most. The hogs
# end by themselves after the seconds given, and are ended on exit in any case.
# The tests run at a lower priority than the hogs (NICE, 10 by default), as
# on a machine busy with other work; ONLY (a pattern) picks some of them.
set -u

build=${1:-build}
runs=${2:-12}
hogs=${3:-$(($(nproc) * 2))}
seconds=${4:-300}
nice_level=${NICE:-10}
only=${ONLY:-.}

# Executable and filter of each test.
tests=(
    "test_shell Atempr.AnUnregisteredCodeActivatedByTheShortcutIsEmptiedNotActivated"
    "test_shell CadastroTest.TheFieldChecksRunAgainWhenSaving"
    "test_admin SaveChecks.ARefusedValueIsNeverSavedByTheShortcut"
    "test_units Aptos.FieldChecksHoldWhenTheUnitIsSaved"
    "test_settlement RecBaixa.AFailedLookupLeavesTheNumberBoxEmptyAndTheWindowClosable"
    "test_report ReportWindow.InterruptedOrClosedMidLayoutLeavesNoWorkBehind"
    "test_report ReportWindow.LongPrintOrPdfShowsItsPageAndStops"
    "test_lists MigracaoFixture.StationsWritingThroughAWholeRunLoseNothing"
    "test_limits WholeFileRoutes.TheProgramIsNeverEndedByTheSizeLimitsSignal"
    "test_bank StoppedShare.*"
)

picked=()
for t in "${tests[@]}"; do
    if [[ $t =~ $only ]]; then
        picked+=("$t")
    fi
done
tests=("${picked[@]}")

# The executable of a test target: <build>/tests/<folder>/test_<folder>.
executable() {
    echo "$build/tests/${1#test_}/$1"
}

for t in "${tests[@]}"; do
    exe=${t%% *}
    if [ ! -x "$(executable "$exe")" ]; then
        echo "missing $(executable "$exe"): build the test targets first" >&2
        exit 2
    fi
done

work=$(mktemp -d) || exit 2
hog_pids=()
runner=
cleanup() {
    # The runs (the runner's process group) and the hogs.
    if [ -n "$runner" ]; then
        kill -TERM -- -"$runner" 2>/dev/null
    fi
    for p in "${hog_pids[@]}"; do
        kill "$p" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for ((i = 0; i < hogs; i++)); do
    timeout "$seconds" yes >/dev/null &
    hog_pids+=($!)
done

# One line per run: executable, filter, run number.
for t in "${tests[@]}"; do
    for ((r = 1; r <= runs; r++)); do
        echo "$t $r"
    done
done >"$work/jobs"

export build work seconds nice_level
run_one() {
    exe=$1 filter=$2 n=$3
    path=$(executable "$exe")
    log="$work/$exe.$filter.$n.log"
    if QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        timeout --foreground "$seconds" nice -n "$nice_level" "$path" --gtest_filter="$filter" >"$log" 2>&1; then
        echo "pass $filter"
    else
        echo "FAIL $filter"
        grep -m 3 -E "Failure|never held|Expected|Which is" "$log" | sed 's/^/    /'
    fi
}
export -f run_one executable

start=$(date +%s)
# Every run of every test at once, as many as the processors twice over.
# (In the background, a process group of its own: a signal then ends the
# wait at once, and the trap ends every run.)
setsid xargs -P "$(($(nproc) * 2))" -L 1 bash -c 'run_one "$@"' _ <"$work/jobs" >"$work/results" &
runner=$!
wait "$runner"
runner=
end=$(date +%s)

grep '^    ' "$work/results" | sort | uniq -c | sort -rn | head -n 20
echo
for t in "${tests[@]}"; do
    filter=${t#* }
    fails=$(grep -c "^FAIL $filter\$" "$work/results")
    echo "$fails of $runs failed: $filter"
done
total=$(grep -c '^FAIL' "$work/results")
echo "$total failures in $((runs * ${#tests[@]})) runs, $hogs hogs, tests at nice $nice_level, $((end - start)) s"
[ "$total" -eq 0 ]
