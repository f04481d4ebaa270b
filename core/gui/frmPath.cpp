/*
 * Lets the user choose a folder through a tree, a list of places or typed text, and keeps the
 * three in step. A choice in the tree or the list ends in Dir1_Change, which rewrites the text and
 * selects the matching place. m_quiet is true while code moves these controls, so that their
 * handlers do not set each other off. The constructor already reads RunState().gstrSelectedPath
 * through Form_Load, so the caller must set it before making the dialog.
 */
#include "core/gui/frmPath.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/Version.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/CodePageGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

frmPath::frmPath(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPath"));
    Twips::SetOuterSize(this, 6225, 5250);

    lblDir = new QLabel(this);
    lblDir->setObjectName(QStringLiteral("lblDir"));
    Twips::SetGeometry(lblDir, 360, 360, 5535, 255);

    txtPath = new QLineEdit(this);
    CodePageGuard::Exempt(txtPath);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    Twips::SetGeometry(txtPath, 360, 600, 5535, 375);
    lblDir->setBuddy(txtPath);

    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setRootPath(QDir::rootPath());

    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(m_folders);
    Dir1->setHeaderHidden(true);
    // Column 0 holds the folder's name; the other columns of the file model are hidden.
    for (int c = 1; c < m_folders->columnCount(); ++c)
        Dir1->hideColumn(c);
    Twips::SetGeometry(Dir1, 360, 1440, 2775, 3405);

    Drive1 = new ComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->AddItem(QDir::rootPath());
    // When the home folder is the root itself, the list gets one entry instead of two equal ones.
    if (QDir::homePath() != QDir::rootPath())
        Drive1->AddItem(QDir::homePath());
    Twips::SetGeometry(Drive1, 3480, 1440, 2415, 315);

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    Twips::SetGeometry(cmdOK, 4080, 3000, 1215, 495);

    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Without this the button would become the default on getting the focus, and Enter would no
    // longer mean OK there.
    cmdCancel->setAutoDefault(false);
    Twips::SetGeometry(cmdCancel, 4080, 3720, 1215, 495);

    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (m_quiet || !index.isValid())
            return;
        m_dir1Path = m_folders->filePath(index);
        Dir1_Change();
    });
    // Folders load in the background; bring the chosen one into view once its
    // parent has been read.
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
        // For a chosen "/data/a/b" this waits for "/data/a" to be read. The zero timer puts the
        // scroll off to the next turn of the event loop, when the view has taken in the new rows.
        if (QFileInfo(m_dir1Path).absolutePath() == folder)
            QTimer::singleShot(0, this, [this] { Dir1->scrollTo(Dir1->currentIndex(), QAbstractItemView::PositionAtCenter); });
    });
    connect(Drive1, &ComboBox::Click, this, [this] {
        if (!m_quiet)
            Drive1_Change();
    });
    connect(cmdOK, &QPushButton::clicked, this, &frmPath::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    Form_Load();
}

void frmPath::Form_Load()
{
    FONTS::SetFonts(this);
    setWindowTitle(Local::ResolveLocString(5200));
    lblDir->setText(Local::ResolveLocString(5201));
    cmdOK->setText(Local::ResolveLocString(714));
    cmdCancel->setText(Local::ResolveLocString(705));

    m_startFolder = QDir::currentPath();
    // Set from the start, so that Drive1_Change has a place to return to even if the first choice
    // fails.
    m_lastGoodDrive = PlaceOf(m_startFolder);
    // The tree starts at the process's current folder, as a folder list does.
    m_quiet = true;
    setDir1Path(m_startFolder);
    Drive1->setListIndex(UTIL::ListIndexOf(m_lastGoodDrive, *Drive1));
    m_quiet = false;

    const QString selected = RunState().gstrSelectedPath;
    txtPath->setText(selected);
    // On success Dir1_Change has already written the path into the text box. Only a refusal, which
    // includes an empty path, needs the start folder's path instead.
    if (!setDir1Path(selected))
        txtPath->setText(Dir1Path());
}

QString frmPath::Dir1Path() const
{
    return m_dir1Path;
}

bool frmPath::setDir1Path(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(Paths::ToNative(path));
    if (!info.isDir())
        return false;
    const QModelIndex index = m_folders->index(info.absoluteFilePath());
    if (!index.isValid())
        return false;
    // Set here as well as in the tree's handler, because that handler returns early while m_quiet
    // is true. It is reached only after every check has passed, so a refused path leaves the old
    // folder in place.
    m_dir1Path = m_folders->filePath(index);
    Dir1->setCurrentIndex(index);
    Dir1->scrollTo(index);
    Dir1->expand(index);
    // The tree reports no change when the folder was already current, so the text and the place
    // are brought up to date from here too. After a real change this merely sets the same values
    // again.
    if (!m_quiet)
        Dir1_Change();
    return true;
}

QString frmPath::PlaceOf(const QString& path)
{
    const QString home = QDir::homePath();
    const QString clean = QDir::cleanPath(path);
    // The slash keeps out folders whose names merely begin like the home folder: with "/home/u1"
    // as home, "/home/u1/docs" belongs to it, but "/home/u10" belongs to the root.
    if (home != QDir::rootPath() && (clean == home || clean.startsWith(home + u'/')))
        return home;
    return QDir::rootPath();
}

void frmPath::Dir1_Change()
{
    txtPath->setText(Paths::ToNative(Dir1Path()));
    // The place follows the folder without moving the tree again.
    m_quiet = true;
    Drive1->setListIndex(UTIL::ListIndexOf(PlaceOf(Dir1Path()), *Drive1));
    m_quiet = false;
}

void frmPath::Drive1_Change()
{
    const QString drive = Drive1->Text();
    try {
        const QFileInfo info(drive);
        if (!info.isDir() || !info.isReadable())
            Raise(VbErr::PathNotFound, QStringLiteral("The folder %1 cannot be read.").arg(drive));
        // Quiet during the move, so that Dir1_Change runs once, from the call below, and not from
        // the tree as well.
        m_quiet = true;
        setDir1Path(drive);
        m_quiet = false;
        Dir1_Change();
        m_lastGoodDrive = drive;
    } catch (const VanError& e) {
        // The error may have come while the tree was being moved, with m_quiet still true.
        m_quiet = false;
        UserPrompt::current().msgBox(e.Description, Vb::vbExclamation, QString::fromLatin1(App::Title));
        // Quiet again, so that putting the old place back does not run this handler a second time.
        m_quiet = true;
        Drive1->setListIndex(UTIL::ListIndexOf(m_lastGoodDrive, *Drive1));
        m_quiet = false;
    }
}

void frmPath::chooseDrive(const QString& place)
{
    const qint32 at = UTIL::ListIndexOf(place, *Drive1);
    if (at < 0) {
        // An unknown place is offered for this choice only.
        Drive1->AddItem(place);
    }
    // Looked up again, since an index taken before AddItem would still be -1. m_quiet is left
    // alone, so that Drive1_Change answers the choice.
    Drive1->setListIndex(UTIL::ListIndexOf(place, *Drive1));
}

void frmPath::cmdOK_Click()
{
    RunState().gstrSelectedPath = txtPath->text();
    accept();
}

// Both accept() and reject() end here, so the tag and the current folder are settled for every
// outcome. This must come before QDialog::done, which hides the dialog and lets exec() return.
void frmPath::done(int result)
{
    Tag = result == QDialog::Accepted ? QStringLiteral("OK") : QStringLiteral("Cancel");
    // Unload: the process's current folder is the one from before.
    QDir::setCurrent(m_startFolder);
    QDialog::done(result);
}
