#include "ui/Branding.h"

// Members start empty and the flag false; the palettes load the light set in their constructors.
Branding::Branding(QObject *parent)
    : QObject(parent)
{
    setDefaultImages();
    loadDefaultLightTheme();
    bindPaletteColors();
}

void Branding::loadDefaultLightTheme()
{
    m_globalColorPalette.loadDefaultLightTheme();
    m_chatColorPalette.loadDefaultLightTheme();
    m_headerColorPalette.loadDefaultLightTheme();
    m_footerColorPalette.loadDefaultLightTheme();
    m_sideNavColorPalette.loadDefaultLightTheme();
    setTestDarkThemeOn(false);
}

void Branding::loadDefaultDarkTheme()
{
    m_globalColorPalette.loadDefaultDarkTheme();
    m_chatColorPalette.loadDefaultDarkTheme();
    m_headerColorPalette.loadDefaultDarkTheme();
    m_footerColorPalette.loadDefaultDarkTheme();
    m_sideNavColorPalette.loadDefaultDarkTheme();
    setTestDarkThemeOn(true);
}

// Replaces the property's binding rather than adding a second one. The catalogue is the context
// object, so the binding ends with it even though the palettes are destroyed after it.
void Branding::rebindColor(QMetaObject::Connection &binding, TovraColorPalatte *palette,
    PaletteSignal changed, PaletteReader read, ColorSetter setter)
{
    disconnect(binding);
    binding = connect(palette, changed, this,
        [this, palette, read, setter] { (this->*setter)((palette->*read)()); });
}
