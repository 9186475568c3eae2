#!/usr/bin/env bash
# Checks that every C++ file of the project is laid out as .clang-format says, and names the
# files that are not. With --fix it rewrites those files in place instead.
#
#   scripts/check-format.sh          check (exit status 1 if a file needs formatting)
#   scripts/check-format.sh --fix    format every file
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

fix=false
case "${1:-}" in
    "") ;;
    --fix) fix=true ;;
    *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

# Other versions lay out a few constructs differently, so the check runs with the one the
# style was written for.
formatter=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" > /dev/null; then
        formatter="$candidate"
        break
    fi
done
if [ -z "$formatter" ]; then
    echo "check-format: clang-format is not installed (scripts/install-dependencies.sh installs it)" >&2
    exit 1
fi
version="$("$formatter" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')"
if [ "$version" != "14" ]; then
    echo "check-format: needs clang-format 14, found '$("$formatter" --version)'" >&2
    exit 1
fi

# The project's own sources, found without git so that the check also runs in an unpacked
# archive: build trees (any folder holding a CMakeCache.txt, and the folders .gitignore
# names) and the repository's own folder never count, nor does the framework, which lies
# outside the tree.
files=()
while IFS= read -r -d '' file; do
    files+=("${file#./}")
done < <(find . \( -name .git -o -name .cache -o -path './build*' -o -path ./out \
                    -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
                -o -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ ${#files[@]} -eq 0 ]; then
    echo "check-format: no C++ files found under $root" >&2
    exit 1
fi

jobs="$(nproc)"

if $fix; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 8 -P "$jobs" "$formatter" -i --style=file
    echo "check-format: formatted ${#files[@]} files"
    exit 0
fi

# One formatter per file, run in parallel; each prints one line about its file, so the
# lines of parallel runs never mix.
check_one='
    if message="$("$0" --dry-run --Werror --style=file "$1" 2>&1)"; then
        exit 0
    elif grep -q "code should be clang-formatted" <<< "$message"; then
        echo "unformatted $1"
    else
        echo "failed $1: $(head -n 1 <<< "$message")"
    fi'
results="$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$jobs" bash -c "$check_one" "$formatter" | sort)"

if grep -q '^failed ' <<< "$results"; then
    echo "check-format: clang-format failed:" >&2
    sed -n 's/^failed /  /p' <<< "$results" >&2
    exit 1
fi
if [ -n "$results" ]; then
    echo "check-format: these files are not formatted as .clang-format says:" >&2
    sed -n 's/^unformatted /  /p' <<< "$results" >&2
    echo "Run scripts/check-format.sh --fix to format them (or clang-format -i FILE)." >&2
    exit 1
fi

echo "check-format: ${#files[@]} files formatted as .clang-format says"
