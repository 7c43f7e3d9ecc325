#pragma once

// What the printer tests share: a small store of mails, contacts and appointments built on disk
// and opened through the PIM and library stand-ins, the English texts, templates made with the
// office from flat documents, and a one-item-per-document merge as the print run makes it.

#include "app/Language.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunHost.h"
#include "merge/PrintRunState.h"
#include "merge/TemplateRules.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/mapi/Library.h"
#include "platform/office/word/Word.h"
#include "platform/outlook/Application.h"
#include "platform/win/MessageBox.h"
#include "support/TestEnv.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace qm::test {

namespace word = office::word;
using automation::Variant;

inline QString tempDir() { return qEnvironmentVariable("TEMP"); }

// A flat text document around body (office:text content); the styles P1 to P3 are a centred,
// bold 12 pt Liberation Serif paragraph, a plain one and a right-aligned italic one; extraStyles
// are more automatic styles.
inline QByteArray flatDocument(const QByteArray& body, const QByteArray& extraStyles = {})
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
</office:font-face-decls>
<office:automatic-styles>
 <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/>
  <style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="P2" style:family="paragraph"><style:text-properties fo:font-size="11pt"/></style:style>
 <style:style style:name="P3" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/>
  <style:text-properties fo:font-style="italic"/></style:style>
)" + extraStyles + R"(</office:automatic-styles>
<office:body><office:text>)" +
           body + R"(</office:text></office:body></office:document>
)";
}

// One paragraph per line of plain text.
inline QByteArray paragraphs(const QStringList& lines, const char* style = "P2")
{
    QByteArray out;
    for (const QString& l : lines)
        out += QByteArray("<text:p text:style-name=\"") + style + "\">" +
               l.toHtmlEscaped().toUtf8().replace("\t", "<text:tab/>") + "</text:p>\n";
    return out;
}

// A table of one header row and one row per entry of rows (cells separated by "|").
inline QByteArray table(const QStringList& header, const QStringList& rows)
{
    QByteArray out = "<table:table table:name=\"Table1\"><table:table-column table:number-columns-repeated=\"" +
                     QByteArray::number(header.size()) + "\"/>\n";
    auto row = [&](const QStringList& cells) {
        out += "<table:table-row>";
        for (const QString& c : cells)
            out += "<table:table-cell office:value-type=\"string\"><text:p>" + c.toHtmlEscaped().toUtf8() +
                   "</text:p></table:table-cell>";
        out += "</table:table-row>\n";
    };
    row(header);
    for (const QString& r : rows)
        row(r.split(QLatin1Char('|')));
    return out + "</table:table>\n";
}

// A calendar entry of the tests' stores: uid, summary and the further lines of a VEVENT.
inline QByteArray vevent(const char* uid, const char* summary, const QByteArray& lines)
{
    return QByteArray("BEGIN:VEVENT\nUID:") + uid + "\nDTSTAMP:20261201T080000Z\nCREATED:20261201T080000Z\nSUMMARY:" +
           summary + "\n" + lines + "END:VEVENT\n";
}

// Ends the office instances a shown run left open.
inline void quitInstancesLeftOpen()
{
    office::clipboard() = office::ClipContent{};
    for (const auto& o : merge::instancesLeftOpen())
        automation::resume([&] { word::Application::from(o)->Quit(); });
    merge::instancesLeftOpen().clear();
}

// The texts of every document the run left open (a story's text holds its tables' cells).
inline QStringList textsLeftOpen()
{
    QStringList texts;
    for (const auto& o : merge::instancesLeftOpen()) {
        auto docs = word::Application::from(o)->Documents();
        for (long i = 1; i <= docs.Count(); ++i)
            texts << docs.Item(i).Content().Text();
    }
    return texts;
}

// The office instance the tests share for their own documents; it ends with the test program.
inline std::shared_ptr<word::Application>& sharedWord()
{
    static std::shared_ptr<word::Application> app;
    if (!app) {
        app = word::Application::create();
        struct Ender : ::testing::Environment {
            void TearDown() override
            {
                office::clipboard() = office::ClipContent{};
                if (auto& a = sharedWord())
                    automation::resume([&] { a->Quit(); });
                sharedWord().reset();
            }
        };
        ::testing::AddGlobalTestEnvironment(new Ender);
    }
    return app;
}

// A .dotx template (or one of another filter) made by the office from a flat document.
inline QString makeTemplate(const QString& path, const QByteArray& body, const QByteArray& extraStyles = {},
                            const QString& filter = QStringLiteral("MS Word 2007 XML Template"))
{
    const QString flat = writeFile(tempDir() + QStringLiteral("/flat/") + QFileInfo(path).completeBaseName() + QStringLiteral(".fodt"),
                                   flatDocument(body, extraStyles));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    auto inst = sharedWord()->instance();
    office::LoadOptions lo;
    auto comp = inst->load(flat, lo);
    office::Reference<office::css::frame::XStorable> st(comp, office::UNO_QUERY_THROW);
    st->storeToURL(office::toOU(office::fileUrl(path)),
                   office::props({office::prop("FilterName", office::Any(office::toOU(filter)))}));
    comp->dispose();
    return path;
}

