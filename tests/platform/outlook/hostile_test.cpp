// Files made to hurt: each kind is read in a child process of this program under a limit on its
// memory and time, beside a good item of the same folder that must still be read.
#include "Fixture.h"

#include "platform/outlook/Collections.h"
#include "platform/automation/Locale.h"
#include "platform/outlook/MailBody.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <sys/resource.h>

using namespace qm::outlook;
using namespace qm::outlook::test;
using qm::automation::Variant;

namespace {

// The sanitizer reserves terabytes of shadow address space and runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// The parent compares this with the processor time the child measured from opening the store to
// the end of its reads, so program start-up is not in the figure.
constexpr int kCpuBoundMs = kSanitized ? 9000 : 3000;

// Carries the store's path from parent to child. When it is empty the child test skips itself, so
// an ordinary run of the whole program sets no limits on its own process.
const char* kStoreVar = "QUILLMAR_HOSTILE_STORE";

QByteArray mail(const QByteArray& contentType, const QByteArray& body)
{
    return "From: x@example.org\r\nTo: me@example.net\r\nSubject: Hostile\r\nDate: Tue, 5 Mar 2024 14:00:00 +0100\r\n"
           "MIME-Version: 1.0\r\nContent-Type: " + contentType + "\r\n\r\n" + body;
}

// Only opening tags are repeated and none is closed, so each one adds a level: 24,000 times
// "<div>x" gives 144,000 bytes, 24,000 levels deep.
QByteArray nested(const char* open, int n) { return QByteArray(open).repeated(n); }

struct Hostile {
    const char* name;
    // The part before the first slash also picks the good companion item; the parent treats
    // anything but Inbox and Contacts as Calendar.
    const char* file; // within the store
    // A function, so that a large file is built only when the parent's loop reaches it, and not in
    // the child, which holds the same table.
    std::function<QByteArray()> make;
};

const Hostile kHostile[] = {
    {"quoted-printable soft break before the end", "Contacts/soft.vcf",
     [] { return QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Soft\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nEND:VCARD"); }},
    {"quoted-printable soft break, then line end", "Contacts/soft2.vcf",
     [] { return QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Soft\r\nNOTE;QUOTED-PRINTABLE:a=\r\n=\r\nEND:VCARD\r\n"); }},
    {"75,000 EMAIL lines", "Contacts/emails.vcf",
     [] {
         QByteArray v = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Many\r\n";
         for (int i = 0; i < 75000; ++i)
             v += "EMAIL:a" + QByteArray::number(i) + "@example.org\r\n";
         return v + "END:VCARD\r\n";
     }},
    {"4,000 attachments", "Inbox/cur/1.1.host:2,S",
     [] {
         // Each part holds 600 equal letters, 800 characters in base64, so the mail is over 3 MB.
         // Its 4,000 parts stay below the 5,000 boundary lines at which mimeStructureProblem
         // refuses a body.
         QByteArray b;
         for (int i = 0; i < 4000; ++i)
             b += "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"f" +
                  QByteArray::number(i) + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                  QByteArray(600, char('a' + i % 26)).toBase64() + "\r\n";
         return mail("multipart/mixed; boundary=\"b\"", b + "--b--\r\n");
     }},
    {"24,000 nested divs", "Inbox/cur/2.1.host:2,S",
     [] { return mail("text/html; charset=utf-8", "<html><body>" + nested("<div>x", 24000) + "</body></html>\r\n"); }},
    {"12,000 nested tables", "Inbox/cur/3.1.host:2,S",
     [] { return mail("text/html; charset=utf-8", "<html><body>" + nested("<table><tr><td>y", 12000) + "\r\n"); }},
    {"10,000 nested multiparts", "Inbox/cur/4.1.host:2,S",
     [] {
         QByteArray b;
         // Each turn opens a part of the enclosing multipart and declares the next one: i = 1
         // writes "--b0" and declares b1, i = 9999 writes "--b9998" and declares b9999. No level
         // is ever closed.
         for (int i = 1; i < 10000; ++i)
             b += "--b" + QByteArray::number(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n";
         return mail("multipart/mixed; boundary=\"b0\"", b + "--b9999\r\nContent-Type: text/plain\r\n\r\ndeep\r\n");
     }},
    {"boundary \"-\" with 45,000 \"---\" lines", "Inbox/cur/5.1.host:2,S",
     [] { return mail("multipart/mixed; boundary=\"-\"", QByteArray("---\r\n").repeated(45000)); }},
    {"a rule by the second", "Calendar/tock.ics",
     [] {
         // The rule has no COUNT or UNTIL. 1 March is 60 days after its start, so about 5.2
         // million occurrences come before the month that readEverything asks for, and about 2.7
         // million fall within it.
         return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:tock\r\nDTSTART:20240101T000000\r\n"
                           "DTEND:20240101T000001\r\nSUMMARY:Tock\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
     }},
};

// Reads every member a print run reads of every item; a failing read may raise, nothing else.
int readEverything(Store& store)
{
    int items = 0;
    const QString saveDir = QDir::tempPath() + QStringLiteral("/hostile-saved");
    QDir().mkpath(saveDir);
    for (const auto& f : store.allFolders()) {
        for (const auto& item : f->items()) {
            // Counted before any read, so an item whose members raise is still part of the total
            // the parent checks.
            ++items;
            // The list mixes members of several item kinds, so some reads are expected to raise.
            // The try stands inside the loop so that one failure does not skip the members after
            // it.
            for (const char* m : {"Subject", "Body", "HTMLBody", "FullName", "Email1Address", "Start"}) {
                try {
                    item->get(QString::fromLatin1(m));
                    item->get(QString::fromLatin1(m)); // a second read costs no second conversion
                } catch (const qm::automation::AutomationError&) {
                }
            }
            try {
                const Variant atts = item->get(QStringLiteral("Attachments"));
                const int n = atts.get(QStringLiteral("Count")).toLong();
                for (int i = 1; i <= n; ++i) {
                    const Variant a = atts.call(QStringLiteral("Item"), {i});
                    a.get(QStringLiteral("Size"));
                    // Takes 1, 101, 201 and so on, 40 of the 4,000, each saved over the same file.
                    if (i % 100 == 1) // a few: writing thousands of files measures the file system
                        a.call(QStringLiteral("SaveAsFile"), {saveDir + QStringLiteral("/a")});
                }
            } catch (const qm::automation::AutomationError&) {
            }
        }
        if (f->defaultItemType() == 1) {
            // IncludeRecurrences is set before Restrict, so that the filter is asked for single
            // occurrences. Nothing here catches an AutomationError, so one raised in this block
            // fails the child's test.
            const Variant all = Variant(f->itemsCollection());
            all.set(QStringLiteral("IncludeRecurrences"), true);
            // An overlap test: an entry counts if it starts by the end of 31 March and ends after
            // the beginning of 1 March.
            const Variant month = all.call(QStringLiteral("Restrict"), {QStringLiteral("[Start]<='%1 11:59PM' and [End]>'%2 12:00AM'")
                                                                          .arg(qm::automation::formatShortDate(QDate(2024, 3, 31)),
                                                                               qm::automation::formatShortDate(QDate(2024, 3, 1)))});
            month.get(QStringLiteral("Count"));
        }
    }
    return items;
}

qint64 cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Microseconds of user and system time are added before the division: 1 s 250,000 µs and 0 s
    // 500,000 µs give 1000 + 750 = 1750 ms.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000LL + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// The child's part: only when the parent test started this program for it.
TEST(HostileChild, ReadsTheStoreWithinItsLimits)
{
    const QString root = qEnvironmentVariable(kStoreVar);
    if (root.isEmpty())
        GTEST_SKIP() << "run by HostileFiles only";
    // The cast comes before the shift because 3 << 30 does not fit a 32-bit int.
    rlimit mem{rlim_t(3) << 30, rlim_t(3) << 30}; // address space, the libraries' mappings included
    if (!kSanitized)
        ASSERT_EQ(setrlimit(RLIMIT_AS, &mem), 0);
    // A backstop in seconds, far above kCpuBoundMs: past it the system kills the process, which
    // the parent sees as an abnormal exit.
    rlimit cpu{60, 60};
    ASSERT_EQ(setrlimit(RLIMIT_CPU, &cpu), 0);
    const qint64 before = cpuMs();
    Store store(root);
    const int items = readEverything(store);
    // The parent finds these two figures by their labels, so the wording must match its regular
    // expressions. The child only reports the time; the parent judges it.
    std::printf("items: %d\ncpu-ms: %lld\n", items, cpuMs() - before);
}

TEST(HostileFiles, EachKindLoadsWhatItCanWithinBoundedMemoryAndTime)
{
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        QTemporaryDir dir;
        const QString root = dir.path();
        qm::test::writeFile(root + "/Inbox/.quillmar-folder", "[Folder]\nName=Inbox\nDefaultItemType=0\nRole=Inbox\n");
        qm::test::writeFile(root + "/Contacts/.quillmar-folder", "[Folder]\nName=Contacts\nDefaultItemType=2\n");
        qm::test::writeFile(root + "/Calendar/.quillmar-folder", "[Folder]\nName=Calendar\nDefaultItemType=1\n");
        const QString file = QString::fromLatin1(h.file);
        const QString folder = file.section(QLatin1Char('/'), 0, 0);
        // A good item beside the hostile one.
        if (folder == QLatin1String("Inbox"))
            qm::test::writeFile(root + "/Inbox/cur/0.1.host:2,S", mail("text/plain", "fine\r\n"));
        else if (folder == QLatin1String("Contacts"))
            qm::test::writeFile(root + "/Contacts/good.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good\r\nEND:VCARD\r\n");
        else
            qm::test::writeFile(root + "/Calendar/good.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:g\r\n"
                                                             "DTSTART:20240305T100000\r\nSUMMARY:Good\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        qm::test::writeFile(root + QLatin1Char('/') + file, h.make());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kStoreVar), root);
        child.setProcessEnvironment(env);
        // The filter leaves out HostileFiles, without which each child would start children of its
        // own.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HostileChild.*")});
        ASSERT_TRUE(child.waitForStarted());
        // Wall time, for a child that hangs without using the processor and so never meets its
        // limit of 60 processor seconds. It is killed and waited for, and the loop goes on with
        // the next kind.
        if (!child.waitForFinished(120000)) {
            child.kill();
            child.waitForFinished();
            ADD_FAILURE() << "no end within two minutes";
            continue;
        }
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(out);
        EXPECT_EQ(child.exitCode(), 0) << qPrintable(out) << qPrintable(QString::fromLocal8Bit(child.readAllStandardError()));
        const auto items = QRegularExpression(QStringLiteral("items: (\\d+)")).match(out);
        const auto cpu = QRegularExpression(QStringLiteral("cpu-ms: (\\d+)")).match(out);
        // A child that died early or skipped its test prints no figures; stopping here keeps the
        // checks below from reading empty captures.
        ASSERT_TRUE(items.hasMatch() && cpu.hasMatch()) << qPrintable(out);
        // The calendar case gives 2 as well, since items() yields the series once and not its
        // occurrences.
        EXPECT_EQ(items.captured(1).toInt(), 2) << "the good item and what can be read of the hostile one";
        // Processor time, not the wall clock, so that a loaded machine does not fail it.
        EXPECT_LT(cpu.captured(1).toInt(), kCpuBoundMs);
    }
}

// The body of a mail whose structure the library cannot take is left unread, its head kept.
TEST(HostileFiles, StructureBoundsBeforeTheParse)
{
    EXPECT_EQ(mimeStructureProblem(mail("text/plain", "---\r\n---\r\n")), QString());
    // With the boundary "-" the delimiter line is "---", so each line counts, and 5,001 is one
    // over the limit. The parameter sits on a folded header line, which must be joined before the
    // boundary can be found.
    EXPECT_EQ(mimeStructureProblem(mail("multipart/mixed;\r\n boundary=\"-\"", QByteArray("---\r\n").repeated(5001))),
              QStringLiteral("more than 5000 boundary lines"));
    EXPECT_EQ(mimeStructureProblem(mail("multipart/mixed; boundary=x", QByteArray("--x\r\n").repeated(4001))), QString());
    EXPECT_EQ(mimeStructureProblem(QByteArray("Content-Type: multipart/mixed; boundary=a\r\n").repeated(101)),
              QStringLiteral("more than 100 multipart parts"));
    // Depth beyond the bound loses its tags, never its words.
    const QString deep = boundHtmlDepth(QStringLiteral("<div>").repeated(3) + QStringLiteral("<b a='>'>w</b>") +
                                            QStringLiteral("</div>").repeated(3),
                                        2);
    // With a bound of 2 the third div and the b go, and each dropped tag, opening or closing,
    // leaves one space: two before the w and two after. The quoted ">" in the attribute must not
    // end the tag early.
    EXPECT_EQ(deep, QStringLiteral("<div><div>  w  </div></div>"));
    EXPECT_EQ(htmlToPlainText(QStringLiteral("<p>one</p><div><p>two</p></div>")), QStringLiteral("one\ntwo"));
}

} // namespace
