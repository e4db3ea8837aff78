/*
 * Drives the panel configuration dialog through its tab widget and button box, using
 * PanelDialogDriver helpers to read tab texts, add windows and close tabs. The dialog shows a
 * screen tab that cannot be closed and one closable tab per window. Tests check tab titles, how
 * closing a tab or calling setConfig changes the configuration, and what the payload built from it
 * contains. Other tests store the dialog's properties in the application settings and read them
 * back, covering accept versus reject and a damaged stored value. init empties that store before
 * each test, so no state carries over.
 */
#include "vrtestmain.h"

#include "csettings.h"
#include "cvoranapplication.h"
#include "cvpanelconfigdialog.h"
#include "cvpanelenginepage.h"
#include "paneldialogdriver.h"
#include "panelsetupcommand.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace PanelDialogDriver;

namespace {

// Window ids in list order, used to tell which windows survived a close or a setConfig.
QList<int> engineIds(const CVPanelConfig &config)
{
    QList<int> ids;
    for (const CVPanelEngineConfig &engine : config.engines())
        ids.append(engine.engineId());
    return ids;
}

// Default screen plus one copy of the default window per id, so the windows differ only in their
// engine id.
CVPanelConfig windowsWithIds(const QList<int> &ids)
{
    CVPanelConfig config;
    config.setScreen(CVPanelConfig::defaultConfig().screen());
    for (int id : ids) {
        CVPanelEngineConfig engine = CVPanelConfig::defaultConfig().engines().first();
        engine.setEngineId(id);
        config.addEngine(engine);
    }
    return config;
}

// Hex of the little-endian stream, so two configurations compare byte for byte and a mismatch
// prints readably.
QByteArray streamedHex(const CVPanelConfig &config)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << config;
    return bytes.toHex();
}

// The application-wide store; a dialog given no settings of its own reads and writes here, as
// storedOnAcceptOnly shows.
QSettings *store()
{
    return CVoranApplication::settings();
}

// Restores the dialog as the console window does before it shows it: the defaults, then what is stored.
void openAsTheWindowDoes(CVPanelConfigDialog &dialog, QSettings *settings = nullptr)
{
    dialog.setSettings(settings);
    // The default goes in before loading, so a stored value that is missing or unreadable leaves
    // it in place.
    dialog.setConfig(CVPanelConfig::defaultConfig());
    dialog.setObjectName(QStringLiteral("panelDialog"));
    dialog.setSaveOptions(CDialog::SaveAll);
    dialog.loadGeometry();
    dialog.loadProperties();
}

} // namespace

class TestCVPanelConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void initialTabs();
    void tabsNeverRenumbered();
    void threeTabsSecondClosed();
    void allWindowsClosed();
    void screenTabCloseIgnored();
    void setConfigReplacesTabsAtOnce();
    void storedOnAcceptOnly();
    void unreadableStoredConfig_data();
    void unreadableStoredConfig();
};

void TestCVPanelConfigDialog::init()
{
    // Removing the empty key clears every key, so each test starts with no stored dialog.
    store()->remove(QString());
}

void TestCVPanelConfigDialog::initialTabs()
{
    CVPanelConfigDialog dialog;
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран", "Окно 1"}));
    QTabWidget *tabs = tabsOf(&dialog);
    QVERIFY(tabs->tabsClosable());
    // Pending deferred deletions are flushed so the button checks see the tab bar as it settles.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only the screen tab at index 0 lacks a close button on both sides; a window tab has one on
    // whichever side the style uses.
    QVERIFY(!tabs->tabBar()->tabButton(0, QTabBar::LeftSide));
    QVERIFY(!tabs->tabBar()->tabButton(0, QTabBar::RightSide));
    QVERIFY(tabs->tabBar()->tabButton(1, QTabBar::LeftSide) || tabs->tabBar()->tabButton(1, QTabBar::RightSide));

    QPushButton *add = buttonOf(&dialog, QStringLiteral("Добавить окно"));
    QVERIFY(add);
    // The add button has the reset role, and QDialogButtonBox closes the dialog for no button in
    // that role, so a click neither accepts nor rejects.
    QCOMPARE(dialog.findChild<QDialogButtonBox *>()->buttonRole(add), QDialogButtonBox::ResetRole);
    add->click();
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран", "Окно 1", "Окно 2"}));
    // adding does not change the current tab, and does not close the dialog
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(dialog.config().engines().size(), 2);
}

// A new tab's title is the window count after adding. After window 1 is closed one window is left,
// so the next tab is titled 2 again.
void TestCVPanelConfigDialog::tabsNeverRenumbered()
{
    CVPanelConfigDialog dialog;
    addWindow(&dialog);
    closeTab(&dialog, 1);
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран", "Окно 2"}));
    addWindow(&dialog);
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран", "Окно 2", "Окно 2"}));
}

