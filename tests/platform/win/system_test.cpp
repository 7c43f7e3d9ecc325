/*
 * Checks Windows-style calls for folders, registry, shell, message boxes and events as they run on
 * a Unix desktop, over environment variables, a registry file, CUPS and the xdg tools. Much of
 * what they touch belongs to the whole process: the environment, the active script objects, the
 * beep counter. The tests therefore set it up through scoped objects such as TempHome,
 * MessageBoxScript and FakePrograms, or reset it by hand. Shell calls are either answered by a
 * script, or run for real against small recording programs placed first on PATH.
 */
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "platform/win/Shell.h"
#include "platform/win/ShellFolders.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace qm::win;
using qm::test::TempHome;
using qm::test::writeFile;

TEST(ShellFolders, MapToTheUsersFolders)
{
    TempHome home;
    EXPECT_EQ(shellFolderPath(csidl::Personal), home.documents());
    EXPECT_EQ(shellFolderPath(csidl::AppData), home.configHome());
    EXPECT_EQ(shellFolderPath(csidl::CommonAppData), home.dataHome());
    EXPECT_EQ(shellFolderPath(csidl::ProgramFiles), QStringLiteral("/opt"));
    // An unknown folder number gives an empty string, so callers have to test for that before
    // appending a file name.
    for (int unknown : {0, 0x24, 999, -1})
        EXPECT_EQ(shellFolderPath(unknown), QString()) << unknown;

    // The variable overrides the default folder, and its trailing slash is dropped so that callers
    // can add their own separator.
    qputenv("QUILLMAR_COMMON_APPDATA", (home.path() + QStringLiteral("/shared/")).toLocal8Bit());
    EXPECT_EQ(shellFolderPath(csidl::CommonAppData), home.path() + QStringLiteral("/shared"));
    // The environment outlives the test; left set, this would redirect the folder for later tests
    // in the same process.
    qunsetenv("QUILLMAR_COMMON_APPDATA");
}

// The order is TEMP, TMP, TMPDIR, then /tmp. A variable that is set but empty counts as not set,
// as in the second row, where TEMP is "" and TMP wins.
TEST(ShellFolders, TempComesFromTheFirstSetVariable)
{
    TempHome home;
    struct Case {
        const char* temp;
        const char* tmp;
        const char* tmpdir;
        const char* expected;
    } cases[] = {
        {"/a", "/b", "/c", "/a"},
        {"", "/b", "/c", "/b"},
        {nullptr, nullptr, "/c", "/c"},
        {"", "", "", "/tmp"},
    };
    for (const Case& c : cases) {
        // A null pointer removes the variable and "" sets it to nothing; the rows need both
        // states.
        auto set = [](const char* name, const char* v) { v ? qputenv(name, v) : qunsetenv(name); };
        set("TEMP", c.temp);
        set("TMP", c.tmp);
        set("TMPDIR", c.tmpdir);
        EXPECT_EQ(tempPathFromEnvironment(), QString::fromUtf8(c.expected)) << c.expected;
    }
    qunsetenv("TMPDIR");
}

