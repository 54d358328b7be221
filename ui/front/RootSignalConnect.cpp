/*
 * Connects signals of a scene root to slots by their signature text, looked up in the meta-objects
 * at run time. The table version passes its rows one by one to connectRootSignal() and ignores the
 * results.
 */
#include "ui/front/RootSignalConnect.h"

#include "ui/TovraUiLog.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

bool connectRootSignal(QObject *root, const SceneSignal &signal, QObject *receiver,
    const char *slot, Qt::ConnectionType type)
{
    if (!root || !receiver)
        return false;
    // The lookup needs the normalised form: "picked(const QString &)" is found as
    // "picked(QString)". An unknown name gives -1.
    const int signalIndex = root->metaObject()->indexOfSignal(
        QMetaObject::normalizedSignature(signal.signature).constData());
    const int slotIndex
        = receiver->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(slot).constData());
    if (signalIndex < 0 || slotIndex < 0) {
        qCWarning(lcUi) << "cannot connect" << signal.signature << "to" << slot;
        return false;
    }
    return QObject::connect(root, root->metaObject()->method(signalIndex), receiver,
        receiver->metaObject()->method(slotIndex), type);
}

void connectRootSignals(QObject *root, std::initializer_list<RootSignalRow> rows)
{
    for (const RootSignalRow &row : rows)
        connectRootSignal(root, row.signal, row.receiver, row.slot);
}
