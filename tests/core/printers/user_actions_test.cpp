// What the user may do while a run is going: close the PIM program's last window, sort the item
// list by a column header. The main window runs on the bundled sample store with the real mail
// printer and the bundled Memo template, in show mode, so the documents stay open to be read.

#include "RoadFixture.h"

#include "merge/PrintRun.h"
#include "platform/automation/Resume.h"
#include "platform/office/word/Word.h"
#include "printers/MailPrinter.h"

#include <QHeaderView>

#include <algorithm>

using namespace qm;

namespace {

class UserActionsTest : public test::RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        printers::RegisterMailPrinter();
        installTemplate(QStringLiteral("MMemo.dotx"));
        window = std::make_unique<app::Form1>();
        window->Form_Load();
        window->show();
        auto pim = outlook::Application::instance();
        ASSERT_TRUE(pim);
        auto inbox = pim->store().defaultFolder(outlook::defaultFolder::Inbox);
        const QList<outlook::ItemPtr> mails = test::itemsOfClass(inbox, 43, 3);
        ASSERT_EQ(mails.size(), 3);
        explorer = pim->activeExplorer();
        ASSERT_EQ(test::listSelection(*window, explorer, inbox, mails), 3);
        ASSERT_TRUE(test::chooseTemplate(*window, QStringLiteral("MMemo.dotx")));

        // The real mail printer, with the user's action before its first item.
        realPrinter = merge::itemPrinters().PrintMail;
        merge::itemPrinters().PrintMail = [this](int& mode, int& listIndex, int& docMode, QString path) {
            if (calls++ == 0 && duringRun)
                duringRun();
            realPrinter(mode, listIndex, docMode, path);
        };
    }
    void TearDown() override
    {
        for (const auto& o : merge::instancesLeftOpen())
            automation::resume([&] { office::word::Application::from(o)->Quit(); });
        merge::instancesLeftOpen().clear();
        window.reset();
        RoadTest::TearDown();
    }

    // The subject column of the list, in display order.
    QStringList subjects() const
    {
        QStringList s;
        for (int i = 0; i < window->List1->rowCount(); ++i)
            s << window->List1->row(i)->text(SubjectColumn).simplified();
        return s;
    }
    // The texts of the documents the run left open, in the order they were made.
    QStringList shownDocuments() const
    {
        QStringList texts;
        for (const auto& o : merge::instancesLeftOpen()) {
            auto a = office::word::Application::from(o);
            for (long d = 1; d <= a->Documents().Count(); ++d)
                texts << a->Documents().Item(d).Content().Text().simplified();
        }
        return texts;
    }
    void clickHeader(int column)
    {
        QHeaderView* h = window->List1->header();
        emit h->sectionClicked(column);
    }

    static constexpr int SubjectColumn = 7;
    std::unique_ptr<app::Form1> window;
    automation::ObjectPtr explorer;
    merge::ItemPrinterWithPath realPrinter;
    std::function<void()> duringRun;
    int calls = 0;
};

TEST_F(UserActionsTest, ClosingThePimProgramsLastWindowDuringARunLetsTheRunFinish)
{
    duringRun = [this] {
        outlook::drive::close(explorer);
        ASSERT_FALSE(window->tracker().attached());
    };
    window->ZEIGE_Click();

    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(app::state().run.Busy);
    // The run's office was kept to its end: every item has its document.
    const QStringList docs = shownDocuments();
    ASSERT_EQ(docs.size(), 3) << boxes.lastPrompt().toStdString();
    for (const QString& s : subjects())
        EXPECT_EQ(docs.filter(s).size(), 1) << s.toStdString();
    // Released after the run.
    EXPECT_TRUE(merge::printRun().WordApp.isNothing());
    EXPECT_TRUE(app::state().session.OutlookApp.isNothing());
}

TEST_F(UserActionsTest, SortingTheListDuringARunIsRefusedAndEveryItemIsDoneOnce)
{
    clickHeader(SubjectColumn); // ascending by subject
    const QStringList before = subjects();
    ASSERT_TRUE(std::is_sorted(before.begin(), before.end()));
    duringRun = [this] {
        win::resetBeepCount();
        clickHeader(SubjectColumn); // would turn the order round
        EXPECT_EQ(win::beepCount(), 1);
    };
    window->ZEIGE_Click();

    EXPECT_EQ(calls, 3);
    EXPECT_EQ(subjects(), before);
    const QStringList docs = shownDocuments();
    ASSERT_EQ(docs.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(docs[i].contains(before[i])) << i << ": " << docs[i].toStdString();
    for (int i = 0; i < window->List1->rowCount(); ++i)
        EXPECT_TRUE(window->List1->row(i)->isSelected()) << i;
    // Once the run is over the header sorts again.
    clickHeader(SubjectColumn);
    QStringList reversed = before;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(subjects(), reversed);
}

} // namespace
