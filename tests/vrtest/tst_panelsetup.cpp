/*
 * Drives the panel configuration dialog from the console window and checks what an accepted dialog
 * leaves in the command and payload editors and in the panelDialog settings group. Each test
 * starts from an emptied store and a fresh window linked to a loopback TCP server, and cleanup
 * fails if that server saw a connection, so no test may send. runPanelSetup works the modal dialog
 * from a timer, because the button click does not return until the dialog closes. The payload
 * checks follow its layout as the expected values show it: 40 characters with no windows, 56 more
 * per window, the first 8 holding the serial number and characters 32 to 39 the window count.
 */
#include "consoledriver.h"
#include "csettings.h"
#include "cvoranapplication.h"
#include "cvpanelconfigdialog.h"
#include "cvpanelenginepage.h"
#include "cvrtestwindow.h"
#include "paneldialogdriver.h"
#include "vrtestmain.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>

#include <functional>

using namespace PanelDialogDriver;

namespace {

// the program's application object, so the dialog uses the program's own store
class TestApplication : public CVoranApplication
{
public:
    TestApplication(int &argc, char **argv) : CVoranApplication(argc, argv, QStringLiteral("VrTest")) {}
};

using DialogEdit = std::function<void(CVPanelConfigDialog *)>;

// The page hands out a copy of its config, so the edited copy must be set back for the change to
// reach the dialog. Tab 0 is Экран, so tab 1 is the first window. A failing QVERIFY here returns
// only from this helper; the calling test goes on.
void setEngineId(QWidget *dialog, int tab, int id)
{
    auto *page = qobject_cast<CVPanelEnginePage *>(tabsOf(dialog)->widget(tab));
    QVERIFY(page);
    CVPanelEngineConfig engine = page->config();
    engine.setEngineId(id);
    page->setConfig(engine);
}

QSettings *store()
{
    return CVoranApplication::settings();
}

// Copies every key under panelDialog into a map, then closes the group again so later calls on the
// store see its root.
QMap<QString, QVariant> panelGroup()
{
    QMap<QString, QVariant> values;
    store()->beginGroup(QStringLiteral("panelDialog"));
    const QStringList keys = store()->allKeys();
    for (const QString &key : keys)
        values.insert(key, store()->value(key));
    store()->endGroup();
    return values;
}

} // namespace

// Panel setup through the console window: the "Настройка табло" button runs the configuration
// dialog and an accepted dialog leaves its "O!" command in the command editor, sending nothing.
class TstPanelSetup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRun();
    void serialNumbers_data();
    void serialNumbers();
    void allWindowsClosed();
    void secondOfThreeClosed();
    void screenTabCloseIgnored();
    void cancelLeavesEverything();
    void acceptTwiceSameText();
    void storedGroup();

private:
    // Clicks "Настройка табло", lets edit work on the open dialog, then clicks OK or "Отмена".
    bool runPanelSetup(const DialogEdit &edit, bool accept = true);

    CVrTestWindow *window = nullptr;
    ConsoleDriver *driver = nullptr;
    QTcpServer *server = nullptr;
};

