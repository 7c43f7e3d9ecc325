/*
 * Prepares and inspects print runs for the tests: it fills the shared item list with fake mails,
 * builds Word templates from RTF or plain text, and reads results back from open documents or from
 * the PDFs of the print queue. One long-lived office does the conversions, apart from the
 * applications that a run uses. A test sets up list and template, registers the mail printer,
 * starts the run, and then reads merge::instancesLeftOpen() or waits in printedAfter. Run,
 * dispatch and application state are global, so the fixture resets them before a test and quits
 * leftover instances after it.
 */
#include "RunFixture.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "merge/PrintRunState.h"
#include "platform/office/ProgIds.h"
#include "platform/office/excel/Excel.h"
#include "platform/win/Events.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintOutput.h"
#include "merge/PrintRun.h"
#include "merge/ReplaceText.h"
#include "platform/automation/Error.h"
#include "platform/automation/Resume.h"
#include "platform/office/Uno.h"
#include "platform/office/word/Word.h"
#include "platform/spooler/Spooler.h"
#include "support/PrintedPdfs.h"
#include "support/TestEnv.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XRedlinesSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace qm::test {

using automation::Variant;
namespace css = office::css;

// Compares names without regard to case, as automation members are, so it walks the map instead of
// looking the key up. An unknown member raises error 438 rather than giving an empty value.
automation::Variant FakeItem::get(const QString& member, const automation::Args&)
{
    for (auto it = props.cbegin(); it != props.cend(); ++it)
        if (it.key().compare(member, Qt::CaseInsensitive) == 0)
            return it.value();
    automation::raise(438, QStringLiteral("Object doesn't support this property or method"));
}

// Starts from a fresh application state, so settings a test wants to change must be set after this
// call. Items and host rows are added in step: subject i becomes item i and the row M followed by
// i + 1, so the first one is M1.
void setUpMailList(FakeHost& host, const QStringList& subjects, const QStringList& bodies)
{
    app::resetState();
    app::state().settings.TemplateDir = templateDir();
    app::state().items.ListClass = app::ItemClass::Mail;
    app::state().items.TypeLetter = QStringLiteral("M");
    host.rows.clear();
    for (int i = 0; i < subjects.size(); ++i) {
        QMap<QString, Variant> p;
        p.insert(QStringLiteral("Class"), Variant(43));
        p.insert(QStringLiteral("Subject"), subjects[i]);
        // value() gives an empty body when the list is shorter than the subjects, so bodies may be
        // left out.
        p.insert(QStringLiteral("Body"), bodies.value(i));
        app::state().items.ItemList.append(Variant(std::make_shared<FakeItem>(p)));
        host.rows.append(HostRow{QStringLiteral("M%1").arg(i + 1), {subjects[i], QString::number(i)}, true});
    }
}

// Installs a printer that fills in #<Subject> and #<Body>, passes on the item's attachments and
// then calls extra with the list index. extra runs last, so a stop requested there leaves the
// current item's text complete. It is captured by value and outlives the caller's argument.
void registerTestMailPrinter(std::function<void(int)> extra)
{
    merge::itemPrinters().PrintMail = [extra](int&, int& listIndex, int& docMode, QString) {
        const Variant item = app::state().items.item(listIndex);
        const bool area = docMode > 2;
        merge::ReplaceText(QStringLiteral("#<Subject>"), item.get(QStringLiteral("Subject")).toString(), true, area, true);
        merge::ReplaceText(QStringLiteral("#<Body>"), item.get(QStringLiteral("Body")).toString(), true, area, true);
        // Attachment is an optional property with file paths separated by |, so a|b queues two
        // files and a missing property none. The files are handed over with false and stay pending
        // until the run prints them.
        if (auto* fake = dynamic_cast<FakeItem*>(item.toObject().get()))
            for (const QString& f : fake->props.value(QStringLiteral("Attachment")).toString().split(
                     QLatin1Char('|'), Qt::SkipEmptyParts))
                merge::PrintAttachments(f, false);
        if (extra)
            extra(listIndex);
    };
}

