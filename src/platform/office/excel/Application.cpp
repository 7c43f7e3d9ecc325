/*
 * Drives spreadsheets in a separate office process and presents them as an application with
 * workbooks. An application owns one instance and an AppState listing its open books; handles
 * share each BookState, so closing a book through one handle shows in the others. Add and Open
 * load a document and pass it through adopt(), which records it and makes it active. Calls to the
 * office mostly run inside office(), while names, paths and the active cell come from our own
 * records where these exist. Quit closes the books and drops their references before it ends the
 * process.
 */
#include "platform/office/excel/Handles.h"

#include "platform/automation/CreateObject.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <QFileInfo>

namespace qm::office::excel {

using namespace detail;

namespace {

// Only the last suffix counts, in either case: "Report.v2.XLSX" gives "xlsx". An unknown or
// missing suffix gets the xlsx filter while the file keeps its name, so "data.bin" would hold xlsx
// content.
QString filterFor(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("xlsx"))
        return QStringLiteral("Calc MS Excel 2007 XML");
    if (ext == QLatin1String("xltx"))
        return QStringLiteral("Calc MS Excel 2007 XML Template");
    if (ext == QLatin1String("xls") || ext == QLatin1String("xlt"))
        return QStringLiteral("MS Excel 97");
    if (ext == QLatin1String("ods"))
        return QStringLiteral("calc8");
    if (ext == QLatin1String("csv"))
        return QStringLiteral("Text - txt - csv (StarCalc)");
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("calc_pdf_Export");
    return QStringLiteral("Calc MS Excel 2007 XML");
}

// Tries an orderly close first and falls back to dispose() when close is not offered or throws, as
// it does on a veto. Failures of both are swallowed, so callers can go on with their own cleanup.
// An empty reference does nothing.
void closeComponent(const Reference<css::uno::XInterface>& doc)
{
    try {
        Reference<css::util::XCloseable> c(doc, UNO_QUERY);
        if (c.is()) {
            // true passes ownership to whoever vetoes the close.
            c->close(true);
            return;
        }
    } catch (const css::uno::Exception&) {
    }
    try {
        Reference<css::lang::XComponent> comp(doc, UNO_QUERY);
        if (comp.is())
            comp->dispose();
    } catch (const css::uno::Exception&) {
    }
}

void setAllSheets(const Instance& inst, bool all)
{
    auto provider = css::configuration::theDefaultProvider::get(inst.context());
    css::beans::NamedValue path;
    path.Name = rtl::OUString("nodepath");
    path.Value <<= rtl::OUString("/org.openoffice.Office.Calc/Print/Other");
    Sequence<Any> args(1);
    args.getArray()[0] <<= path;
    Reference<css::uno::XInterface> node = provider->createInstanceWithArguments(
        rtl::OUString("com.sun.star.configuration.ConfigurationUpdateAccess"), args);
    // An unchanged setting needs no write, so printing the same way twice commits once.
    if (getProp<bool>(node, "AllSheets") == all)
        return;
    setProp(node, "AllSheets", all);
    // The update view holds changes back until they are committed; without this the print would
    // still follow the old setting.
    Reference<css::util::XChangesBatch>(node, UNO_QUERY_THROW)->commitChanges();
}

} // namespace

namespace detail {

// An empty sheetIndex prints the whole workbook. The printer is checked before the instance's
// settings are touched, so a missing one changes nothing.
long print(const BookState& b, std::optional<long> sheetIndex)
{
    checkOpen(b);
    if (defaultPrinterName().isEmpty())
        fail(QStringLiteral("PrintOut method failed: there is no default printer"));
    // The job name: "/tmp/Report.xlsx" prints as "Report.xlsx", a workbook never saved as
    // "Workbook".
    const QString title = b.path.isEmpty() ? QStringLiteral("Workbook") : QFileInfo(b.path).fileName();
    return office(QStringLiteral("PrintOut"), [&] {
        // What an unattended print takes in is the instance's print setting "all sheets"; the
        // profile is ours alone, so it is set for each print. One sheet is also named as the
        // selection.
        setAllSheets(*b.inst, !sheetIndex);
        Sequence<css::beans::PropertyValue> opts =
            sheetIndex ? props({prop("Selection", Any(sheetAt(b, *sheetIndex)))}) : Sequence<css::beans::PropertyValue>();
        return printOnDefaultPrinter(b.doc, opts, title);
    });
}

} // namespace detail

