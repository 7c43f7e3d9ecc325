/*
 * Presents a mail store as an automation object model: one running Application, its session, and
 * lists of open Explorer and Inspector windows that scripts read through get and call and listen
 * to through advise. Application holds the strong references to its windows, while windows, lists
 * and session point back to it weakly, so no ownership cycle forms. Each window works with or
 * without a widget, because its folder, rows, selection or item live in the object and the widget
 * only mirrors them. User clicks, script calls and the drive functions meet in the same
 * Application and Explorer methods, which change the state and raise the events. A window has to
 * be in the application's list before it can become active or be reported as closed.
 */
#include "platform/outlook/Application.h"

#include "platform/automation/CreateObject.h"
#include "platform/automation/Locale.h"
#include "platform/outlook/Collections.h"
#include "platform/outlook/Windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <optional>

namespace qm::outlook {

using automation::Args;
using automation::ObjectPtr;
using automation::Variant;
namespace err = automation::err;

namespace {

// Holds the one running application. It is returned by reference so that start can store a new one
// and shutdown can reset it; the pointer is empty before the first start and after a shutdown.
std::shared_ptr<Application>& running()
{
    static std::shared_ptr<Application> app;
    return app;
}

// False when there is no application object, and also under a plain QCoreApplication, where
// creating a QWidget would abort the process. Windows then exist as objects only, and widget() has
// nothing to show.
bool haveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Delivers pending events now, so that a show or close has taken effect before the caller goes on.
// Handlers, even script ones, can run inside this call, so windows may have been opened or closed
// by the time it returns.
void flush()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Reads a member as display text for the table and the inspector form. An item that doesn't know
// the member gives an empty string instead of an error, so one odd item can't stop a whole folder
// from being listed.
QString safeText(Item& item, const QString& member)
{
    try {
        const Variant v = item.get(member);
        if (v.kind() == automation::VarKind::Date) {
            // The "no date" marker is a real date value and would otherwise be shown as if it
            // meant something, so it becomes an empty text. fillTable relies on that emptiness to
            // choose its fallback date.
            if (automation::isNoDate(v.toDate()))
                return {};
            // The time is always 24-hour with two digits each: five past two in the afternoon
            // gives the short date followed by " 14:05".
            return automation::formatShortDate(v.toDate().date()) + QLatin1Char(' ') +
                   v.toDate().time().toString(QStringLiteral("HH:mm"));
        }
        if (v.kind() == automation::VarKind::NotADate)
            return {};
        return v.toString();
    } catch (const automation::AutomationError&) {
        return {};
    }
}

QString kindWord(const Item& item)
{
    switch (item.kind()) {
    case Kind::Appointment: return QStringLiteral("Appointment");
    case Kind::Contact: return QStringLiteral("Contact");
    case Kind::DistList: return QStringLiteral("Distribution List");
    case Kind::Task: return QStringLiteral("Task");
    case Kind::Journal: return QStringLiteral("Journal Entry");
    case Kind::Note: return QStringLiteral("Note");
    case Kind::Mail: return QStringLiteral("Message");
    }
    // Reached only for a value outside the listed kinds. Leaving out a default label lets the
    // compiler warn when a new kind is added without a word here.
    return {};
}

// A list of windows: Explorers or Inspectors.
class WindowList : public automation::Object {
public:
    WindowList(std::weak_ptr<Application> app, bool explorers) : app_(std::move(app)), explorers_(explorers) {}
    QString typeName() const override { return explorers_ ? QStringLiteral("Explorers") : QStringLiteral("Inspectors"); }
    // Builds a fresh copy of the list on every call, so a caller can loop over it while windows
    // open or close. Once the application is gone the list is empty, which makes Count 0 rather
    // than an error.
    QList<Variant> enumerate() override
    {
        QList<Variant> out;
        auto app = app_.lock();
        if (!app)
            return out;
        if (explorers_)
            for (const auto& e : app->explorers())
                out.append(Variant(e));
        else
            for (const auto& i : app->inspectors())
                out.append(Variant(i));
        return out;
    }
    Variant get(const QString& member, const Args& args) override
    {
        // Member names are compared in lower case, so any literal added below must be lower case
        // too or it will never match.
        const QString m = member.toLower();
        if (m == QLatin1String("count"))
            return int(enumerate().size());
        if (m == QLatin1String("item")) {
            const auto l = enumerate();
            const int i = automation::arg(args, 0).toLong();
            // Indexes count from 1, as automation clients expect. With two windows open, Item(2)
            // returns l[1], while Item(0) and Item(3) raise an error.
            if (i < 1 || i > l.size())
                automation::raise(err::Automation, QStringLiteral("Array index out of bounds."));
            return l[i - 1];
        }
        // Only the Explorers list can add a window; on Inspectors the name falls through to the
        // base class like any unknown member.
        if (m == QLatin1String("add") && explorers_) {
            auto app = app_.lock();
            auto folder = std::dynamic_pointer_cast<Folder>(automation::arg(args, 0).toObject());
            if (!app || !folder)
                automation::raise(err::InvalidCall, QStringLiteral("A folder is needed."));
            return Variant(app->openExplorer(folder));
        }
        return Object::get(member, args);
    }
    // Methods and properties share one table in get, so a script may use either form, such as
    // Item(1) or Count with or without call syntax.
    Variant call(const QString& member, const Args& args) override { return get(member, args); }
    automation::Connection advise(const QString& event, automation::EventHandler handler) override
    {
        auto app = app_.lock();
        if (!app)
            automation::raiseObjectNotSet(event);
        const QString want = explorers_ ? QStringLiteral("NewExplorer") : QStringLiteral("NewInspector");
        // The name is matched in any case, but the subscription is made under the exact spelling
        // that openExplorer and openInspector raise. Other event names are left to the base class.
        if (event.compare(want, Qt::CaseInsensitive) != 0)
            return Object::advise(event, std::move(handler));
        return (explorers_ ? app->explorersEvents() : app->inspectorsEvents()).advise(want, std::move(handler));
    }

private:
    std::weak_ptr<Application> app_;
    bool explorers_;
};

// The session object handed out for the MAPI namespace. It shares ownership of the store, so
// folders and items can still be looked up through a session that a script keeps after shutdown;
// only its Application member then turns to Nothing.
class NameSpace : public automation::Object {
public:
    NameSpace(std::weak_ptr<Application> app, std::shared_ptr<Store> store)
        : app_(std::move(app)), store_(std::move(store)), handle_(std::make_shared<SessionHandle>(store_))
    {
    }
    QString typeName() const override { return QStringLiteral("NameSpace"); }
    Variant get(const QString& member, const Args& args) override
    {
        const QString m = member.toLower();
        if (m == QLatin1String("mapiobject"))
            return Variant(handle_);
        if (m == QLatin1String("type"))
            return QStringLiteral("MAPI");
        // A missing folder, item or ID raises an error in these lookups instead of returning
        // Nothing, so a script never receives an empty object to stumble over later.
        if (m == QLatin1String("getdefaultfolder")) {
            const int n = automation::arg(args, 0).toLong();
            auto f = store_->defaultFolder(n);
            if (!f)
                automation::raise(err::Automation, QStringLiteral("The store has no default folder %1.").arg(n));
            return Variant(f);
        }
        if (m == QLatin1String("getitemfromid")) {
            const QString id = automation::arg(args, 0).toString();
            auto item = store_->itemFromId(id);
            if (!item)
                automation::raise(err::Automation, QStringLiteral("The item %1 could not be found.").arg(id));
            return Variant(item);
        }
        if (m == QLatin1String("getfolderfromid")) {
            auto f = store_->folderByEntryId(automation::arg(args, 0).toString());
            if (!f)
                automation::raise(err::Automation, QStringLiteral("The folder could not be found."));
            return Variant(f);
        }
        if (m == QLatin1String("folders")) {
            QList<Variant> list;
            for (const auto& f : store_->topFolders())
                list.append(Variant(f));
            return Variant(std::static_pointer_cast<automation::Object>(
                std::make_shared<SimpleCollection>(QStringLiteral("Folders"), list)));
        }
        if (m == QLatin1String("application")) {
            if (auto a = app_.lock())
                return Variant(a);
            return Variant::nothing();
        }
        return Object::get(member, args);
    }
    Variant call(const QString& member, const Args& args) override { return get(member, args); }

private:
    std::weak_ptr<Application> app_;
    std::shared_ptr<Store> store_;
    // Must stay declared after store_: members are initialised in declaration order, and the
    // handle is built from store_ because the constructor's parameter has already been moved from.
    std::shared_ptr<SessionHandle> handle_;
};

} // namespace

// ---------------------------------------------------------------- Application

Application::Application(std::shared_ptr<Store> store) : store_(std::move(store)) {}

Application::~Application() = default;

std::shared_ptr<Application> Application::instance() { return running(); }

// Replaces any running application with a new one on the given store, or on the configured store
// when the path is empty. The order matters: the session and window lists need a finished shared
// pointer to refer back to, so they can't be made in the constructor.
std::shared_ptr<Application> Application::start(const QString& storePath, bool showExplorer)
{
    shutdown();
    auto store = std::make_shared<Store>(storePath.isEmpty() ? configuredStorePath() : storePath);
    auto app = std::make_shared<Application>(store);
    app->session_ = std::make_shared<NameSpace>(app, store);
    app->explorersObj_ = std::make_shared<WindowList>(app, true);
    app->inspectorsObj_ = std::make_shared<WindowList>(app, false);
    // Published before the first explorer opens, so that code run by its events already finds this
    // application through instance().
    running() = app;
    if (showExplorer) {
        FolderPtr inbox = store->defaultFolder(defaultFolder::Inbox);
        // A store without an inbox opens on its first top folder; a store with no folders at all
        // starts without an explorer, and activeExplorer then returns null.
        if (!inbox && !store->topFolders().isEmpty())
            inbox = store->topFolders().first();
        if (inbox)
            app->openExplorer(inbox);
    }
    return app;
}

// Ends the running application, and does nothing if there is none. Widgets are deleted directly
// rather than closed, so closeEvent doesn't run, no Close event is raised, and windowClosed
// doesn't alter the lists while they are being walked.
void Application::shutdown()
{
    // This copy keeps the application alive until the end of the function, past the reset of the
    // shared slot.
    auto app = running();
    if (!app)
        return;
    for (const auto& i : app->inspectors_)
        if (auto* w = i->widget())
            delete w;
    for (const auto& e : app->explorers_)
        if (auto* w = e->widget())
            delete w;
    app->inspectors_.clear();
    app->explorers_.clear();
    running().reset();
}

ExplorerPtr Application::activeExplorer() const
{
    // A script may still hold a closed explorer, so a successful lock doesn't prove the window is
    // open; the list has to confirm it. Otherwise the explorer opened last is used: with A and B
    // open and A active, closing A makes this return B.
    if (auto e = activeExplorer_.lock(); e && explorers_.contains(e))
        return e;
    return explorers_.isEmpty() ? nullptr : explorers_.last();
}

InspectorPtr Application::activeInspector() const
{
    if (auto i = activeInspector_.lock(); i && inspectors_.contains(i))
        return i;
    return inspectors_.isEmpty() ? nullptr : inspectors_.last();
}

Variant Application::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("explorers"))
        return Variant(explorersObj_);
    if (m == QLatin1String("inspectors"))
        return Variant(inspectorsObj_);
    if (m == QLatin1String("activeexplorer")) {
        auto e = activeExplorer();
        return e ? Variant(e) : Variant::nothing();
    }
    if (m == QLatin1String("activeinspector")) {
        auto i = activeInspector();
        return i ? Variant(i) : Variant::nothing();
    }
    if (m == QLatin1String("activewindow")) {
        // active_ may refer to a window of either type, so both lists are checked. If it is no
        // longer open, an inspector is preferred over an explorer, and Nothing is returned only
        // when no window is open.
        auto w = active_.lock();
        bool open = false;
        for (const auto& e : explorers_)
            open |= e == w;
        for (const auto& i : inspectors_)
            open |= i == w;
        if (w && open)
            return Variant(w);
        if (auto i = activeInspector())
            return Variant(i);
        if (auto e = activeExplorer())
            return Variant(e);
        return Variant::nothing();
    }
    if (m == QLatin1String("session"))
        return Variant(session_);
    if (m == QLatin1String("getnamespace")) {
        // The comparison ignores case. A call without the name, or with another one, is refused
        // rather than answered with the MAPI session.
        if (automation::arg(args, 0).toString().compare(QLatin1String("MAPI"), Qt::CaseInsensitive) != 0)
            automation::raise(err::InvalidCall, QStringLiteral("Only the MAPI namespace is offered."));
        return Variant(session_);
    }
    if (m == QLatin1String("version"))
        return configuredVersion();
    return Object::get(member, args);
}

