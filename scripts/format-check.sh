#!/usr/bin/env bash
# Checks every tracked C/C++ source against .clang-format without changing anything (dry run,
# each difference an error). Uses Debian's clang-format (package clang-format); CLANG_FORMAT names
# another binary. Lists the files that are not formatted and exits 1 when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "format-check: $clang_format not found (apt-get install clang-format)" >&2
    exit 2
fi
echo "format-check: $("$clang_format" --version)"

count=$(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | wc -l)
# One reported difference per file is enough to name it; files are checked in parallel.
mapfile -t bad < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' \
    | xargs -0 -r -n 1 -P "${FORMAT_JOBS:-4}" sh -c \
        '"$0" --style=file --dry-run -Werror --ferror-limit=1 "$1" >/dev/null 2>&1 || echo "$1"' \
        "$clang_format" \
    | sort)

if [ ${#bad[@]} -ne 0 ]; then
    printf '  %s\n' "${bad[@]}"
    echo "format-check: ${#bad[@]} of $count files differ from .clang-format" \
         "(show one: $clang_format --style=file --dry-run FILE; fix: $clang_format -i FILE)"
    exit 1
fi
echo "format-check: $count files formatted"
