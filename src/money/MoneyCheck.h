#pragma once

#include "ChargeLedger.h"

#include <QString>
#include <QStringList>
#include <optional>

class clsCurrentDb;

// Whether the money record agrees with itself, household by household and receipt by receipt:
// - for every household, Σ its charges' amounts (as their items' rules round them) − Σ waived of
//   them + Σ late fees paid − (Σ payments that stand − Σ refunds + Σ deposits turned into balance)
//   = what it owes − its balance, and its balance is not below nothing;
// - no charge's late fee paid and waived beyond what its rule gives;
// - the receipts of each year are numbered from 1 without a gap (the voided ones listed);
// - each payment's lines, the late fees it paid and what it put into the balance add up to its amount;
// - no charge is settled beyond its amount, and each charge below nothing credited exactly;
// - nothing dated in a month was changed while the month was closed (read from the trail).
// Lower readings without the mark of a new meter are listed for the office to review.
namespace MoneyCheck {

struct Report
{
    QStringList failures; // each a sentence naming what fails
    QStringList notes; // the voided receipts, the lower readings to review
    bool passed() const { return failures.isEmpty(); }
};

// Database failures are thrown as DbError.
Report run(clsCurrentDb& db);
// The same, told how far the walk through the charges got; nothing when the progress callback
// stopped it.
std::optional<Report> run(clsCurrentDb& db, const ChargeLedger::Progress& progress);

} // namespace MoneyCheck