void TestCVPanelConfigDialog::threeTabsSecondClosed()
{
    CVPanelConfigDialog dialog;
    dialog.setConfig(windowsWithIds({11, 22, 33}));
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран", "Окно 1", "Окно 2", "Окно 3"}));

    auto *second = qobject_cast<CVPanelEnginePage *>(tabsOf(&dialog)->widget(2));
    QVERIFY(second);
    QSignalSpy destroyed(second, &QObject::destroyed);
    // Emitting the signal stands in for clicking close on the second window tab, which is index 2
    // behind the screen tab.
    emit tabsOf(&dialog)->tabCloseRequested(2);
    // out of the configuration at once, deleted later
    QCOMPARE(engineIds(dialog.config()), QList<int>({11, 33}));
    QCOMPARE(destroyed.count(), 0);
    // The page is destroyed only once deferred deletes run, so it was removed with deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(destroyed.count(), 1);
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран", "Окно 1", "Окно 3"}));

    // The payload is hex text: 40 characters before the windows, the count as 8 characters at 32,
    // and 56 characters per 28-byte window. The engine id sits 24 characters (12 bytes) into each
    // window: 0x0b = 11 and 0x21 = 33.
    const QByteArray payload = panelSetupData(QString(), dialog.config());
    QCOMPARE(payload.size(), 40 + 2 * 56);
    QCOMPARE(payload.mid(32, 8), QByteArray("02000000"));
    QCOMPARE(payload.mid(40 + 24, 2), QByteArray("0b"));
    QCOMPARE(payload.mid(96 + 24, 2), QByteArray("21"));

    // Two windows remain, so the added tab is titled 3 and shares that title with the old third
    // window.
    addWindow(&dialog);
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран", "Окно 1", "Окно 3", "Окно 3"}));
}

void TestCVPanelConfigDialog::allWindowsClosed()
{
    CVPanelConfigDialog dialog;
    addWindow(&dialog);
    // Closing the higher index first keeps index 1 valid for the second close.
    closeTab(&dialog, 2);
    closeTab(&dialog, 1);
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран"}));
    const QByteArray payload = panelSetupData(QString(), dialog.config());
    // With no windows only the 40-character part remains, and its count reads zero.
    QCOMPARE(payload.size(), 40);
    QCOMPARE(payload.mid(32, 8), QByteArray("00000000"));
}

void TestCVPanelConfigDialog::screenTabCloseIgnored()
{
    CVPanelConfigDialog dialog;
    const QByteArray before = streamedHex(dialog.config());
    // Index 0 is the screen tab, while 7 and -1 are out of range. Each request must be ignored
    // without touching the configuration.
    closeTab(&dialog, 0);
    closeTab(&dialog, 7);
    closeTab(&dialog, -1);
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран", "Окно 1"}));
    QCOMPARE(streamedHex(dialog.config()), before);
}

void TestCVPanelConfigDialog::setConfigReplacesTabsAtOnce()
{
    CVPanelConfigDialog dialog;
    addWindow(&dialog);
    addWindow(&dialog);
    // The serial number and a page's text are set first to see what setConfig keeps. The serial
    // number survives, but the pages are rebuilt, so their text is empty and titles restart at 1.
    dialog.setSerialNumber(QStringLiteral("BEEF"));
    auto *page = qobject_cast<CVPanelEnginePage *>(tabsOf(&dialog)->widget(1));
    page->setProperty("textContent", QStringLiteral("text"));

    dialog.setConfig(windowsWithIds({5, 6}));
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран", "Окно 1", "Окно 2"}));
    QCOMPARE(engineIds(dialog.config()), QList<int>({5, 6}));
    QCOMPARE(dialog.serialNumber(), QStringLiteral("BEEF"));
    page = qobject_cast<CVPanelEnginePage *>(tabsOf(&dialog)->widget(1));
    QCOMPARE(page->property("textContent").toString(), QString());

    // the property carries the same configuration
    QVERIFY(dialog.setProperty("config", QVariant::fromValue(windowsWithIds({9}))));
    QCOMPARE(engineIds(dialog.property("config").value<CVPanelConfig>()), QList<int>({9}));
}

