// The login dialog: a user name and password of the users table let the program run.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QLineEdit;
class QPushButton;

namespace zuna {

class TdmPayroll;

class TLogform : public QDialog {
    Q_OBJECT
public:
    // Over an open data module: OK checks name and password (LoginUser).
    explicit TLogform(TdmPayroll& dm, QWidget* parent = nullptr);
    // Before anything is open: OK unlocks the database of the folder with the typed user's key
    // slot and logs in (OpenAndLogin); takeDataModule() then hands the opened module over.
    explicit TLogform(const std::string& folder, QWidget* parent = nullptr);
    std::unique_ptr<TdmPayroll> takeDataModule() { return std::move(opened_); }
    ~TLogform() override;
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // Activation: the country and its tax row, the proposed name, an empty password, OK off.
    void FormActivate();
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void build();
    TdmPayroll* dm_ = nullptr;
    std::string folder_;
    std::unique_ptr<TdmPayroll> opened_;
};

}  // namespace zuna