// ---- Workbook ----

QString Workbook::Name() const
{
    checkOpen(*b_);
    if (!b_->path.isEmpty())
        return QFileInfo(b_->path).fileName();
    // Without a path only the office knows the title it gave the untitled document.
    return office(QStringLiteral("Workbook.Name"), [&] {
        Reference<css::frame::XTitle> t(b_->doc, UNO_QUERY);
        return t.is() ? toQ(t->getTitle()) : QString();
    });
}

QString Workbook::FullName() const
{
    return b_->path.isEmpty() ? Name() : b_->path;
}

Worksheet Workbook::ActiveSheet() const
{
    const long i = office(QStringLiteral("ActiveSheet"), [&] { return activeSheetIndex(*b_); });
    return Access::sheet(b_, i);
}

void Workbook::Activate()
{
    // Changes which book ActiveWorkbook returns; no call goes to the office to raise a window.
    checkOpen(*b_);
    appOf(*b_)->active = b_;
}

void Workbook::SaveAs(const QString& FileName)
{
    checkOpen(*b_);
    // The office is another process, so a relative name is resolved against our working directory
    // before it is sent.
    const QString path = QFileInfo(FileName).absoluteFilePath();
    office(QStringLiteral("SaveAs %1").arg(FileName), [&] {
        Reference<css::frame::XStorable> st(b_->doc, UNO_QUERY_THROW);
        // Overwrite lets the save replace an existing file.
        st->storeAsURL(toOU(fileUrl(path)), props({prop("FilterName", Any(toOU(filterFor(path)))),
                                                  prop("Overwrite", Any(true))}));
    });
    // Reached only when the store succeeded; after a failure the workbook keeps its former path
    // and name.
    b_->path = path;
}

void Workbook::Close(bool SaveChanges)
{
    // Closing twice is harmless, also through another handle to the same book.
    if (b_->closed)
        return;
    checkOpen(*b_);
    // A workbook without a path has nowhere to be stored, so its changes are dropped even with
    // SaveChanges. If store() fails, the error leaves here and the book stays open.
    if (SaveChanges && !b_->path.isEmpty())
        office(QStringLiteral("Close"), [&] {
            Reference<css::frame::XStorable> st(b_->doc, UNO_QUERY_THROW);
            st->store();
        });
    closeComponent(b_->doc);
    b_->doc.clear();
    dropCaches(*b_);
    b_->closed = true;
    if (auto app = b_->app.lock()) {
        app->books.removeAll(b_);
        // The book is already out of the list, so last() is a remaining one: with A, B and C open
        // and C active, closing C activates B.
        if (app->active.lock() == b_ || app->active.expired())
            app->active = app->books.isEmpty() ? std::weak_ptr<BookState>() : app->books.last();
        // Copy mode cannot outlive the workbook that was copied from.
        if (app->copyBook.lock() == b_)
            app->copyMode = false;
    }
}

long Workbook::PrintOut() { return print(*b_, std::nullopt); }

// ---- Workbooks ----

namespace {

// path serves only the error text here. The new state's own path stays empty, and Open fills it in
// afterwards.
Workbook adopt(const std::shared_ptr<AppState>& a, const Reference<css::lang::XComponent>& doc,
               const QString& path)
{
    Reference<sheet::XSpreadsheetDocument> sd(doc, UNO_QUERY);
    if (!sd.is()) {
        // The office opened the file as something else (a text, a drawing): not a workbook.
        closeComponent(doc);
        raise(err::CannotOpen, QStringLiteral("The file is not a workbook: %1").arg(path), source);
    }
    auto b = std::make_shared<BookState>();
    b->app = a;
    b->inst = a->inst;
    b->doc = sd;
    // The cursor the file was saved with, as the active cell.
    try {
        Reference<css::view::XSelectionSupplier> sel(controllerOf(*b), UNO_QUERY);
        // A selection that is not a single cell range, such as a drawing object, yields no
        // reference here, and the default position stays.
        Reference<sheet::XCellRangeAddressable> ra(sel.is() ? sel->getSelection() : Any(), UNO_QUERY);
        if (ra.is()) {
            b->selection = ra->getRangeAddress();
            // Rows and columns count from 0: a file saved with B3:D5 selected gives activeRow 2
            // and activeColumn 1.
            b->activeRow = b->selection.StartRow;
            b->activeColumn = b->selection.StartColumn;
        }
    } catch (const css::uno::Exception&) {
    }
    // Set even when no range was found, so the selection names the sheet in view.
    b->selection.Sheet = static_cast<sal_Int16>(activeSheetIndex(*b));
    a->books.append(b);
    a->active = b;
    return Access::book(b);
}

} // namespace

