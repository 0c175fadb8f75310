#!/usr/bin/env bash
# Runs scripts/install-deps with fake apt-get, apt-cache, apt, dpkg-query, id
# and sudo first on PATH (and nothing else of the system's but the basic
# tools), one case a row, and checks what it said, how it ended and what it
# asked the package tool to do.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The system's own tools the script needs; sudo, apt and friends are not here.
mkdir -p "$work/sys"
for t in bash env grep sed sort comm find cat mktemp rm; do
  ln -s "$(command -v "$t")" "$work/sys/$t"
done
mkdir -p "$work/fake"
fake() { printf '#!/bin/bash\n%s\n' "$2" >"$work/fake/$1" && chmod +x "$work/fake/$1"; }
fake id 'echo "${FAKE_UID:-0}"'
fake dpkg-query 'for p in $FAKE_MISSING; do [ "$p" = "${!#}" ] && exit 1; done; echo "install ok installed"'
fake apt-cache 'for a; do [[ $a == -* || $a == depends ]] || echo "$a"; done; for p in $FAKE_CLOSURE; do echo "$p"; done'
fake apt 'echo Listing...; for p in $FAKE_UPGRADABLE; do echo "$p/stable 2.0 amd64 [upgradable from: 1.0]"; done'
fake apt-get '
if [[ " $* " == *" -s "* ]]; then
  if [[ " $* " == *" --only-upgrade "* ]]; then printf "%b" "$FAKE_SIM_UPGRADE"; else printf "%b" "$FAKE_SIM_INSTALL"; fi
  exit 0
fi
echo "apt-get $*" >>"$FAKE_LOG"
[[ " $* " == *" update"* ]] && { echo "W: Failed to fetch http://deb.debian.org  Temporary failure resolving" >&2; exit "${FAKE_UPDATE_RC:-0}"; }
exit 0'
fake sudo 'echo "sudo $*" >>"$FAKE_LOG"; exec "$@"'

failures=0
# name | environment | expected exit (0 or 1) | text expected in the output | text the
# calls must show | text the calls must not show | text the output must not show
cases=(
  "nada a fazer|FAKE_CLOSURE=libc6 FAKE_UPGRADABLE=unrelated|0|^$||install|."
  "atualiza|FAKE_CLOSURE='libc6 cmake' FAKE_UPGRADABLE='libc6 cmake unrelated' FAKE_SIM_UPGRADE='Inst cmake [3.25.1-1] (3.25.1-1+deb12u1 Debian)\nInst libc6 [2.36-9] (2.36-9+deb12u15 Debian)\n'|0|^Atualizando para as versões atuais do Debian 12: cmake libc6$|install --only-upgrade cmake libc6|unrelated|Instalando"
  "instala|FAKE_MISSING=xdotool FAKE_SIM_INSTALL='Inst libxdo3 (1 Debian)\nInst xdotool (1 Debian)\n'|0|^Instalando: xdotool e mais 1 pacotes de que eles dependem$|--no-remove install xdotool|only-upgrade|Atualizando"
  "conflito|FAKE_MISSING=xdotool FAKE_CLOSURE=libc6 FAKE_UPGRADABLE=libc6 FAKE_SIM_INSTALL='Inst xdotool (1 Debian)\nRemv libfoo [1]\n' FAKE_SIM_UPGRADE='Inst libc6 [1] (2 Debian)\nRemv libbar [2]\n'|1|removeria libbar libfoo||install|Instalando"
  "sem root nem sudo|FAKE_UID=1000 FAKE_MISSING=xdotool NO_SUDO=1|1|É preciso ser root, ou ter o sudo instalado, para instalar: xdotool||apt-get|sudo: command not found"
  "sem root, com sudo|FAKE_UID=1000 FAKE_MISSING=xdotool FAKE_SIM_INSTALL='Inst xdotool (1 Debian)\n'|0|^Instalando: xdotool$|sudo apt-get .*install xdotool||É preciso"
  "sem rede|FAKE_MISSING=xdotool FAKE_UPDATE_RC=100|1|Não foi possível instalar xdotool: não foi possível atualizar as listas de pacotes do Debian|update|install xdotool|Failed to fetch"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name env rc says calls nocalls nosay <<<"$row"
  : >"$work/log"
  path="$work/fake:$work/sys"
  if [[ $env == *NO_SUDO=1* ]]; then
    mv "$work/fake/sudo" "$work/sudo.off"
  fi
  out=$(eval "env -i PATH='$path' FAKE_LOG='$work/log' $env bash '$script'" 2>&1)
  got=$?
  [ -f "$work/sudo.off" ] && mv "$work/sudo.off" "$work/fake/sudo"
  calls_made=$(cat "$work/log")
  bad=()
  [ "$got" -eq 0 ] && [ "$rc" -ne 0 ] && bad+=("terminou bem, devia falhar")
  [ "$got" -ne 0 ] && [ "$rc" -eq 0 ] && bad+=("falhou ($got), devia terminar bem")
  grep -Eq -- "$says" <<<"$out" || bad+=("não disse /$says/")
  [ -n "$calls" ] && ! grep -Eq -- "$calls" <<<"$calls_made" && bad+=("não pediu /$calls/")
  [ -n "$nocalls" ] && grep -Eq -- "$nocalls" <<<"$calls_made" && bad+=("pediu /$nocalls/")
  [ -n "$nosay" ] && grep -Eq -- "$nosay" <<<"$out" && bad+=("disse /$nosay/")
  if ((${#bad[@]})); then
    failures=$((failures + 1))
    printf 'FALHOU %s: %s\n--- saída:\n%s\n--- pedidos:\n%s\n' "$name" "${bad[*]}" "$out" "$calls_made"
  else
    echo "ok $name"
  fi
done
exit $((failures > 0))
