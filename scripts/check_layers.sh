#!/usr/bin/env bash
# scripts/check_layers.sh: fails when a source file includes a header of a layer above its own.
# The driver's folders stand in layers (docs/architecture.md): a file may include headers of its
# own folder and of every lower layer, never of a higher one or of another folder in the same
# layer. The engine stand-in (host/, host/api/) and the program (cli/) include nothing of the
# driver but driver/abi/. The SQL module (sql/) is built on the public API alone: it includes
# its own headers and those of host/include/orval/, nothing else of the tree. Every folder below
# driver/ must have a layer here.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A layer=(
  [abi]=0
  [engine]=1
  [frame]=2
  [fields]=3 [expr]=3 [cipher]=3
  [keys]=4 [security]=4
  [storage/lock]=5 [storage/memo]=5 [storage/index]=5
  [storage/dbf]=6
  [create]=7 [protection]=7
  [cursor]=8
  [adapter]=9 [exports]=9
  [module]=10
)

failures=0
fail() {
  echo "check_layers: $*" >&2
  failures=$((failures + 1))
}

# The driver folder a header path such as "storage/dbf/dbf_file.h" names, or nothing.
folder_of_include() {
  local dir=${1%/*}
  [ "$dir" = "$1" ] && return 0
  if [ -n "${layer[$dir]+set}" ]; then
    echo "$dir"
  elif [ -d "driver/$dir" ]; then
    echo "$dir"
  fi
}

includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }

while IFS= read -r file; do
  own=${file#driver/}
  own=${own%/*}
  if [ -z "${layer[$own]+set}" ]; then
    fail "$file: the folder driver/$own has no layer in scripts/check_layers.sh"
    continue
  fi
  while IFS= read -r inc; do
    target=$(folder_of_include "$inc")
    [ -z "$target" ] || [ "$target" = "$own" ] && continue
    if [ -z "${layer[$target]+set}" ]; then
      fail "$file includes $inc of driver/$target, which has no layer"
    elif [ "${layer[$target]}" -ge "${layer[$own]}" ]; then
      fail "$file (layer ${layer[$own]}, $own) includes $inc (layer ${layer[$target]}, $target)"
    fi
  done < <(includes "$file")
done < <(find driver -name '*.h' -o -name '*.cpp' | sort)

while IFS= read -r file; do
  while IFS= read -r inc; do
    target=$(folder_of_include "$inc")
    [ -n "$target" ] && [ "$target" != abi ] && fail "$file includes $inc: outside the driver only driver/abi is shared"
  done < <(includes "$file")
done < <(find host cli -path host/lgx01 -prune -o \( -name '*.h' -o -name '*.cpp' \) -print | sort)

while IFS= read -r file; do
  while IFS= read -r inc; do
    case $inc in
      orval/*) [ -e "host/include/$inc" ] || [ "$inc" = orval/codes.h ] || [ "$inc" = orval/expr_errors.h ] ||
        [ "$inc" = orval/version.h ] || fail "$file includes $inc, which is no public header" ;;
      */*) fail "$file includes $inc: the SQL module sees only the public API" ;;
      *) [ -e "sql/$inc" ] || fail "$file includes $inc, which is not a header of sql/" ;;
    esac
  done < <(includes "$file")
done < <(find sql \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$failures" -gt 0 ]; then
  echo "check_layers: $failures include(s) against the layers" >&2
  exit 1
fi
echo "check_layers: every include points down" >&2
