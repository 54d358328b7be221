/*
 * Prepares the program's start: texts and resources, the choice of how Qt Quick draws, and two
 * objects that work through their lifetime. The drawing steps build on each other. The environment
 * is adjusted before the application object exists, OpenGL is probed once it does, and the guard
 * then catches windows that still cannot draw. Failures from the guard and from
 * reportStartupFailure go to the terminal through the same helper.
 */
#include "app/StartupSteps.h"

#include "app/DeveloperOptions.h"
#include "app/StartupConfig.h"
#include "core/store/TovraSqlCipherDriver.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPlatformSurfaceEvent>
#include <QQuickWindow>
#include <QTranslator>
#include <QtQml/qqml.h>

#include <cstdio>
#include <cstring>

namespace {

void writeStartupFailure(const QString &why)
{
    // The program's message handler drops diagnostics: straight to the terminal.
    std::fprintf(stderr, "%s: %s\n", kApplicationName, why.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool openGlUsable()
{
    // Tries the real thing instead of asking for capabilities: a context is created and made
    // current on an offscreen surface. The surface takes the created context's format, so that the
    // two match.
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    // Qt Quick draws with OpenGL (ES) 2.0 at least.
    const bool enough = context.format().majorVersion() >= 2;
    // Released before the surface and the context are destroyed at the end of the scope.
    context.doneCurrent();
    return enough;
}

} // namespace

QString appVersionString()
{
    return ProductIdentity::platformName() + QLatin1Char(' ')
        + ProductIdentity::applicationVersion(true) + QStringLiteral("\r\n")
        + ProductIdentity::buildText(true);
}

bool readStyleSheet(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    const int nul = bytes.indexOf('\0');
    // Without a NUL the index is -1 and the text stays whole; a NUL at index 2 leaves the first
    // two bytes.
    if (nul >= 0)
        bytes.truncate(nul);
    // A null text still tells whether the file can be read.
    if (text)
        *text = QString::fromLatin1(bytes);
    return true;
}

bool loadTranslation(QTranslator *translator, const QLocale &locale, const QString &folder)
{
    return translator->load(locale, QLatin1String(kTranslationFile), QStringLiteral("_"), folder,
        QStringLiteral(".qm"));
}

void registerStartupQmlTypes()
{
    // QML can name the type, but an attempt to create one fails with this message.
    qmlRegisterUncreatableType<QAbstractItemModel>(
        "test", 1, 0, "AbstractItemModel", QStringLiteral("Attempted to create AbstractItemModel"));
}

void reportStartupFailure(const QString &why)
{
    // The terminal comes first, because the message box blocks until the user closes it.
    writeStartupFailure(why);
    QMessageBox::critical(nullptr, QLatin1String(kApplicationName), why);
}

bool helpRequested(int argc, const char *const *argv)
{
    // Starts at 1 to skip the program name and stops early at a null entry. Only whole arguments
    // match.
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    }
    return false;
}

QString usageText()
{
    return QStringLiteral("Usage: %1 [options]\n"
                          "A second start hands over to the one already running.\n"
                          "\n"
                          "  -h, --help                 show this text and exit\n"
                          "Qt's own options (-platform <name>, -style <name>, ...) are taken;\n"
                          "other options are ignored.\n"
                          "\n"
                          "Environment:\n"
                          "  %2=dark|light  the palette to start on (light)\n"
                          "  QT_QUICK_BACKEND=software  draw without OpenGL (chosen by itself\n"
                          "                             when OpenGL is unusable)\n")
        .arg(QLatin1String(kApplicationName), QLatin1String(kPaletteVariable));
}

bool leaveOpenGlUnloadedForSoftwareDrawing()
{
    const bool software = qgetenv("QT_QUICK_BACKEND") == "software"
        || qgetenv("QMLSCENE_DEVICE") == "softwarecontext";
    // A variable that is set but empty also counts as the user's choice here, unlike in
    // chooseSceneGraphBackend, where an empty one counts as no choice.
    if (!software || qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        return false;
    return qputenv("QT_XCB_GL_INTEGRATION", QByteArrayLiteral("none"));
}

bool chooseSceneGraphBackend()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")
        || !qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
        return false;
    if (openGlUsable())
        return false;
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return true;
}

SceneGraphFailureGuard::SceneGraphFailureGuard()
{
    // A filter on the application object sees the events of the GUI thread's objects, so windows
    // need not be registered one by one. The application object must already exist.
    QCoreApplication::instance()->installEventFilter(this);
}

SceneGraphFailureGuard::~SceneGraphFailureGuard()
{
    // The application object may be gone before the guard.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool SceneGraphFailureGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Made before its first frame: the context is asked for on exposure.
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
            == QPlatformSurfaceEvent::SurfaceCreated) {
        if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
            // With the guard as context object, the connection ends when the guard is destroyed.
            connect(window, &QQuickWindow::sceneGraphError, this,
                [this](QQuickWindow::SceneGraphError, const QString &message) {
                    onSceneGraphError(message);
                });
        }
    }
    // The guard only watches; the event must still reach the window.
    return false;
}

void SceneGraphFailureGuard::onSceneGraphError(const QString &message)
{
    // Several windows can fail, or one can report more than once; only the first report is written
    // and ends the program.
    if (m_failed)
        return;
    m_failed = true;
    writeStartupFailure(
        QStringLiteral("The window cannot be drawn (%1). Without OpenGL, start with "
                       "QT_QUICK_BACKEND=software.")
            .arg(message.trimmed()));
    // Only asks the event loop to return 1; the code after this call still runs, and so does
    // main's own clean-up.
    QCoreApplication::exit(1);
}

SqlDriverRegistration::SqlDriverRegistration()
{
    registerSqlCipherDriver();
}

SqlDriverRegistration::~SqlDriverRegistration()
{
    unregisterSqlCipherDriver();
}
