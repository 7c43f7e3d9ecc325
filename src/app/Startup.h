#pragma once

#include "platform/automation/Variant.h"

#include <QString>

namespace qm::app {

// The ProgIDs the attach ladder tries, in its order.
QString outlookProgId();
QString outlookVersionedProgId(int version);
// The application class itself, the last resort of the ladder.
QString outlookClassId();

// Obtains the PIM program's application object: the plain ProgID, then the versions 15 down to 9
// (each pass only after a failed attempt, with a 100 ms pause while events run), then the class
// itself. Nothing when every attempt fails; no message is shown.
automation::Variant AttachOutlook();

} // namespace qm::app
