/*
 * Exercises a mail store kept as a directory tree (Maildir messages, .ics and .vcf files) through
 * the late-bound properties and methods a script would use. The usual path is to change something
 * through an item or collection, then open another Store over the same root, so that what is
 * checked comes from disk and not from objects already in memory. The fixture's root and the
 * application from startApp are the state the steps of a test share, and later steps count on what
 * earlier ones saved or moved. Further tests cover damaged files, the store copied at first start,
 * changes made by other programs and the bundled sample.
 */
#include "Fixture.h"

#include "platform/outlook/Collections.h"

#include <KMime/KMimeMessage>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

using namespace qm::outlook;
using namespace qm::outlook::test;
using qm::automation::Variant;
using qm::automation::VarKind;

namespace {

// Everything under a directory: relative path -> content hash.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    // Two of these maps are equal when no file was added, removed, renamed or altered between
    // them. Hidden files count, so a folder's .quillmar-folder is covered too. Linked directories
    // are not entered, as FollowSymlinks is not asked for; a link back to the root therefore
    // cannot make the walk endless.
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(dir).relativeFilePath(p), QCryptographicHash::hash(qm::test::readFile(p), QCryptographicHash::Sha1));
    }
    return out;
}

// Runs f with stderr captured.
QString captureStderr(const std::function<void()>& f)
{
    // Text still buffered from before goes to the real stderr first; otherwise it would turn up in
    // the captured string.
    std::fflush(stderr);
    QTemporaryFile tmp;
    tmp.open();
    // The swap is made on descriptor 2 itself, so output through stdio and direct writes to the
    // descriptor are both caught. The duplicate keeps the real stderr open for the way back.
    const int saved = dup(2);
    dup2(tmp.handle(), 2);
    f();
    // This flush has to come before the descriptor is put back, or the last buffered text of f
    // would go to the terminal and miss the capture.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // dup2 shares one file offset between descriptor 2 and the temporary file, so after f it
    // stands behind the text written and must go back to the start before reading.
    tmp.seek(0);
    return QString::fromUtf8(tmp.readAll());
}

class StoreTest : public StoreFixture {};

TEST_F(StoreTest, FoldersDefaultsAndIdentifiers)
{
    // The folder list is compared as "name/default item type", in store order. Projects comes
    // directly after Inbox, so the order is not plainly alphabetical.
    auto app = startApp(false);
    Store& store = app->store();
    QStringList names;
    for (const auto& f : store.allFolders())
        names << f->name() + QLatin1Char('/') + QString::number(f->defaultItemType());
    EXPECT_EQ(names, QStringList({"Calendar/1", "Contacts/2", "Deleted Items/0", "Drafts/0", "Inbox/0", "Projects/0",
                                  "Journal/4", "Notes/5", "Sent Items/0", "Tasks/3"}));
    const Variant ns = Variant(app).get(QStringLiteral("Session"));
    EXPECT_EQ(ns.call(QStringLiteral("GetDefaultFolder"), {10}).get(QStringLiteral("Name")).toString(), "Contacts");
    EXPECT_EQ(ns.call(QStringLiteral("GetDefaultFolder"), {16}).get(QStringLiteral("Name")).toString(), "Drafts");
    EXPECT_EQ(ns.call(QStringLiteral("GetDefaultFolder"), {9}).get(QStringLiteral("Class")).toLong(), 2);
    EXPECT_FALSE(ns.get(QStringLiteral("MAPIOBJECT")).isNothing());

    // EntryIDs: hex, 48 digits for items, the same in a second run, different per item.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]+$"));
    // One set collects the ids of all folders' items; a duplicate id would leave it smaller than
    // the number of items.
    QSet<QString> ids;
    for (const auto& f : store.allFolders()) {
        EXPECT_TRUE(hex.match(f->entryId()).hasMatch());
        EXPECT_EQ(Variant(f).get(QStringLiteral("StoreID")).toString(), store.storeId());
        for (const auto& i : f->items()) {
            const QString id = i->get(QStringLiteral("EntryID")).toString();
            EXPECT_EQ(id.size(), 48);
            EXPECT_TRUE(hex.match(id).hasMatch());
            ids.insert(id);
            // This compares object pointers, so the lookup must hand out the very object the
            // folder lists, not a second one for the same file.
            EXPECT_EQ(ns.call(QStringLiteral("GetItemFromID"), {id}).toObject(), i);
        }
    }
    // The fixture's item total. A new fixture item changes this number as well as the counts and
    // lists in the tests of its folder.
    EXPECT_EQ(ids.size(), 19);
    // A second Store over the same files stands for a later run: ids have to come from something
    // that lasts on disk, not from load order or memory addresses.
    Store again(root);
    EXPECT_EQ(item(again, "Inbox", "Invoice")->entryId(), item(store, "Inbox", "Invoice")->entryId());
    EXPECT_EQ(again.folderByPath("Inbox")->entryId(), store.folderByPath("Inbox")->entryId());
    // An id of the right length and alphabet that belongs to no item must raise an error, not
    // quietly return nothing.
    EXPECT_NE(errorOf([&] { ns.call(QStringLiteral("GetItemFromID"), {QString(48, QLatin1Char('0'))}); }), 0);
}

