// Bulk entry on a generated company of 10,000 active employees in four departments: a batch of
// 10,000 overtime and deduction lines checked, saved and posted as the command line does it
// (and the post alone), and the pay rise over every employee. Each on a fresh copy of the
// database; wall-clock seconds printed.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "entry/fmBatchEnt.h"
#include "entry/fmEdGlobal.h"

#include "BenchSupport.h"

using namespace zuna;
using namespace zuna::bench;
namespace fs = std::filesystem;

namespace {

constexpr int kEmployees = 10000;

// Binds the values to ?1, ?2, ... in order; statements with literal values pass an empty list.
void run(Database& db, const std::string& sql, const std::vector<Value>& v) {
    Stmt s = db.prepare(sql);
    for (size_t k = 0; k < v.size(); ++k) s.bind(static_cast<int>(k + 1), v[k]);
    s.step();
}

fs::path makeTemplate() {
    fs::path f = fs::temp_directory_path() / "zuna-bench-entry-template";
    fs::remove_all(f);
    PrepareOptions o;
    o.folder = f.string();
    o.company = "Bench Entry Ltd";
    o.password = "BENCH";
    PrepareDatabase(o);
    auto db = Database::openAs(o.folder, "ADMIN", "BENCH");
    Transaction t(*db);
    // Emptied so that only codes 5 and 30 exist for the batch lines.
    db->exec("DELETE FROM payrf03");
    run(*db, "INSERT INTO payrf03 (FNO, FNAME, REC_TYPE, FACTOR, RECUR) VALUES (5, 'Overtime', 'H', 1.5, 1)", {});
    run(*db, "INSERT INTO payrf03 (FNO, FNAME, REC_TYPE, FACTOR, RECUR) VALUES (30, 'Canteen', 'K', 0, 1)", {});
    db->exec("UPDATE payrf08 SET HOURS = 240, HOURS2 = 200");
    // Four departments, D00 to D03, matching the employees' i % 4.
    for (int d = 0; d < 4; ++d)
        run(*db, "INSERT INTO paydept (CODE, DEPARTMENT) VALUES (?1, ?2)", {Value("D0" + std::to_string(d)), Value("Dept " + std::to_string(d))});
    for (int i = 0; i < kEmployees; ++i) {
        const std::string e = empno(i);
        run(*db, "INSERT INTO payrf01 (EMPNO, EMPNAME, EMPDEPT, ESTATUS, ENGDATE) VALUES (?1, ?2, ?3, 'A', '2001-01-01')",
            {Value(e), Value("EMPLOYEE " + e), Value("D0" + std::to_string(i % 4))});
        // E2 is 3000 for employees not divisible by 3, and E7 is 3000 for every fifth.
        run(*db, "INSERT INTO payrf00 (EMPNO, E1, E2, E7) VALUES (?1, ?2, ?3, ?4)",
            {Value(e), Value(20000.0 + (i % 50) * 1000), Value(i % 3 ? 3000.0 : 0.0), Value(i % 5 ? 0.0 : 3000.0)});
    }
    t.commit();
    return f;
}

struct Session {
    fs::path folder;
    std::unique_ptr<TdmPayroll> dm;
    // Each test works on its own copy of the template. The copy's locks folder is removed before
    // logging in.
    Session(const fs::path& tmpl, const char* name) {
        folder = fs::temp_directory_path() / name;
        fs::remove_all(folder);
        fs::copy(tmpl, folder, fs::copy_options::recursive);
        fs::remove_all(folder / "locks");
        dm = openLoggedIn(folder.string(), "ADMIN", "BENCH");
    }
    // The session is closed before its folder is removed.
    ~Session() {
        dm.reset();
        fs::remove_all(folder);
    }
};

double seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main() {
    fs::path tmpl = makeTemplate();
    std::vector<BatchLineInput> lines;
    // Odd employees get code 5 with 1 + i % 9 in the third field (i = 1 gives "2"). Even ones get
    // code 30 with 100 + i % 400 in the fourth (i = 0 gives "100").
    for (int i = 0; i < kEmployees; ++i)
        lines.push_back(i % 2 ? BatchLineInput{empno(i), "5", std::to_string(1 + i % 9), ""}
                              : BatchLineInput{empno(i), "30", "", std::to_string(100 + i % 400)});
    {
        Session s(tmpl, "zuna-bench-entry-batch");
        // t0 starts before the batch object is built, so checking includes its setup.
        auto t0 = std::chrono::steady_clock::now();
        BatchEntryLogic b(*s.dm);
        // The batch is dated at the end of the current period.
        b.BatchDateExit(s.dm->paysys.asDate("EDATE").dmy());
        b.BatchNumberExit("BENCH");
        std::vector<PricedLine> priced = b.PriceAll(lines, 2);
        double checked = seconds(t0);
        // The transaction is opened after checking, so saving and posting are committed together.
        // The post time includes that commit.
        Transaction tx(s.dm->db());
        b.SaveAll(priced);
        double saved = seconds(t0);
        auto t1 = std::chrono::steady_clock::now();
        int n = b.Post();
        tx.commit();
        double post = seconds(t1);
        // Saving is printed as the difference between the two readings taken from t0.
        std::printf("batch of %d lines: %.2f s in all (checking %.2f s, saving %.2f s, posting %.2f s)\n", n, seconds(t0),
                    checked, saved - checked, post);
    }
    {
        Session s(tmpl, "zuna-bench-entry-rise");
        PayRiseSettings st;
        st.increasePercent = 7.5;
        st.minimumHousing = 2500;
        st.arrearsMonths = 2;
        st.oldOvertime[0] = 3000, st.newOvertime[0] = 3500;
        auto t0 = std::chrono::steady_clock::now();
        // The test run only produces rows. rows is then replaced by ApplyPayRise's result, so the
        // printed count comes from the update.
        auto rows = PayRiseRows(*s.dm, st);
        double test = seconds(t0);
        auto t1 = std::chrono::steady_clock::now();
        rows = ApplyPayRise(*s.dm, st);
        std::printf("pay rise over %zu employees: test run %.2f s, update %.2f s\n", rows.size(), test, seconds(t1));
    }
    // Each Session has already removed its copy; only the template is left to remove.
    fs::remove_all(tmpl);
    return 0;
}