void TstPanelSetup::init()
{
    // Removing the empty key clears the whole store, so every test opens the dialog on its
    // defaults.
    store()->remove(QString());
    window = new CVrTestWindow;
    driver = new ConsoleDriver(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // a loopback link that would see any connection; panel setup must make none
    server = new QTcpServer;
    QVERIFY(server->listen(QHostAddress::LocalHost));
    driver->useTcp(QHostAddress::LocalHost, server->serverPort());
}

void TstPanelSetup::cleanup()
{
    // Gives a stray connection attempt time to reach the server before it is checked.
    QTest::qWait(50);
    QVERIFY(!server->hasPendingConnections());
    // The driver goes before the window it was made for.
    delete server;
    delete driver;
    delete window;
    server = nullptr;
    driver = nullptr;
    window = nullptr;
}

bool TstPanelSetup::runPanelSetup(const DialogEdit &edit, bool accept)
{
    // A missing button means no click; the caller's QVERIFY turns the false into a failure.
    QPushButton *button = driver->button(QString(), QStringLiteral("Настройка табло"));
    if (!button)
        return false;
    bool ran = false;
    QTimer timer;
    // Polls every 10 ms from inside the modal loop until the active modal widget is the
    // configuration dialog; any other widget leaves the timer running.
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&]() {
        auto *dialog = qobject_cast<CVPanelConfigDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer.stop();
        ran = true;
        if (edit)
            edit(dialog);
        QDialogButtonBox *box = dialog->findChild<QDialogButtonBox *>();
        box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    timer.start();
    // the dialog runs modally inside the click
    button->click();
    // ran stays false when no configuration dialog appeared during the click; the timer ends with
    // this call.
    return ran;
}

void TstPanelSetup::firstRun()
{
    QStringList tabs;
    QString name;
    QVERIFY(runPanelSetup([&](CVPanelConfigDialog *dialog) {
        tabs = tabTexts(dialog);
        name = dialog->objectName();
        QCOMPARE(dialog->parentWidget(), window);
    }));
    // An emptied store gives one window tab beside the screen tab.
    QCOMPARE(tabs, QStringList({"Экран", "Окно 1"}));
    QCOMPARE(name, QStringLiteral("panelDialog"));
    QCOMPARE(driver->commandLine()->text(), QStringLiteral("O!"));
    const QString payload = driver->payloadEdit()->toPlainText();
    // 96 is the 40-character part plus 56 for the one window, and 01000000 at 32 is a window count
    // of one.
    QCOMPARE(payload.size(), 96);
    QCOMPARE(payload.left(8), QStringLiteral("00000000"));
    QCOMPARE(payload.mid(32, 8), QStringLiteral("01000000"));
    // the default configuration as the editors take it (matrix type 0 shows the first module, 0x20)
    QCOMPARE(payload, QStringLiteral("00000000"
                                     "200010002064"
                                     "0f002c010000"
                                     "01000000"
                                     "000000001f000f000000000000010f00db0000023700"
                                     "3200db000000"));
    // The dialog is gone once OK has closed it.
    QVERIFY(!window->findChild<CVPanelConfigDialog *>());
}

void TstPanelSetup::serialNumbers_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("hex");
    // The serial number becomes 8 hex digits padded on the left, so abc gives 00000abc, while text
    // that is not hex, empty text or a value past 32 bits each give 00000000.
    QTest::newRow("1A2B3C4D") << "1A2B3C4D"
                              << "1a2b3c4d";
    QTest::newRow("abc") << "abc"
                         << "00000abc";
    QTest::newRow("xyz") << "xyz"
                         << "00000000";
    QTest::newRow("empty") << ""
                           << "00000000";
    QTest::newRow("more than 32 bits") << "123456789"
                                       << "00000000";
}

void TstPanelSetup::serialNumbers()
{
    QFETCH(QString, serial);
    QFETCH(QString, hex);
    QVERIFY(runPanelSetup([&](CVPanelConfigDialog *dialog) { ConsoleDriver::type(serialEditOf(dialog), serial); }));
    const QString payload = driver->payloadEdit()->toPlainText();
    QCOMPARE(payload.left(8), hex);
    QCOMPARE(payload.size(), 96);
}

void TstPanelSetup::allWindowsClosed()
{
    // Adding a window makes tabs 0 to 2; closing 2 and then 1 leaves only the screen tab.
    QVERIFY(runPanelSetup([&](CVPanelConfigDialog *dialog) {
        addWindow(dialog);
        closeTab(dialog, 2);
        closeTab(dialog, 1);
        QCOMPARE(tabTexts(dialog), QStringList({"Экран"}));
    }));
    const QString payload = driver->payloadEdit()->toPlainText();
    // With no windows only the 40-character part remains, and the count at 32 is zero.
    QCOMPARE(payload.size(), 40);
    QCOMPARE(payload.mid(32, 8), QStringLiteral("00000000"));
}

void TstPanelSetup::secondOfThreeClosed()
{
    QStringList tabsAfterAdd;
    // Two clicks beside the first window make three, with ids 0x11, 0x22 and 0x33 on tabs 1 to 3.
    // Closing tab 2 drops 0x22, and the next added tab is named Окно 3 again, as the expected list
    // below shows.
    QVERIFY(runPanelSetup([&](CVPanelConfigDialog *dialog) {
        QPushButton *add = buttonOf(dialog, QStringLiteral("Добавить окно"));
        add->click();
        add->click();
        setEngineId(dialog, 1, 0x11);
        setEngineId(dialog, 2, 0x22);
        setEngineId(dialog, 3, 0x33);
        closeTab(dialog, 2);
        add->click();
        tabsAfterAdd = tabTexts(dialog);
        // the added tab goes again, so that the command carries the first and third windows
        closeTab(dialog, 3);
    }));
    QCOMPARE(tabsAfterAdd, QStringList({"Экран", "Окно 1", "Окно 3", "Окно 3"}));
    const QString payload = driver->payloadEdit()->toPlainText();
    QCOMPARE(payload.size(), 40 + 2 * 56);
    QCOMPARE(payload.mid(32, 8), QStringLiteral("02000000"));
    // Window parts start at 40 and at 96, 56 apart, and each engine id sits 24 characters in, so
    // 11 and 33 show that the first and third windows were kept.
    QCOMPARE(payload.mid(40 + 24, 2), QStringLiteral("11"));
    QCOMPARE(payload.mid(96 + 24, 2), QStringLiteral("33"));
}

