# Reads a table orval created with python3-dbfread and python3-dbf and compares what they see
# with the fields it was created with, and checks the header bytes other programs expect of a
# fresh file: the version byte, today's date, no records, the header length 32 x n + 33, the
# record length, the 0x0D terminator and the 0x1A end byte. Arguments: table, the version byte
# (hex), then the fields as NAME:TYPE:WIDTH:DECIMALS. python3-dbf reads no level-4 memo
# tables (version 0x8B): for those dbfread alone compares. Exits 1 on any difference.
import datetime
import struct
import sys

table, version = sys.argv[1], int(sys.argv[2], 16)
fields = [tuple(f.split(':')) for f in sys.argv[3:]]
fields = [(n, t, int(w), int(d)) for n, t, w, d in fields]
problems = []

with open(table, 'rb') as f:
    data = f.read()
n = len(fields)
# Made just before this runs: today, or yesterday when midnight came in between.
days = [datetime.date.today() - datetime.timedelta(days=k) for k in (0, 1)]
count, header_length, record_length = struct.unpack('<IHH', data[4:12])
if data[0] != version:
    problems.append('version 0x%02X, expected 0x%02X' % (data[0], version))
if (data[1], data[2], data[3]) not in [((d.year - 1900) % 256, d.month, d.day) for d in days]:
    problems.append('date bytes %r are not today' % (tuple(data[1:4]),))
if count != 0:
    problems.append('record count %d' % count)
if header_length != 32 * n + 33:
    problems.append('header length %d, expected %d' % (header_length, 32 * n + 33))
if record_length != 1 + sum(w for _, _, w, _ in fields):
    problems.append('record length %d' % record_length)
if data[32 + 32 * n] != 0x0D or data[-1] != 0x1A or len(data) != 32 * n + 34:
    problems.append('the file does not end in 0x0D 0x1A after the descriptors (%d bytes)' % len(data))

import dbfread
t = dbfread.DBF(table)
seen = [(f.name, f.type, f.length, f.decimal_count) for f in t.fields]
if seen != fields:
    problems.append('dbfread: fields %r, expected %r' % (seen, fields))
if len(list(t)) != 0 or len(list(t.deleted)) != 0:
    problems.append('dbfread: the table holds records')
readers = ['dbfread']

if version != 0x8B:
    import dbf
    d = dbf.Table(table)
    d.open(dbf.READ_ONLY)
    try:
        seen = []
        for name in d.field_names:
            info = d.field_info(name)
            kind = info.field_type
            letter = kind.decode() if isinstance(kind, bytes) else chr(kind)
            seen.append((name.upper(), letter, info.length, info.decimal))
        if seen != fields:
            problems.append('dbf: fields %r, expected %r' % (seen, fields))
        if len(d) != 0:
            problems.append('dbf: the table holds records')
    finally:
        d.close()
    readers.append('dbf')

for p in problems:
    print(p, file=sys.stderr)
if problems:
    sys.exit(1)
print('%s: read as created' % ' and '.join(readers))
