# Checks that python3-dbfread and python3-dbf read the id byte of each of our language drivers
# (header byte 29) as the code page the driver reads the text in. Arguments: the output of
# `orval langdrivers --json` (a file) and a scratch directory. Prints every disagreement and
# exits 1 when there is one; exits 2 when no peer can be loaded. Run with /usr/bin/python3.
import codecs
import json
import os
import struct
import sys

listing, scratch = sys.argv[1:3]
with open(listing, encoding='utf-8') as f:
    drivers = json.load(f)
if not drivers:
    sys.exit('orval lists no language drivers')


def write_table(path, language_id):
    out = bytearray(struct.pack('<BBBBIHH', 0x03, 126, 3, 14, 0, 65, 11)) + bytes(17) + bytes([language_id, 0, 0])
    out += b'NAME'.ljust(11, b'\0') + b'C' + bytes(4) + bytes([10, 0]) + bytes(14) + b'\r\x1a'
    with open(path, 'wb') as f:
        f.write(out)


def codec(name):
    return codecs.lookup(name).name


problems = []
readers = []
try:
    import dbfread
    readers.append(('dbfread', lambda path: dbfread.DBF(path, load=False).encoding))
except ImportError:
    pass
try:
    import dbf

    def dbf_codepage(path):
        t = dbf.Table(path)
        t.open(dbf.READ_ONLY)
        try:
            return t.codepage.name
        finally:
            t.close()
    readers.append(('dbf', dbf_codepage))
except ImportError:
    pass
if not readers:
    sys.exit(2)

for d in drivers:
    path = os.path.join(scratch, 'ID%02X.DBF' % d['id'])
    write_table(path, d['id'])
    ours = codec('cp%d' % d['codePage'])
    for peer, encoding_of in readers:
        try:
            theirs = codec(encoding_of(path))
        except Exception as e:  # a peer that cannot read the id at all disagrees too
            theirs = repr(e)
        if theirs != ours:
            problems.append('%s (id 0x%02X): orval reads %s, %s reads %s' % (d['name'], d['id'], ours, peer, theirs))

for p in problems:
    print(p, file=sys.stderr)
if problems:
    sys.exit(1)
print('%s agree on the code page of %d id bytes' % (' and '.join(r[0] for r in readers), len(drivers)))
