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
BLOCKS = ["properties", "accessors", "signals", "members", "settings"]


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
            setting, written = "", False
            if cols[-1].startswith(("us=", "in=")):
                written = cols[-1].startswith("us=")
                setting = cols.pop()[3:]
            kind, name = cols[0], cols[1]
            if name in names:
                sys.exit("EnvironmentMgr.table:%d: %s twice" % (number, name))
            names.add(name)
            row = dict(kind=kind, name=name, note=note, setting=setting, written=written)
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
            if setting and (kind not in ("flag", "text") or setting.count(".") > 1):
                sys.exit("EnvironmentMgr.table:%d: a user setting is a flag or a text, at most one "
                         "object deep" % number)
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


def settings(rows):
    if not any(r["setting"] for r in rows):
        return []
    return ["    // The table's user settings that the document holds applied (those inside an object first,",
            "    // each group in table order), and those marked us= written into a document.",
            "    void applyTableSettings(const QJsonObject &settings);",
            "    void writeTableSettings(QJsonObject *settings) const;",
            "    // A user setting's flag: only JSON true counts, numbers and strings read as false.",
            "    static bool settingFlag(const QJsonValue &value);"]


def setting_parts(r):
    parts = r["setting"].split(".")
    return ("", parts[0]) if len(parts) == 1 else (parts[0], parts[1])


def source_settings(rows, w):
    rows = [r for r in rows if r["setting"]]
    if not rows:
        return
    objects = []
    for r in rows:
        outer, _ = setting_parts(r)
        if outer and outer not in objects:
            objects.append(outer)
    w("")
    w("bool EnvironmentMgr::settingFlag(const QJsonValue &value)")
    w("{")
    w("    return value.isBool() && value.toBool();")
    w("}")
    w("")
    w("void EnvironmentMgr::applyTableSettings(const QJsonObject &settings)")
    w("{")
    for outer in objects + [""]:
        group = [r for r in rows if setting_parts(r)[0] == outer]
        doc = outer.lower() if outer else "settings"
        indent = "    "
        if outer:
            w("    if (settings.contains(QStringLiteral(\"%s\"))) {" % outer)
            w("        const QJsonObject %s = settings.value(QStringLiteral(\"%s\")).toObject();"
              % (doc, outer))
            indent = "        "
        for r in group:
            key = setting_parts(r)[1]
            value = "%s.value(QStringLiteral(\"%s\"))" % (doc, key)
            read = "settingFlag(%s)" % value if r["kind"] == "flag" else "%s.toString()" % value
            w("%sif (%s.contains(QStringLiteral(\"%s\")))" % (indent, doc, key))
            w("%s    set%s(%s);" % (indent, cap(r["name"]), read))
        if outer:
            w("    }")
    w("}")
    w("")
    w("void EnvironmentMgr::writeTableSettings(QJsonObject *settings) const")
    w("{")
    for outer in objects:
        w("    QJsonObject %s;" % outer.lower())
    for r in rows:
        if not r["written"]:
            continue
        outer, key = setting_parts(r)
        value = "bool(m_%s)" % r["member"] if r["kind"] == "flag" else "%s()" % r["name"]
        if outer:
            w("    %s.insert(QStringLiteral(\"%s\"), %s);" % (outer.lower(), key, value))
        else:
            w("    settings->insert(QStringLiteral(\"%s\"), %s);" % (key, value))
    for outer in objects:
        w("    settings->insert(QStringLiteral(\"%s\"), %s);" % (outer, outer.lower()))
    w("}")


def source(rows):
    out = []
    w = out.append
    w("// Written by gen_environment.py from EnvironmentMgr.table: edit the table, not this file.")
    w("// clang-format off")
    w('#include "core/api/EnvironmentMgr.h"')
    w("")
    w("#include <QJsonObject>")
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
    source_settings(rows, w)
    return "\n".join(out) + "\n"


def header(current, rows):
    made = {"properties": properties(rows), "accessors": accessors(rows),
            "signals": signals(rows), "members": members(rows), "settings": settings(rows)}
    text = current
    for block in BLOCKS:
        pattern = re.compile(r"(^[ \t]*// BEGIN gen_environment\.py: %s\n[ \t]*// clang-format off\n)"
                             r".*?(^[ \t]*// clang-format on\n[ \t]*// END gen_environment\.py: %s\n)"
                             % (block, block), re.S | re.M)
        if len(pattern.findall(text)) != 1:
            sys.exit("EnvironmentMgr.h: the %s block must appear once" % block)
        body = "".join(line + "\n" for line in made[block])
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
