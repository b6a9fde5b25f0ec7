/*
 * Checks LayoutRules::placeBelowToolbar on a form inside an MDI sub-window, with sizes given in
 * twips and turned into pixels for that form through Twips. Each data row gives the list's left
 * edge and whether its right edge is kept inside the form; the test sizes the frame and toolbar,
 * places the list, checks its position, height and width against the frame, then shrinks the frame
 * to its smallest and checks the height is left alone.
 */
#include <LayoutRules.h>
#include <TestPrograms.h>
#include <Twips.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

// The resize rule of the register windows, stated in twips and the window's outer size.
class tst_Layout : public QObject
{
    Q_OBJECT

private slots:
    void listBelowToolbar_data()
    {
        QTest::addColumn<int>("listLeft"); // twips
        QTest::addColumn<bool>("keepInside");
        QTest::newRow("as designed") << 240 << false;
        QTest::newRow("a list to the right, kept inside") << 3960 << true;
    }

    void listBelowToolbar()
    {
        QFETCH(int, listLeft);
        QFETCH(bool, keepInside);
        QMdiArea area;
        area.resize(1200, 800);
        auto* form = new QWidget;
        auto* toolbar = new QWidget(form);
        auto* list = new QWidget(form);
        QMdiSubWindow* frame = area.addSubWindow(form);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // A window 11295 twips wide and 5415 high, the toolbar at 1920 and 305 high.
        frame->resize(Twips::toPixelsX(11295, form), Twips::toPixelsY(5415, form));
        toolbar->setGeometry(0, Twips::toPixelsY(1920, form), 100, Twips::toPixelsY(305, form));
        list->setGeometry(Twips::toPixelsX(listLeft, form), 0, 10, 10);

        LayoutRules::placeBelowToolbar(list, toolbar, form,
            keepInside ? LayoutRules::RightEdge::KeepInside : LayoutRules::RightEdge::AsDesigned);

        // The list keeps its left edge, starts just under the toolbar, and its height is the
        // frame's less the toolbar's top and 1000 twips, in twips 5415 - 1920 - 1000 = 2495.
        QCOMPARE(list->x(), Twips::toPixelsX(listLeft, form));
        QCOMPARE(list->y(), toolbar->geometry().bottom() + 1);
        QCOMPARE(list->height(), frame->height() - toolbar->y() - Twips::toPixelsY(1000, form));
        if (keepInside)
            QVERIFY(list->geometry().right() < form->width());
        else
            QCOMPARE(list->width(), frame->width() - Twips::toPixelsX(500, form));

        // Too small a window: a height that would be negative keeps its value.
        const int before = list->height();
        // The check after the resize makes sure the frame really is too short, so the negative
        // case of the rule is reached.
        frame->resize(frame->minimumSizeHint());
        QVERIFY(frame->height() < toolbar->y() + Twips::toPixelsY(1000, form));
        LayoutRules::placeBelowToolbar(list, toolbar, form);
        QCOMPARE(list->height(), before);
    }
};

ESTATE_TEST_MAIN(tst_layout, tst_Layout)
#include "tst_layout.moc"
