#pragma once

#include "ResidentAccount.h"

#include <QByteArray>
#include <QString>

// The residents' web pages as HTML: for a telephone first (one column, readable at 360 pixels
// across), readable on a desktop, no script at all, and styled only by the service's own style
// sheet, so that the pages pass a Content-Security-Policy that allows nothing inline. Every text
// from the database is escaped.
namespace ResidentHtml {

struct SignInForm
{
    AccessCode::Office office; // the estate's name and the office's telephone
    QString building; // as typed, or as the QR code of a bill fills it in
    QString room;
    QString message; // why the last attempt was refused; empty at first
};

QByteArray signIn(const SignInForm& form);
QByteArray owed(const ResidentAccount::Owed& page);
QByteArray charges(const ResidentAccount::Charges& page);
QByteArray payments(const ResidentAccount::PaymentList& page);
// A page with one sentence (a page not found, the service unable to answer), with a way back.
QByteArray message(const QString& title, const QString& text);

QByteArray styleSheet();

// Text for HTML: & < > " and ' written as entities.
QString escaped(const QString& text);

} // namespace ResidentHtml
