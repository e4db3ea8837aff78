/*
 * Tests the application object's start-up setup, shared settings, main-window lookup and response
 * to another instance, along with the font zoomer it owns and CScreenDialog's moving of a window
 * to a numbered screen. main builds one application before QTest runs, so every slot shares its
 * settings file and its zoomer. freshZoomer replaces the zoomer after setting a 9 pt font and the
 * wanted stored factor. cleanup deletes every top-level widget after each slot, so main-window
 * lookups start from none. The zoom factor moves in steps of the cube root of 2 between 1 and 32,
 * and the application font's point size is 9 times the factor.
 */
#include "cfontzoomer.h"
#include "cscreendialog.h"
#include "csettings.h"
#include "cvoranapplication.h"
#include "vrtestmain.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>
#include <memory>

namespace {

// About 1.26: three steps double the factor, and fifteen reach 2^5 = 32.
const qreal step = qPow(2.0, 1.0 / 3.0);

// Counts the wheel events that reach it and remembers their modifiers.
class WheelProbe : public QWidget
{
public:
    int wheels = 0;
    Qt::KeyboardModifiers modifiers;

protected:
    // Accepting the event keeps it from travelling on to a parent widget.
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        modifiers = event->modifiers();
        event->accept();
    }
};

// sendEvent delivers synchronously through QApplication::notify, so application-wide event filters
// see the event before the receiver does.
void sendWheel(QWidget *receiver, const QPoint &angleDelta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(receiver, &event);
}

// An invalid QVariant means nothing is stored under the key.
QVariant storedFactor()
{
    CSettings settings;
    return settings.value(QStringLiteral("fontZoomFactor"));
}

qreal appPointSize()
{
    return QGuiApplication::font().pointSizeF();
}

} // namespace

class TstCVoranApplication : public QObject
{
    Q_OBJECT

private:
    // A zoomer made afresh over a 9 pt application font and the given stored factor
    // (none when invalid), as at program start.
    CFontZoomer *freshZoomer(const QVariant &stored = QVariant());

private slots:
    void cleanup();

    void namesAndPaths();
    void sharedSettings();
    void mainWindowFallback();
    void anotherInstanceLaunched_data();
    void anotherInstanceLaunched();
    void anotherInstanceWithoutWindow();

    void restoreFactor_data();
    void restoreFactor();
    void factorWrittenOnChange();
    void zoomSteps_data();
    void zoomSteps();
    void fifteenStepsReachMaximum();
    void wheel_data();
    void wheel();
    void wheelNotchAndBack();
    void disabledZoomerStillZoomsThroughSlots();

    void placeWindow_data();
    void placeWindow();
    void placeWindowKeepsMaximized();
    void placeWindowTick();
};

// Deleting the zoomer makes fontZoomer() build a new one, which reads the application font and the
// stored factor as it is created, so both are set first. The settings block ends before that, so
// the local CSettings has written its change.
CFontZoomer *TstCVoranApplication::freshZoomer(const QVariant &stored)
{
    delete CVoranApplication::fontZoomer();
    QFont font = QGuiApplication::font();
    font.setPointSizeF(9.0);
    QApplication::setFont(font);
    {
        CSettings settings;
        if (stored.isValid())
            settings.setValue(QStringLiteral("fontZoomFactor"), stored);
        else
            settings.remove(QStringLiteral("fontZoomFactor"));
    }
    return CVoranApplication::fontZoomer();
}

void TstCVoranApplication::cleanup()
{
    // Guarded pointers are used because deleting one window can delete others it owns. Those
    // pointers then read null, and deleting null does nothing.
    QList<QPointer<QWidget>> windows;
    const QWidgetList topLevel = QApplication::topLevelWidgets();
    for (QWidget *window : topLevel)
        windows << window;
    for (const QPointer<QWidget> &window : qAsConst(windows))
        delete window.data();
}

void TstCVoranApplication::namesAndPaths()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("VrTest"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Voran"));
    QCOMPARE(QCoreApplication::organizationDomain(), QStringLiteral("voran.ru"));
    const QString appDir = QCoreApplication::applicationDirPath();
    QCOMPARE(QDir::searchPaths(QStringLiteral("files")),
             (QStringList{QDir::currentPath(), appDir, QStringLiteral(":/files")}));
    // main made the folder for the start-up, so Qt kept its canonical form
    const QString lib = QDir::cleanPath(appDir + QStringLiteral("/../lib"));
    QVERIFY2(QCoreApplication::libraryPaths().contains(lib), qPrintable(QCoreApplication::libraryPaths().join(' ')));
}

