// Qt Quick Test runner for the front-end helpers: each test file gets a fresh engine with the
// helpers as the screens see them; the spell checker reads the small fixture dictionary.
#include "ui/front/MessageFormatHelper.h"
#include "ui/front/SpellCheckHelper.h"

#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

class FrontQuickSetup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(
            QStringLiteral("messageFormatHelper"), new MessageFormatHelper(engine));
        context->setContextProperty(QStringLiteral("spellCheckHelper"),
            new SpellCheckHelper(QStringLiteral(TOVRA_FRONT_TEST_DATA "/spell/en_US"), engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tovra_front, FrontQuickSetup)

#include "main.moc"
