#!/usr/bin/python3
# Writes microsoft-NNN.ucm for the OEM code pages whose tables in ICU's own data are IBM's, which
# differ from Windows' in a byte or two (437, 860, 861, 863 and 865: 0xE6 is the micro sign, not
# the Greek mu; 852: 0xAA is the not sign, which IBM's table leaves out; 720, 862 and 869: the
# control bytes 1A, 1C and 7F stand for each other there, as on IBM's PC, 862 reads 0xE6 as the mu
# too, 869 reads 0x88 and 0xEF as other signs and 720 leaves 0x80 to 0x90 out). The mappings are
# Microsoft's published tables (unicode.org, VENDORS/MICSFT/PC), as Python's codecs carry them;
# every one is exact both ways, and a character the page does not hold becomes "?".
#   cd platform/data/code_pages && /usr/bin/python3 make_microsoft_oem.py
import codecs

PAGES = (437, 720, 852, 860, 861, 862, 863, 865, 869)

for page in PAGES:
    name = 'microsoft-%d' % page
    lines = ['# Code page %d as Microsoft publishes it (VENDORS/MICSFT/PC/CP%d.TXT), written by' % (page, page),
             '# make_microsoft_oem.py from Python\'s codec cp%d.' % page,
             '<code_set_name>               "%s"' % name,
             '<mb_cur_max>                  1',
             '<mb_cur_min>                  1',
             '<uconv_class>                 "SBCS"',
             '<subchar>                     \\x3F',
             'CHARMAP']
    mappings = []
    for byte in range(256):
        try:
            char = bytes([byte]).decode('cp%d' % page)
        except UnicodeDecodeError:
            continue
        mappings.append((ord(char), byte))
    for code, byte in sorted(mappings):
        lines.append('<U%04X>  \\x%02X |0' % (code, byte))
    lines.append('END CHARMAP')
    with open(name + '.ucm', 'w', encoding='ascii') as out:
        out.write('\n'.join(lines) + '\n')
