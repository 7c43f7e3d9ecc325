// Loading a template costs more than everything a print run then does with the document, so a
// template's document is kept after Close and handed out again by the next Documents.Add of the
// same file. Each use runs inside one undo context of the office; Close undoes it and proves the
// result with the office's fingerprint of the document as loaded. Whatever cannot be proven
// brought back is closed for real, and the next Add loads the file afresh.

#include "platform/office/word/Detail.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QFileInfo>

#include <algorithm>

namespace qm::office::word::detail {

namespace {

constexpr int kPoolSize = 4;
constexpr auto kContext = "Quillmar item";

Reference<css::document::XUndoManager> undoManager(const Reference<css::lang::XComponent>& comp)
{
    return Reference<css::document::XUndoManagerSupplier>(comp, UNO_QUERY_THROW)->getUndoManager();
}

// The office's fingerprint of the document; with restore, after undoing the document's context
// and then letting go of its controller locks. Empty when the office cannot make one or the undo
// did not come out whole.
QString pristine(const InstancePtr& inst, const Reference<css::lang::XComponent>& comp, bool restore)
{
    Reference<css::task::XJob> job(inst->inOffice(), UNO_QUERY);
    if (!job.is())
        return {};
    Sequence<css::beans::NamedValue> args(4);
    auto* a = args.getArray();
    a[0] = {OU("Action"), Any(OU("Pristine"))};
    a[1] = {OU("Document"), Any(Reference<css::uno::XInterface>(comp, UNO_QUERY))};
    a[2] = {OU("Restore"), Any(restore)};
    a[3] = {OU("Unlock"), Any(restore)};
    rtl::OUString s;
    job->execute(args) >>= s;
    return toQ(s);
}

// Opens the document's undo context, puts its view cursor at the start and locks its controllers
// when asked, in one call: what a fresh load and adopt would leave.
void handOut(const InstancePtr& inst, const PooledTemplate& p, bool lock)
{
    Reference<css::task::XJob> job(inst->inOffice(), UNO_QUERY_THROW);
    Sequence<css::beans::NamedValue> args(4);
    auto* a = args.getArray();
    a[0] = {OU("Action"), Any(OU("HandOut"))};
    a[1] = {OU("Document"), Any(Reference<css::uno::XInterface>(p.model, UNO_QUERY))};
    a[2] = {OU("Context"), Any(OU(kContext))};
    a[3] = {OU("Lock"), Any(lock)};
    job->execute(args);
}

void closeQuietly(const Reference<css::lang::XComponent>& comp)
{
    try {
        Reference<css::util::XCloseable>(comp, UNO_QUERY_THROW)->close(true);
    } catch (const css::uno::Exception&) {
    }
}

} // namespace

std::shared_ptr<DocState> AppState::fromPool(const QString& path)
{
    const QFileInfo file(path);
    const QString abs = file.absoluteFilePath();
    for (int i = 0; i < pool.size(); ++i) {
        const std::shared_ptr<PooledTemplate> p = pool[i];
        if (p->inUse || p->path != abs)
            continue;
        pool.removeAt(i);
        if (!file.isFile() || file.lastModified() != p->modified || file.size() != p->size) {
            closeQuietly(p->comp); // changed on disk: what it holds now is loaded
            return nullptr;
        }
        try {
            handOut(inst, *p, !screenUpdating);
            auto d = std::make_shared<DocState>();
            d->inst = inst;
            static_cast<DocParts&>(*d) = *p;
            track(d);
            p->inUse = true;
            d->pooled = p;
            pool.append(p); // the most recently used last
            return d;
        } catch (const css::uno::Exception&) {
        } catch (const automation::AutomationError&) {
        }
        closeQuietly(p->comp);
        return nullptr;
    }
    return nullptr;
}

void AppState::enrol(const std::shared_ptr<DocState>& d, const QString& path)
{
    const QFileInfo file(path);
    const QString abs = file.absoluteFilePath();
    if (visible || !file.isFile() || unpooled.contains(abs))
        return;
    for (const auto& p : pool)
        if (p->path == abs)
            return; // a second document of the same template at the same time
    if (pool.size() >= kPoolSize) {
        // The template used longest ago makes room.
        const auto idle = std::find_if(pool.begin(), pool.end(), [](const auto& p) { return !p->inUse; });
        if (idle == pool.end())
            return;
        closeQuietly((*idle)->comp);
        pool.erase(idle);
    }
    auto p = std::make_shared<PooledTemplate>();
    p->path = abs;
    p->modified = file.lastModified();
    p->size = file.size();
    static_cast<DocParts&>(*p) = *d;
    try {
        p->pristine = pristine(inst, d->comp, false);
        if (p->pristine.isEmpty())
            return;
        Reference<css::document::XUndoManager> um = undoManager(d->comp);
        um->clear();
        um->enterUndoContext(OU(kContext));
    } catch (const css::uno::Exception&) {
        return;
    }
    p->inUse = true;
    d->pooled = p;
    pool.append(p);
}

void AppState::keepOut(DocState& d)
{
    const std::shared_ptr<PooledTemplate> p = std::move(d.pooled);
    if (!p)
        return;
    pool.removeAll(p);
    try {
        undoManager(p->comp)->leaveUndoContext();
    } catch (const css::uno::Exception&) {
    }
}

bool AppState::giveBack(DocState& d)
{
    const std::shared_ptr<PooledTemplate> p = d.pooled;
    if (!p)
        return false;
    if (d.shown || d.saved || d.undoUnsafe || visible || d.edits > kPoolEditLimit || !inst || !inst->alive()) {
        keepOut(d);
        return false;
    }
    d.pooled.reset();
    bool back = false;
    try {
        back = pristine(inst, p->comp, true) == p->pristine;
    } catch (const css::uno::Exception&) {
        back = false;
    }
    if (back) {
        p->inUse = false;
        return true;
    }
    // Something the undo does not take back: this template is loaded afresh from now on.
    pool.removeAll(p);
    unpooled.insert(p->path);
    return false;
}

void AppState::dropPool()
{
    const bool live = inst && inst->alive();
    for (const auto& p : pool)
        if (live && !p->inUse)
            closeQuietly(p->comp);
    pool.clear();
}

} // namespace qm::office::word::detail
