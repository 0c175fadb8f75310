#!/usr/bin/env bash
# The desktop executable where the display cannot start (an Xvfb that fails
# as one does with its socket folder unwritable, saying the same lines for
# every display number it tries): each test that needs the desktop fails with
# the server's own words, whole and once, or, with QV_SEM_DESKTOP=1, skips
# saying them. Before it starts, the folders that runs killed on their time
# limit left behind are gone, and those of live runs are kept. Run as root, it
# leaves alone what another user made in the temporary folder first: a folder
# at the name the desktop's once had, or named as a dead run's, with links to
# root's files. The server and window manager it puts first on PATH run from
# a folder of the build tree, as the other tests' programs do: the temporary
# folder may run no programs (noexec), and the real ones would start instead.
#   desktop_cannot_start_test.sh TEST_DESKTOP FOLDER_THAT_RUNS_PROGRAMS
set -uo pipefail
program=$1
. "$(dirname "$0")/../support/run_folder.sh"
bin=$(qv_run_folder "$2" servidor-falso-) || exit 1
work=$(qv_run_folder "${TMPDIR:-/tmp}" desktop-falho-) || exit 1
trap 'rm -rf "$work" "$bin"' EXIT
mkdir -p "$work/tmp"
cat >"$bin/Xvfb" <<'EOF'
#!/bin/sh
for display in 1 2 3 4 5 6 7 8; do
  echo "_XSERVTransmkdir: Mode of /tmp/.X11-unix should be set to 1777" >&2
  echo "_XSERVTransmkdir: this may cause subsequent errors" >&2
  echo "_XSERVTransSocketCreateListener: failed to bind listener" >&2
  echo "_XSERVTransSocketUNIXCreateListener: ...SocketCreateListener() failed" >&2
  echo "_XSERVTransMakeAllCOTSServerListeners: failed to create listener for unix" >&2
done
printf '(EE) \nFatal server error:\n(EE) Failed to find a socket to listen on(EE) \n' >&2
exit 1
EOF
printf '#!/bin/sh\nexit 1\n' >"$bin/openbox"
cp "$bin/openbox" "$bin/xprop"
chmod +x "$bin/"*
export PATH="$bin:$PATH" TMPDIR="$work/tmp"
unset QV_SEM_DESKTOP
said="o Xvfb não iniciou (_XSERVTransmkdir: Mode of /tmp/.X11-unix should be set to 1777 \
_XSERVTransmkdir: this may cause subsequent errors \
_XSERVTransSocketCreateListener: failed to bind listener \
_XSERVTransSocketUNIXCreateListener: ...SocketCreateListener() failed \
_XSERVTransMakeAllCOTSServerListeners: failed to create listener for unix \
(EE) Fatal server error: (EE) Failed to find a socket to listen on(EE))"

true &
dead=$!
wait "$dead"
# A desktop's run folder: the tests' mark, the pid, the pid namespace and
# mkdtemp's six characters.
ns=$(stat -L -c %i /proc/self/ns/pid)
stale=$(mktemp -d "$work/tmp/qvteste-desktop-$dead-$ns-XXXXXX")
live=$(mktemp -d "$work/tmp/qvteste-desktop-$$-$ns-XXXXXX")
mkdir -p "$stale/tmp/test_desktop-abc123"

failures=0
fail() {
  echo "FALHOU: $*"
  failures=$((failures + 1))
}
out=$("$program" --gtest_filter='VirtualDesktop.*' 2>&1)
rc=$?
[ "$rc" -ne 0 ] || fail "sem desktop, o teste passou"
grep -qF "$said" <<<"$out" || fail "a falha não diz o que o Xvfb disse, inteiro"
[ "$(grep -o "failed to bind listener" <<<"$out" | wc -l)" -eq 1 ] ||
  fail "a falha repete o que o Xvfb disse"
grep -q "\[  FAILED  \] VirtualDesktop\." <<<"$out" || fail "nenhum teste falhou"
[ ! -e "$stale" ] || fail "a pasta de uma execução morta ficou"
[ -d "$live" ] || fail "a pasta de uma execução viva foi removida"
[ "$(ls "$work/tmp")" = "$(basename "$live")" ] || fail "a execução deixou $(ls "$work/tmp")"

out2=$(QV_SEM_DESKTOP=1 "$program" --gtest_filter='VirtualDesktop.*' 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "com QV_SEM_DESKTOP=1, falhou"
grep -q "\[  SKIPPED \] VirtualDesktop\." <<<"$out2" || fail "com QV_SEM_DESKTOP=1, não pulou"
grep -qF "$said" <<<"$out2" || fail "o pulo não diz por quê"

out3=
if [ "$(id -u)" -ne 0 ]; then
  echo "pulado: só o administrador do sistema cria pastas como outro usuário;" \
    "a execução como root diante das pastas de outro usuário não foi provada"
else
  # The temporary folder as the system's: anyone may make names in it.
  chmod 755 "$work"
  chmod 1777 "$work/tmp"
  printf 'de root\n' >"$work/de-root.txt"
  mkdir "$work/pasta-de-root"
  printf 'dentro\n' >"$work/pasta-de-root/dentro.txt"
  # As another user: a folder holding links, where the desktop keeps its
  # files, to root's file and folder.
  plant() {
    setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '
      mkdir "$1" && ln -s "$2" "$1/Xvfb.log" && ln -s "$2" "$1/openbox.log" &&
      ln -s "$3" "$1/home" && ln -s "$3" "$1/tmp"' plant "$1" "$work/de-root.txt" \
      "$work/pasta-de-root" || echo "não plantou $1"
  }
  portrait() {
    find "$work/tmp" "$work/pasta-de-root" "$work/de-root.txt" -printf '%p %u %M %l\n' | sort
    cat "$work/de-root.txt" "$work/pasta-de-root/dentro.txt"
  }
  # Planted before the run starts, at the name its process number gives.
  out3=$(
    plant "$work/tmp/qvteste-desktop-$BASHPID-$ns-abc123"
    plant "$work/tmp/qvteste-desktop-$dead-$ns-abc123"
    setpriv --reuid=65534 --regid=65534 --clear-groups \
      ln -s "$work/pasta-de-root" "$work/tmp/qvteste-desktop-$dead-$ns-def456"
    portrait >"$work/antes"
    exec "$program" --gtest_filter='VirtualDesktop.*' 2>&1
  )
  grep -qF "$said" <<<"$out3" || fail "como root, a falha não diz o que o Xvfb disse"
  [ "$(cat "$work/de-root.txt")" = "de root" ] || fail "o arquivo de root atrás do link foi alterado"
  portrait | diff "$work/antes" - || fail "as pastas do outro usuário ou o que os links alcançam mudaram"
fi

if ((failures)); then
  printf -- '--- saída:\n%s\n--- com QV_SEM_DESKTOP=1:\n%s\n--- como root:\n%s\n' \
    "$out" "$out2" "$out3"
  exit 1
fi
echo "ok"
