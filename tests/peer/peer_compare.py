# Compares orval's export of a table (made with --deleted, so that each record tells whether it
# is deleted) with what python3-dbfread and python3-dbf read from the same table, value by
# value. Arguments: table, export file (CSV, or JSON lines when its name ends in .jsonl), code
# page of the table's text. Prints every difference and exits 1 when there is one; exits 2
# when no peer can read the table.
import csv
import datetime
import decimal
import json
import sys

table, export_path, codepage = sys.argv[1:4]

# Known difference, not ours: python3-dbfread reads a level-4 memo value (a 0x8B table) as its
# stored length, which counts the 8-byte value header too, so it returns up to 8 bytes more than
# the value holds (what follows it in the file); it also reads such memo files in blocks of 512
# bytes, whatever block size their header names. Memo, OLE and binary values of 0x8B tables are
# compared with that allowance (the tables for it have 512-byte memo blocks).
with open(table, 'rb') as f:
    level4_memo = f.read(1) == b'\x8b'


def json_text(v):
    # A JSON value as the CSV export writes it.
    if v is None:
        return ''
    if isinstance(v, bool):
        return 'T' if v else 'F'
    return str(v)


if export_path.endswith('.jsonl'):
    with open(export_path, encoding='utf-8') as f:
        objects = [json.loads(line, parse_float=decimal.Decimal) for line in f]
    # JSON lines name the fields in each record: an empty export names none.
    header = list(objects[0].keys()) if objects else ['_deleted']
    data = [[json_text(o[k]) for k in header] for o in objects]
else:
    with open(export_path, newline='', encoding='utf-8') as f:
        rows = list(csv.reader(f))
    header, data = rows[0], rows[1:]
if header[0] != '_deleted':
    sys.exit('the export has no _deleted column')
names = header[1:] if data or not export_path.endswith('.jsonl') else None
ours = {'F': [r[1:] for r in data if r[0] == 'F'], 'T': [r[1:] for r in data if r[0] == 'T']}
problems = []


def within_allowance(mine, peer):
    return peer == mine or (level4_memo and peer[:len(mine)] == mine and len(peer) - len(mine) <= 8)


def same(letter, mine, peer):
    if peer is None:
        return mine == ''
    if letter in 'GB' and isinstance(peer, (bytes, bytearray)):
        try:
            return within_allowance(bytes.fromhex(mine), bytes(peer))
        except ValueError:
            return False
    if letter == 'M' and isinstance(peer, str):
        return within_allowance(mine, peer)
    if letter in 'CM' or isinstance(peer, str):
        return mine == (peer.rstrip(' ') if letter == 'C' else peer)
    if isinstance(peer, bool):
        return mine == ('T' if peer else 'F')
    if isinstance(peer, (datetime.datetime, datetime.date)):
        return mine == peer.isoformat()[:10]
    if isinstance(peer, (int, float, decimal.Decimal)):
        try:
            return decimal.Decimal(mine) == decimal.Decimal(repr(peer) if isinstance(peer, float) else peer)
        except decimal.InvalidOperation:
            return False
    return mine == str(peer)


def compare(peer, letters, records, deleted, names):
    mine = ours['T' if deleted else 'F']
    kind = 'deleted' if deleted else 'live'
    if len(records) != len(mine):
        problems.append('%s: %d %s records, orval %d' % (peer, len(records), kind, len(mine)))
        return
    for i, (values, row) in enumerate(zip(records, mine)):
        for name, letter, value, text in zip(names, letters, values, row):
            if not same(letter, text, value):
                problems.append('%s: %s record %d field %s: orval %r, peer %r' % (peer, kind, i + 1, name, text, value))


readers = 0
try:
    import dbfread
    t = dbfread.DBF(table, encoding=codepage, char_decode_errors='strict')
    peer_names = [f.name for f in t.fields]
    if names is not None and peer_names != names:
        problems.append('dbfread: fields %s, orval %s' % (peer_names, names))
    else:
        letters = [f.type for f in t.fields]
        compare('dbfread', letters, [list(r.values()) for r in t], False, peer_names)
        compare('dbfread', letters, [list(r.values()) for r in t.deleted], True, peer_names)
    readers += 1
except (ImportError, KeyError, ValueError, LookupError) as e:
    print('dbfread cannot read the table: %r' % e, file=sys.stderr)

try:
    import dbf
    t = dbf.Table(table, codepage=codepage)
    t.open(dbf.READ_ONLY)
    try:
        peer_names = [n.upper() for n in t.field_names]
        if names is not None and peer_names != names:
            problems.append('dbf: fields %s, orval %s' % (peer_names, names))
        else:
            letters = [t.field_info(n).field_type.decode() if isinstance(t.field_info(n).field_type, bytes)
                       else chr(t.field_info(n).field_type) for n in t.field_names]
            live = [[r[n] for n in t.field_names] for r in t if not dbf.is_deleted(r)]
            gone = [[r[n] for n in t.field_names] for r in t if dbf.is_deleted(r)]
            compare('dbf', letters, live, False, peer_names)
            compare('dbf', letters, gone, True, peer_names)
    finally:
        t.close()
    readers += 1
except (ImportError, KeyError, ValueError, LookupError, dbf.DbfError) as e:
    print('dbf cannot read the table: %r' % e, file=sys.stderr)

for p in problems:
    print(p, file=sys.stderr)
if problems:
    sys.exit(1)
if readers == 0:
    sys.exit(2)
print('%d peer(s) agree: %d live and %d deleted records' % (readers, len(ours['F']), len(ours['T'])))
