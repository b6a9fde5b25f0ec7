#pragma once

#include <QString>

class clsCurrentDb;

// Receipt numbers: the year and a number counted from 1 within it, "2026-000123". Numbers are
// consecutive within a year, never given twice and never skipped.
namespace ReceiptNumber {

QString text(int year, qint64 number);

// Takes the next number of the year from the year's counter. It must run inside the payment's own
// writing transaction (BEGIN IMMEDIATE): no other workstation can then take a number until the
// payment is written, and a payment that fails gives its number back with the rollback, so no
// number is lost. The receipt number's UNIQUE constraint stands behind this. Database failures
// are thrown as DbError.
QString take(clsCurrentDb& db, int year);

} // namespace ReceiptNumber
