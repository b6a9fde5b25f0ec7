#pragma once

#include <QString>

// Makes a new database file: schema, stored queries and the first super administrator, and on
// request a small demo estate. The file appears whole or not at all, and never replaces one.
namespace DatabaseCreator {

struct Options
{
    QString path;
    QString adminName;
    QString adminPassword;
    bool demo = false;
};

// Returns false with the reason, in the program's language, in *error.
bool create(const Options& options, QString* error);

// A database without demo data: what the desktop program makes at its first start.
bool createEmpty(const QString& path, const QString& adminName, const QString& adminPassword, QString* error);

} // namespace DatabaseCreator
