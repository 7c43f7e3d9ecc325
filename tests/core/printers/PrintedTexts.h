#pragma once

// Finding the PDFs a run printed on the shared queue by what they show: other programs may print
// there at the same time, so a document is the new PDF that holds all of its expected texts.

#include "platform/win/Events.h"
#include "support/PrintedPdfs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <cstdio>

namespace qm::test {

inline QString printedFolder() { return cupsPdfFolder(currentUser()); }

inline QSet<QString> printedPdfs()
{
    const QStringList l = QDir(printedFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(l.begin(), l.end());
}

// For every entry of expected, the PDF (not in before) whose text holds all of the entry's texts;
// "" for an entry none showed within ms. Texts are compared with their white space simplified.
inline QStringList waitForPrintedTexts(const QList<QStringList>& expected, const QSet<QString>& before, int ms = 60000)
{
    QMap<QString, QString> texts;
    QStringList found;
    for (int i = 0; i < expected.size(); ++i)
        found << QString();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        win::Sleep(500);
        for (const QString& f : printedPdfs() - before)
            if (texts.value(f).isEmpty())
                texts.insert(f, pdfText(printedFolder() + QLatin1Char('/') + f, true).simplified());
        int missing = 0;
        for (int i = 0; i < expected.size(); ++i) {
            found[i].clear();
            for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
                bool all = true;
                for (const QString& needle : expected[i])
                    all = all && it.value().contains(needle.simplified());
                if (all)
                    found[i] = it.key();
            }
            missing += found[i].isEmpty() ? 1 : 0;
        }
        if (missing == 0)
            return found;
    }
    // What did come, to tell the failure apart from a slow queue.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        std::fprintf(stderr, "new PDF %s: %s\n", qPrintable(it.key()), qPrintable(it.value().left(400)));
    return found;
}

} // namespace qm::test
