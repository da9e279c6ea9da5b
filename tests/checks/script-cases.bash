# shellcheck shell=bash
# Sourced by the CI scripts' tests: run_cases NAME... runs the cases named,
# or every one when none is (ctest runs each as a test of its own, so that
# each holds its limit however dear a process start is). A function
# case_NAME is the case NAME, each "_" of it a "-" (tests/CMakeLists.txt
# reads the cases so, one test each).
run_cases() {
  local asked run
  if [ "$#" -eq 0 ]; then
    for asked in $(compgen -A function case_); do
      asked=${asked#case_}
      set -- "$@" "${asked//_/-}"
    done
  fi
  for asked; do
    run=case_${asked//-/_}
    if ! declare -F "$run" >/dev/null; then
      echo "no case $asked" >&2
      exit 2
    fi
    "$run"
  done
}
