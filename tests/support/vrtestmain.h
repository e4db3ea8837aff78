#pragma once

#include <QApplication>
#include <QTest>

// Points the settings store (XDG_CONFIG_HOME) at a fresh temporary directory
// that lives as long as the returned object, and selects the offscreen
// platform unless one is set. Call before the application object exists.
class VrTestEnvironment
{
public:
    VrTestEnvironment();
    ~VrTestEnvironment();
    QString settingsPath() const;

private:
    class Private;
    Private *d;
};

#define VR_TEST_MAIN_IMPL(TestObject, AppClass)                                                                        \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        VrTestEnvironment environment;                                                                                 \
        AppClass app(argc, argv);                                                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// Test main for tests that need widgets.
#define VR_TEST_MAIN(TestObject) VR_TEST_MAIN_IMPL(TestObject, QApplication)
// Test main for tests without widgets.
#define VR_TEST_MAIN_CORE(TestObject) VR_TEST_MAIN_IMPL(TestObject, QCoreApplication)
