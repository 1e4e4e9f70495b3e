#!/usr/bin/env bash
# Holds the `programs:` line that the documents give for xscreensaver's list to the hack's
# settings file: xscreensaver lists a hack by the quoted name that starts its line (without
# one, by the program's name, "Wormdance"), and that name must be the settings' label, the
# one xscreensaver-settings shows with them. Each document must give the line, and every
# line it gives that runs `wormdance --root` must be `"LABEL"  wormdance --root \n\`. The
# man page is read as man shows it (groff).
#
#   packaging/check_saver_line.sh SETTINGS-FILE README MAN-PAGE README.Debian
#
# Exits 77 (skipped) without groff (groff-base; scripts/install-deps --test installs it),
# but fails under CI=true, where every tool is there.
set -euo pipefail
settings=$1
shift

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

if ! command -v groff >/dev/null; then
    [[ "${CI:-}" == true ]] && fail "groff is not installed (scripts/install-deps --test installs it)"
    echo "SKIPPED: groff is not installed (scripts/install-deps --test installs it)."
    exit 77
fi

label=$(sed -n 's/^<screensaver name="[^"]*" _label="\([^"]*\)".*/\1/p' "$settings")
[[ -n "$label" ]] || fail "$settings gives no label"
expected="\"$label\"  wormdance --root \\n\\"

for document in "$@"; do
    if [[ "$document" == *.[1-9] ]]; then
        text=$(groff -man -Tascii -P-cbou "$document" 2>/dev/null)
    else
        text=$(cat "$document")
    fi
    # The lines that end as a programs: entry does, trimmed of their indentation.
    lines=$(grep -E 'wormdance --root \\n\\$' <<<"$text" | sed -E 's/^[[:space:]]+//') \
        || fail "$document gives no programs: line for xscreensaver ('$expected')"
    while IFS= read -r line; do
        [[ "$line" == "$expected" ]] || fail "$document gives the programs: line '$line', not '$expected'"
    done <<<"$lines"
done
echo "the documents' programs: line names the hack \"$label\", as its settings do"
