# Run folders of the tests' scripts, made and cleared as the test support
# makes and clears them (TestSupport.h: makeRunFolder, clearRunFolders): the
# tests' mark, a prefix, the pid of the script, its pid namespace and
# mktemp's six characters. A folder that a run killed outright (or at
# ctest's time limit) left goes with the next run of the same prefix; nothing
# else does.
#   . run_folder.sh
#   folder=$(qv_run_folder PARENT PREFIX) || exit 1

# Removes PARENT's run folders of PREFIX whose run is gone: only this user's
# folders in themselves (no link), named exactly so (a pid without a leading
# zero, nothing after the six characters), whose process of this pid
# namespace is gone, and that hold no mount (a stopped share would hold the
# removal).
qv_clear_run_folders() {
  local parent=$1 prefix=$2 ns left name pid
  ns=$(stat -L -c %i /proc/self/ns/pid) || return 1
  for left in "$parent"/qvteste-"$prefix"*; do
    name=${left##*/}
    [[ $name =~ ^qvteste-"$prefix"([1-9][0-9]{0,9})-([0-9]+)-[A-Za-z0-9]{6}$ ]] || continue
    pid=${BASH_REMATCH[1]}
    [ "$name" = "qvteste-$prefix$pid-$ns-${name: -6}" ] && [ "$pid" != $$ ] || continue
    { kill -0 "$pid" || [ -e "/proc/$pid" ]; } 2>/dev/null && continue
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
