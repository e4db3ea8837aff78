/*
 * Runs each row of the fault table through a real console window. FaultScenario prepares the link
 * for the row, and ConsoleDriver types and sends one command. The test then checks the reply
 * editor against the outcome the row expects. After the fault, the scenario prepares a second line
 * and the same window must answer a second command, so a fault may not leave the window's manager
 * stuck. Time-outs are shortened through request properties, so the window must be shown and its
 * manager and connect request found before anything is sent.
 */
#include "cioconnectrequest.h"
#include "ciomanager.h"
#include "consoledriver.h"
#include "cvrtestwindow.h"
#include "faultscenario.h"
#include "vrtestmain.h"

#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Maps the row's expected outcome to a reply pattern. Reply expects the row's payload text and the
// two error outcomes expect their fixed messages. Reset falls through to a pattern built from no
// text, which matches a time line standing alone.
QRegularExpression replyPattern(FaultOutcome outcome, const QByteArray &payload)
{
    switch (outcome) {
    case FaultOutcome::Reply:
        return ConsoleDriver::replyPattern({QString::fromUtf8(payload)});
    case FaultOutcome::NoConnection:
        return ConsoleDriver::replyPattern({QStringLiteral("Нет соединения")});
    case FaultOutcome::NoAnswer:
        return ConsoleDriver::replyPattern({QStringLiteral("Нет ответа")});
    case FaultOutcome::Reset:
        break;
    }
    return ConsoleDriver::replyPattern({});
}

} // namespace

// The fault table driven through the console window as a user drives it: each fault ends in the
// reply text of its error, and the next command on the same window gets its answer.
class TestFaultMatrixWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fault_data();
    void fault();

private:
    void useLine(ConsoleDriver *driver, const FaultLine &line);
};

void TestFaultMatrixWindow::initTestCase()
{
    // Turns off debug output from the default category, such as the connect request's socket state
    // traces, so the test log keeps only results.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestFaultMatrixWindow::fault_data()
{
    FaultScenario::addRows();
}

void TestFaultMatrixWindow::useLine(ConsoleDriver *driver, const FaultLine &line)
{
    switch (line.kind) {
    case FaultLine::Tcp:
        driver->useTcp(line.host, line.port, FaultScenario::Address);
        break;
    case FaultLine::Udp:
        driver->useUdp(line.host, line.port, FaultScenario::Address);
        break;
    case FaultLine::Serial:
        // Serial lines always run at 9600 here; only TCP and UDP lines take the row's port.
        driver->useSerial(line.serialName, 9600, FaultScenario::Address);
        break;
    }
}

void TestFaultMatrixWindow::fault()
{
    const FaultRow row = FaultRow::current();
    FaultScenario scenario;
    QVERIFY(scenario.prepare(row));

    auto window = std::make_unique<CVrTestWindow>();
    ConsoleDriver driver(window.get());
    // a loopback line before anything can be sent
    useLine(&driver, scenario.line());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *manager = window->findChild<CIOManager *>();
    QVERIFY(manager);
    auto *connector = manager->findChild<CIOConnectRequest *>();
    QVERIFY(connector);
    // Set before the send, so the connect that the send starts already ends within the scenario's
    // short time-out.
    connector->setTimeout(FaultScenario::ConnectTimeout);

    QStringList texts;
    // Keeps every state the reply editor passes through, so a text that a later answer overwrites
    // can still be checked below.
    connect(driver.replyEdit(), &QPlainTextEdit::textChanged, this,
            [&] { texts << driver.replyEdit()->toPlainText(); });
    // Every finished command, answered or not, ends the reply with a time line; matching it alone
    // means some result has arrived.
    const QRegularExpression anyResult(ConsoleDriver::timeLine() + QLatin1Char('$'));
    auto waitForResult = [&] {
        return QTest::qWaitFor([&] { return anyResult.match(driver.replyText()).hasMatch(); }, 10000);
    };

    driver.typeCommand(QString(QLatin1Char(FaultScenario::Command)) + QLatin1Char('?'));
    QVERIFY(driver.send(row.protocol));
    // the window builds its request with the default time-out; shorten it through its property
    const QList<CIORequest *> queued = manager->findChildren<CIORequest *>(QString(), Qt::FindDirectChildrenOnly);
    for (CIORequest *request : queued) {
        // A scenario time-out of zero or less keeps the request's default; the connector is
        // skipped because its time-out is already set.
        if (request != connector && scenario.requestTimeout() > 0)
            request->setTimeout(scenario.requestTimeout());
    }

    // A send during a running connect must not finish yet: 50 ms later the connector still runs
    // and the reply editor is still empty.
    if (row.fault == Fault::SendDuringConnect) {
        QTest::qWait(50);
        QVERIFY(connector->isRunning());
        QCOMPARE(driver.replyText(), QString());
    } else {
        QVERIFY(waitForResult());
        const QString text = driver.replyText();
        QVERIFY2(replyPattern(row.outcome, row.payload).match(text).hasMatch(), qPrintable(text));
        // Only a real reply names its answered command, shown as the sent letter with 0 where the
        // question mark was.
        if (row.outcome == FaultOutcome::Reply)
            QCOMPARE(driver.replyCommand(), QString(QLatin1Char(FaultScenario::Command)) + QLatin1Char('0'));
    }

    QVERIFY(scenario.prepareNext());
    useLine(&driver, scenario.nextLine());
    // Emptied so that texts holds only the editor states produced by the second send.
    texts.clear();
    driver.typeCommand(QString(QLatin1Char(FaultScenario::NextCommand)) + QLatin1Char('?'));
    QVERIFY(driver.send(row.protocol));
    // a command the send ended writes its own time line first; wait for this one's answer
    const QRegularExpression nextReply = replyPattern(FaultOutcome::Reply, "next");
    QVERIFY2(QTest::qWaitFor([&] { return nextReply.match(driver.replyText()).hasMatch(); }, 10000),
             qPrintable(driver.replyText()));
    QCOMPARE(driver.replyCommand(), QString(QLatin1Char(FaultScenario::NextCommand)) + QLatin1Char('0'));
    if (row.fault == Fault::SendDuringConnect) {
        // the waiting command ended as the next send cleared the manager: its time line alone
        QVERIFY(texts.size() >= 2);
        QVERIFY2(replyPattern(FaultOutcome::Reset, QByteArray()).match(texts.at(1)).hasMatch(),
                 qPrintable(texts.at(1)));
    }
}

VR_TEST_MAIN(TestFaultMatrixWindow)
#include "tst_faultmatrixwindow.moc"
