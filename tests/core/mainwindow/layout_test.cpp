// The main window as a new user first sees it, laid out on the offscreen platform: with a mail
// folder listed the lists get the room and the side buttons keep their natural width.

#include "OutlookFixture.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

namespace qm::test {
namespace {

class LayoutTest : public OutlookTest {
protected:
    void SetUp() override
    {
        OutlookTest::SetUp();
        mail("Inbox", "m1", "From: Ana <ana@example.org>\nTo: me@example.org\nSubject: Hello\n"
                            "Date: Mon, 02 Mar 2026 08:00:00 +0000\n\nHi\n");
        for (const char* name : {"MTable.dotx", "MMemo.dotx", "MReport.dotx", "MLabel-Avery-3x8.dotx"})
            writeFile(commonDir() + QString::fromLatin1(name), "t");
        start();
        list("Inbox", {"Hello"});
        window->show();
        QApplication::processEvents();
    }
    // Every visible control of the Print tab but the list itself.
    QList<QWidget*> otherControls() const
    {
        QList<QWidget*> out;
        for (QWidget* w : window->SSTab1->widget(0)->findChildren<QWidget*>())
            if (w != window->List1 && w->isVisible() && !window->List1->isAncestorOf(w) && w->parentWidget() == window->SSTab1->widget(0))
                out << w;
        return out;
    }
};

TEST_F(LayoutTest, TheItemListIsTheWidestControlAndButtonsKeepTheirNaturalWidth)
{
    ASSERT_TRUE(window->DELDUP->isVisible());
    if (qEnvironmentVariableIsSet("QM_LAYOUT_SHOT"))
        window->grab().save(qEnvironmentVariable("QM_LAYOUT_SHOT"));
    const int listWidth = window->List1->width();
    for (QWidget* w : otherControls())
        EXPECT_LT(w->width(), listWidth) << w->objectName().toStdString() << " " << w->width() << " >= " << listWidth;
    EXPECT_GT(listWidth, window->SSTab1->widget(0)->width() / 2);
    // The template list shows whole names.
    const QFontMetrics fm(window->List2->font());
    for (int i = 0; i < window->List2->count(); ++i)
        EXPECT_GE(window->List2->viewport()->width(), fm.horizontalAdvance(window->List2->item(i)->text()))
            << window->List2->item(i)->text().toStdString();
}

TEST_F(LayoutTest, AWiderAndTallerWindowGivesTheRoomToTheItemList)
{
    const QSize list = window->List1->size();
    const int buttons = window->DELDUP->width();
    window->resize(window->size() + QSize(300, 200));
    QApplication::processEvents();
    EXPECT_GE(window->List1->width() - list.width(), 250);
    EXPECT_GE(window->List1->height() - list.height(), 150);
    EXPECT_EQ(window->DELDUP->width(), buttons);
}

} // namespace
} // namespace qm::test
