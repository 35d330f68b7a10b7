# shellcheck shell=sh
# Sourced by the scripts that install and build, sh's and bash's alike.
# step LOG COMMAND... runs the command with its input closed and its output
# added to LOG, and on a failure shows the end of the log and ends the
# script.
step() {
  step_log=$1
  shift
  "$@" </dev/null >>"$step_log" 2>&1 && return
  echo "'$*' failed; the end of $step_log:"
  tail -n 30 "$step_log"
  exit 1
}

# The number of processors to build with: nproc is GNU's, getconf is
# POSIX's (macOS has it), and one always works.
cores() {
  nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1
}

# On a virtual machine the host may give part of the processors' time to
# others (steal, in Linux's /proc/stat), which slows every figure and every
# proof alike. cpu_times prints the processors' time so far and the host's
# share of it, in jiffies; steal_since TOTAL STEAL, the share the host took
# since cpu_times printed those, in percent.
cpu_times() {
  awk '/^cpu / { print $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9, $9 }' /proc/stat
}
steal_since() {
  cpu_times | awk -v total="$1" -v steal="$2" \
    '{ printf "%d\n", ($1 > total ? 100 * ($2 - steal) / ($1 - total) : 0) }'
}
