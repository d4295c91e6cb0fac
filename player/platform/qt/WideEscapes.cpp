/*
 * Turns percent-encoded UTF-8 runs in an address back into text and copies everything between the
 * runs as it stands.
 */
#include "player/platform/qt/WideEscapes.h"

#include <QByteArray>
#include <QRegularExpression>

namespace norla {

QString DecodeWideEscapes(const QString& address) {
    // Only escapes of bytes from 0x80 up form a run, so ASCII escapes such as %20 never match.
    static const QRegularExpression wideRun(QStringLiteral("(?:%[89a-fA-F][0-9a-fA-F])+"));
    QString out;
    qsizetype last = 0;
    for (auto it = wideRun.globalMatch(address); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += address.mid(last, match.capturedStart() - last);
        const QByteArray bytes = QByteArray::fromPercentEncoding(match.captured().toLatin1());
        const QString text = QString::fromUtf8(bytes);
        // A run that is not valid UTF-8 decodes with replacement characters, so it is kept as
        // written.
        out += text.contains(QChar::ReplacementCharacter) ? match.captured() : text;
        last = match.capturedEnd();
    }
    return out + address.mid(last);
}

}  // namespace norla