namespace {

// The office makes a new, empty workbook of an empty file; the spreadsheet refuses it.
void refuseEmptyFile(const QString& path)
{
    // Only an existing file of zero bytes is refused; a missing one passes on to load(), which
    // raises its own error.
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0)
        raise(err::CannotOpen, QStringLiteral("The file is empty, not a workbook: %1").arg(path), source);
}

} // namespace

Workbook Workbooks::Add(const QString& Template)
{
    a_->inst->checkAlive();
    if (Template.isEmpty())
        return adopt(a_, a_->inst->newDocument("private:factory/scalc", !a_->visible), QString());
    refuseEmptyFile(Template);
    LoadOptions o;
    o.asTemplate = true;
    o.hidden = !a_->visible;
    // The book gets no path, so Close with SaveChanges cannot write over the template.
    auto wb = adopt(a_, a_->inst->load(Template, o), Template);
    return wb;
}

Workbook Workbooks::Open(const QString& FileName, std::optional<long>, bool ReadOnly)
{
    a_->inst->checkAlive();
    refuseEmptyFile(FileName);
    LoadOptions o;
    o.asTemplate = false;
    o.readOnly = ReadOnly;
    o.hidden = !a_->visible;
    auto wb = adopt(a_, a_->inst->load(FileName, o), FileName);
    // From here on the book has a file of its own: Name answers from it and Close can save to it.
    Access::of(wb)->path = QFileInfo(FileName).absoluteFilePath();
    return wb;
}

long Workbooks::Count() const { return a_->books.size(); }

Workbook Workbooks::Item(long index) const
{
    // Callers count from 1 in list order: with three books, 3 reads books[2], while 0 and 4 raise.
    if (index < 1 || index > a_->books.size())
        raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), source);
    return Access::book(a_->books[index - 1]);
}

// ---- Application ----

std::shared_ptr<Application> Application::create()
{
    std::shared_ptr<Application> app(new Application);
    app->a_ = std::make_shared<AppState>();
    app->a_->inst = Instance::start();
    // The callback holds the state weakly, so registering it does not keep a released application
    // alive.
    dropAtShutdown(app->a_, [w = std::weak_ptr<AppState>(app->a_)] {
        if (auto a = w.lock()) {
            for (const auto& b : a->books)
                dropCaches(*b);
            a->books.clear();
            a->findDescriptor.clear();
            a->replaceDescriptor.clear();
            a->active.reset();
            a->copyBook.reset();
        }
    });
    return app;
}

std::shared_ptr<Application> Application::from(const automation::ObjectPtr& o)
{
    // A null object fails the cast too and raises the same type mismatch.
    auto app = std::dynamic_pointer_cast<Application>(o);
    if (!app)
        raise(automation::err::TypeMismatch, QStringLiteral("Type mismatch: not a spreadsheet application"), source);
    return app;
}

Application::~Application()
{
    // When Instance::start() raises inside create(), the half-built application is destroyed with
    // no instance to end.
    if (!a_ || !a_->inst)
        return;
    if (a_->visible && !a_->inst->headless()) {
        // Visible: the user's now, as the application is once its last reference goes.
        a_->inst->setUserOwned(true);
        return;
    }
    // An exception leaving a destructor would terminate the program.
    try {
        Quit();
    } catch (...) {
        // Nothing can be reported from here; the instance layer still ends the process.
    }
}

