#include "platform/office/ProgIds.h"

#include "platform/automation/CreateObject.h"
#include "platform/office/word/Word.h"

namespace qm::office {

void registerProgIds()
{
    automation::RegisterProgId(QStringLiteral("Word.Application"), [](const automation::CreateRequest& req) -> automation::ObjectPtr {
        if (req.runningOnly) // an instance of ours is never shared with another caller
            automation::raise(automation::err::CannotCreateObject, QStringLiteral("ActiveX component can't create object"), req.progId);
        return word::Application::create();
    });
}

} // namespace qm::office
