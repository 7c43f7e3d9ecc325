#pragma once

#include "platform/automation/Object.h"

#include <QString>

#include <functional>

namespace qm::automation {

struct CreateRequest {
    QString progId;
    QString server;       // "" = the default, a name = that machine (only the local one is served)
    bool runningOnly = false; // GetObject: the running instance, never a new one
};

using ObjectFactory = std::function<ObjectPtr(const CreateRequest&)>;

// ProgIDs are matched case-insensitively. A factory may raise an automation error or return
// null, which reads as "can't create object" (429).
void RegisterProgId(const QString& progId, ObjectFactory factory);
void UnregisterProgId(const QString& progId);
bool IsProgIdRegistered(const QString& progId);

ObjectPtr CreateObject(const QString& progId, const QString& server = {});
// The running instance registered under progId (GetObject(, progId)); raises 429 when none runs.
ObjectPtr GetObject(const QString& progId);

// Restores the registry to what it held when constructed; for tests that replace factories.
class ProgIdOverride {
public:
    ProgIdOverride(const QString& progId, ObjectFactory factory);
    ~ProgIdOverride();
    ProgIdOverride(const ProgIdOverride&) = delete;
    ProgIdOverride& operator=(const ProgIdOverride&) = delete;

private:
    QString progId_;
    ObjectFactory previous_;
};

} // namespace qm::automation
