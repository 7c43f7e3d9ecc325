#include "merge/RunPause.h"

#include "app/SharedState.h"
#include "platform/win/Events.h"

#include <QElapsedTimer>

#include <algorithm>

namespace qm::merge {

int AttachmentPauseMs(const QString& msecText)
{
    const QString ms = msecText.trimmed();
    bool numeric = false;
    const double value = (QStringLiteral("0") + ms).toDouble(&numeric);
    if (ms.isEmpty() || !numeric || !(value > 0))
        return 0;
    // Compared as a double: a big typed number would overflow a whole number.
    return value >= MaxAttachmentPauseMs ? MaxAttachmentPauseMs : int(value);
}

void PauseUnlessStopped(int ms)
{
    QElapsedTimer t;
    t.start();
    for (qint64 left = ms; left > 0 && !app::state().run.StopRequested; left = ms - t.elapsed())
        win::Sleep(int(std::min<qint64>(left, 100)));
    win::DoEvents();
}

} // namespace qm::merge
