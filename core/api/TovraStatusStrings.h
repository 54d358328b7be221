#pragma once

#include <QObject>
#include <QString>

// Texts of the core library's status codes (a request context's status). Translated at every
// lookup with the language current at that moment. Any thread.
class TovraStatusStrings : public QObject
{
    Q_OBJECT
public:
    static QString statusText(int code);

private:
    TovraStatusStrings() = default;
    QString text(int code) const;
};