void clearPrinters() { merge::printDispatch() = merge::PrintDispatch{}; }

// Creates the directory if need be and returns it with a trailing slash, so callers append the
// file name directly.
QString templateDir()
{
    const QString d = QDir::homePath() + QStringLiteral("/templates/");
    QDir().mkpath(d);
    return d;
}

namespace {

// Created on first use and then shared by all conversions, which spares each template an office
// start. It is not among the instances left open, so quitLeftInstances does not end it.
std::shared_ptr<office::word::Application>& maker()
{
    static std::shared_ptr<office::word::Application> a;
    if (!a)
        a = office::word::Application::create();
    return a;
}

QByteArray escapeRtf(const QString& s)
{
    QByteArray out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u == '\t')
            out += "\\tab ";
        else if (u == '\\' || u == '{' || u == '}')
            out += '\\' + QByteArray(1, char(u));
        else if (u < 128)
            out += char(u);
        else
            out += "\\u" + QByteArray::number(short(u)) + "?";
    }
    return out;
}

} // namespace

// \pard resets the paragraph formatting, so no paragraph inherits from the one before.
QByteArray rtfParagraphs(const QStringList& paragraphs)
{
    QByteArray b;
    for (const QString& p : paragraphs)
        b += "\\pard " + escapeRtf(p) + "\\par\n";
    return b;
}

// heading and label are raw RTF and are not escaped. cellEnds holds the right edges of the cells
// in twips, measured from the left and rising: 2500 and 5000 make two cells of equal width.
QByteArray rtfLabelRows(const QByteArray& heading, int rows, const QList<int>& cellEnds, const QByteArray& label)
{
    QByteArray b = heading;
    for (int r = 1; r <= rows; ++r) {
        b += "\\trowd";
        for (int end : cellEnds)
            b += "\\cellx" + QByteArray::number(end);
        // The label comes before the first \cell of the first row, so it fills the top left cell
        // and the others stay empty for the run to fill.
        b += "\\pard\\intbl " + (r == 1 ? label : QByteArray());
        // A row needs as many \cell marks as it has \cellx definitions.
        for (int c = 0; c < cellEnds.size(); ++c)
            b += "\\cell";
        b += "\\row\n";
    }
    return b;
}

namespace {

QString storeAsTemplate(const QString& sourcePath, const QString& fileName, const QString& filter)
{
    return convertFile(sourcePath, templateDir() + fileName, filter, QStringLiteral("MS Word 2007 XML Template"));
}

} // namespace

// filter names the import filter and outFilter the export filter. Returns target so that the call
// can stand where a path is needed. A document that lacks an interface asked for here throws
// instead of being passed over.
QString convertFile(const QString& sourcePath, const QString& target, const QString& filter, const QString& outFilter)
{
    office::LoadOptions lo;
    lo.filterName = filter;
    auto comp = maker()->instance()->load(sourcePath, lo);
    office::Reference<css::frame::XStorable>(comp, office::UNO_QUERY_THROW)
        ->storeToURL(office::toOU(office::fileUrl(target)),
                     office::props({office::prop("FilterName", office::Any(office::toOU(outFilter))),
                                    office::prop("Overwrite", office::Any(true))}));
    // The office stays alive between conversions, so documents left open would pile up in it.
    office::Reference<css::util::XCloseable>(comp, office::UNO_QUERY_THROW)->close(true);
    return target;
}

// rtf is the body alone; the header with font and colours is put around it here. The colour table
// starts with an empty entry for the automatic colour, so \cf1 is red, \cf2 blue and 3 a light
// grey. \fs22 counts half points and means 11 pt.
QString makeTemplate(const QString& fileName, const QByteArray& rtf)
{
    const QString rtfPath = QDir::tempPath() + QStringLiteral("/") + fileName + QStringLiteral(".rtf");
    writeFile(rtfPath, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}"
                       "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red220\\green220\\blue220;}"
                       "\\f0\\fs22\n" + rtf + "}");
    return storeAsTemplate(rtfPath, fileName, QString());
}

