/*
 * Exercises CIORequest through Qt Test. A small subclass whose start hook succeeds drives real
 * runs, while QSignalSpy records each finished emission as (error code, elapsed milliseconds) and
 * each progressChanged as (value, min, max). The tests require one finished signal per run,
 * restart and reset rules, timeouts through the request's child single-shot QTimer, and progress
 * clamping. They also cover manager and flush behaviour and the exact meta-object layout of
 * signals, slots, properties and enums. Several cases wait on real time, so elapsed times are
 * checked against lower bounds rather than exact values.
 */
#include "vrtestmain.h"

#include "ciomanager.h"
#include "ciorequest.h"

#include <QBuffer>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

// Starts successfully and runs until someone finishes it.
class OpenRequest : public CIORequest
{
public:
    using CIORequest::CIORequest;
    // Counts execImplementation calls, so tests can see how often exec really started a run,
    // including restarts made from a finished receiver.
    int starts = 0;

protected:
    // Returning true makes exec report success and leaves the request running with its timer
    // armed; the base class hook makes exec fail with StartError, as baseExecFailsToStart shows.
    bool execImplementation() override
    {
        ++starts;
        return true;
    }
};

// Finds the timeout timer as a QTimer child of the request; findChild returns the first match or
// null, and initialState checks that one exists from construction.
QTimer *timeoutTimerOf(CIORequest &request)
{
    return request.findChild<QTimer *>();
}

// Reads the error code, argument 0 of the i-th recorded finished emission; i must be below
// spy.count().
int code(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).toInt();
}

// Reads the elapsed time, argument 1 of the i-th recorded emission, compared only against lower
// bounds because real delays can run longer.
int time(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(1).toInt();
}

} // namespace

// The request life cycle: one finished signal per run, codes, times, progress.
class TestCIORequest : public QObject
{
    Q_OBJECT

private slots:
    // The defaults match the Define enum checked below: timeout 1500 is DefaultExecTimeout and the
    // progress range 0..1 is DefaultProgressMin/Max; the timer exists but stays idle until exec.
    void initialState()
    {
        CIORequest r;
        QVERIFY(r.connection().isEmpty());
        QVERIFY(r.description().isEmpty());
        QCOMPARE(r.error(), int(CIORequest::NoError));
        QVERIFY(r.errorString().isEmpty());
        QVERIFY(!r.isFinished());
        QVERIFY(!r.isRunning());
        QCOMPARE(r.progressMin(), 0);
        QCOMPARE(r.progressMax(), 1);
        QCOMPARE(r.progressValue(), 0);
        QCOMPARE(r.executionTime(), qint64(0));
        QCOMPARE(r.timeout(), 1500);
        QVERIFY(!r.manager());
        QTimer *timer = timeoutTimerOf(r);
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QVERIFY(!timer->isActive());
    }

    // Without an override the start hook fails, so exec returns false, yet finished still fires
    // once with StartError and the request ends finished and not running.
    void baseExecFailsToStart()
    {
        CIORequest r;
        QSignalSpy spy(&r, &CIORequest::finished);
        QVERIFY(spy.isValid());
        QVERIFY(!r.exec());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(code(spy, 0), int(CIORequest::StartError));
        QVERIFY(!r.isRunning());
        QVERIFY(r.isFinished());
        QVERIFY(!timeoutTimerOf(r)->isActive());
    }

    // A successful start only arms the timer; finished is kept for the end of the run, so the spy
    // stays empty.
    void execStartsRun()
    {
        OpenRequest r;
        QSignalSpy spy(&r, &CIORequest::finished);
        QVERIFY(r.exec());
        QCOMPARE(r.starts, 1);
        QVERIFY(r.isRunning());
        QVERIFY(!r.isFinished());
        QVERIFY(timeoutTimerOf(r)->isActive());
        QCOMPARE(spy.count(), 0);
    }

