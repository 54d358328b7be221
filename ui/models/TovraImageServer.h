#pragma once

class TovraImageProvider;

// The shared picture store that QML reads as "imageserver". The QML engine owns it; the front-end
// controller installs it here when it registers it and removes it before the engine goes, so that
// the view models can store and address pictures. Null while there is none.
TovraImageProvider *tovraImageServer();
void setTovraImageServer(TovraImageProvider *provider);
