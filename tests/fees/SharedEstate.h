#pragma once

#include <QDate>

class TestDatabase;

// A building for the shared meters' tests. 1号楼: rooms 101 (73.5 m²), 102 (100), 201 (60.25) and
// 202 (no area, empty); 张三 (ID 1), 李四 (2) and 王五 (3) live in the first three; 赵六 (4) lives
// in 2号楼 101. Items: 电费 (ID 1, 0.5, 按读数), read from the households' own meters — 张三 500
// then 600, 李四 200 then 240, on 25 February and 25 March 2026 — and 公摊电费 (ID 2, 固定收费).
void seedSharedEstate(const TestDatabase& db);

// The day of March's readings.
#define SHARED_ESTATE_READ_ON QDate(2026, 3, 25)
