#include "core/ProgramState.h"
#include "core/gui/FormUtil.h"

#include <QDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A dialog whose layout decides its size, as most dialogs of the program do.
class LaidOutDialog : public QDialog {
public:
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
        for (const QSize content : {QSize(200, 120), QSize(560, 380)}) {
            LaidOutDialog dialog(&over, content);
            UTIL::CenterFormOnForm(&dialog, &over);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const auto text = [](const QRect& r) {
                return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            };
            const QString place = text(dialog.geometry()) + QStringLiteral(" over ") + text(over.geometry());
            QVERIFY2(distance(dialog.geometry().center(), over.geometry().center()) <= 12, qPrintable(place));
        }
    }

    // A window given its size by hand keeps it.
    void aWindowSizedByHandKeepsItsSize()
    {
        QWidget over;
        over.setGeometry(40, 30, 700, 500);
        LaidOutDialog dialog(&over, QSize(200, 120));
        dialog.layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        dialog.resize(400, 300);
        UTIL::CenterFormOnForm(&dialog, &over);
        QCOMPARE(dialog.size(), QSize(400, 300));
        QVERIFY(distance(dialog.geometry().center(), over.geometry().center()) <= 12);
    }

    // A dialog larger than the screen, laid out or placed by hand, is made
    // to fit on it, and the Tab key brings each of its controls into view.
    void aDialogLargerThanTheScreenFitsIt()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize large = area.size() + QSize(200, 150);
        for (const bool laidOut : {true, false}) {
            const QString how = laidOut ? QStringLiteral("laid out") : QStringLiteral("placed by hand");
            QWidget over;
            over.setGeometry(area.x() + 40, area.y() + 30, 300, 200);
            QDialog dialog(&over);
            QList<QPushButton*> corners;
            for (int i = 0; i < 4; ++i)
                corners << new QPushButton(QStringLiteral("corner %1").arg(i), &dialog);
            if (laidOut) {
                auto* grid = new QGridLayout(&dialog);
                auto* middle = new QWidget;
                middle->setFixedSize(large);
                grid->addWidget(middle, 1, 1);
                for (int i = 0; i < 4; ++i)
                    grid->addWidget(corners[i], i / 2 * 2, i % 2 * 2);
                grid->setSizeConstraint(QLayout::SetFixedSize);
            } else {
                dialog.setFixedSize(large);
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
            dialog.activateWindow();
            corners[0]->setFocus();
            QTRY_VERIFY(corners[0]->hasFocus());
            for (int i = 0; i < 4; ++i) {
                QWidget* focus = QApplication::focusWidget();
                QCOMPARE(focus, corners[i]);
                const QRect at(focus->mapTo(&dialog, QPoint(0, 0)), focus->size());
                QVERIFY2(dialog.rect().contains(at), qPrintable(how + ": " + corners[i]->text() + " at " + text(at)));
                QTest::keyClick(focus, Qt::Key_Tab);
            }
        }
    }
};

QTEST_MAIN(TestFormPlacement)
#include "qtest_form_placement.moc"
