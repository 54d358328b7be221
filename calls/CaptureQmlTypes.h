#pragma once

// Registers the call window's native window types (ScreenOverlay, ForeignWindowOverlay,
// FullScreenableWindow) in module "com.tovra.widgets" 1.0, with revision 1 of QQuickWindow there.
// Once, on the GUI thread, before the call window's scene is loaded.
void registerCaptureQmlTypes();
