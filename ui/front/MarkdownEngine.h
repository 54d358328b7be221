#pragma once

#include <QObject>
#include <QString>

// Markdown of message text to HTML, for the message bubbles. The bubbles ask isSupported() first
// and show plain text while it is false; the conversion stays callable. Lives on the GUI thread.
class MarkdownEngine : public QObject
{
    Q_OBJECT

public:
    explicit MarkdownEngine(QObject *parent = nullptr);

    Q_INVOKABLE bool isSupported() const { return false; }
    Q_INVOKABLE QString getHtml(const QString &input) const;
};
