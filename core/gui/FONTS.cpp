/*
 * Gives the controls of a window the font names and sizes held in the program settings. SetFonts
 * goes through the child widgets, sorts them by kind and sets family and size in separate steps.
 * Each family passes IsFamilyAvailable, which asks the installed check or else the font database,
 * after substitutes for the Windows names were registered. A refused name raises error 380, which
 * SetFonts answers by moving the settings to a fallback font.
 */
#include "core/gui/FONTS.h"

#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "core/gui/GridCellFormat.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>

namespace {

FONTS::FamilyCheck& familyCheck()
{
    // While this is empty, IsFamilyAvailable asks the font database.
    static FONTS::FamilyCheck check;
    return check;
}

// The Windows names of the settings file find a close font here, so the
// default "MS Sans Serif" reads as the desktop's own sans-serif font.
void ensureSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const QStringList mono{QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"), fixed};
    const struct {
        const char* name;
        QStringList candidates;
        bool monospaced;
    } table[] = {
        {"MS Sans Serif", {general, QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}, false},
        {"Arial", {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), general}, false},
        {"Times New Roman", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"), general}, false},
        {"Courier", mono, true},
        // The view options' own preset names it for the list and the details.
        {"Courier New", mono, true},
    };
    for (const auto& entry : table) {
        const QString name = QString::fromLatin1(entry.name);
        // A font that is really installed, or a substitution made earlier, is left as it is.
        if (QFontDatabase::hasFamily(name) || !QFont::substitutes(name).isEmpty())
            continue;
        QStringList candidates = entry.candidates;
        // What the desktop's own font matching serves for the name comes
        // first, when it is a face of the kind the name stands for.
        if (entry.monospaced) {
            const QString served = QFontInfo(QFont(name)).family();
            if (!served.isEmpty() && QFontDatabase::isFixedPitch(served))
                candidates.prepend(served);
        }
        // Keeps the installed candidates in order of preference, each once. If Liberation Mono is
        // missing and DejaVu Sans Mono is also the desktop's fixed font, "Courier" gets DejaVu
        // Sans Mono as a single entry.
        QStringList present;
        for (const QString& c : candidates)
            if (!c.isEmpty() && QFontDatabase::hasFamily(c) && !present.contains(c))
                present << c;
        // The list is never left empty, because IsFamilyAvailable takes a name with substitutes as
        // available.
        if (present.isEmpty())
            present << (entry.monospaced && !fixed.isEmpty() ? fixed : general);
        QFont::insertSubstitutions(name, present);
    }
}

enum class Kind { None, TextBox, ListBox, ComboBox, RichText, Grid };

// Derived classes count as their base, so a QTableWidget is a Grid and a QListWidget a ListBox.
// Labels, buttons and other widgets give None, and SetFonts leaves their font alone.
Kind kindOf(QWidget* w)
{
    if (qobject_cast<QTextEdit*>(w))
        return Kind::RichText;
    // The details box is the rich-text box, drawn by a plain text edit.
    if (qobject_cast<QPlainTextEdit*>(w))
        return w->objectName() == QLatin1String("txtInfo") ? Kind::RichText : Kind::TextBox;
    if (qobject_cast<QLineEdit*>(w))
        return Kind::TextBox;
    if (qobject_cast<QComboBox*>(w))
        return Kind::ComboBox;
    if (qobject_cast<QTableView*>(w))
        return Kind::Grid;
    if (qobject_cast<QListView*>(w))
        return Kind::ListBox;
    return Kind::None;
}

// Parts of compound controls (a combo box's edit field and list, a spin box's
// edit field) follow their owner.
bool isPartOfAnother(QWidget* w, QWidget* window)
{
    // Climbs from the widget towards the window being set. Meeting another window on the way means
    // the widget belongs to that one, for example a child dialog, and is skipped too.
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p))
            return true;
        if (p->isWindow())
            return true;
    }
    return false;
}

void setFamily(QWidget* w, const QString& name)
{
    // Checked first because QFont accepts any name without complaint; on a refusal the widget
    // keeps its old font.
    if (!FONTS::IsFamilyAvailable(name))
        Raise(VbErr::InvalidPropertyValue);
    QFont f = w->font();
    f.setFamily(name);
    w->setFont(f);
}

void setSize(QWidget* w, const QString& sizeText)
{
    QFont f = w->font();
    f.setPointSizeF(FONTS::PointSize(sizeText));
    w->setFont(f);
}

void setGridAlignment(QTableView* grid)
{
    QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    // An empty grid has no last cell: rows - 1 would be -1 below.
    if (rows == 0 || columns == 0)
        return;
    const Qt::Alignment leftTop = Qt::AlignLeft | Qt::AlignTop;
    if (auto* cells = dynamic_cast<GridCellFormat*>(model)) {
        // Both corners are inclusive, so 3 rows and 2 columns give the range (0, 0) to (2, 1).
        cells->setCellAlignment(0, 0, rows - 1, columns - 1, leftTop);
    } else if (auto* table = qobject_cast<QTableWidget*>(grid)) {
        // Only cells that hold an item now are aligned; items put in later are not touched by this
        // call.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (QTableWidgetItem* item = table->item(r, c))
                    item->setTextAlignment(leftTop);
    }
}

} // namespace

