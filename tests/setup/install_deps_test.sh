#!/usr/bin/env bash
# Runs scripts/install-deps with fake apt-get, apt-cache, apt, apt-mark,
# dpkg-query, find, id and sudo first on PATH (and nothing else of the
# system's but the basic tools), one case a row, and checks what it said, how
# it ended and what it asked the package tool to do.
set -uo pipefail
script=$1
# The work folder is a run folder of the tests' own, in the folder given (one
# where programs run: the fake tools are run from it; else the temporary
# folder): their mark, this pid, its pid namespace and mktemp's six
# characters. One that a run killed outright (or at ctest's time limit) left
# goes with the next run (run_folder.sh).
. "$(dirname "$0")/../support/run_folder.sh"
work=$(qv_run_folder "${2:-${TMPDIR:-/tmp}}" dependencias-) || exit 1
# Told to whoever waits for it (the check of what a killed run leaves).
[ -n "${QV_DEPENDENCIAS_PASTA:-}" ] && printf '%s\n' "$work" >"$QV_DEPENDENCIAS_PASTA"
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The system's own tools the script needs; sudo, apt and friends are not here.
mkdir -p "$work/sys"
for t in bash env grep sed sort cut tr cat mktemp rm true dirname; do
  ln -s "$(type -P "$t")" "$work/sys/$t"
