# What the peers read from a table that orval changed (run with /usr/bin/python3, where
# python3-dbf and python3-dbfread are found).
#
#   write_peer.py TABLE EXPORT
#       EXPORT is `orval export TABLE --csv EXPORT --deleted` of the table: a header row, the
#       column _deleted (T or F), then the fields as orval writes them (text without trailing
#       blanks, numbers with the field's decimals, dates YYYY-MM-DD, logicals T and F, memo
#       text, empty for blank). python3-dbfread reads every table, python3-dbf the tables it
#       opens (it refuses level-4 tables with a memo file); both must read every record as orval
#       does. Every difference is printed; the exit status is 1 when there is one.
#
# Known difference, not ours: python3-dbfread reads a level-4 memo value as its stored length,
# which counts the 8-byte value header too, so it returns up to 8 bytes more than the value
# holds; that much is accepted there.
import csv
import datetime
import sys

import dbf
import dbfread


def canonical(value, decimals):
    if value is None or value == '':
        return ''
    if isinstance(value, bool):
        return 'T' if value else 'F'
    if isinstance(value, (int, float)):
        return '%.*f' % (decimals, value)
    if isinstance(value, (datetime.date, datetime.datetime)):
        return value.strftime('%Y-%m-%d')
    if isinstance(value, bytes):
        value = value.decode('latin-1')
    return str(value).rstrip(' ')


def read_expected(path):
    with open(path, encoding='utf-8', newline='') as f:
        rows = list(csv.reader(f))
    header = rows[0]
    return [(r[0] == 'T', dict(zip(header[1:], r[1:]))) for r in rows[1:]]


def compare(peer, got_rows, expected, decimals, memo_slack, problems):
    if len(got_rows) != len(expected):
        problems.append('%s: %d records, we wrote %d' % (peer, len(got_rows), len(expected)))
        return
    for n, ((deleted, want), (got_deleted, got)) in enumerate(zip(expected, got_rows), 1):
        if deleted != got_deleted:
            problems.append('%s: record %d: deleted %s, we wrote %s' % (peer, n, got_deleted, deleted))
        for field, value in want.items():
            have = canonical(got.get(field), decimals.get(field, 0))
            if have == value:
                continue
            if field in memo_slack and have.startswith(value) and len(have) - len(value) <= 8:
                continue
            problems.append('%s: record %d %s: %r, we wrote %r' % (peer, n, field, have, value))


def main(table, expected_path):
    expected = read_expected(expected_path)
    problems = []
    reader = dbfread.DBF(table, encoding='latin-1', ignore_missing_memofile=False)
    decimals = {f.name: f.decimal_count for f in reader.fields}
    memos = [f.name for f in reader.fields if f.type == 'M']
    level4_memo = bool(memos) and reader.header.dbversion == 0x8B
    rows = [(False, dict(r)) for r in dbfread.DBF(table, encoding='latin-1')]
    deleted = [dict(r) for r in dbfread.DBF(table, encoding='latin-1', load=True).deleted]
    # python3-dbfread lists live and deleted records apart: put them back in record order.
    merged = []
    live, dead = iter(rows), iter(deleted)
    for is_deleted, _ in expected:
        merged.append((True, next(dead, {})) if is_deleted else next(live, (False, {})))
    compare('python3-dbfread', merged, expected, decimals, memos if level4_memo else [], problems)
    if not level4_memo:
        t = dbf.Table(table, codepage='cp437')
        t.open(dbf.READ_ONLY)
        got = [(dbf.is_deleted(r), {f.upper(): r[f] for f in t.field_names}) for r in t]
        t.close()
        compare('python3-dbf', got, expected, decimals, [], problems)
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