TEST(Registry, TypedValuesRoundTrip)
{
    TempHome home;
    const QString key = QStringLiteral("SOFTWARE\\Vendor\\14.0\\Outlook");
    ASSERT_TRUE(regSetString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Bitness"), QStringLiteral("x64")));
    ASSERT_TRUE(regSetDword(HKEY_LOCAL_MACHINE, key, QStringLiteral("Level"), 0x01020304u));
    // Same key path, but in the other hive. The query for Blob further down must miss it, which
    // shows that the hives are kept apart.
    ASSERT_TRUE(regSetBinary(HKEY_CURRENT_USER, key, QStringLiteral("Blob"), QByteArray("\x00\x01\xFF", 3)));

    HKEY h = 0;
    // Key paths and value names ignore letter case; "/" and doubled separators are tolerated.
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("software\\VENDOR\\\\14.0/outlook"), &h), ERROR_SUCCESS);
    ASSERT_NE(h, 0u);
    struct Case {
        const char* name;
        DWORD type;
        // The raw bytes a caller sees: a string carries its closing zero, so "x64" takes 4 bytes,
        // and a number is stored low byte first, so 0x01020304 becomes 04 03 02 01.
        QByteArray data;
    } cases[] = {
        {"bitness", regtype::Sz, QByteArray("x64\0", 4)},
        {"Level", regtype::Dword, QByteArray("\x04\x03\x02\x01", 4)},
    };
    for (const Case& c : cases) {
        // The type starts at a value no row expects, so the call has to fill it in.
        DWORD type = 99, size = 0;
        // With no data target the call only reports type and size, the usual first step before
        // fetching.
        ASSERT_EQ(RegQueryValueEx(h, QString::fromUtf8(c.name), &type, nullptr, &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, DWORD(c.data.size()));
        QByteArray data;
        // One byte too few: for "x64" this offers 3, and the call must fail and put the needed 4
        // into the same variable, so that a caller can retry with it.
        DWORD small = size - 1;
        EXPECT_EQ(RegQueryValueEx(h, QString::fromUtf8(c.name), &type, &data, &small), ERROR_MORE_DATA);
        EXPECT_EQ(small, size);
        ASSERT_EQ(RegQueryValueEx(h, QString::fromUtf8(c.name), &type, &data, &size), ERROR_SUCCESS);
        EXPECT_EQ(data, c.data) << c.name;
    }
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(h, QStringLiteral("Blob"), &type, nullptr, &size), ERROR_FILE_NOT_FOUND); // other hive
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    // A closed handle must be recognised as such, not quietly read on.
    EXPECT_EQ(RegQueryValueEx(h, QStringLiteral("Bitness"), &type, nullptr, &size), ERROR_INVALID_HANDLE);

    // Parent keys exist; missing keys do not and leave the handle 0.
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software"), &h), ERROR_SUCCESS);
    RegCloseKey(h);
    // The variable still holds the number of the handle just closed; a failed open has to
    // overwrite it with 0.
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Nope"), &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(h, 0u);

    // Deleting ignores letter case like reading does. The key itself stays and can still be
    // opened; only the value is gone.
    ASSERT_TRUE(regDeleteValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("BITNESS")));
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, key, &h), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(h, QStringLiteral("Bitness"), &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
}

// Covers a file cut off in the middle, valid JSON of the wrong shape, plain bytes, and right
// nesting with wrong types. None of them may crash the reader or yield a value.
TEST(Registry, CorruptFileReadsAsEmpty)
{
    TempHome home;
    const QString key = QStringLiteral("Software\\X");
    // Stores a good value first. If the reader kept it in memory and missed the change on disk,
    // the queries below would succeed and fail the test.
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, key, QStringLiteral("v"), QStringLiteral("1")));
    for (const QByteArray& junk : {QByteArray("{\"HKEY_CURRENT_USER\": {\"Software\\\\X\": {\"v\""),
                                   QByteArray("[1, 2, 3]"), QByteArray("\x00\xFF garbage", 10),
                                   QByteArray("{\"HKEY_CURRENT_USER\": {\"Software\\\\X\": {\"v\": {\"type\": \"one\"}}}}"),
                                   QByteArray("{\"HKEY_CURRENT_USER\": 5}")}) {
        writeFile(registryFilePath(), junk);
        HKEY h = 0;
        // Opening may work or not, depending on how much of the junk still looks like a key; only
        // the query result is fixed. After a failed open the query runs on handle 0 and must fail
        // too.
        long rc = RegOpenKey(HKEY_CURRENT_USER, key, &h);
        DWORD type = 0, size = 0;
        EXPECT_NE(RegQueryValueEx(h, QStringLiteral("v"), &type, nullptr, &size), ERROR_SUCCESS) << junk.constData();
        if (rc == ERROR_SUCCESS)
            RegCloseKey(h);
    }
    // A writer starts afresh over a corrupt file.
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, key, QStringLiteral("v"), QStringLiteral("2")));
    HKEY h = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, key, &h), ERROR_SUCCESS);
    QByteArray data;
    // The offered size may exceed the need; the data comes back at its real length, 2 bytes for
    // "2" and its closing zero.
    DWORD type = 0, size = 16;
    EXPECT_EQ(RegQueryValueEx(h, QStringLiteral("v"), &type, &data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data, QByteArray("2\0", 2));
    RegCloseKey(h);
}