TEST_F(StoreTest, BodiesAreReadOnDemand)
{
    Store store(root);
    auto mail = item(store, "Inbox", "Sent?");
    auto sent = item(store, "Sent Items", "Re: Invoice");
    // A subject that is not in the folder gives a null item, which is what lets the next assertion
    // mean that the mail was found.
    ASSERT_FALSE(mail);
    ASSERT_TRUE(sent);
    // The list read the headers; the body on disk changes before anyone asks for it.
    QFile f(sent->filePath());
    // Opening for writing truncates the file but keeps its path, so the item already listed still
    // points at it. Had the body been loaded with the headers, the old text would come back below.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("From: Me <me@example.net>\r\nTo: Carl <carl@example.org>\r\nSubject: Re: Invoice\r\n"
            "Date: Fri, 8 Mar 2024 11:00:00 +0100\r\n\r\nPaid twice.\r\n");
    f.close();
    // The line end that closes the message is not part of Body: "Paid twice.\r\n" on disk reads as
    // "Paid twice.".
    EXPECT_EQ(sent->get(QStringLiteral("Body")).toString(), "Paid twice.");
}

// Takes new items from Add through property changes to Save, and reads them back through new Store
// objects, so a save that changed memory alone would fail. The parts run on one application, and
// the count of drafts depends on their order.
TEST_F(StoreTest, AddSaveInDraftsAndReadBack)
{
    auto app = startApp(false);
    const Variant drafts = Variant(app).get(QStringLiteral("Session")).call(QStringLiteral("GetDefaultFolder"), {16});
    const Variant mail = drafts.get(QStringLiteral("Items")).call(QStringLiteral("Add"));
    EXPECT_EQ(mail.typeName(), "MailItem");
    EXPECT_FALSE(mail.get(QStringLiteral("Saved")).toBool());
    // 438 is the Visual Basic error for a property the object does not support. A draft was never
    // received, so asking for the time raises instead of giving an empty date.
    EXPECT_EQ(errorOf([&] { mail.get(QStringLiteral("ReceivedTime")); }), 438);
    EXPECT_FALSE(mail.get(QStringLiteral("Submitted")).toBool());
    mail.set(QStringLiteral("Subject"), QStringLiteral("Grüße"));
    mail.set(QStringLiteral("Body"), QStringLiteral("line one\r\nline two"));
    // The handler is attached after Add and before Save, so the count of 1 below belongs to the
    // Save alone. It sits on an Items collection of its own, not the one Add was called on, which
    // shows that the event reaches collections fetched separately.
    const Variant watched = drafts.get(QStringLiteral("Items"));
    int added = 0;
    auto c = watched.toObject()->advise(QStringLiteral("ItemAdd"), [&](const qm::automation::Args&) { ++added; });
    mail.call(QStringLiteral("Save"));
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(mail.get(QStringLiteral("Saved")).toBool());
    // Two: one draft was in the folder already, and the new one has joined it.
    EXPECT_EQ(drafts.get(QStringLiteral("Items")).get(QStringLiteral("Count")).toLong(), 2);
    Store fresh(root);
    auto back = item(fresh, "Drafts", "Grüße");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->filePath().contains("/Drafts/cur/"));
    EXPECT_EQ(back->get(QStringLiteral("Body")).toString(), "line one\r\nline two");
    // Being a draft must survive the trip to disk: the reloaded item still has no ReceivedTime.
    EXPECT_EQ(errorOf([&] { back->get(QStringLiteral("ReceivedTime")); }), 438);
    // The id the item has after Save is the id a later run works out from the file, so a script
    // may store it.
    EXPECT_EQ(back->entryId(), mail.get(QStringLiteral("EntryID")).toString());

    // An imported message replaces a new draft's content and is saved as a draft.
    auto draft = std::dynamic_pointer_cast<Item>(drafts.get(QStringLiteral("Items")).call(QStringLiteral("Add")).toObject());
    // The cast is needed because setMessage is called on the C++ item and not through the
    // automation interface; a null here means Add returned some other class.
    ASSERT_TRUE(draft);
    KMime::Message::Ptr eml(new KMime::Message);
    // KMime works on text with bare LF line ends, while the message is written here with the CRLF
    // of mail on the wire, hence the conversion.
    eml->setContent(KMime::CRLFtoLF("From: Ann <ann@example.org>\r\nTo: Bo <bo@example.org>\r\nSubject: Imported\r\n"
                                    "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"i\"\r\n\r\n"
                                    "--i\r\nContent-Type: text/plain\r\n\r\nSee the list.\r\n--i\r\n"
                                    "Content-Type: text/csv\r\nContent-Disposition: attachment; filename=\"list.csv\"\r\n\r\na,b\r\n--i--\r\n"));
    // setContent merely stores the raw text; parse() splits it into headers and parts, so it must
    // run before the message is handed over.
    eml->parse();
    draft->setMessage(eml);
    draft->save();
    {
        // Another new Store, since the outer one had read the Drafts folder before this message
        // was saved.
        Store fresh(root);
        auto imported = item(fresh, "Drafts", "Imported");
        ASSERT_TRUE(imported);
        EXPECT_EQ(imported->get(QStringLiteral("To")).toString(), "Bo");
        // The text/plain part is the body, so of the two parts just list.csv counts as an
        // attachment.
        EXPECT_EQ(imported->get(QStringLiteral("Attachments")).get(QStringLiteral("Count")).toLong(), 1);
        EXPECT_EQ(errorOf([&] { imported->get(QStringLiteral("ReceivedTime")); }), 438);
    }

    // New items of the other kinds land in their folders as iCalendar and vCard files.
    const Variant ns = Variant(app).get(QStringLiteral("Session"));
    // Add takes no kind here: the folder's default item type decides it, so the calendar gives an
    // AppointmentItem and the contacts folder a ContactItem.
    const Variant appt = ns.call(QStringLiteral("GetDefaultFolder"), {9}).get(QStringLiteral("Items")).call(QStringLiteral("Add"));
    EXPECT_EQ(appt.typeName(), "AppointmentItem");
    appt.set(QStringLiteral("Subject"), QStringLiteral("Lunch"));
    appt.set(QStringLiteral("Start"), at(2024, 5, 2, 12, 30));
    appt.set(QStringLiteral("End"), at(2024, 5, 2, 13, 15));
    appt.call(QStringLiteral("Save"));
    const Variant contact = ns.call(QStringLiteral("GetDefaultFolder"), {10}).get(QStringLiteral("Items")).call(QStringLiteral("Add"));
    EXPECT_EQ(contact.typeName(), "ContactItem");
    contact.set(QStringLiteral("FullName"), QStringLiteral("Cleo Wu"));
    contact.set(QStringLiteral("Email1Address"), QStringLiteral("cleo@example.org"));
    contact.call(QStringLiteral("Save"));
    {
        Store fresh(root);
        auto lunch = item(fresh, "Calendar", "Lunch");
        ASSERT_TRUE(lunch);
        EXPECT_TRUE(lunch->filePath().endsWith(".ics"));
        EXPECT_EQ(lunch->get(QStringLiteral("Start")).toDate(), at(2024, 5, 2, 12, 30));
        // Duration was never set; it follows from the times, 12:30 to 13:15 being 45 minutes.
        EXPECT_EQ(lunch->get(QStringLiteral("Duration")).toLong(), 45);
        // The contact is found by the name given as FullName, although no Subject was set on it.
        auto cleo = item(fresh, "Contacts", "Cleo Wu");
        ASSERT_TRUE(cleo);
        EXPECT_TRUE(cleo->filePath().endsWith(".vcf"));
        EXPECT_EQ(cleo->get(QStringLiteral("Email1Address")).toString(), "cleo@example.org");
    }

    // An appointment saved after an edit keeps its other fields and its exceptions.
    auto series = item(app->store(), "Calendar", "Standup");
    // Only the subject changes. The save has to write back everything else the file held,
    // including parts this edit never touched.
    series->set(QStringLiteral("Subject"), QStringLiteral("Daily standup"));
    series->save();
    Store third(root);
    auto s2 = item(third, "Calendar", "Daily standup");
    ASSERT_TRUE(s2);
    // The two exceptions of the series are the part most easily lost when a calendar file is
    // written again from an item's fields.
    EXPECT_EQ(s2->call(QStringLiteral("GetRecurrencePattern")).get(QStringLiteral("Exceptions")).get(QStringLiteral("Count")).toLong(), 2);
    EXPECT_EQ(s2->get(QStringLiteral("Organizer")).toString(), "Olga");
    // The id stays the same under a new subject, so it must not be derived from the editable
    // content.
    EXPECT_EQ(s2->entryId(), series->entryId());
}

