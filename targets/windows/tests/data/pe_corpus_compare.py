#!/usr/bin/python3
# Compares what the binary target read of a PE file and built from it with what pefile reads.
#   pe_corpus_compare.py <original> <rows dump> <built copy> [interface language]
# The dump holds "res <type> <name> <language>" per resource the reader lists, "row <node path>
# <link name> <native>" per row (UTF-8 in hex, '-' for empty) and "error"/"builderror" lines.
# Every translation is the native between guillemets. Prints one line for the file:
#   file <name> <resources> <rows> <texts compared> <translations found in the copy> <differences>
# then "diff <kind> <file> <detail>" per difference.
import os
import struct
import sys

import pefile

OPEN, CLOSE = '\u00ab', '\u00bb'
RT_MENU, RT_DIALOG, RT_STRING, RT_VERSION = 4, 5, 6, 16


def unhex(text):
    return '' if text == '-' else bytes.fromhex(text).decode('utf-8')


def key(entry):
    return "'%s'" % entry.name.decode('utf-8') if entry.name is not None else str(entry.id)


def load(path):
    pe = pefile.PE(path)
    warnings = {w for w in pe.get_warnings() if not (w.startswith('Byte 0x') and 'makes up' in w)}
    resources = {}
    if hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):
        for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
            for n in t.directory.entries:
                for l in n.directory.entries:
                    s = l.data.struct
                    resources.setdefault((key(t), key(n)), {})[l.id] = pe.get_data(s.OffsetToData, s.Size)
    versions = {}
    for fileinfo in getattr(pe, 'FileInfo', None) or []:
        for fi in fileinfo:
            if fi.Key == b'StringFileInfo':
                for st in fi.StringTable:
                    for k, v in st.entries.items():
                        versions[k.decode('utf-8', 'replace')] = v.decode('utf-8', 'replace')
    sections = [(s.Name.rstrip(b'\0'), s.Characteristics) for s in pe.sections]
    return pe, warnings, resources, versions, sections


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def u16(self):
        v, = struct.unpack_from('<H', self.data, self.at)
        self.at += 2
        return v

    def u32(self):
        v, = struct.unpack_from('<I', self.data, self.at)
        self.at += 4
        return v

    def sz(self):
        end = self.at
        while end + 1 < len(self.data) and self.data[end:end + 2] != b'\0\0':
            end += 2
        text = self.data[self.at:end].decode('utf-16-le', 'replace')
        self.at = end + 2
        return text

    def sz_or_ord(self):
        if self.data[self.at:self.at + 2] == b'\xff\xff':
            self.at += 4
            return ''
        return self.sz()

    def align(self):
        self.at = (self.at + 3) & ~3


def dialog_texts(data):
    r = Reader(data)
    ex = len(data) >= 4 and struct.unpack_from('<HH', data) == (1, 0xFFFF)
    if ex:
        r.at = 8
        r.u32()
        style = r.u32()
    else:
        style = r.u32()
        r.u32()
    count = r.u16()
    r.at += 8
    r.sz_or_ord()
    r.sz_or_ord()
    texts = [r.sz()]
    if style & 0x40:
        r.u16()
        if ex:
            r.at += 4
        r.sz()
    for _ in range(count):
        r.align()
        r.at += 4 + 4 + 4 + 8 + 4 if ex else 4 + 4 + 8 + 2
        r.sz_or_ord()
        texts.append(r.sz_or_ord())
        extra = r.u16()
        r.at += extra
    return [t for t in texts if t]


def menu_texts(data):
    r = Reader(data)
    version, offset = r.u16(), r.u16()
    texts = []
    if version == 1:
        r.at = 4 + offset

        def level():
            while r.at < len(data):
                r.align()
                r.at += 12
                flags = r.u16()
                texts.append(r.sz())
                if flags & 1:
                    r.align()
                    r.u32()
                    level()
                if flags & 0x80:
                    return
    else:
        def level():
            while r.at < len(data):
                flags = r.u16()
                if not flags & 0x10:
                    r.u16()
                texts.append(r.sz())
                if flags & 0x10:
                    level()
                if flags & 0x80:
                    return
    level()
    return [t for t in texts if t]


def string_texts(data, block):
    r = Reader(data)
    strings = {}
    for i in range(16):
        if r.at + 2 > len(data):
            break
        n = r.u16()
        text = data[r.at:r.at + 2 * n].decode('utf-16-le', 'replace')
        r.at += 2 * n
        if text:
            strings[str((block - 1) * 16 + i)] = text
    return strings