void TstPanelSetup::screenTabCloseIgnored()
{
    // A first accept with no edits gives the default payload to compare against.
    QVERIFY(runPanelSetup(nullptr));
    const QString first = driver->payloadEdit()->toPlainText();
    QVERIFY(runPanelSetup([&](CVPanelConfigDialog *dialog) {
        // Closing tab 0 must be refused: the screen tab stays, and the payload accepted next
        // matches the first.
        closeTab(dialog, 0);
        QCOMPARE(tabTexts(dialog), QStringList({"Экран", "Окно 1"}));
    }));
    QCOMPARE(driver->payloadEdit()->toPlainText(), first);
}

void TstPanelSetup::cancelLeavesEverything()
{
    // The first accept stores serial BEEF and a config; the editors are then set by hand, so the
    // cancel can be seen to leave them alone.
    QVERIFY(runPanelSetup([&](CVPanelConfigDialog *dialog) { ConsoleDriver::type(serialEditOf(dialog), "BEEF"); }));
    const QMap<QString, QVariant> accepted = panelGroup();
    QVERIFY(accepted.contains(QStringLiteral("config")));
    driver->typeCommand(QStringLiteral("AB"), QStringLiteral("typed %41"));

    QVERIFY(runPanelSetup(
        [&](CVPanelConfigDialog *dialog) {
            ConsoleDriver::type(serialEditOf(dialog), "1234");
            addWindow(dialog);
        },
        false));
    QCOMPARE(driver->commandLine()->text(), QStringLiteral("AB"));
    QCOMPARE(driver->payloadEdit()->toPlainText(), QStringLiteral("typed %41"));
    QMap<QString, QVariant> after = panelGroup();
    // only the geometry is written on every close
    after.remove(QStringLiteral("geometry"));
    QMap<QString, QVariant> before = accepted;
    before.remove(QStringLiteral("geometry"));
    QCOMPARE(after.keys(), before.keys());
    QCOMPARE(after.value(QStringLiteral("serialNumber")), before.value(QStringLiteral("serialNumber")));
    // The window added in the cancelled dialog is not stored: the config still holds one engine.
    QCOMPARE(after.value(QStringLiteral("config")).value<CVPanelConfig>().engines().size(), 1);

    // the next opening shows the last accepted values
    QString serial;
    QStringList tabs;
    QVERIFY(runPanelSetup(
        [&](CVPanelConfigDialog *dialog) {
            serial = serialEditOf(dialog)->text();
            tabs = tabTexts(dialog);
        },
        false));
    QCOMPARE(serial, QStringLiteral("BEEF"));
    QCOMPARE(tabs, QStringList({"Экран", "Окно 1"}));
}

void TstPanelSetup::acceptTwiceSameText()
{
    // One added window with engine id 5 gives 40 + 2 × 56 = 152 characters.
    QVERIFY(runPanelSetup([&](CVPanelConfigDialog *dialog) {
        ConsoleDriver::type(serialEditOf(dialog), "C0FFEE");
        addWindow(dialog);
        setEngineId(dialog, 2, 5);
    }));
    const QString first = driver->payloadEdit()->toPlainText();
    QCOMPARE(first.size(), 40 + 2 * 56);
    // Overwriting the command shows that a second accept with no edits writes O! back, with the
    // same payload.
    driver->typeCommand(QStringLiteral("ZZ"));
    QVERIFY(runPanelSetup(nullptr));
    QCOMPARE(driver->commandLine()->text(), QStringLiteral("O!"));
    QCOMPARE(driver->payloadEdit()->toPlainText(), first);
}

void TstPanelSetup::storedGroup()
{
    QVERIFY(runPanelSetup([&](CVPanelConfigDialog *dialog) { ConsoleDriver::type(serialEditOf(dialog), "1A2B"); }));
    const QMap<QString, QVariant> stored = panelGroup();
    // QMap returns its keys sorted; one accept stores exactly these four.
    QCOMPARE(stored.keys(), QStringList({"config", "geometry", "metaTypeName", "serialNumber"}));
    QCOMPARE(stored.value(QStringLiteral("metaTypeName")).toString(), QStringLiteral("CVPanelConfigDialog"));
    QCOMPARE(stored.value(QStringLiteral("serialNumber")).toString(), QStringLiteral("1A2B"));
    // config keeps its CVPanelConfig type through the store and is not flattened to text.
    QCOMPARE(stored.value(QStringLiteral("config")).userType(), qMetaTypeId<CVPanelConfig>());
    QVERIFY(!stored.value(QStringLiteral("geometry")).toByteArray().isEmpty());
}

VR_TEST_MAIN_IMPL(TstPanelSetup, TestApplication)
#include "tst_panelsetup.moc"
