/*
 * Lets the user define a new custom field or change an existing one in a modal dialog. The
 * constructor builds the controls and loads the defaults for a new field; CopyFieldToForm then
 * replaces these with an existing definition. The chosen type decides which controls are usable,
 * through CmbFieldType_Click and the enable and disable methods it calls. For a subchoice field
 * the list box shows the entries of one parent choice at a time, while mcolSubchoices holds the
 * lists of them all. OK validates the form, writes it into mudtCustomField and sets Tag, which
 * Cancel sets too.
 */
#include "ui/config/frmFields.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/CodePageGuard.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/clsString.h"
#include "core/clsStringList.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/ListBox.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

using namespace FieldDialog;

namespace {

QString T(qint32 number)
{
    return Local::ResolveLocString(number);
}

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Refuses typed or pasted text holding any of the characters, with a beep.
class RefuseCharacters : public QValidator {
public:
    RefuseCharacters(QString refused, QObject* parent) : QValidator(parent), m_refused(std::move(refused)) {}
    // Invalid makes the line edit drop the whole edit, not just the refused character: pasting
    // "a;b" into the name box inserts nothing.
    State validate(QString& input, int&) const override
    {
        for (QChar c : input)
            if (m_refused.contains(c)) {
                QApplication::beep();
                return Invalid;
            }
        return Acceptable;
    }

private:
    QString m_refused;
};

// Layout of the dialog, in twips.
constexpr double LabelLeft = 120, LabelWidth = 1440, BoxLeft = 1680, BoxWidth = 2415, BoxHeight = 315,
                 LabelHeight = 255;
// Indexed by the row number given to the row helper. Rows are 480 apart and boxes 315 high, which
// leaves a gap of 165.
constexpr double RowTops[] = {480, 960, 1440, 1920, 2400, 2880, 3360};
// The list starts at 300 in its frame. Tall, it ends at 3285, just above the new-choice label at
// 3420; short, it ends at 2505, which makes room for the parent-choice label at 2580.
constexpr double ChoiceListTall = 2985, ChoiceListShort = 2205;

} // namespace