// settings() returns one object owned by the application. A CSettings made locally uses the same
// file, which lies under XDG_CONFIG_HOME.
void TstCVoranApplication::sharedSettings()
{
    CSettings *shared = CVoranApplication::settings();
    QVERIFY(shared);
    QCOMPARE(CVoranApplication::settings(), shared);
    QCOMPARE(shared->parent(), qApp);
    QCOMPARE(shared->organizationName(), QStringLiteral("Voran"));
    QCOMPARE(shared->applicationName(), QStringLiteral("VrTest"));
    QCOMPARE(shared->scope(), QSettings::UserScope);
    QCOMPARE(shared->format(), QSettings::NativeFormat);
    CSettings local;
    QCOMPARE(local.fileName(), shared->fileName());
    QVERIFY(local.fileName().startsWith(QFile::decodeName(qgetenv("XDG_CONFIG_HOME"))));
}

// With nothing set and no top-level widget there is no main window, and the only top-level widget
// serves as a fallback. An explicitly set window wins until it is deleted, and then the fallback
// returns.
void TstCVoranApplication::mainWindowFallback()
{
    QVERIFY(!CVoranApplication::mainWindow());
    auto *other = new QWidget;
    QCOMPARE(CVoranApplication::mainWindow(), other);
    auto *window = new QWidget;
    CVoranApplication::setMainWindow(window);
    QCOMPARE(CVoranApplication::mainWindow(), window);
    delete window;
    QCOMPARE(CVoranApplication::mainWindow(), other);
    delete other;
    QVERIFY(!CVoranApplication::mainWindow());
}

// Only the minimized, maximized and full-screen bits are compared. A minimized window returns to
// normal, or to maximized if it was maximized before. Full screen is dropped, maximized stays, and
// a hidden window is shown.
void TstCVoranApplication::anotherInstanceLaunched_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("expected");

    QTest::newRow("minimized") << int(Qt::WindowMinimized) << true << int(Qt::WindowNoState);
    QTest::newRow("maximized") << int(Qt::WindowMaximized) << true << int(Qt::WindowMaximized);
    QTest::newRow("minimized from maximized")
        << int(Qt::WindowMinimized | Qt::WindowMaximized) << true << int(Qt::WindowMaximized);
    QTest::newRow("full screen") << int(Qt::WindowFullScreen) << true << int(Qt::WindowNoState);
    QTest::newRow("hidden") << int(Qt::WindowNoState) << false << int(Qt::WindowNoState);
}

void TstCVoranApplication::anotherInstanceLaunched()
{
    QFETCH(int, state);
    QFETCH(bool, shown);
    QFETCH(int, expected);

    auto *window = new QWidget;
    window->resize(200, 100);
    window->setWindowState(Qt::WindowStates(state));
    if (shown)
        window->show();
    CVoranApplication::setMainWindow(window);
    QVERIFY(QMetaObject::invokeMethod(qApp, "anotherInstanceLaunched"));
    QVERIFY(window->isVisible());
    QCOMPARE(int(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)), expected);
}

void TstCVoranApplication::anotherInstanceWithoutWindow()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(QMetaObject::invokeMethod(qApp, "anotherInstanceLaunched"));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Stored values are clamped to 1 to 32: 40 gives 32, 0.5 gives 1, and text that is not a number
// gives 1.
void TstCVoranApplication::restoreFactor_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qreal>("factor");

    QTest::newRow("nothing stored") << QVariant() << 1.0;
    QTest::newRow("above maximum") << QVariant(40) << 32.0;
    QTest::newRow("below minimum") << QVariant(0.5) << 1.0;
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 1.0;
    QTest::newRow("in range") << QVariant(2.0) << 2.0;
}