TEST(Shell, ResultCodesOfFailures)
{
    TempHome home;
    const QString dir = home.path();
    // This file exists, so the rows that name it get past the search and fail on its type instead.
    // Relative targets are looked up in the directory passed along, here the home folder.
    writeFile(dir + QStringLiteral("/data.unknownbinarything"), QByteArray("\x00\x01\x02\x03", 4));
    struct Case {
        const char* verb;
        const char* target;
        int expected;
    } cases[] = {
        {"open", "no-such-file.pdf", shellresult::FileNotFound},
        {"open", "/no/such/folder/file.doc", shellresult::FileNotFound},
        {"open", "", shellresult::FileNotFound},
        {"open", "file:///no/such/file.txt", shellresult::FileNotFound},
        {"open", "http://exa mple.com/", shellresult::InvalidAddress},
        {"open", "https://", shellresult::InvalidAddress},
        {"print", "no-such-file.pdf", shellresult::FileNotFound},
        {"print", "data.unknownbinarything", shellresult::NoAssociation},
        {"explore", "data.unknownbinarything", shellresult::NoAssociation},
    };
    // Each row ends in a failure code; an address with a blank in its host, or with no host, is
    // refused as invalid rather than looked up as a file.
    for (const Case& c : cases)
        EXPECT_EQ(ShellExecute(nullptr, QString::fromUtf8(c.verb), QString::fromUtf8(c.target), QString(), dir, sw::ShowNormal),
                  c.expected)
            << c.verb << " " << c.target;
}

TEST(Shell, ScriptRecordsAndAnswers)
{
    {
        // The script sees each request before the real code does. A number becomes the result of
        // ShellExecute as it stands; no value lets the real verb run.
        ShellScript script([](const ShellRequest& r) -> std::optional<int> {
            if (r.file == QLatin1String("pass-through"))
                return std::nullopt;
            return 31;
        });
        EXPECT_EQ(ShellExecute(nullptr, QStringLiteral("print"), QStringLiteral("a.pdf"), QString(), QStringLiteral("/x"), 0), 31);
        EXPECT_EQ(ShellExecute(nullptr, QStringLiteral("open"), QStringLiteral("pass-through"), QString(), QStringLiteral("/no/dir"), 1),
                  shellresult::FileNotFound);
        // Both calls are recorded, including the one that was passed on.
        ASSERT_EQ(script.requests().size(), 2);
        EXPECT_EQ(script.requests()[0].verb, QStringLiteral("print"));
        EXPECT_EQ(script.requests()[0].directory, QStringLiteral("/x"));
        EXPECT_EQ(script.requests()[1].showCommand, 1);
    }
    // Gone with its scope: the real verb answers again.
    EXPECT_EQ(ShellExecute(nullptr, QStringLiteral("print"), QStringLiteral("/no/file.pdf"), QString(), QString(), 0),
              shellresult::FileNotFound);
}

TEST(Shell, PrintsTextThroughTheSpooler)
{
    TempHome home;
    const QString printer = defaultPrinterName();
    if (printer.isEmpty())
        GTEST_SKIP() << "no default printer";
    // The process number makes the job title differ between runs, so a job left by an earlier run
    // is not taken for this one.
    const QString name = QStringLiteral("quillmar-shell-print-%1.txt").arg(QCoreApplication::applicationPid());
    writeFile(home.path() + QLatin1Char('/') + name, "A line to print.\n");
    ASSERT_EQ(ShellExecute(nullptr, QStringLiteral("print"), name, QString(), home.path(), sw::Hide), shellresult::Success);
    const int job = lastPrintJobId();
    EXPECT_GT(job, 0);

    cups_job_t* jobs = nullptr;
    // Asks for finished jobs too, since a one-line text may be printed before this query runs.
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    bool found = false;
    for (int i = 0; i < n; ++i)
        found = found || (QString::fromUtf8(jobs[i].title) == name && jobs[i].id == job);
    // Frees the titles as well, so the comparison above has to come first.
    cupsFreeJobs(n, jobs);
    EXPECT_TRUE(found) << "no job titled " << name.toStdString();
}

