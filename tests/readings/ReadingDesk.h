#pragma once

#include "ReadingEstate.h"

#include <FakeSeams.h>
#include <mdiFrm.h>

#include <QStringList>
#include <memory>

class frmMemberImport;
class frmReadingImport;
class frmReadings;

// The main window with the readings windows over the building of known rooms and readings, on
// 15 December 2026, for an administrator (level 2), driven as a clerk drives them. The clerk's
// moves (picking, typing, clicking) are fee entry's tests' own (FeeDesk).
class ReadingDesk
{
public:
    ReadingDesk();
    ~ReadingDesk();

    Fakes fakes {};
    std::unique_ptr<ReadingEstate> estate;
    std::unique_ptr<mdiFrm> window;

    // The menu commands "抄表录入", "导入读数..." and "导入住户...".
    frmReadings* openReadings();
    frmReadingImport* openReadingImport();
    frmMemberImport* openMemberImport();

    // The message boxes shown so far, emptied.
    QStringList takeMessages();
};