void TestCVPanelConfigDialog::storedOnAcceptOnly()
{
    const QList<int> accepted = {1, 2};
    {
        CVPanelConfigDialog dialog;
        dialog.setConfig(CVPanelConfig::defaultConfig());
        dialog.setObjectName(QStringLiteral("panelDialog"));
        dialog.setSaveOptions(CDialog::SaveAll);
        dialog.loadGeometry();
        dialog.loadProperties();
        dialog.setSerialNumber(QStringLiteral("1A2B"));
        dialog.setConfig(windowsWithIds(accepted));
        // Accepting writes the geometry and properties into the store, grouped under the object
        // name.
        dialog.done(QDialog::Accepted);
    }
    store()->sync();
    store()->beginGroup(QStringLiteral("panelDialog"));
    QStringList keys = store()->childKeys();
    keys.sort();
    // Exactly four keys: the dialog's type name, the serial number, the geometry, and the
    // configuration stored as one variant of its own metatype.
    QCOMPARE(keys, QStringList({"config", "geometry", "metaTypeName", "serialNumber"}));
    QCOMPARE(store()->value(QStringLiteral("metaTypeName")).toString(), QStringLiteral("CVPanelConfigDialog"));
    QCOMPARE(store()->value(QStringLiteral("serialNumber")).toString(), QStringLiteral("1A2B"));
    QCOMPARE(store()->value(QStringLiteral("config")).userType(), qMetaTypeId<CVPanelConfig>());
    store()->endGroup();

    {
        CVPanelConfigDialog dialog;
        dialog.setConfig(CVPanelConfig::defaultConfig());
        dialog.setObjectName(QStringLiteral("panelDialog"));
        dialog.setSaveOptions(CDialog::SaveAll);
        dialog.loadGeometry();
        dialog.loadProperties();
        QCOMPARE(dialog.serialNumber(), QStringLiteral("1A2B"));
        QCOMPARE(engineIds(dialog.config()), accepted);
        dialog.setSerialNumber(QStringLiteral("FFFF"));
        dialog.setConfig(windowsWithIds({7}));
        // Rejecting must not write, so the next dialog still finds what the first one accepted.
        dialog.done(QDialog::Rejected);
    }
    // No config is set before loading, yet the stored one is found through the object name alone.
    CVPanelConfigDialog dialog;
    dialog.setObjectName(QStringLiteral("panelDialog"));
    dialog.loadProperties();
    QCOMPARE(dialog.serialNumber(), QStringLiteral("1A2B"));
    QCOMPARE(engineIds(dialog.config()), accepted);
}

void TestCVPanelConfigDialog::unreadableStoredConfig_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("warning");
    // An empty warning marks a row that loads silently; the other rows expect the exact warning
    // QVariant prints for a type name it cannot resolve.
    QTest::newRow("invalid") << QStringLiteral("@Invalid()") << QByteArray();
    // the type name cut short
    QTest::newRow("damaged") << QStringLiteral("@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\xe\\x43VPanelCon)")
                             << QByteArray("QVariant::load: unknown user type with name .");
    QTest::newRow("unknown type") << QStringLiteral("@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\rNoSuchConfig\\0)")
                                  << QByteArray("QVariant::load: unknown user type with name NoSuchConfig.");
}

// a stored configuration that the store cannot read leaves the dialog with the default one
void TestCVPanelConfigDialog::unreadableStoredConfig()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, warning);
    {
        CVPanelConfigDialog dialog;
        openAsTheWindowDoes(dialog);
        dialog.setSerialNumber(QStringLiteral("1A2B"));
        dialog.setConfig(windowsWithIds({4, 5}));
        dialog.done(QDialog::Accepted);
    }
    store()->sync();
    // The store file is edited as text: the config line is replaced by the row's form, and the
    // result is written to a separate file that a fresh QSettings reads.
    QFile file(store()->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    // Anchoring at a line start replaces only the config key, and \1 puts back the newline that
    // the match consumed.
    const QRegularExpression line(QStringLiteral("(^|\\n)config=[^\\n]*"));
    QVERIFY2(text.contains(line), qPrintable(text));
    text.replace(line, QStringLiteral("\\1config=") + form);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString damaged = dir.filePath(QStringLiteral("damaged.conf"));
    QFile out(damaged);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();
    QSettings fresh(damaged, QSettings::IniFormat);

    // the default configuration as the editors take it, from a store that holds nothing
    QSettings empty(dir.filePath(QStringLiteral("empty.conf")), QSettings::IniFormat);
    CVPanelConfigDialog first;
    openAsTheWindowDoes(first, &empty);

    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
    CVPanelConfigDialog dialog;
    openAsTheWindowDoes(dialog, &fresh);
    QCOMPARE(streamedHex(dialog.config()), streamedHex(first.config()));
    QCOMPARE(tabTexts(&dialog), QStringList({"Экран", "Окно 1"}));
    // what could be read still is
    QCOMPARE(dialog.serialNumber(), QStringLiteral("1A2B"));
}

int main(int argc, char *argv[])
{
    VrTestEnvironment environment;
    CVoranApplication app(argc, argv, QStringLiteral("VrTest"));
    // Fixing 96 DPI keeps layout sizes, and so the stored geometry, independent of the display.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCVPanelConfigDialog tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cvpanelconfigdialog.moc"
