/*
 * Picks the palette set the screens start on by finding the Branding object in the QML root
 * context. The name is checked before the catalogue is looked up, so a refused name changes
 * nothing.
 */
#include "app/DeveloperOptions.h"

#include "app/TovraAppLog.h"
#include "ui/Branding.h"

#include <QQmlContext>
#include <QQmlEngine>

bool applyStartPalette(QQmlEngine *engine, const QString &name)
{
    // The comparison is case-sensitive: "Dark" is refused with a warning.
    const bool dark = name == QLatin1String("dark");
    if (!dark && !name.isEmpty() && name != QLatin1String("light")) {
        qCWarning(lcApp) << kPaletteVariable << "takes dark or light, not" << name;
        return false;
    }
    // A null engine, an unset property and an object of another type all end up as null here.
    auto *branding = engine
        ? qobject_cast<Branding *>(
            engine->rootContext()->contextProperty(QStringLiteral("branding")).value<QObject *>())
        : nullptr;
    if (!branding) {
        qCWarning(lcApp) << "no branding catalogue to take the start palette";
        return false;
    }
    if (dark)
        branding->loadDefaultDarkTheme();
    else
        branding->loadDefaultLightTheme();
    return true;
}