// Each list entry becomes a line of the text file and thus a paragraph. The import filter is named
// outright, so the text is not taken for another format by its contents.
QString makePlainTemplate(const QString& fileName, const QStringList& paragraphs)
{
    const QString txtPath = QDir::tempPath() + QStringLiteral("/") + fileName + QStringLiteral(".txt");
    writeFile(txtPath, paragraphs.join(QLatin1Char('\n')).toUtf8() + "\n");
    return storeAsTemplate(txtPath, fileName, QStringLiteral("Text (encoded)"));
}

// Instances count from 0 and documents from 1, as in Word's collections, so the first document of
// the first instance is (0, 1).
QString documentText(int instanceIndex, int documentIndex)
{
    auto app = office::word::Application::from(merge::instancesLeftOpen().at(instanceIndex));
    return app->Documents().Item(documentIndex).Content().Text();
}

// Returns the text of each tracked deletion in the document and skips other changes, such as
// insertions. The indexes count as in documentText.
QStringList deletedTexts(int instanceIndex, int documentIndex)
{
    auto app = office::word::Application::from(merge::instancesLeftOpen().at(instanceIndex));
    office::Reference<css::lang::XComponent> doc = app->Documents().Item(documentIndex).component();
    office::Reference<css::container::XEnumeration> all =
        office::Reference<css::document::XRedlinesSupplier>(doc, office::UNO_QUERY_THROW)->getRedlines()->createEnumeration();
    QStringList out;
    while (all->hasMoreElements()) {
        office::Reference<css::beans::XPropertySet> r(all->nextElement(), office::UNO_QUERY_THROW);
        rtl::OUString type;
        r->getPropertyValue(rtl::OUString("RedlineType")) >>= type;
        if (office::toQ(type) != QLatin1String("Delete"))
            continue;
        office::Reference<css::text::XTextRange> start(r->getPropertyValue(rtl::OUString("RedlineStart")), office::UNO_QUERY_THROW);
        office::Reference<css::text::XTextRange> end(r->getPropertyValue(rtl::OUString("RedlineEnd")), office::UNO_QUERY_THROW);
        // A change is given by its two end points, so a cursor is set on the start and stretched
        // to the end to read the text between; true keeps the start in place.
        office::Reference<css::text::XTextCursor> c = start->getText()->createTextCursorByRange(start);
        c->gotoRange(end, true);
        // The office separates paragraphs with line feeds here; carriage returns match what
        // documentText gives.
        out << office::toQ(c->getString()).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    }
    return out;
}

int documentCount(int instanceIndex)
{
    auto app = office::word::Application::from(merge::instancesLeftOpen().at(instanceIndex));
    return int(app->Documents().Count());
}

// The cast to the Excel class decides which kind of application is quit. An automation error is
// dropped per instance, so one that is already gone does not keep the others from being quit, and
// the list is emptied in the end.
void quitLeftInstances()
{
    for (const auto& o : merge::instancesLeftOpen()) {
        try {
            if (o->typeName() == QLatin1String("Application") && std::dynamic_pointer_cast<office::excel::Application>(o))
                office::excel::Application::from(o)->Quit();
            else
                office::word::Application::from(o)->Quit();
        } catch (const automation::AutomationError&) {
        }
    }
    merge::instancesLeftOpen().clear();
}

WordRun::WordRun(FakeHost& host)
{
    merge::printRun().IsWord = true;
    merge::printRun().WordApp = office::word::Application::create();
    merge::setActiveRunHost(&host);
}

// Quit comes first, because replacing the run state drops the reference to the application. The
// host is unset last, so the object given to the constructor must outlive this one.
WordRun::~WordRun()
{
    automation::resume([] { merge::printRun().WordApp->Quit(); });
    merge::printRun() = merge::PrintRunState{};
    merge::setActiveRunHost(nullptr);
}

