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
#include "support/WindowSteps.h"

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

    // Loads the window as a program start does; the sample store's default folder of that kind
    // (nothing, with a failure, without the PIM application).
    outlook::FolderPtr startOn(app::Form1& window, int defaultFolder)
    {
        window.Form_Load();
        auto pim = outlook::Application::instance();
        if (!pim) {
            ADD_FAILURE() << "no PIM application";
            return nullptr;
        }
        return pim->store().defaultFolder(defaultFolder);
    }

    // Selects the items in the explorer, lists them, picks the template, lets prepare set the
    // window's options and prints (printAndRead).
    QStringList printThrough(app::Form1& window, const outlook::FolderPtr& folder, const QList<outlook::ItemPtr>& items,
                             const QString& templateName, const QList<QStringList>& expected,
                             const std::function<void()>& prepare = {})
    {
        EXPECT_EQ(listSelection(window, outlook::Application::instance()->activeExplorer(), folder, items), items.size());
        if (!chooseTemplate(window, templateName))
            return {};
        if (prepare)
            prepare();
        return printAndRead([&] { window.Ok_Click(); }, expected);
    }

    // Presses print (no message may come); then waits for one new PDF per entry of expected that
    // shows all of its texts (the names, "" where none came, in expected's order; removed at the end).
    QStringList printAndRead(const std::function<void()>& press, const QList<QStringList>& expected)
    {
        const QSet<QString> before = printedPdfs();
        press();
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