Variant Application::call(const QString& member, const Args& args) { return get(member, args); }

// Opens an explorer on a folder, which must not be null. The explorer joins the list first, since
// windowActivated ignores windows it can't find there, and its widget is built before NewExplorer
// is raised but shown after it, so handlers can prepare the window before the user sees it.
ExplorerPtr Application::openExplorer(const FolderPtr& folder)
{
    auto e = std::make_shared<Explorer>(std::static_pointer_cast<Application>(shared_from_this()), folder);
    explorers_.append(e);
    if (haveWidgets())
        e->createWindow();
    explorersHub_.raise(QStringLiteral("NewExplorer"), {Variant(e)});
    if (auto* w = e->widget()) {
        w->show();
        flush();
    }
    // Needed where no widget exists to report its activation. If flush has already delivered that
    // report, this call returns early and Activate isn't raised twice; if a handler closed the
    // window meanwhile, it is no longer listed and is ignored.
    windowActivated(e);
    return e;
}

// Follows the same order as openExplorer: listed, built, announced, shown, then activated. Each
// call makes a new inspector, even for an item that is already open in another one.
InspectorPtr Application::openInspector(const ItemPtr& item)
{
    auto i = std::make_shared<Inspector>(std::static_pointer_cast<Application>(shared_from_this()), item);
    inspectors_.append(i);
    if (haveWidgets())
        i->createWindow();
    inspectorsHub_.raise(QStringLiteral("NewInspector"), {Variant(i)});
    if (auto* w = i->widget()) {
        w->show();
        flush();
    }
    windowActivated(i);
    return i;
}

