#!/usr/bin/env python3
"""Reads a spreadsheet the way a test checks it, with Python's standard library
alone, and prints JSON.

  read_sheet.py xlsx FILE  {"rows": [[text...]...], "kinds": [[kind...]...],
                            "widths": [width of column 0, ...], "bold": [...]}
      A cell's text is what a spreadsheet program shows: a shared or inline
      string as it is, a number in its shortest form (9.5, 10), a number with a
      date or time format as yyyy-mm-dd, yyyy-mm-dd hh:mm:ss or hh:mm:ss. Its
      kind is "text", "number", "date" or "" for an empty cell. "bold" says,
      per cell of the first row, whether its font is bold.
  read_sheet.py csv FILE   {"bom": true|false, "rows": [[text...]...]}
      The rows as Python's csv module reads the UTF-8 file.
"""
import csv
import datetime
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

M = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def column(ref):
    n = 0
    for ch in re.match(r"[A-Z]+", ref).group():
        n = n * 26 + ord(ch) - 64
    return n - 1


def shown_number(value, code):
    if "yy" in code or "hh" in code:
        moment = datetime.datetime(1899, 12, 30) + datetime.timedelta(
            seconds=round(value * 86400))
        if "yy" in code and "hh" in code:
            return moment.strftime("%Y-%m-%d %H:%M:%S"), "date"
        if "yy" in code:
            return moment.strftime("%Y-%m-%d"), "date"
        return moment.strftime("%H:%M:%S"), "date"
    if value == int(value):
        return str(int(value)), "number"
    return repr(value), "number"


def read_xlsx(path):
    book = zipfile.ZipFile(path)
    shared = []
    if "xl/sharedStrings.xml" in book.namelist():
        for item in ET.fromstring(book.read("xl/sharedStrings.xml")).iter(M + "si"):
            shared.append("".join(t.text or "" for t in item.iter(M + "t")))
    styles = ET.fromstring(book.read("xl/styles.xml"))
    codes = {int(f.get("numFmtId")): f.get("formatCode") for f in styles.iter(M + "numFmt")}
    fonts = [f.find(M + "b") is not None for f in styles.find(M + "fonts")]
    xfs = [(int(x.get("numFmtId", 0)), int(x.get("fontId", 0)))
           for x in styles.find(M + "cellXfs")]
    sheet = ET.fromstring(book.read("xl/worksheets/sheet1.xml"))
    rows, kinds, bold = [], [], []
    for row in sheet.iter(M + "row"):
        r = int(row.get("r")) - 1
        while len(rows) <= r:
            rows.append([])
            kinds.append([])
        for cell in row.iter(M + "c"):
            c = column(cell.get("r"))
            while len(rows[r]) <= c:
                rows[r].append("")
                kinds[r].append("")
            kind = cell.get("t")
            style = xfs[int(cell.get("s", 0))]
            if r == 0:
                bold.append(fonts[style[1]])
            if kind == "s":
                rows[r][c], kinds[r][c] = shared[int(cell.find(M + "v").text)], "text"
            elif kind in ("inlineStr", "str"):
                rows[r][c] = "".join(t.text or "" for t in cell.iter(M + "t"))
                kinds[r][c] = "text"
            else:
                rows[r][c], kinds[r][c] = shown_number(float(cell.find(M + "v").text),
                                                       codes.get(style[0], ""))
    # A row ends at its last cell; a spreadsheet shows the rest empty.
    for row, kind in zip(rows, kinds):
        missing = max(len(r) for r in rows) - len(row)
        row.extend([""] * missing)
        kind.extend([""] * missing)
    widths = []
    for col in sheet.iter(M + "col"):
        for _ in range(int(col.get("min")), int(col.get("max")) + 1):
            widths.append(float(col.get("width")))
    return {"rows": rows, "kinds": kinds, "widths": widths, "bold": bold}


def read_csv(path):
    with open(path, "rb") as f:
        bom = f.read(3) == b"\xef\xbb\xbf"
    with open(path, encoding="utf-8-sig", newline="") as f:
        return {"bom": bom, "rows": list(csv.reader(f))}


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    result = read_xlsx(path) if kind == "xlsx" else read_csv(path)
    json.dump(result, sys.stdout, ensure_ascii=False)
