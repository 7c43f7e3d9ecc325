#pragma once

// The seen-item store: which items of a watched folder the monitor has handled already, one row
// per item keyed by its EntryID, in a small database file per folder.

#include "platform/automation/Variant.h"

#include <QString>

namespace qm::app {

class clsDeleted {
public:
    // Creates the database engine; tells the user when there is none (hasEngine() is then false).
    clsDeleted();
    // Closes the store; failures are ignored.
    ~clsDeleted();
    clsDeleted(const clsDeleted&) = delete;
    clsDeleted& operator=(const clsDeleted&) = delete;

    bool hasEngine() const;

    // Opens the store of that name, creating its file first when there is none. Raises the
    // engine's error when the file cannot be made or opened.
    void Init(const QString& cFolderID);
    QString getTimeStamp() const;
    // Records cUID unless it is empty or recorded already.
    void Add(const QString& cUID);
    bool Find(const QString& cUID);
    void Del(const QString& cUID);
    // The rows that were not stamped at this Init; the table keeps no stamps, so all of them.
    void GetFirst();
    bool Eof();
    void MoveNext();
    QString getUID();
    void DelUID();
    void CloseIt();

    // Where the store of a folder lives: the user folder of the program, the name and ".mdb".
    static QString storeFolder();
    static QString storePath(const QString& cFolderID);

private:
    automation::Variant rowsOf(const QString& cUID);

    automation::Variant engine_ = automation::Variant::nothing();
    automation::Variant database_ = automation::Variant::nothing();
    automation::Variant recordset_ = automation::Variant::nothing();
    QString name_;
    QString startStamp_;
};

} // namespace qm::app
