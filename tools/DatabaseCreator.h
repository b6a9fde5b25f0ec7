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

} // namespace DatabaseCreator
