#pragma once

class KaloProxyAdapter;
class QObject;

// Wires a call window's root to the session adapter: the root becomes the tile registry's call
// window (the call client's threads reach its functions through it), and the root's camera,
// microphone, hold and share-stop signals reach the adapter's slots. adapter may be null: then
// only the registry is told. On the GUI thread; the front-end controller and the test peers'
// window mode both wire a call window this way.
void wireCallWindowToAdapter(QObject *root, KaloProxyAdapter *adapter);
