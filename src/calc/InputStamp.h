// Whether the month's results still match its inputs. Every computation run leaves a stamp: the
// month it computed and a digest of the tables it reads and writes, taken as the run ends. Any
// later change of those tables (an amount keyed, an employee edited, a pay code, a benefit, a tax
// band, a tax adjustment) makes the digest differ, so the payslips and lists would print new
// inputs beside old totals: the report dialog, `zuna report` and the main window say so.
#pragma once

#include <cstdint>
#include <string>

#include "data/ZunaData.h"

namespace zuna {

constexpr const char* kInputsChanged = "Inputs changed since the last computation: compute again before printing";

// Digest of the month's input tables as they stand (rows written so far; posted rows that are
// still held by a transaction are written first).
std::string MonthInputsDigest(TdmPayroll& dm);

// Stamps the computation of the current month; call at the end of a run, inside its transaction.
void RecordComputation(TdmPayroll& dm);

// True when the current month was computed and nothing it reads changed since.
bool ComputationCurrent(TdmPayroll& dm);

// A number that moves whenever this program writes one of the tables the digest covers: a
// window that checks often recomputes the digest only when it moved.
std::uint64_t InputTablesVersion(TdmPayroll& dm);

// The warning to show before printing, or "" when the results are current.
std::string ComputationWarning(TdmPayroll& dm);

}  // namespace zuna
