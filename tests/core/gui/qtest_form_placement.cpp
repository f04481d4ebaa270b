/*
 * Checks where dialogs are placed and how they behave when the screen is too small for them. Each
 * test builds a dialog completely, passes it to CenterFormOnForm or CenterForm and, in most cases,
 * shows it and measures the result. The order matters, since the placing works from the size the
 * finished content needs. A dialog that is too large must end up scrolling, and the later tests
 * check that the Tab key and the mouse wheel still work in it.
 */
#include "core/ProgramState.h"
#include "core/gui/FormUtil.h"

#include "WheelOver.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A dialog whose layout decides its size, as most dialogs of the program do.
class LaidOutDialog : public QDialog {
public:
    // The fixed body and the SetFixedSize constraint together let the layout dictate the size: the
    // content plus the layout's margins. That size is settled only once the layout has run, which
    // is the case the centring has to handle.
    explicit LaidOutDialog(QWidget* parent, QSize content) : QDialog(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* body = new QWidget;
        body->setFixedSize(content);
        layout->addWidget(body);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
};

// Twips rounding and the frame a window is assumed to have move it a few pixels.
int distance(const QPoint& a, const QPoint& b)
{
    // Adds the horizontal and vertical offsets, so 3 pixels across and 4 down count as 7.
    return (a - b).manhattanLength();
}

} // namespace

class TestFormPlacement : public QObject {
    Q_OBJECT
private slots:
    void init() { ProgramState::Reset(); }
    void cleanup() { ProgramState::Reset(); }

    // Centred before it is first shown, a dialog is placed by the size it
    // shows with, not by the size a window has before its layout ran.
    void aLaidOutDialogIsCentredAsItShows()
    {
        QWidget over;
        over.setGeometry(40, 30, 700, 500);
        over.show();
        QVERIFY(QTest::qWaitForWindowExposed(&over));
        // Two quite different sizes are tried, so a placement based on some fixed assumed size
        // could not pass for both.
        for (const QSize content : {QSize(200, 120), QSize(560, 380)}) {
            LaidOutDialog dialog(&over, content);
            UTIL::CenterFormOnForm(&dialog, &over);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const auto text = [](const QRect& r) {
                return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            };
            const QString place = text(dialog.geometry()) + QStringLiteral(" over ") + text(over.geometry());
            // The window below is asked for at 40,30 with 700 by 500 pixels, which puts its centre
            // at 389,279. The dialog's centre may be off by 12 pixels in all, both directions
            // added together.
            QVERIFY2(distance(dialog.geometry().center(), over.geometry().center()) <= 12, qPrintable(place));
        }
    }

    // A window given its size by hand keeps it.
    void aWindowSizedByHandKeepsItsSize()
    {
        QWidget over;
        over.setGeometry(40, 30, 700, 500);
        LaidOutDialog dialog(&over, QSize(200, 120));
        // Lifts the fixed size that the class sets, as the layout would otherwise force its own
        // size and undo the resize that follows.
        dialog.layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        dialog.resize(400, 300);
        UTIL::CenterFormOnForm(&dialog, &over);
        // The dialog is never shown here, so size and position are those that the centring itself
        // left behind.
        QCOMPARE(dialog.size(), QSize(400, 300));
        QVERIFY(distance(dialog.geometry().center(), over.geometry().center()) <= 12);
    }

