#include "app/BuiltInServer.h"
#include "app/DeveloperOptions.h"
#include "app/ProcessHardening.h"
#include "app/StartupConfig.h"
#include "app/StartupSteps.h"
#include "app/TovraAppLog.h"
#include "app/TovraApplication.h"
#include "app/UnixSignalQuitter.h"
#include "app/tovraMain.h"
#include "app/wiring/TovraWiring.h"
#include "core/runtime/ProfileClock.h"
#include "core/runtime/TovraMessageSink.h"
#include "core/runtime/TovraRuntime.h"
#include "core/store/TovraSqlCipherDriver.h"
#include "proto/WireCodec.h"
#include "ui/front/tovraQuickMain.h"
#ifdef TOVRA_TEST_CONTROL
#include "app/testcontrol/EditionOption.h"
#include "app/testcontrol/TestControlServer.h"
#endif

#include <QIcon>
#include <QLocale>
#include <QNetworkProxyFactory>
#include <QTimer>
#include <QTranslator>
#include <QZXing.h>

#include <cstdio>
#include <memory>

namespace {

// The controller's parts in this build: the QML front end, made at start-up over its own engine.
TovraMainOptions mainControllerOptions(const SettingsEdition &edition)
{
    TovraMainOptions options;
    options.frontEndFactory = [edition](tovraMain *controller) -> TovraFrontEnd * {
        auto *front = new tovraQuickMain(controller, nullptr, edition);
        // Before the screens load, so that they open on the chosen palette.
        applyStartPalette(front->engine(), qEnvironmentVariable(kPaletteVariable));
        return front;
    };
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    // Our SQL driver, registered before main, is held from here so that its creator is freed on
    // every way out, the usage text's included: the SQL module frees it only with an application
    // object. Before anything can open the database.
    const SqlDriverRegistration sqlDriver;
    // Before any window, lock or runtime: a user asking for the options gets only them.
    if (helpRequested(argc, argv)) {
        QString usage = usageText();
#ifdef TOVRA_TEST_CONTROL
        usage += QStringLiteral("  %1=<path>  test build: obey commands on this local socket\n")
                     .arg(QLatin1String(TestControlServer::kSocketVariable));
        usage += QStringLiteral("Test build option:\n"
                                "  %1 <flags>  the edition flags that are on (messenger,\n"
                                "              professional, enterprise, nextgen; or none)\n")
                     .arg(QLatin1String(kEditionOption));
#endif
        std::fputs(usage.toLocal8Bit().constData(), stdout);
        return 0;
    }
    SettingsEdition edition;
#ifdef TOVRA_TEST_CONTROL
    QString editionError;
    if (!editionFromArguments(argc, argv, &edition, &editionError)) {
        std::fprintf(stderr, "TovraLumo: %s\n", editionError.toLocal8Bit().constData());
        return 2;
    }
#endif
    // Before any key is loaded: a core file would carry it.
    if (!disableCoreDumps())
        std::fputs("TovraLumo: core files could not be turned off\n", stderr);
    installEmptyMessageHandler();
    // Before anything can start the runtime: the hosts of the lower libraries. A missing host is
    // a wiring fault, not a session-less start.
    installHosts();
    QString wiringError;
    if (!verifyHosts(&wiringError))
        qFatal("%s", qPrintable(wiringError));
    registerStartupQmlTypes();
    // Resources compiled into the static library must be registered by the program.
    Q_INIT_RESOURCE(tovra);
    Q_INIT_RESOURCE(tovra_images);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // The single sign-on browser module, loaded long after start, draws through contexts shared
    // with the application's; they can be shared only when asked for before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QT_BEARER_POLL_TIMEOUT", QByteArrayLiteral("-1"));
    leaveOpenGlUnloadedForSoftwareDrawing();

    // Takes the instance lock while the application name is still the executable's name, which
    // is what the lock file records.
    auto *app = new TovraApplication(QLatin1String(kAppId), argc, argv, programDataLocation());

    if (!app->isPrimaryInstance()) {
        if (!app->instanceGuardProblem().isEmpty()) {
            reportStartupFailure(app->instanceGuardProblem());
            return 1;
        }
        return app->sendMessage(QLatin1String(kStartingMessage), kHandOverTimeoutMs) ? 0 : 1;
    }

    // The protobuf runtime against the generated code, before any message is built.
    if (!TovraWire::registerSchemas()) {
        reportStartupFailure(QStringLiteral("The message formats are missing from this build."));
        return 1;
    }

    QApplication::setWindowIcon(QIcon(QLatin1String(kWindowIcon)));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    QString styleSheet;
    if (!readStyleSheet(QLatin1String(kStyleSheet), &styleSheet)) {
        qCWarning(lcApp, "The qss/tovraStyle file seems missing from the resources");
        return 1;
    }
    app->setStyleSheet(styleSheet);

    QZXing::registerQMLTypes();

    // Before the first Qt Quick window: without a usable OpenGL the screens draw in software.
    chooseSceneGraphBackend();
    SceneGraphFailureGuard sceneGraphGuard;

    // Both names decide the per-user data location and the settings scope used by the runtime.
    QCoreApplication::setApplicationName(QLatin1String(kApplicationName));
    QCoreApplication::setOrganizationName(QLatin1String(kOrganizationName));
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    bool unusablePin = false;
    const QSslCertificate serverPin = builtInServerPin(&unusablePin);
    if (unusablePin) {
        reportStartupFailure(
            QStringLiteral("The server certificate built into this program is unusable."));
        return 1;
    }
    trustOnlyBuiltInPin(serverPin);
    runtimeInit(argc, argv, 0, QLatin1String(kOrganizationName), QLatin1String(kApplicationName),
        builtInServerUrl(), QString(), true, 0, QString(), 1);
    pinBuiltInServer(serverPin);

    auto translator = std::make_unique<QTranslator>();
    if (loadTranslation(translator.get(), QLocale::system(), QLatin1String(kTranslationsFolder)))
        QCoreApplication::installTranslator(translator.get());

    ProfileClock::mark(QStringLiteral("CLIENT START"), ProfileClock::ApplicationStart);
    qCDebug(lcApp).noquote() << appVersionString();

    // The controller takes over: its start-up runs from the event loop, its shutdown ends the
    // runtime. Without a front end it runs screenless until a signal quits it.
    tovraMain *controller = tovraMain::instance(app, true, mainControllerOptions(edition));
    QTimer::singleShot(0, controller, &tovraMain::onStartup);
    QObject::connect(app, &QCoreApplication::aboutToQuit, controller, &tovraMain::onAboutToQuit);
    UnixSignalQuitter signalQuitter;
#ifdef TOVRA_TEST_CONTROL
    TestControlServer testControl;
    testControl.listenFromEnvironment();
#endif

    const int result = QApplication::exec();

    app->releasePeer();
    QCoreApplication::removeTranslator(translator.get());
    translator.reset();
    // The application object is left to process exit, as other objects may still refer to it.
    return result;
}