void FONTS::setFamilyCheck(FamilyCheck check)
{
    familyCheck() = std::move(check);
}

bool FONTS::IsFamilyAvailable(const QString& family)
{
    // An installed check is asked anew every time; its answers never enter the cache below.
    if (familyCheck())
        return familyCheck()(family);
    // Must come before the first answer is cached, or a name such as "Courier" could be kept as
    // unavailable although a substitute is registered later.
    ensureSubstitutes();
    // The font system answers slowly and every control asks again: the
    // answers are kept, as the fonts do not change while the program runs.
    static QHash<QString, bool> known;
    const auto found = known.constFind(family);
    if (found != known.cend())
        return *found;
    const bool available = QFontDatabase::hasFamily(family) || !QFont::substitutes(family).isEmpty();
    known.insert(family, available);
    return available;
}

double FONTS::PointSize(const QString& sizeText)
{
    // A value of 0, -3 or 3000 gives 8, while 2048 is still accepted. The condition is a negated
    // range, so a value that is not a number gives 8 as well.
    const double size = UTIL::Val(sizeText);
    // Outside what a control takes, the size of a fresh settings file.
    if (!(size > 0 && size <= 2048))
        return 8;
    return size;
}

void FONTS::ApplyGridFont(QTableView* grid, const QString& name, const QString& sizeText)
{
    // Unlike SetFonts, this does not check the name: an unknown family raises no error and is left
    // to Qt's font matching.
    setGridAlignment(grid);
    QFont f = grid->font();
    f.setFamily(name);
    f.setPointSizeF(PointSize(sizeText));
    grid->setFont(f);
}

void FONTS::SetFonts(QWidget* window)
{
    withErrorTag("Fonts:SetFonts ", [&] {
        ensureSubstitutes();
        ProgramSettings& g = Settings();
        // Counted over the whole window, not per control: four refusals are answered with
        // FallbackFonts[0] to [3], and the fifth lets the error out. FallbackFonts therefore needs
        // at least four entries.
        int refusals = 0;
        // Runs one step; a refused font name moves all three names on to the
        // next fallback and tries the step again.
        auto step = [&](const auto& body) {
            for (;;) {
                try {
                    // The body reads the name from the settings each time it runs, so a repeated
                    // step picks up the fallback just stored.
                    body();
                    return;
                } catch (const VanError& e) {
                    // Only error 380 counts as a refusal; any other error leaves at once and the
                    // counter stays as it was.
                    if (e.Number != VbErr::InvalidPropertyValue || ++refusals > 4)
                        throw;
                    const QString fallback = QString::fromLatin1(FallbackFonts[refusals - 1]);
                    g.gstrFontName = fallback;
                    g.gstrProblemListFontName = fallback;
                    g.gstrDescriptionFontName = fallback;
                }
            }
        };

        // The search goes through all levels below the window, which is why parts of compound
        // controls and of child dialogs have to be sorted out in the loop.
        const QList<QWidget*> controls = window->findChildren<QWidget*>();
        for (QWidget* w : controls) {
            if (isPartOfAnother(w, window))
                continue;
            switch (kindOf(w)) {
            case Kind::TextBox:
            case Kind::ListBox:
                step([&] { setFamily(w, g.gstrFontName); });
                step([&] { setSize(w, g.gvntFontSize); });
                break;
            case Kind::ComboBox: {
                step([&] { setFamily(w, g.gstrFontName); });
                step([&] { setSize(w, g.gvntFontSize); });
                auto* combo = static_cast<QComboBox*>(w);
                // Any selection in the edit field is dropped, so the box does not end up with its
                // text marked.
                if (combo->isEditable() && combo->lineEdit())
                    combo->lineEdit()->deselect();
                break;
            }
            case Kind::RichText:
                // A plain text edit gets here only under this name, by way of kindOf; rich text
                // edits with other names use the general font.
                if (w->objectName() == QLatin1String("txtInfo")) {
                    step([&] { setFamily(w, g.gstrDescriptionFontName); });
                    step([&] { setSize(w, g.gvntDescriptionFontSize); });
                } else {
                    step([&] { setFamily(w, g.gstrFontName); });
                    step([&] { setSize(w, g.gvntFontSize); });
                }
                break;
            case Kind::Grid: {
                auto* grid = static_cast<QTableView*>(w);
                const bool list = grid->objectName() == QLatin1String("lstProblems");
                setGridAlignment(grid);
                // The choice between the two names is made inside the step, so a retry reads the
                // replaced one.
                step([&] { setFamily(w, list ? g.gstrProblemListFontName : g.gstrFontName); });
                step([&] { setSize(w, list ? g.gvntProblemListFontSize : g.gvntFontSize); });
                break;
            }
            case Kind::None:
                break;
            }
        }
    });
}

namespace {
// Only the installed check is reset; cached answers and registered substitutes stay, as they come
// from the font database and not from the check.
const bool registered = ProgramState::AddReset([] { familyCheck() = {}; });
} // namespace
