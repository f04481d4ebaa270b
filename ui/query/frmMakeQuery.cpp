/*
 * Builds a query from eight status boxes (rule A), seven field rows (rules B to H), a condition
 * over those letters and a view. Initialize must come first, as it fetches the project
 * configuration and fills the lists; LoadQuery then puts an existing query in for editing.
 * readInput copies the widgets into a plain structure, the QueryBuilderRules and
 * QueryBuilderCondition functions work on that copy, and writeRows puts changed rows back.
 * cmdOk_Click joins these steps and either replaces the edited query or offers the new one for
 * saving and runs it. Entries unknown to the configuration are kept in red until another is
 * chosen.
 */
#include "ui/query/frmMakeQuery.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/ListControlSort.h"
#include "model/SharedSubs.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/query/clsQuery.h"
#include "ui/query/rules/NameFilter.h"
#include "ui/query/frmSaveQuery.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The key code the KeyUp handlers compare with; eventFilter translates Qt::Key_Delete into it.
constexpr int KeyDelete = 46;
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// Places of the status boxes in the frame (row, column), box 1 to 8.
constexpr struct { int row, column; } kStatusPlace[8] = {
    {0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3},
};

// Sets three palette roles because line edits, combo boxes and labels do not all draw their text
// with the same one.
void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

// An empty palette drops the widget's own colours, so it inherits them again from its parent or
// the application.
void resetTextColour(QWidget* w)
{
    w->setPalette(QPalette());
}

QLabel* letterLabel(const QString& letter)
{
    auto* label = new QLabel(letter);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

void warn(qint32 text, qint32 title, const QStringList& pairs = {})
{
    UserPrompt::current().msgBox(Local::ResolveLocString(text, pairs), Vb::vbExclamation, Local::ResolveLocString(title));
}

} // namespace

