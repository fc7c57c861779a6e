#!/usr/bin/env bash
# Formats every C++ file of the repository (src, platform, tests, bench, tools) in place, as
# .clang-format says. With --check it changes nothing and fails, naming each file and line, where
# a file differs from its formatted self; the test command runs it so.
#
#   bash scripts/format.sh           # before committing
#   bash scripts/format.sh --check
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-} in
  "") mode=(-i) ;;
  --check) mode=(--dry-run --Werror) ;;
  *)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac

# Build trees hold generated sources, which are not ours to format.
mapfile -d '' files < <(find src platform tests bench tools -name 'build*' -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
clang-format "${mode[@]}" "${files[@]}"
