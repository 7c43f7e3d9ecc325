/*
 * Starts office processes behind a Word-like object model and checks their life cycle: creation,
 * quitting, sudden death, bad templates, macros, and release with and without a visible window.
 * Tests that need just a working office borrow the one from sharedWord(), which a global
 * environment quits after the last test; tests that quit or kill an instance create their own.
 * Expected failures go through errorOf, which turns a raised AutomationError into its number.
 * Process checks use a pid saved while the instance was still held.
 */
#include "OfficeFixture.h"

#include "support/TestEnv.h"

#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/document/XEventsSupplier.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

using namespace qm::office;
using namespace qm::office::test;
using namespace qm::office::word;
using qm::automation::AutomationError;

namespace {

// The shared instance goes at the end of the program, before the exit hooks.
class SharedWordEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (auto& app = sharedWord())
            app->Quit();
    }
};
// Registration happens during static initialisation, before the tests run. GoogleTest owns the
// environment from here on, so nothing may delete it through this pointer.
const auto* const sharedWordEnd = ::testing::AddGlobalTestEnvironment(new SharedWordEnd);

// Gives 0 when f raises nothing, so comparing with an expected error number also fails if the call
// unexpectedly succeeds. Other exception types pass through to the test.
long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AutomationError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

TEST(WordInstance, EachCreateObjectIsANewProcessAndQuitEndsIt)
{
    sharedWord(); // registers the ProgID
    auto a = Application::from(qm::automation::CreateObject(QStringLiteral("Word.Application")));
    // An assertion that stops the test, because the Quit below would otherwise end the shared
    // office that other tests use.
    ASSERT_NE(a->instance()->pid(), sharedWord()->instance()->pid());
    // The pid and profile path are taken before Quit, so that the process group and the directory
    // can still be looked up afterwards.
    const pid_t pid = a->instance()->pid();
    const QString profile = a->instance()->profileDir();
    EXPECT_FALSE(a->Visible());
    Document d = a->Documents().Add();
    EXPECT_EQ(a->Documents().Count(), 1);
    EXPECT_TRUE(a->ActiveDocument() == d);
    a->NormalTemplate().Saved = true;
    a->Quit();
    EXPECT_FALSE(Instance::groupRunning(pid));
    EXPECT_FALSE(QFileInfo::exists(profile));
    EXPECT_EQ(errorOf([&] { a->Documents().Add(); }), err::ServerUnavailable);
    // Late-bound access reaches the same members.
    EXPECT_EQ(errorOf([&] { qm::automation::GetObject(QStringLiteral("Word.Application")); }), qm::automation::err::CannotCreateObject);
}

TEST(WordInstance, ACopyGoesWithTheOfficeItCameFrom)
{
    auto a = Application::create();
    a->Documents().Add();
    Selection sel = a->Selection();
    sel.TypeText(QStringLiteral("copied text"));
    // Typing leaves just an insertion point, so the whole text must be selected before Copy has
    // anything to take.
    sel.WholeStory();
    sel.Copy();
    // Shows that the copy filled the clipboard; without this, the empty clipboard after Quit would
    // prove nothing.
    ASSERT_TRUE(clipboard().transferable.is());
    a->Quit();
    EXPECT_FALSE(clipboard().transferable.is());
    EXPECT_TRUE(clipboardData(QStringLiteral("text/plain")).isEmpty());
    // Another office pastes nothing it cannot reach, and says so.
    Document d = sharedWord()->Documents().Add();
    Selection other = sharedWord()->Selection();
    EXPECT_NE(errorOf([&] { other.Paste(); }), 0);
    d.Close(false);
}

