#!/usr/bin/env bash
# Holds a man page to its program's --help: every option, short or long, that --help
# lists must head an entry of the page's OPTIONS section, and every option heading an
# entry there must be one that --help lists. Options added later fail this until both
# name them.
#
#   packaging/check_man_options.sh PROGRAM MAN-PAGE
set -euo pipefail
program=$1
page=$2

# The options of a list of option names such as "-h, --help" or "--worms <TEXT>".
option_names() {
    grep -oE '(^|[ ,|[])--?[A-Za-z0-9][A-Za-z0-9-]*' | sed -E 's/^[ ,|[]//' | sort -u
}

# Qt's help lists each option on a line of its own, indented by two blanks, its names and
# value first and its description after two or more blanks; a description's wrapped lines
# are indented further.
help=$("$program" --help)
help_options=$(sed -nE 's/^  (-[^ ].*)$/\1/p' <<<"$help" | sed -E 's/ {2,}.*//' | option_names)

# In the roff source, each entry of the OPTIONS section is a .TP line followed by the line
# that names it, such as `.BR \-h ", " \-\-help` or `.BI \-\-worms " TEXT"`.
page_options=$(awk '
    /^\.SH/ { in_options = ($0 ~ /^\.SH +"?OPTIONS"?$/); next }
    in_options && tag { print; tag = 0; next }
    in_options && /^\.TP/ { tag = 1 }
' "$page" | sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/^\.[A-Z]+ //; s/"//g' | option_names)

if [[ -z "$help_options" ]]; then
    echo "FAILED: '$program --help' lists no options" >&2
    exit 1
fi
if [[ -z "$page_options" ]]; then
    echo "FAILED: $page has no OPTIONS section with entries" >&2
    exit 1
fi

undocumented=$(comm -23 <(echo "$help_options") <(echo "$page_options"))
unknown=$(comm -13 <(echo "$help_options") <(echo "$page_options"))
if [[ -n "$undocumented" || -n "$unknown" ]]; then
    [[ -z "$undocumented" ]] || echo "FAILED: in --help but not in $page:" $undocumented >&2
    [[ -z "$unknown" ]] || echo "FAILED: in $page but not in --help:" $unknown >&2
    exit 1
fi
echo "The man page and --help name the same" $(wc -l <<<"$help_options") "options:" $help_options
