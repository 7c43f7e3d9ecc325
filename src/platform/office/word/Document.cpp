// The application, its documents, and a document's own members: opening, saving, printing, closing.

#include "platform/office/word/Detail.h"
#include "platform/office/HtmlClean.h"
#include "platform/spooler/Spooler.h"

#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

namespace detail {

// Even a plain read that comes through here makes the replace-alls put off so far and lets a held
// layout go, because check does both.
void needDocument(const std::shared_ptr<DocState>& d)
{
    if (!d)
        automation::raiseObjectNotSet(QStringLiteral("Document"));
    d->check();
}

void needSelection(const std::shared_ptr<DocState>& d)
{
    if (!d)
        automation::raiseObjectNotSet(QStringLiteral("Selection"));
    d->check();
}

// For the steps of a table run: put-off replacements are still made, but the controller lock
// stays, so the rows are not laid out one by one.
void needDocumentKeepingLayout(const std::shared_ptr<DocState>& d)
{
    if (!d)
        automation::raiseObjectNotSet(QStringLiteral("Document"));
    d->checkKeepingLayout();
}

void needRange(const std::shared_ptr<RangeRef>& r)
{
    if (!r || !r->doc)
        automation::raiseObjectNotSet(QStringLiteral("Range"));
    r->doc->check();
}

// The quit flag and the instance are tested before the office is asked whether it lives, so a call
// after Quit raises without touching it. The put-off replacements of every listed document are
// made, not just those of the active one.
void AppState::check() const
{
    if (quit || !inst)
        raise(err::ServerUnavailable, QStringLiteral("The remote server machine does not exist or is unavailable"),
              QStringLiteral("Application"));
    inst->checkAlive();
    // Showing, activating, printing: whatever the application does next shows its documents.
    for (const auto& d : docs)
        d->flushReplaces();
}

// Falls back to the open document added last when the active one is closed or gone: with A, B and
// C open and C closed while active, B is the answer. The fallback is not stored, so it is worked
// out anew until a document is activated or added.
std::shared_ptr<DocState> AppState::activeDoc()
{
    auto d = active.lock();
    if (!d || d->closed) {
        d.reset();
        for (auto it = docs.rbegin(); it != docs.rend(); ++it)
            if (!(*it)->closed) {
                d = *it;
                break;
            }
    }
    if (!d)
        raise(4248, QStringLiteral("This command is not available because no document is open."), QStringLiteral("Application"));
    return d;
}

// Asks for the document's parts once and keeps them in the state, where the other members use
// them; track then lists it and makes it the active one.
std::shared_ptr<DocState> AppState::adopt(Reference<css::lang::XComponent> comp, const QString& path)
{
    auto d = std::make_shared<DocState>();
    d->inst = inst;
    d->comp = comp;
    d->path = path;
    guarded(QStringLiteral("open document"), [&] {
        d->doc.set(comp, UNO_QUERY);
        if (!d->doc.is()) {
            // Anything but a text document is closed before the error goes out, since no handle
            // would be left to close it.
            Reference<css::util::XCloseable>(comp, UNO_QUERY_THROW)->close(true);
            raise(err::CannotOpen, QStringLiteral("The file is not a text document: %1").arg(path), QStringLiteral("Documents"));
        }
        d->model.set(comp, UNO_QUERY_THROW);
        d->ctrl = d->model->getCurrentController();
        d->vc = Reference<text::XTextViewCursorSupplier>(d->ctrl, UNO_QUERY_THROW)->getViewCursor();
        d->body = d->doc->getText();
        d->vc->gotoStart(false);
        // A document opened while screen updating is off gets the same lock that setScreenUpdating
        // gave the ones already open.
        if (!screenUpdating)
            d->model->lockControllers();
    });
    return track(std::move(d));
}

// The find scope holds the document weakly, because the document owns the find that owns the
// scope; a strong reference would be a cycle that keeps both alive. Its range stays null, which
// stands for the selection.
std::shared_ptr<DocState> AppState::track(std::shared_ptr<DocState> d)
{
    d->selFind.scope_ = std::make_shared<FindScope>();
    d->selFind.scope_->doc = d;
    docs.append(d);
    active = d;
    return d;
}

// The open test comes first, since the two steps after it call into the office and need a living
// document.
void DocState::check()
{
    checkOpen();
    releaseLayout();
    flushReplaces();
}

void DocState::checkKeepingLayout()
{
    checkOpen();
    flushReplaces();
}

// Gives back one lock, the one layoutHeld stands for. With screen updating off as well the
// document carries two, and the other must remain. The flag falls before the call, so an unlock
// that fails is not tried again.
void DocState::releaseLayout()
{
    if (!layoutHeld)
        return;
    layoutHeld = false;
    guarded(QStringLiteral("ScreenRefresh"), [&] { model->unlockControllers(); });
}

void DocState::checkOpen() const
{
    if (closed)
        raise(automation::err::ObjectNotSet, QStringLiteral("The object has been deleted."), QStringLiteral("Document"));
    inst->checkAlive();
}

} // namespace detail

