/*
 * Lets the user choose the fonts, the column headers, the toolbar and which problem is selected
 * after a query. Form_Load copies the program settings into the controls, and the font buttons and
 * presets change just the controls, so Cancel has nothing to undo. cmdOK_Click puts the choices
 * into the settings, writes them, and restores the old values if the write fails. Only after a
 * successful write are the open windows given the new fonts. The font dialog itself can be
 * replaced through setFontDialog.
 */
#include "startup/gui/frmViewOptions.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "model/query/ProblemListWindow.h"
#include "startup/INIT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// Holds the replacement for the font dialog; while it is empty, selectFont uses chooseFont. Being
// local to the function, it is created on first use, whatever the order of static initialization.
frmViewOptions::FontDialog& fontDialog()
{
    static frmViewOptions::FontDialog d;
    return d;
}

// The font dialog: screen fonts, sizes from the smallest to the largest only.
std::optional<frmViewOptions::FontChoice> chooseFont(QWidget* parent, const QString& name, double size)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(Local::ResolveLocString(6800));
    auto* family = new QFontComboBox;
    // Bitmap fonts are let in beside the scalable ones; the recommended preset names one, MS Sans
    // Serif.
    family->setFontFilters(QFontComboBox::ScalableFonts | QFontComboBox::NonScalableFonts);
    ComboBox::KeepTyping(*family);
    family->setCurrentFont(QFont(name));
    auto* sizes = new QComboBox;
    for (int s = frmViewOptions::SmallestSize; s <= frmViewOptions::LargestSize; ++s)
        sizes->addItem(QString::number(s));
    // The size is rounded and held within the list, then turned into an index by taking off the
    // smallest size: 8.25 becomes 8 and selects entry 8 - SmallestSize. A size outside the range
    // selects the nearest end.
    const int wanted = int(std::lround(size));
    sizes->setCurrentIndex(qBound(frmViewOptions::SmallestSize, wanted, frmViewOptions::LargestSize) - frmViewOptions::SmallestSize);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, family] {
        // Only a font of the list is taken, in its own spelling; a name
        // typed that none has is told, and the dialog stays.
        const QString typed = UTIL::TrimBlanks(family->currentText());
        // Matches the whole name without regard to case, so "courier new" finds "Courier New",
        // while "Courier N" finds nothing.
        const int index = family->findText(typed, Qt::MatchFixedString);
        if (index < 0) {
            UserPrompt::current().msgBox(Local::ResolveLocString(10140, {QStringLiteral("$FontName"), typed}),
                                         Vb::vbOKOnly | Vb::vbExclamation, dialog.windowTitle());
            family->setFocus();
            return;
        }
        // The result is read from the current index after the dialog closes, so the index has to
        // be set to the match before accepting.
        family->setCurrentIndex(index);
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    const auto label = [](const char* name, qint32 text, QWidget* buddy) {
        auto* l = new QLabel(Local::ResolveLocString(text));
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    family->setObjectName(QStringLiteral("cmbFontName"));
    sizes->setObjectName(QStringLiteral("cmbFontSize"));
    form->addRow(label("lblFontName", 10440, family), family);
    form->addRow(label("lblFontSize", 10441, sizes), sizes);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The accept handler has made sure that the index points to a list entry; the text in the edit
    // field is not used.
    return frmViewOptions::FontChoice{family->itemText(family->currentIndex()), sizes->currentText()};
}

// Read-only, so a font name or size changes only through the font dialog or a preset, and no
// unchecked typing gets into the settings.
QLineEdit* lockedBox(const char* name, bool rightAligned)
{
    auto* box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    if (rightAligned) {
        box->setAlignment(Qt::AlignRight);
        box->setMaximumWidth(48);
    }
    return box;
}

QPushButton* button(const char* name)
{
    auto* b = new QPushButton;
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// Takes effect at the next click on a font button; an empty function brings back the built-in
// dialog.
void frmViewOptions::setFontDialog(FontDialog dialog)
{
    fontDialog() = std::move(dialog);
}

frmViewOptions::frmViewOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmViewOptions"));
    fraFonts = new QGroupBox;
    txtProblemListFont = lockedBox("txtProblemListFont", false);
    txtProblemListFontSize = lockedBox("txtProblemListFontSize", true);
    cmdProblemListFont = button("cmdProblemListFont");
    txtProblemDescriptionFont = lockedBox("txtProblemDescriptionFont", false);
    txtProblemDescriptionFontSize = lockedBox("txtProblemDescriptionFontSize", true);
    cmdProblemDescriptionFont = button("cmdProblemDescriptionFont");
    txtFont = lockedBox("txtFont", false);
    txtFontSize = lockedBox("txtFontSize", true);
    cmdFont = button("cmdFont");
    cmdRecommendedFonts = button("cmdRecommendedFonts");
    cmdVantrelFonts = button("cmdVantrelFonts");
    chkShowColumnHeaders = new QCheckBox;
    chkShowColumnHeaders->setObjectName(QStringLiteral("chkShowColumnHeaders"));
    chkShowToolbar = new QCheckBox;
    chkShowToolbar->setObjectName(QStringLiteral("chkShowToolbar"));
    optSelectFirst = new QRadioButton;
    optSelectFirst->setObjectName(QStringLiteral("optSelectFirst"));
    optSelectLast = new QRadioButton;
    optSelectLast->setObjectName(QStringLiteral("optSelectLast"));
    cmdOK = button("cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = button("cmdCancel");

    auto* grid = new QGridLayout(fraFonts);
    // One entry for each font row, in the order that setRows uses: problem list, problem
    // description, general font.
    const struct {
        const char* label;
        qint32 text;
        QLineEdit* name;
        QLineEdit* size;
        QPushButton* select;
    } rows[] = {
        {"lblProblemListFont", 6801, txtProblemListFont, txtProblemListFontSize, cmdProblemListFont},
        {"lblProblemDescriptionFont", 6802, txtProblemDescriptionFont, txtProblemDescriptionFontSize, cmdProblemDescriptionFont},
        {"lblFont", 6803, txtFont, txtFontSize, cmdFont},
    };
    int r = 0;
    for (const auto& row : rows) {
        auto* label = new QLabel(Local::ResolveLocString(row.text));
        label->setObjectName(QString::fromLatin1(row.label));
        // The name and size boxes are read-only, so the label's access key leads to the button
        // that changes them.
        label->setBuddy(row.select);
        grid->addWidget(label, r, 0);
        grid->addWidget(row.name, r, 1);
        grid->addWidget(row.size, r, 2);
        grid->addWidget(row.select, r, 3);
        ++r;
    }
    auto* presets = new QHBoxLayout;
    presets->addWidget(cmdRecommendedFonts);
    presets->addWidget(cmdVantrelFonts);
    presets->addStretch();
    // After the loop r is 3, so the presets stand in the row below the three fonts, across all
    // four columns.
    grid->addLayout(presets, r, 0, 1, 4);
    grid->setColumnMinimumWidth(1, 180);

    auto* ok = new QHBoxLayout;
    ok->addStretch();
    ok->addWidget(cmdOK);
    ok->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraFonts);
    layout->addWidget(chkShowColumnHeaders);
    layout->addWidget(chkShowToolbar);
    layout->addWidget(optSelectFirst);
    layout->addWidget(optSelectLast);
    layout->addLayout(ok);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdProblemListFont, &QPushButton::clicked, this, &frmViewOptions::cmdProblemListFont_Click);
    connect(cmdProblemDescriptionFont, &QPushButton::clicked, this, &frmViewOptions::cmdProblemDescriptionFont_Click);
    connect(cmdFont, &QPushButton::clicked, this, &frmViewOptions::cmdFont_Click);
    connect(cmdRecommendedFonts, &QPushButton::clicked, this, &frmViewOptions::cmdRecommendedFonts_Click);
    connect(cmdVantrelFonts, &QPushButton::clicked, this, &frmViewOptions::cmdVantrelFonts_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmViewOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    Form_Load();
}

void frmViewOptions::Form_Load()
{
    ErrorLog::EndOfChain("frmViewOptions:Form_Load ", [&] {
        FONTS::SetFonts(this);
        // The menu command's text, without its access key and dots.
        setWindowTitle(Local::ResolveLocString(5316).remove(u'&').remove(QStringLiteral("...")));
        fraFonts->setTitle(Local::ResolveLocString(6800));
        for (QPushButton* b : {cmdProblemListFont, cmdProblemDescriptionFont, cmdFont})
            b->setText(Local::ResolveLocString(6804));
        cmdRecommendedFonts->setText(Local::ResolveLocString(6805));
        cmdVantrelFonts->setText(Local::ResolveLocString(6806));
        chkShowColumnHeaders->setText(Local::ResolveLocString(6807));
        chkShowToolbar->setText(Local::ResolveLocString(6808));
        optSelectFirst->setText(Local::ResolveLocString(6809));
        optSelectLast->setText(Local::ResolveLocString(6810));
        cmdOK->setText(Local::ResolveLocString(714));
        cmdCancel->setText(Local::ResolveLocString(705));

        const ProgramSettings& g = Settings();
        // Both lists have to keep the order of setRows, or a font would show in another row and be
        // stored there by OK.
        setRows({g.gstrProblemListFontName, g.gstrDescriptionFontName, g.gstrFontName},
                {g.gvntProblemListFontSize, g.gvntDescriptionFontSize, g.gvntFontSize});
        // Only the exact text "yes" ticks the box; anything else, an empty setting included,
        // leaves it clear.
        chkShowColumnHeaders->setChecked(g.gstrShowColumnHeaders == u"yes");
        chkShowToolbar->setChecked(g.gstrShowToolbar == u"yes");
        // Any value other than "first" counts as last, so one of the two options is always chosen.
        if (g.gstrProblemSelectedAfterQuery == u"first")
            optSelectFirst->setChecked(true);
        else
            optSelectLast->setChecked(true);
    });
}

// Index 0 is the problem list, 1 the problem description and 2 the general font. Only the boxes
// change; the settings wait for OK.
void frmViewOptions::setRows(const QString (&names)[3], const QString (&sizes)[3])
{
    txtProblemListFont->setText(names[0]);
    txtProblemListFontSize->setText(sizes[0]);
    txtProblemDescriptionFont->setText(names[1]);
    txtProblemDescriptionFontSize->setText(sizes[1]);
    txtFont->setText(names[2]);
    txtFontSize->setText(sizes[2]);
}

// Shared by the three font buttons. Name and size are set together, after the dialog has returned
// a choice, so a row does not end up with the name of one font and the size of another.
void frmViewOptions::selectFont(QLineEdit* name, QLineEdit* size)
{
    // A failing or cancelled dialog leaves the row as it was.
    try {
        const double current = FONTS::PointSize(size->text());
        // A replacement set through setFontDialog goes before the built-in dialog and is given the
        // same name and size.
        const auto choice = fontDialog() ? fontDialog()(name->text(), current) : chooseFont(this, name->text(), current);
        if (!choice)
            return;
        name->setText(choice->name);
        size->setText(choice->size);
    } catch (...) {
    }
}

void frmViewOptions::cmdProblemListFont_Click()
{
    selectFont(txtProblemListFont, txtProblemListFontSize);
}

void frmViewOptions::cmdProblemDescriptionFont_Click()
{
    selectFont(txtProblemDescriptionFont, txtProblemDescriptionFontSize);
}

void frmViewOptions::cmdFont_Click()
{
    selectFont(txtFont, txtFontSize);
}

// Fills all three rows with the same font at size 8. As with a font chosen by hand, nothing is
// stored until OK.
void frmViewOptions::cmdRecommendedFonts_Click()
{
    const QString sans = QStringLiteral("MS Sans Serif");
    const QString eight = QStringLiteral("8");
    setRows({sans, sans, sans}, {eight, eight, eight});
}

// Sets Courier New 9 for the problem list and description, while the general font becomes MS Sans
// Serif 8.
void frmViewOptions::cmdVantrelFonts_Click()
{
    const QString courier = QStringLiteral("Courier New");
    setRows({courier, courier, QStringLiteral("MS Sans Serif")}, {QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("8")});
}

void frmViewOptions::cmdOK_Click()
{
    // A settings file that cannot be written is shown; the dialog stays open.
    ErrorLog::EndOfChain("frmViewOptions:cmdOK_Click ", [&] {
        ProgramSettings& g = Settings();
        // Pointers to the nine settings this dialog writes. The old values are kept in the same
        // order, so before[i] belongs to chosen[i]. A setting added below has to be added here as
        // well, or a failed write would leave its new value in memory.
        QString* const chosen[] = {&g.gstrProblemListFontName, &g.gvntProblemListFontSize, &g.gstrDescriptionFontName,
                                   &g.gvntDescriptionFontSize,  &g.gstrFontName,            &g.gvntFontSize,
                                   &g.gstrShowColumnHeaders,    &g.gstrShowToolbar,         &g.gstrProblemSelectedAfterQuery};
        QStringList before;
        for (const QString* setting : chosen)
            before << *setting;
        g.gstrProblemListFontName = txtProblemListFont->text();
        g.gvntProblemListFontSize = txtProblemListFontSize->text();
        g.gstrDescriptionFontName = txtProblemDescriptionFont->text();
        g.gvntDescriptionFontSize = txtProblemDescriptionFontSize->text();
        g.gstrFontName = txtFont->text();
        g.gvntFontSize = txtFontSize->text();
        g.gstrShowColumnHeaders = chkShowColumnHeaders->isChecked() ? QStringLiteral("yes") : QStringLiteral("no");
        g.gstrShowToolbar = chkShowToolbar->isChecked() ? QStringLiteral("yes") : QStringLiteral("no");
        g.gstrProblemSelectedAfterQuery = optSelectFirst->isChecked() ? QStringLiteral("first") : QStringLiteral("last");
        try {
            // The call is given no values, so the choices have to be in Settings() before it.
            INIT::WriteSettings();
        } catch (...) {
            // The choices take effect only once stored: left in memory, a
            // Cancel would keep them and a later write would store them.
            for (qsizetype i = 0; i < before.size(); ++i)
                *chosen[i] = before[i];
            // Thrown on, so that the error is reported and the lines below, which refresh the
            // windows and close the dialog, are not reached.
            throw;
        }
        // Every open window gets the new fonts, and those that are problem lists then adjust their
        // size. The cast gives null for other kinds of window, which skip that step.
        for (IMainWindow* form : FORMS().gcolForms) {
            form->SetFonts();
            if (auto* list = dynamic_cast<IProblemListWindow*>(form))
                list->AdjustFormSize();
        }
        accept();
    });
}

// Blocks until the dialog is closed. Each call builds a new dialog, so choices dropped by Cancel
// do not show up again the next time.
void frmViewOptions::ShowViewOptions(QWidget* over)
{
    frmViewOptions dialog(over);
    UTIL::CenterFormOnForm(&dialog, over);
    dialog.exec();
}

namespace {
// The variable exists for its initializer, which registers the reset as the program loads. The
// reset empties the replacement, so chooseFont is used again afterwards.
const bool registered = ProgramState::AddReset([] { fontDialog() = {}; });
} // namespace
