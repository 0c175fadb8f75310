#!/usr/bin/env bash
# The tests that run a program copied into a folder of theirs, the package
# tool's test and the desktop check (whose fake display server must run) with
# a temporary folder that runs no programs (a tmpfs mounted noexec, as /tmp is
# often hardened): each passes, or skips saying why; none fails. The mount
# lives in a mount namespace of the check's own, gone with it however it ends;
# where the system gives none (a chroot whose root is no mount point among
# others), the check skips, saying why.
#   noexec_tmpdir_test.sh PRIVATE_TMPDIR TEST_LIMITS INSTALL_DEPS_TEST INSTALL_DEPS SETUP_FOLDER
#                         TEST_DESKTOP DESKTOP_TEST DESKTOP_FOLDER
set -uo pipefail
if [ -z "${QV_SEM_EXECUCAO:-}" ]; then
  . "$(dirname "$0")/../support/run_folder.sh"
  temp=$(qv_run_folder "${TMPDIR:-/tmp}" sem-execucao-) || exit 1
  trap 'rmdir "$temp"' EXIT
  QV_SEM_EXECUCAO=1 "$1" "$temp" noexec,nosuid,nodev,size=64m,mode=1777 bash "$0" "$@"
  exit
fi
program=$2
deps_test=$3
deps=$4
setup=$5
desktop=$6
desktop_test=$7
desktop_folder=$8
failures=0
filter='OfficeFolder.*:Executables/*:WholeFileRoutes.TheProgramIsNeverEndedByTheSizeLimitsSignal'
filter+=':FileSizeLimit.TheInstallerPastTheLimitEndsInWords'
if ! out=$("$program" --gtest_filter="$filter" 2>&1); then
  failures=$((failures + 1))
  echo "FALHOU: com a pasta temporária sem execução:"
  grep -E '^\[  FAILED  \]|Failure|Permission denied|Expected|Which is' <<<"$out" | head -40
fi
grep -E '^\[  SKIPPED \] [^0-9]' <<<"$out" | head
if ! out=$(bash "$deps_test" "$deps" "$setup" 2>&1); then
  failures=$((failures + 1))
  echo "FALHOU: o teste da ferramenta de pacotes com a pasta temporária sem execução:"
  grep FALHOU <<<"$out" | head -20
fi
if ! out=$(bash "$desktop_test" "$desktop" "$desktop_folder" 2>&1); then
  failures=$((failures + 1))
  echo "FALHOU: a verificação do ambiente gráfico que não inicia, com a pasta temporária sem" \
    "execução:"
  grep FALHOU <<<"$out" | head -20
fi
[ "$failures" -eq 0 ] && echo ok
exit $((failures > 0))
