#pragma once

#include <QObject>
#include <QString>

// The system clipboard as the screens see it (clipboard mode, never the selection).
class Clipboard : public QObject
{
    Q_OBJECT

public:
    explicit Clipboard(QObject *parent = nullptr);

    Q_INVOKABLE QString text() const;

public slots:
    void setText(const QString &text);
};
