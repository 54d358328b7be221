#pragma once

class QQmlEngine;

// Prepares an engine as the program's front-end controller would for the widgets: resources,
// import paths, the tinting image provider, the branding catalogue as `branding` with its five
// palettes, a font set as `fonts`, the real clipboard helper as `clipboard`, and one instance of
// every fake in tests/qml/fakes/ as a context property. Used by the QML test runner and the
// gallery.
void installQmlTestEnvironment(QQmlEngine *engine);
