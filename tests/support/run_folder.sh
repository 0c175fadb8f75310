# Run folders of the tests' scripts, made and cleared as the test support
# makes and clears them (TestSupport.h: makeRunFolder, clearRunFolders): the
# tests' mark, a prefix, the pid of the script, its pid namespace and
# mktemp's six characters. A folder that a run killed outright (or at
# ctest's time limit) left goes with the next run of the same prefix; nothing
# else does.
#   . run_folder.sh
#   folder=$(qv_run_folder PARENT PREFIX) || exit 1

# Whether no process of the machine runs in the pid namespace NS any more.
# Only a run of the first pid namespace (the kernel's own, of a fixed inode)
# can tell: it holds every other. A process whose namespace it may not read
# is placed by its status (one number alone: this namespace).
qv_pid_namespace_gone() {
  local seen unseen f
  [ "$(stat -L -c %i /proc/self/ns/pid)" = 4026531836 ] || return 1
  seen=$(stat -L -c '%n %i' /proc/[1-9]*/ns/pid 2>/dev/null)
  awk -v ns="$1" '$2 == ns { found = 1 } END { exit found }' <<<"$seen" || return 1
  unseen=$(comm -23 <(printf '%s\n' /proc/[1-9]*/ns/pid | sort) <(awk '{ print $1 }' <<<"$seen" | sort))
  for f in $unseen; do
    [ -e "${f%/ns/pid}" ] || continue
    awk '/^NSpid:/ { found = 1; exit NF != 2 } END { exit !found }' "${f%/ns/pid}/status" \
      2>/dev/null || return 1
  done
}

# Removes PARENT's run folders of PREFIX whose run is gone: only this user's
# folders in themselves (no link), named exactly so (numbers without a
# leading zero, nothing after the six characters), whose process is gone (in
# this pid namespace) or whose pid namespace is gone, and that hold no mount
# (a stopped share would hold the removal).
qv_clear_run_folders() {
  local parent=$1 prefix=$2 own left name pid ns
  own=$(stat -L -c %i /proc/self/ns/pid) || return 1
  for left in "$parent"/qvteste-"$prefix"*; do
    name=${left##*/}
    [[ $name =~ ^qvteste-"$prefix"([1-9][0-9]{0,9})-([1-9][0-9]{0,19})-[A-Za-z0-9]{6}$ ]] || continue
    pid=${BASH_REMATCH[1]}
    ns=${BASH_REMATCH[2]}
    [ "$name" = "qvteste-$prefix$pid-$ns-${name: -6}" ] || continue
    if [ "$ns" = "$own" ]; then
      [ "$pid" != $$ ] || continue
      { kill -0 "$pid" || [ -e "/proc/$pid" ]; } 2>/dev/null && continue
    else
      qv_pid_namespace_gone "$ns" || continue
    fi
    [ -d "$left" ] && [ ! -L "$left" ] && [ -O "$left" ] || continue
    awk -v under="$left/" '(substr($5 "/", 1, length(under)) == under) { found = 1 }
                           END { exit !found }' /proc/self/mountinfo && continue
    rm -rf --one-file-system -- "$left"
  done
}

# Clears PARENT's folders of PREFIX left by runs that are gone, then makes
# this run's and says its path.
qv_run_folder() {
  local ns
  ns=$(stat -L -c %i /proc/self/ns/pid) || return 1
  qv_clear_run_folders "$1" "$2"
  mktemp -d "$1/qvteste-$2$$-$ns-XXXXXX"
}
