#!/usr/bin/python3
# Makes the dBase table of a version 5 database target with Python's dbf module (package
# python3-dbf): px/FRUITS.DBF, keyed by ID through the side file px/FRUITS.qlx. Two of its
# rows share the native text "Apple".
#   cd Utils/qpr2q7p/tests/data/upgrade/database && /usr/bin/python3 make_fixture.py
import os

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))
path = os.path.join(HERE, 'px', 'FRUITS.DBF')
if os.path.exists(path):
    os.remove(path)
table = dbf.Table(path, 'ID N(5,0); NAME C(30); NAME_DE C(30)', codepage='cp1252', dbf_type='db3')
table.open(dbf.READ_WRITE)
for row in [(1, 'Apple', ''), (5, 'Apple', ''), (7, 'Pear', '')]:
    table.append(row)
table.close()
# The date of the last update is fixed, not that of the day the table was made.
with open(path, 'r+b') as f:
    f.seek(1)
    f.write(bytes([124, 3, 1]))
with open(os.path.join(HERE, 'px', 'FRUITS.qlx'), 'w') as f:
    f.write('unique\tKEY\tID\n')
