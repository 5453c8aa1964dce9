# Writes STRESS.DBF (NAME C(12), AMOUNT N(10,2), DAY D; no records) and its production
# STRESS.MDX with a character, a numeric and a date tag in 1024-byte blocks, with the
# independent builder of the index fixtures. Run with /usr/bin/python3:
#   make_stress_table.py FIXTURES_INDEX_DIR DIR
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])

from index_build import MdxFile  # noqa: E402
from make_index_fixtures import DATE_BYTES, DEFAULT_DRIVER_ID, Field, Table, field_tag  # noqa: E402
from make_index_fixtures import write_with_production_index  # noqa: E402

table = Table('STRESS', [Field('NAME', 'C', 12), Field('AMOUNT', 'N', 10, 2), Field('DAY', 'D', 8)])
mdx = MdxFile('STRESS', 2, DEFAULT_DRIVER_ID, DATE_BYTES)
for name in ('NAME', 'AMOUNT', 'DAY'):
    field_tag(mdx, table, name)
write_with_production_index(sys.argv[2], table, mdx)
