#!/usr/bin/env bash
# Times CI (.ci/run) on a fresh clone of this repository, step by step, from
# the "ci-step:" lines that .ci/run and scripts/test.sh print as each step
# begins. Builds without ccache, as CI does.
#
#   bash scripts/ci-time.sh [--cores LIST] [--keep] [REVISION]
#
# --cores LIST  pins the whole run to those cores (taskset -c LIST), e.g. 0,1
#               for a two-core machine; nproc, ninja and ctest then see only
#               them.
# --keep        keeps the clone and its build folders.
# REVISION      what to clone (default: HEAD of this repository's checkout).
# The full log is kept beside the table, in the folder it names.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

cores="" keep=0 revision=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "ci-time: unknown option $1" >&2; exit 2 ;;
    *) revision=$1; shift ;;
  esac
done

commit=$(git -C "$here" rev-parse --verify "$revision^{commit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/vesk-ci-time.XXXXXX")
log="$work/ci.log"
cleanup() {
  if [ "$keep" -eq 0 ]; then
    # Keep only the log.
    find "$work" -mindepth 1 -maxdepth 1 ! -name ci.log -exec rm -rf {} +
  fi
}
trap cleanup EXIT

git clone --quiet --no-hardlinks "$here" "$work/vesk"
git -C "$work/vesk" checkout --quiet --detach "$commit"

runner=()
if [ -n "$cores" ]; then runner=(taskset -c "$cores"); fi
echo "ci-time: .ci/run of $(git -C "$here" log -1 --format='%h %s' "$commit")"
echo "ci-time: in $work/vesk, cores: ${cores:-all} ($(${runner[@]+"${runner[@]}"} nproc) seen), log: $log"

begin=$(date +%s)
status=0
(
  cd "$work/vesk"
  unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
  export CCACHE_DISABLE=1
  ${runner[@]+"${runner[@]}"} bash .ci/run
) >"$log" 2>&1 || status=$?
finish=$(date +%s)

# Each step lasts from its marker to the next one; "end" only closes a step.
grep '^ci-step: ' "$log" | awk -v begin="$begin" -v finish="$finish" -v status="$status" '
  { name[NR] = $2; at[NR] = $3 }
  END {
    total = finish - begin
    printf "%-12s %8s %7s\n", "step", "seconds", "share"
    for (i = 1; i <= NR; i++) {
      if (name[i] == "end") continue
      until = (i < NR) ? at[i + 1] : finish
      printf "%-12s %8d %6.1f%%\n", name[i], until - at[i], total ? 100 * (until - at[i]) / total : 0
    }
    printf "%-12s %8d %6.1f%%\n", "total", total, 100
    if (status != 0) printf "ci-time: .ci/run failed (exit status %d); see the log\n", status
  }'
exit "$status"
