#pragma once

class TestDatabase;

// A small estate with known charges, for the money tests. Items: 水费 (ID 1, 2.5, 按读数), 卫生费
// (ID 2, 10, 固定收费), 物业费 (ID 3, 1.2, 按面积). 1号楼 has rooms 101 and 102, 2号楼 room 101.
// Residents: 张三 (ID 1, 0001, 1号楼 101), 李四 (ID 2, 0002, 1号楼 102), 王五 (ID 3, 0003, 2号楼 101),
// 赵六 (ID 4, 0004, no room). Charges, in this order (IDs 1 to 11):
//   张三: 水费 readings 100, 110, 125 in January, February, March 2026 (250.00, 25.00, 37.50), 卫生费
//         each of those months (10.00 each), 物业费 85.5 in January (102.60): 445.10 in all;
//   李四: 卫生费 February and March (20.00); 王五: 卫生费 March (10.00); 赵六: 卫生费 January (10.00).
// Nothing is paid yet.
void seedSmallEstate(const TestDatabase& db);

// The day the tests take as today: 20 May 2026.
#define SMALL_ESTATE_TODAY QDate(2026, 5, 20)
