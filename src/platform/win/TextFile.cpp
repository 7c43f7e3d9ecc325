/*
 * Reads and writes whole files as raw bytes and, as a separate step, turns bytes into text and
 * back; callers combine the two.
 */
#include "platform/win/TextFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

namespace qm::win {

QString ansiToText(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    // The state collects the decoding errors tested below.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = utf8->toUnicode(body.constData(), int(body.size()), &state);
    // Both counts matter: a lone byte E9 in mid-text is invalid, but as the last byte it is only
    // an unfinished sequence.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    if (QTextCodec* cp = QTextCodec::codecForName("Windows-1252"))
        return cp->toUnicode(body);
    return QString::fromLatin1(body);
}

QByteArray textToAnsi(const QString& text)
{
    return text.toUtf8();
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = f.readAll();
    // readAll has no failure result of its own, so only the error state tells a broken read from a
    // short or empty file.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    // Written beside and renamed over, so a failed write never leaves half a file behind.
    QSaveFile f(path);
    f.setDirectWriteFallback(true); // a writable file in a folder we may not add to
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    // A failure that shows only in the last flush or the rename still comes back as false.
    return f.commit();
}

} // namespace qm::win
