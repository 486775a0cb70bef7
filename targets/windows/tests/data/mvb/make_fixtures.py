#!/usr/bin/python3
# Writes the MobileVB fixtures: a project with its strings file, two form streams and the
# application description. Run in this folder: python3 make_fixtures.py
import struct, uuid

def i32(v): return struct.pack('>i', v)
def u32(v): return struct.pack('>I', v)
def i16(v): return struct.pack('>h', v)
def u8(v): return bytes([v])
def flag(b): return b'\xff' if b else b'\x00'
def color(v): return i32(v)
def ansi(s):
    b = s.encode('cp1252')
    return i32(len(b)) + b + b'\x00'
def wide(s):
    b = s.encode('utf-16-be')
    return u32(0x80000000 | (len(b) // 2)) + b + b'\x00\x00'
def guid(text):
    g = uuid.UUID(text)
    return g.bytes  # big-endian fields as the stream keeps them
def font_a(name, size, style): return ansi(name) + i16(size) + i16(style)
def font_b(name, size, style): return i32(0) + i16(size) + i16(style) + ansi(name)
END = u32(0xAFDECADE)
UNUSED = guid('00000000-0000-0000-0000-000000000000')

def control(number, index, clsid, geometry, tag, body):
    head = i16(number) + i16(index) + guid(clsid) + UNUSED
    if geometry is not None:
        head += b''.join(i16(v) for v in geometry)
    return head + flag(True) + u8(0) + ansi(tag) + i16(0) + body

def form(title, tag, controls, menu):
    head = i32(0) + flag(True) + flag(False) + i16(0) + i16(0) + i16(160) + i16(160)
    head += color(0xFFFFFF) + color(0) + flag(True) * 3 + u8(1) + u8(2) + u8(3)
    head += title + ansi(tag) + i16(len(controls)) + i16(0)
    out = head + b''.join(controls) + END + i16(len(menu)) + i16(0)
    for number, parent, caption, item_tag in menu:
        out += i16(number) + i16(0) + i16(parent) + i16(0) + u8(0) + caption + ansi(item_tag)
    return out + END

button = control(0, -1, '20D10CDA-2019-4DE3-93A3-C3EA875F6831', (10, 120, 60, 16), 'ok',
                 i32(5) + ansi('OK') + color(0xC0C0C0) + color(0) + flag(False) + i32(0) + i32(0)
                 + font_a('Palm Bold', 9, 1) + i32(0))
label = control(0, -1, 'D2F13EE0-7D3A-4609-864B-F4AEAAD2A9A5', (10, 20, 140, 12), '',
                i32(3) + wide('Customer name') + color(0) + i32(0) + color(0xFFFFFF) + flag(False) + i32(0)
                + font_a('Palm Standard', 9, 7) + i32(0))
text = control(0, 1, '0731D15C-2B1C-413C-A690-8EB2382F6C8F', (10, 40, 140, 14), '',
               i32(3) + i32(0) + color(0xFFFFFF) + i32(0) + flag(False) + font_a('Palm Standard', 9, 0)
               + color(0) + flag(True) + i32(0) + flag(False) + ansi('') + i32(0) + ansi('Type here') + i32(0)
               + i32(0) + ansi('hint'))
timer = control(0, -1, 'D76C0F10-BA5F-4FB7-9980-78689DBA8890', None, '', i32(1) + flag(True) + i32(1000))
combo = control(0, -1, '10962B66-EAB8-4B07-9EEF-C7F7CE8324C6', (10, 60, 80, 14), '',
                i32(3) + ansi('Red') + flag(False) + i16(0) + i16(0) + i16(0) + font_b('Palm Standard', 9, 2)
                + color(0) + color(0xFFFFFF) + flag(False) + flag(True) + i32(0))
graphic = control(0, -1, '0EB5CA45-28EE-4537-A762-A746C9DE9CB4', (120, 2, 32, 32), '',
                  i32(3) + color(0xFFFFFF) + flag(False) + ansi('') + flag(True))
main = form(ansi('Orders'), 'main', [label, text, combo, button, timer, graphic],
            [(0, -1, ansi('File'), ''), (1, 0, ansi('Exit'), 'quit')])
open('Orders.0.rpp', 'wb').write(main)
about = form(wide('About Orders'), '', [], [])
open('Orders.frmAbout.rpp', 'wb').write(about)

strings = ['Order saved', 'Delete this order?', '']
data = b''.join(s.encode('cp1252') + b'\x00' for s in strings)
offsets, at = [], (len(strings) + 1) * 4
for s in strings:
    offsets.append(at)
    at += len(s.encode('cp1252')) + 1
open('Orders.rsp', 'wb').write(u32(len(strings)) + b''.join(u32(o) for o in offsets) + data)

open('Orders.vbp', 'wb').write(b'Type=Exe\r\nForm=Orders.frm\r\nName="Orders"\r\n\r\n'
                               b'[AppForge Global]\r\nTargetDevice=PalmOS-DragonBall\r\n')
open('Orders.hsx', 'wb').write(
    b'<?xml version="1.0"?>\r\n<hsx>\r\n'
    b'  <palmbinary outputpath="Orders.prc">\r\n'
    b'    <resource sourcepath="Orders.0.rpp"/>\r\n'
    b'    <resource sourcepath="logo.bmp"/>\r\n'
    b'  </palmbinary>\r\n'
    b'  <palmbundle outputpath="Orders.pdb">\r\n'
    b'    <file sourcepath="Orders.prc"/>\r\n'
    b'  </palmbundle>\r\n'
    b'  <other outputpath="keep.bin"/>\r\n'
    b'</hsx>\r\n')
