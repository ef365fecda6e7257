#!/usr/bin/env bash
# Writes the spreadsheet files the catalogue tests read, with LibreOffice (Debian's
# libreoffice-calc-nogui), as a shop's spreadsheet leaves them:
# - export-resaved.csv: export.csv (a catalogue as kel-store items export writes it) opened in
#   LibreOffice Calc and saved again as CSV, the cells as shown: the leading zeros are gone, 2.50
#   is 2.5, the cells marked against formulas keep their apostrophe.
# - scientific-en.csv, scientific-de.csv: a sheet whose code column shows its numbers in the
#   scientific format, saved as CSV with an English and a German number format (the German one
#   with ';' and decimal commas, as Calc saves it there): "4.00638E+12" and "4,00638E+12".
# Run it from this folder; the results are kept in the repository, so the tests need no LibreOffice.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
as_shown() { echo "csv:Text - txt - csv (StarCalc):$1,34,76,1,,0,false,true,true"; }

cp export.csv "$work/export-resaved.csv"
soffice --headless --infilter=CSV:44,34,76,1 --convert-to "$(as_shown 44)" --outdir "$work/out" \
    "$work/export-resaved.csv" >/dev/null
sed 's/LANG/en/;s/CTRY/US/' scientific.fods.in >"$work/scientific-en.fods"
sed 's/LANG/de/;s/CTRY/DE/' scientific.fods.in >"$work/scientific-de.fods"
soffice --headless --convert-to "$(as_shown 44)" --outdir "$work/out" "$work/scientific-en.fods" >/dev/null
soffice --headless --convert-to "$(as_shown 59)" --outdir "$work/out" "$work/scientific-de.fods" >/dev/null
cp "$work/out/export-resaved.csv" "$work/out/scientific-en.csv" "$work/out/scientific-de.csv" .