def message_texts(data):
    r = Reader(data)
    messages = []
    for block in range(r.u32()):
        low, high, offset = struct.unpack_from('<III', data, 4 + 12 * block)
        at = offset
        for id in range(low, high + 1):
            length, flags = struct.unpack_from('<HH', data, at)
            body = data[at + 4:at + length]
            text = body.decode('utf-16-le' if flags & 1 else 'cp1252', 'replace')
            messages.append((str(id), text.split('\0', 1)[0]))
            at += length
    return messages


FOLDERS_ALL = {1: 'Cursors', 12: 'Cursors', 2: 'Bitmaps', 3: 'Icons', 14: 'Icons', 4: 'Menus', 5: 'Dialogs',
               6: 'Strings', 9: 'Accelerators', 10: 'RcDatas', 11: 'Messages', 16: 'Versions', 24: 'Manifests'}
def version_block(data, at):
    """A version block at at: (key, value bytes, children, the offset after it)."""
    length, value_length, kind = struct.unpack_from('<HHH', data, at)
    end = at + length
    r = Reader(data)
    r.at = at + 6
    block_key = r.sz()
    r.align()
    size = value_length * 2 if kind == 1 else value_length
    value = data[r.at:r.at + size]
    r.at += size
    children = []
    while True:
        r.align()
        if r.at + 6 > end:
            break
        child = version_block(data, r.at)
        if child[3] <= r.at:
            break
        children.append(child)
        r.at = child[3]
    return block_key, value, children, end


def version_strings(data):
    """The strings of the first string table of a version resource."""
    for child in version_block(data, 0)[2]:
        if child[0].lower() == 'stringfileinfo' and child[2]:
            return {k: v.decode('utf-16-le', 'replace').split('\0', 1)[0] for k, v, _, _ in child[2][0][2]}
    return {}


RT_MESSAGETABLE = 11
FOLDERS = {RT_MENU: 'Menus', RT_DIALOG: 'Dialogs', RT_STRING: 'Strings', RT_MESSAGETABLE: 'Messages',
           RT_VERSION: 'Versions'}


# A project's default excluded characters: a text of these alone (and of control characters and
# white space) gets no row.
EXCLUDED = set('-+0123456789\u20ac$\u00a3=_,.;:<>()[]{}/\\?!*#@%&\u00a4~^|\'"')


def translatable(text):
    return any(c not in EXCLUDED and ord(c) >= 32 and ord(c) != 127 and c not in ' \t\r\n' for c in text)


def texts_of(typ, name, data):
    """The texts of a resource the target translates, as (link name, text) pairs in order."""
    if typ == RT_DIALOG:
        return [('Text', t) for t in dialog_texts(data)]
    if typ == RT_MENU:
        return [('Text', t) for t in menu_texts(data)]
    if typ == RT_MESSAGETABLE:
        return message_texts(data)
    if typ == RT_STRING:
        return sorted(string_texts(data, int(name)).items(), key=lambda p: int(p[0]))
    return None