void TstCVoranApplication::restoreFactor()
{
    QFETCH(QVariant, stored);
    QFETCH(qreal, factor);

    CFontZoomer *zoomer = freshZoomer(stored);
    QVERIFY(zoomer);
    QCOMPARE(CVoranApplication::fontZoomer(), zoomer);
    QCOMPARE(zoomer->parent(), qApp);
    QVERIFY(zoomer->isEnabled());
    QCOMPARE(zoomer->zoomFactor(), factor);
    QCOMPARE(appPointSize(), 9.0 * factor);
    // restoring writes nothing back
    QCOMPARE(storedFactor().toString(), stored.toString());
    QCOMPARE(storedFactor().isValid(), stored.isValid());
}

// Restoring 40 yields 32 without writing it back. Each later change stores the new factor: 32/step
// (about 25.4), then 3, then 1.
void TstCVoranApplication::factorWrittenOnChange()
{
    CFontZoomer *zoomer = freshZoomer(40);
    QCOMPARE(zoomer->zoomFactor(), 32.0);
    zoomer->zoomOut();
    QCOMPARE(storedFactor().toDouble(), 32.0 / step);
    zoomer->setZoomFactor(3.0);
    QCOMPARE(storedFactor().toDouble(), 3.0);
    zoomer->zoomReset();
    QCOMPARE(storedFactor().toDouble(), 1.0);
}

// NaN is treated like a value below the minimum and gives 1. One step in from 1 gives about 1.26,
// and one step out from 2 gives about 1.59. Stepping past either end leaves the factor unchanged.
// Reset, by slot or by the property's RESET accessor, returns 1.
void TstCVoranApplication::zoomSteps_data()
{
    QTest::addColumn<qreal>("start");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qreal>("argument");
    QTest::addColumn<qreal>("expected");

    QTest::newRow("below minimum") << 2.0 << "set" << 0.5 << 1.0;
    QTest::newRow("above maximum") << 1.0 << "set" << 100.0 << 32.0;
    QTest::newRow("NaN") << 2.0 << "set" << qreal(std::nan("")) << 1.0;
    QTest::newRow("equal") << 2.0 << "set" << 2.0 << 2.0;
    QTest::newRow("in at 1") << 1.0 << "in" << 0.0 << step;
    QTest::newRow("out at 2") << 2.0 << "out" << 0.0 << 2.0 / step;
    QTest::newRow("out at minimum") << 1.0 << "out" << 0.0 << 1.0;
    QTest::newRow("in at maximum") << 32.0 << "in" << 0.0 << 32.0;
    QTest::newRow("reset") << 4.0 << "reset" << 0.0 << 1.0;
    QTest::newRow("property reset") << 4.0 << "property reset" << 0.0 << 1.0;
    QTest::newRow("property write") << 1.0 << "property write" << 50.0 << 32.0;
}

void TstCVoranApplication::zoomSteps()
{
    QFETCH(qreal, start);
    QFETCH(QString, operation);
    QFETCH(qreal, argument);
    QFETCH(qreal, expected);

    CFontZoomer *zoomer = freshZoomer();
    zoomer->setZoomFactor(start);
    QCOMPARE(zoomer->zoomFactor(), start);
    QSignalSpy spy(zoomer, &CFontZoomer::zoomFactorChanged);
    QVERIFY(spy.isValid());
    // The index lets the RESET accessor be called through QMetaProperty::reset, which returns
    // false when the property has none.
    const int property = zoomer->metaObject()->indexOfProperty("zoomFactor");
    if (operation == QLatin1String("set"))
        zoomer->setZoomFactor(argument);
    else if (operation == QLatin1String("in"))
        zoomer->zoomIn();
    else if (operation == QLatin1String("out"))
        zoomer->zoomOut();
    else if (operation == QLatin1String("reset"))
        zoomer->zoomReset();
    else if (operation == QLatin1String("property reset"))
        QVERIFY(zoomer->metaObject()->property(property).reset(zoomer));
    else
        QVERIFY(zoomer->setProperty("zoomFactor", argument));

    QCOMPARE(zoomer->zoomFactor(), expected);
    QCOMPARE(appPointSize(), 9.0 * expected);
    // An operation that leaves the factor unchanged emits nothing. A change emits once with the
    // new factor and stores it.
    if (expected == start) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toReal(), expected);
        QCOMPARE(storedFactor().toDouble(), expected);
    }
}

