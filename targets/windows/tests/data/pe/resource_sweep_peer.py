#!/usr/bin/python3
# Prints the menus, string tables, message tables, version resources and accelerator tables of PE
# files as pefile finds them, for each file named on the command line:
#   file <path>
#   warning <text>                                      what pefile remarks on (but a resource-only
#                                                       module's missing entry point)
#   lang <type> <name> <language>                      every resource of these types
#   R <kind> <name> <what a reader finds>               the texts and values a reader must give
#   T <kind> <name> <position> <text>                   a text a build translates
#   D <kind> <name> <position> <fields>                 every other field, which a build keeps
#   B <kind> <name> <data in hex>                       the resource's bytes
# String tables and version resources come from pefile's own parsers; menus, message tables and
# accelerator tables (which pefile leaves as bytes) are read here from the published layouts, each
# block of a message table from its offset (ANSI texts in code page 1252). Texts are
# printed in ASCII, every other character as \uXXXX.
import re
import struct
import sys

import pefile


def esc(text):
    units = text.encode('utf-16-le', 'surrogatepass')
    codes = struct.unpack('<%dH' % (len(units) // 2), units)
    return ''.join(chr(c) if 0x20 <= c < 0x7f and c != 0x5c else '\\u%04X' % c for c in codes)


def ident(entry):
    return entry.name.decode('utf-8') if entry.name is not None else str(entry.id)


def wide_z(data, at):
    end = at
    while end + 1 < len(data) and data[end:end + 2] != b'\0\0':
        end += 2
    return data[at:end].decode('utf-16-le', 'surrogatepass'), end + 2


def menu(name, data, out):
    version, = struct.unpack_from('<H', data, 0)
    if version == 0:
        header, = struct.unpack_from('<H', data, 2)
        out.append('D menu %s header version=0 size=%d' % (name, header))
        at, depth, index = 4 + header, 0, 0
        while at + 2 <= len(data):
            flags, = struct.unpack_from('<H', data, at)
            at += 2
            item = 0
            if not flags & 0x10:
                item, = struct.unpack_from('<H', data, at)
                at += 2
            text, at = wide_z(data, at)
            out.append('D menu %s %d flags=0x%04x id=%d depth=%d' % (name, index, flags, item, depth))
            out.append('R menu %s %d option=0x%04x id=%d text=%s' % (name, index, flags, item, esc(text)))
            if text:
                out.append('T menu %s %d %s' % (name, index, esc(text)))
            if flags & 0x10:
                depth += 1
            elif flags & 0x80:
                depth -= 1
            index += 1
    elif version == 1:
        offset, help_id = struct.unpack_from('<HI', data, 2)
        out.append('D menu %s header version=1 offset=%d helpid=%d' % (name, offset, help_id))
        at, depth, index, items = 4 + offset, 0, 0, 0
        while at + 14 <= len(data):
            kind, state, item, info = struct.unpack_from('<IIIH', data, at)
            text, at = wide_z(data, at + 14)
            at = (at + 3) & ~3
            sub_help = None
            if info & 0x01:
                sub_help, = struct.unpack_from('<I', data, at)
                at += 4
            out.append('D menu %s %d type=0x%x state=0x%x id=%d resinfo=0x%x helpid=%s depth=%d' %
                       (name, index, kind, state, item, info, sub_help, depth))
            if kind != 2:  # an item of type 2 is no item to a reader
                option = (0x10 if info & 0x01 else 0) | (0x80 if info & 0x80 else 0)
                out.append('R menu %s %d option=0x%04x id=%d text=%s' % (name, items, option, item, esc(text)))
                items += 1
                if text:
                    out.append('T menu %s %d %s' % (name, index, esc(text)))
            if info & 0x01:
                depth += 1
            elif info & 0x80:
                depth -= 1
            index += 1
    else:
        out.append('D menu %s header version=%d bytes=%s' % (name, version, data.hex()))


def strings(name, data, out):
    found = {}
    pefile.parse_strings(data, (int(name) - 1) * 16, found)
    for number in range(16):
        string_id = (int(name) - 1) * 16 + number
        text = found.get(string_id, '')
        if text:
            out.append('R string %s %d text=%s' % (name, string_id, esc(text)))
            out.append('T string %s %d %s' % (name, string_id, esc(text)))
        else:
            out.append('D string %s %d empty' % (name, string_id))


def version(pe, name, struct_, out):
    before = len(getattr(pe, 'FileInfo', None) or [])
    pe.parse_version_information(struct_)
    fixed = pe.VS_FIXEDFILEINFO[-1] if getattr(pe, 'VS_FIXEDFILEINFO', None) else None
    if fixed is not None:
        out.append('D version %s fixed %s' % (name, fixed.__pack__().hex()))
    infos = pe.FileInfo[before:] if len(pe.FileInfo) > before else []
    for fileinfo in infos:
        for fi in fileinfo:
            if fi.Key == b'StringFileInfo':
                for table, st in enumerate(fi.StringTable):
                    out.append('D version %s table %d key=%s' % (name, table, st.LangID.decode()))
                    for key, value in st.entries.items():
                        k, v = key.decode('utf-8', 'surrogatepass'), value.decode('utf-8', 'surrogatepass')
                        # pefile spells a character beyond the BMP as the text of its surrogates
                        v = re.sub(r'\\u(d[89ab][0-9a-f]{2})\\u(d[c-f][0-9a-f]{2})',
                                   lambda m: struct.pack('<HH', int(m.group(1), 16), int(m.group(2), 16))
                                   .decode('utf-16-le'), v)
                        if table == 0 and v:
                            out.append('R version %s %s text=%s' % (name, esc(k), esc(v)))
                            out.append('T version %s %d/%s %s' % (name, table, esc(k).replace(' ', '\\u0020'), esc(v)))
                        else:
                            out.append('D version %s %d/%s=%s' % (name, table, esc(k), esc(v)))
            elif fi.Key == b'VarFileInfo':
                for var in fi.Var:
                    for key, value in var.entry.items():
                        out.append('D version %s var %s=%s' % (name, key.decode(), value.replace(' ', ',')))


def messages(name, data, out):
    blocks, = struct.unpack_from('<I', data, 0)
    for block in range(blocks):
        low, high, at = struct.unpack_from('<III', data, 4 + 12 * block)
        out.append('D message %s block%d low=%d high=%d' % (name, block, low, high))
        for message in range(low, high + 1):
            length, flags = struct.unpack_from('<HH', data, at)
            body = data[at + 4:at + length]
            if flags == 1:
                text = wide_z(body, 0)[0]
            else:
                text = body.split(b'\0', 1)[0].decode('cp1252', 'replace')
            if text:
                out.append('R message %s %d text=%s' % (name, message, esc(text)))
                out.append('T message %s %d %s' % (name, message, esc(text)))
                out.append('D message %s %d flags=%d' % (name, message, flags))
            else:
                out.append('D message %s %d flags=%d empty' % (name, message, flags))
            at += length


def accelerators(name, data, out):
    for index in range(len(data) // 8):
        flags, key, command, pad = struct.unpack_from('<HHHH', data, index * 8)
        out.append('R accel %s %d flags=0x%x key=%d id=%d' % (name, index, flags, key, command))
        out.append('D accel %s %d pad=%d' % (name, index, pad))


def dump(path):
    pe = pefile.PE(path)
    print('file', path)
    for w in pe.get_warnings():
        if not (w.startswith('Byte 0x') and 'makes up' in w) and 'AddressOfEntryPoint' not in w:
            print('warning', w.replace('\n', ' '))
    out = []
    for t in getattr(pe, 'DIRECTORY_ENTRY_RESOURCE', None).entries if hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE') else []:
        if t.id not in (4, 6, 9, 11, 16):
            continue
        for n in t.directory.entries:
            for l in n.directory.entries:
                s = l.data.struct
                data = pe.get_data(s.OffsetToData, s.Size)
                print('lang', t.id, ident(n), l.id)
                print('B', {4: 'menu', 6: 'string', 9: 'accel', 11: 'message', 16: 'version'}[t.id], ident(n), data.hex())
                if t.id == 4:
                    menu(ident(n), data, out)
                elif t.id == 6:
                    strings(ident(n), data, out)
                elif t.id == 9:
                    accelerators(ident(n), data, out)
                elif t.id == 11:
                    messages(ident(n), data, out)
                else:
                    version(pe, ident(n), s, out)
    for line in out:
        print(line)


if __name__ == '__main__':
    for path in sys.argv[1:]:
        dump(path)