struct Graphic {
    double widthPt = 0, heightPt = 0;
};

// The pictures of the document as the office holds them.
inline QList<Graphic> graphicsOf(const word::Document& d)
{
    namespace css = office::css;
    QList<Graphic> out;
    office::Reference<css::text::XTextGraphicObjectsSupplier> sup(d.component(), office::UNO_QUERY_THROW);
    office::Reference<css::container::XIndexAccess> all(sup->getGraphicObjects(), office::UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < all->getCount(); ++i) {
        office::Reference<css::beans::XPropertySet> ps(all->getByIndex(i), office::UNO_QUERY_THROW);
        sal_Int32 w = 0, h = 0;
        ps->getPropertyValue(office::toOU(QStringLiteral("Width"))) >>= w;
        ps->getPropertyValue(office::toOU(QStringLiteral("Height"))) >>= h;
        out.append({w * 72.0 / 2540.0, h * 72.0 / 2540.0});
    }
    return out;
}

// RFC 822 mails, calendar entries and contacts in a store on disk, opened like the PIM program.
class StoreBuilder {
public:
    StoreBuilder()
    {
        const QString r = dir_.path();
        writeFile(r + QStringLiteral("/Inbox/.quillmar-folder"), "[Folder]\nName=Inbox\nDefaultItemType=0\nRole=Inbox\n");
        for (const char* sub : {"/Inbox/cur", "/Inbox/new", "/Inbox/tmp"})
            QDir().mkpath(r + QString::fromLatin1(sub));
        writeFile(r + QStringLiteral("/Calendar/.quillmar-folder"), "[Folder]\nName=Calendar\nDefaultItemType=1\nRole=Calendar\n");
        writeFile(r + QStringLiteral("/Contacts/.quillmar-folder"), "[Folder]\nName=Contacts\nDefaultItemType=2\nRole=Contacts\n");
        writeFile(r + QStringLiteral("/Tasks/.quillmar-folder"), "[Folder]\nName=Tasks\nDefaultItemType=3\nRole=Tasks\n");
        writeFile(r + QStringLiteral("/Journal/.quillmar-folder"), "[Folder]\nName=Journal\nDefaultItemType=4\nRole=Journal\n");
        writeFile(r + QStringLiteral("/Notes/.quillmar-folder"), "[Folder]\nName=Notes\nDefaultItemType=5\nRole=Notes\n");
    }
    ~StoreBuilder() { outlook::Application::shutdown(); }

    void mail(const QString& key, QByteArray raw)
    {
        raw.replace("\r\n", "\n");
        raw.replace("\n", "\r\n");
        writeFile(dir_.path() + QStringLiteral("/Inbox/cur/") + key + QStringLiteral(".M1.test:2,S"), raw);
    }
    void event(const QString& key, const QByteArray& vevent)
    {
        QByteArray t = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Quillmar//tests//EN\n" + vevent + "END:VCALENDAR\n";
        writeFile(dir_.path() + QStringLiteral("/Calendar/") + key + QStringLiteral(".ics"), t.replace("\n", "\r\n"));
    }
    void task(const QString& key, const QByteArray& vtodo) { calendarFile(QStringLiteral("Tasks"), key, vtodo); }
    void journal(const QString& key, const QByteArray& vjournal) { calendarFile(QStringLiteral("Journal"), key, vjournal); }
    void note(const QString& key, const QByteArray& vjournal) { calendarFile(QStringLiteral("Notes"), key, vjournal); }
    void contact(const QString& key, const QByteArray& vcard)
    {
        QByteArray t = vcard;
        writeFile(dir_.path() + QStringLiteral("/Contacts/") + key + QStringLiteral(".vcf"), t.replace("\n", "\r\n"));
    }

    // Starts the PIM stand-in and, with the library, the session and the mail wrapper.
    void open(bool withLibrary = true)
    {
        app_ = outlook::Application::start(dir_.path(), false);
        app::OutlookSession& s = app::state().session;
        s.OutlookApp = Variant(app_);
        if (withLibrary) {
            qunsetenv("QUILLMAR_MAPI");
            mapi::registerProgIds();
            s.RdoSession = Variant(automation::CreateObject(QStringLiteral("RDOTovanel.RDOSession")));
            s.RdoSession.set(QStringLiteral("MAPIOBJECT"), s.OutlookApp.get(QStringLiteral("Session")).get(QStringLiteral("MAPIOBJECT")));
            s.RdoActive = true;
            s.SafeMail = Variant(automation::CreateObject(QStringLiteral("RDOTovanel.SafeMailItem")));
            s.SafeAppointment = Variant(automation::CreateObject(QStringLiteral("RDOTovanel.SafeAppointmentItem")));
        }
    }