// Without instructions the script presses the default button: Yes for a plain YesNo, No and Cancel
// when the flags name the second or third. A queued answer goes before that, and a responder
// decides for every box after it is set.
TEST(MessageBox, ScriptAnswersAndRecords)
{
    MessageBoxScript script;
    EXPECT_EQ(MsgBox(QStringLiteral("Sure?"), vb::YesNo | vb::Question), vb::Yes);
    EXPECT_EQ(MsgBox(QStringLiteral("Delete?"), vb::YesNoCancel | vb::DefaultButton2), vb::No);
    EXPECT_EQ(MsgBox(QStringLiteral("Third?"), vb::YesNoCancel | vb::DefaultButton3), vb::Cancel);
    script.answer(vb::No);
    // Unqueued, this box would have answered Yes, as the first one did.
    EXPECT_EQ(MsgBox(QStringLiteral("Queued"), vb::YesNo), vb::No);
    script.setResponder([](const ShownBox& b) { return b.prompt.startsWith(QLatin1String("R")) ? vb::Retry : vb::Cancel; });
    EXPECT_EQ(MsgBox(QStringLiteral("Retry it"), vb::RetryCancel), vb::Retry);
    EXPECT_EQ(MsgBox(QStringLiteral("OK only")), vb::Cancel); // the responder decides, even for one button

    ASSERT_EQ(script.count(), 6);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Quillmar"));
    EXPECT_EQ(script.boxes()[0].buttons, vb::YesNo | vb::Question);
    EXPECT_EQ(script.boxes()[1].prompt, QStringLiteral("Delete?"));
    EXPECT_EQ(script.lastPrompt(), QStringLiteral("OK only"));
}

// Only the innermost script gets a box. When it goes out of scope the outer one takes over again,
// and its count of 1 shows that it never saw the inner box.
TEST(MessageBox, NestedScriptsRestoreTheOuterOne)
{
    MessageBoxScript outer;
    {
        MessageBoxScript inner;
        MsgBox(QStringLiteral("inner"));
        EXPECT_EQ(inner.count(), 1);
    }
    MsgBox(QStringLiteral("outer"));
    EXPECT_EQ(outer.count(), 1);
    EXPECT_EQ(outer.lastPrompt(), QStringLiteral("outer"));
}

TEST(Events, SleepKeepsPumpingAndBeepsAreCounted)
{
    bool fired = false;
    // Due after 10 ms, well inside the sleep, so it can only fire if Sleep runs the event loop
    // instead of blocking the thread.
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer t;
    t.start();
    Sleep(120);
    // Allows 5 ms less than asked for, as timers may be slightly early.
    EXPECT_GE(t.elapsed(), 115);
    EXPECT_TRUE(fired);

    fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    DoEvents();
    EXPECT_TRUE(fired);

    // The counter is shared by the whole process, so beeps from other tests have to be cleared
    // first.
    resetBeepCount();
    Beep();
    Beep();
    EXPECT_EQ(beepCount(), 2);
}

namespace {

// Fake programs on PATH that write their arguments, one per line, to a file.
class FakePrograms {
public:
    // Puts the folder in front of PATH, so a program here hides an installed one of the same name
    // while the shell and its tools remain reachable. The old value is saved before it is changed.
    explicit FakePrograms(const QString& dir) : dir_(dir), savedPath_(qgetenv("PATH"))
    {
        QDir().mkpath(dir_);
        qputenv("PATH", (dir_ + QLatin1Char(':')).toLocal8Bit() + savedPath_);
    }
    // Declared after TempHome in the tests, this object goes first, so PATH stops pointing into
    // the folder before the home object is destroyed.
    ~FakePrograms() { qputenv("PATH", savedPath_); }

