#include "qml/support/QmlTestEnvironment.h"

#include "qml/QmlResources.h"
#include "ui/Branding.h"
#include "ui/StandardIconImageProvider.h"
#include "ui/front/Clipboard.h"
#include "ui/models/TovraImageProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

// Declared outside the unnamed namespace because the interceptor below calls it before its
// definition; inside, it would name a different, file-local function.
QUrl qmlFileRedirect(const QUrl &url);

namespace {

// The engine becomes the parent, so the object lives as long as the engine. On failure the reason
// goes to stderr and the caller gets null, which it then publishes under the property's name.
QObject *createFrom(QQmlEngine *engine, const QUrl &url)
{
    QQmlComponent component(engine, url);
    QObject *object = component.create();
    if (!object) {
        std::fprintf(stderr, "cannot create %s: %s\n", qUtf8Printable(url.toString()),
            qUtf8Printable(component.errorString()));
        return nullptr;
    }
    object->setParent(engine);
    return object;
}

// The program's stand-ins are silent. Under test, each stand-in file is served as a copy that
// records the commands made on it in support/StubCalls.js, where the main window's tests read
// them: every root-level function gets a first line `StubCalls.record(<root id>, "<name>",
// [<args>])`, except queries (bodies that begin with `return`). Relative imports become absolute,
// so the copy resolves its types as the original does.
class StandInRecorder : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl &url, DataType type) override
    {
        if (type != QmlFile)
            return url;
        // Asked before the cache, so a redirect also wins for a file already copied, and removing
        // it brings the copy back. The target is served as it is, without recording.
        const QUrl redirected = qmlFileRedirect(url);
        if (!redirected.isEmpty())
            return redirected;
        if (url.scheme() != QLatin1String("qrc"))
            return url;
        QMutexLocker lock(&m_mutex); // the type loader may ask from its own thread
        const auto known = m_served.constFind(url);
        if (known != m_served.constEnd())
            return *known;
        // Runs under the lock, so two threads cannot write the same copy. A file that needs no
        // copy is cached as its own URL and is not read again.
        const QUrl served = recordingCopy(url);
        m_served.insert(url, served);
        return served;
    }

private:
    QUrl recordingCopy(const QUrl &url)
    {
        QFile file(QLatin1Char(':') + url.path());
        if (!m_dir.isValid() || !file.open(QIODevice::ReadOnly))
            return url;
        const QString source = QString::fromUtf8(file.readAll());
        static const QRegularExpression marker(
            QStringLiteral("^// Stand-in until [^\\n]*:\\s+the members the main window uses"),
            QRegularExpression::MultilineOption);
        // Four spaces of indent mark a member of the root object, so ids of nested objects,
        // indented deeper, do not match.
        static const QRegularExpression rootId(
            QStringLiteral("^    id:\\s*(\\w+)"), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch id = rootId.match(source);
        if (!marker.match(source).hasMatch() || !id.hasMatch())
            return url;

        static const QRegularExpression relativeImport(
            QStringLiteral("^import \"(\\.\\.?/[^\"]*)\""));
        // Matches a root-level function only when its whole signature and opening brace share one
        // line with nothing after the brace, so the recording call can go on a line of its own.
        static const QRegularExpression function(
            QStringLiteral("^    function (\\w+)\\(([^)]*)\\)\\s*\\{\\s*$"));
        const QString recorder = QUrl::fromLocalFile(
            QStringLiteral(TOVRA_QML_SUPPORT_DIR) + QStringLiteral("/StubCalls.js"))
                                     .toString();
        const QStringList lines = source.split(QLatin1Char('\n'));
        QStringList out;
        bool importsDone = false;
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines.at(i);
            const QRegularExpressionMatch relative = relativeImport.match(line);
            // In qrc:/window/A.qml, "../controls" becomes qrc:/controls; left relative, it would
            // be looked up beside the copy in the temporary directory.
            if (relative.hasMatch())
                line.replace(relative.capturedStart(1), relative.capturedLength(1),
                    url.resolved(QUrl(relative.captured(1))).toString());
            // The extra import goes in before the first line that is not an import, which keeps it
            // ahead of the root object.
            if (!importsDone && !line.startsWith(QLatin1String("import "))) {
                out << QStringLiteral("import \"%1\" as StubCalls").arg(recorder);
                importsDone = true;
            }
            out << line;
            const QRegularExpressionMatch declared = function.match(line);
            if (!declared.hasMatch())
                continue;
            int next = i + 1;
            while (next < lines.size() && lines.at(next).trimmed().isEmpty())
                ++next;
            if (next < lines.size() && lines.at(next).trimmed().startsWith(QLatin1String("return")))
                continue;
            // With root id stub, "function send(to, text) {" is followed by StubCalls.record(stub,
            // "send", [to, text]); an empty parameter list gives an empty array.
            out << QStringLiteral("        StubCalls.record(%1, \"%2\", [%3]);")
                       .arg(id.captured(1), declared.captured(1), declared.captured(2));
        }

        // mid(1) drops the leading slash, since QDir::filePath() returns an absolute path
        // unchanged and the copy would land outside the temporary directory.
        const QString path = m_dir.filePath(url.path().mid(1));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile copy(path);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
            return url;
        }
        copy.write(out.join(QLatin1Char('\n')).toUtf8());
        return QUrl::fromLocalFile(path);
    }

    QMutex m_mutex;
    QTemporaryDir m_dir;
    QHash<QUrl, QUrl> m_served;
};

} // namespace

