/*
 * Checks how fonts from the settings are spread over a window. FONTS::SetFonts goes through the
 * controls and gives each one the general, problem list or description font by its type and object
 * name, while labels and buttons keep theirs. A replaceable family check decides whether a font
 * counts as installed, which lets tests play through the fallback names without touching the
 * system's fonts. A fallback is also written back to the settings, so these are reset around every
 * test.
 */
#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/GridCellFormat.h"

#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

namespace {

// A grid model that records the range settings it is given.
class RecordingModel : public QStandardItemModel, public GridCellFormat {
public:
    RecordingModel(int rows, int columns) : QStandardItemModel(rows, columns) {}
    // One recorded call: the first and last cell of the range, both included, and the alignment
    // asked for.
    struct Call { int r1, c1, r2, c2; Qt::Alignment alignment; };
    QList<Call> calls;
    // Only records the call and leaves the cells alone, so a test can count the calls and see
    // their exact ranges.
    void setCellAlignment(int r1, int c1, int r2, int c2, Qt::Alignment a) override { calls.append({r1, c1, r2, c2, a}); }
};

// The three families differ, and init pairs them with the sizes 11, 13 and 15, so a control that
// gets the wrong kind of font shows it in both name and size.
const QString General = QStringLiteral("DejaVu Sans Mono");
const QString List = QStringLiteral("DejaVu Serif");
const QString Description = QStringLiteral("DejaVu Sans");

} // namespace

class TestFonts : public QObject {
    Q_OBJECT
private slots:
    // Sizes are stored as text, as the settings hold them, and turned into points only when a font
    // is applied.
    void init()
    {
        ProgramState::Reset();
        Settings().gstrFontName = General;
        Settings().gvntFontSize = QStringLiteral("11");
        Settings().gstrProblemListFontName = List;
        Settings().gvntProblemListFontSize = QStringLiteral("13");
        Settings().gstrDescriptionFontName = Description;
        Settings().gvntDescriptionFontSize = QStringLiteral("15");
    }

    void cleanup() { ProgramState::Reset(); }

    // Two rich text edits differ only in their object name. The one called txtInfo gets the
    // description font and the other the general one, so renaming that control would change its
    // font.
    void eachKindGetsItsFont()
    {
        QDialog window;
        auto* label = new QLabel(QStringLiteral("label"), &window);
        auto* button = new QPushButton(QStringLiteral("button"), &window);
        auto* text = new QLineEdit(&window);
        auto* list = new QListWidget(&window);
        auto* combo = new QComboBox(&window);
        auto* details = new QTextEdit(&window);
        details->setObjectName(QStringLiteral("txtInfo"));
        auto* otherRich = new QTextEdit(&window);
        // Taken before SetFonts runs, as the baseline that shows labels and buttons were left
        // alone.
        const QFont labelFont = label->font();
        const QFont buttonFont = button->font();

        FONTS::SetFonts(&window);

        QCOMPARE(label->font(), labelFont);
        QCOMPARE(button->font(), buttonFont);
        for (QWidget* w : QList<QWidget*>{text, list, combo, otherRich}) {
            QCOMPARE(w->font().family(), General);
            QCOMPARE(w->font().pointSizeF(), 11.0);
        }
        QCOMPARE(details->font().family(), Description);
        QCOMPARE(details->font().pointSizeF(), 15.0);
    }

    // The details box draws its items in a plain text edit: it keeps the
    // description font, any other plain text edit the general one.
    void detailsInAPlainTextEdit()
    {
        QDialog window;
        auto* details = new QPlainTextEdit(&window);
        details->setObjectName(QStringLiteral("txtInfo"));
        auto* other = new QPlainTextEdit(&window);

        FONTS::SetFonts(&window);

        QCOMPARE(details->font().family(), Description);
        QCOMPARE(details->font().pointSizeF(), 15.0);
        QCOMPARE(other->font().family(), General);
        QCOMPARE(other->font().pointSizeF(), 11.0);
    }

    // Applying the fonts must clear the selection in an editable combo box without losing its
    // text.
    void anEditableComboEndsWithNothingSelected()
    {
        QDialog window;
        auto* combo = new QComboBox(&window);
        combo->setEditable(true);
        combo->setEditText(QStringLiteral("some text"));
        combo->lineEdit()->selectAll();
        // Confirms that there is a selection to clear. Without this the check after SetFonts could
        // pass for no reason.
        QVERIFY(combo->lineEdit()->hasSelectedText());
        FONTS::SetFonts(&window);
        QVERIFY(!combo->lineEdit()->hasSelectedText());
        QCOMPARE(combo->currentText(), QStringLiteral("some text"));
    }

