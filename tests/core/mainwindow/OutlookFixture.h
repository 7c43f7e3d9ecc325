#pragma once

// The main window started against the PIM stand-in over a small store that each test writes.

#include "WindowFixture.h"

#include "platform/outlook/Application.h"
#include "platform/outlook/Item.h"
#include "platform/outlook/Store.h"
#include "platform/outlook/Windows.h"
#include "support/WindowSteps.h"

namespace qm::test {

class OutlookTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Ends in a slash because the writers below append folder names to it directly.
        store = home.path() + QStringLiteral("/store/");
        qputenv("QUILLMAR_STORE", store.toLocal8Bit());
        // Keeps the box for dropped .eml files hidden. A fixture that needs the box unsets this
        // after calling this SetUp and before start().
        qputenv("QUILLMAR_MAPI", "absent");
        outlook::registerProgIds();
        folder("Inbox", 0);
        folder("Calendar", 1);
    }
    void TearDown() override
    {
        // The window goes first, while the shared state and the application it works with still
        // exist. Shutting the application down afterwards keeps this test's store out of the next
        // one.
        window.reset();
        app::resetState();
        outlook::Application::shutdown();
        qunsetenv("QUILLMAR_STORE");
        qunsetenv("QUILLMAR_MAPI");
    }

    // A folder of the store with its display name and default item type.
    void folder(const QString& name, int type)
    {
        writeFile(store + name + QStringLiteral("/.quillmar-folder"),
                  QStringLiteral("[Folder]\nName=%1\nDefaultItemType=%2\n").arg(name).arg(type).toUtf8());
        // Type 0 is a mail folder and needs the three Maildir subfolders; mail() writes into cur.
        if (type == 0)
            for (const char* sub : {"cur", "new", "tmp"})
                QDir().mkpath(store + name + QLatin1Char('/') + QLatin1String(sub));
    }
    // One iCalendar item: component VEVENT, VTODO or VJOURNAL with its property lines.
    void ics(const QString& folderName, const QString& file, const char* component, const QString& lines)
    {
        const QString c = QString::fromLatin1(component);
        // The file name doubles as the UID, so differently named files are separate items even
        // with equal lines. END follows lines directly, so lines must close its last property with
        // \r\n.
        writeFile(store + folderName + QLatin1Char('/') + file + QStringLiteral(".ics"),
                  (QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\nBEGIN:") + c +
                   QStringLiteral("\r\nUID:") + file + QStringLiteral("\r\nDTSTAMP:20260101T000000Z\r\n") + lines +
                   QStringLiteral("END:") + c + QStringLiteral("\r\nEND:VCALENDAR\r\n"))
                      .toUtf8());
    }
    // Same rules as ics(): the file name is also the UID, and lines must end in \r\n.
    void vcf(const QString& folderName, const QString& file, const QString& lines)
    {
        writeFile(store + folderName + QLatin1Char('/') + file + QStringLiteral(".vcf"),
                  (QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:") + file + QStringLiteral("\r\n") + lines +
                   QStringLiteral("END:VCARD\r\n"))
                      .toUtf8());
    }
    // A mail file in a Maildir folder; flags after ":2," (S seen, D draft).
    void mail(const QString& folderName, const QString& file, const QString& text, const QString& flags = "S")
    {
        // Takes text with bare \n and turns each into CRLF, so text that already has CRLF would
        // get doubled \r. File m1 with the default flags becomes cur/m1:2,S.
        writeFile(store + folderName + QStringLiteral("/cur/") + file + QStringLiteral(":2,") + flags,
                  QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toUtf8());
    }

    void start()
    {
        // Building the form does not connect it to the store; Form_Load does, so both steps are
        // needed here.
        window = std::make_unique<app::Form1>();
        window->Form_Load();
    }
    std::shared_ptr<outlook::Application> pim() const { return outlook::Application::instance(); }
    automation::ObjectPtr activeExplorer() const { return pim()->activeExplorer(); }
    outlook::FolderPtr storeFolder(const QString& name) const { return pim()->store().folderByPath(name); }

    // The folder's items with the given subjects, in that order.
    QList<outlook::ItemPtr> items(const QString& folderName, const QStringList& subjects) const
    {
        return itemsWithSubjects(storeFolder(folderName), subjects);
    }
    // Shows the folder in the active explorer and selects those items, as a user would.
    void select(const QString& folderName, const QStringList& subjects) { selectIn(activeExplorer(), folderName, subjects); }
    // Takes the explorer as an argument, so a test can select in one other than the active
    // explorer.
    void selectIn(const automation::ObjectPtr& e, const QString& folderName, const QStringList& subjects)
    {
        selectInExplorer(e, storeFolder(folderName), items(folderName, subjects));
    }
    // Selects and lists them.
    void list(const QString& folderName, const QStringList& subjects)
    {
        // The click turns the current selection into rows, so the selection has to come first.
        select(folderName, subjects);
        window->Command1_Click();
    }

    // Keys in row order. The number after a key's first character is the index of the item, so the
    // keys show which items the rows stand for after a sort or a removal.
    QStringList rowKeys() const
    {
        QStringList k;
        for (int i = 0; i < window->List1->rowCount(); ++i)
            k << window->List1->row(i)->key();
        return k;
    }
    QStringList column(int subItem) const
    {
        QStringList t;
        for (int i = 0; i < window->List1->rowCount(); ++i)
            t << window->List1->row(i)->text(subItem);
        return t;
    }
    QStringList headers() const
    {
        QStringList h;
        // Joins text, tag and width of a column with bars, so one string comparison covers all
        // three.
        for (int c = 0; c < window->List1->columnCount(); ++c)
            h << window->List1->headerItem()->text(c) + QLatin1Char('|') + window->List1->columnTag(c) +
                     QLatin1Char('|') + QString::number(window->List1->columnWidthTwips(c));
        return h;
    }

    QString store;
    // Null until start(); an owning pointer so that TearDown can destroy the window before the
    // state is reset.
    std::unique_ptr<app::Form1> window;
};

} // namespace qm::test
