"""Writes a level-3 DBF table with python3-dbf, a peer xBase implementation.

usage: write_table.py PATH 'NAME C(10); QTY N(4,0); ...' ROW...
Each ROW holds the field values separated by '|', in the field order: text as it stands, numbers
in Python's notation, T or F for logicals, YYYYMMDD for dates; an empty value is a null.
"""
import datetime
import sys

import dbf


def value_of(kind, text):
    if text == "":
        return None
    if kind == "C":
        return text
    if kind in "NF":
        return float(text) if any(c in text for c in ".eE") else int(text)
    if kind == "L":
        return text == "T"
    if kind == "D":
        return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:]))
    raise ValueError("field type " + kind)


def main():
    path, specs, rows = sys.argv[1], sys.argv[2], sys.argv[3:]
    kinds = [spec.split()[1][0].upper() for spec in specs.split(";")]
    table = dbf.Table(path, specs, codepage="cp437", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for row in rows:
        texts = row.split("|")
        table.append(tuple(value_of(k, t) for k, t in zip(kinds, texts)))
    table.close()


main()
