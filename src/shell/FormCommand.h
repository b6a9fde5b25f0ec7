#pragma once

// The menu commands of the main window that open a child window, one per register.
enum class FormCommand {
    UserSetting, // user accounts
    Category, // buildings
    SubCategory, // rooms
    Class, // count types
    Subject, // charge items
    Member, // resident register
    Find, // owner search
    FeeEntry, // recording monthly charges
    FeeQuery, // listing recorded charges
    Readings, // a building's month of readings in one grid
    ReadingImport, // a meter reader's sheet of readings
    MemberImport, // a sheet of residents
    Payment, // taking payments, with their receipts
    Arrears, // who owes what
    Bills, // a month's printed bills
    Collection, // the month's overview of charged and collected
    DayClosing, // a collector's day and its closing
    MonthClosing, // closing and reopening months
    Trail, // the trail of changes
    ReadingReview, // lower readings to mark as meter changes
    FeeRules, // each item's late fee and rounding rules
    SharedMeter, // shared meters (公摊表)
    SharedSplit, // a shared meter's month split among the households
};