TEST(WordInstance, KilledOfficeMidDocumentRaisesAndLeavesNoProcess)
{
    auto a = Application::create();
    Document d = a->Documents().Add();
    Selection sel = a->Selection();
    sel.TypeText(QStringLiteral("half a document"));
    // Negated in the kill below, the pid addresses the whole process group, so child processes of
    // the office die with it.
    const pid_t pid = a->instance()->pid();
    ::kill(-pid, SIGKILL);
    // One time limit covers the three failing calls together: each must notice the dead process
    // instead of waiting for an answer.
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(errorOf([&] { sel.TypeText(QStringLiteral(" more")); }), err::ServerUnavailable);
    EXPECT_EQ(errorOf([&] { d.Content().Find().Execute({.FindText = QStringLiteral("#x"), .Replace = wdReplaceAll}); }),
              err::ServerUnavailable);
    EXPECT_EQ(errorOf([&] { a->Documents().Add(); }), err::ServerUnavailable);
    EXPECT_LT(t.elapsed(), 10000);
    d.Close(false); // passes over the dead instance
    a.reset();
    EXPECT_FALSE(Instance::groupRunning(pid));
}

TEST(WordInstance, UnreadableTemplatesRaiseWithoutHanging)
{
    auto app = sharedWord();
    // The first four bytes are the signature of a zip archive, but filler follows, so the file
    // looks like a packed document until it is read further.
    const QString corrupt = qm::test::writeFile(tempPath(QStringLiteral("corrupt.dotx")),
                                                QByteArray("PK\x03\x04 this is no document ") + QByteArray(4000, '\x7f'));
    const QString empty = qm::test::writeFile(tempPath(QStringLiteral("empty.dot")), QByteArray());
    QElapsedTimer t;
    t.start();
    // The second path is never written, which keeps a file that is absent apart from one that
    // exists but cannot be read.
    struct {
        QString path;
        long error;
    } cases[] = {{corrupt, err::CannotOpen}, {tempPath(QStringLiteral("missing.dotx")), err::FileNotFound}};
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { app->Documents().Add(c.path); }), c.error) << c.path.toStdString();
    // An empty file opens as an empty document or fails cleanly; either way the instance lives on.
    errorOf([&] { app->Documents().Add(empty).Close(false); });
    EXPECT_LT(t.elapsed(), 30000);
    Document d = app->Documents().Add();
    d.Selection().TypeText(QStringLiteral("still here"));
    EXPECT_EQ(d.Content().Text(), QStringLiteral("still here"));
    d.Close(false);
}

