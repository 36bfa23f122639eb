/*
 * Builds the backup and restore dialog with two tabs and calls the archive functions of
 * period/fmBackup. The backup tab collects a title, mode, compression level and file list, asks
 * for an archive name, and calls BackupDatabase. The restore tab lists the .bck files of a chosen
 * folder, shows the selected archive's title and contents, and calls RestoreArchive with the
 * chosen mode and target. Both runs share one progress callback and the abort_ flag that Cancel
 * sets, and setRunning locks the inputs for the duration. The file and archive choosers are
 * callables set in the constructor. showOnly and showBoth hide one tab for the single-page
 * commands and then restore it.
 */
#include "period/gui/fmBackup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>

#include "app/Session.h"
#include "data/ZunaData.h"
#include "period/fmBackup.h"
#include "ui/Messages.h"

namespace zuna {

namespace {

// Each button takes the caption at the same position, so the two lists must be the same length and
// not empty.
QGroupBox* radioGroup(const QString& title, std::initializer_list<QRadioButton**> buttons,
                      std::initializer_list<const char*> captions, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* lay = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    auto cap = captions.begin();
    for (QRadioButton** b : buttons) {
        *b = new QRadioButton(QString::fromUtf8(*cap++), box);
        (*b)->setObjectName((*b)->text());
        group->addButton(*b);
        lay->addWidget(*b);
    }
    (*buttons.begin())[0]->setChecked(true);
    return box;
}

QString fromStd(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TBackupfrm::TBackupfrm(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("Backupfrm");
    setWindowTitle(kCaption);
    resize(640, 480);
    auto* main = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    main->addWidget(Pages);

    // --- backup page
    TabBackup = new QWidget;
    {
        auto* lay = new QGridLayout(TabBackup);
        lay->addWidget(new QLabel("Backup title:"), 0, 0);
        EdTitle = new QLineEdit;
        EdTitle->setObjectName("EdTitle");
        lay->addWidget(EdTitle, 0, 1, 1, 3);
        lay->addWidget(radioGroup("Backup mode", {&bmAll, &bmIncremental}, {"bmAll", "bmIncremental"}, TabBackup), 1, 0);
        lay->addWidget(radioGroup("Compression level", {&clFast, &clDefault, &clMax, &clNone},
                                  {"clFast", "clDefault", "clMax", "clNone"}, TabBackup),
                       1, 1);
        SaveFileID = new QCheckBox("SaveFileID");
        SaveFileID->setChecked(true);
        lay->addWidget(SaveFileID, 1, 2, Qt::AlignTop);
        FileList = new QListWidget;
        FileList->setObjectName("FileList");
        lay->addWidget(FileList, 2, 0, 1, 3);
        auto* side = new QVBoxLayout;
        Button1 = new QPushButton("add file(s)");
        Button4 = new QPushButton("add with wildcards");
        Button5 = new QPushButton("clear files");
        Button2 = new QPushButton("Backup !");
        BtnCancelBackup = new QPushButton("Cancel");
        for (auto* b : {Button1, Button4, Button5}) side->addWidget(b);
        side->addStretch();
        side->addWidget(Button2);
        side->addWidget(BtnCancelBackup);
        lay->addLayout(side, 2, 3);
    }
    Pages->addTab(TabBackup, "Backup");

    // --- restore page
    TabRestore = new QWidget;
    {
        auto* lay = new QGridLayout(TabRestore);
        dirs_ = new QFileSystemModel(this);
        // The tree shows folders only. Files are listed separately in FileListBox1.
        dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
        dirs_->setRootPath("/");
        DriveList = new QComboBox;
        DriveList->setObjectName("DriveList");
        for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
            if (v.isValid() && v.isReady()) DriveList->addItem(v.rootPath());
        DirectoryList = new QTreeView;
        DirectoryList->setModel(dirs_);
        // Size, type and date columns are hidden, so the tree shows names only.
        for (int c = 1; c < dirs_->columnCount(); ++c) DirectoryList->hideColumn(c);
        DirectoryList->header()->hide();
        auto* left = new QVBoxLayout;
        left->addWidget(DriveList);
        left->addWidget(DirectoryList, 1);
        lay->addLayout(left, 0, 0, 3, 1);
        FileListBox1 = new QListWidget;
        FileListBox1->setObjectName("FileListBox1");
        lay->addWidget(FileListBox1, 0, 1, 3, 1);
        lay->addWidget(new QLabel("Archive title:"), 0, 2);
        LblTitle = new QLabel;
        LblTitle->setObjectName("LblTitle");
        lay->addWidget(LblTitle, 0, 3);
        LblSize = new QLabel;
        LblSize->setObjectName("LblSize");
        lay->addWidget(LblSize, 1, 2, 1, 2);
        ContentList = new QListWidget;
        ContentList->setObjectName("ContentList");
        lay->addWidget(ContentList, 2, 2, 1, 2);

        auto* target = new QGroupBox("Restore to");
        auto* tl = new QGridLayout(target);
        rbOrigpath = new QRadioButton("Original path (overwrite original files)");
        rbOtherpath = new QRadioButton("Other path:");
        auto* tg = new QButtonGroup(target);
        tg->addButton(rbOrigpath);
        tg->addButton(rbOtherpath);
        // Original path is the default, and rbOrigpathClick in the constructor disables the path
        // edit to match.
        rbOrigpath->setChecked(true);
        EdPath = new QLineEdit;
        EdPath->setObjectName("EdPath");
        CbFullPath = new QCheckBox("Restore full path");
        tl->addWidget(rbOrigpath, 0, 0, 1, 2);
        tl->addWidget(rbOtherpath, 1, 0);
        tl->addWidget(EdPath, 1, 1);
        tl->addWidget(CbFullPath, 2, 1);
        lay->addWidget(target, 3, 0, 1, 2);
        lay->addWidget(radioGroup("Restore mode", {&rmAll, &rmNoOverwrite, &rmNewer, &rmExisting, &rmExistingNewer},
                                  {"rmAll", "rmNoOverwrite", "rmNewer", "rmExisting", "rmExistingNewer"}, TabRestore),
                       3, 2);
        auto* side = new QVBoxLayout;
        Button3 = new QPushButton("Restore !");
        BtnCancelRestore = new QPushButton("Cancel");
        side->addStretch();
        side->addWidget(Button3);
        side->addWidget(BtnCancelRestore);
        lay->addLayout(side, 3, 3);
    }
    Pages->addTab(TabRestore, "Restore");

    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    Progress->hide();
    Status = new QLabel(this);
    Status->setObjectName("Status");
    main->addWidget(Progress);
    main->addWidget(Status);

    connect(Button1, &QPushButton::clicked, this, &TBackupfrm::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &TBackupfrm::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TBackupfrm::Button5Click);
    connect(Button2, &QPushButton::clicked, this, &TBackupfrm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TBackupfrm::Button3Click);
    connect(BtnCancelBackup, &QPushButton::clicked, this, &TBackupfrm::BtnCancelClick);
    connect(BtnCancelRestore, &QPushButton::clicked, this, &TBackupfrm::BtnCancelClick);
    // Clearing the list also changes the current row, to none. FileListBox1Click handles that case
    // by finding no item.
    connect(FileListBox1, &QListWidget::currentRowChanged, this, [this] { FileListBox1Click(); });
    // toggled fires on both check and uncheck. The handler reads rbOtherpath, so either toggle
    // gives the same result.
    connect(rbOrigpath, &QRadioButton::toggled, this, [this] { rbOrigpathClick(); });
    connect(DriveList, &QComboBox::textActivated, this, [this](const QString& root) { showFolder(root); });
    connect(DirectoryList, &QTreeView::clicked, this, [this](const QModelIndex& i) { showFolder(dirs_->filePath(i)); });

    chooseFiles = [this] { return QFileDialog::getOpenFileNames(this, "Add files"); };
    chooseArchive = [this] {
        QFileDialog d(this, "Backup archive");
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix("bck");
        d.setNameFilter("Backup archives (*.bck)");
        // Cancel or an empty selection yields an empty string, which Button2Click takes as cancel.
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
    };
    rbOrigpathClick();
    // The restore tab starts at the database folder.
    showFolder(fromStd(dm_.db().folder()));
}

void TBackupfrm::showOnly(bool backupPage) {
    setWindowTitle(backupPage ? "Payroll Backup" : "Payroll Restore");
    Pages->setTabVisible(Pages->indexOf(TabBackup), backupPage);
    Pages->setTabVisible(Pages->indexOf(TabRestore), !backupPage);
    Pages->setCurrentWidget(backupPage ? TabBackup : TabRestore);
}

void TBackupfrm::showBoth() {
    Pages->setTabVisible(Pages->indexOf(TabBackup), true);
    Pages->setTabVisible(Pages->indexOf(TabRestore), true);
    setWindowTitle(kCaption);
}

void TBackupfrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TBackupfrm::FormActivate() {
    // Each time the dialog is shown, the title is reset to the default, replacing any typed title.
    ui::guarded(this, [&] { EdTitle->setText(fromStd(DefaultBackupTitle(dm_))); });
}

void TBackupfrm::addToList(const QString& name) {
    // Names keep their case: on this system another case is another file.
    if (FileList->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) FileList->addItem(name);
}

void TBackupfrm::Button1Click() {
    // Names already in the list are skipped by addToList.
    for (const QString& f : chooseFiles()) addToList(f);
}

void TBackupfrm::Button4Click() {
    // The proposal is the database folder followed by "*".
    QString preset = QDir(fromStd(dm_.db().folder())).filePath("*");
    auto answer = ui::InputQuery(this, "Add files with wildcards", "Enter path + file mask", preset);
    // The mask is added as one list entry, trimmed. Cancel or a blank answer adds nothing.
    if (answer && !answer->trimmed().isEmpty()) addToList(answer->trimmed());
}

void TBackupfrm::Button5Click() { FileList->clear(); }

void TBackupfrm::setRunning(bool on) {
    running_ = on;
    // abort_ is cleared both at start and at end, so an earlier Cancel cannot stop the next run.
    abort_ = false;
    // The Cancel buttons are not in this list, so they stay usable during a run.
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Button3, Button4, Button5, FileListBox1,
                                                      DriveList, DirectoryList, EdTitle, EdPath})
        w->setEnabled(!on);
    if (!on) {
        Progress->hide();
        Status->clear();
    }
}

void TBackupfrm::Backupfile1Progress(int percent, const QString& file) {
    if (percent < 100) {
        Progress->setValue(percent);
        Progress->show();
        if (!file.isEmpty()) Status->setText(file);
    } else {
        Progress->hide();
        Status->clear();
    }
    // The archive work runs on the GUI thread. Processing events here lets the Cancel click and
    // repaints happen between progress calls.
    QApplication::processEvents();
}

void TBackupfrm::Button2Click() {
    if (FileList->count() == 0) {
        ui::ShowMessage(this, "No files added");
        return;
    }
    QString archive = chooseArchive();
    if (archive.isEmpty()) return;
    BackupSettings s;
    s.title = EdTitle->text().toStdString();
    s.level = clFast->isChecked()      ? BackupLevel::Fast
              : clDefault->isChecked() ? BackupLevel::Default
              : clMax->isChecked()     ? BackupLevel::Max
                                       : BackupLevel::None;
    for (int i = 0; i < FileList->count(); ++i) s.items.push_back(FileList->item(i)->text().toStdString());
    if (IsFloppyPath(archive.toStdString())) {
        ui::ShowMessage(this, "Drive A indicates a floppy drive - please insert a new empty disk");
        // An archive on a floppy path is limited to kFloppyBytes.
        s.maxArchiveBytes = kFloppyBytes;
    }
    if (bmIncremental->isChecked()) {
        // Only what changed since the archive last written under this name.
        QFileInfo prior(archive);
        // The existing archive's modification time, in seconds, is the cut-off. Without an
        // existing archive, changedSince keeps its default.
        if (prior.exists()) s.changedSince = prior.lastModified().toSecsSinceEpoch();
    }
    ArchiveProgress p;
    p.progress = [this](int pct, const std::string& f) { Backupfile1Progress(pct, fromStd(f)); };
    p.abortRequested = [this] { return abort_; };
    setRunning(true);
    try {
        BackupResult r = BackupDatabase(dm_, archive.toStdString(), s, p);
        // The controls are unlocked before the message, so a modal message never leaves them
        // disabled.
        setRunning(false);
        ui::ShowMessage(this, "Backup sucessful. Compression rate = " + QString::number(r.compressionRate) + " %");
    } catch (const BackupError& e) {
        setRunning(false);
        // A BackupError reading "No files added" gets its own message without the failure prefix.
        if (std::string(e.what()) == "No files added") ui::ShowMessage(this, "No files added");
        else ui::ShowMessage(this, QString("Backup failed or aborted") + ": " + e.what());
    } catch (const std::exception& e) {
        setRunning(false);
        ui::ShowMessage(this, QString("Backup failed or aborted") + ": " + e.what());
    }
}

void TBackupfrm::BtnCancelClick() {
    if (running_) {
        // During a run, Cancel only sets the flag after confirmation. The archive code sees it
        // through abortRequested.
        if (ui::ConfirmYes(this, "Do you want to abort the operation")) abort_ = true;
        return;
    }
    QDialog::reject();
}

// Escape and the window's close go through reject, so they also only request an abort while a run
// is active.
void TBackupfrm::reject() { BtnCancelClick(); }

void TBackupfrm::showFolder(const QString& folder) {
    folder_ = folder;
    FileListBox1->clear();
    QDir d(folder);
    // Only .bck files are listed, sorted by name.
    for (const QString& f : d.entryList({"*.bck"}, QDir::Files, QDir::Name)) FileListBox1->addItem(f);
    if (dirs_) DirectoryList->setCurrentIndex(dirs_->index(folder));
    // The archive details belong to the old selection, so they are cleared.
    LblTitle->clear();
    LblSize->clear();
    ContentList->clear();
}

void TBackupfrm::FileListBox1Click() {
    LblTitle->clear();
    LblSize->clear();
    ContentList->clear();
    auto* item = FileListBox1->currentItem();
    if (!item) return;
    ArchiveInfo info;
    try {
        info = ReadArchiveInfo(QDir(folder_).filePath(item->text()).toStdString());
    } catch (const BackupError&) {
        // When reading fails, the labels and contents stay empty.
        return;  // not an archive: no title, no size line
    }
    LblTitle->setText(fromStd(info.title));
    // An archive with an empty title is shown without size or contents.
    if (info.title.empty()) return;
    if (info.files.empty()) {
        ContentList->addItem("No extended file information in this archive");
        return;
    }
    LblSize->setText(fromStd(ArchiveSizeLine(info)));
    QLocale loc;
    for (const auto& f : info.files) {
        // The modification date is shown in the locale's short format.
        QString date = loc.toString(QDateTime::fromSecsSinceEpoch(f.mtime).date(), QLocale::ShortFormat);
        ContentList->addItem(fromStd(f.displayName()) + " from " + date + ", " + QString::number(f.size) + " bytes");
    }
}

void TBackupfrm::rbOrigpathClick() {
    bool other = rbOtherpath->isChecked();
    EdPath->setEnabled(other);
    CbFullPath->setEnabled(other);
}

void TBackupfrm::Button3Click() {
    if (rbOtherpath->isChecked() && EdPath->text().trimmed().isEmpty()) {
        ui::ShowMessage(this, "Please enter a target path");
        return;
    }
    auto* item = FileListBox1->currentItem();
    // With no archive selected, Restore does nothing.
    if (!item) return;
    RestoreSettings s;
    s.mode = rmAll->isChecked()           ? RestoreMode::All
             : rmNoOverwrite->isChecked() ? RestoreMode::NoOverwrite
             : rmNewer->isChecked()       ? RestoreMode::Newer
             : rmExisting->isChecked()    ? RestoreMode::Existing
                                          : RestoreMode::ExistingNewer;
    // Target folder and full path are set only for "Other path". Otherwise they keep their
    // defaults, and the original paths are used.
    if (rbOtherpath->isChecked()) {
        s.targetDir = EdPath->text().trimmed().toStdString();
        s.fullPath = CbFullPath->isChecked();
    }
    ArchiveProgress p;
    p.progress = [this](int pct, const std::string& f) { Backupfile1Progress(pct, fromStd(f)); };
    p.abortRequested = [this] { return abort_; };
    setRunning(true);
    QString failure;
    RestoreResult r;
    try {
        // Failures are caught into failure rather than returned early, so the tables are reopened
        // and the main window updated after both success and failure.
        r = RestoreArchive(dm_, QDir(folder_).filePath(item->text()).toStdString(), s, p);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    setRunning(false);
    // The tables are open again (the restore reopens them); the period follows the restored data.
    ui::guarded(this, [&] {
        // The tables are reopened only if paysys was left closed.
        if (!dm_.paysys.active()) dm_.OpenAllTables();
        ActivateMain(dm_);
    });
    if (failure.isEmpty())
        ui::ShowMessage(this, "Restore successfully finished, " + QString::number(r.restored) + " files of " +
                                  QString::number(r.total) + " restored");
    else
        ui::ShowMessage(this, "Restore failed or user has canceled: " + failure);
}

}  // namespace zuna
