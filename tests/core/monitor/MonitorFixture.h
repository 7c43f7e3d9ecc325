#pragma once

// The main window against the PIM stand-in with the monitor's options answered, the real office and
// the CUPS-PDF queue; mails are delivered by another process, as a mail program delivers them.

#include "core/mainwindow/OutlookFixture.h"

#include "app/MonitorOptions.h"
#include "app/clsDeleted.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "platform/dao/Dao.h"
#include "platform/office/Instance.h"
#include "platform/office/ProgIds.h"
#include "printers/MailPrinter.h"
#include "support/PrintedPdfs.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace qm::test {

struct MonitorOptions {
    int printAll = 0, printMin = 0, printEvents = 0;
    bool ok = true;
};

class MonitorTest : public OutlookTest {
protected:
    void SetUp() override
    {
        OutlookTest::SetUp();
        office::registerProgIds();
        dao::registerProgIds();
        printers::RegisterMailPrinter();
        merge::resetMergeState();
        token = QString::number(QRandomGenerator::global()->generate64(), 36);
    }
    void TearDown() override
    {
        app::Form1::monitorDialogHook = nullptr;
        app::Form1::MonitorTickMs = 60000;
        if (window && window->Monitoring && !app::state().run.MonitorBusy)
            window->Monitor_Click();
        for (const QString& f : printed)
            QFile::remove(f);
        merge::itemPrinters() = merge::ItemPrinters{};
        office::clipboard() = office::ClipContent{};
        merge::resetMergeState();
        OutlookTest::TearDown();
    }

    static bool printerReady(QString* why)
    {
        QProcess p;
        p.start(QStringLiteral("lpstat"), {QStringLiteral("-d")});
        p.waitForFinished(5000);
        if (!QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("destination")) ||
            !QDir(cupsPdfFolder(currentUser())).exists()) {
            *why = QStringLiteral("no PDF print queue set up (scripts/cups-setup.sh)");
            return false;
        }
        return true;
    }

    // A mail text with a subject that is this test's own.
    QString mailText(const QString& subject) const
    {
        return QStringLiteral("From: Ann Sender <ann@example.org>\nTo: Bo <bo@example.org>\nSubject: %1 %2\n"
                              "Date: %3\nMessage-ID: <%2.%1@example.org>\n\nBody of %1.\n")
            .arg(subject, token, QDateTime::currentDateTime().toString(Qt::RFC2822Date));
    }
    QString subject(const QString& s) const { return s + QLatin1Char(' ') + token; }

    // Another process delivers the mails as a Maildir deliverer does: written in tmp/, moved to new/.
    // At once: all written first, a moment old (so the watcher counts them settled), then moved in
    // one go, so that the same run finds them all.
    void deliver(const QStringList& subjects, bool atOnce = false)
    {
        QString script = QStringLiteral("set -e\n");
        QStringList names;
        for (const QString& s : subjects) {
            const QString name = QStringLiteral("%1.M%2P%3.deliver").arg(QDateTime::currentSecsSinceEpoch()).arg(++delivered).arg(token);
            script += QStringLiteral("printf '%s' \"$M%1\" > 'Inbox/tmp/%2'\n").arg(delivered).arg(name);
            if (atOnce)
                names << QStringLiteral("'Inbox/tmp/%1'").arg(name);
            else
                script += QStringLiteral("mv 'Inbox/tmp/%1' 'Inbox/new/%1'\n").arg(name);
            env.insert(QStringLiteral("M%1").arg(delivered), QString(mailText(s)).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        }
        if (atOnce)
            script += QStringLiteral("touch -d @%1 %2\nmv %2 Inbox/new/\n").arg(QDateTime::currentSecsSinceEpoch() - 2).arg(names.join(' '));
        QProcess sh;
        sh.setWorkingDirectory(store);
        sh.setProcessEnvironment(env);
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        ASSERT_TRUE(sh.waitForFinished(10000));
        ASSERT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    }

    // Starts the window on the folder's selection of one item, with the template chosen.
    void startOn(const QString& folderName, const QString& subjectToSelect, const QString& templateName)
    {
        installTemplate(QStringLiteral("MMemo.dotx"), templateName);
        start();
        list(folderName, {subjectToSelect});
        ASSERT_TRUE(chooseTemplate(*window, templateName));
    }

    // A bundled template under a name of the test's choice, in the template folder.
    void installTemplate(const QString& bundled, const QString& as)
    {
        QDir().mkpath(commonDir());
        QFile::copy(QStringLiteral(QUILLMAR_DATA_DIR "/templates/") + bundled, commonDir() + as);
    }

    void startMonitor(MonitorOptions o)
    {
        app::Form1::monitorDialogHook = [o](app::Dialog& d) {
            app::setCheckValue(d.Check1, o.printAll);
            app::setCheckValue(d.Check2, o.printMin);
            if (d.Check3->isEnabled())
                app::setCheckValue(d.Check3, o.printEvents);
            if (o.ok)
                d.OKButton_Click();
            else
                d.CancelButton_Click();
        };
        window->Monitor->click();
    }

    // Lets events run until pred holds or ms have passed; true when it held.
    static bool waitFor(const std::function<bool()>& pred, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > ms)
                return false;
            win::Sleep(100);
        }
        return true;
    }

    // The new PDFs of the queue that show this test's token, by the subject they show.
    QMap<QString, int> printedSubjects(const QStringList& subjects)
    {
        const QDir dir(cupsPdfFolder(currentUser()));
        for (const QString& f : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
            const QString path = dir.filePath(f);
            if (seen.contains(path) && !seen.value(path).isEmpty())
                continue;
            if (QFileInfo(path).lastModified() < startedAt.addSecs(-2))
                continue;
            const QString text = pdfText(path).simplified();
            seen.insert(path, text);
            if (text.contains(token))
                printed << path;
        }
        QMap<QString, int> counts;
        for (const QString& s : subjects)
            for (const QString& path : printed)
                if (seen.value(path).contains(subject(s)))
                    ++counts[s];
        return counts;
    }
    // Waits until every subject has a PDF, then a while longer for any second print.
    QMap<QString, int> waitForPrints(const QStringList& subjects, int ms = 90000, int settleMs = 3000)
    {
        waitFor([&] { return printedSubjects(subjects).size() == subjects.size(); }, ms);
        win::Sleep(settleMs);
        return printedSubjects(subjects);
    }

    QString storeFileOf(const QString& folderName) const
    {
        return app::clsDeleted::storePath(storeFolder(folderName)->entryId());
    }
    // The UIDs a store file holds, read with SQLite itself; "error" on failure.
    static QStringList storeRows(const QString& path)
    {
        sqlite3* db = nullptr;
        QStringList out;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return {QStringLiteral("error")};
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT UID FROM Store", -1, &st, nullptr) != SQLITE_OK)
            out << QStringLiteral("error");
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    QString token;
    int delivered = 0;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QDateTime startedAt = QDateTime::currentDateTime();
    QMap<QString, QString> seen;
    QSet<QString> printed;
};

#define REQUIRE_PRINTER()                                                                          \
    do {                                                                                           \
        QString why_;                                                                              \
        if (!printerReady(&why_))                                                                  \
            GTEST_SKIP() << why_.toStdString();                                                    \
    } while (0)

} // namespace qm::test
