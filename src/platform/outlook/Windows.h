/*
 * Exposes two windows to automation by member name, one showing a folder and one showing a single
 * item. Each object is separate from its Qt window, which createWindow() makes and which can be
 * destroyed first. Subscribers reach an object through advise(), and raise() sends events out
 * through its own hub.
 */
#pragma once

#include "platform/outlook/Application.h"

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qm::outlook {

// An explorer: a window on one folder, with its selection.
class Explorer : public automation::Object {
public:
    Explorer(std::weak_ptr<Application> app, FolderPtr folder);
    ~Explorer() override;
    QString typeName() const override { return QStringLiteral("Explorer"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    // Method calls and property reads share one lookup, so get() must also carry out methods, with
    // their arguments.
    automation::Variant call(const QString& member, const automation::Args& args = {}) override { return get(member, args); }
    automation::Connection advise(const QString& event, automation::EventHandler handler) override;

    QString caption() const;
    FolderPtr folder() const { return folder_; }
    void setFolder(const FolderPtr& f);
    QList<ItemPtr> rows() const { return rows_; }
    QList<ItemPtr> selected() const;
    void setSelectedRows(const QList<int>& rows, bool raise);
    void raise(const QString& event, const automation::Args& args = {}) { hub_.raise(event, args); }
    QWidget* widget() const;
    void createWindow();
    void selectionChangedByUser();

private:
    void fillTable();
    void watchFolder();

    // Held weakly, so the window object does not keep the application alive; lock it and test the
    // result before each use.
    std::weak_ptr<Application> app_;
    FolderPtr folder_;
    QList<ItemPtr> rows_;
    // Positions, not items: with 2 selected, an item inserted above it in rows_ makes 2 mean a
    // different item.
    QList<int> selectedRows_;
    automation::EventHub hub_;
    QPointer<QMainWindow> window_;
    // Unlike window_, these plain pointers are not reset to null when Qt deletes the widgets.
    QTableWidget* table_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    automation::Connection folderWatch_;
};

// An inspector: a window on one item.
class Inspector : public automation::Object {
public:
    Inspector(std::weak_ptr<Application> app, ItemPtr item);
    ~Inspector() override;
    QString typeName() const override { return QStringLiteral("Inspector"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    automation::Variant call(const QString& member, const automation::Args& args = {}) override { return get(member, args); }
    automation::Connection advise(const QString& event, automation::EventHandler handler) override;

    QString caption() const;
    ItemPtr item() const { return item_; }
    void raise(const QString& event, const automation::Args& args = {}) { hub_.raise(event, args); }
    // Null while no window exists, including after Qt has deleted it.
    QWidget* widget() const { return window_; }
    void createWindow();

private:
    std::weak_ptr<Application> app_;
    ItemPtr item_;
    automation::EventHub hub_;
    QPointer<QWidget> window_;
};

} // namespace qm::outlook
