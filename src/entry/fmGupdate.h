// The global update of one pay code, without widgets: one variable earning or deduction set to
// the same amount for every employee, or only for those who already have an amount in it; in
// one transaction.
#pragma once

#include <string>
#include <vector>

#include "data/ZunaData.h"

namespace zuna {

constexpr const char* kUpdateNotRun = "Update Not Run !!!";
constexpr const char* kUpdateCompleted = "Update Completed Successfully !!";

struct GlobalCode {
    int fno = 0;
    std::string name;
};
// The codes offered: changing monthly (RECUR) and numbered up to 40, by number.
std::vector<GlobalCode> GlobalUpdateCodes(TdmPayroll& dm);
// "E" + FNO for 1-25, "D" + (FNO - 25) for 26-40.
std::string GlobalUpdateField(int fno);
// The question asked first: "Are you sure you want to update - " + the code's name.
std::string GlobalUpdateQuestion(const GlobalCode& c);
// Sets the code's field to the whole number of valueText for every employee of the shared
// employee table's view (with "Only with Old Values": only where the field is not 0), in one
// transaction. EntryError "'%s' is not a valid integer value" before anything is changed, or
// when the code is not one of the codes offered. Returns the number of records changed.
int GlobalUpdate(TdmPayroll& dm, int fno, const std::string& valueText, bool onlyWithOldValues);

}  // namespace zuna