    // The items of a default folder (6 Inbox, 9 Calendar, 10 Contacts, 11 Journal, 12 Notes, 13 Tasks) in the list, sorted by subject.
    void list(int folderNumber, int listClass, const QString& letter)
    {
        const Variant folder = app::state().session.OutlookApp.get(QStringLiteral("Session")).call(QStringLiteral("GetDefaultFolder"), {folderNumber});
        QList<Variant> items = folder.get(QStringLiteral("Items")).toObject()->enumerate();
        std::sort(items.begin(), items.end(), [](const Variant& a, const Variant& b) {
            return a.get(QStringLiteral("Subject")).toString() < b.get(QStringLiteral("Subject")).toString();
        });
        auto& l = app::state().items;
        l.ItemList = items;
        l.ListClass = listClass;
        l.TypeLetter = letter;
    }
    int indexOf(const QString& subject) const
    {
        const auto& l = app::state().items.ItemList;
        for (int i = 0; i < l.size(); ++i)
            if (l[i].get(QStringLiteral("Subject")).toString() == subject)
                return i + 1;
        return 0;
    }

private:
    void calendarFile(const QString& folder, const QString& key, const QByteArray& component)
    {
        QByteArray t = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Quillmar//tests//EN\n" + component + "END:VCALENDAR\n";
        writeFile(dir_.path() + QLatin1Char('/') + folder + QLatin1Char('/') + key + QStringLiteral(".ics"), t.replace("\n", "\r\n"));
    }

    QTemporaryDir dir_;
    std::shared_ptr<outlook::Application> app_;
};

// The main window as the run sees it: every row selected, keys M1 to Mn in list order.
class ListHost : public merge::PrintRunHost {
public:
    ListHost(int rows, QString templateName, int sortColumn)
        : selected_(rows, true), template_(std::move(templateName)), sort_(sortColumn)
    {
    }
    int rowCount() const override { return int(selected_.size()); }
    bool rowSelected(int row) const override { return selected_.value(row - 1); }
    void setRowSelected(int row, bool s) override { selected_[row - 1] = s; }
    QString rowKey(int row) const override { return QStringLiteral("M%1").arg(row); }
    QString rowText(int row, int column) const override { return groups_.value(row - 1); }
    void ensureRowVisible(int) override {}
    void focusList() override {}
    int sortColumn() const override { return sort_; }
    QString templateName() const override { return template_; }
    void saveTemplateChoice() override {}
    QDate selStart() const override { return {}; }
    QDate selEnd() const override { return {}; }
    QString folderCaption() const override { return QStringLiteral("Inbox (3)"); }
    bool saveDocs() const override { return false; }
    bool separatorPage() const override { return false; }
    QString labelCopies() const override { return QStringLiteral("1"); }
    QString labelRow() const override { return QStringLiteral("1"); }
    QString pauseMs() const override { return QStringLiteral("0"); }
    bool dateFiltered() const override { return false; }
    void setProgress(int) override {}
    void setProgressVisible(bool) override {}
    void setCaptions(const QString&, const QString&, const QString&) override {}

    QStringList groups_;

private:
    QVector<bool> selected_;
    QString template_;
    int sort_;
};

// A run in show mode over the host's rows; any message it shows fails the test.
inline void showRun(ListHost& host)
{
    int mode = app::PrintMode::Show;
    win::MessageBoxScript boxes;
    merge::PrintSelectedItems(host, mode);
    for (const auto& b : boxes.boxes())
        ADD_FAILURE() << "message: " << b.prompt.toStdString();
}

// The English texts, the settings files and a fresh run state.
class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::resetState();
        merge::resetMergeState();
        auto& st = app::state().settings;
        st.LangIniPath = writeFile(tempDir() + QStringLiteral("/common/Quillmar/Quillmar.ini"),
                                   readFile(QStringLiteral(QUILLMAR_DATA_DIR "/language/English.txt")));
        st.UserIniPath = writeFile(tempDir() + QStringLiteral("/user/Quillmar/user.ini"), "[Attachments]\r\n");
        st.TemplateDir = tempDir() + QStringLiteral("/templates/");
        app::BuildLanguageTable();
        merge::groupState().resetForRun();
    }
    void TearDown() override
    {
        // The copy buffer may hold a copy from an instance about to end.
        office::clipboard() = office::ClipContent{};
        for (auto& d : docs_)
            automation::resume([&] { d.Close(false); });
        docs_.clear();
        merge::resetMergeState();
        app::resetState();
    }

    // The run's state for a new document of one item per document (docMode 0).
    word::Document newDocument(const QString& templatePath)
    {
        auto& run = merge::printRun();
        run.IsWord = true;
        run.WordApp = sharedWord();
        run.WordDoc = run.WordApp->Documents().Add(templatePath);
        run.TemplateText = run.WordDoc.Content().Text();
        docs_.append(run.WordDoc);
        return run.WordDoc;
    }
    // The text of the run's document after the leftover clean-up.
    QString finishedText()
    {
        merge::LeftoverCleanup();
        return merge::printRun().WordDoc.Content().Text();
    }

    StoreBuilder store;
    QList<word::Document> docs_;
};

} // namespace qm::test
