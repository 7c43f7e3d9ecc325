#pragma once

// The shared documents of a run: set-up when the document is created from the template, and the
// room made for every following item (the next table block, report line or label).

#include "merge/PrintRunHost.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace qm::automation {
class SameCpuScope;
}

namespace qm::merge {

// The print run's own state for one call.
struct RunLocals {
    PrintRunHost* host = nullptr;
    int mode = 0;
    QString templateName;
    int docMode = 0;
    QString savePath;
    int rowIndex = 0;
    int copyNumber = 1;
    int labelRow = 1;
    int labelColumn = 1;
    int labelColumnCount = 0;
    QDate gridStart;
    // Every document of a run comes from the same template: its text is read once.
    bool memoTextRead = false;
    QString memoText;
    // Rows whose item is in the current document and rows whose document reached the user
    // (printed, or left open for them).
    QVector<int> pendingRows;
    QVector<int> doneRows;
    // Set when the run lost its office: what to tell the user.
    QString officeProblem;
    // Where the run's office processes go while it runs (SameCpu.h).
    automation::SameCpuScope* sameCpu = nullptr;
};

// The name a document of the run is saved under (no extension): the Documents folder,
// "AttachmentsQuillmar/", the time, the template name without its extension, the row index.
QString SavePath(const QString& templateName, int rowIndex);

// A new document from the template as the run's current document; false (with the message
// shown) when the office cannot open the template.
bool CreateRunDocument(RunLocals& r);

// Saves (with SaveDocs), prints and closes the run's current document; true when it printed, and
// its rows count as done.
bool CloseRunDocument(RunLocals& r);

// Prepares a new document for its layout. False when the set-up failed: its message has been
// shown and a stop requested.
bool LayoutSetup(RunLocals& r);
// Makes room for the next item of a shared Word document.
void LayoutContinue(RunLocals& r);

} // namespace qm::merge