// Accepts either the tests' own queue as the default printer or a default printer named PDF. why
// is written only when the result is false.
bool cupsReady(QString* why)
{
    try {
        const QString own = ownPdfQueue();
        if (!own.isEmpty() && spooler::defaultPrinter() == own)
            return true;
        if (spooler::defaultPrinter() != QLatin1String("PDF")) {
            *why = QStringLiteral("the default printer is not the CUPS-PDF queue PDF (run scripts/cups-setup.sh)");
            return false;
        }
        // The list itself is not needed; the call is made because it raises an error when the
        // spooler cannot be reached.
        spooler::printJobs();
    } catch (const automation::AutomationError& e) {
        *why = QStringLiteral("no cupsd: ") + e.description();
        return false;
    }
    return true;
}

// Gives the mark to pass to printedAfter: jobs sent later have higher ids. With no jobs it is 0.
int lastJobId()
{
    int id = 0;
    for (const auto& j : spooler::printJobs())
        id = std::max(id, j.JobId);
    return id;
}

namespace {

QString pdfFolder(const QString& owner) { return cupsPdfFolder(owner); }

// Gives up waiting after 30 seconds and returns the output read so far; a program that cannot be
// started gives an empty string.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Asks the spooler every 200 ms until the jobs after afterJob are done, have their PDFs and number
// at least expected. On a timeout it returns what the last round collected, which may be too few,
// so callers have to check the size.
QList<PrintedPdf> printedAfter(int afterJob, int expected, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QList<PrintedPdf> result;
    while (t.elapsed() < timeoutMs) {
        // Each round collects anew, because an earlier one may have stopped halfway at an
        // unfinished job.
        result.clear();
        bool allThere = true;
        const auto jobs = spooler::printJobs();
        for (const auto& j : jobs) {
            const QString own = ownPdfQueue();
            // With a queue of the tests' own, jobs of other printers are passed over, so they
            // neither count nor hold up the wait.
            if (j.JobId <= afterJob || (!own.isEmpty() && j.HostPrinterName != own && !j.Name.startsWith(own)))
                continue;
            if (!j.done()) {
                allThere = false;
                break;
            }
            const QDir dir(pdfFolder(j.Owner));
            // The pattern ends in the whole job number: job 12 matches a name ending in job_12.pdf
            // but not one ending in job_112.pdf.
            const QStringList files =
                dir.entryList({QStringLiteral("*job_%1.pdf").arg(j.JobId)}, QDir::Files);
            // A finished job may not have its file in the folder yet, so this counts as not ready,
            // not as an error.
            if (files.isEmpty()) {
                allThere = false;
                break;
            }
            PrintedPdf pdf;
            pdf.jobId = j.JobId;
            pdf.jobName = j.Document;
            const QString path = dir.filePath(files.first());
            pdf.text = pdfText(path);
            const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                               .match(run(QStringLiteral("pdfinfo"), {path}));
            // 0 pages means that pdfinfo gave no page count.
            pdf.pages = m.hasMatch() ? m.captured(1).toInt() : 0;
            result.append(pdf);
        }
        // More jobs than expected end the wait too and are all returned, so a caller comparing
        // sizes notices surplus prints.
        if (allThere && result.size() >= expected)
            break;
        QThread::msleep(200);
    }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.jobId < b.jobId; });
    return result;
}

// Clears what an earlier test in the same process may have left in global state, and on disk the
// folder with its attachments. A test therefore sets its own state after this.
void PrintRunTest::SetUp()
{
    office::registerProgIds();
    office::excel::RegisterExcelProgId();
    clearPrinters();
    merge::resetMergeState();
    app::resetState();
    app::BuildLanguageTable();
    win::resetBeepCount();
    QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/AttachmentsQuillmar"))
        .removeRecursively();
}

// Instances are quit here rather than in the tests, so they end even when an assertion left a test
// early.
void PrintRunTest::TearDown()
{
    quitLeftInstances();
    clearPrinters();
}

} // namespace qm::test
