# Writes the tables of the SQL module's key-order tests with their production MDX files, through
# the index fixtures' writer (tests/fixtures/index). Run with /usr/bin/python3:
#   make_keyed_tables.py DIR random SEED COUNT   KEYED.DBF: COUNT records drawn from SEED
#   make_keyed_tables.py DIR accents             OEM.DBF (code page 437), ANSI.DBF (1252) and
#                                                WEST.DBF (an alphabet's order)
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fixtures', 'index'))

from index_build import MdxFile  # noqa: E402
from make_index_fixtures import (DATE_BYTES, Field, Index, Rng, Table, field_tag, upper,  # noqa: E402
                                 write_with_production_index)
from index_keys import text_number  # noqa: E402

VL437US0 = 0x1B
VL1252WE = 0x58
CP1252_MARK = 0x03  # another program's mark for Windows ANSI text: read in byte order


class CodePageField(Field):
    """A character field whose text is written in a code page."""

    def __init__(self, name, width, encoding):
        super().__init__(name, 'C', width)
        self.encoding = encoding

    def text(self, value):
        if value is None:
            return b' ' * self.width
        return value.encode(self.encoding).ljust(self.width)[:self.width]


# Names that differ in case only, that sort between the cases ('[', '_', '^'), that begin with
# each other, and blanks.
WORDS = ['alpha', 'Alpha', 'ALPHA', 'alphabet', 'beta', 'Beta_x', 'gamma', '[br]', 'a_b', 'A^B', 'zeta', 'z', '9lives']
LETTERS = 'aAbBcCzZ_[^ 09'


def random_table(directory, seed, count):
    rng = Rng(seed)
    fields = [CodePageField('NAME', 10, 'ascii'), Field('QTY', 'N', 5), Field('PRICE', 'N', 9, 2),
              Field('DAY', 'D', 8), CodePageField('CODE', 4, 'ascii')]
    table = Table('KEYED', fields)
    for i in range(count):
        if rng.below(3) == 0:
            name = ''.join(rng.pick(LETTERS) for _ in range(rng.below(11))).rstrip() or None
        else:
            name = rng.pick(WORDS) if rng.below(8) else None
        qty = rng.below(1001) - 500 if rng.below(9) else None
        price = (rng.below(2000001) - 1000000) / 100 if rng.below(9) else None
        day = (1990 + rng.below(40), 1 + rng.below(12), 1 + rng.below(28)) if rng.below(9) else None
        recno = table.append(NAME=name, QTY=qty, PRICE=price, DAY=day, CODE='C%03d' % rng.below(100))
        if rng.below(6) == 0:
            table.deleted.add(recno)
    # Another program's padding: the column reads "alpha", its key holds zero bytes.
    table.records[2]['NAME'] = b'alpha' + bytes(5)
    mdx = MdxFile('KEYED', 2, VL437US0, DATE_BYTES)
    indexes = [
        field_tag(mdx, table, 'NAME'),
        Index(mdx.add_tag('UNAME', 'C', 10, 'UPPER(NAME)', field_key=False), lambda r: upper(r['NAME'])),
        field_tag(mdx, table, 'QTY'),
        field_tag(mdx, table, 'PRICE'),
        field_tag(mdx, table, 'DAY'),
        # Neither may answer a query: one key a code, and only the records of a condition.
        field_tag(mdx, table, 'CODE', unique=True),
        field_tag(mdx, table, 'BIGQTY', 'QTY', for_expression='QTY > 50',
                  condition=lambda r: text_number(r['QTY']) > 50),
    ]
    for index in indexes:
        index.fill(table)
    write_with_production_index(directory, table, mdx)


# The same names in two code pages, keyed by NAME, and names of filler records.
def accents(directory):
    names = ['Müller', 'Mueller', 'Élan', 'elan', 'Straße', 'Ñandú', 'Zoë', 'Muller', 'Ähre']
    for table_name, encoding, language_id in (('OEM', 'cp437', VL437US0), ('ANSI', 'cp1252', CP1252_MARK)):
        table = Table(table_name, [CodePageField('NAME', 10, encoding), Field('N', 'N', 3)])
        for n, name in enumerate(names + names[:3] + ['Filler %d' % i for i in range(48)], 1):
            table.append(NAME=name, N=n)
        mdx = MdxFile(table_name, 1, language_id, DATE_BYTES)
        index = field_tag(mdx, table, 'NAME')
        index.fill(table)
        write_with_production_index(directory, table, mdx)


# Names in a language driver's alphabet order (the lower-case ASCII letters sort as their bytes).
def alphabet(directory):
    table = Table('WEST', [CodePageField('NAME', 8, 'ascii'), Field('N', 'N', 3)])
    words = ['delta', 'alpha', 'echo', 'bravo', 'alpha', 'charlie', 'golf']
    for n in range(1, 64):
        table.append(NAME=words[n * 5 % len(words)], N=n)
    mdx = MdxFile('WEST', 1, VL1252WE, DATE_BYTES)
    field_tag(mdx, table, 'NAME').fill(table)
    write_with_production_index(directory, table, mdx)


if __name__ == '__main__':
    target, what = sys.argv[1], sys.argv[2]
    if what == 'random':
        random_table(target, int(sys.argv[3]), int(sys.argv[4]))
    else:
        accents(target)
        alphabet(target)