    // The object name lstProblems selects the list font, and the header gets it as well. Any grid
    // model that offers GridCellFormat is told to align its cells, whichever font its view
    // receives.
    void theProblemListGridGetsTheListFontInEveryCell()
    {
        QDialog window;
        auto* lstProblems = new QTableView(&window);
        lstProblems->setObjectName(QStringLiteral("lstProblems"));
        RecordingModel listModel(5, 3);
        lstProblems->setModel(&listModel);
        auto* other = new QTableView(&window);
        RecordingModel otherModel(2, 2);
        other->setModel(&otherModel);

        FONTS::SetFonts(&window);

        QCOMPARE(lstProblems->font().family(), List);
        QCOMPARE(lstProblems->font().pointSizeF(), 13.0);
        QCOMPARE(lstProblems->horizontalHeader()->font().family(), List);
        // One call covers the whole grid. Rows and columns count from 0, so a model of 5 rows and
        // 3 columns ends at row 4, column 2.
        QCOMPARE(listModel.calls.size(), 1);
        QCOMPARE(listModel.calls[0].r2, 4);
        QCOMPARE(listModel.calls[0].c2, 2);
        QCOMPARE(listModel.calls[0].alignment, Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(other->font().family(), General);
        QCOMPARE(otherModel.calls.size(), 1);
    }

    // The second argument chooses between the list font (true) and the general font (false). A
    // table widget has no GridCellFormat model, so here the alignment has to arrive on the item
    // itself. Only cell 1,1 has an item, and the empty cells must cause no trouble.
    void setGridFontChoosesTheFontAndAlignsTableWidgetCells()
    {
        QTableWidget grid(2, 2);
        grid.setItem(1, 1, new QTableWidgetItem(QStringLiteral("x")));
        UTIL::SetGridFont(&grid, true);
        QCOMPARE(grid.font().family(), List);
        QCOMPARE(grid.item(1, 1)->textAlignment(), int(Qt::AlignLeft | Qt::AlignTop));
        UTIL::SetGridFont(&grid, false);
        QCOMPARE(grid.font().family(), General);

        QTableView empty;
        UTIL::SetGridFont(&empty, false); // no model, no rows: nothing to refuse
        QCOMPARE(empty.font().family(), General);
    }

    // Only the general font is refused, yet all three settings change to the fallback. The list
    // and description fonts are replaced although the check would accept them.
    void aMissingFontFallsBackForAllThree()
    {
        Settings().gstrFontName = QStringLiteral("Not Installed");
        FONTS::setFamilyCheck([](const QString& f) { return f != QLatin1String("Not Installed"); });
        QDialog window;
        auto* text = new QLineEdit(&window);
        auto* details = new QTextEdit(&window);
        details->setObjectName(QStringLiteral("txtInfo"));
        FONTS::SetFonts(&window);
        QCOMPARE(Settings().gstrFontName, QStringLiteral("MS Sans Serif"));
        QCOMPARE(Settings().gstrProblemListFontName, QStringLiteral("MS Sans Serif"));
        QCOMPARE(Settings().gstrDescriptionFontName, QStringLiteral("MS Sans Serif"));
        QCOMPARE(text->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(details->font().family(), QStringLiteral("MS Sans Serif"));
    }

    // Just one family is accepted, so the configured name and then "MS Sans Serif", the first
    // fallback, are both refused before the search reaches it. The name that finally works is
    // stored for the description font too.
    void theChainGoesOnThroughTheFallbackNames()
    {
        Settings().gstrFontName = QStringLiteral("Not Installed");
        FONTS::setFamilyCheck([](const QString& f) { return f == QLatin1String("Times New Roman"); });
        QDialog window;
        auto* text = new QLineEdit(&window);
        FONTS::SetFonts(&window);
        QCOMPARE(text->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(Settings().gstrDescriptionFontName, QStringLiteral("Times New Roman"));
    }

    // With every family refused the fallbacks run out, and SetFonts throws instead of leaving a
    // control without a font. The error's source must start with the name of the routine that
    // raised it.
    void theFifthRefusalIsRaised()
    {
        FONTS::setFamilyCheck([](const QString&) { return false; });
        QDialog window;
        // The line edit is needed: a window with no control that takes a font from the settings
        // never raises the error, as the next test shows.
        new QLineEdit(&window);
        try {
            FONTS::SetFonts(&window);
            QFAIL("no error");
        } catch (const VanError& e) {
            QCOMPARE(e.Number, VbErr::InvalidPropertyValue);
            QVERIFY(e.Source.startsWith(QStringLiteral("Fonts:SetFonts ")));
        }
    }

    // The same check that refuses everything does no harm here, because labels and buttons are not
    // given fonts. The settings keep their name, so no fallback was tried either.
    void aWindowWithoutTextControlsNeverRefuses()
    {
        FONTS::setFamilyCheck([](const QString&) { return false; });
        QDialog window;
        new QLabel(&window);
        new QPushButton(&window);
        FONTS::SetFonts(&window);
        QCOMPARE(Settings().gstrFontName, General);
    }

    // Besides text that is no number, sizes that are zero, negative or far too large also give 8
    // points. Fractions are kept, so "9.75" stays 9.75 and is not rounded.
    void unusableSizesGiveEightPoints_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<double>("points");
        QTest::newRow("number") << "10" << 10.0;
        QTest::newRow("fraction") << "9.75" << 9.75;
        QTest::newRow("text") << "big" << 8.0;
        QTest::newRow("empty") << "" << 8.0;
        QTest::newRow("zero") << "0" << 8.0;
        QTest::newRow("negative") << "-3" << 8.0;
        QTest::newRow("huge") << "100000" << 8.0;
    }

    void unusableSizesGiveEightPoints()
    {
        QFETCH(QString, size);
        QFETCH(double, points);
        QCOMPARE(FONTS::PointSize(size), points);
    }

    // Each fallback name has to pass the availability check, or the chain could end in an error on
    // this system. The invented name at the end guards against a check that says yes to
    // everything.
    void theSettingsFileNamesAreAvailable()
    {
        for (const char* name : FONTS::FallbackFonts)
            QVERIFY2(FONTS::IsFamilyAvailable(QString::fromLatin1(name)), name);
        QVERIFY(!FONTS::IsFamilyAvailable(QStringLiteral("Surely No Such Font 1234")));
    }
};

QTEST_MAIN(TestFonts)
#include "qtest_fonts.moc"