// Records the window as active and raises its Activate event. Both widget events and
// drive::activate lead here, often for the same activation, so a window that is already active
// returns at once. Null and closed windows are ignored too.
void Application::windowActivated(const ObjectPtr& window)
{
    if (!window || active_.lock() == window)
        return;
    bool open = false;
    for (const auto& e : explorers_)
        if (e == window) {
            open = true;
            // Kept apart from active_, so that the last used explorer is remembered while an
            // inspector has the focus, and the other way round.
            activeExplorer_ = e;
        }
    for (const auto& i : inspectors_)
        if (i == window) {
            open = true;
            activeInspector_ = i;
        }
    if (!open)
        return;
    // Set before the event is raised: a handler that activates the same window again then hits the
    // early return instead of recursing.
    active_ = window;
    if (auto e = std::dynamic_pointer_cast<Explorer>(window))
        e->raise(QStringLiteral("Activate"));
    else if (auto i = std::dynamic_pointer_cast<Inspector>(window))
        i->raise(QStringLiteral("Activate"));
}

// Takes a window off its list and raises Close. Only a successful removal raises the event, so a
// second report for the same window does nothing, and handlers already see the list without it.
void Application::windowClosed(const ObjectPtr& window)
{
    // Removing the window from the list may drop the list's last reference, and the argument is
    // itself only a reference; this copy keeps the object alive while its Close handlers run.
    auto keep = window;
    bool found = false;
    if (auto e = std::dynamic_pointer_cast<Explorer>(window)) {
        found = explorers_.removeOne(e);
        if (found)
            e->raise(QStringLiteral("Close"));
    } else if (auto i = std::dynamic_pointer_cast<Inspector>(window)) {
        found = inspectors_.removeOne(i);
        if (found)
            i->raise(QStringLiteral("Close"));
    }
    if (found && active_.lock() == window)
        active_.reset();
}