TEST_F(StoreTest, DeleteMovesToDeletedItems)
{
    auto app = startApp(false);
    Store& store = app->store();
    auto mail = item(store, "Inbox", "Invoice");
    // Noted before the call, because Delete moves the file and the test wants to see that the old
    // path is empty.
    const QString oldPath = mail->filePath();
    mail->call(QStringLiteral("Delete"));
    EXPECT_FALSE(QFile::exists(oldPath));
    // The same Store is asked again without a reload, so its lists must be updated as part of the
    // delete.
    EXPECT_FALSE(item(store, "Inbox", "Invoice"));
    EXPECT_TRUE(item(store, "Deleted Items", "Invoice"));
    auto appt = item(store, "Calendar", "Dentist");
    appt->call(QStringLiteral("Delete"));
    auto moved = item(store, "Deleted Items", "Dentist");
    ASSERT_TRUE(moved);
    // The kind goes with the item: Deleted Items has mail as its default type, yet the appointment
    // stays an appointment.
    EXPECT_EQ(moved->typeName(), "AppointmentItem");
    // Three of the four fixture appointments remain: Holiday, Review and Standup.
    EXPECT_EQ(store.folderByPath("Calendar")->items().size(), 3);

    // Deleting an occurrence takes that one out of the series and leaves the series in place.
    const Variant items = Variant(store.folderByPath("Calendar")->itemsCollection());
    // With IncludeRecurrences set, the enumeration yields the occurrences of a series one by one,
    // so a single date can be picked out. Without it there would be no separate object for 11
    // March to delete.
    items.set(QStringLiteral("IncludeRecurrences"), true);
    items.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
    Variant occ;
    for (const Variant& v : items.toObject()->enumerate())
        if (v.get(QStringLiteral("Start")).toDate() == at(2024, 3, 11, 10))
            occ = v;
    ASSERT_TRUE(occ.isObject());
    occ.call(QStringLiteral("Delete"));
    // Reading the series from disk shows that the removed date was written into its file and not
    // just dropped from the enumeration above.
    Store fresh(root);
    const Variant again = Variant(fresh.folderByPath("Calendar")->itemsCollection());
    again.set(QStringLiteral("IncludeRecurrences"), true);
    again.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
    QList<QDateTime> starts;
    for (const Variant& v : again.toObject()->enumerate())
        if (v.get(QStringLiteral("IsRecurring")).toBool())
            starts << v.get(QStringLiteral("Start")).toDate();
    // The Mondays from 4 March to 8 April carry the series. 11 March has just gone; 18 March is
    // absent and 26 March at 12:00 is off the weekly step. These irregular dates must come through
    // the rewrite unchanged.
    EXPECT_EQ(starts, QList<QDateTime>({at(2024, 3, 4, 10), at(2024, 3, 26, 12), at(2024, 4, 1, 10), at(2024, 4, 8, 10)}));
    // Hidden files count here, so a folder's .quillmar-folder would be included beside the moved
    // Invoice and Dentist. The deleted occurrence is no file of its own and should add none.
    EXPECT_EQ(snapshot(root + "/Deleted Items").size(), 3);
}