// ---- Application ----------------------------------------------------------------------------

std::shared_ptr<Application> Application::create(const InstanceOptions& options)
{
    std::shared_ptr<Application> app(new Application);
    app->a_ = std::make_shared<AppState>();
    app->a_->inst = Instance::start(options);
    // The hook holds the state weakly, so that registering it does not keep the application alive;
    // when the state is already gone it does nothing.
    dropAtShutdown(app->a_, [w = std::weak_ptr<detail::AppState>(app->a_)] {
        if (auto a = w.lock()) {
            a->docs.clear();
            a->active.reset();
        }
    });
    return app;
}

std::shared_ptr<Application> Application::from(const automation::ObjectPtr& o)
{
    if (!o)
        automation::raiseObjectNotSet(QStringLiteral("Application"));
    auto a = std::dynamic_pointer_cast<Application>(o);
    if (!a)
        raise(automation::err::TypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Application"));
    return a;
}

// The order matters: ownership is settled and the put-off replacements are made while the instance
// is still held, and the instance is let go last, after the documents and the pool that live in
// it.
Application::~Application()
{
    if (!a_)
        return;
    // A visible instance is the user's now; a hidden one goes with our last reference.
    if (a_->inst && a_->visible && !a_->quit)
        a_->inst->setUserOwned(true);
    for (auto& d : a_->docs)
        if (a_->visible && !d->closed)
            d->flushReplaces(); // the user's now, as they should read
    // Document handles may outlive the application. Those of a hidden one are marked closed, so
    // their next checked call raises instead of reaching for a document that went with it.
    for (auto& d : a_->docs)
        d->closed = d->closed || !a_->visible;
    a_->docs.clear();
    a_->pool.clear();
    a_->inst.reset();
}

// Member names are compared without case. Quit is handled here too, since call passes everything
// on to get.
automation::Variant Application::get(const QString& member, const automation::Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("visible"))
        return automation::Variant(Visible());
    if (m == QLatin1String("screenupdating"))
        return automation::Variant(ScreenUpdating());
    if (m == QLatin1String("backgroundprintingstatus"))
        return automation::Variant(static_cast<qint32>(BackgroundPrintingStatus()));
    if (m == QLatin1String("quit")) {
        Quit();
        return {};
    }
    return Object::get(member, args);
}

void Application::set(const QString& member, const automation::Variant& value, const automation::Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("visible"))
        return setVisible(value.toBool());
    if (m == QLatin1String("screenupdating"))
        return setScreenUpdating(value.toBool());
    Object::set(member, value, args);
}

automation::Variant Application::call(const QString& member, const automation::Args& args) { return get(member, args); }

bool Application::Visible() const { return a_->visible; }

