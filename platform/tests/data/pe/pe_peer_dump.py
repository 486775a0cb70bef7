#!/usr/bin/python3
# Prints the resource table of a PE file as an independent tool sees it, one line per resource:
#   res <type> <name> <language> <size> <code page> <data in hex>
# then, in "pefile" mode, the version strings and declared translations pefile parses:
#   version <table key> <name> <value as UTF-8 in hex>
#   var <name> <values separated by commas>
# with types and names as decimal numbers or as 'TEXT'. "pefile" mode adds the checksum pefile
# computes and its warnings (without the generic one about a byte that makes up much of the
# file); "llvm" mode reads the output of llvm-readobj --coff-resources.
import re
import subprocess
import sys


def pefile_dump(path):
    import pefile
    pe = pefile.PE(path)
    print('checksum', pe.generate_checksum())
    for w in pe.get_warnings():
        if not (w.startswith('Byte 0x') and 'makes up' in w):
            print('warning', w.replace('\n', ' '))
    if not hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):
        return
    ident = lambda e: "'%s'" % e.name.decode('utf-8') if e.name is not None else str(e.id)
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for n in t.directory.entries:
            for l in n.directory.entries:
                s = l.data.struct
                data = pe.get_data(s.OffsetToData, s.Size)
                print('res', ident(t), ident(n), l.id, s.Size, s.CodePage, data.hex())
    for fileinfo in getattr(pe, 'FileInfo', None) or []:
        for fi in fileinfo:
            if fi.Key == b'StringFileInfo':
                for st in fi.StringTable:
                    for k, v in st.entries.items():
                        print('version', st.LangID.decode(), k.decode(), v.hex())
            elif fi.Key == b'VarFileInfo':
                for var in fi.Var:
                    for k, v in var.entry.items():
                        print('var', k.decode(), v.replace(' ', ','))


def llvm_dump(path):
    out = subprocess.run(['llvm-readobj', '--coff-resources', path], check=True, capture_output=True, text=True).stdout
    key = lambda text: (re.search(r'\(ID (\d+)\)', text).group(1) if '(ID ' in text else "'%s'" % text.strip())
    typ = name = lang = None
    size = page = None
    hexdata = None
    for line in out.splitlines():
        s = line.strip()
        if s.startswith('Type: '):
            typ = key(s[6:].rstrip(' ['))
        elif s.startswith('Name: '):
            name = key(s[6:].rstrip(' ['))
        elif s.startswith('Language: '):
            lang = key(s[10:].rstrip(' ['))
        elif s.startswith('DataSize: '):
            size = int(s[10:])
        elif s.startswith('Codepage: '):
            page = int(s[10:])
        elif s == 'Data (':
            hexdata = ''
        elif s == ')' and hexdata is not None:
            print('res', typ, name, lang, size, page, hexdata.lower())
            hexdata = None
        elif hexdata is not None:
            m = re.match(r'[0-9A-F]+: ((?:[0-9A-F]+ ?)+)', s)
            if m:
                hexdata += m.group(1).replace(' ', '')


if __name__ == '__main__':
    (pefile_dump if sys.argv[1] == 'pefile' else llvm_dump)(sys.argv[2])
