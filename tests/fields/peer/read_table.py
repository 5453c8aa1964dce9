"""Reads a table with python3-dbfread, a peer xBase implementation, and prints one line per
record: the field values separated by '|'. Nulls print as '', logicals as T or F, dates as
YYYYMMDD, numbers in Python's notation (repr).

usage: read_table.py PATH
"""
import datetime
import sys

import dbfread


def text_of(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, datetime.date):
        return "%04d%02d%02d" % (value.year, value.month, value.day)
    if isinstance(value, (int, float)):
        return repr(value)
    return str(value)


for record in dbfread.DBF(sys.argv[1], encoding="cp437", char_decode_errors="strict"):
    print("|".join(text_of(v) for v in record.values()))
