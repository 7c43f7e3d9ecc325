#pragma once

// End-to-end runs from the PIM window: the program on a copy of the bundled sample store, bundled
// templates in the template folder as a first start puts them there, the user's selection printed
// on the PDF queue and read back by what the documents show.

#include "PrintedTexts.h"

#include "app/Form1.h"
#include "app/SharedState.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRunState.h"
#include "platform/mapi/Library.h"
#include "platform/office/Instance.h"
#include "platform/office/ProgIds.h"
#include "platform/outlook/Application.h"
#include "platform/outlook/Windows.h"
#include "platform/win/MessageBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace qm::test {

class RoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QProcess lpstat;
        lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-d")});
        lpstat.waitForFinished(5000);
        if (!QString::fromUtf8(lpstat.readAllStandardOutput()).contains(QStringLiteral("destination")) ||
            !QDir(printedFolder()).exists())
            GTEST_SKIP() << "no PDF print queue set up (scripts/cups-setup.sh)";
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral(QUILLMAR_DATA_DIR "/sample-store/."),
                                                           storeCopy.path()}),
                  0);
        qputenv("QUILLMAR_STORE", storeCopy.path().toLocal8Bit());
        qunsetenv("QUILLMAR_MAPI");
        app::resetState();
        merge::resetMergeState();
        outlook::registerProgIds();
        mapi::registerProgIds();
        office::registerProgIds();
        templates = home.dataHome() + QStringLiteral("/Quillmar/");
        QDir().mkpath(templates);
    }
    void TearDown() override
    {
        for (const QString& f : printed)
            if (!f.isEmpty())
                QFile::remove(printedFolder() + QLatin1Char('/') + f);
        merge::itemPrinters() = merge::ItemPrinters{};
        office::clipboard() = office::ClipContent{};
        app::resetState();
        merge::resetMergeState();
        outlook::Application::shutdown();
        qunsetenv("QUILLMAR_STORE");
    }

    // A bundled template into the template folder.
    void installTemplate(const QString& name)
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMAR_DATA_DIR "/templates/") + name, templates + name));
    }

    // Selects the items in the explorer, lists them, picks the template, lets prepare set the
    // window's options and prints; then waits for one new PDF per entry of expected that shows all
    // of its texts (the names, "" where none came, in expected's order; removed at the end).
    QStringList printThrough(app::Form1& window, const outlook::FolderPtr& folder, const QList<outlook::ItemPtr>& items,
                             const QString& templateName, const QList<QStringList>& expected,
                             const std::function<void()>& prepare = {})
    {
        auto pim = outlook::Application::instance();
        const automation::ObjectPtr explorer = pim->activeExplorer();
        outlook::drive::showFolder(explorer, folder);
        outlook::drive::activate(explorer);
        outlook::drive::selectItems(explorer, items);
        window.Command1_Click();
        EXPECT_EQ(app::state().items.count(), items.size());
        const auto found = window.List2->findItems(templateName, Qt::MatchFixedString);
        if (found.size() != 1) {
            ADD_FAILURE() << templateName.toStdString() << " is not offered";
            return {};
        }
        window.List2->setCurrentItem(found.first());
        if (prepare)
            prepare();
        const QSet<QString> before = printedPdfs();
        window.Ok_Click();
        EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
        const QStringList names = waitForPrintedTexts(expected, before);
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_FALSE(names[i].isEmpty()) << expected[i].join(QStringLiteral(" / ")).toStdString();
        printed << names;
        return names;
    }

    TempHome home;
    QTemporaryDir storeCopy;
    QString templates;
    win::MessageBoxScript boxes;
    QStringList printed;
};

} // namespace qm::test
