# Times `orval export --csv` of a large table against python3-dbfread reading the same table
# (and writing the same CSV), and prints the ratio. Run with /usr/bin/python3 from the source
# tree after a release build:
#   /usr/bin/python3 bench/export/export_vs_dbfread.py [--records N] [--orval PATH]
# The table (C, N, F, L and D fields, every tenth record deleted) is written to a temporary
# directory and removed afterwards.
import argparse
import csv
import datetime
import os
import struct
import subprocess
import sys
import tempfile
import time

import dbfread

FIELDS = [('NAME', 'C', 20, 0), ('QTY', 'N', 6, 0), ('PRICE', 'N', 10, 2), ('RATE', 'F', 12, 4),
          ('OK', 'L', 1, 0), ('DAY', 'D', 8, 0)]


def write_table(path, count):
    record_length = 1 + sum(f[2] for f in FIELDS)
    header_length = 32 + 32 * len(FIELDS) + 1
    with open(path, 'wb') as out:
        out.write(struct.pack('<BBBBIHH', 0x03, 126, 12, 22, count, header_length, record_length))
        out.write(bytes(16) + bytes([0, 0x03]) + bytes(2))
        for name, letter, width, decimals in FIELDS:
            out.write(name.encode().ljust(11, b'\0') + letter.encode() + bytes(4) + bytes([width, decimals]) + bytes(14))
        out.write(b'\r')
        day0 = datetime.date(2000, 1, 1)
        chunk = []
        for i in range(count):
            day = day0 + datetime.timedelta(days=i % 9000)
            chunk.append(b'%s%-20s%6d%10.2f%12.4f%s%s' % (b'*' if i % 10 == 9 else b' ', b'name %d' % i, i % 100000,
                                                      i / 100, i / 7, b'T' if i % 2 else b'F',
                                                      day.strftime('%Y%m%d').encode()))
            if len(chunk) == 10000:
                out.write(b''.join(chunk))
                chunk = []
        out.write(b''.join(chunk) + b'\x1a')


def time_orval(orval, table, csv_path):
    start = time.perf_counter()
    subprocess.run([orval, 'export', table, '--csv', csv_path], check=True, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def time_dbfread(table, csv_path):
    start = time.perf_counter()
    t = dbfread.DBF(table, encoding='cp1252')
    with open(csv_path, 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(t.field_names)
        for record in t:
            w.writerow(record.values())
    return time.perf_counter() - start


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser()
    p.add_argument('--records', type=int, default=1000000)
    p.add_argument('--orval', default=os.path.join(here, '..', '..', 'build', 'release', 'bin', 'orval'))
    a = p.parse_args()
    if not os.access(a.orval, os.X_OK):
        sys.exit('no orval at %s: build it first (scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release)' % a.orval)
    with tempfile.TemporaryDirectory() as d:
        table = os.path.join(d, 'BIG.DBF')
        write_table(table, a.records)
        orval_s = time_orval(a.orval, table, os.path.join(d, 'orval.csv'))
        peer_s = time_dbfread(table, os.path.join(d, 'dbfread.csv'))
    print('records: %d' % a.records)
    print('orval export --csv: %.2f s' % orval_s)
    print('python3-dbfread:    %.2f s' % peer_s)
    print('ratio (dbfread / orval): %.1f' % (peer_s / orval_s))


main()
