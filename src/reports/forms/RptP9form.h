// Tax deduction cards: the P9A card (Kenya and Rwanda), one page per employee with a line per
// month held in the history, and the IR(P.9) card (the other countries), one landscape page per
// employee with a fixed grid of the tax year's twelve months.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reports/TaxCards.h"
#include "reports/engine/Report.h"
#include "reports/engine/RowSource.h"

namespace zuna::report {

// The figures of one P9A line (columns A to M).
struct P9Line {
    double A = 0, B = 0, C = 0, D = 0, e1 = 0, e2 = 0, e3 = 0, F = 0, G = 0, H = 0, J = 0, K = 0, L = 0, M = 0;
};
P9Line P9LineOf(const CardMonth& m, double penFixed);

// The lines of the cards as a report reads them, a card at a time from a CardReader: only the
// card being printed and the one before it are held (a group footer looks back one line), so a
// year of cards for any number of employees prints in the memory of two.
class CardLineSource : public RowSource {
public:
    void read(std::unique_ptr<CardReader> reader);
    bool first() override;
    bool next() override;
    void prior() override;
    void finish() override;
    // The card of the line the source stands on, and its place among the cards printed (from 0).
    const CardEmployee& card() const;
    int cardNumber() const { return onPrev_ ? number_ - 1 : number_; }
    // Every card of the reader, read again and held (checks compare them with the printed figures).
    std::vector<CardEmployee> readAll();

protected:
    virtual size_t linesOf(const CardEmployee& c) const = 0;
    virtual void moved() {}  // the source stands on another line
    size_t lineIndex() const { return line_; }
    bool onLine() const { return haveCur_; }

private:
    bool load();  // the next card with lines becomes the current one; false at the end
    std::unique_ptr<CardReader> reader_;
    CardEmployee prev_, cur_, spare_;
    bool haveCur_ = false, havePrev_ = false, onPrev_ = false;
    size_t line_ = 0;
    int number_ = -1;
};

// The P9A lines, one per month held.
class P9LineSource : public CardLineSource {
public:
    explicit P9LineSource(const double& penFixed) : penFixed_(penFixed) {}
    int fieldIndex(const std::string& name) const override;
    std::string text(int field) override;
    double number(int field) override;
    bool isNumeric(int field) const override { return field == 0 || field >= 4; }

protected:
    size_t linesOf(const CardEmployee& c) const override { return c.months.size(); }
    void moved() override { lineHeld_ = false; }

private:
    const P9Line& line();
    const double& penFixed_;
    P9Line line_;
    bool lineHeld_ = false;  // line_ is the line the source stands on
};

// The IR(P.9) grid: a line for each month of the tax year, held or not.
class P9GridSource : public CardLineSource {
public:
    explicit P9GridSource(const TaxYear& year) : year_(year) {}
    int fieldIndex(const std::string& name) const override;
    std::string text(int field) override;
    double number(int field) override;
    bool isNumeric(int field) const override { return field == 0 || field >= 3; }
    bool isNull(int field) override;

protected:
    size_t linesOf(const CardEmployee&) const override { return 12; }
    void moved() override { lineHeld_ = false; }

private:
    struct GridLine {
        bool held = false;
        double v[8] = {};
    };
    const GridLine& line();
    const TaxYear& year_;
    GridLine line_;
    bool lineHeld_ = false;
};

class TfmP9 {
public:
    TfmP9();
    // The cards are read while the report is laid out, one at a time.
    void prepare(std::unique_ptr<CardReader> cards, const CompanyParticulars& company);
    Report& report() { return report_; }
    std::vector<CardEmployee> cards() { return rows_->readAll(); }
    std::string description = "Tax deduction cards (P9A) of the tax year, one page per employee.";

private:
    void build();
    const CardEmployee& card() const { return rows_->card(); }
    Report report_;
    CompanyParticulars co_;
    std::unique_ptr<P9LineSource> rows_;
};

class TfmP9UA {
public:
    TfmP9UA();
    void prepare(std::unique_ptr<CardReader> cards, const CompanyParticulars& company);
    Report& report() { return report_; }
    std::vector<CardEmployee> cards() { return rows_->readAll(); }
    std::string description = "Tax deduction cards IR(P.9) of the tax year, July to June, one page per employee.";

private:
    void build();
    const CardEmployee& card() const { return rows_->card(); }
    Report report_;
    CompanyParticulars co_;
    std::unique_ptr<P9GridSource> rows_;
};

}  // namespace zuna::report
