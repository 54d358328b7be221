#!/usr/bin/env python3
"""Writes the table-made parts of EnvironmentMgr.h and EnvironmentMgrProperties.cpp from
EnvironmentMgr.table.

    gen_environment.py            rewrite the blocks of the header and the source next to this script
    gen_environment.py --check    exit 1 when either differs from what the table gives

In the header, each block sits between "// BEGIN gen_environment.py: <block>" and the matching
"// END" line; everything outside the blocks is written by hand.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BLOCKS = ["properties", "accessors", "signals", "members"]


def cap(name):
    return name[0].upper() + name[1:]


def read_table():
    rows = []
    names = set()
    with open(os.path.join(HERE, "EnvironmentMgr.table"), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cols = line.split("\t")
            note = ""
            if cols[-1].startswith("//"):
                note = cols.pop()[2:].strip()
            kind, name = cols[0], cols[1]
            if name in names:
                sys.exit("EnvironmentMgr.table:%d: %s twice" % (number, name))
            names.add(name)
            row = dict(kind=kind, name=name, note=note)
            if kind == "flag" and len(cols) in (4, 5):
                row.update(type="bool", access="rw", signal=cols[2], default=cols[3],
                           member=cols[4] if len(cols) == 5 else name)
            elif kind == "plain" and len(cols) == 3:
                row.update(type="bool", access="rw", signal="-", default=cols[2], member=name)
            elif kind == "text" and len(cols) == 3:
                row.update(type="QString", access="rw", signal=cols[2], member=name)
            elif kind == "custom" and len(cols) == 5:
                if cols[3] not in ("r", "rw"):
                    sys.exit("EnvironmentMgr.table:%d: access is r or rw" % number)
                row.update(type=cols[2], access=cols[3], signal=cols[4])
            else:
                sys.exit("EnvironmentMgr.table:%d: cannot read this line" % number)
            if row["kind"] in ("flag", "plain") and row["default"] not in ("true", "false"):
                sys.exit("EnvironmentMgr.table:%d: a default is true or false" % number)
            rows.append(row)
    return rows


def properties(rows):
    out = []
    for r in rows:
        n = r["name"]
        text = "%s %s READ %s" % (r["type"], n, n)
        if r["access"] == "rw":
            text += " WRITE set%s" % cap(n)
        if r["signal"] == "CONSTANT":
            text += " CONSTANT"
        elif r["signal"] != "-":
            text += " NOTIFY %s" % r["signal"]
        out.append("    Q_PROPERTY(%s)" % text)
    return out


def accessors(rows):
    out = []
    for r in rows:
        n, kind = r["name"], r["kind"]
        if kind == "custom":
            continue
        if r["note"]:
            out.append("    // %s" % r["note"])
        if kind == "flag":
            out.append("    bool %s() const { return m_%s; }" % (n, r["member"]))
            out.append("    void set%s(bool value);" % cap(n))
        elif kind == "plain":
            out.append("    bool %s() const { return m_%s; }" % (n, n))
            out.append("    void set%s(bool value) { m_%s = value; }" % (cap(n), n))
        elif kind == "text":
            out.append("    QString %s() const;" % n)
            out.append("    void set%s(const QString &value);" % cap(n))
    return out


def signals(rows):
    out = []
    seen = set()
    for r in rows:
        s = r["signal"]
        if s in ("-", "CONSTANT") or s in seen:
            continue
        seen.add(s)
        out.append("    void %s();" % s)
    return out


def members(rows):
    out = []
    for r in rows:
        if r["kind"] in ("flag", "plain"):
            out.append("    std::atomic<bool> m_%s { %s };" % (r["member"], r["default"]))
    for r in rows:
        if r["kind"] == "text":
            out.append("    QString m_%s; // under m_valueMutex" % r["name"])
    return out


def source(rows):
    out = []
    w = out.append
    w("// Written by gen_environment.py from EnvironmentMgr.table: edit the table, not this file.")
    w("// clang-format off")
    w('#include "core/api/EnvironmentMgr.h"')
    w("")
    w("#include <QMutexLocker>")
    for r in rows:
        n = r["name"]
        if r["kind"] == "flag":
            w("")
            w("void EnvironmentMgr::set%s(bool value)" % cap(n))
            w("{")
            w("    setFlag(m_%s, value, &EnvironmentMgr::%s);" % (r["member"], r["signal"]))
            w("}")
        elif r["kind"] == "text":
            w("")
            w("QString EnvironmentMgr::%s() const" % n)
            w("{")
            w("    QMutexLocker lock(&m_valueMutex);")
            w("    return m_%s;" % n)
            w("}")
            w("")
            w("void EnvironmentMgr::set%s(const QString &value)" % cap(n))
            w("{")
            w("    {")
            w("        QMutexLocker lock(&m_valueMutex);")
            w("        if (m_%s == value)" % n)
            w("            return;")
            w("        m_%s = value;" % n)
            w("    }")
            w("    emit %s();" % r["signal"])
            w("}")
    return "\n".join(out) + "\n"


def header(current, rows):
    made = {"properties": properties(rows), "accessors": accessors(rows),
            "signals": signals(rows), "members": members(rows)}
    text = current
    for block in BLOCKS:
        pattern = re.compile(r"(^[ \t]*// BEGIN gen_environment\.py: %s\n[ \t]*// clang-format off\n)"
                             r".*?(^[ \t]*// clang-format on\n[ \t]*// END gen_environment\.py: %s\n)"
                             % (block, block), re.S | re.M)
        if len(pattern.findall(text)) != 1:
            sys.exit("EnvironmentMgr.h: the %s block must appear once" % block)
        body = "\n".join(made[block]) + "\n"
        text = pattern.sub(lambda m: m.group(1) + body + m.group(2), text)
    return text


def main():
    rows = read_table()
    header_path = os.path.join(HERE, "EnvironmentMgr.h")
    current_header = open(header_path, encoding="utf-8").read()
    outputs = {"EnvironmentMgr.h": header(current_header, rows),
               "EnvironmentMgrProperties.cpp": source(rows)}
    check = "--check" in sys.argv[1:]
    stale = []
    for name, text in outputs.items():
        path = os.path.join(HERE, name)
        current = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if current == text:
            continue
        if check:
            stale.append(name)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if stale:
        print("out of date with EnvironmentMgr.table: " + ", ".join(stale)
              + " (run core/api/gen_environment.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