    void add(const QString& name, const QByteArray& body)
    {
        const QString path = writeFile(dir_ + QLatin1Char('/') + name, "#!/bin/sh\n" + body);
        // Without the execute right the script could not be started by name.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void addRecorder(const QString& name)
    {
        // Writes to a side file and renames it at the end. The rename happens in one step, so
        // args(), which waits for the final name, cannot read a half-written list. Each run
        // replaces the list of the one before.
        add(name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
    }
    // The recorded arguments; waits a few seconds for a program started in the background.
    QStringList args(const QString& name) const
    {
        const QString file = dir_ + QLatin1Char('/') + name + QStringLiteral(".args");
        QElapsedTimer t;
        t.start();
        // Gives up after five seconds, which is also what it costs to show that a program was not
        // started.
        while (!QFileInfo::exists(file) && t.elapsed() < 5000)
            Sleep(20);
        QString text = QString::fromUtf8(qm::test::readFile(file));
        // Drops just the last line end: "a\nb\n" gives two entries, not three. An argument that
        // itself contains a line break would be split.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        // Splitting an empty text would give one empty entry, so that case is turned into an empty
        // list.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

private:
    QString dir_;
    QByteArray savedPath_;
};

} // namespace

TEST(Shell, OpenPassesTheTargetAsOneArgument)
{
    TempHome home;
    FakePrograms fake(home.path() + QStringLiteral("/bin"));
    // Names a viewer whatever it is asked, so the result does not depend on the programs
    // installed.
    fake.add(QStringLiteral("xdg-mime"), "echo viewer.desktop\n");
    fake.addRecorder(QStringLiteral("xdg-open"));
    // A legal file name full of characters a shell would act on: blank, semicolon, command
    // substitution, quotes. Passed through a shell it would be split up and would create the file
    // pwned.
    const QString name = QStringLiteral("a b;$(touch pwned) 'q'.txt");
    const QString file = writeFile(home.path() + QLatin1Char('/') + name, "text\n");

    EXPECT_EQ(ShellExecute(nullptr, QStringLiteral("open"), name, QString(), home.path(), sw::ShowNormal),
              shellresult::Success);
    // Expects a list of exactly one entry, the full path, although the call gave only the name and
    // a directory. Reading it also waits for the program to have run, so the check for pwned is
    // not made too early.
    EXPECT_EQ(fake.args(QStringLiteral("xdg-open")), QStringList{file});
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/pwned")));
}

TEST(Shell, OpenWithoutAnAssociatedProgram)
{
    TempHome home;
    FakePrograms fake(home.path() + QStringLiteral("/bin"));
    fake.add(QStringLiteral("xdg-mime"), "exit 0\n"); // knows no program for any type
    fake.addRecorder(QStringLiteral("xdg-open"));
    writeFile(home.path() + QStringLiteral("/report.pdf"), "%PDF-1.4\n");
    EXPECT_EQ(ShellExecute(nullptr, QStringLiteral("open"), QStringLiteral("report.pdf"), QString(), home.path(), 1),
              shellresult::NoAssociation);
    // Addresses go to their handler without the file-type question.
    EXPECT_EQ(ShellExecute(nullptr, QStringLiteral("open"), QStringLiteral("mailto:someone@example.org"), QString(),
                           home.path(), 1),
              shellresult::Success);
    // The mailto address is the only entry, so it reached xdg-open unchanged, even though xdg-mime
    // knows no program.
    EXPECT_EQ(fake.args(QStringLiteral("xdg-open")), QStringList{QStringLiteral("mailto:someone@example.org")});
}

TEST(Shell, OfficeFilesAndHtmlAreNotHandedToAnOfficeOfTheUsersOwn)
{
    // The user's office would print them with the user's profile and macro settings, fetching
    // what HTML refers to; the print run prints them through an office instance of its own.
    TempHome home;
    const QString printer = defaultPrinterName();
    if (printer.isEmpty())
        GTEST_SKIP() << "no default printer";
    FakePrograms fake(home.path() + QStringLiteral("/bin"));
    fake.addRecorder(QStringLiteral("soffice"));
    fake.addRecorder(QStringLiteral("libreoffice"));
    for (const char* name : {"/Letter; rm -rf x.docx", "/news.html", "/notes.odt"}) {
        const QString file = writeFile(home.path() + QLatin1String(name), "not really a document");
        EXPECT_EQ(ShellExecute(nullptr, QStringLiteral("print"), file, QString(), home.path(), sw::Hide),
                  shellresult::NoAssociation)
            << name;
        // A refused print leaves no job number, so a caller cannot mistake an earlier job for this
        // one.
        EXPECT_EQ(lastPrintJobId(), 0);
    }
    // Each of these two checks waits the full five seconds, giving a program started in the
    // background time to show itself.
    EXPECT_TRUE(fake.args(QStringLiteral("soffice")).isEmpty());
    EXPECT_TRUE(fake.args(QStringLiteral("libreoffice")).isEmpty());
}
