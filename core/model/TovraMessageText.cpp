/*
 * Converts between text as typed and the protobuf body that carries it. Encoding records mentions
 * as ranges beside the unchanged text, and display replaces those ranges with the users' current
 * names in escaped HTML. Both directions count UTF-16 units of the unescaped text with an
 * exclusive end, so one cannot change without the other.
 */
#include "core/model/TovraMessageText.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraUtil.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QDebug>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>

namespace TovraCore {

QString TovraMessageText::serializeFailureText(const char *area, const MessageBody &body)
{
    // Sizes only: the body's text, names and keys never reach the diagnostics.
    QString line = QStringLiteral("%1: Error - Failed to Serialize Message: content %2, %3 bytes")
                       .arg(QLatin1String(area))
                       .arg(int(body.content_case()))
                       .arg(qulonglong(body.ByteSizeLong()));
    if (body.has_text())
        line += QStringLiteral(", text %1 bytes, %2 mentions")
                    .arg(qulonglong(body.text().text().size()))
                    .arg(body.text().mentionlist_size());
    if (body.has_file()) {
        // The name, comment and storage key of a file are message content as much as a text.
        const MessageBody_File_Metadata &meta = body.file().filemetadata();
        line += QStringLiteral(", file name %1 bytes, comment %2 bytes, key %3 bytes")
                    .arg(qulonglong(meta.name().size()))
                    .arg(qulonglong(meta.comment().size()))
                    .arg(qulonglong(meta.key().size()));
    }
    line += QStringLiteral(", %1 target users").arg(body.targetusers_size());
    return line;
}

QString TovraMessageText::displayText(
    const MessageBody_Text &textBody, bool isInbox, bool *mentionsMe)
{
    bool mentioned = false;
    const QString raw = QString::fromStdString(textBody.text());
    // Sent messages, and those without mentions, show their text as typed; a sent message never
    // counts as mentioning the user.
    if (!isInbox || textBody.mentionlist_size() == 0) {
        if (mentionsMe)
            *mentionsMe = false;
        return TovraUtil::escapeHtml(raw);
    }

    // The raw text is cut at the mention ranges (UTF-16 positions of the text as typed); every
    // piece and every inserted name is escaped on its own, so that indexes never point into
    // escaped text and no name reaches the HTML unescaped.
    struct Replacement
    {
        int start;
        int end;
        QString html;
    };
    QVector<Replacement> replacements;
    // Stays empty when nobody is signed in, and then only @all can set the mention flag.
    const QString self
        = TovraUser::getSelfUser() ? TovraUser::getSelfUser()->userIdHash() : QString();
    for (int i = textBody.mentionlist_size() - 1; i >= 0; --i) {
        const MessageBody_Text_MentionMsg &mention = textBody.mentionlist(i);
        const QString userid = QString::fromStdString(mention.userid());
        if (userid == QLatin1String("@all")) {
            mentioned = true;
            continue;
        }
        TovraUser *user = TovraUser::findByUserID(userid);
        if (!user)
            continue;
        // Decided before the range is checked, so a mention of the user counts even if its range
        // cannot be replaced.
        if (!self.isEmpty() && user->userIdHash() == self)
            mentioned = true;
        const quint64 start = mention.startindex();
        const quint64 end = mention.endindex();
        // Compared as unsigned 64-bit values before narrowing; past this check both positions lie
        // within the text and fit an int.
        if (start > end || end > quint64(raw.size()))
            continue;
        QString name = user->getDisplayName(true);
        // Spaces are dropped so that a mention reads as one word: Ann Lee becomes @AnnLee.
        name.remove(QLatin1Char(' '));
        replacements.append(
            { int(start), int(end), TovraUtil::escapeHtml(QStringLiteral("@") + name) });
    }
    // The list was walked backwards and the sort is stable, so of two mentions with the same start
    // the later entry comes first. If its range is not empty, the earlier one is then skipped as
    // overlapping.
    std::stable_sort(replacements.begin(), replacements.end(),
        [](const Replacement &a, const Replacement &b) { return a.start < b.start; });

    QString html;
    int position = 0;
    for (const Replacement &r : qAsConst(replacements)) {
        if (r.start < position)
            continue; // overlaps a range already replaced
        // For "Hi @bob ok" with range 3 to 7, this adds "Hi ", the next line adds the name, and
        // the rest from position 7 follows after the loop.
        html += TovraUtil::escapeHtml(raw.mid(position, r.start - position));
        html += r.html;
        position = r.end;
    }
    html += TovraUtil::escapeHtml(raw.mid(position));
    if (mentionsMe)
        *mentionsMe = mentioned;
    return html;
}

void TovraMessageText::addMentions(const QString &text, MessageBody_Text *textBody)
{
    // Dots and @ may occur inside a name but not end it, so "@bob." yields "@bob" and a lone @
    // matches nothing.
    static const QRegularExpression pattern(
        QStringLiteral("\\@[\\pL\\pM\\pN\\'\\@\\.]*[\\pL\\pM\\pN\\']"),
        QRegularExpression::UseUnicodePropertiesOption);
    int p = 0;
    while (p < text.size()) {
        if (text.at(p) == QLatin1Char(' ')) {
            ++p;
            continue;
        }
        // Anchored, so a match must start exactly at p. The loop tries each position, which means
        // that an @ in the middle of a word can start a mention too.
        const QRegularExpressionMatch match = pattern.match(
            text, p, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
        if (!match.hasMatch()) {
            ++p;
            continue;
        }
        const QString found = match.captured(0);
        if (found == QLatin1String("@all")) {
            MessageBody_Text_MentionMsg *mention = textBody->add_mentionlist();
            mention->set_startindex(quint64(p));
            mention->set_endindex(quint64(p + found.size()));
            mention->set_userid("@all");
        } else if (TovraUser *user = TovraUser::findByName(found.mid(1))) {
            MessageBody_Text_MentionMsg *mention = textBody->add_mentionlist();
            mention->set_startindex(quint64(p));
            mention->set_endindex(quint64(p + found.size()));
            mention->set_userid(user->userId().toStdString());
        }
        // Skips the whole match even when no user was found, so a second @ inside it is not tried
        // as a mention of its own.
        p += found.size();
    }
}

QByteArray TovraMessageText::encodeTextBody(const QString &text, TovraConvo *convo_)
{
    MessageBody message;
    MessageBody_Text *textBody = message.mutable_text();
    if (TovraUser *self = TovraUser::getSelfUser())
        message.set_senderusername(self->getUserName().toStdString());
    if (convo_ && (convo_->convoType == TovraConvo::Room || convo_->convoType == TovraConvo::Group))
        addMentions(text, textBody);
    // One-to-one messages name the other party. When the message comes back as synced,
    // resolveOneToOne reads this first target to find the conversation partner.
    if (convo_ && !convo_->vGroupID.startsWith(QLatin1Char('S'))
        && !convo_->vGroupID.startsWith(QLatin1Char('G'))) {
        const QList<TovraUser *> members = convo_->users();
        if (!members.isEmpty())
            message.add_targetusers(members.first()->getUserName().toStdString());
    }
    textBody->set_text(text.toStdString());
    QByteArray bytes;
    // An empty result counts as failure too, because empty bytes are how the caller learns of one.
    if (!TovraWire::toByteArray(message, &bytes) || bytes.isEmpty()) {
        qCDebug(lcModel).noquote() << serializeFailureText("TEXT MESSAGE", message);
        return QByteArray();
    }
    return bytes;
}

} // namespace TovraCore
