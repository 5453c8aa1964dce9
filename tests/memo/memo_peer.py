# The peers' side of the memo round trip (run with /usr/bin/python3, where python3-dbf and
# python3-dbfread are found).
#
#   memo_peer.py make-fpt TABLE RECORDS   python3-dbf makes a FoxPro table NAME C(10), NOTE M
#                                          with RECORDS records, for orval to write values into.
#   memo_peer.py check TABLE EXPECTED FORM
#       EXPECTED holds lines "RECNO FIELD HEX" with the bytes orval wrote; FORM is dbt3, dbt4 or
#       fpt. python3-dbfread reads every form, python3-dbf the level-3 DBT and FPT forms (it
#       refuses level-4 tables). Every difference is printed; the exit status is 1 when there
#       is one.
#
# Known difference, not ours: python3-dbfread reads a level-4 value as its stored length, which
# counts the 8-byte value header too, so it returns 8 bytes more than the value holds (what
# follows it in the file), and it ends a level-4 value at its first 0x1F byte. The check accepts
# exactly that for level 4: our bytes, then at most 8 more. The values written there hold no
# 0x1F.
import sys

import dbf
import dbfread


def as_bytes(value):
    if value is None:
        return b''
    if isinstance(value, str):
        return value.encode('latin-1')
    return bytes(value)


def make_fpt(table, records):
    t = dbf.Table(table, 'NAME C(10); NOTE M', dbf_type='fp', codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for i in range(records):
        t.append(('r%d' % i, ''))
    t.close()


def check(table, expected_path, form):
    expected = {}
    with open(expected_path) as f:
        for line in f:
            recno, field, hexbytes = (line.rstrip('\n').split(' ') + [''])[:3]
            expected[(int(recno), field)] = bytes.fromhex(hexbytes)
    problems = []

    def compare(peer, got, key, tolerance=0):
        want = expected[key]
        if got == want:
            return
        if tolerance and got[:len(want)] == want and len(got) - len(want) <= tolerance:
            return
        problems.append('%s: record %d %s: %d bytes, we wrote %d (first difference at %d)' % (
            peer, key[0], key[1], len(got), len(want),
            next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))))

    rows = list(dbfread.DBF(table, encoding='latin-1', raw=False, char_decode_errors='strict'))
    for (recno, field) in expected:
        compare('python3-dbfread', as_bytes(rows[recno - 1][field]), (recno, field), 8 if form == 'dbt4' else 0)
    if form != 'dbt4':
        t = dbf.Table(table, codepage='cp1252')
        t.open(dbf.READ_ONLY)
        for (recno, field) in expected:
            compare('python3-dbf', as_bytes(t[recno - 1][field.lower()]), (recno, field))
        t.close()
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if sys.argv[1] == 'make-fpt':
    make_fpt(sys.argv[2], int(sys.argv[3]))
elif sys.argv[1] == 'check':
    sys.exit(check(sys.argv[2], sys.argv[3], sys.argv[4]))
else:
    sys.exit('unknown command ' + sys.argv[1])
