#!/usr/bin/env bash
# The tests that need a namespace, private mounts or a temporary folder of
# their own, run in a chroot whose root is no mount point, as a build chroot
# is: each passes or skips saying why, none fails, and the check of a
# temporary folder that runs no programs skips naming the root as the cause.
# The chroot is a plain folder of a private temporary folder (a tmpfs in a
# mount namespace of the check's own) with the system's folders, the source
# and the build bound in at their own paths: all of it goes with the
# namespace, however the check ends.
#   chroot_test.sh PRIVATE_TMPDIR SOURCE BUILD TEST_HARNESS TEST_BANK TEST_PLATFORM_DB
#                  -- NOEXEC_TEST ARGUMENT...
set -uo pipefail
if [ -z "${QV_RAIZ_MUDADA:-}" ]; then
  . "$(dirname "$0")/../support/run_folder.sh"
  temp=$(qv_run_folder "${TMPDIR:-/tmp}" raiz-mudada-) || exit 1
  trap 'rmdir "$temp"' EXIT
  QV_RAIZ_MUDADA=1 "$1" "$temp" nosuid,nodev,size=16m,mode=0700 bash "$0" "$@"
  exit
fi
source=$2
build=$3
harness=$4
bank=$5
platform_db=$6
shift 7
root=$TMPDIR/raiz
mkdir -p "$root/tmp" && chmod 1777 "$root/tmp" || exit 1
# The system's folders, at their own names: a link where the system has one
# (/bin and the like lead into /usr), the folder bound in where it has one.
for d in /usr /etc /dev /proc /sys /bin /sbin /lib /lib32 /lib64 /libx32 "$source" "$build"; do
  if [ -L "$d" ]; then
    mkdir -p "$root$(dirname "$d")" && ln -sfn "$(readlink "$d")" "$root$d"
  elif [ -d "$d" ] && [ ! -e "$root$d" ]; then
    mkdir -p "$root$d" && mount --rbind "$d" "$root$d" || {
      echo "FALHOU: $d não pôde ser posta na raiz mudada"
      exit 1
    }
  fi
done
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/tmp TMPDIR=/tmp QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$@" 2>&1
}
if in_root awk '$5 == "/" { found = 1 } END { exit !found }' /proc/self/mountinfo; then
  echo "FALHOU: a raiz mudada é um ponto de montagem"
  exit 1
fi

failures=0
fail() {
  failures=$((failures + 1))
  echo "FALHOU: $*"
}
out=$(in_root bash "$@")
rc=$?
[ "$rc" -eq 77 ] || fail "a verificação da pasta temporária sem execução terminou com $rc:" \
  "$(grep -E 'FALHOU|unshare|pulado' <<<"$out" | head -5)"
grep -q '^pulado: a raiz deste sistema não é um ponto de montagem' <<<"$out" ||
  fail "a verificação da pasta temporária sem execução não disse a causa: $out"
for run in "$harness --gtest_filter=Aftercare.AJournal*PidNamespace*" \
  "$bank --gtest_filter=*StationsOwnFolders*" \
  "$platform_db --gtest_filter=SkipCauses.*"; do
  # shellcheck disable=SC2086
  out=$(in_root $run) || fail "na raiz mudada, $run falhou:" \
    "$(grep -E '^\[  FAILED  \]|Failure|Skipped' -A2 <<<"$out" | head -12)"
done
[ "$failures" -eq 0 ] && echo ok
exit $((failures > 0))
