#pragma once

// The test programs of one folder are built into one executable. Its first argument names the
// program to run, which then runs as it would as an executable of its own: in a process of its
// own (CTest starts one per program), with the application set up as QTEST_MAIN or
// QTEST_GUILESS_MAIN sets it up, and named after the program.

#include <QtTest>

namespace TestPrograms {

using Main = int (*)(int argc, char* argv[]);

// Makes the program known under its name; returns true, for a static initialiser.
bool add(const char* name, Main main);

} // namespace TestPrograms

#define ESTATE_TEST_PROGRAM(name, TestObject, ...)                                                           \
    namespace {                                                                                              \
    int name##_main(int argc, char* argv[])                                                                  \
    {                                                                                                        \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }                                                                                                        \
    [[maybe_unused]] const bool name##_added = TestPrograms::add(#name, name##_main);                        \
    }

// In place of QTEST_MAIN(TestObject): a QApplication.
#define ESTATE_TEST_MAIN(name, TestObject) ESTATE_TEST_PROGRAM(name, TestObject, QTEST_MAIN_SETUP())

// In place of QTEST_GUILESS_MAIN(TestObject): a QCoreApplication.
#define ESTATE_TEST_GUILESS_MAIN(name, TestObject)                                                           \
    ESTATE_TEST_PROGRAM(name, TestObject, QTEST_QAPP_SETUP(QCoreApplication))
