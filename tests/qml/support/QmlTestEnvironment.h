#pragma once

class QQmlEngine;
class QUrl;

// Prepares an engine as the program's front-end controller would for the widgets: resources,
// import paths, the tinting image provider, the branding catalogue as `branding` with its five
// palettes, a font set as `fonts`, the real clipboard helper as `clipboard`, and one instance of
// every fake in tests/qml/fakes/ as a context property. Used by the QML test runner and the
// gallery.
void installQmlTestEnvironment(QQmlEngine *engine);

// A test's own stand-in for a QML file a component loads by name (a row the list loads before
// its component exists, or one with controlled answers): while set, every engine that loads
// `from` afresh gets `to`. An empty `to` removes it. Engines cache what they loaded, so a test
// sets it before the first load (each Quick Test file runs in an engine of its own).
void setQmlFileRedirect(const QUrl &from, const QUrl &to);
void clearQmlFileRedirects();
