// A peer's message is highlighted and may be rendered as markdown on the GUI thread: the time to
// highlight, and to render, one 64 KiB paragraph of ordinary words and of runs built to make a
// scan go back over itself (address characters without an at sign, a very long address, repeated
// "www."). Prints the figures; asserts nothing.

#include "ui/front/MarkdownHtmlRenderer.h"
#include "ui/front/MessageSyntaxHighlighter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextStream>

#include <algorithm>
#include <limits>

namespace {

constexpr int kLength = 64 * 1024;
constexpr int kRounds = 3;
constexpr double kTargetMs = 100.0;

QString repeated(const QString &piece, const QString &tail = QString())
{
    QString text;
    while (text.size() + piece.size() + tail.size() <= kLength)
        text += piece;
    return text + tail;
}

template <typename Work> double bestOf(Work work)
{
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const QList<QPair<QString, QString>> cases {
        { QStringLiteral("words"),
            repeated(QStringLiteral("see you at 10:30 on www.example.com ")) },
        { QStringLiteral("a.a.a."), repeated(QStringLiteral("a.")) },
        { QStringLiteral("long address"), repeated(QStringLiteral("a"), QStringLiteral("@x.org")) },
        { QStringLiteral("www.www."), repeated(QStringLiteral("www.")) },
    };
    out << "case           highlight ms   markdown ms   (target " << kTargetMs << " ms each)\n";
    for (const auto &c : cases) {
        const double highlight = bestOf([&c] {
            QTextDocument document(c.second);
            (new MessageSyntaxHighlighter(&document, false))->rehighlight();
        });
        const QByteArray utf8 = c.second.toUtf8();
        const double markdown = bestOf([&utf8] { MarkdownHtmlRenderer::render(utf8); });
        out << qSetFieldWidth(15) << Qt::left << c.first << qSetFieldWidth(15) << highlight
            << markdown << qSetFieldWidth(0) << '\n';
    }
    return 0;
}
