// The login dialog as start-up shows it, before anything of the database is open: the proposed
// name and the country come from the key file; OK unlocks the database with the typed user's key.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "app/gui/EdLogin.h"
#include "gui_shell/ShellFixture.h"

using namespace zuna;
using namespace zuna::test;

TEST(LoginBeforeTheDatabaseIsOpen, UnlocksWithTheTypedUsersKey) {
    ShellFixture f;
    f.addUser({"CLERKJOHN1", "PW"});
    const std::string folder = f.dir.sub("db");
    // The clerk logs in once through the key file: the next dialog proposes the clerk.
    ASSERT_TRUE(OpenAndLogin(folder, "CLERKJOHN1", "PW"));
    fmVarGlobal() = VarGlobal{};

    TLogform dlg(folder);
    dlg.show();
    EXPECT_EQ(dlg.edUser->text(), "CLERKJ");  // as the audit log keeps it: six characters
    EXPECT_EQ(fmVarGlobal().CountryCode, "K");
    struct Case {
        const char* user;
        const char* password;
        bool accepted;
    };
    const Case cases[] = {{"clerkjohn1", "secret", false}, {"admin", "pw", false}, {"nobody", "pw", false},
                          {"clerkjohn1", "pw", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        const size_t shown = f.messages.size();
        dlg.edUser->clear();
        QTest::keyClicks(dlg.edUser, c.user);
        dlg.edPassword->clear();
        QTest::keyClicks(dlg.edPassword, c.password);
        dlg.OKBtn->click();
        EXPECT_EQ(fmVarGlobal().LoginAccepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            auto dm = dlg.takeDataModule();
            ASSERT_TRUE(dm);
            EXPECT_EQ(fmVarGlobal().CurrentUser, "CLERKJOHN1");
            EXPECT_TRUE(dm->payroll.active());
        } else {
            EXPECT_TRUE(dlg.isVisible());
            ASSERT_EQ(f.messages.size(), shown + 1);
            EXPECT_TRUE(f.messages.back().text.contains("Login not accepted !!! Exiting the Program."));
            EXPECT_FALSE(dlg.takeDataModule());
        }
    }
}
