#pragma once

#include <ReadingSheet.h>
#include <TestDatabase.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

// A building of known rooms and readings, made the shared database:
//   1号楼: 101 张一 (0001), 102 李二 (0002), 103 王三 (0003), 104 赵四 (0004), 105 empty,
//          106 周六 (0006; 孙五, 0005, moved out on 30 November 2026);
//   2号楼: 101 钱七 (0007); 3号楼 has no rooms; 吴八 (0008) has no room.
// Usable areas 98.5, 82, none, 120, 60, 75.5 in 1号楼 and 88 in 2号楼.
// Items: 水费 (ID 1, 2.5, 按读数), 物业费 (ID 2, 1.2, 按面积), 卫生费 (ID 3, 10, 固定收费).
// Water readings on the 5th of June to November 2026: 张一 100 → 150 (10 a month), 李二 200 → 260
// (12), 王三 500 → 525 (5), 赵四 300 → 400 (20), 孙五 50 → 75, 钱七 900 → 950; 周六 none. 张一's
// December water is charged already: 158 on 3 December 2026.
struct ReadingEstate
{
    ReadingEstate();
    ~ReadingEstate();

    std::unique_ptr<TestDatabase> db;
    static QDate month() { return QDate(2026, 12, 15); }

    // Every charge of the item in a month as "name/count/newMeter/collector", by resident.
    QStringList charges(int item, const QDate& month) const;

    // A row's state as the tests' tables write it: ready, skipped, refused, unconfirmed.
    static QString stateName(ReadingCheck::State state);
};
