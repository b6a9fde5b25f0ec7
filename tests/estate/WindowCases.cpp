/*
 * Builds one list of WindowCase entries, one per master-data window, that tests walk through to
 * drive the cycle the windows share. Each entry is an aggregate whose braces follow WindowCase's
 * member order. It pairs a menu command and caption with a table, the fields to type and what each
 * column should hold afterwards, and the order in which required fields are checked. It also
 * carries three callbacks that run against the harness. seed inserts prerequisite rows and the
 * existing record and returns that record's ID. afterOpen performs the first user step.
 * addDependents inserts two rows that refer to the seeded ID, so that a delete of it gets the
 * inUse message.
 */
#include "WindowCases.h"

#include <KeyedList.h>
#include <MasterDataForm.h>

namespace {

// afterOpen for windows that need no step after opening; returning true lets a caller's check of
// the step pass.
bool nothing(MasterDataForm*)
{
    return true;
}

} // namespace

// The function-local static is built once, on first call, and every later call returns the same
// vector by reference. The lambdas capture nothing, so no state carries from one test to the next.
const std::vector<WindowCase>& windowCases()
{
    // Values in each brace follow WindowCase's member order: tag, command, caption, table,
    // nameColumn, nameField, duplicateMessage, entry, requiredOrder, existingName, seed,
    // afterOpen, lists, addDependents, inUse.
    static const std::vector<WindowCase> cases = {
        {"buildings", FormCommand::Category, QStringLiteral("楼号信息管理"), QStringLiteral("tblCategory"),
            QStringLiteral("CategoryName"), "txtCategoryName", QStringLiteral("您选择的信息重复"),
            {{"txtCategoryName", QStringLiteral("1号楼"), QStringLiteral("CategoryName"),
                 QStringLiteral("1号楼")},
                {"txtDyNum", QStringLiteral("2"), QStringLiteral("DyNum"), QStringLiteral("2")},
                {"txtMj", QStringLiteral("120.5"), QStringLiteral("Mj"), QStringLiteral("120.5")},
                {"txtMan", QStringLiteral("南区"), QStringLiteral("Note"), QStringLiteral("南区")}},
            {"txtMj", "txtDyNum", "txtMan", "txtCategoryName"}, QStringLiteral("老楼"),
            [](EstateHarness& h) {
                // A building depends on no other table, so seed inserts only the existing building
                // 老楼 and returns the ID the harness reports.
                return h.insert(QStringLiteral("tblCategory"),
                    {QStringLiteral("CategoryName"), QStringLiteral("DyNum"), QStringLiteral("Mj"),
                        QStringLiteral("Note")},
                    {QStringLiteral("老楼"), QStringLiteral("1"), QStringLiteral("300"),
                        QStringLiteral("北区")});
            },
            nothing, {"lvw"},
            [](EstateHarness& h, qlonglong id) {
                // Two rooms point at the building through CategoryID. The count of 2 in the inUse
                // text below must match the number of names looped over here.
                for (const char* room : {"101", "102"})
                    h.insert(QStringLiteral("tblSubCategory"),
                        {QStringLiteral("CategoryID"), QStringLiteral("SubCategoryName")},
                        {id, QString::fromLatin1(room)});
            },
            QStringLiteral("这栋楼还有 2 个房间。请先删除这些房间。")},
        {"rooms", FormCommand::SubCategory, QStringLiteral("房屋信息管理"), QStringLiteral("tblSubCategory"),
            QStringLiteral("SubCategoryName"), "txtSubCategoryName", QStringLiteral("您选择的子类信息重复"),
            {{"txtSubCategoryName", QStringLiteral("101"), QStringLiteral("SubCategoryName"),
                 QStringLiteral("101")},
                {"txtPp", QStringLiteral("三室一厅"), QStringLiteral("pp"), QStringLiteral("三室一厅")},
                {"txtBuyDay", QStringLiteral("89.5"), QStringLiteral("BuyDay"), QStringLiteral("89.5")},
                {"txtNote", QStringLiteral("朝南"), QStringLiteral("Note"), QStringLiteral("朝南")}},
            {"txtBuyDay", "txtPp", "txtSubCategoryName"}, QStringLiteral("老房"),
            [](EstateHarness& h) {
                // A room needs a building, so one is inserted first and its ID becomes the room's
                // CategoryID. Only the room's ID is returned, because that is the record the
                // window works on.
                const qlonglong building = h.insert(QStringLiteral("tblCategory"),
                    {QStringLiteral("CategoryName")}, {QStringLiteral("1号楼")});
                return h.insert(QStringLiteral("tblSubCategory"),
                    {QStringLiteral("CategoryID"), QStringLiteral("SubCategoryName"), QStringLiteral("pp"),
                        QStringLiteral("BuyDay"), QStringLiteral("Note")},
                    {building, QStringLiteral("老房"), QStringLiteral("两室"), QStringLiteral("60"),
                        QStringLiteral("旧")});
            },
            [](MasterDataForm* form) {
                // Rooms are listed only after a building is chosen in lvwCategory, so the step
                // clicks 1号楼, the building seeded above. The bool tells the caller whether the
                // click succeeded.
                return EstateHarness::clickItem(
                    EstateHarness::list(form, "lvwCategory"), QStringLiteral("1号楼"));
            },
            {"lvwCategory", "lvw"},
            [](EstateHarness& h, qlonglong id) {
                // Two residents point at the room through SubCategoryID, matching the 2 in the
                // message below.
                for (const char* name : {"住户甲", "住户乙"})
                    h.insert(QStringLiteral("tblMember"),
                        {QStringLiteral("名字"), QStringLiteral("SubCategoryID")},
                        {QString::fromUtf8(name), id});
            },
            QStringLiteral(
                "这个房间还有 2 位住户(包括已迁出的住户)。请先删除这些住户,或把他们改到别的房间。")},
        {"count types", FormCommand::Class, QStringLiteral("类型信息管理"), QStringLiteral("tblClass"),
            QStringLiteral("Name"), "txtClassName", QStringLiteral("您选择的信息重复"),
            {{"txtClassName", QStringLiteral("按户"), QStringLiteral("Name"), QStringLiteral("按户")}},
            {"txtClassName"}, QStringLiteral("按面积"),
            [](EstateHarness& h) {
                // A count type depends on no other table; seed inserts only the existing one.
                return h.insert(
                    QStringLiteral("tblClass"), {QStringLiteral("Name")}, {QStringLiteral("按面积")});
            },
            nothing, {"lvw"},
            [](EstateHarness& h, qlonglong id) {
                // Two charge items whose ClassID is the type's ID put the type in use.
                for (const char* item : {"物业费", "公摊费"})
                    h.insert(QStringLiteral("tblSubject"),
                        {QStringLiteral("科目"), QStringLiteral("ClassID")}, {QString::fromUtf8(item), id});
            },
            QStringLiteral("这个计数类型还有 2 个收费项目在使用。请先把这些收费项目改为别的计数类型。")},
        {"charge items", FormCommand::Subject, QStringLiteral("收费项目信息管理"),
            QStringLiteral("tblSubject"), QStringLiteral("科目"), "txtClassName",
            QStringLiteral("您选择的信息重复"),
            {{"txtClassName", QStringLiteral("水费"), QStringLiteral("科目"), QStringLiteral("水费")},
                {"txtPrice", QStringLiteral("2.5"), QStringLiteral("单价"), QStringLiteral("2.5")},
                // The type is typed by name and stored as its ID, the first in a fresh table.
                {"comClass", QStringLiteral("按读数"), QStringLiteral("ClassID"), QStringLiteral("1")}},
            {"txtPrice", "txtClassName"}, QStringLiteral("电费"),
            [](EstateHarness& h) {
                // This 按读数 row is the only row of the fresh tblClass, so it gets the first ID.
                // That is why the comClass entry above expects ClassID 1 after typing 按读数.
                const qlonglong type = h.insert(
                    QStringLiteral("tblClass"), {QStringLiteral("Name")}, {QStringLiteral("按读数")});
                // The price goes in as the double 0.8 rather than as text, together with the
                // type's ID.
                return h.insert(QStringLiteral("tblSubject"),
                    {QStringLiteral("科目"), QStringLiteral("单价"), QStringLiteral("ClassID")},
                    {QStringLiteral("电费"), 0.8, type});
            },
            nothing, {"lvw"},
            [](EstateHarness& h, qlonglong id) {
                // Two charge records refer to the item through SubjectID, matching the 2 in the
                // message below.
                for (const char* day : {"2007-03-05 00:00:00", "2007-04-05 00:00:00"})
                    h.insert(QStringLiteral("tblAccount"),
                        {QStringLiteral("MemberID"), QStringLiteral("SubjectID"), QStringLiteral("isDate")},
                        {1, id, QString::fromLatin1(day)});
            },
            QStringLiteral("这个收费项目还有 2 条收费记录。")},
    };
    // Returned by reference; the vector lives until program exit.
    return cases;
}