frmMakeQuery::frmMakeQuery(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmMakeQuery"));

    Label3 = new QLabel;
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtQueryName = new QLineEdit;
    txtQueryName->setObjectName(QStringLiteral("txtQueryName"));
    auto* nameValidator = new NameValidator(txtQueryName);
    connect(nameValidator, &NameValidator::dropped, this, [] { QApplication::beep(); });
    txtQueryName->setValidator(nameValidator);
    Label3->setBuddy(txtQueryName);

    fraStatus = new QGroupBox;
    fraStatus->setObjectName(QStringLiteral("fraStatus"));
    Label1 = letterLabel(QStringLiteral("A"));
    auto* statusGrid = new QGridLayout(fraStatus);
    for (int i = 1; i <= 8; ++i) {
        chkStatus[size_t(i)] = new QCheckBox;
        chkStatus[size_t(i)]->setObjectName(QStringLiteral("chkStatus%1").arg(i));
        // Boxes count from 1 and the place table from 0: box 3 reads entry 2, which is row 0,
        // column 1.
        statusGrid->addWidget(chkStatus[size_t(i)], kStatusPlace[i - 1].row, kStatusPlace[i - 1].column);
    }
    cmdInvert = new QPushButton;
    cmdInvert->setObjectName(QStringLiteral("cmdInvert"));
    cmdInvert->setAutoDefault(false);
    auto* invertRow = new QHBoxLayout;
    invertRow->addWidget(cmdInvert);
    invertRow->addStretch();
    statusGrid->addLayout(invertRow, 2, 1, 1, 3);
    statusGrid->setHorizontalSpacing(18);

    for (int k = 0; k < 7; ++k) {
        const size_t i = size_t(k);
        // Row 0 becomes B and row 6 becomes H; A belongs to the status boxes.
        Label2[i] = letterLabel(QString(QChar(u'B' + k)));
        cmbFieldName[i] = new ComboBox;
        // Sorting brings the blank entry to index 0, which Initialize and the Delete key rely on
        // to empty a row.
        cmbFieldName[i]->Sorted = true;
        cmbFieldName[i]->setObjectName(QStringLiteral("cmbFieldName%1").arg(k));
        cmbFieldName[i]->setMinimumContentsLength(22);
        cmbFieldName[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The filter turns focus changes and the Delete key into handler calls. The value box gets
        // no filter, so Delete there stays ordinary text editing.
        cmbFieldName[i]->installEventFilter(this);
        cmbFieldRelation[i] = new ComboBox;
        cmbFieldRelation[i]->setObjectName(QStringLiteral("cmbFieldRelation%1").arg(k));
        cmbFieldRelation[i]->setMinimumContentsLength(14);
        cmbFieldRelation[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cmbFieldRelation[i]->installEventFilter(this);
        cmbFieldValue[i] = new ComboBox;
        cmbFieldValue[i]->setEditable(true);
        cmbFieldValue[i]->setObjectName(QStringLiteral("cmbFieldValue%1").arg(k));
        cmbFieldValue[i]->setMinimumContentsLength(20);
        cmbFieldValue[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        Label2[i]->setBuddy(cmbFieldName[i]);
    }
    cmdAdjust = new QPushButton;
    cmdAdjust->setObjectName(QStringLiteral("cmdAdjust"));
    cmdAdjust->setAutoDefault(false);
    cmdAdjust->setToolTip(QStringLiteral("Adjust rule definitions to be sequential"));

    Label4 = new QLabel;
    Label4->setAlignment(Qt::AlignCenter);
    Label5 = new QLabel;
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtCondition = new QLineEdit;
    txtCondition->setObjectName(QStringLiteral("txtCondition"));
    Label5->setBuddy(txtCondition);
    cmdOk = new QPushButton;
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    // OK is the default button, and the other buttons have autoDefault off, so they do not take
    // Enter over when they get the focus.
    cmdOk->setDefault(true);
    lblView = new QLabel;
    lblView->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmbView = new ComboBox;
    cmbView->setObjectName(QStringLiteral("cmbView"));
    // A long view name must not widen the window past the screen: the box
    // keeps its width and shows the name's start.
    cmbView->setMinimumContentsLength(30);
    cmbView->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lblView->setBuddy(cmbView);
    cmdCancel = new QPushButton;
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(8);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(txtQueryName, 0, 1, 1, 3);
    grid->addWidget(Label1, 1, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(fraStatus, 1, 1, 1, 3);
    grid->setRowMinimumHeight(2, 6);
    for (int k = 0; k < 7; ++k) {
        const size_t i = size_t(k);
        grid->addWidget(Label2[i], 3 + k, 0);
        grid->addWidget(cmbFieldName[i], 3 + k, 1);
        grid->addWidget(cmbFieldRelation[i], 3 + k, 2);
        grid->addWidget(cmbFieldValue[i], 3 + k, 3);
    }
    grid->addWidget(cmdAdjust, 3, 4);
    grid->setRowMinimumHeight(10, 6);
    grid->addWidget(Label4, 11, 1, 1, 3);
    grid->addWidget(Label5, 12, 0);
    grid->addWidget(txtCondition, 12, 1, 1, 3);
    grid->addWidget(cmdOk, 12, 4);
    grid->setRowMinimumHeight(13, 6);
    grid->addWidget(lblView, 14, 0, 1, 2);
    grid->addWidget(cmbView, 14, 2, 1, 2);
    grid->addWidget(cmdCancel, 14, 4);
    grid->setColumnMinimumWidth(4, 96);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Tab follows the rows, then the condition, OK, the view and Cancel.
    QWidget* order[] = {txtQueryName, chkStatus[1], chkStatus[3], chkStatus[6], chkStatus[7], chkStatus[2],
                        chkStatus[4], chkStatus[5], chkStatus[8], cmdInvert};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    QWidget* previous = cmdInvert;
    for (size_t i = 0; i < 7; ++i) {
        for (QWidget* w : {static_cast<QWidget*>(cmbFieldName[i]), static_cast<QWidget*>(cmbFieldRelation[i]),
                           static_cast<QWidget*>(cmbFieldValue[i])}) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
    for (QWidget* w : {static_cast<QWidget*>(cmdAdjust), static_cast<QWidget*>(txtCondition),
                       static_cast<QWidget*>(cmdOk), static_cast<QWidget*>(cmbView), static_cast<QWidget*>(cmdCancel)}) {
        setTabOrder(previous, w);
        previous = w;
    }

    for (int k = 0; k < 7; ++k) {
        // Captures k by value, so each box reports its own row after the loop has ended.
        connect(cmbFieldName[size_t(k)], &ComboBox::Click, this, [this, k] { cmbFieldName_Click(k); });
        connect(cmbFieldRelation[size_t(k)], &ComboBox::Click, this, [this, k] { cmbFieldRelation_Click(k); });
    }
    connect(cmdInvert, &QPushButton::clicked, this, &frmMakeQuery::cmdInvert_Click);
    connect(cmbView, &ComboBox::Click, this, &frmMakeQuery::cmbView_Click);
    connect(txtCondition, &QLineEdit::textChanged, this, &frmMakeQuery::txtCondition_Change);
    connect(cmdAdjust, &QPushButton::clicked, this, &frmMakeQuery::cmdAdjust_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMakeQuery::cmdCancel_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmMakeQuery::cmdOk_Click);

    // -1 means that the row has no undefined entry. Set before anything can select an entry.
    m_fieldRedAt.fill(-1);
    Form_Load();
}

frmMakeQuery::~frmMakeQuery() = default;

// Only the fonts are set here; the captions and lists wait for Initialize, which needs the problem
// list window.
void frmMakeQuery::Form_Load()
{
    ErrorLog::EndOfChain("frmMakeQuery:Form_Load ", [&] { FONTS::SetFonts(this); });
}

void frmMakeQuery::setCaptions()
{
    // The title is also the mode switch that isNewMode reads, so calling setCaptions puts the
    // builder into new mode.
    setWindowTitle(Local::ResolveLocString(4500));
    Label3->setText(Local::ResolveLocString(4501));
    fraStatus->setTitle(Local::ResolveLocString(4502));
    for (int i = 1; i <= 8; ++i)
        chkStatus[size_t(i)]->setText(Local::ResolveLocString(QueryBuilderRules::StatusCaptionText(i - 1)));
    cmdInvert->setText(Local::ResolveLocString(4512));
    cmdAdjust->setText(Local::ResolveLocString(4513));
    Label4->setText(Local::ResolveLocString(4514));
    Label5->setText(Local::ResolveLocString(4515));
    lblView->setText(Local::ResolveLocString(4516));
    cmdOk->setText(Local::ResolveLocString(714));
    cmdCancel->setText(Local::ResolveLocString(705));
}

// Brings the builder to the state of a new query and must run before LoadQuery, which uses the
// configuration fetched here without checking it. It raises an error when there is no problem list
// window or no configuration.
void frmMakeQuery::Initialize()
{
    withErrorTag("frmMakeQuery:Initialize ", [&] {
        IProblemListWindow* list = FORMS().gfrmProblemList;
        if (!list || !list->ProjectConfiguration())
            Raise(VbErr::ObjectNotSet);
        mudtProjectConfiguration = list->ProjectConfiguration();
        txtQueryName->setText(Local::ResolveLocString(4000));

        const QStringList labels = QueryBuilderRules::FieldLabels(*mudtProjectConfiguration);
        for (int k = 0; k < 7; ++k) {
            const size_t i = size_t(k);
            // The red mark goes before the list is emptied, so a Click during the refill finds no
            // mark and does not try to remove an entry at an old index.
            setFieldRed(k, false);
            UTIL::ClearList(*cmbFieldName[i]);
            // Empty labels are skipped so that the list ends up with just the one blank entry
            // added after the loop.
            for (const QString& label : labels)
                if (!label.isEmpty())
                    cmbFieldName[i]->AddItem(label);
            cmbFieldName[i]->AddItem(QString());
            cmbFieldName[i]->setListIndex(0);
            cmbFieldRelation[i]->Clear();
            cmbFieldValue[i]->Clear();
            mvntFieldOnEntry[i].clear();
            // No value from a file belongs to the row any more; LoadQuery sets it again for the
            // rows it fills.
            m_savedValue[i].reset();
        }
        txtCondition->clear();
        setConditionProposed(false);

        setViewRed(false);
        cmbView->Clear();
        cmbView->AddItem(Local::ResolveLocString(4808));
        // The current view's own file name is left out of the saved views. The text added above
        // the loop stays first and is the initial choice.
        for (const auto& view : VIEW().gcolSavedViews)
            if (view->Name != View::CurrentViewFileName)
                cmbView->AddItem(view->Name);
        cmbView->setListIndex(0);

        setCaptions();
        // Sized now, so callers centre the window by its real size.
        adjustSize();
    });
}

// Shows an existing query for editing; Initialize must have run. The status rule goes to the check
// boxes and the other rules fill the rows from the top, in the order they are stored. The query is
// kept in mudtQuery, because OK needs its old name to replace it.
void frmMakeQuery::LoadQuery(const std::shared_ptr<clsQuery>& q)
{
    withErrorTag("frmMakeQuery:LoadQuery ", [&] {
        // Any title other than text 4500 makes isNewMode false, so this line is what switches OK
        // from saving to replacing.
        setWindowTitle(Local::ResolveLocString(4541));
        mudtQuery = q;
        txtQueryName->setText(q->Name);
        txtCondition->setText(q->Condition);
        // Adds the view's name when the list lacks it, so a query naming a missing view still
        // shows that name.
        UTIL::SelectOrAddListItem(q->View, *cmbView);

        QString message;
        // An invalid query is loaded all the same after the message, so the user can repair it
        // here.
        if (!Query::QueryIsValid(*q, *mudtProjectConfiguration, message)) {
            UserPrompt::current().msgBox(message, Vb::vbExclamation, Local::ResolveLocString(4519));
            if (QueryBuilderRules::MessageNamesView(message))
                setViewRed(true, cmbView->ListIndex());
        }

        int k = 0;
        for (const auto& rule : q->Rules) {
            if (rule->FieldName == u"Status Abbreviation") {
                const auto boxes = QueryBuilderRules::StatusBoxesOf(rule->FieldValue);
                // StatusBoxesOf counts from 0, so its entry 0 belongs to box 1. The continue below
                // keeps k unchanged: a status rule takes no row.
                for (int i = 1; i <= 8; ++i)
                    chkStatus[size_t(i)]->setChecked(boxes[size_t(i - 1)]);
                continue;
            }
            // A file may hold more field rules than the builder has rows.
            if (k >= 7)
                Raise(VbErr::SubscriptOutOfRange);
            const size_t i = size_t(k);
            ComboBox& field = *cmbFieldName[i];
            if (SharedSubs::FieldExists(rule->FieldName, *mudtProjectConfiguration)) {
                UTIL::SelectOrAddListItem(SharedSubs::FieldNameToLabel(rule->FieldName, *mudtProjectConfiguration), field);
            } else {
                // The place is worked out first because setFieldRed must remember the index of
                // exactly this entry, to take it out again later.
                const qint32 at = SortedInsertPosition(field, rule->FieldName);
                field.AddItem(rule->FieldName, at);
                field.setListIndex(at);
                setFieldRed(k, true, at);
            }
            // The offers must be in place before the rule's own relation and value are selected,
            // since both calls empty their boxes. They go by the label shown in the box, not by
            // the field name in the file.
            Init_Field_Relation(k, field.Text());
            Init_Field_Value(k, field.Text());
            UTIL::SelectOrAddListItem(Local::EnglishToLocal(rule->Relation), *cmbFieldRelation[i]);
            UTIL::SelectOrAddListItem(Local::EnglishToLocal(rule->FieldValue), *cmbFieldValue[i]);
            // Keeps the value as stored, next to its translated form in the box; readInput hands
            // both on.
            m_savedValue[i] = rule->FieldValue;
            ++k;
        }
    });
}

// Runs the builder modally on the stack, so it is gone when the call returns. Centring comes after
// Initialize, which gives the window its final size.
void frmMakeQuery::ShowForNewQuery(QWidget* over)
{
    frmMakeQuery builder(over);
    builder.Initialize();
    UTIL::CenterFormOnForm(&builder, over);
    builder.setWindowTitle(Local::ResolveLocString(4500));
    builder.exec();
}

// Refills the relations that suit the field and selects the first, so a row with a field starts
// with a relation whenever there is one to offer. A blank label leaves the box empty.
void frmMakeQuery::Init_Field_Relation(int index, const QString& label)
{
    withErrorTag("frmMakeQuery:Init_Field_Relation ", [&] {
        ComboBox& box = *cmbFieldRelation[size_t(index)];
        UTIL::ClearList(box);
        if (label.isEmpty())
            return;
        for (const QString& relation : QueryBuilderRules::RelationsFor(label, *mudtProjectConfiguration))
            box.AddItem(relation);
        if (box.ListCount() > 0)
            box.setListIndex(0);
    });
}

// Offers the field's values but selects none, because the user may also type one.
void frmMakeQuery::Init_Field_Value(int index, const QString& label)
{
    withErrorTag("frmMakeQuery:Init_Field_Value ", [&] {
        ComboBox& box = *cmbFieldValue[size_t(index)];
        box.Clear();
        if (label.isEmpty())
            return;
        for (const QString& value : QueryBuilderRules::ValuesFor(label, *mudtProjectConfiguration))
            box.AddItem(value);
    });
}

// Only watches: the handlers run first, then the event goes on to the base class, so the boxes
// behave as usual.
bool frmMakeQuery::eventFilter(QObject* watched, QEvent* event)
{
    for (int k = 0; k < 7; ++k) {
        const size_t i = size_t(k);
        if (watched == cmbFieldName[i]) {
            if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
                // A drop-down opening or another window taking the focus is not leaving the box.
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                    if (event->type() == QEvent::FocusIn)
                        cmbFieldName_GotFocus(k);
                    else
                        cmbFieldName_LostFocus(k);
                }
            } else if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
                cmbFieldName_KeyUp(k, KeyDelete);
            }
            break;
        }
        if (watched == cmbFieldRelation[i]) {
            if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
                cmbFieldRelation_KeyUp(k, KeyDelete);
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Remembers the text at entry, for cmbFieldName_LostFocus to compare with.
void frmMakeQuery::cmbFieldName_GotFocus(int index)
{
    mvntFieldOnEntry[size_t(index)] = cmbFieldName[size_t(index)]->Text();
}

// Rebuilds the row's relation and value only when the field has changed; just passing through with
// Tab must not wipe what was chosen there.
void frmMakeQuery::cmbFieldName_LostFocus(int index)
{
    ErrorLog::EndOfChain("frmMakeQuery:cmbFieldName_LostFocus ", [&] {
        const QString text = cmbFieldName[size_t(index)]->Text();
        if (text == mvntFieldOnEntry[size_t(index)])
            return;
        // The new text becomes the reference, so a second call for the same change does nothing.
        // This matters when OK calls the handler before the focus really leaves.
        mvntFieldOnEntry[size_t(index)] = text;
        Init_Field_Relation(index, text);
        Init_Field_Value(index, text);
    });
}

// Once another entry is chosen, the red undefined one is taken out of the list and cannot be
// picked again. Choosing the red entry itself changes nothing.
void frmMakeQuery::cmbFieldName_Click(int index)
{
    ErrorLog::EndOfChain("frmMakeQuery:cmbFieldName_Click ", [&] {
        const size_t i = size_t(index);
        if (!m_fieldRed[i] || cmbFieldName[i]->ListIndex() == m_fieldRedAt[i])
            return;
        // The index is copied first, since setFieldRed resets it to -1. Clearing the mark before
        // the removal also makes a Click caused by RemoveItem return at once.
        const qint32 at = m_fieldRedAt[i];
        setFieldRed(index, false);
        if (at >= 0 && at < cmbFieldName[i]->ListCount())
            cmbFieldName[i]->RemoveItem(at);
    });
}

// Delete empties the whole row: index 0 is the blank field, and the relation and value go with it.
void frmMakeQuery::cmbFieldName_KeyUp(int index, int keyCode)
{
    ErrorLog::EndOfChain("frmMakeQuery:cmbFieldName_KeyUp ", [&] {
        if (keyCode != KeyDelete)
            return;
        const size_t i = size_t(index);
        cmbFieldName[i]->setListIndex(0);
        UTIL::ClearList(*cmbFieldRelation[i]);
        cmbFieldValue[i]->Clear();
    });
}

void frmMakeQuery::cmbFieldRelation_Click(int)
{
    update();
}

// Delete in the relation box clears the field and value too, not just the relation.
void frmMakeQuery::cmbFieldRelation_KeyUp(int index, int keyCode)
{
    cmbFieldName_KeyUp(index, keyCode);
}

void frmMakeQuery::cmdInvert_Click()
{
    for (int i = 1; i <= 8; ++i)
        chkStatus[size_t(i)]->setChecked(!chkStatus[size_t(i)]->isChecked());
}

// Works as cmbFieldName_Click does for a field: a red view leaves the list when another is chosen,
// with its index copied before the mark is cleared.
void frmMakeQuery::cmbView_Click()
{
    ErrorLog::EndOfChain("frmMakeQuery:cmbView_Click ", [&] {
        if (!m_viewRed || cmbView->ListIndex() == m_viewRedAt)
            return;
        const qint32 at = m_viewRedAt;
        setViewRed(false);
        if (at >= 0 && at < cmbView->ListCount())
            cmbView->RemoveItem(at);
    });
}

// Runs on every change of the text, by the user or by code, so a proposal loses its blue colour
// with the first edit.
void frmMakeQuery::txtCondition_Change()
{
    setConditionProposed(false);
}

void frmMakeQuery::cmdAdjust_Click()
{
    ErrorLog::EndOfChain("frmMakeQuery:cmdAdjust_Click ", [&] { AdjustRuleSettings(); });
}

void frmMakeQuery::cmdCancel_Click()
{
    // Tag records how the builder was left, apart from the dialog result.
    Tag = QStringLiteral("Cancel");
    done(QDialog::Rejected);
}

// Esc arrives here and so sets Tag just as the Cancel button does.
void frmMakeQuery::reject()
{
    cmdCancel_Click();
}

// Keeps the flag, the index and the colour in step; use it rather than setting them singly. The
// index is meaningful only while the row is red, and -1 otherwise.
void frmMakeQuery::setFieldRed(int index, bool red, qint32 at)
{
    const size_t i = size_t(index);
    m_fieldRed[i] = red;
    m_fieldRedAt[i] = red ? at : -1;
    if (red)
        setTextColour(cmbFieldName[i], Red);
    else
        resetTextColour(cmbFieldName[i]);
}

void frmMakeQuery::setViewRed(bool red, qint32 at)
{
    m_viewRed = red;
    m_viewRedAt = red ? at : -1;
    if (red)
        setTextColour(cmbView, Red);
    else
        resetTextColour(cmbView);
}

// Blue marks a condition put in by the builder rather than typed. Call this after setting the
// text, because txtCondition_Change clears the mark.
void frmMakeQuery::setConditionProposed(bool proposed)
{
    m_conditionProposed = proposed;
    if (proposed)
        setTextColour(txtCondition, Blue);
    else
        resetTextColour(txtCondition);
}

// The mode is read from the window title, so a change to the title, or to when it is set, also
// changes what OK does.
bool frmMakeQuery::isNewMode() const
{
    return windowTitle() == Local::ResolveLocString(4500);
}

// Takes a copy of the whole input, so the rule functions can alter it without touching the
// widgets. Status box 1 goes to entry 0, and the row letters come from the tags that writeRows
// left.
QueryBuilderRules::Input frmMakeQuery::readInput() const
{
    QueryBuilderRules::Input in;
    in.Name = txtQueryName->text();
    for (int i = 1; i <= 8; ++i)
        in.Status[size_t(i - 1)] = chkStatus[size_t(i)]->isChecked();
    for (size_t i = 0; i < 7; ++i) {
        in.Rows[i].Field = cmbFieldName[i]->Text();
        in.Rows[i].OldLetter = m_fieldTag[i];
        in.Rows[i].Relation = cmbFieldRelation[i]->Text();
        in.Rows[i].Value = cmbFieldValue[i]->Text();
        in.Rows[i].Red = m_fieldRed[i];
        in.Rows[i].Saved = m_savedValue[i];
    }
    in.Condition = txtCondition->text();
    in.View = cmbView->Text();
    return in;
}

// Puts adjusted rows back in two passes: the first removes the red entries from their old rows,
// the second fills the rows and marks red where the entry now belongs. In a single pass, a mark
// just set for a moved entry could be mistaken for an old one.
void frmMakeQuery::writeRows(const QueryBuilderCondition::RuleRows& rows)
{
    // An undefined entry leaves the box it was in; it moves with its row.
    for (size_t i = 0; i < 7; ++i)
        if (m_fieldRed[i]) {
            const qint32 at = m_fieldRedAt[i];
            setFieldRed(int(i), false);
            if (at >= 0 && at < cmbFieldName[i]->ListCount())
                cmbFieldName[i]->RemoveItem(at);
        }
    for (size_t i = 0; i < 7; ++i) {
        const auto& row = rows[i];
        // Adds the text when the box lacks it, which is how an undefined field appears in its new
        // row.
        UTIL::SelectOrAddListItem(row.Field, *cmbFieldName[i]);
        m_fieldTag[i] = row.OldLetter;
        UTIL::SelectOrAddListItem(row.Relation, *cmbFieldRelation[i]);
        cmbFieldValue[i]->setEditText(row.Value);
        m_savedValue[i] = row.Saved;
        // Read after the selection above, so the remembered index is that of the entry now shown.
        if (row.Red)
            setFieldRed(int(i), true, cmbFieldName[i]->ListIndex());
        // With the reference equal to the new field, leaving the box does not rebuild the row and
        // wipe the relation and value just written.
        mvntFieldOnEntry[i] = row.Field;
    }
}

// The rows and the condition are adjusted together on one copy, so the letters in the condition
// can follow rows that move.
void frmMakeQuery::AdjustRuleSettings()
{
    withErrorTag("frmMakeQuery:AdjustRuleSettings ", [&] {
        auto in = readInput();
        QueryBuilderCondition::AdjustRuleSettings(in.Rows, in.Condition);
        writeRows(in.Rows);
        // setText moves the cursor to the end and drops the undo history, so an unchanged
        // condition is left alone.
        if (txtCondition->text() != in.Condition)
            txtCondition->setText(in.Condition);
    });
}

bool frmMakeQuery::VerifyConditionSyntax(const QString& condition)
{
    return withErrorTag("frmMakeQuery:VerifyConditionSyntax ", [&] {
        const auto refusal = QueryBuilderCondition::VerifyConditionSyntax(condition);
        if (!refusal)
            return true;
        // The focus is set before the message opens, so the user is back in the condition when it
        // closes.
        txtCondition->setFocus();
        warn(refusal->Text, refusal->Title, refusal->Pairs);
        return false;
    });
}

bool frmMakeQuery::RulesAreUsedIffDefined()
{
    return withErrorTag("frmMakeQuery:RulesAreUsedIffDefined ", [&] {
        // DefinedLetters comes from a fresh reading of the widgets, so the check compares the
        // condition with the rows as they stand now.
        const auto refusal = QueryBuilderCondition::RulesAreUsedIffDefined(readInput().DefinedLetters(), txtCondition->text());
        if (!refusal)
            return true;
        warn(refusal->Text, refusal->Title, refusal->Pairs);
        return false;
    });
}

// Proposes a condition from the ticked status boxes and the rows that count as defined. It only
// returns the text; the condition box is not changed.
QString frmMakeQuery::MakeDefaultCondition()
{
    QString condition;
    ErrorLog::EndOfChain("frmMakeQuery:MakeDefaultCondition ", [&] {
        const auto in = readInput();
        std::array<bool, 7> defined{};
        for (int row = 0; row < 7; ++row)
            defined[size_t(row)] = in.RowDefined(row);
        condition = QueryBuilderCondition::MakeDefaultCondition(in.AnyStatusTicked(), defined);
    });
    return condition;
}

// Moves the focus to the input at fault, then shows the message. Row is read only for
// Focus::Value, where it must be 0 to 6.
void frmMakeQuery::showRefusal(const QueryBuilderRules::Refusal& refusal)
{
    using QueryBuilderRules::Focus;
    switch (refusal.FocusOn) {
    case Focus::Name:
        txtQueryName->setFocus();
        break;
    case Focus::Value:
        cmbFieldValue[size_t(refusal.Row)]->setFocus();
        break;
    case Focus::Condition:
        txtCondition->setFocus();
        break;
    case Focus::Unchanged:
        break;
    }
    warn(refusal.Text, refusal.Title, refusal.Pairs);
}

// Treats a field box that has the focus as if it were being left, so a changed field gets its
// relations and values before the input is read.
void frmMakeQuery::settleFocusedFieldBox()
{
    for (int k = 0; k < 7; ++k)
        if (cmbFieldName[size_t(k)]->hasFocus())
            cmbFieldName_LostFocus(k);
}

// Checks the input, builds the query, then takes one of two ways: an edited query replaces the
// saved one, a new one is offered for saving and then run. A refusal by the checks returns with
// the builder still open.
void frmMakeQuery::cmdOk_Click()
{
    ErrorLog::EndOfChain("frmMakeQuery:cmdOk_Click ", [&] {
        // Enter chooses OK without the focus leaving a field box; its offers
        // follow first, as they do when OK is clicked.
        settleFocusedFieldBox();
        Tag = QStringLiteral("OK");

        // Not const, because CheckOk may change the condition and the rows; effects tells which of
        // them must be written back.
        auto in = readInput();
        QueryBuilderRules::CheckEffects effects;
        // Holds the saved name while editing and nothing for a new query, which tells CheckOk
        // which case it has.
        const std::optional<QString> editedName =
            isNewMode() || !mudtQuery ? std::nullopt : std::optional<QString>(mudtQuery->Name);
        const auto refusal = QueryBuilderRules::CheckOk(in, *mudtProjectConfiguration, editedName, effects);
        if (effects.ConditionProposed) {
            txtCondition->setFocus();
            // The order matters: setText triggers txtCondition_Change, which clears the proposal
            // mark, so the blue is set afterwards.
            txtCondition->setText(in.Condition);
            setConditionProposed(true);
        }
        if (effects.Adjusted) {
            writeRows(in.Rows);
            if (txtCondition->text() != in.Condition)
                txtCondition->setText(in.Condition);
        }
        // Tested only after the write-backs, so a refusal still leaves the proposed condition or
        // the adjusted rows on screen for the user to judge.
        if (refusal) {
            showRefusal(*refusal);
            return;
        }

        const auto query = QueryBuilderRules::BuildQuery(in, *mudtProjectConfiguration);
        IProblemListWindow* list = FORMS().gfrmProblemList;
        if (!list || !list->ProjectConfiguration())
            Raise(VbErr::ObjectNotSet);
        // Refreshed before the final check, so the query is tested against the configuration as it
        // is now, not as it was when the builder opened.
        list->ProjectConfiguration()->Refresh();
        QString message;
        if (!Query::QueryIsValid(*query, *list->ProjectConfiguration(), message)) {
            UserPrompt::current().msgBox(message + QStringLiteral("\r\r") + Local::ResolveLocString(4526),
                                         Vb::vbExclamation, Local::ResolveLocString(4519));
            // A query that fails here closes the builder unsaved, with Tag empty rather than OK or
            // Cancel.
            Tag.clear();
            done(QDialog::Rejected);
            return;
        }

        if (!isNewMode() && mudtQuery) {
            // A value its file cannot hold is refused before anything is
            // written; the builder stays open with the input, as after a
            // failed write, which leaves the saved query as it was.
            if (const QString problem = query->FileProblem(); !problem.isEmpty()) {
                UserPrompt::current().msgBox(problem, Vb::vbExclamation, Local::ResolveLocString(7304));
                return;
            }
            // Looks the saved query up by its old name, so a query renamed in the builder still
            // replaces the right one. On false the builder stays open.
            if (!Query::ReplaceQuery(mudtQuery->Name, query))
                return;
            done(QDialog::Accepted);
            return;
        }

        {
            // The block ends the save dialog's life before the builder closes and the query runs.
            frmSaveQuery save(this);
            save.NewQuery = query;
            save.txtQueryName->setText(txtQueryName->text());
            UTIL::CenterFormOnForm(&save, this);
            // The result is not read: the new query runs below whether or not the user saved it.
            save.exec();
        }
        // The builder closes first, then the list takes the query as its current one and runs it.
        done(QDialog::Accepted);
        list->setCurrentQuery(query);
        list->DoQuery(query);
    });
}
