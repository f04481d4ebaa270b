// The windows on a small screen lie wholly on it: a list window restored from
// a place stored on a larger screen, the report windows opened beside it, and
// the dialogs that can be larger than the screen, shrunk to it with every
// control still reached by the keyboard. tests/CMakeLists.txt runs it on
// screens of several sizes.
#include "DemoListSession.h"
#include "ModalDialogs.h"
#include "WheelOver.h"

#include "core/Globals.h"
#include "core/Twips.h"
#include "core/gui/ComboBox.h"
#include "model/ClientSubs_Forms.h"
#include "model/query/View.h"
#include "core/gui/FormUtil.h"
#include "startup/ProgramEnd.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/report/rules/ReportModes.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QComboBox>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

namespace {

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Pixels of the screen as twips at its own resolution.
double twips(int pixels)
{
    return Twips::FromPixels(pixels, QGuiApplication::primaryScreen()->logicalDotsPerInchX());
}

// Whether the window shows on the screen all that it can: wholly, or, along a
// side its least size (its inside) makes longer than the screen, from the
// screen's edge.
bool shownWhole(const QWidget* window, QString* why, QSize leastInside = {})
{
    const QRect frame = window->frameGeometry();
    const QSize least = window->minimumSize().expandedTo(leastInside) + (frame.size() - window->size());
    const QRect area = screenArea();
    const auto along = [](int start, int length, int least, int areaStart, int areaLength) {
        if (least > areaLength)
            return start == areaStart;
        return start >= areaStart && start + length <= areaStart + areaLength;
    };
    *why = text(frame) + " on " + text(area);
    return along(frame.x(), frame.width(), least.width(), area.x(), area.width())
           && along(frame.y(), frame.height(), least.height(), area.y(), area.height());
}

} // namespace

class SmallScreensTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    void restart()
    {
        stop();
        ProgramState::Reset();
        ProgramEnd::SetRunning(true);
        startClient();
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.projects = 2;
        options.reports = 12;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        ProgramState::Reset();
        ProgramEnd::SetRunning(true);
        startClient();
    }

    void cleanup() { stop(); }

    // A list window closed at 60,40, 1200x740 on a 1280x800 screen, its view
    // as wide, opens wholly on a smaller one; one that fits stays in place.
    void aStoredListWindowLiesWhollyOnTheScreen()
    {
        const QRect area = screenArea();
        const struct {
            const char* what;
            QRect stored;
            bool kept;
        } cases[] = {
            {"stored on a larger screen", {60, 40, 1200, 740}, false},
            {"off the bottom right", {area.width() - 300, area.height() - 200, 500, 400}, false},
            {"fits where it is", {30, 20, area.width() - 100, area.height() - 80}, true},
        };
        for (const auto& c : cases) {
            if (w)
                restart();
            const QRect& s = c.stored;
            Settings().gstrListViewDimensions = QString("%1;%2;%3;%4;")
                                                    .arg(twips(s.y()))
                                                    .arg(twips(s.x()))
                                                    .arg(twips(s.height()))
                                                    .arg(twips(s.width()));
            VIEW().gobjLastUsedView->Width = twips(s.width());
            QVERIFY(openDemoList());
            QString why;
            QVERIFY2(shownWhole(w, &why), qPrintable(QString(c.what) + ": " + why));
            if (c.kept)
                QCOMPARE(QRect(w->pos(), w->size()), s);
        }
    }

    // A report window opens beside its list, and as large as it was last:
    // wholly on the screen, whatever the list's place and the size stored.
    void reportWindowsLieWhollyOnTheScreen()
    {
        const QRect area = screenArea();
        const struct {
            const char* what;
            QPoint listCorner; // the list's bottom right corner
            qint32 storedWidth, storedHeight;
        } cases[] = {
            {"beside a list in the screen's corner", area.bottomRight(), 0, 0},
            {"a stored size larger than the screen", QPoint(area.width() / 2, area.height() / 2), 40000, 30000},
        };
        for (const auto& c : cases) {
            if (w)
                restart();
            Settings().glngProblemReportWidth = c.storedWidth;
            Settings().glngProblemReportHeight = c.storedHeight;
            QVERIFY(openDemoList());
            w->resize(400, 300);
            w->move(c.listCorner - QPoint(w->frameGeometry().width() - 1, w->frameGeometry().height() - 1));
            w->lstProblems()->setFocus();
            w->lstProblems()->SetRow(1);
            QTest::keyClick(w->lstProblems(), Qt::Key_Return);
            frmProblemReport* report = onlyReportWindow();
            QVERIFY2(report, c.what);
            QVERIFY(report->isVisible());
            QString why;
            const QSize least(Twips::X(report, ReportModes::MinimumWidth), Twips::Y(report, ReportModes::MinimumHeight));
            QVERIFY2(shownWhole(report, &why, least), qPrintable(QString(c.what) + ": " + why));
            QVERIFY(prompt->errors.isEmpty());
        }
    }

    // The dialogs larger than a small screen open wholly on it, and the Tab
    // key reaches each control of theirs where it shows.
    void dialogsLieWhollyOnTheScreen()
    {
        QVERIFY(openDemoList());
        const struct {
            const char* item;
            const char* dialog;
        } cases[] = {
            {"mnuQueryNew", "frmMakeQuery"},
            {"mnuViewNew", "frmMakeView"},
            {"mnuConfigureCurrentProject", "frmConfigureProject"},
        };
        for (const auto& c : cases) {
            bool seen = false;
            const auto look = [&](QDialog* d) {
                QCOMPARE(d->metaObject()->className(), c.dialog);
                QString why;
                QVERIFY2(shownWhole(d, &why), qPrintable(QString(c.dialog) + ": " + why));
                d->activateWindow();
                QTRY_VERIFY(QApplication::activeWindow() == d);
                if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != d)
                    QTest::keyClick(d, Qt::Key_Tab);
                QWidget* first = QApplication::focusWidget();
                QVERIFY(first && first->window() == d);
                int reached = 0;
                for (QWidget* focus = first; reached < 100; ++reached) {
                    const QRect at(focus->mapTo(d, QPoint(0, 0)), focus->size());
                    QVERIFY2(d->rect().contains(at.center()) && !focus->visibleRegion().isEmpty(),
                             qPrintable(QString(c.dialog) + ": " + focus->objectName() + " at " + text(at) + " in "
                                        + text(d->rect())));
                    QTest::keyClick(focus, Qt::Key_Tab);
                    focus = QApplication::focusWidget();
                    if (focus == first)
                        break;
                }
                QVERIFY(reached > 3);
            };
            whenShown<QDialog>(this, [&](QDialog* d) {
                seen = true;
                look(d);
                d->reject();
            });
            w->itemNamed(QString::fromLatin1(c.item))->trigger();
            QVERIFY2(seen, c.item);
            QVERIFY(prompt->errors.isEmpty());
        }
    }

    // The wheel turned over the closer's box of a project configuration
    // that scrolls, the box not having the focus, scrolls the dialog: OK
    // stores the closer as it was.
    void theWheelOverAnUnfocusedBoxScrollsTheDialog()
    {
        QVERIFY(openDemoList());
        bool scrolls = false;
        QString closer;
        QString shown;
        int barBefore = -1;
        int barAfter = -1;
        whenShown<frmConfigureProject>(this, [&](frmConfigureProject* d) {
            auto* box = d->findChild<QScrollArea*>();
            scrolls = box && box->verticalScrollBar()->maximum() > 0;
            if (!scrolls) {
                d->cmdCancel->click();
                return;
            }
            d->activateWindow();
            QTRY_VERIFY(QApplication::activeWindow() == d);
            // To the Email Notification tab as a user goes there.
            for (int i = 0; i < d->SSTab1->count() && !d->SSTab1->currentWidget()->isAncestorOf(d->cmbCloser); ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Tab,
                                Qt::ControlModifier);
            QVERIFY(d->SSTab1->currentWidget()->isAncestorOf(d->cmbCloser));
            QVERIFY(!d->cmbCloser->hasFocus());
            closer = d->cmbCloser->currentText();
            QScrollBar* bar = box->verticalScrollBar();
            barBefore = bar->value();
            wheelOver(d->cmbCloser, barBefore < bar->maximum() ? 2 : -2);
            barAfter = bar->value();
            shown = d->cmbCloser->currentText();
            d->cmdOK->click();
            if (d->isVisible())
                d->cmdCancel->click();
        });
        w->itemNamed(QStringLiteral("mnuConfigureCurrentProject"))->trigger();
        if (!scrolls)
            QSKIP("the project configuration fits this screen");
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(shown, closer);
        QVERIFY(barAfter != barBefore);
        QFile cfg(server->dataPath(QStringLiteral("DEMO\\DEMO.cfg")));
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        QVERIFY2(cfg.readAll().contains("\r\ncloser=" + closer.toLatin1() + "\r\n"), qPrintable(closer));
    }
};

QTEST_MAIN(SmallScreensTest)
#include "qtest_small_screens.moc"
