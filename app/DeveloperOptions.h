#pragma once

#include <QString>

class QQmlEngine;

// Start options for developers. TOVRA_PALETTE=dark starts the screens on the branding catalogue's
// dark palettes (every start otherwise begins light, and nothing of it is saved).
inline constexpr char kPaletteVariable[] = "TOVRA_PALETTE";

// Applies the palette named by name ("dark" or "light"; empty: light) to the catalogue the engine
// publishes as `branding`. False, with the catalogue untouched, for any other name or a missing
// catalogue.
bool applyStartPalette(QQmlEngine *engine, const QString &name);