// The check comes before the flag changes, so that put-off replacements are in the text by the
// time a window appears.
void Application::setVisible(bool v)
{
    a_->check();
    a_->visible = v;
    if (v) {
        // What the user may see is theirs: never handed out again, and no hidden copies stay.
        for (auto& d : a_->docs) {
            // Hiding the application again does not take this mark back: a document shown once
            // counts as shown.
            d->shown = true;
            if (!d->closed)
                d->releaseLayout();
            a_->keepOut(*d);
        }
        a_->dropPool();
    }
    // The flag, the marks and the pool are dealt with above, so they hold without a display too;
    // just the windows are left out.
    if (a_->inst->headless())
        return; // nothing to show without a display
    for (auto& d : a_->docs) {
        if (d->closed)
            continue;
        guarded(QStringLiteral("Visible"), [&] { d->ctrl->getFrame()->getContainerWindow()->setVisible(v); });
    }
}

bool Application::ScreenUpdating() const { return a_->screenUpdating; }

void Application::setScreenUpdating(bool v)
{
    a_->check();
    // Locks are counted, so a second false must not add another one to each document.
    if (v == a_->screenUpdating)
        return;
    a_->screenUpdating = v;
    for (auto& d : a_->docs) {
        if (d->closed)
            continue;
        // Our own layout lock goes first. The loop below would otherwise take it along while
        // layoutHeld stayed set, and the next releaseLayout would unlock once too often.
        d->releaseLayout();
        guarded(QStringLiteral("ScreenUpdating"), [&] {
            if (v) {
                // Unlocks until none is left, whoever set the locks, so the documents really draw
                // again.
                while (d->model->hasControllersLocked())
                    d->model->unlockControllers();
            } else {
                d->model->lockControllers();
            }
        });
    }
}

Documents Application::Documents()
{
    a_->check();
    word::Documents d;
    d.a_ = a_;
    return d;
}

Selection Application::Selection()
{
    a_->check();
    word::Selection s;
    s.d_ = a_->activeDoc();
    return s;
}

Document Application::ActiveDocument()
{
    a_->check();
    Document d;
    d.d_ = a_->activeDoc();
    return d;
}

Template& Application::NormalTemplate() { return a_->normalTemplate; }
Options& Application::Options() { return a_->options; }

long Application::BackgroundPrintingStatus() const
{
    // PrintOut waits until the job is handed over, so nothing is ever pending afterwards.
    a_->check();
    return 0;
}

// Makes no check, so it can be called when the office is already gone, and a second call does
// nothing. Replacements still put off are not made. References to documents and pool are dropped
// before the office is told to quit.
void Application::Quit()
{
    if (a_->quit)
        return;
    a_->quit = true;
    for (auto& d : a_->docs)
        d->closed = true;
    a_->docs.clear();
    a_->pool.clear();
    if (a_->inst)
        a_->inst->quit();
}

InstancePtr Application::instance() const { return a_->inst; }

// ---- Documents --------------------------------------------------------------------------------

Document Documents::Add(const QString& Template)
{
    // A hidden document from a template is first asked of the pool. What the pool does not give is
    // loaded and then offered to it, so a later Add of the same template may be spared the load.
    // Blank documents and visible ones pass the pool by.
    a_->check();
    LoadOptions o;
    o.asTemplate = true;
    o.hidden = !a_->visible;
    Document d;
    if (!Template.isEmpty() && o.hidden)
        d.d_ = a_->fromPool(Template);
    if (!d.d_) {
        Reference<css::lang::XComponent> c = Template.isEmpty() ? a_->inst->newDocument("private:factory/swriter", o.hidden)
                                                                : a_->inst->load(Template, o);
        // The path stays empty even for a template: FullName is then empty, and Close with saving
        // writes nothing until SaveAs has given a name.
        d.d_ = a_->adopt(c, QString());
        if (!Template.isEmpty() && o.hidden)
            a_->enrol(d.d_, Template);
    }
    d.d_->app = a_;
    d.d_->title = Template.isEmpty() ? QStringLiteral("Document") : QFileInfo(Template).fileName();
    return d;
}