// Three steps give exactly 2.0, and twelve more give 32. Rounding may leave the fifteenth step
// just under 32; the extra zoomIn then clamps it and emits a thirteenth signal, hence 12 or 13.
void TstCVoranApplication::fifteenStepsReachMaximum()
{
    CFontZoomer *zoomer = freshZoomer();
    for (int i = 0; i < 3; ++i)
        zoomer->zoomIn();
    QCOMPARE(zoomer->zoomFactor(), 2.0);
    QSignalSpy spy(zoomer, &CFontZoomer::zoomFactorChanged);
    for (int i = 3; i < 15; ++i)
        zoomer->zoomIn();
    QCOMPARE(zoomer->zoomFactor(), 32.0);
    zoomer->zoomIn();
    QCOMPARE(zoomer->zoomFactor(), 32.0);
    QVERIFY(spy.count() >= 12 && spy.count() <= 13);
}

// 120 units is one notch and one full step, and 40 units gives a third of a step, 2^(1/9). A
// mainly horizontal (120, 10) still counts as a full step. A notch back at factor 1 changes
// nothing but is still kept from the widget. Without Ctrl, or with the zoomer disabled, the factor
// stays 1 and the probe gets the event with its modifiers.
void TstCVoranApplication::wheel_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<bool>("reachesWidget");

    QTest::newRow("ctrl, notch away") << QPoint(0, 120) << true << true << step << false;
    QTest::newRow("ctrl, fine step") << QPoint(0, 40) << true << true << qPow(2.0, 1.0 / 9.0) << false;
    QTest::newRow("ctrl, horizontal wheel") << QPoint(120, 10) << true << true << step << false;
    QTest::newRow("ctrl, notch back at minimum") << QPoint(0, -120) << true << true << 1.0 << false;
    QTest::newRow("no ctrl") << QPoint(0, 120) << false << true << 1.0 << true;
    QTest::newRow("ctrl, disabled") << QPoint(0, 120) << true << false << 1.0 << true;
}

void TstCVoranApplication::wheel()
{
    QFETCH(QPoint, delta);
    QFETCH(bool, control);
    QFETCH(bool, enabled);
    QFETCH(qreal, factor);
    QFETCH(bool, reachesWidget);

    CFontZoomer *zoomer = freshZoomer();
    zoomer->setEnabled(enabled);
    WheelProbe probe;
    const Qt::KeyboardModifiers modifiers = control ? Qt::ControlModifier : Qt::NoModifier;
    sendWheel(&probe, delta, modifiers);
    QCOMPARE(zoomer->zoomFactor(), factor);
    QCOMPARE(probe.wheels, reachesWidget ? 1 : 0);
    if (reachesWidget)
        QCOMPARE(probe.modifiers, modifiers);
}

