// Items that another program delivers into a watched folder: ItemAdd comes once the file is whole,
// never for a file still being written, and also after the watcher lost sight of the directory.

#include "Fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace qm::outlook::test {
namespace {

using automation::Args;

class DeliveryTest : public StoreFixture {
protected:
    // Lets events run for ms, or until pred holds.
    void runFor(int ms, const std::function<bool()>& pred = {})
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && !(pred && pred()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    void watch(Store& store, const char* folder)
    {
        items = Variant(store.folderByPath(QString::fromLatin1(folder))).get(QStringLiteral("Items"));
        connection = items.toObject()->advise(QStringLiteral("ItemAdd"), [this](const Args& args) {
            added << args[0].get(QStringLiteral("Subject")).toString();
        });
    }
    Variant items;
    automation::Connection connection;
    QStringList added;
};

const QByteArray eventHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:late-1\r\n"
                             "DTSTAMP:20240301T080000Z\r\nDTSTART:20240305T140000\r\nDTEND:20240305T150000\r\n";

TEST_F(DeliveryTest, CalendarFileIsReadOnceItIsWholeAndMailOnlyFromNew)
{
    Store store(root);
    watch(store, "Calendar");
    const int before = items.get(QStringLiteral("Count")).toLong();

    // A writer that writes in steps: even a part that a parser would take is not read yet.
    QFile f(root + QStringLiteral("/Calendar/late.ics"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(eventHead);
    f.flush();
    runFor(1500);
    f.write("SUMMARY:Late\r\nEND:VEVENT\r\n");
    f.flush();
    runFor(1500);
    EXPECT_TRUE(added.isEmpty());
    f.write("END:VCALENDAR\r\n");
    f.close();
    runFor(5000, [&] { return !added.isEmpty(); });
    runFor(700);
    EXPECT_EQ(added, QStringList({"Late"}));
    EXPECT_EQ(Variant(store.folderByPath(QStringLiteral("Calendar"))).get(QStringLiteral("Items")).get(QStringLiteral("Count")).toLong(),
              before + 1);

    // A Maildir deliverer writes in tmp/ (never read) and moves the finished file into new/.
    Store mailStore(root);
    added.clear();
    watch(mailStore, "Inbox");
    const QString tmp = write("Inbox/tmp/1709700000.7.host", "From: x@example.org\r\nSubject: Half");
    runFor(1000);
    EXPECT_TRUE(added.isEmpty());
    QFile t(tmp);
    ASSERT_TRUE(t.open(QIODevice::Append));
    t.write("\r\nDate: Sat, 9 Mar 2024 10:00:00 +0100\r\n\r\nwhole\r\n");
    t.close();
    ASSERT_TRUE(QFile::rename(tmp, root + QStringLiteral("/Inbox/new/1709700000.7.host")));
    runFor(5000, [&] { return !added.isEmpty(); });
    runFor(700);
    EXPECT_EQ(added, QStringList({"Half"}));
}

TEST_F(DeliveryTest, FolderRemovedWhileWatchedFailsItsItemsAndIsFoundAgainWhenItComesBack)
{
    Folder::setPollInterval(300);
    Store store(root);
    watch(store, "Inbox");
    const int before = items.get(QStringLiteral("Count")).toLong();
    ASSERT_GT(before, 0);
    const QString saved = dir.path() + QStringLiteral("/inbox-away");
    // Removed for good (not moved: a moved directory keeps its watch).
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), root + QStringLiteral("/Inbox"), saved}), 0);
    ASSERT_TRUE(QDir(root + QStringLiteral("/Inbox")).removeRecursively());
    runFor(800);
    EXPECT_EQ(errorOf([&] { Variant(store.folderByPath(QStringLiteral("Inbox"))).get(QStringLiteral("Items")).get(QStringLiteral("Count")); }),
              -2147221233);
    EXPECT_TRUE(added.isEmpty());

    // Back in place with one mail more: the watch is made again and only the new one is reported.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), saved, root + QStringLiteral("/Inbox")}), 0);
    const QString tmp = write("Inbox/tmp/1709700002.7.host", "From: z@example.org\r\nSubject: After\r\nDate: Sat, 9 Mar 2024 10:00:00 +0100\r\n\r\nx\r\n");
    ASSERT_TRUE(QFile::rename(tmp, root + QStringLiteral("/Inbox/new/1709700002.7.host")));
    runFor(5000, [&] { return !added.isEmpty(); });
    runFor(700);
    Folder::setPollInterval(60000);
    EXPECT_TRUE(added.contains(QStringLiteral("After")));
    EXPECT_EQ(Variant(store.folderByPath(QStringLiteral("Inbox"))).get(QStringLiteral("Items")).get(QStringLiteral("Count")).toLong(),
              before + 1);
}

} // namespace
} // namespace qm::outlook::test
