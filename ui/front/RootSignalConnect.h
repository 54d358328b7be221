#pragma once

#include "ui/front/SceneContract.h"

#include <Qt>

class QObject;

// Connects a scene root's signal, found by its signature, to a receiver's slot; logs what is
// missing and returns false then.
bool connectRootSignal(QObject *root, const SceneSignal &signal, QObject *receiver,
    const char *slot, Qt::ConnectionType type = Qt::AutoConnection);
