#!/usr/bin/python3
# Writes Form1.resx: the resource of a localizable form in the shape the Windows Forms designer
# writes it (meta entries ">>name.Name/Type/Parent/ZOrder"; no Parent entries for list-view
# columns and menu items, as the designer writes them). Checked with Mono's resgen:
#   ./make_form1_resx.py && resgen Form1.resx /tmp/Form1.resources
FW = 'System.Windows.Forms, Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089'
out = ['''<?xml version="1.0" encoding="utf-8"?>
<root>
  <resheader name="resmimetype">
    <value>text/microsoft-resx</value>
  </resheader>
  <resheader name="version">
    <value>2.0</value>
  </resheader>
  <resheader name="reader">
    <value>System.Resources.ResXResourceReader, System.Windows.Forms, Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089</value>
  </resheader>
  <resheader name="writer">
    <value>System.Resources.ResXResourceWriter, System.Windows.Forms, Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089</value>
  </resheader>
  <assembly alias="System.Drawing" name="System.Drawing, Version=2.0.0.0, Culture=neutral, PublicKeyToken=b03f5f7f11d50a3a" />
  <assembly alias="mscorlib" name="mscorlib, Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089" />''']


def data(name, value, typ=None, space=False):
    n = name.replace('>', '&gt;')
    a = f' type="{typ}"' if typ else ''
    s = ' xml:space="preserve"' if space else ''
    out.append(f'  <data name="{n}"{a}{s}>\n    <value>{value}</value>\n  </data>')


def control(name, cls, parent, z, loc, size, text=None, tab=0):
    data(f'{name}.Location', loc, 'System.Drawing.Point, System.Drawing')
    data(f'{name}.Size', size, 'System.Drawing.Size, System.Drawing')
    data(f'{name}.TabIndex', str(tab), 'System.Int32, mscorlib')
    if text is not None:
        data(f'{name}.Text', text, space=True)
    data(f'>>{name}.Name', name, space=True)
    data(f'>>{name}.Type', f'System.Windows.Forms.{cls}, {FW}', space=True)
    data(f'>>{name}.Parent', parent, space=True)
    data(f'>>{name}.ZOrder', str(z), space=True)


def item(name, cls, text):
    data(f'{name}.Text', text, space=True)
    data(f'>>{name}.Name', name, space=True)
    data(f'>>{name}.Type', f'System.Windows.Forms.{cls}, {FW}', space=True)


data('$this.Localizable', 'True', 'System.Boolean, mscorlib')
control('checkBox1', 'CheckBox', 'groupBox1', 0, '16, 24', '120, 20', 'Remember me', 0)
control('groupBox1', 'GroupBox', 'panel1', 0, '8, 8', '200, 64', 'Options', 0)
control('button1', 'Button', 'panel1', 1, '8, 80', '75, 23', 'OK', 1)
control('panel1', 'Panel', '$this', 2, '12, 12', '220, 120', None, 0)
control('label1', 'Label', '$this', 1, '12, 140', '100, 16', 'Name:', 1)
item('columnHeader1', 'ColumnHeader', 'First')
item('columnHeader2', 'ColumnHeader', 'Last')
control('listView1', 'ListView', '$this', 0, '12, 160', '220, 80', None, 2)
item('menuItem1', 'MenuItem', '&amp;File')
item('menuItem2', 'MenuItem', '&amp;Open')
item('menuItem3', 'MenuItem', 'E&amp;xit')
data('>>mainMenu1.Name', 'mainMenu1', space=True)
data('>>mainMenu1.Type', f'System.Windows.Forms.MainMenu, {FW}', space=True)
data('$this.ClientSize', '244, 252', 'System.Drawing.Size, System.Drawing')
data('$this.Text', 'Designer form', space=True)
data('>>$this.Name', 'Form1', space=True)
data('>>$this.Type', f'System.Windows.Forms.Form, {FW}', space=True)
out.append('</root>\n')
open('Form1.resx', 'w', newline='\r\n').write('\n'.join(out))