    // A dialog larger than the screen, laid out or placed by hand, is made
    // to fit on it, and the Tab key brings each of its controls into view.
    void aDialogLargerThanTheScreenFitsIt()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Larger in both directions, so neither width nor height fits. On an available area of
        // 1920 by 1080 this gives 2120 by 1230.
        const QSize large = area.size() + QSize(200, 150);
        for (const bool laidOut : {true, false}) {
            const QString how = laidOut ? QStringLiteral("laid out") : QStringLiteral("placed by hand");
            QWidget over;
            over.setGeometry(area.x() + 40, area.y() + 30, 300, 200);
            QDialog dialog(&over);
            QList<QPushButton*> corners;
            // The buttons are created in the order in which the Tab key is expected to visit them,
            // because Qt's default tab order follows creation.
            for (int i = 0; i < 4; ++i)
                corners << new QPushButton(QStringLiteral("corner %1").arg(i), &dialog);
            if (laidOut) {
                auto* grid = new QGridLayout(&dialog);
                auto* middle = new QWidget;
                middle->setFixedSize(large);
                grid->addWidget(middle, 1, 1);
                // Integer division picks the row and the remainder the column, each doubled to
                // skip the large middle cell. Button 1 lands in row 0, column 2, and button 3 in
                // row 2, column 2.
                for (int i = 0; i < 4; ++i)
                    grid->addWidget(corners[i], i / 2 * 2, i % 2 * 2);
                grid->setSizeConstraint(QLayout::SetFixedSize);
            } else {
                dialog.setFixedSize(large);
                // The same four corners without a layout. Button 3 starts 90 pixels from the right
                // edge and 40 from the bottom, and being 80 by 30 it leaves a margin of 10 on both
                // sides.
                for (int i = 0; i < 4; ++i)
                    corners[i]->setGeometry(i % 2 ? large.width() - 90 : 10, i / 2 ? large.height() - 40 : 10, 80, 30);
            }
            UTIL::CenterFormOnForm(&dialog, &over);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const auto text = [](const QRect& r) {
                return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            };
            QVERIFY2(area.contains(dialog.frameGeometry()), qPrintable(how + ": " + text(dialog.frameGeometry())));
            // A widget gets the keyboard focus only in an active window, and activation may arrive
            // late, hence the retrying check on the first corner.
            dialog.activateWindow();
            corners[0]->setFocus();
            QTRY_VERIFY(corners[0]->hasFocus());
            // Each pass checks the corner that has the focus and then presses Tab to bring up the
            // next one, so the passes depend on each other. The Tab sent in the last pass is not
            // checked.
            for (int i = 0; i < 4; ++i) {
                QWidget* focus = QApplication::focusWidget();
                QCOMPARE(focus, corners[i]);
                // Translated to the dialog's own coordinates, which takes in any scrolling. A
                // control scrolled out of view would lie outside the dialog's rectangle.
                const QRect at(focus->mapTo(&dialog, QPoint(0, 0)), focus->size());
                QVERIFY2(dialog.rect().contains(at), qPrintable(how + ": " + corners[i]->text() + " at " + text(at)));
                QTest::keyClick(focus, Qt::Key_Tab);
            }
        }
    }

    // In a dialog that scrolls, the wheel over a box without the focus
    // scrolls the dialog and leaves the box's value and the focus as they
    // were; the box with the focus takes the wheel.
    void theWheelScrollsADialogPastItsBoxes_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("combo box") << 0;
        QTest::newRow("spin box") << 1;
        QTest::newRow("slider") << 2;
    }
    void theWheelScrollsADialogPastItsBoxes()
    {
        QFETCH(int, which);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* first = new QLineEdit;
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")});
        auto* spin = new QSpinBox;
        spin->setRange(0, 100);
        // The middle of the range leaves room both ways, so a wheel turn that reaches the box is
        // bound to change its value. The slider is set up likewise.
        spin->setValue(50);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        auto* below = new QWidget;
        // Taller than the screen by 400 pixels, which forces the dialog to scroll vertically.
        below->setFixedSize(area.width() / 2, area.height() + 400);
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(combo), static_cast<QWidget*>(spin),
                           static_cast<QWidget*>(slider), below})
            layout->addWidget(w);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        UTIL::CenterForm(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == &dialog);
        // The test creates no scroll area itself, so one found here was added when the dialog was
        // centred.
        auto* scrolled = dialog.findChild<QScrollArea*>();
        QVERIFY2(scrolled, "the dialog scrolls");
        QScrollBar* bar = scrolled->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);

        // The row's number picks the box, and valueOf must choose by the same number. For the
        // combo box the value is the index of the current entry.
        QWidget* box = QList<QWidget*>{combo, spin, slider}[which];
        const auto valueOf = [&] {
            return which == 0 ? combo->currentIndex() : which == 1 ? spin->value() : slider->value();
        };
        const int value = valueOf();
        // The focus is put on the line edit, so none of the three boxes has it when the wheel
        // turns.
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        wheelOver(box, 2);
        QCOMPARE(valueOf(), value);
        QVERIFY(first->hasFocus());
        QVERIFY(bar->value() > 0);

        // Noted before the focus moves, so the final comparison covers both steps: neither giving
        // the box the focus nor turning the wheel over it may scroll the dialog.
        const int scrolledTo = bar->value();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        wheelOver(box, 1);
        QVERIFY(valueOf() != value);
        QCOMPARE(bar->value(), scrolledTo);
    }
};

QTEST_MAIN(TestFormPlacement)
#include "qtest_form_placement.moc"
