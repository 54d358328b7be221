#pragma once

// Registers the call client's QML types (KaloVideoWindow in module "KaloVideoWindow" 1.0) and the
// meta-types its queued invocations carry (QVideoFrame). Once, on the GUI thread, before the call
// window's scene is loaded; used by the front-end controller and the QML tests.
void registerCallQmlTypes();