// The controls must exist before Form_Load fills them. Form_Load accepts a null configuration and
// leaves the positions empty, but later handlers dereference it, so a dialog the user works with
// needs one.
frmFields::frmFields(std::shared_ptr<clsProjectConfiguration> configuration, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      ProjectConfiguration(std::move(configuration))
{
    setObjectName(QStringLiteral("frmFields"));
    setModal(true);
    buildControls();
    Form_Load();
}

frmFields::~frmFields() = default;

void frmFields::buildControls()
{
    // The inside of a 9450 by 6600 twip window, made tall enough for the
    // transactions frame at its foot.
    Twips::SetClientSize(this, 9450 - Twips::FrameWidth, 6600);
    auto row = [this](QLabel*& label, const char* labelName, QWidget* box, int row) {
        label = named(new QLabel(this), labelName);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(box);
        // The offset of 30 centres a label of height 255 on a box of height 315.
        Twips::SetGeometry(label, LabelLeft, RowTops[row] + 30, LabelWidth, LabelHeight);
        Twips::SetGeometry(box, BoxLeft, RowTops[row], BoxWidth, BoxHeight);
    };
    auto list = [this](const char* name) {
        auto* c = named(new ComboBox(this), name);
        c->setEditable(false);
        return c;
    };
    txtFieldName = named(new QLineEdit(this), "txtFieldName");
    txtFieldName->setValidator(new RefuseCharacters(QStringLiteral(";"), txtFieldName));
    // The limits bind typing; a stored name or default is shown and kept whole.
    CodePageGuard::SetMaxLength(txtFieldName, NameMaxLength);
    txtFieldLabel = named(new QLineEdit(this), "txtFieldLabel");
    txtFieldLabel->setValidator(new RefuseCharacters(QStringLiteral("[]"), txtFieldLabel));
    cmbFieldType = list("cmbFieldType");
    cmbParentField = list("cmbParentField");
    cmbFieldLength = list("cmbFieldLength");
    cmbPosition = list("cmbPosition");
    txtDefaultValue = named(new QLineEdit(this), "txtDefaultValue");
    row(Label1, "Label1", txtFieldName, 0);
    row(Label2, "Label2", txtFieldLabel, 1);
    row(Label3, "Label3", cmbFieldType, 2);
    row(lblParentField, "lblParentField", cmbParentField, 3);
    row(Label4, "Label4", cmbFieldLength, 4);
    row(Label5, "Label5", cmbPosition, 5);
    row(Label6, "Label6", txtDefaultValue, 6);
    chkEntryRequired = named(new QCheckBox(this), "chkEntryRequired");
    Twips::SetGeometry(chkEntryRequired, BoxLeft, 3840, 2800, LabelHeight);
    chkIndexForSorting = named(new QCheckBox(this), "chkIndexForSorting");
    Twips::SetGeometry(chkIndexForSorting, BoxLeft, 4200, 2800, LabelHeight);

    fraChoices = named(new QGroupBox(this), "fraChoices");
    Twips::SetGeometry(fraChoices, 4560, 240, 4575, 4455);
    lstChoices = named(new ListBox(fraChoices), "lstChoices");
    // A sorted list decides for itself where an entry goes, so code that needs the place of a new
    // entry has to search for it, as cmdAdd_Click does.
    lstChoices->Sorted = true;
    cmdDelete = named(new QPushButton(fraChoices), "cmdDelete");
    Twips::SetGeometry(cmdDelete, 3360, 300, 1095, 375);
    lblParentFieldChoice = named(new QLabel(fraChoices), "lblParentFieldChoice");
    Twips::SetGeometry(lblParentFieldChoice, 120, 2580, 3135, LabelHeight);
    cmbParentFieldChoice = named(new ComboBox(fraChoices), "cmbParentFieldChoice");
    Twips::SetGeometry(cmbParentFieldChoice, 120, 2850, 3135, BoxHeight);
    lblParentFieldChoice->setBuddy(cmbParentFieldChoice);
    lblNewChoice = named(new QLabel(fraChoices), "lblNewChoice");
    Twips::SetGeometry(lblNewChoice, 120, 3420, 3135, LabelHeight);
    txtNewChoice = named(new QLineEdit(fraChoices), "txtNewChoice");
    Twips::SetGeometry(txtNewChoice, 120, 3690, 3135, BoxHeight);
    lblNewChoice->setBuddy(txtNewChoice);
    cmdAdd = named(new QPushButton(fraChoices), "cmdAdd");
    Twips::SetGeometry(cmdAdd, 3360, 3660, 1095, 375);
    setChoiceListHeight(ChoiceListTall);

    fraTransactions = named(new QGroupBox(this), "fraTransactions");
    Twips::SetGeometry(fraTransactions, 240, 4920, 7335, 1455);
    for (int i = 0; i < TransactionCount; ++i) {
        auto* box = named(new QCheckBox(fraTransactions), TransactionBoxes[size_t(i)].Name);
        // Four down the first two columns; Append above Modify in the third.
        const int column = i < 8 ? i / 4 : 2;
        const int line = i < 8 ? i % 4 : i - 8;
        Twips::SetGeometry(box, 240 + column * 2400, 300 + line * 270, 2300, LabelHeight);
        chkTransaction[size_t(i)] = box;
    }

    cmdOK = named(new QPushButton(this), "cmdOK");
    cmdOK->setDefault(true);
    Twips::SetGeometry(cmdOK, 7800, 5040, 1335, 375);
    cmdCancel = named(new QPushButton(this), "cmdCancel");
    // Without this, Cancel would become the default button on getting the focus, and Return would
    // press it instead of OK.
    cmdCancel->setAutoDefault(false);
    Twips::SetGeometry(cmdCancel, 7800, 5520, 1335, 375);

    // Keyboard order: down the left column, through the choices, the
    // transactions, then OK and Cancel.
    QWidget* order[] = {txtFieldName, txtFieldLabel, cmbFieldType, cmbParentField, cmbFieldLength,
                        cmbPosition, txtDefaultValue, chkEntryRequired, chkIndexForSorting, lstChoices,
                        cmdDelete, cmbParentFieldChoice, txtNewChoice, cmdAdd};
    // Each call puts its second widget right after its first, so the chain has to be linked from
    // front to back.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    setTabOrder(cmdAdd, chkTransaction[0]);
    for (int i = 1; i < TransactionCount; ++i)
        setTabOrder(chkTransaction[size_t(i - 1)], chkTransaction[size_t(i)]);
    setTabOrder(chkTransaction[TransactionCount - 1], cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(cmbFieldType, &ComboBox::Click, this, &frmFields::CmbFieldType_Click);
    connect(cmbParentField, &ComboBox::Click, this, &frmFields::cmbParentField_Click);
    connect(cmbParentFieldChoice, &ComboBox::Click, this, &frmFields::ParentFieldChoice_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmFields::cmdAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmFields::cmdDelete_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmFields::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFields::cmdCancel_Click);
    // These four boxes need key or focus events that they offer no signal for; eventFilter passes
    // them to the handlers.
    txtNewChoice->installEventFilter(this);
    cmbFieldType->installEventFilter(this);
    txtFieldLabel->installEventFilter(this);
    txtFieldName->installEventFilter(this);
}

void frmFields::setChoiceListHeight(double twips)
{
    Twips::SetGeometry(lstChoices, 120, 300, 3135, twips);
}

// ---------------------------------------------------------------- creation

void frmFields::Form_Load()
{
    FONTS::SetFonts(this);
    setWindowTitle(T(4200));
    Label1->setText(T(4201));
    Label2->setText(T(TextLabelCaption));
    Label3->setText(T(4203));
    lblParentField->setText(T(4243));
    Label4->setText(T(4204));
    Label5->setText(T(4205));
    Label6->setText(T(TextDefaultCaption));
    chkEntryRequired->setText(T(4207));
    chkIndexForSorting->setText(T(4246));
    fraChoices->setTitle(T(4209));
    cmdDelete->setText(T(4213));
    lblParentFieldChoice->setText(T(4244));
    cmdAdd->setText(T(4212));
    fraTransactions->setTitle(T(4210));
    for (int i = 0; i < TransactionCount; ++i)
        chkTransaction[size_t(i)]->setText(T(TransactionBoxes[size_t(i)].Caption));
    cmdOK->setText(T(714));
    cmdCancel->setText(T(705));
    UTIL::CenterFormOnForm(this, dynamic_cast<QWidget*>(FORMS().gfrmProblemList));

    txtFieldName->clear();
    txtFieldLabel->clear();
    CodePageGuard::SetMaxLength(txtDefaultValue, TextMaxLength);
    txtNewChoice->setMaxLength(TextMaxLength);
    fillTypeList(AllTypes());
    for (const QString& w : Widths())
        cmbFieldLength->AddItem(w);
    selectText(cmbFieldLength, DefaultWidth);
    // The false asks for the places open to a field that is not a check box.
    // ccmbFieldType_LostFocus rebuilds the list once a type has been picked.
    if (ProjectConfiguration)
        for (const QString& p : FreePositions(*ProjectConfiguration, false))
            cmbPosition->AddItem(p);
    txtDefaultValue->setText(NoDefaultText());
    txtNewChoice->clear();
    DisableCheckboxControls();
    DisableSubChoiceControls();
    // Both buttons stay off until a type with choices is selected.
    cmdAdd->setEnabled(false);
    cmdDelete->setEnabled(false);
    const TransactionStates start = NewFieldTransactions();
    for (int i = 0; i < TransactionCount; ++i)
        chkTransaction[size_t(i)]->setChecked(start[size_t(i)]);
}

// The list shows translated names while the code compares English ones, so text read from it must
// first go through Local::LocalToEnglish.
void frmFields::fillTypeList(const QStringList& englishTypes)
{
    cmbFieldType->Clear();
    for (const QString& t : englishTypes)
        cmbFieldType->AddItem(Local::EnglishToLocal(t));
}

void frmFields::OfferOnlyCheckbox()
{
    fillTypeList({FieldTypes::Checkbox});
    // Selecting the entry also leads to CmbFieldType_Click, which puts the other controls in their
    // check-box state.
    cmbFieldType->setListIndex(0);
}

// A text the list lacks is added, not refused. This lets the boxes show "not applicable" or a
// stored value outside the usual entries.
void frmFields::selectText(ComboBox* combo, const QString& text)
{
    UTIL::SelectOrAddListItem(text, *combo);
}

// Gives null for a name that is not in TransactionBoxes, so callers must test the result.
QCheckBox* frmFields::transactionBox(const char* name) const
{
    for (int i = 0; i < TransactionCount; ++i)
        if (qstrcmp(TransactionBoxes[size_t(i)].Name, name) == 0)
            return chkTransaction[size_t(i)];
    return nullptr;
}

QStringList frmFields::choiceEntries() const
{
    QStringList entries;
    for (int i = 0; i < lstChoices->ListCount(); ++i)
        entries << lstChoices->List(i);
    return entries;
}

// ---------------------------------------------------------------- type-dependent controls

void frmFields::DisableSubChoiceControls()
{
    withErrorTag("frmFields:DisableSubchoiceControls ", [&] {
        cmbParentField->setEnabled(false);
        // HandleChangeInParentField ignores this text, so the parent choices and subchoices
        // collected so far survive a change of type.
        selectText(cmbParentField, NotApplicableText());
        setChoiceListHeight(ChoiceListTall);
        lblParentFieldChoice->setVisible(false);
        cmbParentFieldChoice->setVisible(false);
        // More than looks: cmdAdd_Click and cmdDelete_Click take the enabled state of this box as
        // the sign that the choices are subchoices.
        cmbParentFieldChoice->setEnabled(false);
        lblNewChoice->setText(NewChoiceCaption);
        txtDefaultValue->setEnabled(true);
        // Replaces only an empty box or the "not applicable" left by a subchoice or check-box
        // type; a real default such as "abc" stays.
        if (txtDefaultValue->text() == NotApplicableText() || txtDefaultValue->text().isEmpty())
            txtDefaultValue->setText(NoDefaultText());
    });
}

void frmFields::EnableSubchoiceControls()
{
    withErrorTag("frmFields:EnableSubchoiceControls ", [&] {
        cmbParentField->setEnabled(true);
        cmbParentField->setListIndex(-1);
        cmbParentField->Clear();
        // Offers active fields whose type contains "Text Choice". The name test keeps a field from
        // becoming its own parent.
        for (const auto& field : ProjectConfiguration->CustomFields)
            if (field->Deactivated == 0 && field->FieldType.contains(QLatin1String("Text Choice")) &&
                field->Name != txtFieldName->text())
                cmbParentField->AddItem(field->Name);
        setChoiceListHeight(ChoiceListShort);
        lblParentFieldChoice->setVisible(true);
        cmbParentFieldChoice->setVisible(true);
        cmbParentFieldChoice->setEnabled(true);
        lblNewChoice->setText(T(TextNewSubchoiceCaption));
        txtDefaultValue->setEnabled(false);
        // This overwrites a default typed earlier. DisableSubChoiceControls later brings back the
        // "no default" text, not the old value.
        txtDefaultValue->setText(NotApplicableText());
    });
}

// A check box has no default, width, entry requirement or sort index, so each is reset as well as
// disabled; otherwise an old tick would still be read by cmdOK_Click.
void frmFields::EnableCheckboxControls()
{
    withErrorTag("frmFields:EnableCheckboxControls ", [&] {
        txtDefaultValue->setVisible(true);
        txtDefaultValue->setText(NotApplicableText());
        txtDefaultValue->setEnabled(false);
        cmbFieldLength->setEnabled(false);
        selectText(cmbFieldLength, NotApplicableText());
        chkEntryRequired->setEnabled(false);
        chkEntryRequired->setChecked(false);
        chkIndexForSorting->setEnabled(false);
        chkIndexForSorting->setChecked(false);
    });
}

// Undoes EnableCheckboxControls except for the default value, which DisableSubChoiceControls
// restores. The two ticks come back enabled but cleared.
void frmFields::DisableCheckboxControls()
{
    cmbFieldLength->setVisible(true);
    cmbFieldLength->setEnabled(true);
    chkEntryRequired->setEnabled(true);
    chkIndexForSorting->setEnabled(true);
    // "Not applicable" was added to the list as an extra entry, so the list is rebuilt to get rid
    // of it. A width chosen for another type does not enter this branch and is kept.
    if (cmbFieldLength->Text() == NotApplicableText()) {
        cmbFieldLength->Clear();
        for (const QString& w : Widths())
            cmbFieldLength->AddItem(w);
    }
    if (cmbFieldLength->ListIndex() < 0)
        selectText(cmbFieldLength, DefaultWidth);
}

// Runs when the user picks a type and also when code selects one, as CopyFieldToForm and
// fillSampleField do. Steps that suit only a user's choice must therefore test mblnLoadingField.
void frmFields::CmbFieldType_Click()
{
    ErrorLog::EndOfChain("frmFields:CmbFieldType_Click ", [&] {
        if (cmbFieldType->ListIndex() < 0)
            return;
        const QString english = Local::LocalToEnglish(cmbFieldType->Text());
        const bool checkbox = english == FieldTypes::Checkbox;
        if (english == FieldTypes::Date || english == FieldTypes::Text || english == FieldTypes::Number) {
            // A new date field gets "+0" if no default was entered. While a stored field loads
            // this is skipped, so one saved without a default is not given one.
            if (english == FieldTypes::Date && !mblnLoadingField &&
                (txtDefaultValue->text() == NoDefaultText() || txtDefaultValue->text().isEmpty()))
                txtDefaultValue->setText(QStringLiteral("+0"));
            lstChoices->Clear();
            lstChoices->AddItem(NotApplicableText());
            cmdAdd->setEnabled(false);
            cmdDelete->setEnabled(false);
            DisableSubChoiceControls();
            DisableCheckboxControls();
        } else if (IsChoiceType(english)) {
            // Goes backwards because a removal shifts the entries after it. Only the placeholder
            // goes; choices already entered remain when one choice type is changed for another.
            for (int i = lstChoices->ListCount() - 1; i >= 0; --i)
                if (lstChoices->List(i) == NotApplicableText())
                    lstChoices->RemoveItem(i);
            cmdAdd->setEnabled(true);
            cmdDelete->setEnabled(true);
            DisableSubChoiceControls();
            DisableCheckboxControls();
        } else if (IsSubchoiceType(english)) {
            cmdAdd->setEnabled(true);
            cmdDelete->setEnabled(true);
            EnableSubchoiceControls();
            DisableCheckboxControls();
        } else if (checkbox) {
            // The order matters: DisableSubChoiceControls enables the default box, and
            // EnableCheckboxControls then disables it again.
            DisableSubChoiceControls();
            EnableCheckboxControls();
        }
        // Drops a position the new type cannot use. The entries of the list are not refreshed
        // until the focus leaves the type box.
        if (cmbPosition->ListIndex() >= 0 && !PositionSuitsType(cmbPosition->Text(), checkbox))
            cmbPosition->setListIndex(-1);
    });
}

// Rebuilds the positions for the chosen type and tries to keep the selected one.
// CmbFieldType_Click has already cleared a position that does not suit, in which case an empty
// text is passed on.
void frmFields::ccmbFieldType_LostFocus()
{
    ErrorLog::EndOfChain("frmFields:ccmbFieldType_LostFocus ", [&] {
        // A deactivated field being modified keeps no position.
        if (!cmbPosition->isEnabled())
            return;
        const QString remembered = cmbPosition->ListIndex() >= 0 ? cmbPosition->Text() : QString();
        const bool checkbox = Local::LocalToEnglish(cmbFieldType->Text()) == FieldTypes::Checkbox;
        const PositionList positions = PositionsForType(*ProjectConfiguration, checkbox, remembered);
        cmbPosition->Clear();
        for (const QString& p : positions.Entries)
            cmbPosition->AddItem(p);
        selectText(cmbPosition, positions.Selected);
    });
}

// ---------------------------------------------------------------- loading a definition

void frmFields::CopyFieldToForm(std::shared_ptr<clsCustomFieldDefinition> field)
{
    withErrorTag("frmFields:CopyFieldToForm ", [&] {
        mblnLoadingField = true;
        // The object itself is kept, not a copy, and cmdOK_Click writes into it. Until then
        // nothing here alters it, so Cancel leaves the definition as it was.
        mudtCustomField = std::move(field);
        const clsCustomFieldDefinition& f = *mudtCustomField;
        CodePageGuard::SetStoredText(txtFieldName, f.Name);
        // The name of an existing field cannot be changed here.
        txtFieldName->setEnabled(false);
        txtFieldLabel->setText(f.Label);
        mintFieldDeactivated = f.Deactivated;
        selectText(cmbFieldLength, QString::number(f.Length));

        const bool checkbox = f.FieldType == FieldTypes::Checkbox;
        cmbPosition->Clear();
        for (const QString& p : FreePositions(*ProjectConfiguration, checkbox))
            cmbPosition->AddItem(p);
        // The field's own place may be missing from the free ones, since the field occupies it;
        // selectText then adds it.
        selectText(cmbPosition, f.Position);
        if (f.Deactivated == 1)
            cmbPosition->setEnabled(false);

        // The stored marker for "no default" is swapped for the text shown to the user.
        CodePageGuard::SetStoredText(txtDefaultValue, f.DefaultValue == NoDefaultStored ? NoDefaultText() : f.DefaultValue);
        chkEntryRequired->setChecked(f.EntryRequired == 1);
        chkIndexForSorting->setChecked(f.IndexForSorting == 1);

        fillTypeList(TypesForModify(*ProjectConfiguration, f));
        // This runs CmbFieldType_Click, which resets the choice list or the parent controls, so
        // the stored choices and the parent can only be filled in afterwards.
        selectText(cmbFieldType, Local::EnglishToLocal(f.FieldType));

        if (IsChoiceType(f.FieldType)) {
            lstChoices->Clear();
            for (const QString& c : f.Choices->values())
                lstChoices->AddItem(c);
        } else if (IsSubchoiceType(f.FieldType)) {
            cmbParentField->Clear();
            for (const auto& other : ProjectConfiguration->CustomFields)
                if (other->Deactivated == 0 && IsChoiceType(other->FieldType))
                    cmbParentField->AddItem(other->Name);
            selectText(cmbParentField, f.ParentField);
            // Selecting the parent can run HandleChangeInParentField, which fills these from the
            // parent's present choices. They are emptied again so that only what is stored with
            // this field counts.
            cmbParentFieldChoice->Clear();
            mcolParentChoices = {};
            mcolSubchoices = {};
            for (const auto& choice : f.ParentChoices) {
                const QString& text = choice->Value;
                const auto* list = f.Subchoices.find(text);
                // A parent choice without a stored list gets an empty one, because cmdAdd_Click
                // expects an entry for each parent choice. Copies are used so that edits stay in
                // the dialog until OK.
                mcolSubchoices.Add(list ? (*list)->Copy() : std::make_shared<clsStringList>(), text);
                mcolParentChoices.Add(choice->Copy(), text);
                cmbParentFieldChoice->AddItem(text);
            }
            // A stored field without parent choices loads with none selected.
            if (cmbParentFieldChoice->ListCount() > 0)
                cmbParentFieldChoice->setListIndex(0);
            else
                lstChoices->Clear();
        } else {
            lstChoices->Clear();
            lstChoices->AddItem(NotApplicableText());
            cmdAdd->setEnabled(false);
            cmdDelete->setEnabled(false);
        }
        const TransactionStates states = TransactionsOf(f);
        for (int i = 0; i < TransactionCount; ++i)
            chkTransaction[size_t(i)]->setChecked(states[size_t(i)]);
        // From here on a change of type is the user's own and may set the date default again.
        mblnLoadingField = false;
    });
}

// ---------------------------------------------------------------- parent field and choices

void frmFields::cmbParentField_Click()
{
    // Set while HandleChangeInParentField puts the old parent back, a selection that must not
    // count as a new choice.
    if (m_restoringParent)
        return;
    ErrorLog::EndOfChain("frmFields:cmbParentField_Click ", [&] { HandleChangeInParentField(); });
}

// Subchoices belong to the choices of one parent, so accepting another parent discards them and
// starts an empty list for each of its choices. The user is asked first if a different parent was
// chosen before.
void frmFields::HandleChangeInParentField()
{
    ErrorLog::EndOfChain("frmFields:HandleChangeInParentField ", [&] {
        const QString selected = cmbParentField->ListIndex() >= 0 ? cmbParentField->Text() : QString();
        if (selected.isEmpty() || selected == NotApplicableText())
            return;
        if (!strPreviousParentField.isEmpty() && strPreviousParentField != selected) {
            if (UserPrompt::current().msgBox(T(4250), Vb::vbYesNo + Vb::vbQuestion, T(4251)) == Vb::vbNo) {
                // Without the flag, reselecting the old parent would run this method again, find
                // no change to ask about and empty the lists the user just chose to keep.
                m_restoringParent = true;
                selectText(cmbParentField, strPreviousParentField);
                m_restoringParent = false;
                return;
            }
        }
        cmbParentFieldChoice->Clear();
        mcolParentChoices = {};
        mcolSubchoices = {};
        // Both collections are keyed by the choice text. A parent with choices "A" and "B" gives
        // two parent choices and two empty lists; a parent that is not found leaves both empty.
        if (const auto* parent = ProjectConfiguration->CustomFields.find(selected)) {
            for (const QString& choice : (*parent)->Choices->values()) {
                cmbParentFieldChoice->AddItem(choice);
                mcolParentChoices.Add(std::make_shared<clsString>(choice), choice);
                mcolSubchoices.Add(std::make_shared<clsStringList>(), choice);
            }
        }
        // The lists shown belonged to the old parent.
        lstChoices->Clear();
        // Set only once the change has been accepted, so after a No it still names the parent in
        // force.
        strPreviousParentField = selected;
    });
}

void frmFields::ParentFieldChoice_Click()
{
    ErrorLog::EndOfChain("frmFields:ParentFieldChoice_Click ", [&] { showSubchoicesOfSelectedParentChoice(); });
}

// Redraws the list box from mcolSubchoices. With no parent choice selected it stays empty.
void frmFields::showSubchoicesOfSelectedParentChoice()
{
    lstChoices->Clear();
    if (cmbParentFieldChoice->ListIndex() < 0)
        return;
    if (const auto* list = mcolSubchoices.find(cmbParentFieldChoice->Text()))
        for (const QString& value : (*list)->values())
            lstChoices->AddItem(value);
}

void frmFields::cmdAdd_Click()
{
    ErrorLog::EndOfChain("frmFields:cmdAdd_Click ", [&] {
        // A report's line gives a value back without blanks at its ends; a
        // choice kept with them would refuse that value at the next save.
        const QString text = UTIL::TrimBlanks(txtNewChoice->text());
        // The parent-choice box is enabled only for subchoice types, so its state tells which kind
        // of entry is being added.
        const bool subchoice = cmbParentFieldChoice->isEnabled();
        if (const auto refused = CheckNewChoice(text, subchoice, cmbParentFieldChoice->ListIndex() >= 0)) {
            UserPrompt::current().msgBox(Local::ResolveLocString(refused->Text, refused->Pairs), Vb::vbExclamation,
                                         T(refused->Title));
        } else {
            // The search ignores case: typing "red" when "Red" is listed selects the existing
            // entry and adds nothing.
            UTIL::SelectListItemNoCase(*lstChoices, text);
            if (lstChoices->ListIndex() < 0) {
                lstChoices->AddItem(text);
                // The list is sorted, so the new entry need not be last; it is searched for in
                // order to select it.
                for (int i = 0; i < lstChoices->ListCount(); ++i)
                    if (lstChoices->List(i) == text) {
                        lstChoices->setListIndex(i);
                        break;
                    }
                // For subchoices the list box is just a view, so the entry must also go into the
                // collection or it would vanish when another parent choice is shown. Plain choices
                // are read from the list box itself.
                if (subchoice)
                    mcolSubchoices.Item(cmbParentFieldChoice->Text())->Add(text, text);
            }
            txtNewChoice->clear();
            cmdDelete->setEnabled(true);
        }
        // After a refusal as well as a success, so the user can correct the text or type the next
        // choice at once.
        txtNewChoice->setFocus();
    });
}

void frmFields::cmdDelete_Click()
{
    ErrorLog::EndOfChain("frmFields:cmdDelete ", [&] {
        if (lstChoices->ListIndex() < 0) {
            UserPrompt::current().msgBox(T(4232), Vb::vbExclamation, T(4233));
            return;
        }
        const QString text = lstChoices->Text();
        if (cmbParentFieldChoice->isEnabled()) {
            if (cmbParentFieldChoice->ListIndex() < 0) {
                UserPrompt::current().msgBox(T(TextNoParentChoice), Vb::vbExclamation, T(4233));
                return;
            }
            // A subchoice is taken out of the stored list as well as the list box, or it would
            // return the next time its parent choice is selected.
            clsStringList& list = *mcolSubchoices.Item(cmbParentFieldChoice->Text());
            if (list.IsInList(text))
                list.Remove(text);
        }
        lstChoices->RemoveItem(lstChoices->ListIndex());
    });
}

// ---------------------------------------------------------------- OK and Cancel

Input frmFields::readInput() const
{
    Input in;
    // Any operation other than "Modify" counts as adding, an unset one included.
    in.Add = FieldEditOperation != u"Modify";
    in.Name = txtFieldName->text();
    in.Label = txtFieldLabel->text();
    in.Type = cmbFieldType->ListIndex() >= 0 ? cmbFieldType->Text() : QString();
    in.Width = cmbFieldLength->ListIndex() >= 0 ? cmbFieldLength->Text() : QString();
    in.Position = cmbPosition->ListIndex() >= 0 ? cmbPosition->Text() : QString();
    in.Default = txtDefaultValue->text();
    in.ParentField = cmbParentField->ListIndex() >= 0 ? cmbParentField->Text() : QString();
    in.Choices = choiceEntries();
    in.UsedFieldNames = UsedFieldNames;
    in.DeletedFieldNames = DeletedFieldNames;
    in.FieldDeactivated = mintFieldDeactivated;
    in.ActiveCheckboxes = ProjectConfiguration->NumberOfActiveCheckboxFields();
    return in;
}

// A disabled control is passed over, as when the failure concerns the name of an existing field;
// the focus then stays where it is.
void frmFields::focusOn(Focus focus)
{
    QWidget* target = nullptr;
    switch (focus) {
    case Focus::Name:
        target = txtFieldName;
        break;
    case Focus::Label:
        target = txtFieldLabel;
        break;
    case Focus::Type:
        target = cmbFieldType;
        break;
    case Focus::Width:
        target = cmbFieldLength;
        break;
    case Focus::Position:
        target = cmbPosition;
        break;
    case Focus::Default:
        target = txtDefaultValue;
        break;
    case Focus::None:
        break;
    }
    if (target && target->isEnabled())
        target->setFocus();
}

// Checks a snapshot of the form, which the check may correct, and copies the corrections back
// before looking at the result. Returns true if the form may be saved; otherwise it shows one
// message and returns false.
bool frmFields::Field_Is_Valid()
{
    return withErrorTag("frmFields.Field_Is_Valid ", [&] {
        Input in = readInput();
        const auto failure = FieldDialog::Field_Is_Valid(in);
        // The corrections made on the way stand, also after a later failure.
        CodePageGuard::SetStoredText(txtFieldName, in.Name);
        if (Local::LocalToEnglish(in.Type) == FieldTypes::Date)
            CodePageGuard::SetStoredText(txtDefaultValue, in.Default);
        // An empty width is skipped because selectText would add it to the list as a blank entry.
        if (!in.Width.isEmpty() && in.Width != cmbFieldLength->Text())
            selectText(cmbFieldLength, in.Width);
        // The list is refilled only if the check changed it, since clearing it loses the
        // selection.
        if (in.Choices != choiceEntries()) {
            lstChoices->Clear();
            for (const QString& c : in.Choices)
                lstChoices->AddItem(c);
        }
        if (!failure)
            return true;
        // The focus moves before the message appears, so the user is back at the control in
        // question when the message closes.
        focusOn(failure->FocusOn);
        // A ready-made text takes precedence over a numbered one with its replacements.
        const QString message =
            failure->FixedText.isEmpty() ? Local::ResolveLocString(failure->Text, failure->Pairs) : failure->FixedText;
        UserPrompt::current().msgBox(message, failure->Icon, T(failure->Title));
        return false;
    });
}

void frmFields::cmdOK_Click()
{
    ErrorLog::EndOfChain("frmFields:cmdOK_Click ", [&] {
        if (!Field_Is_Valid())
            return;
        // Null means a new field. When modifying, this is the object given to CopyFieldToForm,
        // which is updated in place.
        if (!mudtCustomField)
            mudtCustomField = std::make_shared<clsCustomFieldDefinition>();
        TransactionStates states{};
        for (int i = 0; i < TransactionCount; ++i)
            states[size_t(i)] = chkTransaction[size_t(i)]->isChecked();
        // The form is read again because Field_Is_Valid may have corrected it. Both collections
        // are passed in full, as the list box shows the subchoices of one parent choice only.
        WriteDefinition(readInput(), chkEntryRequired->isChecked(), chkIndexForSorting->isChecked(), states,
                        mcolParentChoices, mcolSubchoices, *mudtCustomField);
        // Tells the caller how the dialog ended, so it is set before the dialog closes.
        Tag = QStringLiteral("OK");
        QDialog::accept();
    });
}

void frmFields::cmdCancel_Click()
{
    Tag = QStringLiteral("Cancel");
    // The base class must be named: a plain reject() would call the override below, which calls
    // this method again without end.
    QDialog::reject();
}

// Qt calls this for Escape, so that key sets Tag just as the Cancel button does.
void frmFields::reject()
{
    cmdCancel_Click();
}

void frmFields::closeEvent(QCloseEvent* event)
{
    // Only OK and Cancel end the dialog.
    event->ignore();
}

// Suggests the field name as label when the label is still empty. It is selected, so typing
// replaces it.
void frmFields::txtFieldLabel_GotFocus()
{
    if (!txtFieldLabel->text().isEmpty())
        return;
    txtFieldLabel->setText(txtFieldName->text());
    txtFieldLabel->selectAll();
}

// Ctrl+Alt+T, without Shift, fills in a sample field. Setting keyCode to 0 reports the key as
// used, and eventFilter then keeps it from the box.
void frmFields::txtFieldName_KeyDown(int& keyCode, Qt::KeyboardModifiers shift)
{
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    if (keyCode != Qt::Key_T || (shift & (ctrlAlt | Qt::ShiftModifier)) != ctrlAlt)
        return;
    keyCode = 0;
    ErrorLog::EndOfChain("frmFields:txtFieldName_KeyDown ", [&] { fillSampleField(); });
}

// With position "5" selected this gives the name "Field5" and the label "Field #5"; with none
// selected the number is missing. The type goes before the default and the choices because its
// handler can change both.
void frmFields::fillSampleField()
{
    const QString position = cmbPosition->ListIndex() >= 0 ? cmbPosition->Text() : QString();
    txtFieldName->setText(QStringLiteral("Field") + position);
    txtFieldLabel->setText(QStringLiteral("Field #") + position);
    // Selecting the type runs its handling; a type the dialog does not offer
    // (only a check box has a free place) is not put in.
    const QString type = Local::EnglishToLocal(FieldTypes::TextChoiceRestricted);
    for (int i = 0; i < cmbFieldType->ListCount(); ++i)
        if (cmbFieldType->List(i) == type)
            cmbFieldType->setListIndex(i);
    selectText(cmbFieldLength, QStringLiteral("18"));
    txtDefaultValue->setText(QStringLiteral("abc"));
    for (const char* choice : {"abc", "abcd", "abcde", "abcdef"})
        lstChoices->AddItem(QString::fromLatin1(choice));
}

bool frmFields::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the new-choice box is Add, and only Add: the dialog's
    // default button would otherwise take it too and end the dialog.
    if (watched == txtNewChoice && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (cmdAdd->isEnabled())
                cmdAdd_Click();
            // Swallowed even while Add is disabled, so Return in this box cannot reach OK.
            return true;
        }
    }
    if (watched == txtFieldName && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        int code = key->key();
        txtFieldName_KeyDown(code, key->modifiers());
        if (code == 0)
            return true;
    }
    // Opening the drop-down list also takes the focus from the box. That case is left out, so the
    // positions are rebuilt only when the user really moves on.
    if (watched == cmbFieldType && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        ccmbFieldType_LostFocus();
    else if (watched == txtFieldLabel && event->type() == QEvent::FocusIn) {
        // The suggestion is put in and selected first; the call after it then guards that
        // selection against the mouse click that may have brought the focus.
        txtFieldLabel_GotFocus();
        UTIL::KeepSelectionPastClick(txtFieldLabel, *static_cast<QFocusEvent*>(event));
    }
    // Focus events are only observed here and still reach the widget, which needs them for its own
    // focus handling.
    return QDialog::eventFilter(watched, event);
}
