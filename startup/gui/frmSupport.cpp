/*
 * Shows the administrator's contact lines and two support links in a modal window. The lines come
 * from the shared KEY state when the form is built, and a clicked link goes out through Link().
 * Through installForProgram, Link() can also open the window without knowing this class.
 */
#include "startup/gui/frmSupport.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "model/LinkServices.h"
#include "model/system/KEY.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel* linkLabel(const char* name, const char* address)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    const QString url = QString::fromLatin1(address);
    label->setTextFormat(Qt::RichText);
    // The single arg call fills both %1 marks, the target and the visible text. The address is
    // escaped because the label reads its text as HTML.
    label->setText(QStringLiteral("<a href=\"%1\" style=\"color:blue\">%1</a>").arg(url.toHtmlEscaped()));
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Failures of the desktop's handler are passed over.
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { Link().OpenUrl(link); });
    return label;
}
} // namespace

frmSupport::frmSupport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSupport"));
    Label6 = new QLabel;
    Label6->setObjectName(QStringLiteral("Label6"));
    txtAdminInfo = new QPlainTextEdit;
    txtAdminInfo->setObjectName(QStringLiteral("txtAdminInfo"));
    txtAdminInfo->setReadOnly(true);
    txtAdminInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtAdminInfo->setMinimumSize(380, 140);
    lblWWW = linkLabel("lblWWW", SupportPage);
    lblKnowledgeBase = linkLabel("lblKnowledgeBase", KnowledgeBase);
    cmdClose = new QPushButton(Local::ResolveLocString(714));
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label6);
    layout->addWidget(txtAdminInfo);
    layout->addWidget(lblWWW);
    layout->addWidget(lblKnowledgeBase);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Close and Escape hide the window.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    Form_Load();
}

// No collection at all gives an empty text, while a collection without lines gives the fixed text
// 6501.
QString frmSupport::AdminInfoText()
{
    const auto lines = KEY::State().gcolAdminInfo;
    if (!lines)
        return QString();
    if (lines->Count() == 0)
        return Local::ResolveLocString(6501);
    return UTIL::LineCollectionToString(*lines);
}

void frmSupport::Form_Load()
{
    ErrorLog::EndOfChain("frmSupport:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(6502));
        // Stands in the box in case AdminInfoText fails below; otherwise it is replaced at once.
        txtAdminInfo->setPlainText(Local::ResolveLocString(6501));
        Label6->setText(Local::ResolveLocString(6500));
        txtAdminInfo->setPlainText(AdminInfoText());
    });
}

void frmSupport::ShowSupport(QWidget* over)
{
    // Lives on the stack: exec returns when the window is closed, and the form goes with it. The
    // contact lines are therefore read anew at each showing.
    frmSupport support(over);
    // Sized by its layout first, so it is centred as it will show.
    support.adjustSize();
    if (over)
        UTIL::CenterFormOnForm(&support, over);
    else
        UTIL::CenterForm(&support);
    support.exec();
}

void frmSupport::installForProgram()
{
    // Callers of this hook have no window to give, so the form is centred on the screen.
    Link().ShowSupportWindow = [] { ShowSupport(nullptr); };
}