TEST(WordInstance, MacrosInTemplatesNeverRun)
{
    const QString tpl = makeTemplate(QStringLiteral("macro.ott"), [](Document& d) {
        d.Selection().TypeText(QStringLiteral("plain"));
        Reference<css::script::XLibraryContainer> libs = getProp<Reference<css::script::XLibraryContainer>>(d.component(), "BasicLibraries");
        // createLibrary raises an error for a name that is already taken, hence the check first.
        if (!libs->hasByName(OU("Standard")))
            libs->createLibrary(OU("Standard"));
        Reference<css::container::XNameContainer> lib(libs->getByName(OU("Standard")), UNO_QUERY_THROW);
        lib->insertByName(OU("Module1"), Any(OU("Sub OnOpen(ev)\n ev.Source.getText().setString(\"MACRO RAN\")\nEnd Sub\n")));
        Reference<css::container::XNameReplace> events = Reference<css::document::XEventsSupplier>(d.component(), UNO_QUERY_THROW)->getEvents();
        // With location=document the script is looked up in the document's own libraries, so the
        // macro travels inside the template.
        const auto binding = Any(props({prop("EventType", Any(OU("Script"))),
                                        prop("Script", Any(OU("vnd.sun.star.script:Standard.Module1.OnOpen?language=Basic&location=document")))}));
        // Both events are bound because a load that makes a new document from the template fires
        // OnNew, while opening the file itself fires OnLoad.
        events->replaceByName(OU("OnNew"), binding);
        events->replaceByName(OU("OnLoad"), binding);
    });
    auto app = sharedWord();
    auto text = [](const Reference<css::lang::XComponent>& c) {
        return toQ(Reference<css::text::XTextDocument>(c, UNO_QUERY_THROW)->getText()->getString());
    };
    // With macros allowed the template shows what it would do (document events only fire for a
    // document with a view, so both loads below have one)...
    LoadOptions allow;
    allow.hidden = false;
    allow.allowMacros = true;
    Reference<css::lang::XComponent> trusted = app->instance()->load(tpl, allow);
    // The macro may run after load has returned, so the text is polled for up to five seconds and
    // the loop ends as soon as it changes.
    QElapsedTimer t;
    t.start();
    while (text(trusted) != QLatin1String("MACRO RAN") && t.elapsed() < 5000)
        QThread::msleep(100);
    // This is the control: it proves that the macro works, so the unchanged text further down
    // means it was held back.
    EXPECT_EQ(text(trusted), QStringLiteral("MACRO RAN"));
    Reference<css::util::XCloseable>(trusted, UNO_QUERY_THROW)->close(true);
    // ...and as the stand-in loads documents it never runs.
    LoadOptions standIn;
    // allowMacros keeps its default here; that is the one difference from the load above.
    standIn.hidden = false;
    Reference<css::lang::XComponent> shown = app->instance()->load(tpl, standIn);
    Document d = app->Documents().Add(tpl);
    // There is no event to wait for when a macro does not run, so a fixed pause gives it time to
    // show itself.
    QThread::msleep(1500);
    EXPECT_EQ(text(shown), QStringLiteral("plain"));
    EXPECT_EQ(d.Content().Text(), QStringLiteral("plain"));
    Reference<css::util::XCloseable>(shown, UNO_QUERY_THROW)->close(true);
    d.Close(false);
}

TEST(WordInstance, VisibleInstanceOutlivesOurReleaseHiddenOneDoesNot)
{
    // A display of our own: a visible instance needs one.
    // Xvfb picks a free display and names it on stdout once it accepts clients: a fixed number
    // collided with other test programs running at the same time.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000))
        GTEST_SKIP() << "Xvfb is not available";
    QElapsedTimer t;
    t.start();
    QByteArray number;
    // The name can arrive in pieces, so output is collected up to the newline. The loop also ends
    // after ten seconds or when Xvfb exits.
    while (!number.contains('\n') && t.elapsed() < 10000 && xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(200);
        number += xvfb.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
    // Output of "99\n", for example, becomes ":99".
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    // Must be set before the instances are created, since child processes inherit the environment
    // at their start.
    qputenv("DISPLAY", display.toLocal8Bit());
    // Declared outside the block because both handles are released at its end and the pids are
    // checked after that.
    pid_t visiblePid = 0, hiddenPid = 0;
    {
        auto shown = Application::create();
        auto hidden = Application::create();
        ::unsetenv("DISPLAY");
        EXPECT_FALSE(shown->instance()->headless());
        shown->Documents().Add().Selection().TypeText(QStringLiteral("for the user"));
        shown->setVisible(true);
        EXPECT_TRUE(shown->Visible());
        hidden->Documents().Add();
        visiblePid = shown->instance()->pid();
        hiddenPid = hidden->instance()->pid();
    }
    ::unsetenv("DISPLAY");
    EXPECT_FALSE(Instance::groupRunning(hiddenPid));
    EXPECT_TRUE(Instance::groupRunning(visiblePid)) << "the visible instance went with our reference";
    // The user closes it; here the test does.
    ::kill(-visiblePid, SIGKILL);
    // The signal is sent without waiting for the processes to end, so their disappearance is
    // polled.
    t.restart();
    while (Instance::groupRunning(visiblePid) && t.elapsed() < 5000)
        QThread::msleep(50);
    EXPECT_FALSE(Instance::groupRunning(visiblePid));
    // The display stays up until the visible instance is gone, as losing it earlier could end that
    // instance and spoil the check.
    xvfb.kill();
    xvfb.waitForFinished(5000);
}