def main(original, dump, built, lang='C'):
    name = os.path.basename(original) + ('' if lang == 'C' else '@' + lang.split('.')[0])
    diffs = []

    def diff(kind, detail):
        diffs.append((kind, detail))

    listed, rows, errors = {}, {}, []
    for line in open(dump, encoding='utf-8'):
        w = line.split()
        if w[0] == 'res':
            listed[(w[1], w[2])] = int(w[3])
        elif w[0] == 'row':
            rows.setdefault(unhex(w[1]), []).append((unhex(w[2]), unhex(w[3])))
        else:
            errors.append((w[0], unhex(w[1])))
    for kind, text in errors:
        diff({'error': 'scan-error', 'builderror': 'build-error'}.get(kind, kind), text)

    try:
        pe, warnings, resources, versions, sections = load(original)
    except pefile.PEFormatError as e:
        print('file', name, 0, sum(len(v) for v in rows.values()), 0, 0, len(diffs), 'not-pe')
        for kind, detail in diffs:
            print('diff', kind, name, detail)
        return
    for k in resources:
        if k not in listed:
            diff('resource-missing', '%s/%s' % k)
    for k, lang in listed.items():
        if k not in resources:
            diff('resource-extra', '%s/%s' % k)
        elif lang not in resources[k]:
            diff('language', '%s/%s %d not in %s' % (k + (lang, sorted(resources[k]))))

    # What the scan read against the peer's copy of the same language.
    expected_rows = {}
    for (t, n), lang in listed.items():
        if (t, n) not in resources or lang not in resources[(t, n)] or not t.isdigit():
            continue
        folder = FOLDERS.get(int(t))
        if folder is None or int(t) == RT_VERSION:
            continue
        try:
            texts = texts_of(int(t), n, resources[(t, n)][lang])
        except (struct.error, IndexError) as e:
            diff('peer-parse', '%s/%s %s' % (t, n, e))
            continue
        # Texts of excluded characters alone (numbers, version numbers) get no row.
        texts = [p for p in texts if translatable(p[1])]
        node = folder + '.' + n.strip("'")
        ours = [(l, v) for l, v in rows.get(node, []) if v and (int(t) in (RT_STRING, RT_MESSAGETABLE) or l == 'Text')]
        expected_rows[node] = texts
        if ours != texts:
            missing = [p for p in texts if p not in ours]
            extra = [p for p in ours if p not in texts]
            diff({RT_DIALOG: 'dialog-text', RT_MENU: 'menu-text', RT_STRING: 'string-text',
                  RT_MESSAGETABLE: 'message-text'}[int(t)],
                 '%s missing %r extra %r' % (node, missing[:3], extra[:3]))
    compared = sum(len(v) for v in expected_rows.values())
    # The strings of the version resource's copy the scan read (pefile parses the first copy alone).
    for (t, n), lang in listed.items():
        if t == str(RT_VERSION) and lang in resources.get((t, n), {}):
            try:
                versions = version_strings(resources[(t, n)][lang])
            except (struct.error, IndexError) as e:
                diff('peer-parse', '%s/%s %s' % (t, n, e))
            break
    version_rows = {l: v for node, rs in rows.items() if node.startswith('Versions.') for l, v in rs}
    for k, v in versions.items():
        if not v or not translatable(v):
            continue
        compared += 1
        if version_rows.get(k) != v:
            diff('version-text', '%s: %r read as %r' % (k, v, version_rows.get(k)))

    # The built copy.
    checked = 0
    if not os.path.exists(built):
        diff('build-missing', built)
    else:
        try:
            bpe, bwarnings, bresources, bversions, bsections = load(built)
        except pefile.PEFormatError as e:
            diff('built-unreadable', str(e))
        else:
            for w in sorted(bwarnings - warnings):
                diff('built-warning', w.replace('\n', ' ')[:200])
            if [s[0] for s in bsections] != [s[0] for s in sections]:
                diff('built-sections', '%r became %r' % ([s[0] for s in sections], [s[0] for s in bsections]))
            # Every resource the scan read is written again under language 0, in place of its
            # other language versions; one without texts keeps its bytes.
            for (t, n), lang in listed.items():
                if (t, n) not in resources or lang not in resources[(t, n)]:
                    continue
                folder = FOLDERS_ALL.get(int(t), t) if t.isdigit() else t.strip("'")
                node = folder + '.' + n.strip("'")
                texts = [v for _, v in rows.get(node, []) if v and not v.lstrip('-').isdigit()]
                copies = bresources.get((t, n), {})
                if list(copies) != [0]:
                    diff('built-languages', '%s/%s has %s' % (t, n, sorted(copies)))
                if not texts and copies.get(0) != resources[(t, n)][lang]:
                    diff('built-changed', '%s/%s' % (t, n))
            for node, texts in expected_rows.items():
                folder, n = node.split('.', 1)
                t = str({v: k for k, v in FOLDERS.items()}[folder])
                k = (t, n if (t, n) in bresources else "'%s'" % n)
                if k not in bresources:
                    diff('built-lost', node)
                    continue
                want = [(l, OPEN + v + CLOSE) for l, v in texts]
                found = [[p for p in texts_of(int(t), k[1], bresources[k][0]) if translatable(p[1])]] if 0 in bresources[k] else []
                checked += len(want)
                if want not in found:
                    diff('built-translation', '%s: %r not in %r' % (node, want[:2], [f[:2] for f in found]))
            for k, v in versions.items():
                if not v or version_rows.get(k) != v:
                    continue
                checked += 1
                if bversions.get(k) != OPEN + v + CLOSE:
                    diff('built-version', '%s: %r' % (k, bversions.get(k)))
    print('file', name, sum(len(v) for v in resources.values()), sum(len(v) for v in rows.values()), compared, checked,
          len(diffs))
    for kind, detail in diffs:
        print('diff', kind, name, detail)


if __name__ == '__main__':
    main(*sys.argv[1:5])