TEST_F(StoreTest, BadFilesAreNamedSkippedAndLeftAlone)
{
    // Cut off inside the event: neither END:VEVENT nor END:VCALENDAR follows.
    write("Calendar/truncated.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:t\nSUMMARY:Half");
    // The length is given because the bytes include NULs, at which a plain C string would end: 5
    // raw bytes, a space, 15 letters of BEGIN:VCALENDAR and a final NUL make 22.
    write("Calendar/binary.ics", QByteArray("\x00\x01\x02\xff\xfe BEGIN:VCALENDAR\x00", 22));
    // Complete and well formed but for its SUMMARY line of 3 << 20 = 3,145,728 characters, so what
    // gets it refused is the length.
    write("Calendar/hugeline.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:h\nSUMMARY:" + QByteArray(3 << 20, 'x') +
                                       "\nDTSTART:20240301T100000\nEND:VEVENT\nEND:VCALENDAR\n");
    write("Calendar/empty.ics", "");
    write("Contacts/broken.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Nobody");
    write("Inbox/cur/1709999999.8.host:2,S", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16));
    write("Inbox/cur/1709999998.7.host:2,S", "no headers at all, just words\r\n\r\nbody\r\n");
    // A folder that links back to the store's root.
    write("Inbox/Loop/.quillmar-folder", "[Folder]\nName=Loop\n");
    // The first argument is the target, so Inbox/Loop/again leads to the root. A scan that
    // followed it would come through Inbox and Loop again without end.
    ASSERT_TRUE(QFile::link(root, root + "/Inbox/Loop/again"));
    // Written through the link, this marker lands in the root itself. The linked directory then
    // looks like a proper folder, and a scan cannot pass over it merely for lack of a marker.
    write("Inbox/Loop/again/.quillmar-folder", "");
    // Taken after the damaged files are in place and before any Store reads them, so a later
    // difference can only come from reading.
    const auto before = snapshot(root);

    QStringList good;
    // The Store is created inside the capture as well, since complaints may come while it scans
    // and not just when items are listed.
    const QString err = captureStderr([&] {
        Store store(root);
        for (const char* folder : {"Calendar", "Contacts", "Inbox"})
            for (const auto& i : store.folderByPath(folder)->items())
                good << i->get(QStringLiteral("Subject")).toString();
    });
    // The ten intact items, in folder order: four appointments, three contacts, three mails. One
    // bad neighbour must not cost a folder its good files.
    EXPECT_EQ(good, QStringList({"Holiday", "Review", "Standup", "Dentist", "Anna Berg", "Bob Stone", "Team", "Invoice",
                                 "Newsletter", "Undeliverable: Hello"}));
    for (const char* bad : {"truncated.ics", "binary.ics", "hugeline.ics", "empty.ics", "broken.vcf",
                            "1709999999.8.host:2,S", "1709999998.7.host:2,S"}) {
        // Exactly one mention per file: none would hide the loss from the user, and two would mean
        // that the file was tried and reported twice.
        EXPECT_EQ(err.count(QString::fromLatin1(bad)), 1) << bad << "\n" << qPrintable(err);
    }
    // Seven bad files, seven lines. Nothing else may be reported, so the link back to the root has
    // to be passed over in silence.
    EXPECT_EQ(err.count(QLatin1Char('\n')), 7);
    // Files that cannot be read may still matter to their owner: reading must not repair, rename
    // or remove them.
    EXPECT_EQ(snapshot(root), before);
}