namespace {
// The interceptor releases this mutex before it takes its own, so the two are never held together.
QMutex s_redirectMutex;
QHash<QString, QUrl> s_redirects;

// "qrc:/a/b.qml" and "qrc:///a/b.qml" name one file.
QString redirectKey(const QUrl &url)
{
    return url.scheme() + QLatin1Char(':') + url.path();
}
} // namespace

void setQmlFileRedirect(const QUrl &from, const QUrl &to)
{
    QMutexLocker lock(&s_redirectMutex);
    if (to.isEmpty())
        s_redirects.remove(redirectKey(from));
    else
        s_redirects.insert(redirectKey(from), to);
}

void clearQmlFileRedirects()
{
    QMutexLocker lock(&s_redirectMutex);
    s_redirects.clear();
}

QUrl qmlFileRedirect(const QUrl &url)
{
    QMutexLocker lock(&s_redirectMutex);
    // Without an entry this is an empty URL, which the interceptor reads as no redirect.
    return s_redirects.value(redirectKey(url));
}

void installQmlTestEnvironment(QQmlEngine *engine)
{
    // The stock file dialog keeps its own settings and warns without an organisation to file them
    // under.
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QStringLiteral("TovraLumoTests"));
    initQmlResources();
    addQmlImportPaths(engine);
    // The engine takes ownership of its image providers, so each engine needs new ones.
    engine->addImageProvider(QStringLiteral("standardiconprovider"), new StandardIconImageProvider);
    // The real picture store; tests put pictures in it as the decoding items do.
    engine->addImageProvider(QStringLiteral("imageserver"), new TovraImageProvider);
    static StandInRecorder recorder; // one set of copies for every engine of the process
    // Set before the first createFrom(), so Fonts.qml and the fakes load through it too. The
    // engine does not own the interceptor.
    engine->setUrlInterceptor(&recorder);

    QQmlContext *root = engine->rootContext();
    // The real catalogue and its palettes, published as the front-end controller does.
    auto *branding = new Branding(engine);
    root->setContextProperty(QStringLiteral("branding"), branding);
    root->setContextProperty(QStringLiteral("globalColorPalette"), branding->globalColorPalette());
    root->setContextProperty(QStringLiteral("chatColorPalette"), branding->chatColorPalette());
    root->setContextProperty(QStringLiteral("headerColorPalette"), branding->headerColorPalette());
    root->setContextProperty(QStringLiteral("footerColorPalette"), branding->footerColorPalette());
    root->setContextProperty(
        QStringLiteral("sideNavColorPalette"), branding->sideNavColorPalette());
    root->setContextProperty(
        QStringLiteral("fonts"), createFrom(engine, QUrl(QStringLiteral("qrc:/window/Fonts.qml"))));
    root->setContextProperty(QStringLiteral("clipboard"), new Clipboard(engine));

    const QDir fakes(QStringLiteral(TOVRA_QML_FAKES_DIR));
    // Sorted by name, so the creation order is fixed: a fake can read the properties set above
    // while it is created, but not those of fakes later in the list.
    const QStringList files
        = fakes.entryList({ QStringLiteral("Fake*.qml") }, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        // FakeAtMentionsMembersModel.qml has 30 characters; the 22 after "Fake" remain and become
        // atMentionsMembersModel.
        QString name = file.mid(4, file.size() - 4 - 4); // strip "Fake" and ".qml"
        name[0] = name.at(0).toLower();
        // A fake whose name equals a property set above replaces it.
        root->setContextProperty(
            name, createFrom(engine, QUrl::fromLocalFile(fakes.filePath(file))));
    }
}
