// The backup window "Payroll Backup/Restore": a backup page (title, mode, level, the list of files
// and masks) and a restore page (folders, archives, the archive's contents, target and mode),
// with the progress bar and status line both share. The work is done by period/fmBackup.
#pragma once

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeView;
class QFileSystemModel;

namespace zuna {

class TdmPayroll;

class TBackupfrm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Payroll Backup/Restore";

    explicit TBackupfrm(TdmPayroll& dm, QWidget* parent = nullptr);

    // Shows only one page with its own caption ("Payroll Backup", "Payroll Restore"); showBoth()
    // puts both pages and the caption back.
    void showOnly(bool backupPage);
    void showBoth();

    QTabWidget* Pages;
    QWidget* TabBackup;
    QWidget* TabRestore;
    // backup page
    QLineEdit* EdTitle;
    QRadioButton* bmAll;
    QRadioButton* bmIncremental;
    QRadioButton* clFast;
    QRadioButton* clDefault;
    QRadioButton* clMax;
    QRadioButton* clNone;
    QCheckBox* SaveFileID;
    QListWidget* FileList;
    QPushButton* Button1;  // add file(s)
    QPushButton* Button4;  // add with wildcards
    QPushButton* Button5;  // clear files
    QPushButton* Button2;  // Backup !
    QPushButton* BtnCancelBackup;
    // restore page
    QComboBox* DriveList;  // the mounted volumes
    QTreeView* DirectoryList;
    QListWidget* FileListBox1;
    QLabel* LblTitle;
    QLabel* LblSize;
    QListWidget* ContentList;
    QRadioButton* rbOrigpath;
    QRadioButton* rbOtherpath;
    QLineEdit* EdPath;
    QCheckBox* CbFullPath;
    QRadioButton* rmAll;
    QRadioButton* rmNoOverwrite;
    QRadioButton* rmNewer;
    QRadioButton* rmExisting;
    QRadioButton* rmExistingNewer;
    QPushButton* Button3;  // Restore !
    QPushButton* BtnCancelRestore;
    // both
    QProgressBar* Progress;
    QLabel* Status;

    // The handlers.
    void FormActivate();
    void Button1Click();
    void Button4Click();
    void Button5Click();
    void Button2Click();
    void BtnCancelClick();
    void FileListBox1Click();
    void rbOrigpathClick();
    void Button3Click();
    void Backupfile1Progress(int percent, const QString& file);

    // The folder whose archives the restore page lists.
    void showFolder(const QString& folder);
    // Adds one name to the backup list unless it is there already.
    void addToList(const QString& name);
    bool running() const { return running_; }

    // The file dialogs; tests answer them instead.
    std::function<QStringList()> chooseFiles;
    std::function<QString()> chooseArchive;

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void setRunning(bool on);
    TdmPayroll& dm_;
    QFileSystemModel* dirs_ = nullptr;
    QString folder_;
    bool running_ = false;
    bool abort_ = false;
};

}  // namespace zuna