    // Calling exec on a running request first ends the current run with ResetError, carrying its
    // elapsed time, then starts a new one; afterwards the error is NoError again and starts
    // reaches 2.
    void execOnRunningRequest()
    {
        OpenRequest r;
        QSignalSpy spy(&r, &CIORequest::finished);
        QVERIFY(r.exec());
        // QTRY_VERIFY spins the event loop until at least 20 ms have passed, so the ResetError
        // emission carries a measurable time.
        QTRY_VERIFY(r.executionTime() >= 20);
        QVERIFY(r.exec());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(code(spy, 0), int(CIORequest::ResetError));
        QVERIFY(time(spy, 0) >= 20);
        QCOMPARE(r.starts, 2);
        QVERIFY(r.isRunning());
        QVERIFY(!r.isFinished());
        QCOMPARE(r.error(), int(CIORequest::NoError));
    }

    void execOnFinishedRequest()
    {
        OpenRequest r;
        QSignalSpy spy(&r, &CIORequest::finished);
        QVERIFY(r.exec());
        r.setErrorString(QStringLiteral("no reply"));
        r.finish(CIORequest::ReplyError);
        QCOMPARE(spy.count(), 1);

        // Restarting a finished request emits nothing extra, since that run already reported, and
        // clears both the error code and the string left by the failure.
        QVERIFY(r.exec());
        QCOMPARE(spy.count(), 1);
        QVERIFY(r.isRunning());
        QVERIFY(!r.isFinished());
        QCOMPARE(r.error(), int(CIORequest::NoError));
        QVERIFY(r.errorString().isEmpty());

        // The second run reports on its own, as entry 1 with NoError.
        r.finish();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(code(spy, 1), int(CIORequest::NoError));
    }

    // Only the first finish emits and freezes the execution time; later calls stay silent but
    // still overwrite the error code, and a later NoError also clears the error string.
    void doubleFinish()
    {
        OpenRequest r;
        QSignalSpy spy(&r, &CIORequest::finished);
        QVERIFY(r.exec());
        QTRY_VERIFY(r.executionTime() >= 10);
        r.setErrorString(QStringLiteral("first failure"));
        r.finish(CIORequest::ReplyError);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(code(spy, 0), int(CIORequest::ReplyError));
        const int first = time(spy, 0);
        QVERIFY(first >= 10);
        QCOMPARE(r.executionTime(), qint64(first));

        // Waiting 20 ms shows the execution time stopped at the first finish instead of still
        // counting.
        QTest::qWait(20);
        r.finish(CIORequest::TimeoutError);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(r.error(), int(CIORequest::TimeoutError));
        QCOMPARE(r.errorString(), QStringLiteral("first failure"));
        QCOMPARE(r.executionTime(), qint64(first));

        r.finish(CIORequest::NoError);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(r.error(), int(CIORequest::NoError));
        QVERIFY(r.errorString().isEmpty());
        QCOMPARE(r.executionTime(), qint64(first));
    }

    // finish works without exec: it emits once with zero elapsed time, because no run was ever
    // timed.
    void finishWithoutRun()
    {
        CIORequest r;
        QSignalSpy spy(&r, &CIORequest::finished);
        r.finish(CIORequest::ReplyError);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(code(spy, 0), int(CIORequest::ReplyError));
        QCOMPARE(time(spy, 0), 0);
        QVERIFY(r.isFinished());
    }