// One notch at 9 pt gives 9 × 1.26 ≈ 11.34 pt. The notch back lands exactly on factor 1 and 9 pt,
// and the probe sees neither event.
void TstCVoranApplication::wheelNotchAndBack()
{
    CFontZoomer *zoomer = freshZoomer();
    WheelProbe probe;
    sendWheel(&probe, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(zoomer->zoomFactor(), step);
    QVERIFY(qAbs(appPointSize() - 11.34) < 0.01);
    sendWheel(&probe, QPoint(0, -120), Qt::ControlModifier);
    QCOMPARE(zoomer->zoomFactor(), 1.0);
    QCOMPARE(appPointSize(), 9.0);
    QCOMPARE(probe.wheels, 0);
}

// Disabling stops only the wheel handling: Ctrl+wheel reaches the probe and leaves the factor at
// 1, while zoomIn still steps. Once enabled again, a notch takes the factor to step², about 1.59,
// without reaching the probe.
void TstCVoranApplication::disabledZoomerStillZoomsThroughSlots()
{
    CFontZoomer *zoomer = freshZoomer();
    zoomer->setEnabled(false);
    QVERIFY(!zoomer->isEnabled());
    WheelProbe probe;
    sendWheel(&probe, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(probe.wheels, 1);
    QCOMPARE(zoomer->zoomFactor(), 1.0);
    zoomer->zoomIn();
    QCOMPARE(zoomer->zoomFactor(), step);
    zoomer->setEnabled(true);
    sendWheel(&probe, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(probe.wheels, 1);
    QCOMPARE(zoomer->zoomFactor(), step * step);
}

// Screens 0 and 1 are both reported as placed and are checked against the primary screen's centre.
// A missing or negative number fails with a message naming it. With no window, only the main text
// is set.
void TstCVoranApplication::placeWindow_data()
{
    QTest::addColumn<bool>("hasWindow");
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("informative");

    QTest::newRow("screen 0 is the primary") << true << 0 << true << QString() << QString();
    QTest::newRow("screen 1") << true << 1 << true << QString() << QString();
    QTest::newRow("screen missing")
        << true << 99 << false << QStringLiteral("Экран номер 99 сейчас недоступен.")
        << QStringLiteral("Пожалуйста подождите. Программа VrTest будет перенесена на экран номер 99 при первой "
                          "возможности.");
    QTest::newRow("negative screen")
        << true << -3 << false << QStringLiteral("Экран номер -3 сейчас недоступен.")
        << QStringLiteral("Пожалуйста подождите. Программа VrTest будет перенесена на экран номер -3 при первой "
                          "возможности.");
    QTest::newRow("no window") << false << 1 << false << QStringLiteral("Нет окна для перемещения") << QString();
}

void TstCVoranApplication::placeWindow()
{
    QFETCH(bool, hasWindow);
    QFETCH(int, screen);
    QFETCH(bool, placed);
    QFETCH(QString, text);
    QFETCH(QString, informative);

    const QRect start(3, 4, 120, 80);
    auto *window = new QWidget;
    window->setGeometry(start);
    CScreenDialog dialog(window, screen);
    dialog.setText(QStringLiteral("before"));
    dialog.setInformativeText(QStringLiteral("before"));
    // Deleting the window after the dialog is made leaves the dialog with no window to move.
    if (!hasWindow)
        delete window;

    QCOMPARE(dialog.placeWindow(), placed);
    if (placed) {
        QCOMPARE(window->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
        QCOMPARE(window->geometry().size(), start.size());
        QCOMPARE(dialog.text(), QStringLiteral("before"));
    } else {
        if (hasWindow)
            QCOMPARE(window->geometry(), start);
        QCOMPARE(dialog.text(), text);
        QCOMPARE(dialog.informativeText(), informative);
    }
}

void TstCVoranApplication::placeWindowKeepsMaximized()
{
    auto *window = new QWidget;
    window->setGeometry(3, 4, 120, 80);
    window->showMaximized();
    CScreenDialog dialog(window, 1);
    QVERIFY(dialog.placeWindow());
    QVERIFY(window->isMaximized());
}

void TstCVoranApplication::placeWindowTick()
{
    const QRect start(3, 4, 120, 80);
    auto *window = new QWidget;
    window->setGeometry(start);
    auto *dialog = new CScreenDialog(window, 1);

    // a hidden message box does nothing
    QVERIFY(QMetaObject::invokeMethod(dialog, "placeWindowTick"));
    QCOMPARE(window->geometry(), start);

    // Once shown, a tick that places the window hides the box with result 0 and centres the window
    // on the primary screen.
    dialog->show();
    QVERIFY(QMetaObject::invokeMethod(dialog, "placeWindowTick"));
    QVERIFY(dialog->isHidden());
    QCOMPARE(dialog->result(), 0);
    QCOMPARE(window->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());

    // a failed attempt keeps the box open with its explanation
    auto *waiting = new CScreenDialog(window, 7);
    waiting->show();
    QVERIFY(QMetaObject::invokeMethod(waiting, "placeWindowTick"));
    QVERIFY(waiting->isVisible());
    QCOMPARE(waiting->text(), QStringLiteral("Экран номер 7 сейчас недоступен."));
}

int main(int argc, char *argv[])
{
    VrTestEnvironment environment;
    // Qt keeps a library path only when the folder exists: make it for the start-up only.
    const QString lib = QFileInfo(QFile::decodeName(argv[0])).absolutePath() + QStringLiteral("/../lib");
    // madeLib is true only when the folder was missing and mkpath made it, so a folder that
    // already existed is never removed. It is removed right after the application has been
    // constructed.
    const bool madeLib = !QDir(lib).exists() && QDir().mkpath(lib);
    CVoranApplication app(argc, argv, QStringLiteral("VrTest"));
    if (madeLib)
        QDir().rmdir(lib);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstCVoranApplication tc;
    // Records this source file's folder so QFINDTESTDATA can resolve test data relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cvoranapplication.moc"
