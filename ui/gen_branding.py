#!/usr/bin/env python3
"""Writes Branding.h and BrandingProperties.cpp from Branding.table.

    gen_branding.py            rewrite the two files next to this script
    gen_branding.py --check    exit 1 when either file differs from what the table gives
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PALETTES = ["global", "chat", "header", "footer", "sideNav"]   # construction order


def cap(name):
    return name[0].upper() + name[1:]


def cstr(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_table():
    rows = []
    names = set()
    with open(os.path.join(HERE, "Branding.table"), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cols = line.split("\t")
            family, name = cols[0], cols[1]
            if name in names:
                sys.exit("Branding.table:%d: %s twice" % (number, name))
            names.add(name)
            value = lambda i: "" if cols[i] == '""' else cols[i]
            if family == "fixed":
                rows.append(dict(family=family, name=name, kind=cols[2], value=value(3)))
            elif family in ("image", "icon"):
                signal = cols[3] if len(cols) > 3 else name + "Changed"
                rows.append(dict(family=family, name=name, value=value(2), signal=signal))
            elif family == "color":
                palette, colour = cols[2].split(".")
                if palette not in PALETTES[1:]:
                    sys.exit("Branding.table:%d: unknown palette %s" % (number, palette))
                rows.append(dict(family=family, name=name, palette=palette, colour=colour,
                                 signal=name + "Changed"))
            elif family == "flag":
                rows.append(dict(family=family, name=name, signal=name + "Changed"))
            else:
                sys.exit("Branding.table:%d: unknown family %s" % (number, family))
    return rows


def header(rows):
    out = []
    w = out.append
    w("// Written by gen_branding.py from Branding.table: edit the table, not this file.")
    w("// clang-format off")
    w("#pragma once")
    w("")
    w('#include "ui/TovraColorPalatte.h"')
    w("")
    w("#include <QMetaObject>")
    w("#include <QObject>")
    w("#include <QString>")
    w("")
    w("// The catalogue the screens take their look and product wording from: fixed texts and links,")
    w("// image URLs, icon names, colours bound to the five palettes it holds, and the dark-theme flag.")
    w("// A bound colour follows its palette colour; a direct write holds until that colour changes.")
    w("// One instance, created before the screens load; GUI thread only.")
    w("class Branding : public QObject")
    w("{")
    w("    Q_OBJECT")
    for r in rows:
        n = r["name"]
        if r["family"] == "fixed":
            w("    Q_PROPERTY(QString %s READ %s CONSTANT)" % (n, n))
        elif r["family"] == "flag":
            w("    Q_PROPERTY(bool %s READ %s WRITE set%s NOTIFY %s)" % (n, n, cap(n), r["signal"]))
        else:
            w("    Q_PROPERTY(QString %s READ %s WRITE set%s NOTIFY %s)" % (n, n, cap(n), r["signal"]))
    w("")
    w("public:")
    w("    explicit Branding(QObject *parent = nullptr);")
    w("")
    w("    TovraColorPalatte *globalColorPalette() { return &m_globalColorPalette; }")
    w("    TovraColorPalatte *chatColorPalette() { return &m_chatColorPalette; }")
    w("    TovraColorPalatte *headerColorPalette() { return &m_headerColorPalette; }")
    w("    TovraColorPalatte *footerColorPalette() { return &m_footerColorPalette; }")
    w("    TovraColorPalatte *sideNavColorPalette() { return &m_sideNavColorPalette; }")
    w("")
    w("    // Translated in the context Branding on each read where the table says so.")
    for r in rows:
        if r["family"] == "fixed":
            w("    QString %s() const;" % r["name"])
    w("")
    for r in rows:
        n = r["name"]
        if r["family"] == "flag":
            w("    bool %s() const { return m_%s; }" % (n, n))
        elif r["family"] != "fixed":
            w("    QString %s() const { return m_%s; }" % (n, n))
    w("")
    w("    // Any value is stored as given; the change signal fires when the value differs (case counts).")
    for r in rows:
        n = r["name"]
        if r["family"] == "flag":
            w("    void set%s(bool value);" % cap(n))
        elif r["family"] != "fixed":
            w("    void set%s(const QString &value);" % cap(n))
    w("")
    w("    Q_INVOKABLE void loadDefaultLightTheme();")
    w("    Q_INVOKABLE void loadDefaultDarkTheme();")
    w("")
    w("signals:")
    for r in rows:
        if r["family"] != "fixed":
            w("    void %s();" % r["signal"])
    w("")
    w("private:")
    w("    using PaletteSignal = void (TovraColorPalatte::*)();")
    w("    using PaletteReader = QString (TovraColorPalatte::*)() const;")
    w("    using ColorSetter = void (Branding::*)(const QString &);")
    w("")
    w("    void setDefaultImages();")
    w("    void bindPaletteColors();")
    w("    void rebindColor(QMetaObject::Connection &binding, TovraColorPalatte *palette,")
    w("                     PaletteSignal changed, PaletteReader read, ColorSetter setter);")
    w("")
    for r in rows:
        n = r["name"]
        if r["family"] == "flag":
            w("    bool m_%s = false;" % n)
        elif r["family"] != "fixed":
            w("    QString m_%s;" % n)
    w("")
    for p in PALETTES:
        w("    TovraColorPalatte m_%sColorPalette;" % p)
    w("")
    for r in rows:
        if r["family"] == "color":
            w("    QMetaObject::Connection m_%sBinding;" % r["name"])
    w("};")
    return "\n".join(out) + "\n"


def source(rows):
    out = []
    w = out.append
    w("// Written by gen_branding.py from Branding.table: edit the table, not this file.")
    w("// clang-format off")
    w('#include "ui/Branding.h"')
    w("")
    w('#include "core/runtime/StartupConfig.h"')
    w("")
    w("#include <QCoreApplication>")
    w("")
    for r in rows:
        if r["family"] != "fixed":
            continue
        value = r["value"]
        text = value[1:] if value.startswith("@") else cstr(value)
        if r["kind"] == "tr":
            body = 'QCoreApplication::translate("Branding", %s)' % text
        elif value == "":
            body = "QString()"
        else:
            body = "QString::fromUtf8(%s)" % text
        w("QString Branding::%s() const" % r["name"])
        w("{")
        w("    return %s;" % body)
        w("}")
        w("")
    for r in rows:
        n = r["name"]
        if r["family"] == "fixed":
            continue
        arg = "bool value" if r["family"] == "flag" else "const QString &value"
        w("void Branding::set%s(%s)" % (cap(n), arg))
        w("{")
        w("    if (m_%s == value)" % n)
        w("        return;")
        w("    m_%s = value;" % n)
        w("    emit %s();" % r["signal"])
        w("}")
        w("")
    w("// Image URLs are plain values; icon names go through their setters.")
    w("void Branding::setDefaultImages()")
    w("{")
    for r in rows:
        if r["family"] == "image":
            w("    m_%s = QStringLiteral(%s);" % (r["name"], cstr(r["value"])))
    for r in rows:
        if r["family"] == "icon":
            value = "QString()" if r["value"] == "" else "QStringLiteral(%s)" % cstr(r["value"])
            w("    set%s(%s);" % (cap(r["name"]), value))
    w("}")
    w("")
    colours = [r for r in rows if r["family"] == "color"]
    order = []
    for p in ["chat", "footer", "header", "sideNav"]:
        order += [r for r in colours if r["palette"] == p]
    w("void Branding::bindPaletteColors()")
    w("{")
    for r in order:
        w("    set%s(m_%sColorPalette.%s());" % (cap(r["name"]), r["palette"], r["colour"]))
    for r in order:
        w("    rebindColor(m_%sBinding, &m_%sColorPalette, &TovraColorPalatte::%sChanged," % (r["name"], r["palette"], r["colour"]))
        w("                &TovraColorPalatte::%s, &Branding::set%s);" % (r["colour"], cap(r["name"])))
    w("}")
    return "\n".join(out) + "\n"


def main():
    rows = read_table()
    outputs = {"Branding.h": header(rows), "BrandingProperties.cpp": source(rows)}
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
        print("out of date with Branding.table: " + ", ".join(stale) + " (run ui/gen_branding.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
