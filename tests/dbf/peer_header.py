# Prints what python3-dbfread reads from the headers of the DBF files named on the command
# line, one block per file, in the form the peer header test compares with the driver's
# decoding. Run with /usr/bin/python3.
import sys

import dbfread

for path in sys.argv[1:]:
    t = dbfread.DBF(path, load=False, ignore_missing_memofile=True)
    h = t.header
    print('table %s' % path)
    print('header version=0x%02X records=%d headerLength=%d recordLength=%d production=%d languageId=%d'
          % (h.dbversion, h.numrecords, h.headerlen, h.recordlen, h.mdx_flag, h.language_driver))
    for f in t.fields:
        print('field %s %s %d %d' % (f.name.upper(), f.type, f.length, f.decimal_count))
