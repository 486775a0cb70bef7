#!/bin/sh
# Fills corpus/<target>/ under the given folder (default: build-fuzz) with small seeds taken from
# the hand-written files of the tests and examples. Targets that read a first "mode" byte get
# each seed once per mode that fits it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-fuzz}/corpus
mkdir -p "$out"

seed() {  # seed <target> <mode byte as octal or ""> <file>
  dir="$out/$1"
  mkdir -p "$dir"
  name=$(printf '%s_%s' "$2" "$(basename "$3")" | tr -c 'A-Za-z0-9._\n' '_')
  if [ -n "$2" ]; then
    { printf "\\$2"; cat "$3"; } > "$dir/$name"
  else
    cp "$3" "$dir/$name"
  fi
}

# Projects: every hand-written old project.
for f in $(find "$root" -name '*.qpr' -not -path '*/build*' -size -64k); do
  seed fuzz_project_load "" "$f"
  seed fuzz_convert "" "$f"
done

# Scans: the first byte picks the kind (see fuzz_target_scan.cpp).
data=$root/targets/dotnet-java-data/tests/data
for f in "$data"/ini/*.ini; do seed fuzz_target_scan 000 "$f"; done
for f in "$data"/key/*.txt; do seed fuzz_target_scan 001 "$f"; done
for f in "$data"/properties/*.properties; do seed fuzz_target_scan 002 "$f"; done
for f in $(find "$data"/java -name '*.java'); do seed fuzz_target_scan 003 "$f"; done
for f in "$data"/jar/*.jar; do seed fuzz_target_scan 006 "$f"; seed fuzz_target_scan 016 "$f"; done
printf '<?xml version="1.0" encoding="UTF-8"?>\n<project>\n  <file path="src/Messages.properties"/>\n</project>\n' \
  > "$out/jpx.tmp"
seed fuzz_target_scan 004 "$out/jpx.tmp"
printf '[sys]\nSourcePath=src\n' > "$out/jpr.tmp"
seed fuzz_target_scan 005 "$out/jpr.tmp"
rm -f "$out/jpx.tmp" "$out/jpr.tmp"

# Sources, XLIFF and XML files (see fuzz_source_xliff_scan.cpp): the first byte picks the kind,
# for a source file by its extension; XML files also with segmentation (023) and as multilingual
# files (047): the byte is 9, 19 and 39, each 9 modulo 10.
xsd=$root/targets/xml-source-device/tests/data
for f in "$xsd"/src/* "$root"/examples/xsd/*.cpp "$root"/examples/java/*.java $(find "$data"/java -name '*.java'); do
  case "$f" in
    *.c|*.cpp|*.h) seed fuzz_source_xliff_scan 002 "$f" ;;
    *.java) seed fuzz_source_xliff_scan 004 "$f" ;;
    *.pl) seed fuzz_source_xliff_scan 007 "$f" ;;
    *.pas) seed fuzz_source_xliff_scan 006 "$f" ;;
    *.bas) seed fuzz_source_xliff_scan 001 "$f" ;;
  esac
done
for f in "$xsd"/xliff/*.xlf "$root"/examples/xsd/*.xlf; do seed fuzz_source_xliff_scan 010 "$f"; done
printf '<!DOCTYPE a [<!ENTITY e "v">]>\n<a x="1&#10;&#9;2" y="a\n b"><b z="&#13;&e;">t &amp; &e; &lt;</b>\n<b>Two. Sentences! Here</b></a>\n' \
  > "$out/refs.tmp"
for f in "$xsd"/xml/*.xml "$root"/examples/xsd/*.xml "$out/refs.tmp"; do
  for mode in 011 023 047; do seed fuzz_source_xliff_scan $mode "$f"; done
  # The XML reader and writer: no options, and white space kept apart (see fuzz_xml_reader.cpp).
  for mode in 000 003; do seed fuzz_xml_reader $mode "$f"; done
done
rm -f "$out/refs.tmp"

# Pictures: each fixture through its own class (modes 4 + 8*class) and the stored form (mode 0).
pics=$root/core/tests/data/pictures
seed fuzz_pictures 004 "$pics/tiny24.bmp"
seed fuzz_pictures 014 "$pics/tiny8.ico"
seed fuzz_pictures 024 "$pics/tiny.jpg"
seed fuzz_pictures 034 "$pics/tiny.gif"
seed fuzz_pictures 044 "$pics/tiny.png"
for p in "TBitmap:tiny8.bmp" "TPngObject:tiny.png" "TGifImage:tiny.gif"; do
  cls=${p%%:*}
  file=$pics/${p#*:}
  size=$(wc -c < "$file")
  {
    printf '\000'
    printf "\\$(printf '%03o' ${#cls})"
    printf '%s' "$cls"
    # The size field: all but PNG.
    [ "$cls" = TPngObject ] || printf "\\$(printf '%03o' $((size & 255)))\\$(printf '%03o' $(((size >> 8) & 255)))\\000\\000"
    cat "$file"
  } > "$out/stored.tmp"
  mkdir -p "$out/fuzz_pictures"
  mv "$out/stored.tmp" "$out/fuzz_pictures/stored_$cls"
done

# Mapping files: the first byte picks components, properties or keywords.
mkdir -p "$out/fuzz_mappings"
printf '\000<components><item name="TMyLabel" class="TRadLabel"><properties><item name="Caption"/></properties></item></components>' \
  > "$out/fuzz_mappings/components"
printf '\000<mappings><component name="TOld" class="TRadLabel"/></mappings>' > "$out/fuzz_mappings/old_mappings"
printf '\001<properties><item name="Hint*"/><delete name="Caption"/></properties>' > "$out/fuzz_mappings/properties"
printf '\002<keywords><item name="Label" class="TRadLabel"/></keywords>' > "$out/fuzz_mappings/keywords"

# Options: the options files the tests read.
for f in $(find "$root" -name '*.qlo' -not -path '*/build*' -size -64k); do seed fuzz_options "" "$f"; done