Document Documents::Open(const QString& FileName, bool ConfirmConversions, bool ReadOnly)
{
    a_->check();
    LoadOptions o;
    o.readOnly = ReadOnly;
    o.hidden = !a_->visible;
    QString source = FileName;
    std::unique_ptr<QTemporaryFile> clean;
    if (QFileInfo(FileName).isFile() && looksLikeHtml(FileName)) {
        // HTML (whatever its name) is loaded from a copy without references the office would fetch.
        QFile raw(FileName);
        // The pointer is declared outside this block because the file is deleted with its object,
        // and the load below still has to read it.
        clean = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quillmar-XXXXXX.html"));
        if (!raw.open(QIODevice::ReadOnly) || !clean->open())
            raise(err::CannotOpen, QStringLiteral("The document cannot be opened: %1").arg(FileName), QStringLiteral("Documents"));
        clean->write(cleanHtml(raw.readAll(), localHtmlFolders()));
        // Closing writes out what is buffered and leaves the file in place for the office to open.
        clean->close();
        source = clean->fileName();
        o.filterName = QStringLiteral("HTML (StarWriter)");
    }
    Document d;
    // The state gets the caller's name, not that of the temporary copy, so FullName answers with
    // the file that was asked for.
    d.d_ = a_->adopt(a_->inst->load(source, o), FileName);
    d.d_->app = a_;
    d.d_->title = QFileInfo(FileName).fileName();
    return d;
}

// Makes no check and so does not raise after Quit; the list is empty then and the count is 0.
long Documents::Count() const
{
    long n = 0;
    for (auto& d : a_->docs)
        n += d->closed ? 0 : 1;
    return n;
}

// Counts from 1 over the open documents in the order they were added: with A, a closed B, and C,
// item 2 is C. Zero, negative numbers and those beyond the count raise.
Document Documents::Item(long i) const
{
    long n = 0;
    for (auto& d : a_->docs)
        if (!d->closed && ++n == i) {
            Document doc;
            doc.d_ = d;
            return doc;
        }
    raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Documents"));
}

// ---- Document ---------------------------------------------------------------------------------

Range Document::Content() const
{
    // The range is the story's text object itself, so it goes on covering the whole main text
    // after edits.
    needDocument(d_);
    Range r;
    r.r_ = std::make_shared<RangeRef>();
    r.r_->doc = d_;
    r.r_->range.set(d_->body, UNO_QUERY);
    r.r_->storyType = wdMainTextStory;
    return r;
}

StoryRanges Document::StoryRanges() const
{
    // Like the collections below, this hands out a handle that shares the document's state and
    // copies no contents; what it shows is read when it is used.
    needDocument(d_);
    word::StoryRanges s;
    s.d_ = d_;
    return s;
}

Tables Document::Tables() const
{
    needDocument(d_);
    word::Tables t;
    t.d_ = d_;
    return t;
}

Bookmarks Document::Bookmarks()
{
    needDocument(d_);
    word::Bookmarks b;
    b.d_ = d_;
    return b;
}

Hyperlinks Document::Hyperlinks() const
{
    needDocument(d_);
    word::Hyperlinks h;
    h.d_ = d_;
    return h;
}

Paragraphs Document::Paragraphs() const { return Content().Paragraphs(); }

// The selection of this document, whether or not it is the active one.
Selection Document::Selection() const
{
    needDocument(d_);
    word::Selection s;
    s.d_ = d_;
    return s;
}

void Document::UndoClear()
{
    needDocumentKeepingLayout(d_);
    // The mark starts at -1 and edits at 0, so the two cannot agree before a row clean-up has set
    // it.
    if (d_->undoClearedAt == d_->edits)
        return; // cleared by the last row clean-up, and nothing edited since
    if (d_->pooled) {
        // The item's undo context takes the document back at Close; while it is open the office
        // offers no undo, as after a clear.
        if (d_->edits <= kPoolEditLimit)
            return;
        // At 1000 edits the call has returned above with nothing cleared; at 1001 the document
        // leaves the pool first, since bringing it back rests on the undo that is cleared next.
        if (auto a = d_->app.lock())
            a->keepOut(*d_);
    }
    guarded(QStringLiteral("UndoClear"), [&] {
        Reference<css::document::XUndoManagerSupplier>(d_->model, UNO_QUERY_THROW)->getUndoManager()->clear();
    });
}

