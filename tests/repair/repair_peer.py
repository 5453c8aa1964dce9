# The peers' side of the repair command's tests (run with /usr/bin/python3, where python3-dbf is
# found):
#
#   repair_peer.py make-fpt TABLE BLOCKSIZE
#                                     python3-dbf makes a FoxPro table NAME C(10), NOTE M with no
#                                     code-page mark, its FPT file in blocks of BLOCKSIZE bytes, and
#                                     values of every length: lines, one byte, several blocks, more
#                                     than one copy piece, none at all.
#   repair_peer.py values TABLE OUT   python3-dbf writes the NOTE value of every record of the
#                                     table as lines "RECNO NOTE HEX", the form memo_peer.py check
#                                     compares a table with.
import sys

import dbf

VALUES = ['line one\r\nline two', 'z', 'x' * 3000, '', ''.join(chr(32 + i % 90) for i in range(70000)),
          'last']


def make_fpt(table, block_size):
    t = dbf.Table(table, 'NAME C(10); NOTE M', dbf_type='fp', codepage='ascii', memo_size=block_size)
    t.open(dbf.READ_WRITE)
    for i, v in enumerate(VALUES):
        t.append(('r%d' % (i + 1), v))
    t.close()


def values(table, out):
    t = dbf.Table(table, codepage='cp1252')
    t.open(dbf.READ_ONLY)
    with open(out, 'w') as f:
        for i, record in enumerate(t):
            value = record.note or ''
            f.write('%d NOTE %s\n' % (i + 1, value.encode('latin-1').hex()))
    t.close()


if sys.argv[1] == 'make-fpt':
    make_fpt(sys.argv[2], int(sys.argv[3]))
elif sys.argv[1] == 'values':
    values(sys.argv[2], sys.argv[3])
else:
    sys.exit('unknown command ' + sys.argv[1])