# PE images: the MinGW fixtures of the PE reader tests.
for f in "$root"/platform/tests/data/pe/*.exe "$root"/platform/tests/data/pe/*.dll "$root"/targets/windows/tests/data/pe/*.exe "$root"/targets/windows/tests/data/pe/*.dll; do
  seed fuzz_pe_reader "" "$f"
  seed fuzz_pe_checks "" "$f"
done

# Palm databases and bitmaps (mode byte 000: a bitmap family).
palm=$root/targets/xml-source-device/tests/data/palm
for f in "$palm"/*.prc; do seed fuzz_palm_database "" "$f"; done
for f in "$palm"/*.palm; do seed fuzz_palm_bitmap 000 "$f"; done
# Symbian resource scripts as the preprocessor leaves them.
for f in $(find "$root/targets/xml-source-device/tests/data" -name '*.rpp' 2>/dev/null); do
  seed fuzz_symbian_statements "" "$f"
done
# Message tables and version information: those of the Windows fixture, through pefile when the
# system interpreter has it.
if /usr/bin/python3 -c 'import pefile' 2>/dev/null; then
  mkdir -p "$out/fuzz_win_resource_texts"
  /usr/bin/python3 - "$root/platform/tests/data/pe/localize32.exe" "$out/fuzz_win_resource_texts" <<'PY'
import sys, pefile
pe = pefile.PE(sys.argv[1])
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if t.id not in (11, 16):
        continue
    for n in t.directory.entries:
        for l in n.directory.entries:
            d = l.data.struct
            with open("%s/res%d_%s_%d" % (sys.argv[2], t.id, n.id, l.id), "wb") as f:
                f.write(pe.get_data(d.OffsetToData, d.Size))
PY
fi
# RGX pictures: a raw and a run-length coded 2-bit image (128-byte header, then rows).
mkdir -p "$out/fuzz_rgx_image"
for enc in 000 001; do
  { printf "\\012\\005\\$enc\\002\\000\\000\\000\\000\\007\\000\\001\\000"; head -c 116 /dev/zero;
    printf '\033\344\303\033\377\000'; } > "$out/fuzz_rgx_image/rgx_$enc"
done
# Dialog and menu templates: the first byte picks menu (bit 0) and build (bit 1); see
# fuzz_dialog_templates.cpp. The templates come from the dialog fixture through pefile.
pe=$root/platform/tests/data/pe
if /usr/bin/python3 -c 'import pefile' 2>/dev/null; then
  /usr/bin/python3 - "$pe/dialogs32.exe" "$out/fuzz_dialog_templates" <<'PY'
import os, sys, pefile
pe, out = pefile.PE(sys.argv[1]), sys.argv[2]
os.makedirs(out, exist_ok=True)
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if t.id not in (4, 5):
        continue
    for n in t.directory.entries:
        for l in n.directory.entries:
            data = pe.get_data(l.data.struct.OffsetToData, l.data.struct.Size)
            for build in (0, 2):
                mode = (1 if t.id == 4 else 0) | build
                open(os.path.join(out, '%d_%d_%d' % (t.id, n.id, mode)), 'wb').write(bytes([mode]) + data)
PY
fi
# Windows resource scripts: as they are (000), with every type disabled (177) and translated (200).
# With them the dialog sweep's scripts: every control statement and escape.
sweep=$(mktemp -d)
python3 "$root/scripts/dialog-peer/make_sweep_scripts.py" "$sweep"
for f in "$root"/targets/windows/tests/data/rc/*.rc "$sweep/statements.rc" "$sweep/texts.rc"; do
  seed fuzz_rc_script 000 "$f"
  seed fuzz_rc_script 177 "$f"
  seed fuzz_rc_script 200 "$f"
done
rm -rf "$sweep"

# Import readers: dictionary files, translation repositories and TMX files of the tests (the TMX
# target's first byte picks the native language and cancelling).
imp=$root/document/tests/data/import
for f in "$imp"/*.qld; do seed fuzz_qld_file "" "$f"; done
seed fuzz_btr_file "" "$imp/repository.xml"
for f in "$imp"/*.tmx "$root"/core/tests/data/tmx/*.tmx "$root"/tm/tests/data/tmx/*.tmx; do
  seed fuzz_tmx_file 000 "$f"
  seed fuzz_tmx_file 001 "$f"
done
# Delphi form streams: the first byte's low bit builds instead of scanning.
for f in "$root"/targets/windows/tests/data/forms/*.bin; do
  seed fuzz_vcl_form_stream 000 "$f"
  seed fuzz_vcl_form_stream 001 "$f"
done
# Image-list streams: two size bytes (16 x 16) before the stream.
mkdir -p "$out/fuzz_image_list"
{ printf '\017\017'; cat "$root"/targets/windows/tests/data/forms/imagelist.dat; } > "$out/fuzz_image_list/imagelist.dat"

# Accelerator tables: the entries of the resource test (flags, key, id, padding; 0x80 ends).
mkdir -p "$out/fuzz_win_accelerators"
printf '\011\000\106\000\101\234\000\000\011\000\107\000\101\234\000\000\211\000\160\000\102\234\000\000' \
  > "$out/fuzz_win_accelerators/repeated_ids"
printf '\013\000\117\000\311\000\000\000\220\000\160\000\314\000\000\000' > "$out/fuzz_win_accelerators/ctrl_alt"
# Resource-string maps and ReportBuilder reports: the fixtures of the Delphi tests.
forms=$root/targets/windows/tests/data/forms
seed fuzz_drc_map "" "$forms/delphiapp.drc"
for f in "$forms"/report.bin "$forms"/main.bin; do seed fuzz_report_builder "" "$f"; done
# .NET project files of both Visual Studio layouts, a solution, a Borland project and group.
netdata=$data/net
for f in "$netdata"/msbuild/App.csproj "$netdata"/msbuild/App.sln "$netdata"/vs2003/App.csproj \
  "$netdata"/vs2003/AssemblyInfo.cs; do
  mkdir -p "$out/fuzz_net_projects"
  cp "$f" "$out/fuzz_net_projects/$(basename "$(dirname "$f")")_$(basename "$f")"
done
printf '%s\n' '<?xml version="1.0" encoding="utf-8"?>' '<BorlandProject>' \
  '  <PersonalityInfo><Option><Option Name="Personality">CSharp.Personality</Option></Option></PersonalityInfo>' \
  '  <CSharp.Personality><FileList><File FileName="Texts.resx" ContainerId="ResXCompiler" /></FileList></CSharp.Personality>' \
  '  <Default.Personality><Projects><Projects Name="Lib.dll">Lib\Lib.bdsproj</Projects></Projects></Default.Personality>' \
  '</BorlandProject>' > "$out/fuzz_net_projects/borland"
# .NET forms: mode byte (source language, bit 3 a ".Designer" source), the ".resx", a NUL, the source.
netform() {  # netform <mode byte as octal> <source file or "">
  mkdir -p "$out/fuzz_net_form_reader"
  { printf "\\$1"; cat "$netdata/designer/Form1.resx"; [ -z "$2" ] || { printf '\000'; cat "$netdata/designer/$2"; }; } \
    > "$out/fuzz_net_form_reader/$1_${2:-none}"
}
netform 000 ""
netform 001 Form1.cs
netform 011 Form1.Designer.cs
netform 012 Form1.Designer.vb
# Palm applications with forms and alerts (first byte: overlay options).
for f in "$palm"/*.prc; do seed fuzz_palm_forms 000 "$f"; seed fuzz_palm_forms 003 "$f"; done
# Palm XML resource descriptions (first byte: the node class of every element; 013 each its own).
for f in "$palm"/*.xrd; do seed fuzz_palm_xrd 000 "$f"; seed fuzz_palm_xrd 013 "$f"; done
# Desktop files and Symbian project files.
mkdir -p "$out/fuzz_desktop_file" "$out/fuzz_symbian_mmp"
printf '%s' '<?xml version="1.0" encoding="utf-8"?><desktop language="de" col="2" row="r1"><path><item>All</item>' \
  '<item>app.exe</item></path><fields><item class="TContextCol" width="100"/><item class="TNativeCol"/></fields>' \
  '<languages><item lang="de" width="7"/></languages></desktop>' > "$out/fuzz_desktop_file/desktop.qds"
printf 'TARGET        demo.app\r\nTARGETPATH    \\system\\apps\\demo\r\nUID  0x100039CE 0x10005B91\r\nSOURCEPATH    ..\\data\r\nRESOURCE      demo.rss\r\nUSERINCLUDE   ..\\inc . // ours\r\nSYSTEMINCLUDE \\epoc32\\include epoc32/include\r\n' \
  > "$out/fuzz_symbian_mmp/demo.mmp"

echo "seeds in $out"

# .NET support library: ".resources" files, the fixture assembly, serialized items.
net=$root/platform/netscanner/tests/data
for f in "$net"/*.resources; do seed fuzz_net_resources 000 "$f"; done
seed fuzz_net_resources 001 "$net/Fixture.dll"
for f in "$net"/*.b64; do
  base64 -d "$f" > "$out/$(basename "$f" .b64).bin"
  seed fuzz_net_resources 002 "$out/$(basename "$f" .b64).bin"
  rm -f "$out/$(basename "$f" .b64).bin"
done
# Visual Basic form texts and MobileVB files (first byte: 0 form stream, 1 strings file).
for f in "$root"/targets/windows/tests/data/vb/*.frm; do seed fuzz_vb_forms "" "$f"; done
for f in "$root"/targets/windows/tests/data/mvb/*.rpp; do seed fuzz_mvb_streams 000 "$f"; done
for f in "$root"/targets/windows/tests/data/mvb/*.rsp; do seed fuzz_mvb_streams 001 "$f"; done
# Designer sources: the first byte picks the scanner, then the ".resx" text, a NUL and the source.
designer() {  # designer <mode byte as octal> <source file>
  mkdir -p "$out/fuzz_net_designer"
  { printf "\\$1"; cat "$data/net/designer/Form1.resx"; printf '\000'; cat "$data/net/designer/$2"; } \
    > "$out/fuzz_net_designer/$1_$2"
}
designer 000 Form1.Designer.cs
designer 001 Form1.Designer.cs
designer 002 Form1.Designer.vb
designer 203 Form1.Designer.cs
# Map files: the test's file made with struct, and its header followed by its stored page.
tmm=$root/tm/tests/data/tmm
seed fuzz_tmm_file "" "$tmm/links.tmm"
mkdir -p "$out/fuzz_tmm_file"
{ head -c 24 "$tmm/links.tmm"; cat "$tmm/links.page1"; } > "$out/fuzz_tmm_file/links_with_page"

# Memory sessions: the first byte's low bit picks the element "tm" over the stream; bit 1 lets the
# memory take any back-end, bit 2 gives it a connection of its own (see fuzz_tm_session.cpp).
# Streams: 32-bit little-endian lengths before bytes or UTF-16 code units.
len32() { printf "\\$(printf '%03o' $(($1 & 255)))\\$(printf '%03o' $((($1 >> 8) & 255)))\\000\\000"; }
ansi() { len32 "${#1}"; printf '%s' "$1"; }
wide() { len32 "${#1}"; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; }
version='\003\000\011\000'  # the current memory version, 589827
ses=$out/fuzz_tm_session
mkdir -p "$ses"
for mode in 000 004; do
  { printf "\\$mode\\000"; ansi en; printf "$version"; wide ""; ansi ""
    wide /tmp/tm; ansi ""; wide ""; wide ""; wide ""; ansi ""; len32 0; } > "$ses/stream_dbisam_$mode"
done
for mode in 002 006; do
  { printf "\\$mode\\013"; ansi de; printf "$version"; wide quillory; ansi "$(printf '%048d' 7)"
    wide tm; ansi tcp; wide db.example; wide someone; wide schema; ansi "$(printf '%048d' 3)"
    len32 2; wide Port=3306; wide Charset=utf8; } > "$ses/stream_mysql_$mode"
  { printf "\\$mode\\016"; ansi en; printf "$version"; wide ""; ansi ""
    wide 2809; ansi ""; wide 127.0.0.1; wide ""; wide ""; ansi ""; len32 0; } > "$ses/stream_server_$mode"
done
hex=$(printf '%096d' 0 | tr 0 a)
for mode in 001 005; do
  { printf "\\$mode"; printf '<tm version="589827" language="en"><database type="DBISAM" name="/tmp/tm"/></tm>'; } \
    > "$ses/xml_dbisam_$mode"
done
for mode in 003 007; do
  { printf "\\$mode"; printf '<tm version="589827" user="quillory" password="%s" language="de">' "$hex"
    printf '<database type="MySQL" protocol="tcp" name="tm" address="db.example" user="someone" password="%s"' "$hex"
    printf ' schema="s" params="Port=3306;Charset=utf8"/></tm>'; } > "$ses/xml_mysql_$mode"
  { printf "\\$mode"; printf '<tm language="en"><database type="TMServer" name="2809" address="127.0.0.1"/></tm>'; } \
    > "$ses/xml_server_$mode"
  { printf "\\$mode"; printf '<tm><database type="Paradox" name="data/tm"/></tm>'; } > "$ses/xml_paradox_$mode"
done
# Found by fuzzing: a memory made without a connection given a cut session; a database password
# that is not hexadecimal (the memory must stay as it was).
printf '\000\000' > "$ses/found_cut_without_connection"
{ printf '\001<tm language="fr"><database type="DBISAM" name="/x" user="u" password="%s"/></tm>' \
    "$(printf '%048d' 0 | tr 0 z)"; } > "$ses/found_password_not_hex"

# The grid's private clipboard format: the first byte is the current cell (low nibble the row,
# high nibble the column: 0x21 is the German column of the second row).
grid=$out/fuzz_grid_selection
mkdir -p "$grid"
{ printf '\041<?xml version="1.0" encoding="UTF-8"?>\n<selection><left>2</left><top>1</top><right>3</right>'
  printf '<bottom>2</bottom><drag left="2" top="1" right="3" bottom="2"/><row index="0"><text index="0">Datei</text>'
  printf '<text index="1">checked</text></row><row index="1"><field index="0" class="TStringField">Okay</field>'
  printf '<field index="1" class="TIntegerField" null="true"/></row></selection>'; } > "$grid/two_rows"
{ printf '\045<selection><row index="0"><field index="0" class="TColorField">clBlue</field></row></selection>'; } \
  > "$grid/colour"
# Found by fuzzing: an added area past the data's bounds (written, but not saved for undo), and
# indexes far past any grid.
{ printf '\040<selection><left>0</left><top>0</top><right>0</right><bottom>1</bottom>'
  printf '<drag left="0" top="0" right="0" bottom="0"/><item left="0" top="2" right="0" bottom="2"/>'
  printf '<row index="0"><text index="0">inside</text></row><row index="2"><text index="0">added</text></row>'
  printf '</selection>'; } > "$grid/found_area_past_bounds"
{ printf '\040<selection><left>4000000000</left><top>-4000000000</top><right>4000000000</right>'
  printf '<bottom>4000000000</bottom><drag left="4000000000" right="4000000000" bottom="4000000000"/>'
  printf '<item left="-4000000000" right="4000000000"/><row index="0"><text index="4000000000">x</text></row>'
  printf '</selection>'; } > "$grid/far_indexes"

# The remote memory's decoders: the first byte picks a text (0), a status (1) or records (2), whose
# names and values are cut at NUL bytes.
rem=$out/fuzz_remote_text
mkdir -p "$rem"
printf '\000Gr\303\266\303\237e \360\237\230\200' > "$rem/text"
printf '\000\355\240\200\300\257\364\220\200\200\342\202' > "$rem/bad_text"
printf '\001004' > "$rem/status"
printf '\002ID_\00042\000NAME_\000Handbuch\000DESCRIPTION_\000\000LANGUAGE_\000de-CH\000LANGUAGEID_\0007\000DATA_\000&Datei\000HOTKEY_\000D\000DATAL_\000long' \
  > "$rem/records"
# Found by fuzzing: a hotkey outside the basic plane.
printf '\002DATA_\000x\000HOTKEY_\000\360\237\230\200' > "$rem/found_hotkey_pair"

# The settings store's text form: a whole file, one cut short inside a key, comments and stray lines.
reg=$out/fuzz_settings_store
mkdir -p "$reg"
printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge]\nROOTDIR=/opt/appforge\n@=default\n' > "$reg/whole"
printf '\357\273\277; comment\r\n[/SOFTWARE/Classes/psffile/DefaultIcon]\r\n@=/opt/psf/icon\r\n[HKEY_LOCAL_MA' > "$reg/cut_short"
printf 'stray=line\n[]\n[unclosed\n# note\nNAME\n[K]\nA = b\n' > "$reg/stray_lines"

# Queries through the ODBC engine on SQLite (see fuzz_odbc_sqlite_query.cpp): ordered by name,
# number, collation and a column the result does not hold, with limits, compounds, comments and
# quoted names.
odbc=$out/fuzz_odbc_sqlite_query
mkdir -p "$odbc"
printf 'SELECT ID, NAME, NOTE FROM T WHERE ID < 6 ORDER BY NAME' > "$odbc/by_name"
printf 'SELECT NAME, ID FROM T ORDER BY 1 DESC, 2 LIMIT 3 OFFSET 1' > "$odbc/by_number"
printf 'SELECT NAME FROM T ORDER BY ID DESC' > "$odbc/not_selected"
printf 'SELECT ID, NOTE FROM T ORDER BY NOTE COLLATE NOCASE DESC NULLS LAST' > "$odbc/collation"
printf "SELECT \"NAME\", 'a''b' AS [x y] FROM T /* ORDER BY */ -- ORDER BY\nORDER BY (SELECT 1) , \`NAME\`" > "$odbc/quoted"
printf 'WITH q AS (SELECT * FROM T ORDER BY ID) SELECT NAME FROM q UNION ALL SELECT NAME FROM U ORDER BY 1 LIMIT ?' > "$odbc/compound"
printf 'SELECT NAME, row_number() OVER (ORDER BY ID) AS n FROM T ORDER BY n' > "$odbc/window"

# Folders of tables (see fuzz_table_folder.cpp): a mode byte (1: dBase, 2: the password given,
# 4: an index file follows, 8: it is an .NDX, 16: the table is written), the table and the blob
# (or memo) file each after a 16-bit little-endian length, then the index file so, the index side
# file last.
# The tables are pxlib's own (the tests' ql_px_table tool of the ordinary build) and Python's dbf
# module's; a seed whose peer is missing is left out.
tf=$out/fuzz_table_folder
mkdir -p "$tf"
tmp=$(mktemp -d)
length16() { n=$(wc -c < "$1"); printf "\\$(printf '%03o' $((n & 255)))\\$(printf '%03o' $(((n >> 8) & 255)))"; }
folder_seed() {  # folder_seed <name> <mode octal> <table> <blob file or ""> <index text>
  {
    printf "\\$2"
    length16 "$3"; cat "$3"
    if [ -n "$4" ]; then length16 "$4"; cat "$4"; else printf '\000\000'; fi
    printf '%s' "$5"
  } > "$tf/$1"
}
px=${PX_TABLE:-$root/build/tm/database/ql_px_table}
if [ -x "$px" ]; then
  "$px" create "$tmp/PRODUCTS.DB" - >/dev/null
  "$px" create "$tmp/LOCKED.DB" secret >/dev/null
  "$px" memo "$tmp/NOTES.db" "$tmp/NOTES.mb" >/dev/null
  "$px" alltypes "$tmp/ITEMS.db" "$tmp/ITEMS.mb" >/dev/null
  "$px" bytes "$tmp/RAW.DB" >/dev/null
  folder_seed paradox 000 "$tmp/PRODUCTS.DB" "" ""
  folder_seed paradox_every_type 000 "$tmp/ITEMS.db" "$tmp/ITEMS.mb" ""
  folder_seed paradox_bytes 000 "$tmp/RAW.DB" "" ""
  folder_seed paradox_index 000 "$tmp/PRODUCTS.DB" "" "$(printf 'unique\tBYNAME\tNAME;NAME_DE\nindex\tX\tNOTE\n')"
  folder_seed paradox_protected 002 "$tmp/LOCKED.DB" "" ""
  folder_seed paradox_memo 000 "$tmp/NOTES.db" "$tmp/NOTES.mb" ""
fi
if /usr/bin/python3 -c 'import dbf' 2>/dev/null; then
  /usr/bin/python3 -c "
import datetime, dbf, sys
t = dbf.Table(sys.argv[1], 'ID N(6,0); TITLE C(30); OK L; DAY D; PRICE N(8,2)', codepage='cp1252', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append((1, 'Title one', True, datetime.date(2024, 5, 6), 1.5))
t.append((2, 'Caf\xe9', False, None, None))
t.append((3, 'Gone', None, None, 2.25))
dbf.delete(t[2])
t.close()" "$tmp/ITEMS.dbf"
  folder_seed dbase 001 "$tmp/ITEMS.dbf" "" ""
  folder_seed dbase_index 001 "$tmp/ITEMS.dbf" "" "$(printf 'primary\tPK\tID\nindex\tBYTITLE\tTITLE\n')"
  # The sweep's tables of every field type: FoxPro and Visual FoxPro with their .fpt memos,
  # nullable fields, binary numbers and date times, Clipper's wide character field.
  /usr/bin/python3 "$root/tm/database/tests/tools/dbf_sweep.py" make "$tmp/sweep"
  for t in clp db3 fp vfp; do
    T=$(echo "$t" | tr a-z A-Z)
    memo=$(ls "$tmp/sweep/$t-0/ALL_$T".[df][bp]t 2>/dev/null | head -1)
    folder_seed "dbase_all_$t" 001 "$tmp/sweep/$t-0/ALL_$T.dbf" "$memo" "$(printf 'unique\tPK\tID\n')"
    folder_seed "dbase_all_${t}_written" 021 "$tmp/sweep/$t-0/ALL_$T.dbf" "$memo" "$(printf 'unique\tPK\tID\n')"
  done
fi
# dBase tables with their memo and index files (tm/database/tests/data/dbase, made by peers).
dbase_seed() {  # dbase_seed <name> <mode octal> <table> <memo file or ""> <index file>
  {
    printf "\\$2"
    length16 "$3"; cat "$3"
    if [ -n "$4" ]; then length16 "$4"; cat "$4"; else printf '\000\000'; fi
    length16 "$5"; cat "$5"
  } > "$tf/$1"
}
fixtures=$root/tm/database/tests/data/dbase
dbase_seed dbase_mdx 005 "$fixtures/PRODUCTS.DBF" "$fixtures/PRODUCTS.DBT" "$fixtures/PRODUCTS.MDX"
dbase_seed dbase_mdx_written 025 "$fixtures/PRODUCTS.DBF" "$fixtures/PRODUCTS.DBT" "$fixtures/PRODUCTS.MDX"
dbase_seed dbase_mdx_expression 005 "$fixtures/NOTES.DBF" "" "$fixtures/NOTES.MDX"
dbase_seed dbase_ndx 015 "$fixtures/ITEMS.DBF" "" "$fixtures/ITEMS.NDX"
dbase_seed dbase_ndx_written 035 "$fixtures/ITEMS.DBF" "" "$fixtures/ITEMS_TITLE.NDX"
dbase_seed dbase_memo_written 021 "$fixtures/PRODUCTS.DBF" "$fixtures/PRODUCTS.DBT" /dev/null
rm -rf "$tmp"
# Generated tables of texts (fuzz_table_texts.cpp): a mode byte (bit 0 Paradox, bits 1-2 the
# languages), then each text's 16-bit length, a count of bytes and the bytes: the lengths on each
# side of the pool's sizes and runs, in one and in three languages.
tt="$out/fuzz_table_texts"
mkdir -p "$tt"
texts_seed() {  # texts_seed <name> <mode octal> <length>...
  name=$1 mode=$2
  shift 2
  {
    printf "\\$mode"
    for n in "$@"; do printf "\\$(printf %03o $((n & 255)))\\$(printf %03o $((n >> 8)))\\032Caf\351 texts of every length"; done
  } > "$tt/$name"
}
lengths="1 252 253 254 511 512 8088 8089 8188 8189 8191 8192"
for mode in 000 001 004 005; do texts_seed "lengths_$mode" $mode $lengths; done
texts_seed empty 000 0 0