// ---------------------------------------------------------------- windows

namespace {

// A PIM window's top-level widget: tells the application when it is activated or closed.
template <class Base, class Owner>
class TrackedWindow : public Base {
public:
    // Weak, so the widget doesn't keep its explorer or inspector alive. If the owner is already
    // gone, the lock yields null, which windowActivated and windowClosed both ignore.
    std::weak_ptr<Owner> owner;
    std::weak_ptr<Application> app;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate)
            if (auto a = app.lock())
                a->windowActivated(owner.lock());
        return Base::event(e);
    }
    // Every close of the widget passes here, whether from the user or from drive::close, so this
    // is where the application learns of it. The close is always accepted; handlers have no way to
    // cancel it.
    void closeEvent(QCloseEvent* e) override
    {
        if (auto a = app.lock())
            a->windowClosed(owner.lock());
        e->accept();
    }
};
using ExplorerWindow = TrackedWindow<QMainWindow, Explorer>;
using InspectorWindow = TrackedWindow<QWidget, Inspector>;

// The members an explorer and an inspector answer alike; nothing for the others.
std::optional<Variant> windowMember(const QString& m, const ObjectPtr& self, QWidget* window)
{
    // The name must arrive in lower case, as both get methods pass it. An empty Variant means the
    // member was handled and has no result, while nullopt tells the caller to try its base class.
    if (m == QLatin1String("activate")) {
        drive::activate(self);
        return Variant();
    }
    if (m == QLatin1String("close")) {
        drive::close(self);
        return Variant();
    }
    if (m == QLatin1String("display")) {
        if (window)
            window->show();
        return Variant();
    }
    return std::nullopt;
}

} // namespace

