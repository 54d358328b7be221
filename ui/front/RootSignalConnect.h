#pragma once

#include "core/runtime/SceneContract.h"

#include <Qt>

#include <initializer_list>

class QObject;

// Connects a scene root's signal, found by its signature, to a receiver's slot; logs what is
// missing and returns false then.
bool connectRootSignal(QObject *root, const SceneSignal &signal, QObject *receiver,
    const char *slot, Qt::ConnectionType type = Qt::AutoConnection);

// One row of a controller's table of root signals: the signal and the slot that hears it.
struct RootSignalRow
{
    SceneSignal signal;
    QObject *receiver;
    const char *slot;
};

// Connects every row; a missing signal is logged by connectRootSignal and the rest still connect.
void connectRootSignals(QObject *root, std::initializer_list<RootSignalRow> rows);
