#!/bin/sh
# Extracts the strings the widget looks up into a message template:
#   po/extract-messages.sh OUTPUT.pot [SOURCE...]
# SOURCE paths are relative to the repository's root; without any, the files listed in po/POTFILES.
# The keywords are every way the code names a key of its string table.
set -eu
if [ "$#" -lt 1 ]; then
    echo "usage: $0 OUTPUT.pot [SOURCE...]" >&2
    exit 2
fi
output=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$#" -eq 0 ]; then
    set -- --files-from="$root/po/POTFILES"
fi
exec xgettext --language=C++ --from-code=UTF-8 --add-comments=TRANSLATORS: \
    --keyword= --keyword=Text:1 --keyword=LocalizedStringKey:1 --keyword=localizable:1 \
    --keyword=localizedString:1 --keyword=localizedPlural:1,2 --keyword=localizedFormat:1 \
    --package-name=vexla-widget --directory="$root" --output="$output" "$@"