Variant Application::get(const QString& member, const automation::Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("visible"))
        return Visible();
    if (m == QLatin1String("screenupdating"))
        return ScreenUpdating();
    if (m == QLatin1String("cutcopymode"))
        return CutCopyMode();
    // Quit is a method, but call() forwards here, so late-bound callers reach it either way.
    if (m == QLatin1String("quit")) {
        Quit();
        return Variant();
    }
    return Object::get(member, args);
}

void Application::set(const QString& member, const Variant& value, const automation::Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("visible"))
        return setVisible(value.toBool());
    if (m == QLatin1String("screenupdating"))
        return setScreenUpdating(value.toBool());
    if (m == QLatin1String("cutcopymode"))
        return setCutCopyMode(value.toBool());
    Object::set(member, value, args);
}

Variant Application::call(const QString& member, const automation::Args& args)
{
    return get(member, args);
}

bool Application::Visible() const { return a_->visible; }

void Application::setVisible(bool v)
{
    a_->inst->checkAlive();
    // Kept even without a display, so that Visible reads back what was set.
    a_->visible = v;
    if (a_->inst->headless())
        return; // nothing can be shown without a display
    for (const auto& b : a_->books) {
        office(QStringLiteral("Visible"), [&] {
            auto frame = controllerOf(*b)->getFrame();
            if (frame.is() && frame->getContainerWindow().is())
                frame->getContainerWindow()->setVisible(v);
        });
    }
}

bool Application::ScreenUpdating() const { return a_->screenUpdating; }
void Application::setScreenUpdating(bool v) { a_->screenUpdating = v; }

Workbooks Application::Workbooks()
{
    a_->inst->checkAlive();
    return Access::workbooks(a_);
}

std::optional<Workbook> Application::ActiveWorkbook()
{
    auto b = a_->active.lock();
    // A handle can keep a closed book's state alive, so a successful lock alone does not prove it
    // is open.
    if (!b || b->closed)
        return std::nullopt;
    return Access::book(b);
}

Worksheet Application::ActiveSheet()
{
    auto wb = ActiveWorkbook();
    if (!wb)
        automation::raiseObjectNotSet(QStringLiteral("ActiveSheet"));
    return wb->ActiveSheet();
}

Range Application::ActiveCell()
{
    auto wb = ActiveWorkbook();
    if (!wb)
        automation::raiseObjectNotSet(QStringLiteral("ActiveCell"));
    const auto& b = Access::of(*wb);
    const long sheetIndex = office(QStringLiteral("ActiveCell"), [&] { return activeSheetIndex(*b); });
    // The sheet comes from the office, the cell from our record; equal start and end make a range
    // of one cell.
    return Access::range(b, address(sheetIndex, b->activeRow, b->activeColumn, b->activeRow, b->activeColumn),
                         Kind::Cells);
}

bool Application::CutCopyMode() const { return a_->copyMode; }

void Application::setCutCopyMode(bool v)
{
    // Only ending copy mode means something; copy mode begins with Copy.
    if (!v)
        a_->copyMode = false;
}

void Application::Quit()
{
    if (!a_->inst)
        return;
    for (const auto& b : QList<std::shared_ptr<BookState>>(a_->books)) {
        if (!b->closed) {
            // With the process gone there is nothing to close remotely, but our references and
            // caches must still go.
            if (a_->inst->alive())
                closeComponent(b->doc);
            b->doc.clear();
            dropCaches(*b);
            // Handles that callers still hold then see a closed book.
            b->closed = true;
        }
    }
    a_->books.clear();
    a_->findDescriptor.clear();
    a_->replaceDescriptor.clear();
    a_->copyMode = false;
    // Last, once the documents are closed and our references to them released. A second Quit finds
    // no books and quit() is idempotent.
    a_->inst->quit();
}

InstancePtr Application::instance() const { return a_->inst; }

void RegisterExcelProgId()
{
    automation::RegisterProgId(QStringLiteral("Excel.Application"),
                               [](const automation::CreateRequest&) -> automation::ObjectPtr {
                                   return Application::create();
                               });
}

} // namespace qm::office::excel
