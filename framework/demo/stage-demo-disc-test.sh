#!/bin/sh
# The stage demo's --disc option, run from the build's framework folder: a
# relative folder is taken from the current folder, and a folder that cannot
# stand for the disc is named with the reason and ends the program with
# status 1.
#
#   stage-demo-disc-test.sh <stage-demo program> <a file that is not a folder>
set -u
program=$1
file=$2
fail() {
  echo "FAIL: $*"
  exit 1
}

"$program" --disc ../disc --quit-after-ms 500 || fail "a relative disc folder ended with status $?"

empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
check() {
  folder=$1
  why=$2
  output=$("$program" --disc "$folder" 2>&1)
  status=$?
  [ "$status" -eq 1 ] || fail "$folder: status $status, not 1 ($output)"
  case $folder in
    /*) shown=$folder ;;
    *) shown=$(pwd)/$folder ;;
  esac
  case $output in
    *"the disc folder $shown $why"*) ;;
    *) fail "$folder: \"$output\" does not say \"$shown $why\"" ;;
  esac
}
check no-such-folder "does not exist"
check ../no-such-folder "does not exist"
check "$file" "is not a folder"
check "$empty" "has no Sample.mms"
echo "ok"
