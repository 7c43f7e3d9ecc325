#pragma once

// A first start on a copy of the bundled sample store: the real PIM, library, office and mail
// printer, and the template folder with the bundled Memo template in it.

#include "app/SharedState.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRunState.h"
#include "platform/mapi/Library.h"
#include "platform/office/Instance.h"
#include "platform/office/ProgIds.h"
#include "platform/outlook/Application.h"
#include "printers/MailPrinter.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace qm::test {

// False when the store or the template could not be copied.
inline bool prepareSampleStart(const TempHome& home, const QString& storeDir)
{
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral(QUILLMAR_DATA_DIR "/sample-store/."), storeDir}) != 0)
        return false;
    qputenv("QUILLMAR_STORE", storeDir.toLocal8Bit());
    qunsetenv("QUILLMAR_MAPI");
    app::resetState();
    merge::resetMergeState();
    outlook::registerProgIds();
    mapi::registerProgIds();
    office::registerProgIds();
    printers::RegisterMailPrinter();
    const QString templates = home.dataHome() + QStringLiteral("/Quillmar/");
    QDir().mkpath(templates);
    return QFile::copy(QStringLiteral(QUILLMAR_DATA_DIR "/templates/MMemo.dotx"), templates + QStringLiteral("MMemo.dotx"));
}

// Lets go of what the start set up, while the stand-ins' own bookkeeping still exists.
inline void endSampleStart()
{
    merge::itemPrinters().PrintMail = nullptr;
    office::clipboard() = office::ClipContent{};
    app::resetState();
    merge::resetMergeState();
    outlook::Application::shutdown();
    qunsetenv("QUILLMAR_STORE");
}

} // namespace qm::test