TEST_F(StoreTest, FirstStartCopiesTheSampleStore)
{
    // A private home keeps the copied store and the settings file written below out of the real
    // user's directories.
    qm::test::TempHome home;
    const QString sample = home.path() + QStringLiteral("/sample");
    qm::test::writeFile(sample + "/Inbox/.quillmar-folder", "[Folder]\nName=Inbox\nRole=Inbox\n");
    qm::test::writeFile(sample + "/Inbox/cur/1.1.h:2,S", "From: a@b\r\nSubject: Welcome\r\n\r\nhi\r\n");
    qputenv("QUILLMAR_SAMPLE_STORE", sample.toUtf8());
    // This variable can name a store directly, as the attach test does with it, so it is cleared
    // to let the choice fall through to the sample copy.
    qunsetenv("QUILLMAR_STORE");
    const QString path = configuredStorePath();
    EXPECT_EQ(path, home.dataHome() + "/quillmar-pim/store");
    EXPECT_TRUE(QFile::exists(path + "/Inbox/cur/1.1.h:2,S"));
    // A second start uses the copy as it is; a setting points elsewhere.
    QFile::remove(sample + "/Inbox/cur/1.1.h:2,S");
    // The mail was just removed from the sample. A second start that replaced the copy from there
    // would lose it, along with whatever a user had changed since.
    EXPECT_EQ(configuredStorePath(), path);
    EXPECT_TRUE(QFile::exists(path + "/Inbox/cur/1.1.h:2,S"));
    // Path now competes with a copy that already exists under the data directory, and the setting
    // must win.
    qm::test::writeFile(home.configHome() + "/Quillmar/store.ini", "[Store]\nPath=" + root.toUtf8() + "\n[Application]\nVersion=14.0.0.7\n");
    EXPECT_EQ(configuredStorePath(), root);
    EXPECT_EQ(configuredVersion(), "14.0.0.7");
    // Environment variables belong to the whole process, so this one would otherwise reach the
    // tests that run later.
    qunsetenv("QUILLMAR_SAMPLE_STORE");
}

} // namespace

