#pragma once

class QQmlEngine;

// Registers the compiled-in QML resources (screens, widgets, images, fonts). The library is
// static, so its resource object is not initialised by itself: the program and the QML test
// runner call this once, before any engine loads a qrc URL. Safe to call more than once.
void initQmlResources();

// Makes `import com.tovra.widgets 1.0` find the generated module file in the resources
// (qrc:/com/tovra/widgets/qmldir). Call on every engine before loading a scene.
void addQmlImportPaths(QQmlEngine *engine);
