// A prepared database in a temporary folder, opened by the data module, for the data tests.
#pragma once

#include <memory>
#include <string>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "support/TempDir.h"

namespace zuna::test {

// Prepares a database in a temporary folder from the given country, demo flag, year and month,
// with a fixed company and password, and opens it as ADMIN through a new TdmPayroll. open() clears
// the global state before it opens the database, and login() needs the opened module. Members are
// destroyed in reverse order, so the module closes before the folder goes.
struct PreparedDb {
    explicit PreparedDb(const std::string& country = "K", bool demo = false, int year = 2009, int month = 1) {
        options.folder = dir.sub("db");
        options.country = country;
        options.company = "Test Company Ltd";
        options.password = "secret";
        options.year = year;
        options.month = month;
        options.demo = demo;
        PrepareDatabase(options);
        open();
    }
    void open() {
        fmVarGlobal() = VarGlobal{};
        // The password is given in capitals; the data module test shows the lower-case form
        // refused at login.
        dm = std::make_unique<TdmPayroll>(Database::openAs(options.folder, "ADMIN", "SECRET"));
    }
    void login() {
        LoginActivate(*dm);
        if (!LoginUser(*dm, "ADMIN", "SECRET")) throw std::runtime_error("fixture login refused");
        ActivateMain(*dm);
    }
    TdmPayroll& operator*() { return *dm; }
    TdmPayroll* operator->() { return dm.get(); }

    TempDir dir;
    PrepareOptions options;
    std::unique_ptr<TdmPayroll> dm;
};

}  // namespace zuna::test
