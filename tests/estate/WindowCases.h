#pragma once

#include "EstateHarness.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class MasterDataForm;

// What a test needs to know of each master-data window to drive the cycle they share.
struct WindowCase
{
    struct Entry
    {
        const char* field;
        QString typed;
        QString column;
        QString stored; // what the column holds afterwards
    };

    const char* tag;
    FormCommand command;
    QString caption;
    QString table;
    QString nameColumn;
    const char* nameField;
    QString duplicateMessage;
    // A valid new record, the name first.
    QList<Entry> entry;
    // The required fields in the order the window checks them.
    QList<const char*> requiredOrder;
    // The record already in the table when the window opens.
    QString existingName;
    // Seeds what the window needs and the existing record; returns that record's ID.
    std::function<qlonglong(EstateHarness&)> seed;
    // What the user does after opening, before working on records (rooms: choose a building).
    std::function<bool(MasterDataForm*)> afterOpen;
    QList<const char*> lists;
    // Adds two records that depend on the existing one, and what a delete of it then says.
    std::function<void(EstateHarness&, qlonglong)> addDependents;
    QString inUse;
};

const std::vector<WindowCase>& windowCases();