namespace {

TEST_F(StoreTest, AFreshItemsSeesChangesByOtherPrograms)
{
    auto app = startApp(false);
    auto inbox = app->store().defaultFolder(defaultFolder::Inbox);
    // Taken and counted before the outside changes. The Items fetched after them must show the new
    // state although this one had already read the folder.
    const Variant first = Variant(inbox).get(QStringLiteral("Items"));
    ASSERT_EQ(first.get(QStringLiteral("Count")).toLong(), 3);
    int added = 0;
    auto c = first.toObject()->advise(QStringLiteral("ItemAdd"), [&](const qm::automation::Args&) { ++added; });
    auto invoice = item(app->store(), "Inbox", "Invoice");
    // Noted before the file is renamed. Maildir keeps its flags after ":2,", where R means replied
    // and S seen, so a flag change gives the same message a new file name; the id must not depend
    // on that part.
    const QString id = invoice->entryId();
    // A reader marks the mail answered (a new name), another rewrites the newsletter in place.
    ASSERT_TRUE(QFile::rename(invoice->filePath(), root + "/Inbox/cur/1709650000.1.host:2,RS"));
    auto news = item(app->store(), "Inbox", "Newsletter");
    {
        QFile f(news->filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("From: News <news@example.org>\r\nSubject: Newsletter (corrected)\r\nDate: Wed, 6 Mar 2024 09:00:00 +0100\r\n\r\nx\r\n");
        f.close();
        // The time can be set on an open file only, and the file was closed first so that no late
        // write resets it. Five seconds ahead gives a modification time that clearly differs from
        // the old one, even where file times are coarse.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    const Variant second = Variant(inbox).get(QStringLiteral("Items"));
    QStringList subjects;
    for (const Variant& v : second.toObject()->enumerate())
        subjects << v.get(QStringLiteral("Subject")).toString();
    // The rewritten mail shows its new subject in its old place, and the renamed one appears once,
    // not under both names.
    EXPECT_EQ(subjects, QStringList({"Invoice", "Newsletter (corrected)", "Undeliverable: Hello"}));
    EXPECT_EQ(second.call(QStringLiteral("Item"), {1}).get(QStringLiteral("EntryID")).toString(), id);
    // The renamed file has a path not seen before, but the message is an old one, so it must not
    // be announced as added.
    EXPECT_EQ(added, 0);
}

} // namespace

namespace {

// The store the program starts with out of the box reads without a complaint and has every kind.
TEST(SampleStore, LoadsWholeWithEveryKind)
{
    // QUILLMAR_DATA_DIR has to be a string literal, as the compiler joins it to the text after it.
    // The bundled store is read in place, not from a copy.
    const QString path = QStringLiteral(QUILLMAR_DATA_DIR "/sample-store");
    if (!QFileInfo::exists(path + "/Inbox"))
        GTEST_SKIP() << "no bundled store in this checkout";
    QSet<QString> kinds;
    const QString err = captureStderr([&] {
        Store store(path);
        for (const auto& f : store.allFolders())
            for (const auto& i : f->items()) {
                kinds.insert(i->typeName());
                // The value is thrown away; reading it makes the item produce a field while stderr
                // is being captured.
                i->get(QStringLiteral("Subject"));
            }
    });
    EXPECT_EQ(err, "");
    for (const char* k : {"AppointmentItem", "ContactItem", "DistListItem", "TaskItem", "JournalItem", "NoteItem",
                          "MailItem", "ReportItem"})
        EXPECT_TRUE(kinds.contains(QLatin1String(k))) << k;
}

} // namespace