// The folder must not be null, because its items are read at once. Reading them here rather than
// in createWindow lets selection and openRow work without a widget.
Explorer::Explorer(std::weak_ptr<Application> app, FolderPtr folder) : app_(std::move(app)), folder_(std::move(folder))
{
    rows_ = folder_->items();
}

Explorer::~Explorer()
{
    // The destructor can run inside this window's own closeEvent, when windowClosed has dropped
    // the last reference. Deleting the widget there would pull it out from under its running
    // handler, so deletion waits for the event loop.
    if (window_)
        window_->deleteLater();
}

QString Explorer::caption() const { return folder_->name() + QStringLiteral(" - PIM"); }

QWidget* Explorer::widget() const { return window_; }

// Builds the folder tree and item table and connects them to this object. It uses
// shared_from_this, so the explorer must already be owned by a shared pointer; calling it from the
// constructor would fail.
void Explorer::createWindow()
{
    auto* w = new ExplorerWindow;
    w->owner = std::static_pointer_cast<Explorer>(shared_from_this());
    w->app = app_;
    w->setAttribute(Qt::WA_DeleteOnClose);
    auto* split = new QSplitter(w);
    tree_ = new QTreeWidget(split);
    tree_->setHeaderHidden(true);
    table_ = new QTableWidget(split);
    table_->setColumnCount(3);
    table_->setHorizontalHeaderLabels({QStringLiteral("Subject"), QStringLiteral("From"), QStringLiteral("Date")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    w->setCentralWidget(split);
    if (auto app = app_.lock()) {
        // The lambda calls itself for subfolders, which is why it is a named std::function
        // captured by reference. A null parent puts the node at the top level of the tree.
        std::function<void(QTreeWidgetItem*, const QList<FolderPtr>&)> add = [&](QTreeWidgetItem* parent,
                                                                                 const QList<FolderPtr>& list) {
            for (const auto& f : list) {
                auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
                node->setText(0, f->name());
                // The node stores the folder's path, not the folder itself; a click looks the path
                // up in the store again, and a folder that no longer exists is simply not opened.
                node->setData(0, Qt::UserRole, f->relPath());
                add(node, f->subfolders());
            }
        };
        add(nullptr, app->store().topFolders());
        tree_->expandAll();
    }
    // The slots capture a weak pointer because a shared one would keep the explorer alive for as
    // long as its widget. Using w as the context object also ends the connections when the widget
    // is destroyed.
    std::weak_ptr<Explorer> weak = std::static_pointer_cast<Explorer>(shared_from_this());
    QObject::connect(tree_, &QTreeWidget::itemClicked, w, [weak](QTreeWidgetItem* node, int) {
        auto self = weak.lock();
        auto app = self ? self->app_.lock() : nullptr;
        if (!app)
            return;
        if (auto f = app->store().folderByPath(node->data(0, Qt::UserRole).toString()))
            self->setFolder(f);
    });
    QObject::connect(table_, &QTableWidget::itemSelectionChanged, w, [weak] {
        if (auto self = weak.lock())
            self->selectionChangedByUser();
    });
    QObject::connect(table_, &QTableWidget::cellDoubleClicked, w, [weak](int row, int) {
        auto self = weak.lock();
        auto app = self ? self->app_.lock() : nullptr;
        if (app && row >= 0 && row < self->rows_.size())
            app->openInspector(self->rows_[row]);
    });
    // Has to be set before fillTable, which returns early without a window and would leave the
    // table empty.
    window_ = w;
    fillTable();
    w->resize(900, 600);
    watchFolder();
}

void Explorer::watchFolder()
{
    // New mail shows up in the table as it arrives.
    std::weak_ptr<Explorer> weak = std::static_pointer_cast<Explorer>(shared_from_this());
    // Assigning the connection replaces the one held for the previous folder. The watch is set up
    // only for explorers with a widget; without one, rows_ stays as read by the constructor or by
    // setFolder.
    folderWatch_ = folder_->adviseItemAdd([weak](const Args&) {
        auto self = weak.lock();
        if (!self)
            return;
        // The selection is saved as items because row numbers shift when the list is read again.
        // If row 0 is selected and a new mail arrives above it, the same item is found at row 1
        // and that row is selected.
        const QList<ItemPtr> selected = self->selected();
        self->rows_ = self->folder_->items();
        self->fillTable();
        QList<int> rows;
        for (const auto& i : selected)
            if (const int r = self->rows_.indexOf(i); r >= 0)
                rows.append(r);
        // No SelectionChange is raised, since for listeners the same items are still selected
        // under new row numbers.
        self->setSelectedRows(rows, false);
    });
}

void Explorer::fillTable()
{
    if (window_)
        window_->setWindowTitle(caption());
    if (!window_ || !table_)
        return;
    // Clearing and resizing the table can change its selection. Without the block,
    // itemSelectionChanged would reach selectionChangedByUser, overwrite selectedRows_ and raise
    // an event the user didn't cause.
    const QSignalBlocker block(table_);
    table_->clearContents();
    table_->setRowCount(rows_.size());
    for (int r = 0; r < rows_.size(); ++r) {
        Item& item = *rows_[r];
        QString from, date;
        switch (item.kind()) {
        case Kind::Mail:
            from = safeText(item, QStringLiteral("SenderName"));
            date = safeText(item, QStringLiteral("ReceivedTime"));
            // A mail without a received time, for which safeText gives an empty text, is listed
            // under its creation time.
            if (date.isEmpty())
                date = safeText(item, QStringLiteral("CreationTime"));
            break;
        case Kind::Appointment:
            from = safeText(item, QStringLiteral("Organizer"));
            date = safeText(item, QStringLiteral("Start"));
            break;
        case Kind::Task: date = safeText(item, QStringLiteral("DueDate")); break;
        case Kind::Journal: date = safeText(item, QStringLiteral("Start")); break;
        default: date = safeText(item, QStringLiteral("CreationTime")); break;
        }
        table_->setItem(r, 0, new QTableWidgetItem(safeText(item, QStringLiteral("Subject"))));
        table_->setItem(r, 1, new QTableWidgetItem(from));
        table_->setItem(r, 2, new QTableWidgetItem(date));
    }
}

void Explorer::setFolder(const FolderPtr& f)
{
    // Must be read before the selection is cleared below. SelectionChange is raised only if
    // something was selected, as moving from one empty selection to another changes nothing for
    // listeners.
    const bool hadSelection = !selectedRows_.isEmpty();
    folder_ = f;
    rows_ = f->items();
    selectedRows_.clear();
    fillTable();
    if (window_)
        watchFolder();
    hub_.raise(QStringLiteral("BeforeFolderSwitch"), {Variant(f)});
    hub_.raise(QStringLiteral("FolderSwitch"));
    if (hadSelection)
        hub_.raise(QStringLiteral("SelectionChange"));
}

// Turns row numbers into items, in ascending row order. Numbers outside the current rows are
// skipped rather than trusted to index the list.
QList<ItemPtr> Explorer::selected() const
{
    QList<ItemPtr> out;
    for (int r : selectedRows_)
        if (r >= 0 && r < rows_.size())
            out.append(rows_[r]);
    return out;
}

// Replaces the selection, dropping duplicates and rows out of range and sorting the rest: with
// five rows, {3, 1, 3, 9} becomes {1, 3}. With raiseEvent set, the event is raised even if the
// selection ends up the same.
void Explorer::setSelectedRows(const QList<int>& rows, bool raiseEvent)
{
    selectedRows_.clear();
    for (int r : rows)
        if (r >= 0 && r < rows_.size() && !selectedRows_.contains(r))
            selectedRows_.append(r);
    std::sort(selectedRows_.begin(), selectedRows_.end());
    if (window_ && table_) {
        // The selection is pushed to the table with its signals blocked, otherwise each step would
        // come back through selectionChangedByUser and raise further SelectionChange events.
        const QSignalBlocker block(table_);
        table_->clearSelection();
        for (int r : selectedRows_)
            table_->selectionModel()->select(table_->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (raiseEvent)
        hub_.raise(QStringLiteral("SelectionChange"));
}

// The opposite direction to setSelectedRows: copies the table's selection into selectedRows_,
// which is what scripts read.
void Explorer::selectionChangedByUser()
{
    if (!window_ || !table_)
        return;
    selectedRows_.clear();
    for (const auto& idx : table_->selectionModel()->selectedRows())
        selectedRows_.append(idx.row());
    // The selection model doesn't promise row order, for instance after Ctrl-clicks from bottom to
    // top, so the rows are sorted to match what setSelectedRows produces.
    std::sort(selectedRows_.begin(), selectedRows_.end());
    hub_.raise(QStringLiteral("SelectionChange"));
}

Variant Explorer::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("caption"))
        return caption();
    if (m == QLatin1String("currentfolder"))
        return Variant(folder_);
    if (m == QLatin1String("selection")) {
        // The collection is filled at the time of the call; later selection changes don't alter
        // one a script already holds.
        QList<Variant> list;
        for (const auto& i : selected())
            list.append(Variant(i));
        return Variant(std::static_pointer_cast<automation::Object>(
            std::make_shared<SimpleCollection>(QStringLiteral("Selection"), list)));
    }
    if (auto v = windowMember(m, shared_from_this(), window_))
        return *v;
    return Object::get(member, args);
}

automation::Connection Explorer::advise(const QString& event, automation::EventHandler handler)
{
    return hub_.advise(event, std::move(handler));
}

Inspector::Inspector(std::weak_ptr<Application> app, ItemPtr item) : app_(std::move(app)), item_(std::move(item)) {}

Inspector::~Inspector()
{
    if (window_)
        window_->deleteLater();
}

// An appointment with the subject "Lunch" gives "Lunch - Appointment", and one without a subject
// "Untitled - Appointment". With no item at all the kind is left out too.
QString Inspector::caption() const
{
    if (!item_)
        return QStringLiteral("Untitled");
    QString subject = safeText(*item_, QStringLiteral("Subject"));
    if (subject.isEmpty())
        subject = QStringLiteral("Untitled");
    return subject + QStringLiteral(" - ") + kindWord(*item_);
}

// Builds a read-only form from the item's members. The texts are read once here, so later changes
// to the item don't show in an open inspector. Like the explorer's version, it needs a shared
// pointer to exist already.
void Inspector::createWindow()
{
    auto* w = new InspectorWindow;
    w->owner = std::static_pointer_cast<Inspector>(shared_from_this());
    w->app = app_;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(caption());
    auto* form = new QFormLayout(w);
    if (item_) {
        // Each name serves both as the member to read and as the row's label, so an entry must be
        // a member name; one the item doesn't know shows as an empty row.
        QStringList fields{QStringLiteral("Subject")};
        switch (item_->kind()) {
        case Kind::Mail: fields << QStringLiteral("SenderName") << QStringLiteral("To") << QStringLiteral("ReceivedTime"); break;
        case Kind::Appointment: fields << QStringLiteral("Location") << QStringLiteral("Start") << QStringLiteral("End") << QStringLiteral("Organizer") << QStringLiteral("RequiredAttendees"); break;
        case Kind::Task: fields << QStringLiteral("StartDate") << QStringLiteral("DueDate") << QStringLiteral("PercentComplete"); break;
        case Kind::Journal: fields << QStringLiteral("Type") << QStringLiteral("Start") << QStringLiteral("Duration"); break;
        case Kind::Contact: fields << QStringLiteral("Email1Address") << QStringLiteral("BusinessTelephoneNumber") << QStringLiteral("MailingAddress"); break;
        case Kind::DistList: fields << QStringLiteral("MemberCount"); break;
        case Kind::Note: break;
        }
        fields << QStringLiteral("Categories");
        for (const QString& f : fields)
            form->addRow(f + QLatin1Char(':'), new QLabel(safeText(*item_, f)));
        auto* body = new QTextEdit;
        body->setReadOnly(true);
        body->setPlainText(safeText(*item_, QStringLiteral("Body")));
        form->addRow(body);
    }
    window_ = w;
    w->resize(600, 500);
}

Variant Inspector::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("currentitem")) {
        // Raises an error rather than returning Nothing, unlike Application's activeInspector
        // member when no inspector is open.
        if (!item_)
            automation::raise(err::Automation, QStringLiteral("The inspector shows no item."));
        return Variant(item_);
    }
    if (m == QLatin1String("caption"))
        return caption();
    if (auto v = windowMember(m, shared_from_this(), window_))
        return *v;
    return Object::get(member, args);
}