    void reset_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("emits");
        QTest::newRow("idle") << "idle" << false;
        QTest::newRow("running") << "running" << true;
        QTest::newRow("finished") << "finished" << false;
    }

    // reset emits ResetError only while a run is in progress; from idle or finished it silently
    // returns to the initial state, with progress at the range start (2 here), execution time zero
    // and the timer stopped.
    void reset()
    {
        QFETCH(QString, state);
        QFETCH(bool, emits);
        OpenRequest r;
        r.setProgressRange(2, 6);
        if (state != QLatin1String("idle")) {
            QVERIFY(r.exec());
            r.setProgressValue(4);
            // Letting 5 ms pass makes the running row's ResetError carry a nonzero time.
            QTRY_VERIFY(r.executionTime() >= 5);
            r.setErrorString(QStringLiteral("boom"));
        }
        if (state == QLatin1String("finished"))
            r.finish(CIORequest::ReplyError);
        // The spy is created after finish, so the finished row's own emission is not counted
        // against reset.
        QSignalSpy spy(&r, &CIORequest::finished);

        r.reset();
        QCOMPARE(spy.count(), emits ? 1 : 0);
        if (emits) {
            QCOMPARE(code(spy, 0), int(CIORequest::ResetError));
            QVERIFY(time(spy, 0) >= 5);
        }
        QVERIFY(!r.isRunning());
        QVERIFY(!r.isFinished());
        QCOMPARE(r.error(), int(CIORequest::NoError));
        QVERIFY(r.errorString().isEmpty());
        QCOMPARE(r.executionTime(), qint64(0));
        QCOMPARE(r.progressValue(), 2);
        QVERIFY(!timeoutTimerOf(r)->isActive());
    }

    void timeoutNotPositive_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -1 << false;
        QTest::newRow("zero while counting") << 0 << true;
    }

    // A timeout of zero or less leaves the timer inactive, whether set before exec or during a run
    // already counting the default 1500 ms; 50 ms later the request is still running and silent.
    void timeoutNotPositive()
    {
        QFETCH(int, interval);
        QFETCH(bool, whileRunning);
        OpenRequest r;
        QSignalSpy spy(&r, &CIORequest::finished);
        if (!whileRunning)
            r.setTimeout(interval);
        QVERIFY(r.exec());
        if (whileRunning)
            r.setTimeout(interval);
        QCOMPARE(r.timeout(), interval);
        QVERIFY(!timeoutTimerOf(r)->isActive());
        // qWait runs the event loop, so any armed timer would have had the chance to fire here.
        QTest::qWait(50);
        QVERIFY(r.isRunning());
        QCOMPARE(spy.count(), 0);
    }

    void baseTimeout_data()
    {
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("set before exec") << false;
        QTest::newRow("changed while counting") << true;
    }

    // Lowering the timeout during a run takes effect on the running timer: a 600000 ms interval
    // replaced by 30 ms ends the run with TimeoutError well inside the 10 s wait.
    void baseTimeout()
    {
        QFETCH(bool, whileRunning);
        OpenRequest r;
        QSignalSpy spy(&r, &CIORequest::finished);
        r.setTimeout(whileRunning ? 600000 : 30);
        QVERIFY(r.exec());
        if (whileRunning)
            r.setTimeout(30);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
        QCOMPARE(code(spy, 0), int(CIORequest::TimeoutError));
        // The bound is looser than the 30 ms interval, leaving slack between the timer and the
        // elapsed-time clock.
        QVERIFY(time(spy, 0) >= 20);
        QVERIFY(!r.isRunning());
        QVERIFY(r.isFinished());
        QCOMPARE(r.error(), int(CIORequest::TimeoutError));
    }

    void finishState_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        const QString kept = QStringLiteral("line lost");
        QTest::newRow("NoError") << int(CIORequest::NoError) << QString();
        QTest::newRow("StartError") << int(CIORequest::StartError) << kept;
        QTest::newRow("ConnectError") << int(CIORequest::ConnectError) << kept;
        QTest::newRow("TimeoutError") << int(CIORequest::TimeoutError) << kept;
        QTest::newRow("ReplyError") << int(CIORequest::ReplyError) << kept;
        QTest::newRow("ResetError") << int(CIORequest::ResetError) << kept;
    }

    // receivers of finished see the final state
    void finishState()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        OpenRequest r;
        QVERIFY(r.exec());
        r.setErrorString(QStringLiteral("line lost"));
        QString seenText = QStringLiteral("unset");
        bool seenRunning = true;
        bool seenFinished = false;
        bool seenTimer = true;
        int seenValue = -1;
        int seenError = -1;
        // Sender and receiver share this thread, so the lambda runs synchronously inside finish
        // and the captured values are filled before finish returns.
        connect(&r, &CIORequest::finished, this, [&] {
            seenText = r.errorString();
            seenRunning = r.isRunning();
            seenFinished = r.isFinished();
            seenTimer = timeoutTimerOf(r)->isActive();
            seenValue = r.progressValue();
            seenError = r.error();
        });
        r.finish(error);
        QCOMPARE(r.errorString(), text);
        QCOMPARE(seenText, text);
        QCOMPARE(seenError, error);
        QVERIFY(!seenRunning);
        QVERIFY(seenFinished);
        QVERIFY(!seenTimer);
        QCOMPARE(seenValue, 1);
    }

    // A receiver may call exec from inside finished; the restart sticks, leaving a fresh running
    // request with NoError, and no second emission follows.
    void receiverMayRestart()
    {
        OpenRequest r;
        QSignalSpy spy(&r, &CIORequest::finished);
        bool restarted = false;
        connect(&r, &CIORequest::finished, this, [&] {
            // std::exchange lets the lambda restart only on the first emission, so a later finish
            // of the restarted run would not restart again.
            if (!std::exchange(restarted, true))
                r.exec();
        });
        QVERIFY(r.exec());
        r.finish(CIORequest::ReplyError);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(r.starts, 2);
        QVERIFY(r.isRunning());
        QVERIFY(!r.isFinished());
        QCOMPARE(r.error(), int(CIORequest::NoError));
    }

    // setFinished(true) emits finished with the current error and zero time only when the flag
    // changes from false; repeating it is silent, and setFinished(false) clears the flag without
    // emitting.
    void setFinished()
    {
        OpenRequest r;
        QSignalSpy spy(&r, &CIORequest::finished);
        r.setError(CIORequest::ReplyError);
        r.setFinished(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(code(spy, 0), int(CIORequest::ReplyError));
        QCOMPARE(time(spy, 0), 0);
        QVERIFY(r.isFinished());
        r.setFinished(true);
        QCOMPARE(spy.count(), 1);
        r.setFinished(false);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!r.isFinished());

        // it neither stops the run nor its timer, and the run's finish stays silent
        QVERIFY(r.exec());
        // During a run, setFinished(true) emits NoError while the run and its timer continue; the
        // later finish finds the flag already set, so it stays silent but still stops the run.
        r.setFinished(true);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(code(spy, 1), int(CIORequest::NoError));
        QVERIFY(r.isRunning());
        QVERIFY(timeoutTimerOf(r)->isActive());
        r.finish(CIORequest::ConnectError);
        QCOMPARE(spy.count(), 2);
        QVERIFY(!r.isRunning());
    }

    void textSetters_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::newRow("connection") << QByteArray("connection");
        QTest::newRow("description") << QByteArray("description");
    }

    // Writes go through QMetaProperty, so the property declarations are exercised too. The notify
    // signal carries the new text and fires only on a change; the comparison is case-sensitive, as
    // the lowercase write shows, and an empty string counts as a change.
    void textSetters()
    {
        QFETCH(QByteArray, property);
        CIORequest r;
        const QMetaProperty p = r.metaObject()->property(r.metaObject()->indexOfProperty(property));
        QVERIFY(p.isValid());
        QVERIFY(p.hasNotifySignal());
        // The leading "2" is the code Qt's SIGNAL macro puts before a signature, letting the spy
        // connect to the notify signal found at run time.
        QSignalSpy spy(&r, QByteArray("2" + p.notifySignal().methodSignature()).constData());
        QVERIFY(spy.isValid());

        QVERIFY(p.write(&r, QStringLiteral("COM3:9600")));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("COM3:9600"));
        QVERIFY(p.write(&r, QStringLiteral("COM3:9600")));
        QCOMPARE(spy.count(), 1);
        QVERIFY(p.write(&r, QStringLiteral("com3:9600")));
        QCOMPARE(spy.count(), 2);
        QVERIFY(p.write(&r, QString()));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(p.read(&r).toString(), QString());
    }

    // flush needs a manager; with none it returns false.
    void flushWithoutManager()
    {
        CIORequest r;
        QVERIFY(!r.flush());
    }

    // A manager with no device also makes flush return false.
    void flushWithoutDevice()
    {
        CIOManager manager;
        CIORequest r;
        r.setManager(&manager);
        QVERIFY(!r.flush());
    }

    // A QBuffer with pending data still gives false, so flush succeeds only for device types it
    // can push out.
    void flushOtherDevice()
    {
        CIOManager manager;
        auto *buffer = new QBuffer;
        QVERIFY(buffer->open(QIODevice::ReadWrite));
        manager.setDevice(buffer);
        QCOMPARE(manager.device(), buffer);
        CIORequest r;
        r.setManager(&manager);
        buffer->write("data");
        QVERIFY(!r.flush());
    }

    // Only a connected QTcpSocket with one unsent byte makes flush return true.
    void flushSocket()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        auto *socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
        // The socket must be connected, up to 10 s, before it is given to the manager, or there
        // would be nothing to flush to.
        QVERIFY(socket->waitForConnected(10000));
        CIOManager manager;
        manager.setDevice(socket);
        CIORequest r;
        r.setManager(&manager);
        QCOMPARE(socket->write("x"), qint64(1));
        QVERIFY(r.flush());
    }

    // The request does not keep a dangling pointer: once the manager is deleted, manager() returns
    // null.
    void managerPointer()
    {
        auto *manager = new CIOManager;
        CIORequest r;
        r.setManager(manager);
        QCOMPARE(r.manager(), manager);
        delete manager;
        QVERIFY(!r.manager());
    }

    // setManager drops every connection from the previous manager to the request, including ones
    // made by hand; setting the same manager again keeps its connections, and null drops them all.
    void setManagerDropsOldManagersConnections()
    {
        CIOManager first;
        CIOManager second;
        CIORequest r;
        r.setManager(&first);
        // CIOManager is passed as sender of CIORequest::descriptionChanged, so it must derive from
        // CIORequest for this connect to compile.
        connect(&first, &CIORequest::descriptionChanged, &r, &CIORequest::setDescription);
        connect(&second, &CIORequest::descriptionChanged, &r, &CIORequest::setDescription);
        r.setManager(&second);
        QCOMPARE(r.manager(), &second);
        first.setDescription(QStringLiteral("first"));
        QVERIFY(r.description().isEmpty());
        // the same manager again changes nothing
        r.setManager(&second);
        second.setDescription(QStringLiteral("second"));
        QCOMPARE(r.description(), QStringLiteral("second"));
        r.setManager(nullptr);
        QVERIFY(!r.manager());
        second.setDescription(QStringLiteral("gone"));
        QCOMPARE(r.description(), QStringLiteral("second"));
    }

    void signalsWithDefaults_data()
    {
        QTest::addColumn<QByteArray>("signature");
        for (const char *s : {"connectionChanged(QString)", "descriptionChanged(QString)", "finished(int,int)",
                              "finished(int)", "finished()", "progressChanged(int,int,int)", "progressChanged(int,int)",
                              "progressChanged(int)", "progressChanged()"})
            QTest::newRow(s) << QByteArray(s);
    }

    // Each listed overload must exist as its own signal; moc registers one entry for each default
    // argument that can be left out.
    void signalsWithDefaults()
    {
        QFETCH(QByteArray, signature);
        QVERIFY(CIORequest::staticMetaObject.indexOfSignal(signature) >= 0);
    }

    // Checks order, access and return type of each slot; indices must increase, so the slots must
    // be declared in this order. A missing slot gives index -1, which fails the first check
    // because previous also starts at -1.
    void slotsInOrder()
    {
        const QMetaObject &mo = CIORequest::staticMetaObject;
        struct Slot
        {
            const char *signature;
            QMetaMethod::Access access;
            const char *returns;
        };
        const Slot expected[] = {
            {"setConnection(QString)", QMetaMethod::Public, "void"},
            {"setDescription(QString)", QMetaMethod::Public, "void"},
            {"exec()", QMetaMethod::Public, "bool"},
            {"finish(int)", QMetaMethod::Public, "void"},
            {"finish()", QMetaMethod::Public, "void"},
            {"reset()", QMetaMethod::Public, "void"},
            {"execImplementation()", QMetaMethod::Protected, "bool"},
            {"readImplementation(QByteArray)", QMetaMethod::Protected, "int"},
            {"timeoutImplementation()", QMetaMethod::Protected, "void"},
        };
        int previous = -1;
        for (const Slot &s : expected) {
            const int index = mo.indexOfSlot(s.signature);
            QVERIFY2(index > previous, s.signature);
            const QMetaMethod m = mo.method(index);
            QCOMPARE(m.access(), s.access);
            QCOMPARE(m.typeName(), s.returns);
            previous = index;
        }
    }

    void properties_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QByteArray>("notify");
        QTest::newRow("connection") << QByteArray("connection") << QByteArray("QString") << true << true
                                    << QByteArray("connectionChanged");
        QTest::newRow("description") << QByteArray("description") << QByteArray("QString") << true << true
                                     << QByteArray("descriptionChanged");
        QTest::newRow("error") << QByteArray("error") << QByteArray("int") << true << false << QByteArray();
        QTest::newRow("errorString") << QByteArray("errorString") << QByteArray("QString") << true << false
                                     << QByteArray();
        QTest::newRow("executionTime") << QByteArray("executionTime") << QByteArray("qlonglong") << false << false
                                       << QByteArray();
        QTest::newRow("finished") << QByteArray("finished") << QByteArray("bool") << true << false << QByteArray();
        QTest::newRow("progressMin") << QByteArray("progressMin") << QByteArray("int") << true << false << QByteArray();
        QTest::newRow("progressMax") << QByteArray("progressMax") << QByteArray("int") << true << false << QByteArray();
        QTest::newRow("progressValue") << QByteArray("progressValue") << QByteArray("int") << true << false
                                       << QByteArray();
        QTest::newRow("timeout") << QByteArray("timeout") << QByteArray("int") << true << true << QByteArray();
    }

    // Properties that are not stored hold run-time state; only connection and description have
    // notify signals, and executionTime is read-only.
    void properties()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, type);
        QFETCH(bool, writable);
        QFETCH(bool, stored);
        QFETCH(QByteArray, notify);
        const QMetaObject &mo = CIORequest::staticMetaObject;
        const QMetaProperty p = mo.property(mo.indexOfProperty(name));
        QVERIFY(p.isValid());
        QCOMPARE(QByteArray(p.typeName()), type);
        QVERIFY(p.isReadable());
        QCOMPARE(p.isWritable(), writable);
        QCOMPARE(p.isStored(), stored);
        QCOMPARE(p.hasNotifySignal() ? p.notifySignal().name() : QByteArray(), notify);
    }

    // Indices from propertyOffset onward belong to CIORequest alone, skipping objectName from
    // QObject, and must appear in declaration order.
    void propertiesInOrder()
    {
        const QMetaObject &mo = CIORequest::staticMetaObject;
        QStringList names;
        for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
            names << QLatin1String(mo.property(i).name());
        QCOMPARE(names, QStringList({"connection", "description", "error", "errorString", "executionTime", "finished",
                                     "progressMin", "progressMax", "progressValue", "timeout"}));
    }

    void enums_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("Error") << QByteArray("Error")
                               << QStringList({"NoError", "StartError", "ConnectError", "TimeoutError", "ReplyError",
                                               "ResetError", "UndefinedError", "ErrorCount"})
                               << QList<int>({0, 1, 2, 3, 4, 5, 6, 7});
        QTest::newRow("Define") << QByteArray("Define")
                                << QStringList({"DefaultConnTimeout", "DefaultExecTimeout", "DefaultProgressMin",
                                                "DefaultProgressMax"})
                                << QList<int>({10000, 1500, 0, 1});
    }

    // Both enums are registered with the meta-object as plain enums, not flags; keys and values
    // must match in order, and Define holds the defaults checked in initialState.
    void enums()
    {
        QFETCH(QByteArray, name);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, values);
        const QMetaObject &mo = CIORequest::staticMetaObject;
        const QMetaEnum e = mo.enumerator(mo.indexOfEnumerator(name));
        QVERIFY(e.isValid());
        QVERIFY(!e.isFlag());
        QStringList gotKeys;
        QList<int> gotValues;
        for (int i = 0; i < e.keyCount(); ++i) {
            gotKeys << QLatin1String(e.key(i));
            gotValues << e.value(i);
        }
        QCOMPARE(gotKeys, keys);
        QCOMPARE(gotValues, values);
    }

    // The string-based meta-call path proves exec and finish are reachable as slots by name;
    // finish without an argument ends with NoError.
    void invokeByName()
    {
        OpenRequest r;
        bool started = false;
        QVERIFY(QMetaObject::invokeMethod(&r, "exec", Q_RETURN_ARG(bool, started)));
        QVERIFY(started);
        // A spy on the finished() overload still records the emission made by finish.
        QSignalSpy spy(&r, SIGNAL(finished()));
        QVERIFY(QMetaObject::invokeMethod(&r, "finish"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(r.error(), int(CIORequest::NoError));
    }

    void progressValue_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("emits");
        QTest::newRow("inside") << 0 << 10 << 0 << 4 << 4 << true;
        QTest::newRow("above max") << 0 << 10 << 0 << 15 << 10 << true;
        QTest::newRow("below min") << 0 << 10 << 5 << -5 << 0 << true;
        QTest::newRow("same value") << 0 << 10 << 5 << 5 << 5 << false;
        QTest::newRow("clamped to same") << 0 << 10 << 10 << 99 << 10 << false;
        QTest::newRow("inverted range, below") << 5 << 2 << 5 << 3 << 5 << false;
        QTest::newRow("inverted range, above") << 5 << 2 << 5 << 9 << 5 << false;
        QTest::newRow("negative range") << -8 << -2 << -8 << -3 << -3 << true;
    }

    // Values are clamped into min..max: 15 in 0..10 becomes 10. With an inverted range such as
    // 5..2 the value stays at min whatever is asked. The signal fires only when the stored value
    // changes and carries (value, min, max).
    void progressValue()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, start);
        QFETCH(int, value);
        QFETCH(int, expected);
        QFETCH(bool, emits);
        CIORequest r;
        r.setProgressRange(min, max);
        r.setProgressValue(start);
        QCOMPARE(r.progressValue(), start);
        QSignalSpy spy(&r, &CIORequest::progressChanged);
        r.setProgressValue(value);
        QCOMPARE(r.progressValue(), expected);
        QCOMPARE(spy.count(), emits ? 1 : 0);
        if (emits)
            QCOMPARE(spy.at(0), QVariantList({expected, min, max}));
    }

    void progressRange_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("emits");
        QTest::newRow("inverted") << 0 << 5 << 2 << 5 << true;
        QTest::newRow("same range") << 1 << 0 << 1 << 1 << false;
        QTest::newRow("wider, value stays") << 0 << 0 << 10 << 0 << true;
        QTest::newRow("wider, value 1 stays") << 1 << 0 << 5 << 1 << true;
        QTest::newRow("below, value clamped") << 1 << -4 << 0 << 0 << true;
        QTest::newRow("above, value clamped") << 0 << 3 << 8 << 3 << true;
    }

    // Both bounds are stored as given, even inverted, and the current value is clamped: start 0
    // with range 3..8 becomes 3. A changed range emits even when the value stays, and setting the
    // same range again is silent.
    void progressRange()
    {
        QFETCH(int, start);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, expected);
        QFETCH(bool, emits);
        CIORequest r;
        r.setProgressValue(start);
        QSignalSpy spy(&r, &CIORequest::progressChanged);
        r.setProgressRange(min, max);
        QCOMPARE(r.progressMin(), min);
        QCOMPARE(r.progressMax(), max);
        QCOMPARE(r.progressValue(), expected);
        QCOMPARE(spy.count(), emits ? 1 : 0);
        if (emits)
            QCOMPARE(spy.at(0), QVariantList({expected, min, max}));
        r.setProgressRange(min, max);
        QCOMPARE(spy.count(), emits ? 1 : 0);
    }

    // Each bound change emits once. Max 5 from 0..1 keeps value 0; min 7 with max 5 is inverted,
    // so the value jumps to 7; min 1 through setProperty then clamps 7 down to max 5.
    void progressMinMaxSetters()
    {
        CIORequest r;
        QSignalSpy spy(&r, &CIORequest::progressChanged);
        r.setProgressMax(5);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0), QVariantList({0, 0, 5}));
        r.setProgressMax(5);
        QCOMPARE(spy.count(), 1);
        r.setProgressMin(7);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1), QVariantList({7, 7, 5}));
        QVERIFY(r.setProperty("progressMin", 1));
        QCOMPARE(r.progressValue(), 5);
        QCOMPARE(spy.at(2), QVariantList({5, 1, 5}));
    }

    void finishMovesProgressToEnd_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("emits");
        QTest::newRow("inside") << 2 << 7 << 3 << 7 << true;
        QTest::newRow("at the end") << 0 << 1 << 1 << 1 << false;
        QTest::newRow("inverted") << 5 << 2 << 5 << 5 << false;
    }

    // finish moves progress to max before finished fires, so receivers see the progress emission
    // first; in 2..7 the value goes from 3 to 7. An inverted range keeps the value at min and
    // emits no progress.
    void finishMovesProgressToEnd()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, emits);
        OpenRequest r;
        r.setProgressRange(min, max);
        QVERIFY(r.exec());
        r.setProgressValue(start);
        QStringList events;
        connect(&r, &CIORequest::progressChanged, this,
                [&](int value) { events << QStringLiteral("progress %1").arg(value); });
        connect(&r, &CIORequest::finished, this, [&] { events << QStringLiteral("finished"); });
        r.finish();
        QCOMPARE(r.progressValue(), end);
        QStringList expected;
        if (emits)
            expected << QStringLiteral("progress %1").arg(end);
        expected << QStringLiteral("finished");
        QCOMPARE(events, expected);

        // reset goes back to the start of the range
        events.clear();
        r.reset();
        // This expression always equals min, so reset returns the value to the range start even
        // for an inverted range.
        QCOMPARE(r.progressValue(), qMax(min, qMin(min, max)));
        // Reset emits progressChanged only if the value moves: the inverted row stays at 5 and is
        // silent.
        QCOMPARE(events.count(), r.progressValue() == end ? 0 : 1);
    }
};

// Hands TestCIORequest to the runner macro from vrtestmain.h; the moc include after it supplies
// the meta-object code for the Q_OBJECT class defined in this file.
VR_TEST_MAIN_CORE(TestCIORequest)
#include "tst_ciorequest.moc"