done
mkdir -p "$work/fake"
fake() { printf '#!/bin/bash\n%s\n' "$2" >"$work/fake/$1" && chmod +x "$work/fake/$1"; }
fake id 'echo "${FAKE_UID:-0}"'
# dpkg-query -W -f=FORMAT NAME...: the format for each name it knows (every
# one but those of FAKE_MISSING), as dpkg-query fills ${Package} and ${Status}.
fake dpkg-query '
rc=0
for a; do [[ $a == -f=* ]] && format=${a#-f=}; done
for a; do
  [[ $a == -* ]] && continue
  status="install ok installed"
  for p in $FAKE_MISSING; do [ "$p" = "$a" ] && status=""; done
  for p in $FAKE_HELD; do [ "$p" = "$a" ] && status="hold ok installed"; done
  for p in $FAKE_REMOVED; do [ "$p" = "$a" ] && status="deinstall ok config-files"; done
  if [ -z "$status" ]; then
    echo "dpkg-query: no packages found matching $a" >&2
    rc=1
    continue
  fi
  line=${format//"\${Package}"/$a}
  printf "%b" "${line//"\${Status}"/$status}"
  for p in $FAKE_TWO_ARCHS; do [ "$p" = "$a" ] && printf "%b" "${line//"\${Status}"/$status}"; done
done
exit $rc'
fake apt-mark '[ "$1" = showhold ] && for p in $FAKE_HELD; do echo "$p"; done'
fake apt-cache 'for a; do [[ $a == -* || $a == depends ]] || echo "$a"; done; for p in $FAKE_CLOSURE; do echo "$p"; done'
fake apt 'echo Listing...; for p in $FAKE_UPGRADABLE; do echo "$p/stable 2.0 amd64 [upgradable from: 1.0]"; done'
# The package lists are fresh when FAKE_FRESH is set.
fake find '[ -n "${FAKE_FRESH:-}" ] && echo /var/lib/apt/lists/deb.debian.org_debian_dists_bookworm_InRelease; exit 0'
# A simulation prints the lines of FAKE_SIM, "asked>line", whose asked
# package (or packages, "a+b": all of them) is among those it is asked for.
fake apt-get '
if [[ " $* " == *" -s "* ]]; then
  [ -n "${FAKE_SIM_FAILS:-}" ] && { echo "E: $FAKE_SIM_FAILS" >&2; exit 100; }
  printf "%b" "${FAKE_SIM:-}" | while IFS=">" read -r asked line; do
    all=1
    IFS=+ read -ra need <<<"$asked"
    for n in "${need[@]}"; do [[ " $* " == *" $n "* ]] || all=0; done
    if ((all)); then echo "$line"; fi
  done
  exit 0
fi
echo "apt-get $*" >>"$FAKE_LOG"
# The PATH dpkg would search, for the rows on the PATH root is given.
echo "$PATH" >>"$FAKE_LOG.path"
[[ " $* " == *" update"* ]] && { echo "W: Failed to fetch http://deb.debian.org  Temporary failure resolving" >&2; exit "${FAKE_UPDATE_RC:-0}"; }
[ -n "${FAKE_INSTALL_FAILS:-}" ] && { echo "$FAKE_INSTALL_FAILS" >&2; exit 100; }
exit 0'
# A sudo that refuses refuses everything, as one asking a password with no
# terminal does.
fake sudo '
echo "sudo $*" >>"$FAKE_LOG"
[ -n "${FAKE_SUDO_REFUSES:-}" ] && { echo "sudo: a password is required" >&2; exit 1; }
[ "$1" = -n ] && shift
exec "$@"'

failures=0
# Whether a line of $2 matches the extended regular expression $1, as grep -E
# finds it (without a process of its own for each check).
has() {
  local line
  while IFS= read -r line; do
    [[ $line =~ $1 ]] && return 0
  done <<<"$2"
  return 1
}
# name, environment, expected exit (0 or 1), text expected in the output, text
# the calls must show, text the calls must not show, text the output must not
# show. No output ever shows an option of apt-get, nor a tool's own complaint
# ("comm: ...") on a line of its own.
row() {
  local name=$1 env=$2 rc=$3 says=$4 calls=$5 nocalls=$6 nosay=$7 out got calls_made bad=()
  : >"$work/log"
  if [[ $env == *NO_SUDO=1* ]]; then
    mv "$work/fake/sudo" "$work/sudo.off"
  fi
  out=$(eval "env -i PATH='$work/fake:$work/sys' FAKE_LOG='$work/log' $env bash '$script'" 2>&1)
  got=$?
  [ -f "$work/sudo.off" ] && mv "$work/sudo.off" "$work/fake/sudo"
  calls_made=$(<"$work/log")
  [ "$got" -eq 0 ] && [ "$rc" -ne 0 ] && bad+=("terminou bem, devia falhar")
  [ "$got" -ne 0 ] && [ "$rc" -eq 0 ] && bad+=("falhou ($got), devia terminar bem")
  has "$says" "$out" || bad+=("não disse /$says/")
  [ -n "$calls" ] && ! has "$calls" "$calls_made" && bad+=("não pediu /$calls/")
  [ -n "$nocalls" ] && has "$nocalls" "$calls_made" && bad+=("pediu /$nocalls/")
  [ -n "$nosay" ] && has "$nosay" "$out" && bad+=("disse /$nosay/")
  has '--[a-z]|-qq|-o=' "$out" && bad+=("disse uma opção do apt-get")
  has '^[a-z][a-z0-9./_-]*: ' "$out" && bad+=("deixou passar a queixa de uma ferramenta")
  if ((${#bad[@]})); then
    failures=$((failures + 1))
    printf 'FALHOU %s: %s\n--- saída:\n%s\n--- pedidos:\n%s\n' "$name" "${bad[*]}" "$out" "$calls_made"
  else
    echo "ok $name"
  fi
}

row "nada a fazer" "FAKE_FRESH=1 FAKE_CLOSURE=libc6 FAKE_UPGRADABLE=unrelated" 0 \
  '^$' '' 'apt-get|sudo' '.'
row "atualiza" "FAKE_CLOSURE='libc6 cmake' FAKE_UPGRADABLE='libc6 cmake unrelated' FAKE_SIM='cmake>Inst cmake [3.25.1-1] (3.25.1-1+deb12u1 Debian)\nlibc6>Inst libc6 [2.36-9] (2.36-9+deb12u15 Debian)\n'" 0 \
  '^Atualizando para as versões atuais do Debian 12: cmake libc6$' 'install --only-upgrade cmake libc6' 'unrelated' 'Instalando'
row "instala" "FAKE_MISSING=xdotool FAKE_SIM='xdotool>Inst libxdo3 (1 Debian)\nxdotool>Inst xdotool (1 Debian)\n'" 0 \
  '^Instalando: xdotool e mais 1 pacotes de que eles dependem$' '--no-remove install xdotool' 'only-upgrade' 'Atualizando'
# Each removal is named with the package asked for that brings it.
row "conflito" "FAKE_MISSING='openbox xdotool' FAKE_CLOSURE='cmake libc6' FAKE_UPGRADABLE='cmake libc6' FAKE_SIM='openbox>Inst openbox (1 Debian)\nxdotool>Inst xdotool (1 Debian)\nxdotool>Remv libfoo [1]\ncmake>Inst cmake [1] (2 Debian)\nlibc6>Inst libc6 [1] (2 Debian)\nlibc6>Remv libbar [2]\n'" 1 \
  '^Nada foi instalado nem atualizado: para instalar xdotool o apt-get removeria libfoo; para atualizar libc6 o apt-get removeria libbar\. ' \
  '' 'install' 'Instalando|Atualizando'
# What only two together remove is put on both, and only that.
row "conflito dos dois juntos" "FAKE_MISSING='openbox xdotool' FAKE_SIM='openbox>Inst openbox (1 Debian)\nxdotool>Inst xdotool (1 Debian)\nxdotool>Remv libfoo [1]\nopenbox+xdotool>Remv libbaz [1]\n'" 1 \
  '^Nada foi instalado nem atualizado: para instalar xdotool o apt-get removeria libfoo; para instalar juntos openbox xdotool o apt-get removeria libbaz\. ' \
  '' 'install' 'Instalando'
row "instalação falha" "FAKE_MISSING=xdotool FAKE_SIM='xdotool>Inst xdotool (1 Debian)\n' FAKE_INSTALL_FAILS='E: Sub-process /usr/bin/dpkg returned an error code (1)'" 1 \
  '^E: Sub-process /usr/bin/dpkg returned an error code \(1\)$' 'install xdotool' '' 'rede'
row "atualização impossível" "FAKE_CLOSURE=cmake FAKE_UPGRADABLE=cmake FAKE_SIM_FAILS='Unable to correct problems, you have held broken packages.'" 1 \
  '^O apt-get não encontra como atualizar cmake sem conflito com o que está instalado' '' 'install' 'Atualizando'
row "sem root nem sudo" "FAKE_UID=1000 FAKE_MISSING=xdotool NO_SUDO=1" 1 \
  '^É preciso ser root, ou ter o sudo instalado, para instalar xdotool\.' '' 'apt-get' 'sudo: command not found'
row "sem root, com sudo" "FAKE_UID=1000 FAKE_MISSING=xdotool FAKE_SIM='xdotool>Inst xdotool (1 Debian)\n'" 0 \
  '^Instalando: xdotool$' 'sudo apt-get .*install xdotool' '' 'É preciso'
# The network is named only when the lists could not be fetched; a sudo that
# refuses is told in its own words before any apt-get through it.
row "sem rede" "FAKE_MISSING=xdotool FAKE_UPDATE_RC=100" 1 \
  '^Não foi possível instalar xdotool: não foi possível atualizar as listas de pacotes do Debian \(sem rede' 'update' 'install xdotool' 'Failed to fetch'
row "sem rede, com sudo" "FAKE_UID=1000 FAKE_MISSING=xdotool FAKE_UPDATE_RC=100" 1 \
  '^Não foi possível instalar xdotool: não foi possível atualizar as listas de pacotes do Debian \(sem rede' 'sudo apt-get .*update' 'install xdotool' 'recusou'
row "sudo recusa instalar" "FAKE_UID=1000 FAKE_SUDO_REFUSES=1 FAKE_MISSING=xdotool" 1 \
  '^Não foi possível instalar xdotool: o sudo recusou: sudo: a password is required\. ' 'sudo -n' 'apt-get' 'rede'
row "sudo recusa as listas" "FAKE_UID=1000 FAKE_SUDO_REFUSES=1 FAKE_CLOSURE=libc6 FAKE_UPGRADABLE=unrelated" 0 \
  'as listas de pacotes não foram atualizadas \(o sudo recusou: sudo: a password is required\)' 'sudo -n' 'apt-get' 'rede'
row "sudo recusa atualizar" "FAKE_UID=1000 FAKE_SUDO_REFUSES=1 FAKE_FRESH=1 FAKE_CLOSURE=libc6 FAKE_UPGRADABLE=libc6 FAKE_SIM='libc6>Inst libc6 [1] (2 Debian)\n'" 1 \
  '^Não foi possível atualizar libc6: o sudo recusou: sudo: a password is required\. ' 'sudo -n' 'apt-get' 'rede'
# A package held at its version is installed, and stays at that version.
row "retido" "FAKE_FRESH=1 FAKE_HELD=cmake FAKE_CLOSURE='cmake libc6' FAKE_UPGRADABLE='cmake libc6' FAKE_SIM='cmake>Inst cmake [1] (2 Debian)\nlibc6>Inst libc6 [1] (2 Debian)\n'" 0 \
  '^Mantidos na versão instalada, por estarem retidos \(hold\): cmake$' 'install --only-upgrade libc6$' 'update|cmake' 'Instalando|Atualizando.*cmake'
row "retido, sem root nem sudo" "FAKE_UID=1000 NO_SUDO=1 FAKE_FRESH=1 FAKE_HELD=cmake FAKE_CLOSURE=cmake FAKE_UPGRADABLE=cmake FAKE_SIM='cmake>Inst cmake [1] (2 Debian)\n'" 0 \
  '^Mantidos na versão instalada, por estarem retidos \(hold\): cmake$' '' 'apt-get' 'É preciso|Instalando|Atualizando'
row "retido, sem root, com sudo" "FAKE_UID=1000 FAKE_FRESH=1 FAKE_HELD=cmake FAKE_CLOSURE=cmake FAKE_UPGRADABLE=cmake FAKE_SIM='cmake>Inst cmake [1] (2 Debian)\n'" 0 \
  '^Mantidos na versão instalada, por estarem retidos \(hold\): cmake$' '' 'apt-get' 'É preciso|recusou|Instalando|Atualizando'
# A package removed with its settings kept is not installed; nor is a name
# dpkg lists for two architectures at once.
row "removido" "FAKE_FRESH=1 FAKE_REMOVED=xdotool FAKE_SIM='xdotool>Inst xdotool (1 Debian)\n'" 0 \
  '^Instalando: xdotool$' '--no-remove install xdotool$' '' 'Atualizando'
row "duas arquiteturas" "FAKE_FRESH=1 FAKE_TWO_ARCHS=libgl-dev" 0 \
  '^Instalando: libgl-dev$' '--no-remove install libgl-dev$' '' 'Atualizando'

# Root after a plain su keeps the caller's PATH, without the system's own
# folders: install-deps and scripts/test add them last, once each, so that
# apt-get (and dpkg under it) and the tests find ldconfig, useradd and the
# like. Anyone else goes through sudo, which sets its own. Each case: the
# user, the PATH given after the fake tools, the PATH apt-get and the tests
# are given after them.
path_case() {
  local name=$1 uid=$2 given=$3 expected=$4 got tree="$work/tree"
  rm -f "$work/log.path"
  env -i PATH="$work/fake:$work/sys$given" FAKE_LOG="$work/log" FAKE_UID="$uid" \
    FAKE_MISSING=xdotool FAKE_SIM='xdotool>Inst xdotool (1 Debian)\n' bash "$script" >/dev/null 2>&1
  got=$(head -n 1 "$work/log.path" 2>/dev/null)
  # scripts/test, in a tree of its own whose install-deps only tells its PATH.
  rm -rf "$tree" && mkdir -p "$tree/scripts" && cp "$(dirname "$script")/test" "$tree/scripts/test"
  printf '#!/usr/bin/env bash\necho "$PATH" >"%s"\nexit 1\n' "$work/log.test-path" >"$tree/scripts/install-deps"
  chmod +x "$tree/scripts/install-deps"
  rm -f "$work/log.test-path"
  env -i PATH="$work/fake:$work/sys$given" FAKE_UID="$uid" bash "$tree/scripts/test" >/dev/null 2>&1
  local tests_got
  tests_got=$(<"$work/log.test-path")
  if [ "$got" = "$work/fake:$work/sys$expected" ] && [ "$tests_got" = "$work/fake:$work/sys$expected" ]; then
    echo "ok $name"
  else
    failures=$((failures + 1))
    printf 'FALHOU %s: esperado ...%s\n--- apt-get recebeu: %s\n--- os testes receberam: %s\n' \
      "$name" "$expected" "$got" "$tests_got"
  fi
}
path_case "root depois de su" 0 '' ':/usr/sbin:/sbin'
path_case "root com /sbin" 0 ':/sbin' ':/sbin:/usr/sbin'
path_case "root com os dois" 0 ':/usr/sbin:/usr/bin:/sbin' ':/usr/sbin:/usr/bin:/sbin'
path_case "usuário com sudo" 1000 '' ''
exit $((failures > 0))
