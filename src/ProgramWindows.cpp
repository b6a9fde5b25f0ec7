/*
 * Builds the table that the main window uses to make each window its menus open. Each entry pairs
 * a FormCommand value with a lambda that makes a new form each time it is called. No form exists
 * until its lambda runs, so building this list costs nothing. Every call gives a fresh window, so
 * opening a command twice makes two windows unless the caller reuses one it already holds.
 */
#include "ProgramWindows.h"

#include <frmArrears.h>
#include <frmBills.h>
#include <frmCategory.h>
#include <frmClass.h>
#include <frmCollection.h>
#include <frmDayClosing.h>
#include <frmFind.h>
#include <frmMember.h>
#include <frmMemberImport.h>
#include <frmFeeRules.h>
#include <frmMonthClosing.h>
#include <frmReadingImport.h>
#include <frmReadings.h>
#include <frmPayment.h>
#include <frmReadingReview.h>
#include <frmRoom1.h>
#include <frmRoom2.h>
#include <frmSharedMeter.h>
#include <frmSharedSplit.h>
#include <frmSubCategory.h>
#include <frmSubject.h>
#include <frmTrail.h>
#include <frmUser.h>

// A new window is its folder under src/ and one line here.
WindowList programWindows()
{
    // Twenty-three entries, one per command. The fee commands are the odd ones: FeeEntry makes
    // frmRoom1 and FeeQuery makes frmRoom2, so their commands and classes do not share a name.
    return {
        {FormCommand::UserSetting, [] { return new frmUser; }},
        {FormCommand::Category, [] { return new frmCategory; }},
        {FormCommand::SubCategory, [] { return new frmSubCategory; }},
        {FormCommand::Class, [] { return new frmClass; }},
        {FormCommand::Subject, [] { return new frmSubject; }},
        {FormCommand::Member, [] { return new frmMember; }},
        {FormCommand::Find, [] { return new frmFind; }},
        {FormCommand::FeeEntry, [] { return new frmRoom1; }},
        {FormCommand::FeeQuery, [] { return new frmRoom2; }},
        {FormCommand::Readings, [] { return new frmReadings; }},
        {FormCommand::ReadingImport, [] { return new frmReadingImport; }},
        {FormCommand::MemberImport, [] { return new frmMemberImport; }},
        {FormCommand::Payment, [] { return new frmPayment; }},
        {FormCommand::Arrears, [] { return new frmArrears; }},
        {FormCommand::Bills, [] { return new frmBills; }},
        {FormCommand::Collection, [] { return new frmCollection; }},
        {FormCommand::DayClosing, [] { return new frmDayClosing; }},
        {FormCommand::MonthClosing, [] { return new frmMonthClosing; }},
        {FormCommand::Trail, [] { return new frmTrail; }},
        {FormCommand::FeeRules, [] { return new frmFeeRules; }},
        {FormCommand::ReadingReview, [] { return new frmReadingReview; }},
        {FormCommand::SharedMeter, [] { return new frmSharedMeter; }},
        {FormCommand::SharedSplit, [] { return new frmSharedSplit; }},
    };
}
