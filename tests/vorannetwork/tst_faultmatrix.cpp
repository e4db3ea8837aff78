#include "cioconnectrequest.h"
#include "commandrun.h"
#include "faultscenario.h"
#include "vrtestmain.h"

#include <QLoggingCategory>
#include <QTest>

namespace {

int errorOf(FaultOutcome outcome)
{
    switch (outcome) {
    case FaultOutcome::NoConnection:
        return CIORequest::ConnectError;
    case FaultOutcome::NoAnswer:
        return CIORequest::TimeoutError;
    case FaultOutcome::Reset:
        return CIORequest::ResetError;
    case FaultOutcome::Reply:
        break;
    }
    return CIORequest::NoError;
}

} // namespace

// Each fault of the link or the controller ends the command with its error code, never in a
// crash or a hang, and the next command on the same manager works.
class TestFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fault_data();
    void fault();
};

void TestFaultMatrix::initTestCase()
{
    // the manager's and the requests' trace lines are not what this test looks at
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestFaultMatrix::fault_data()
{
    FaultScenario::addRows();
}

void TestFaultMatrix::fault()
{
    const FaultRow row = FaultRow::current();
    FaultScenario scenario;
    QVERIFY(scenario.prepare(row));

    CIOManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                            CIORequestQueue::ManagerConn);
    manager.setCloseTimeout(300);
    auto *connector = manager.findChild<CIOConnectRequest *>();
    QVERIFY(connector);
    connector->setTimeout(FaultScenario::ConnectTimeout);

    const QString line = scenario.line().text(FaultScenario::Address);
    CIORequest *request = newCommand(row.protocol, FaultScenario::Command, '?');
    if (scenario.requestTimeout() > 0)
        request->setTimeout(scenario.requestTimeout());
    CommandRun run;
    if (row.fault == Fault::SendDuringConnect) {
        // the next command clears the manager while this one still connects
        QObject::connect(request, &CIORequest::finished, request, [&] { run = resultOf(request); });
        manager.clear();
        manager.setConnection(line);
        manager.enqueue(request);
        manager.exec();
        QTest::qWait(50);
        QVERIFY(connector->isRunning());
        QVERIFY(!run.finished);
    } else {
        run = runCommand(&manager, line, request);
    }

    QVERIFY(scenario.prepareNext());
    const CommandRun next = runCommand(&manager, scenario.nextLine().text(FaultScenario::Address),
                                       newCommand(row.protocol, FaultScenario::NextCommand, '?'));

    QVERIFY(run.finished);
    QCOMPARE(run.error, errorOf(row.outcome));
    if (row.outcome == FaultOutcome::Reply) {
        QCOMPARE(run.command, FaultScenario::Command);
        QCOMPARE(run.status, '0');
        QCOMPARE(run.payload, row.payload);
    }
    QVERIFY(next.finished);
    QCOMPARE(next.error, int(CIORequest::NoError));
    QCOMPARE(next.command, FaultScenario::NextCommand);
    QCOMPARE(next.payload, QByteArray("next"));
}

VR_TEST_MAIN_CORE(TestFaultMatrix)
#include "tst_faultmatrix.moc"
