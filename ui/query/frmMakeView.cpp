/*
 * Lets the user put a view's columns in order and pick its sort fields, then saves the result over
 * the old view or hands it to the save dialog. The constructor builds and wires the controls, but
 * LoadView has to run before the window is shown, since it sets the texts, the lists and the two
 * pointers that OK reads. The controls hold field labels, not field names; readInput collects them
 * and ViewBuilderRules turns them back into a view with the project configuration. The caption is
 * shared state: LoadView writes the new-view caption, and OK later reads it to choose between
 * saving as new and replacing.
 */
#include "ui/query/frmMakeView.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/ListBox.h"
#include "model/GLOBAL.h"
#include "model/SharedSubs.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/query/clsView.h"
#include "ui/query/rules/NameFilter.h"
#include "ui/query/frmSaveView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The button has no parent yet; adding it to a layout of the window gives it one. Auto-default is
// off because a focused button in a dialog would otherwise take Enter from OK.
QPushButton* button(const char* name)
{
    auto* b = new QPushButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The title is the number of a localized string, while the text arrives already resolved, because
// one caller joins two texts.
void warn(const QString& text, qint32 title)
{
    UserPrompt::current().msgBox(text, Vb::vbExclamation, Local::ResolveLocString(title));
}

} // namespace

// The window flags ask for a title bar without a close button, so the ways out are OK, Cancel and
// Escape.
frmMakeView::frmMakeView(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmMakeView"));
    Label3 = new QLabel;
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtViewName = new QLineEdit;
    txtViewName->setObjectName(QStringLiteral("txtViewName"));
    auto* nameValidator = new NameValidator(txtViewName);
    connect(nameValidator, &NameValidator::dropped, this, [] { QApplication::beep(); });
    txtViewName->setValidator(nameValidator);
    Label3->setBuddy(txtViewName);

    Label1 = new QLabel;
    lstInView = new ListBox;
    lstInView->setObjectName(QStringLiteral("lstInView"));
    Label1->setBuddy(lstInView);
    Label2 = new QLabel;
    lstNotInView = new ListBox;
    lstNotInView->setObjectName(QStringLiteral("lstNotInView"));
    // Sorted applies to this list alone; lstInView stays unsorted because its row order is the
    // column order. A label added here can land on any row, so DeleteFromViewList finds it again
    // by its text.
    lstNotInView->Sorted = true;
    Label2->setBuddy(lstNotInView);
    for (ListBox* list : {lstInView, lstNotInView})
        list->setMinimumSize(190, 260);
    cmdAdd = button("cmdAdd");
    cmdAdd->setText(QStringLiteral("<<"));
    cmdDelete = button("cmdDelete");
    cmdDelete->setText(QStringLiteral(">>"));
    cmdUp = button("cmdUp");
    cmdDown = button("cmdDown");

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(cmdAdd);
    moves->addWidget(cmdDelete);
    moves->addSpacing(24);
    moves->addWidget(cmdUp);
    moves->addWidget(cmdDown);
    moves->addStretch();

    auto* sorts = new QVBoxLayout;
    for (size_t i = 0; i < 3; ++i) {
        cmbSort[i] = new QLabel;
        // Object names count from 1 and the arrays from 0: cmbSortField[0] is named cmbSortField1,
        // and cmbSortField2_Click belongs to index 1.
        cmbSort[i]->setObjectName(QStringLiteral("cmbSort%1").arg(i + 1));
        cmbSortField[i] = new ComboBox;
        cmbSortField[i]->setObjectName(QStringLiteral("cmbSortField%1").arg(i + 1));
        cmbSortField[i]->Sorted = true;
        cmbSortField[i]->setMinimumContentsLength(20);
        // The box is sized for 20 characters whatever it holds, so a long field label does not
        // widen the window.
        cmbSortField[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cmbSort[i]->setBuddy(cmbSortField[i]);
        optAscending[i] = new QRadioButton;
        optAscending[i]->setObjectName(QStringLiteral("optAscending%1").arg(i + 1));
        optDescending[i] = new QRadioButton;
        optDescending[i]->setObjectName(QStringLiteral("optDescending%1").arg(i + 1));
        // Each pair is a group of its own, as each sits in a frame of its own.
        auto* group = new QButtonGroup(this);
        // Radio buttons under one parent exclude one another, so without these groups only one of
        // the six could be checked.
        group->addButton(optAscending[i]);
        group->addButton(optDescending[i]);
        optAscending[i]->setChecked(true);
        auto* pair = new QHBoxLayout;
        pair->addWidget(optAscending[i]);
        pair->addWidget(optDescending[i]);
        pair->addStretch();
        if (i > 0)
            sorts->addSpacing(12);
        sorts->addWidget(cmbSort[i]);
        sorts->addWidget(cmbSortField[i]);
        sorts->addLayout(pair);
    }
    sorts->addStretch();

    cmdOK = button("cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = button("cmdCancel");

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(12);
    auto* name = new QHBoxLayout;
    name->setSpacing(8);
    name->addWidget(Label3);
    name->addWidget(txtViewName, 1);
    grid->addLayout(name, 0, 0, 1, 4);
    grid->setRowMinimumHeight(1, 8);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(Label2, 2, 2);
    grid->addWidget(lstInView, 3, 0);
    grid->addLayout(moves, 3, 1);
    grid->addWidget(lstNotInView, 3, 2);
    // Starts in the caption row and spans two rows, so the sort boxes stand beside both the
    // captions and the lists.
    grid->addLayout(sorts, 2, 3, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addSpacing(12);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    grid->addLayout(buttons, 4, 0, 1, 4);
    // The window always takes the size its layout asks for and cannot be resized by the user.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order can only be set between controls of the same window, so this comes after the
    // layouts have given the controls their parent.
    QWidget* order[] = {txtViewName, lstInView, cmdAdd, cmdDelete, cmdUp, cmdDown, lstNotInView,
                        cmbSortField[0], optAscending[0], optDescending[0], cmbSortField[1], optAscending[1],
                        optDescending[1], cmbSortField[2], optAscending[2], optDescending[2], cmdOK, cmdCancel};
    // Links neighbours pair by pair, starting at 1 because each step looks back one: 18 controls
    // take 17 links.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(cmdAdd, &QPushButton::clicked, this, [this] {
        ErrorLog::EndOfChain("frmMakeView:cmdAdd_Click ", [&] { AddToViewList(); });
    });
    connect(lstNotInView, &QListWidget::itemDoubleClicked, this, [this] {
        ErrorLog::EndOfChain("frmMakeView:lstNotInView_DblClick ", [&] { AddToViewList(); });
    });
    connect(cmdDelete, &QPushButton::clicked, this, [this] {
        ErrorLog::EndOfChain("frmMakeView:cmdDelete_Click ", [&] { DeleteFromViewList(); });
    });
    connect(lstInView, &QListWidget::itemDoubleClicked, this, [this] {
        ErrorLog::EndOfChain("frmMakeView:lstInView_DblClick ", [&] { DeleteFromViewList(); });
    });
    connect(lstInView, &ListBox::Click, this, &frmMakeView::lstInView_Click);
    connect(cmdUp, &QPushButton::clicked, this, &frmMakeView::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &frmMakeView::cmdDown_Click);
    // The first sort box is not connected, as LoadView gives it no entry that clears the choice.
    connect(cmbSortField[1], &ComboBox::Click, this, &frmMakeView::cmbSortField2_Click);
    connect(cmbSortField[2], &ComboBox::Click, this, &frmMakeView::cmbSortField3_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmMakeView::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMakeView::cmdCancel_Click);
    Form_Load();
}

void frmMakeView::Form_Load()
{
    ErrorLog::EndOfChain("frmMakeView:Form_Load ", [&] { FONTS::SetFonts(this); });
}

void frmMakeView::LoadView(const std::shared_ptr<clsView>& udtView)
{
    withErrorTag("frmMakeView:LoadView ", [&] {
        setWindowTitle(Local::ResolveLocString(4600));
        Label3->setText(Local::ResolveLocString(4601));
        Label1->setText(Local::ResolveLocString(4602));
        Label2->setText(Local::ResolveLocString(4603));
        cmdUp->setText(Local::ResolveLocString(4604));
        cmdDown->setText(Local::ResolveLocString(4605));
        for (size_t i = 0; i < 3; ++i) {
            // The three captions have consecutive numbers: i = 0, 1, 2 gives 4606, 4607, 4608. The
            // direction texts follow at 4609 and 4610, so a fourth sort box would not fit this
            // scheme.
            cmbSort[i]->setText(Local::ResolveLocString(4606 + qint32(i)));
            optAscending[i]->setText(Local::ResolveLocString(4609));
            optDescending[i]->setText(Local::ResolveLocString(4610));
        }
        cmdOK->setText(Local::ResolveLocString(714));
        cmdCancel->setText(Local::ResolveLocString(705));

        // Raised before the lists are touched: without a list window, its project configuration
        // and a view there is nothing to fill from, and OK would later dereference null pointers.
        IProblemListWindow* list = FORMS().gfrmProblemList;
        if (!list || !list->ProjectConfiguration() || !udtView)
            Raise(VbErr::ObjectNotSet);
        mudtProjectConfiguration = list->ProjectConfiguration();
        // Kept for its Name. At OK this is the saved view to be replaced, even if the text box
        // holds a different name by then.
        mudtView = udtView;

        lstInView->Clear();
        lstNotInView->Clear();
        for (ComboBox* box : cmbSortField)
            box->Clear();
        for (const QString& name : ViewBuilderRules::OfferedFieldNames(*mudtProjectConfiguration)) {
            const QString label = SharedSubs::FieldNameToLabel(name, *mudtProjectConfiguration);
            // A field already in the view is left out here and comes in through the loop over
            // ViewFields below, which keeps the view's order.
            if (!udtView->FieldIsInView(name))
                lstNotInView->AddItem(label);
            // The sort boxes get every offered field, so a view can be sorted by a field it does
            // not show as a column.
            for (ComboBox* box : cmbSortField)
                box->AddItem(label);
        }
        // Picking this entry means no sorting by that box; sortBoxClick then clears the selection.
        // The first box does not get it.
        cmbSortField[1]->AddItem(Local::ResolveLocString(4234));
        cmbSortField[2]->AddItem(Local::ResolveLocString(4234));

        for (const auto& field : udtView->ViewFields) {
            // This field never shows in the list, so it cannot be moved or removed here, and
            // readInput does not pass it on.
            if (field->Name == u"Status Abbreviation")
                continue;
            const QString label = SharedSubs::FieldNameToLabel(field->Name, *mudtProjectConfiguration);
            // A field without a label is not listed and so is missing from what OK reads.
            if (!label.isEmpty())
                lstInView->AddItem(label);
        }
        txtViewName->setText(udtView->Name);

        const QString* sortFields[] = {&udtView->SortField1, &udtView->SortField2, &udtView->SortField3};
        const QString* directions[] = {&udtView->SortDirection1, &udtView->SortDirection2, &udtView->SortDirection3};
        for (size_t i = 0; i < 3; ++i) {
            // Ascending is the fallback; only a stored direction equal to Descending changes it.
            // An empty sort field leaves its box without a selection.
            optAscending[i]->setChecked(true);
            if (sortFields[i]->isEmpty())
                continue;
            // A sort field the boxes do not offer ("Details") is shown all the same, so it is kept.
            QString label = SharedSubs::FieldNameToLabel(*sortFields[i], *mudtProjectConfiguration);
            if (label.isEmpty())
                label = *sortFields[i];
            // The flag keeps sortBoxClick out while the code, not the user, makes the selection.
            mblnInSortClick = true;
            UTIL::SelectOrAddListItem(label, *cmbSortField[i]);
            mblnInSortClick = false;
            if (*directions[i] == SortDirections::Descending)
                optDescending[i]->setChecked(true);
        }

        // An empty list has no row to select, so the handler is called directly to switch Up and
        // Down off.
        if (lstInView->ListCount() > 0)
            lstInView->setListIndex(0);
        else
            lstInView_Click();
        cmdDelete->setEnabled(lstInView->ListCount() > 0);
        if (lstNotInView->ListCount() > 0) {
            lstNotInView->setListIndex(0);
            cmdAdd->setEnabled(true);
        } else {
            lstNotInView->setListIndex(-1);
            cmdAdd->setEnabled(false);
        }
        // Sized now, so callers centre the window by its real size.
        adjustSize();
    });
}

void frmMakeView::ShowForNewView(QWidget* over, const std::shared_ptr<clsView>& layout)
{
    // The dialog lives on the stack and is gone when exec returns, so its Tag does not reach the
    // caller. The caption set by LoadView is left alone, which keeps the window in new mode.
    frmMakeView builder(over);
    builder.LoadView(layout);
    UTIL::CenterFormOnForm(&builder, over);
    builder.exec();
}

void frmMakeView::lstInView_Click()
{
    const qint32 i = lstInView->ListIndex();
    // With three rows, row 0 allows only Down (1 is not 3) and row 2 only Up (3 equals 3). With no
    // selection the index is -1 and both are off.
    cmdUp->setEnabled(i > 0);
    cmdDown->setEnabled(i >= 0 && i + 1 != lstInView->ListCount());
}

void frmMakeView::AddToViewList()
{
    withErrorTag("frmMakeView:AddToViewList ", [&] {
        const qint32 at = lstNotInView->ListIndex();
        if (at < 0)
            return;
        // Read before the removal, because Text gives the selected row and the selection changes
        // with it.
        const QString label = lstNotInView->Text();
        lstNotInView->RemoveItem(at);
        if (lstNotInView->ListCount() == 0)
            cmdAdd->setEnabled(false);
        else
            lstNotInView->setListIndex(std::min(at, lstNotInView->ListCount() - 1));
        const qint32 selected = lstInView->ListIndex();
        if (lstInView->ListCount() == 0 || selected < 0) {
            lstInView->AddItem(label);
            lstInView->setListIndex(lstInView->ListCount() - 1);
        } else {
            // Inserts below the selected column and selects the new row, so fields added one after
            // another keep the order they were added in.
            lstInView->AddItem(label, selected + 1);
            lstInView->setListIndex(selected + 1);
        }
        cmdDelete->setEnabled(true);
    });
}

void frmMakeView::DeleteFromViewList()
{
    withErrorTag("frmMakeView:DeleteFromViewList ", [&] {
        const qint32 at = lstInView->ListIndex();
        if (at < 0)
            return;
        const QString label = lstInView->Text();
        lstInView->RemoveItem(at);
        if (lstInView->ListCount() == 0) {
            cmdDelete->setEnabled(false);
            // No row is left to select, so Up and Down are refreshed by hand.
            lstInView_Click();
        } else {
            lstInView->setListIndex(std::min(at, lstInView->ListCount() - 1));
        }
        lstNotInView->AddItem(label);
        UTIL::SelectListItemExact(label, *lstNotInView);
        cmdAdd->setEnabled(true);
    });
}

void frmMakeView::cmdUp_Click()
{
    ErrorLog::EndOfChain("frmMakeView:cmdUp_Click ", [&] { UTIL::MoveSelectedListItem(*lstInView, -1); });
}

void frmMakeView::cmdDown_Click()
{
    ErrorLog::EndOfChain("frmMakeView:cmdDown_Click ", [&] { UTIL::MoveSelectedListItem(*lstInView, +1); });
}

// The box number counts from 0. Clearing the selection can raise Click again, and the flag stops
// that second call from running the body.
void frmMakeView::sortBoxClick(int box)
{
    if (mblnInSortClick)
        return;
    mblnInSortClick = true;
    ComboBox& b = *cmbSortField[size_t(box)];
    if (b.ListIndex() >= 0 && b.Text() == Local::ResolveLocString(4234))
        b.setListIndex(-1);
    mblnInSortClick = false;
}

void frmMakeView::cmbSortField2_Click()
{
    sortBoxClick(1);
}

void frmMakeView::cmbSortField3_Click()
{
    sortBoxClick(2);
}

// The caption is the only mark of the mode. Code that opens a saved view must set another caption
// after LoadView, or OK will treat the view as new.
bool frmMakeView::isNewMode() const
{
    return windowTitle() == Local::ResolveLocString(4600);
}

ViewBuilderRules::Input frmMakeView::readInput() const
{
    ViewBuilderRules::Input in;
    in.Name = txtViewName->text();
    // The global is an interface pointer, so the cast is needed to reach the widget. If it gives
    // null, Width and WidthFromWindow keep their defaults.
    const auto* window = dynamic_cast<const QWidget*>(FORMS().gfrmProblemList);
    if (window) {
        // Minimized, maximized and full-screen windows do not count as normal, and the rules are
        // told so along with the width in twips.
        const bool normal = !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        in.Width = ViewBuilderRules::ViewWidth(normal, Twips::FromX(window, window->width()));
        in.WidthFromWindow = normal;
    }
    for (qint32 i = 0; i < lstInView->ListCount(); ++i)
        in.InView << lstInView->List(i);
    for (size_t i = 0; i < 3; ++i) {
        // A box without a selection gives an empty label, which also covers one cleared by
        // sortBoxClick.
        in.SortLabels[i] = cmbSortField[i]->ListIndex() >= 0 ? cmbSortField[i]->Text() : QString();
        in.Descending[i] = optDescending[i]->isChecked();
    }
    return in;
}

void frmMakeView::cmdOK_Click()
{
    ErrorLog::EndOfChain("frmMakeView:cmdOK_Click ", [&] {
        // Set ahead of the checks; a view that fails the validity check empties it again, and
        // Cancel overwrites it.
        Tag = QStringLiteral("OK");
        if (lstInView->ListCount() == 0) {
            warn(Local::ResolveLocString(4611), 3115);
            return;
        }
        // Labels are turned into fields with the configuration the window was filled from; the
        // validity check comes after the refresh and uses the one the list holds now.
        const auto view = ViewBuilderRules::BuildView(readInput(), *mudtProjectConfiguration);
        mudtProjectConfiguration->Refresh();

        IProblemListWindow* list = FORMS().gfrmProblemList;
        if (!list || !list->ProjectConfiguration())
            Raise(VbErr::ObjectNotSet);
        QString message;
        if (!SharedSubs::ViewIsValid(*view, *list->ProjectConfiguration(), message)) {
            warn(message + QStringLiteral("\r\r") + Local::ResolveLocString(4612), 4613);
            Tag.clear();
            // Calls done, not reject, because reject would run the Cancel handler and turn the
            // empty Tag into "Cancel".
            done(QDialog::Rejected);
            return;
        }

        if (!isNewMode()) {
            // The name is checked here, so a refused rename keeps the old view.
            if (const auto refusal = ViewBuilderRules::EditNameRefusal(view->Name, mudtView->Name)) {
                txtViewName->setFocus();
                warn(Local::ResolveLocString(*refusal), 4613);
                return;
            }
            // If the replacement does not go through, the window stays open with the entries as
            // they are.
            if (!ReplaceView(mudtView->Name, view))
                return;
            done(QDialog::Accepted);
            return;
        }

        {
            // The inner block destroys the save dialog, a child of this window, before this window
            // closes. Its outcome is not read here, so the view is shown in the list either way.
            frmSaveView save(this);
            save.NewView = view;
            save.txtViewName->setText(txtViewName->text());
            UTIL::CenterFormOnForm(&save, this);
            save.exec();
        }
        done(QDialog::Accepted);
        // The window is already hidden, but exec returns only after this handler ends, so the list
        // is redrawn before the caller goes on. Without a current query the all-problems query is
        // used.
        auto query = list->CurrentQuery() ? list->CurrentQuery() : QRY().gobjListAllProblemsQuery;
        list->DoQueryView(query, view);
    });
}

bool frmMakeView::ReplaceView(const QString& strViewToReplace, const std::shared_ptr<clsView>& udtReplacementView)
{
    return ViewBuilderRules::ReplaceView(strViewToReplace, udtReplacementView);
}

void frmMakeView::cmdCancel_Click()
{
    Tag = QStringLiteral("Cancel");
    // Has to be done: reject is overridden to call this handler, so calling it here would recurse
    // without end.
    done(QDialog::Rejected);
}

// Qt calls this for Escape, which therefore sets Tag just as the Cancel button does.
void frmMakeView::reject()
{
    cmdCancel_Click();
}