automation::Connection Inspector::advise(const QString& event, automation::EventHandler handler)
{
    return hub_.advise(event, std::move(handler));
}

// ---------------------------------------------------------------- ProgIDs and driving

void registerProgIds()
{
    // A request is answered with the running application if there is one, so all clients share it.
    // With runningOnly set, null is returned instead of starting one; otherwise the request itself
    // starts the application.
    auto factory = [](const automation::CreateRequest& r) -> ObjectPtr {
        if (auto a = Application::instance())
            return a;
        if (r.runningOnly)
            return nullptr;
        return Application::start();
    };
    automation::RegisterProgId(QStringLiteral("Outlook.Application"), factory);
    // Registers the versioned names "Outlook.Application.9" to "Outlook.Application.15" with the
    // same factory, so the requested version makes no difference to the object returned.
    for (int v = 9; v <= 15; ++v)
        automation::RegisterProgId(QStringLiteral("Outlook.Application.%1").arg(v), factory);
}

namespace drive {

void activate(const ObjectPtr& window)
{
    if (auto* w = widget(window)) {
        w->show();
        w->activateWindow();
        flush();
    }
    // Also called when a widget exists, because the window system may delay or refuse the
    // activation; the object model then still treats the window as active. A repeated report is
    // ignored by windowActivated.
    if (auto app = Application::instance())
        app->windowActivated(window);
}

void selectRows(const ObjectPtr& explorer, const QList<int>& rows)
{
    if (auto e = std::dynamic_pointer_cast<Explorer>(explorer))
        e->setSelectedRows(rows, true);
}

// Selects by item instead of row number. Items not in the explorer's rows are skipped, so if none
// match, the selection is cleared and SelectionChange is still raised.
void selectItems(const ObjectPtr& explorer, const QList<ItemPtr>& items)
{
    auto e = std::dynamic_pointer_cast<Explorer>(explorer);
    if (!e)
        return;
    QList<int> rows;
    const auto all = e->rows();
    for (const auto& i : items)
        if (const int r = all.indexOf(i); r >= 0)
            rows.append(r);
    e->setSelectedRows(rows, true);
}

void showFolder(const ObjectPtr& explorer, const FolderPtr& folder)
{
    if (auto e = std::dynamic_pointer_cast<Explorer>(explorer))
        e->setFolder(folder);
}

// Does what a double click on the row does, but also works without a widget. Rows count from 0,
// and a row out of range gives null.
ObjectPtr openRow(const ObjectPtr& explorer, int row)
{
    auto e = std::dynamic_pointer_cast<Explorer>(explorer);
    auto app = Application::instance();
    if (!e || !app || row < 0 || row >= e->rows().size())
        return nullptr;
    return app->openInspector(e->rows()[row]);
}

void close(const ObjectPtr& window)
{
    if (auto* w = widget(window)) {
        w->close();
        flush();
        // The widget's closeEvent has already reported the close to the application. Only a window
        // without a widget needs the direct call below.
        return;
    }
    if (auto app = Application::instance())
        app->windowClosed(window);
}

// Returns null for a null pointer, for any other kind of object, and for a window without a
// widget; callers treat all three alike.
QWidget* widget(const ObjectPtr& window)
{
    if (auto e = std::dynamic_pointer_cast<Explorer>(window))
        return e->widget();
    if (auto i = std::dynamic_pointer_cast<Inspector>(window))
        return i->widget();
    return nullptr;
}

QList<ItemPtr> rows(const ObjectPtr& explorer)
{
    auto e = std::dynamic_pointer_cast<Explorer>(explorer);
    return e ? e->rows() : QList<ItemPtr>();
}

} // namespace drive

} // namespace qm::outlook
