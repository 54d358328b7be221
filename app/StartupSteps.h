#pragma once

#include "app/ProductIdentity.h"

#include <QObject>
#include <QString>

class QLocale;
class QTranslator;

// Start-up steps of main that can be checked on their own.

// Platform name, " v", the version, CR LF, "build " and the build number.
QString appVersionString();

// Reads the style sheet whole and keeps the text before the first NUL byte, as Latin-1.
// False when the file is missing or unreadable.
bool readStyleSheet(const QString &path, QString *text);

// Loads "tovra_<locale>.qm" from the folder, trying the full locale name before the language.
bool loadTranslation(QTranslator *translator, const QLocale &locale, const QString &folder);

// Says why the program cannot start, on the terminal and in a message box (which waits for the
// user).
void reportStartupFailure(const QString &why);

// "-h" or "--help" among the arguments (program name first).
bool helpRequested(int argc, const char *const *argv);

// What "--help" prints: the options the program takes and the environment it reads.
QString usageText();

// When the environment asks for the software scene graph (QT_QUICK_BACKEND=software,
// QMLSCENE_DEVICE=softwarecontext) and names no OpenGL integration of its own, the X11 platform
// is told to load none (QT_XCB_GL_INTEGRATION=none): nothing draws with OpenGL then, and the
// system's driver would otherwise be loaded at start all the same (with llvmpipe some 50 MiB and
// a thread per core). Before the application object. True when it set the variable.
bool leaveOpenGlUnloadedForSoftwareDrawing();

// Unless the user chose a scene graph backend (QT_QUICK_BACKEND, QMLSCENE_DEVICE), chooses the
// software one when no OpenGL context can be made current here. Needs the application object and
// must run before the first Qt Quick window. True when it chose the software backend.
bool chooseSceneGraphBackend();

// Ends the event loop with exit code 1, saying why on the terminal, when a Qt Quick window cannot
// draw (no OpenGL context for a backend that needs one); Qt would otherwise abort, and the
// program's message handler would swallow its reason. Watches every window made while it lives.
class SceneGraphFailureGuard : public QObject
{
    Q_OBJECT
public:
    SceneGraphFailureGuard();
    ~SceneGraphFailureGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onSceneGraphError(const QString &message);
    bool m_failed = false;
};

// Holds our SQL driver registered for as long as it lives, and frees the driver's creator when it
// goes, on every way out of main (the SQL module frees it only with the application object, which
// the program leaves to process exit).
class SqlDriverRegistration
{
public:
    SqlDriverRegistration();
    ~SqlDriverRegistration();
    SqlDriverRegistration(const SqlDriverRegistration &) = delete;
    SqlDriverRegistration &operator=(const SqlDriverRegistration &) = delete;
};

// QAbstractItemModel as the uncreatable type "AbstractItemModel" of module "test" 1.0.
void registerStartupQmlTypes();
