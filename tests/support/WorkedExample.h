#pragma once

class TestDatabase;

// The worked example of the bill statements, recorded through the tables as fee entry records it
// (out of date order on purpose: the fee query puts them in order). 住户甲 has 物业费 (area 85.5 at
// 1.2), 卫生费 (fixed, 10) and 水费 (readings 120 and 135 at 2.5, March and April 2007); 住户乙 has
// 水费 (reading 40, March).
void seedWorkedExample(const TestDatabase& db);
