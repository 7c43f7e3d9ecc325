#pragma once

// A window stand-in for the print run, templates made with the office, fake items, and the PDFs
// of the CUPS-PDF queue read back.

#include "merge/PrintRunHost.h"
#include "platform/automation/Object.h"
#include "platform/win/MessageBox.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace qm::test {

struct HostRow {
    QString key;
    QStringList texts; // column 0 first
    bool selected = true;
};

class FakeHost : public merge::PrintRunHost {
public:
    QVector<HostRow> rows;
    QString templ;
    bool saveDocsOn = false;
    bool separatorOn = false;
    QString copies = QStringLiteral("1");
    QString labelRowText = QStringLiteral("1");
    QString msec;
    int sortKey = 0;
    QString folder = QStringLiteral("Inbox (3)");
    QDate start, end;
    QList<int> progress;
    bool progressVisible = false;
    QStringList captions;
    int templateChoiceSaved = 0;

    int rowCount() const override { return int(rows.size()); }
    bool rowSelected(int row) const override { return rows[row - 1].selected; }
    void setRowSelected(int row, bool s) override { rows[row - 1].selected = s; }
    QString rowKey(int row) const override { return rows[row - 1].key; }
    QString rowText(int row, int column) const override { return rows[row - 1].texts.value(column); }
    void ensureRowVisible(int) override {}
    void focusList() override {}
    int sortColumn() const override { return sortKey; }
    QString templateName() const override { return templ; }
    void saveTemplateChoice() override { ++templateChoiceSaved; }
    QDate selStart() const override { return start; }
    QDate selEnd() const override { return end; }
    QString folderCaption() const override { return folder; }
    bool saveDocs() const override { return saveDocsOn; }
    bool separatorPage() const override { return separatorOn; }
    QString labelCopies() const override { return copies; }
    QString labelRow() const override { return labelRowText; }
    QString pauseMs() const override { return msec; }
    bool dateFiltered() const override { return false; }
    void setProgress(int p) override { progress.append(p); }
    void setProgressVisible(bool v) override { progressVisible = v; }
    void setCaptions(const QString& a, const QString& b, const QString& c) override { captions = QStringList{a, b, c}; }

    QVector<bool> selection() const
    {
        QVector<bool> v;
        for (const auto& r : rows)
            v.append(r.selected);
        return v;
    }
};

// An item of the PIM program reduced to named properties.
class FakeItem : public automation::Object {
public:
    explicit FakeItem(QMap<QString, automation::Variant> p) : props(std::move(p)) {}
    QString typeName() const override { return QStringLiteral("MailItem"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    QMap<QString, automation::Variant> props;
};

// A fresh shared state with n mails in the item list and rows M1..Mn (all selected); the test
// mail printer fills #<Subject> and #<Body> and queues the item's "Attachment" paths.
void setUpMailList(FakeHost& host, const QStringList& subjects, const QStringList& bodies = {});
void registerTestMailPrinter(std::function<void(int listIndex)> extra = {});
void clearPrinters();

// The template folder of the tests (TemplateDir), created.
QString templateDir();
// Writes the RTF text and stores it as a Word template under TemplateDir; returns the path.
QString makeTemplate(const QString& fileName, const QByteArray& rtf);
// Loads a file (with an import filter, or detected) and stores it with the output filter.
QString convertFile(const QString& sourcePath, const QString& target, const QString& filter, const QString& outFilter);
// A template of plain paragraphs (blanks and tabs kept exactly).
QString makePlainTemplate(const QString& fileName, const QStringList& paragraphs);
// Makes an RTF document body from lines: each QString is one paragraph.
QByteArray rtfParagraphs(const QStringList& paragraphs);
// A label sheet: the heading, then `rows` table rows of cells ending at the given positions
// (twips); the first row's first cell holds the label, every other cell is empty.
QByteArray rtfLabelRows(const QByteArray& heading, int rows, const QList<int>& cellEnds, const QByteArray& label);

// The text of a document the run left open, through the office (Word's CR paragraphs).
QString documentText(int instanceIndex, int documentIndex);
int documentCount(int instanceIndex);
// The texts that such a document keeps marked as deleted (a document that records changes).
QStringList deletedTexts(int instanceIndex, int documentIndex);
// Ends every instance the runs left open.
void quitLeftInstances();

// The CUPS-PDF queue.
bool cupsReady(QString* why);
int lastJobId();
// The PDFs of the jobs after `afterJob`, oldest first, once all of them are done (waits up to
// timeoutMs); each as its text through pdftotext.
struct PrintedPdf {
    int jobId = 0;
    QString jobName;
    QString text;
    int pages = 0;
};
QList<PrintedPdf> printedAfter(int afterJob, int expected, int timeoutMs = 60000);

// A Word run's state without a document: what printing documents and attachments needs.
struct WordRun {
    explicit WordRun(FakeHost& host);
    ~WordRun();
};

// Every run test: office ProgIDs registered, no printers, fresh run state, the language texts
// loaded, message boxes answered by the script.
class PrintRunTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    win::MessageBoxScript boxes;
};

#define REQUIRE_CUPS()                                                                             \
    do {                                                                                           \
        QString why_;                                                                              \
        if (!::qm::test::cupsReady(&why_))                                                         \
            GTEST_SKIP() << why_.toStdString();                                                    \
    } while (0)

} // namespace qm::test
