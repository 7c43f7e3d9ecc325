/*
 * Makes automation objects through a shared table of factories keyed by lower-case ProgID, so
 * look-ups ignore case. CreateObject and GetObject take the same path and differ in the request's
 * last flag, while an override swaps one factory for as long as it lives.
 */
#include "platform/automation/CreateObject.h"

#include <QHash>
#include <QSysInfo>

namespace qm::automation {

namespace {
QHash<QString, ObjectFactory>& registry()
{
    static QHash<QString, ObjectFactory> r;
    return r;
}

// An unknown ProgID, an empty factory and a factory that returns null all raise the same error, so
// callers never receive a null object.
ObjectPtr make(const CreateRequest& req)
{
    auto it = registry().constFind(req.progId.toLower());
    if (it == registry().cend() || !*it)
        raise(err::CannotCreateObject, QStringLiteral("ActiveX component can't create object"), req.progId);
    ObjectPtr o = (*it)(req);
    if (!o)
        raise(err::CannotCreateObject, QStringLiteral("ActiveX component can't create object"), req.progId);
    return o;
}
} // namespace

void RegisterProgId(const QString& progId, ObjectFactory factory) { registry()[progId.toLower()] = std::move(factory); }

void UnregisterProgId(const QString& progId) { registry().remove(progId.toLower()); }

bool IsProgIdRegistered(const QString& progId) { return registry().contains(progId.toLower()); }

ObjectPtr CreateObject(const QString& progId, const QString& server)
{
    // Only this machine serves objects; another server name cannot be reached.
    if (!server.isEmpty() && server.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0 &&
        server.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
        raise(462, QStringLiteral("The remote server machine does not exist or is unavailable"), progId);
    return make(CreateRequest{progId, server, false});
}

ObjectPtr GetObject(const QString& progId) { return make(CreateRequest{progId, {}, true}); }

ProgIdOverride::ProgIdOverride(const QString& progId, ObjectFactory factory) : progId_(progId)
{
    // The old factory is copied before registering replaces it. An empty one counts as none, and
    // the destructor then removes the entry. Overrides of the same ProgID must end in reverse
    // order.
    auto it = registry().constFind(progId.toLower());
    if (it != registry().cend())
        previous_ = *it;
    RegisterProgId(progId, std::move(factory));
}

ProgIdOverride::~ProgIdOverride()
{
    if (previous_)
        RegisterProgId(progId_, previous_);
    else
        UnregisterProgId(progId_);
}

} // namespace qm::automation
