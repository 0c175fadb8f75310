#!/usr/bin/env bash
# The tests that run a program copied into a folder of theirs, and the
# package tool's test, with a temporary folder that runs no programs (a
# tmpfs mounted noexec, as /tmp is often hardened): each passes, or skips
# saying why; none fails. The mount lives in a mount namespace of the check's
# own, gone with it however it ends.
#   noexec_tmpdir_test.sh TEST_LIMITS INSTALL_DEPS_TEST INSTALL_DEPS SETUP_FOLDER
set -uo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "pulado: só o administrador do sistema monta uma pasta temporária sem execução (noexec)"
  exit 77
fi
if [ -z "${QV_SEM_EXECUCAO:-}" ]; then
  QV_SEM_EXECUCAO=1 exec unshare -m --propagation private bash "$0" "$@"
fi
program=$1
deps_test=$2
deps=$3
setup=$4
temp=$(mktemp -d) || exit 1
trap 'umount -l "$temp" 2>/dev/null; rm -rf --one-file-system "$temp"' EXIT
if ! mount -t tmpfs -o noexec,nosuid,nodev,size=64m,mode=1777 qvteste "$temp"; then
  echo "pulado: a pasta temporária sem execução (tmpfs noexec) não pôde ser montada"
  exit 77
fi
export TMPDIR=$temp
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
[ "$failures" -eq 0 ] && echo ok
exit $((failures > 0))
