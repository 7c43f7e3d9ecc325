#pragma once

#include "platform/outlook/Store.h"

#include <QString>

#include <memory>

class QWidget;

namespace qm::outlook {

class Explorer;
class Inspector;
using ExplorerPtr = std::shared_ptr<Explorer>;
using InspectorPtr = std::shared_ptr<Inspector>;

// The opaque session handle NameSpace.MAPIOBJECT hands out; the MAPI layer reaches the store through it.
class SessionHandle : public automation::Object {
public:
    explicit SessionHandle(std::shared_ptr<Store> store) : store_(std::move(store)) {}
    QString typeName() const override { return QStringLiteral("Unknown"); }
    std::shared_ptr<Store> store() const { return store_; }

private:
    std::shared_ptr<Store> store_;
};

// Registers "Outlook.Application" and "Outlook.Application.9" to ".15". Creating one starts the
// stand-in (one explorer on the Inbox) unless it runs already; GetObject gives the running one.
void registerProgIds();

// The running application object (Application, NameSpace "MAPI", Explorers, Inspectors, windows).
class Application : public automation::Object {
public:
    // Starts the stand-in over the store at storePath (the configured one when empty), with an
    // explorer on the Inbox when showExplorer. Replaces a running instance.
    static std::shared_ptr<Application> start(const QString& storePath = {}, bool showExplorer = true);
    // The running instance or null.
    static std::shared_ptr<Application> instance();
    // Closes every window and forgets the running instance.
    static void shutdown();

    explicit Application(std::shared_ptr<Store> store);
    ~Application() override;

    QString typeName() const override { return QStringLiteral("Application"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    automation::Variant call(const QString& member, const automation::Args& args = {}) override;

    Store& store() const { return *store_; }
    std::shared_ptr<Store> storePtr() const { return store_; }

    // Window bookkeeping; the windows report to these.
    QList<ExplorerPtr> explorers() const { return explorers_; }
    QList<InspectorPtr> inspectors() const { return inspectors_; }
    ExplorerPtr activeExplorer() const;
    InspectorPtr activeInspector() const;
    automation::ObjectPtr activeWindow() const { return active_.lock(); }

    // Opens an explorer on folder (NewExplorer, then Activate).
    ExplorerPtr openExplorer(const FolderPtr& folder);
    // Opens an inspector on item (NewInspector, then Activate).
    InspectorPtr openInspector(const ItemPtr& item);
    // A window became the active one (raises its Activate once per change).
    void windowActivated(const automation::ObjectPtr& window);
    // A window closes: it leaves the collections, then raises Close.
    void windowClosed(const automation::ObjectPtr& window);

    automation::EventHub& explorersEvents() { return explorersHub_; }
    automation::EventHub& inspectorsEvents() { return inspectorsHub_; }

private:
    std::shared_ptr<Store> store_;
    automation::ObjectPtr session_, explorersObj_, inspectorsObj_;
    QList<ExplorerPtr> explorers_;
    QList<InspectorPtr> inspectors_;
    std::weak_ptr<automation::Object> active_;
    std::weak_ptr<Explorer> activeExplorer_;
    std::weak_ptr<Inspector> activeInspector_;
    automation::EventHub explorersHub_, inspectorsHub_;
};

// Driving the windows as a user would, for tests and tools. Every call raises the events the
// matching user action raises.
namespace drive {
// Activates an explorer or inspector window.
void activate(const automation::ObjectPtr& window);
// Selects the rows (0-based, in the item table's order) of an explorer; SelectionChange follows.
void selectRows(const automation::ObjectPtr& explorer, const QList<int>& rows);
// Selects the given items of the explorer's folder.
void selectItems(const automation::ObjectPtr& explorer, const QList<ItemPtr>& items);
// Shows another folder in an explorer (its selection is emptied).
void showFolder(const automation::ObjectPtr& explorer, const FolderPtr& folder);
// Opens an item as a double-click in the table would; returns the inspector.
automation::ObjectPtr openRow(const automation::ObjectPtr& explorer, int row);
// Closes a window as its close button would.
void close(const automation::ObjectPtr& window);
// The Qt window of an explorer or inspector.
QWidget* widget(const automation::ObjectPtr& window);
// The items the explorer's table shows, in row order.
QList<ItemPtr> rows(const automation::ObjectPtr& explorer);
} // namespace drive

} // namespace qm::outlook