// The suffix alone picks the format: "report" becomes report.docx, while an unlisted suffix such
// as .txt keeps its name and gets Word 2007 contents.
void Document::SaveAs(const QString& FileName)
{
    needDocument(d_);
    QString path = FileName;
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) {
        path += QStringLiteral(".docx");
        suffix = QStringLiteral("docx");
    }
    QString filter = QStringLiteral("MS Word 2007 XML");
    if (suffix == QLatin1String("doc"))
        filter = QStringLiteral("MS Word 97");
    else if (suffix == QLatin1String("odt"))
        filter = QStringLiteral("writer8");
    else if (suffix == QLatin1String("pdf"))
        filter = QStringLiteral("writer_pdf_Export");
    else if (suffix == QLatin1String("rtf"))
        filter = QStringLiteral("Rich Text Format");
    // Set before the store, so that a document whose saving failed counts as saved too and is not
    // handed out again.
    d_->saved = true;
    Instance::Watch watch(*d_->inst, 120000);
    guarded(QStringLiteral("SaveAs %1").arg(FileName), [&] {
        // storeToURL writes a copy and leaves the office document's own location as it was, so the
        // name is kept here, and changes once the store is done.
        Reference<css::frame::XStorable>(d_->model, UNO_QUERY_THROW)
            ->storeToURL(toOU(fileUrl(path)), props({prop("FilterName", Any(toOU(filter))), prop("Overwrite", Any(true))}));
    });
    d_->path = path;
    d_->title = QFileInfo(path).fileName();
}

long Document::PrintOut()
{
    needDocument(d_);
    Instance::Watch watch(*d_->inst, 120000);
    return guarded(QStringLiteral("PrintOut"), [&] {
        // A pooled document remembers its printer in the pool's record, which outlives it: undoing
        // leaves the printer set, and the next document from that template must know so.
        return printOnDefaultPrinter(d_->model, {}, d_->title.isEmpty() ? QStringLiteral("Document") : d_->title,
                                     d_->pooled ? &d_->pooled->printer : &d_->printer);
    });
}

void Document::Close(bool SaveChanges)
{
    // Unlike the other members, closing nothing or closing twice is no error.
    if (!d_ || d_->closed)
        return;
    // Saved while still open: a document that cannot be saved stays open, as it is.
    if (!SaveChanges) {
        d_->pendingReplaces.clear(); // a document closed unsaved shows nothing of them
        d_->pendingRowFill.reset();
    }
    // Must come before the closed mark, because SaveAs checks the document. That check also makes
    // the put-off replacements, so they reach the file.
    if (SaveChanges && !d_->path.isEmpty())
        SaveAs(d_->path);
    d_->closed = true;
    const std::shared_ptr<AppState> a = d_->app.lock();
    Instance::Watch watch(*d_->inst, 30000);
    guarded(QStringLiteral("Close"), [&] {
        // With the office gone there is nothing to close, and the pooled documents went with it,
        // so their records are forgotten.
        if (!d_->inst->alive()) {
            if (a)
                a->pool.clear();
            return;
        }
        // When the pool takes the document back it stays loaded in the office; this handle is
        // closed all the same.
        if (a && a->giveBack(*d_))
            return;
        Reference<css::util::XCloseable>(d_->model, UNO_QUERY_THROW)->close(true);
    });
    if (a)
        a->docs.removeAll(d_);
}

// Changes just which document ActiveDocument and Selection of the application answer with; no
// window is raised.
void Document::Activate()
{
    needDocument(d_);
    if (auto a = d_->app.lock())
        a->active = d_;
}

QString Document::FullName() const
{
    needDocument(d_);
    return d_->path;
}

Reference<css::lang::XComponent> Document::component() const
{
    needDocument(d_);
    // Whoever takes the office document may change it behind our back.
    d_->touched();
    // Counted besides the edit because the holder may add whole stories, not just change text, and
    // what is cached about them must be asked for again.
    ++d_->structure;
    return d_->comp;
}

} // namespace qm::office::word
