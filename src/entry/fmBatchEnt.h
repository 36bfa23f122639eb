// The rules of batch entry, without widgets. A batch is a number and a date inside the current
// period with lines that each name an employee, a pay code and either a quantity (the amount is
// priced from the employee's pay by the code's input type, as transaction entry prices it) or an
// amount. Posting adds every line to the slot of its pay code in the employees' transaction
// records, and stores the header, in one transaction: all of the batch or nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/ZunaData.h"
#include "engine/Date.h"

namespace zuna {

constexpr const char* kEnterBatchNumber = "Enter a Batch Number !!!.";
constexpr const char* kBatchExists = "The Batch Number you have entered already Exists !!!.";
constexpr const char* kDateOutsidePeriod = "Transaction Date has to be within the current Payroll Period.";
constexpr const char* kItemNotFound = "Item Not Found !!!";

// A line as keyed: texts of the four boxes.
struct BatchLineInput {
    std::string empno, code, hours, amount;
};

// A line as it is stored: AMOUNT negative for codes above 25.
struct PricedLine {
    std::string empno, name;
    int code = 0;
    std::string codeName;
    bool byHours = false;
    double thours = 0;
    double amount = 0;
};

// Slot fields that a posted line adds to, by pay-code number: amount field and quantity field
// ("" when the family has no quantity). False for a number without a slot.
bool BatchSlots(int code, std::string& amountField, std::string& quantityField);

// Adds stored lines to the transaction records of their employees (dataset over payrf00 with
// its primary index), as posting does: a code up to 25 adds AMOUNT, a code above 25 adds
// -AMOUNT (so a keyed 400 deduction adds 400 and a keyed -400 correction takes 400 off); the
// quantity goes into RATE / DRATE. A null slot receives the value.
void AddLineToTransactions(Table& trans, const std::string& empno, int code, double thours, double amount);

class BatchEntryLogic {
public:
    explicit BatchEntryLogic(TdmPayroll& dm);
    ~BatchEntryLogic();

    // --- header
    enum class NumberResult { Empty, Exists, Started };
    // Leaving "Batch No.": a number that is free starts the batch (lines saved earlier under it and
    // never posted belong to it again). The batch date must be valid first (SetDate).
    NumberResult BatchNumberExit(const std::string& text);
    // Leaving "Batch Date": EntryError with kDateOutsidePeriod, or the conversion message.
    void BatchDateExit(const std::string& text);
    const std::string& BatchNo() const { return batch_; }
    bool Started() const { return !batch_.empty(); }
    Date BatchDate() const { return date_; }
    Date PeriodStart() const { return sdate_; }
    Date PeriodEnd() const { return edate_; }

    // --- the entry boxes
    // Enter on "Empno": true when the number is one of the employees the user may see; the name
    // and the hours of a month of the employee's section are then known.
    bool EmployeeEnter(const std::string& typed);
    const std::string& EmployeeName() const { return empName_; }
    double HoursPerMonth() const { return hours_; }
    // Enter on "Code": true when the user may use the code and it has a slot; the description,
    // factor and input type are then known.
    bool CodeEnter(const std::string& typed);
    const std::string& CodeName() const { return codeName_; }
    // Whether the chosen code is keyed as a quantity ("H", "D", "C", "M", "R").
    bool HoursWanted() const;
    // Enter on "Hours": the priced amount (EntryError when the quantity does not convert or the
    // hours of a month are missing for a code that needs them).
    double PreviewAmount(const std::string& hours);
    static std::string AmountText(double v);  // "1,234.00"

    // Checks a line as Save does and prices it, without storing it: the employee and code are
    // looked up again from the texts. EntryError naming the box on any refusal.
    PricedLine Price(const BatchLineInput& in);
    // "Save": checks and prices the line and stores it under the batch. Returns the line.
    PricedLine Save(const BatchLineInput& in);
    // "Post": every line of the batch into the transaction records, then the header, in one
    // transaction. EntryError naming the line when one cannot be posted; nothing is written then.
    // Returns the number of lines posted. The window is then ready for the next batch.
    int Post();
    // A whole file of lines, as the command line posts it: every line checked and priced first
    // (EntryError "line N: ..." counting from firstLine), then stored under the batch in one
    // transaction. Nothing is stored when a line is refused.
    std::vector<PricedLine> PriceAll(const std::vector<BatchLineInput>& in, int firstLine);
    void SaveAll(const std::vector<PricedLine>& lines);
    // Batch cancel: the batch is dropped; saved lines of a batch never posted are deleted when
    // confirm(kCancelBatchQuestion) says yes; otherwise nothing happens and false is returned.
    bool CancelBatch(const std::function<bool(const std::string&)>& confirm);

    // The lines of the batch being keyed, in line order (the window's grid binds to it).
    Table& Lines() { return lines_; }
    int LineCount();
    // Deletes one line of the batch (the grid's row deletion).
    void DeleteLine(int ln);

private:
    void findEmployee(const std::string& empno);
    bool lookUpEmployee(const std::string& empno);
    bool lookUpCode(int code);
    void showLines();
    int nextLine();

    struct EmpInfo {
        std::string name;
        bool otherSection = false;
        double e1 = 0, e2 = 0;
    };
    struct CodeInfo {
        std::string name;
        double factor = 0;
        char recType = ' ';
    };
    // Filled for a whole file of lines, so that each line is not a look-up of its own.
    std::unordered_map<std::string, EmpInfo> empCache_;
    std::unordered_map<int, CodeInfo> codeCache_;
    bool cached_ = false;
    double cachedHours_ = 0, cachedHours2_ = 0;

    TdmPayroll& dm_;
    Table emps_;   // payrf01 as the user may see it
    Table trans_;  // payrf00 by EMPNO
    Table codes_;  // payrf03 as the user may see it
    Table hdr_;    // paybatch
    Table lines_;  // payrf09 of the batch
    Date sdate_, edate_, date_;
    std::string batch_;
    // chosen in the boxes
    std::string empno_, empName_;
    double hours_ = 0, e1_ = 0, e2_ = 0;
    int code_ = 0;
    std::string codeName_;
    double factor_ = 0;
    char recType_ = ' ';
};

// Reads a batch file: CSV with the header EMPNO,CODE,HOURS,AMOUNT. EntryError naming the line
// when a line has the wrong number of fields.
std::vector<BatchLineInput> ReadBatchCsv(const std::string& text);

// Stored batches: headers and their lines, for the listing.
struct StoredBatch {
    std::string batch;
    Date date;
    bool posted = false;  // a header is stored
    std::vector<PricedLine> lines;
};
std::vector<StoredBatch> ListBatches(TdmPayroll& dm, const std::string& only = {});

}  // namespace zuna
