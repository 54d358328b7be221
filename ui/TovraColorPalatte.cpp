/*
 * Generates the fifteen palette setters from one macro and fills the palette with one of two
 * built-in sets. The loaders write through those setters, so a slot whose text changes emits its
 * own signal and one that already holds the text stays quiet. Either loader assigns all fifteen
 * slots, so colours set by hand before the call are overwritten.
 */
#include "ui/TovraColorPalatte.h"

// The member is stored before the signal goes out, so a receiver that calls the getter sees the
// new text. The early return also ends a circle of bindings once the text settles. A new property
// needs its own line below, or its declared setter has no definition to link.
#define TOVRA_PALETTE_SETTER(Setter, member, signal)                                               \
    void TovraColorPalatte::Setter(const QString &value)                                           \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        emit signal();                                                                             \
    }

TOVRA_PALETTE_SETTER(setPrimaryColor1, m_primaryColor1, primaryColor1Changed)
TOVRA_PALETTE_SETTER(setPrimaryColor2, m_primaryColor2, primaryColor2Changed)
TOVRA_PALETTE_SETTER(setPrimaryColor3, m_primaryColor3, primaryColor3Changed)
TOVRA_PALETTE_SETTER(setPrimaryColor4, m_primaryColor4, primaryColor4Changed)
TOVRA_PALETTE_SETTER(setPrimaryColor5, m_primaryColor5, primaryColor5Changed)
TOVRA_PALETTE_SETTER(setPrimaryColor6, m_primaryColor6, primaryColor6Changed)
TOVRA_PALETTE_SETTER(setPrimaryColor7, m_primaryColor7, primaryColor7Changed)
TOVRA_PALETTE_SETTER(setPrimaryColor8, m_primaryColor8, primaryColor8Changed)
TOVRA_PALETTE_SETTER(setSecondaryColor1, m_secondaryColor1, secondaryColor1Changed)
TOVRA_PALETTE_SETTER(setSecondaryColor2, m_secondaryColor2, secondaryColor2Changed)
TOVRA_PALETTE_SETTER(setSecondaryColor3, m_secondaryColor3, secondaryColor3Changed)
TOVRA_PALETTE_SETTER(setUtilityColor1, m_utilityColor1, utilityColor1Changed)
TOVRA_PALETTE_SETTER(setUtilityColor2, m_utilityColor2, utilityColor2Changed)
TOVRA_PALETTE_SETTER(setUtilityColor3, m_utilityColor3, utilityColor3Changed)
TOVRA_PALETTE_SETTER(setUtilityColor4, m_utilityColor4, utilityColor4Changed)

#undef TOVRA_PALETTE_SETTER

TovraColorPalatte::TovraColorPalatte(QObject *parent)
    : QObject(parent)
{
    // Callers cannot have connected yet, so they must read the starting colours through the
    // getters.
    loadDefaultLightTheme();
}

void TovraColorPalatte::loadDefaultLightTheme()
{
    // Tones 1 and 2 are pure black and white; 3 to 8 then climb from dark grey to near white, so
    // index order is not brightness order over the whole ramp.
    setPrimaryColor1(QStringLiteral("#000000"));
    setPrimaryColor2(QStringLiteral("#FFFFFF"));
    setPrimaryColor3(QStringLiteral("#3B3B3B"));
    setPrimaryColor4(QStringLiteral("#6C6C6C"));
    setPrimaryColor5(QStringLiteral("#9A9A9A"));
    setPrimaryColor6(QStringLiteral("#CDCDCD"));
    setPrimaryColor7(QStringLiteral("#E6E6E6"));
    setPrimaryColor8(QStringLiteral("#F4F4F4"));
    setSecondaryColor1(QStringLiteral("#F39200"));
    setSecondaryColor2(QStringLiteral("#BA6400"));
    setSecondaryColor3(QStringLiteral("#FFC346"));
    setUtilityColor1(QStringLiteral("#D0021B"));
    setUtilityColor2(QStringLiteral("#24D321"));
    setUtilityColor3(QStringLiteral("#FFF5E6"));
    setUtilityColor4(QStringLiteral("#FFEBCC"));
}

// The neutral ramp and the state colours of the light set read backwards; the accents are colour
// names handed to the screens as they stand.
void TovraColorPalatte::loadDefaultDarkTheme()
{
    // Slot n takes the light value of slot 9 - n: slot 8 gets #000000 from slot 1, and slot 1 gets
    // #F4F4F4 from slot 8.
    setPrimaryColor8(QStringLiteral("#000000"));
    setPrimaryColor7(QStringLiteral("#FFFFFF"));
    setPrimaryColor6(QStringLiteral("#3B3B3B"));
    setPrimaryColor5(QStringLiteral("#6C6C6C"));
    setPrimaryColor4(QStringLiteral("#9A9A9A"));
    setPrimaryColor3(QStringLiteral("#CDCDCD"));
    setPrimaryColor2(QStringLiteral("#E6E6E6"));
    setPrimaryColor1(QStringLiteral("#F4F4F4"));
    setSecondaryColor1(QStringLiteral("blue"));
    setSecondaryColor2(QStringLiteral("dark blue"));
    setSecondaryColor3(QStringLiteral("light blue"));
    // The mirror here is 5 - n, so slot 4 takes #D0021B from slot 1.
    setUtilityColor4(QStringLiteral("#D0021B"));
    setUtilityColor3(QStringLiteral("#24D321"));
    setUtilityColor2(QStringLiteral("#FFF5E6"));
    setUtilityColor1(QStringLiteral("#FFEBCC"));
}
