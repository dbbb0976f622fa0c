#!/usr/bin/env bash
# scripts/run --help on a configured build: answers with the renderer's options,
# names --standalone and the output path that scripts/run renders to, and
# installs nothing into the home folder.
#
#   RunHelpInstallsNothing.sh <source folder> <build folder> <work folder>
set -euo pipefail

source_dir=$1
build_dir=$2
work=$3

rm -rf "$work"
mkdir -p "$work/home"
help=$(HOME="$work/home" VELMORA_BUILD_DIR="$build_dir" "$source_dir/scripts/run" --help)

fail() {
    echo "FAILED: $*" >&2
    echo "$help" >&2
    exit 1
}
grep -q -- "--standalone" <<<"$help" || fail "the help does not name --standalone"
grep -q -- "--list" <<<"$help" || fail "the help does not name --list"
grep -q -- "--out $source_dir/out/velmora-render.wav" <<<"$help" ||
    fail "the help does not name $source_dir/out/velmora-render.wav as the output"
grep -q -- "--set <parameter ID>=<value>" <<<"$help" || fail "the help lacks the renderer's options"
[ -z "$(ls -A "$work/home")" ] || fail "--help wrote into the home folder: $(ls -A "$work/home")"
echo "scripts/run --help answered and installed nothing"
