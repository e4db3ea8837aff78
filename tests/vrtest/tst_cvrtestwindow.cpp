/*
 * Runs the console window end to end against a ControllerEmulator whose TCP, UDP and
 * pseudo-terminal endpoints stay open for the whole run, while a ConsoleDriver chooses the link,
 * types the command and reads the reply panel. Each test gets a new window after the settings
 * store is cleared, and cleanup resets the emulator's script and default answer, waits, then drops
 * its records so one test's traffic is not counted in the next. Several tests skip the link and
 * finish hand-made requests straight into the window's requestFinished7 and requestFinished9
 * slots. The last tests check what the window stores when it closes and what a new window
 * restores.
 */
#include "ciomanager.h"
#include "consoledriver.h"
#include "controlleremulator.h"
#include "cvoranapplication.h"
#include "cvoraniorequestv7.h"
#include "cvoraniorequestv9.h"
#include "cvrtestwindow.h"
#include "vrtestmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextCodec>

#include <memory>

using Action = ControllerEmulator::Action;

namespace {

// the application object of the program, so the window reads and writes the program's own store
class TestApplication : public CVoranApplication
{
public:
    TestApplication(int &argc, char **argv) : CVoranApplication(argc, argv, QStringLiteral("VrTest")) {}
};

// a request of that protocol whose reply record holds command 'Q', the status and the payload
template <class Request> CIORequest *fakeReply(char status, const QByteArray &payload)
{
    auto *request = new Request;
    request->reply.command = 'Q';
    request->reply.subcommand = status;
    request->reply.data = payload.constData();
    // The size is set separately from the data pointer, so the 7-byte resultLines payload keeps
    // its length past its zero byte; the window's text still stops at that zero, as the "abc" rows
    // expect.
    request->reply.size = payload.size();
    return request;
}

// Filled by collectDebug only while progressTrace has it installed as the message handler;
// messages of other levels are dropped.
QStringList debugLines;

void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        debugLines << message;
}

} // namespace

// The console window end to end: typed commands go over TCP, UDP or a pseudo-terminal to the test
// controller, and the reply editor shows what came back.
class TstCVrTestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layout();
    void reply_data();
    void reply();
    void resultLines_data();
    void resultLines();
    void foreignSender();
    void silentController_data();
    void silentController();
    void unknownStatus();
    void noConnection_data();
    void noConnection();
    void shortCommand_data();
    void shortCommand();
    void sendWhileWaiting_data();
    void sendWhileWaiting();
    void progressTrace();
    void restartAfterCloseWhileRunning();
    void damagedGeometry_data();
    void damagedGeometry();
    void program();

private:
    void createWindow();
    void destroyWindow();
    void useLink(const QString &link, int address = 7);
    bool waitForResult(int ms = 5000);
    void linkColumns();

    ControllerEmulator *emulator = nullptr;
    CVrTestWindow *window = nullptr;
    ConsoleDriver *driver = nullptr;
};

void TstCVrTestWindow::initTestCase()
{
    // Made once and parented to the test object, so all three endpoints outlive every window and
    // each row just picks one of them.
    emulator = new ControllerEmulator(this);
    QVERIFY(emulator->listenTcp());
    QVERIFY(emulator->bindUdp());
    QVERIFY(emulator->openPty());
}

void TstCVrTestWindow::createWindow()
{
    window = new CVrTestWindow;
    driver = new ConsoleDriver(window);
    window->show();
    // Waiting until the window is exposed lets later size checks and typed input act on a shown
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TstCVrTestWindow::destroyWindow()
{
    delete driver;
    delete window;
    driver = nullptr;
    window = nullptr;
}

void TstCVrTestWindow::init()
{
    // Clearing the store gives every window default settings, unless a test writes a value itself
    // and then makes its own window.
    QSettings().clear();
    createWindow();
}

void TstCVrTestWindow::cleanup()
{
    destroyWindow();
    // Scripted actions left by a test that stopped early must not answer the next test's first
    // request.
    emulator->clearScript();
    emulator->setDefaultAction(Action::answer());
    // let late replies to the closed link drain before the next test opens its own
    QTest::qWait(20);
    emulator->clearRecords();
}

void TstCVrTestWindow::useLink(const QString &link, int address)
{
    // Any name other than "tcp" or "udp" means the pseudo-terminal at 9600 baud; address defaults
    // to 7, the device address reply() expects in the request.
    if (link == QLatin1String("tcp"))
        driver->useTcp(emulator->tcpAddress(), emulator->tcpPort(), address);
    else if (link == QLatin1String("udp"))
        driver->useUdp(emulator->udpAddress(), emulator->udpPort(), address);
    else
        driver->useSerial(emulator->ptyPath(), 9600, address);
}

bool TstCVrTestWindow::waitForResult(int ms)
{
    // A reply is complete once the driver's time line is the last thing in the editor, hence the
    // '$' anchor after it.
    const QRegularExpression pattern(ConsoleDriver::timeLine() + QLatin1Char('$'));
    // qWaitFor keeps processing events while it polls, so the window's link work runs during the
    // wait; it returns false after ms milliseconds.
    return QTest::qWaitFor([&] { return pattern.match(driver->replyText()).hasMatch(); }, ms);
}

void TstCVrTestWindow::linkColumns()
{
    // Shared by the data functions whose rows vary only the link name and the protocol number.
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("protocol");
}

void TstCVrTestWindow::layout()
{
    auto *grid = qobject_cast<QGridLayout *>(window->layout());
    QVERIFY(grid);
    QGroupBox *command = driver->box(QStringLiteral("Команда"));
    QGroupBox *reply = driver->box(QStringLiteral("Ответ"));
    QGroupBox *connection = driver->box(QStringLiteral("Подключение"));
    QVERIFY(command && reply && connection);
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), command);
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), reply);
    QCOMPARE(grid->itemAtPosition(1, 0)->widget(), connection);
    auto *buttonBox = qobject_cast<QGroupBox *>(grid->itemAtPosition(1, 1)->widget());
    QVERIFY(buttonBox);
    QCOMPARE(buttonBox->title(), QString());
    // Only the top row, with the command and reply boxes, takes extra height.
    QCOMPARE(grid->rowStretch(0), 1);
    QCOMPARE(grid->rowStretch(1), 0);

    QCOMPARE(driver->sendButton(7)->text(), QStringLiteral("Отправить"));
    QCOMPARE(driver->sendButton(9)->text(), QStringLiteral("Отправить"));
    // Each protocol has its own send button with the same caption; sendButton picks one by
    // protocol number.
    QVERIFY(driver->sendButton(7) != driver->sendButton(9));
    for (const QString &text : {QStringLiteral("Настройка табло"), QStringLiteral("Изображение")}) {
        QPushButton *button = driver->button(QString(), text);
        QVERIFY(button);
        QCOMPARE(button->parentWidget(), buttonBox);
    }
    // not clicked here: once filled in, they open their dialogs
    QVERIFY(window->metaObject()->indexOfSlot("panelSetup()") >= 0);
    QVERIFY(window->metaObject()->indexOfSlot("panelGraph()") >= 0);
    // The untitled box must hold exactly four buttons and four labels, the two dialog buttons
    // among them.
    QCOMPARE(buttonBox->findChildren<QPushButton *>().size(), 4);
    QCOMPARE(buttonBox->findChildren<QLabel *>().size(), 4);

    QVERIFY(!driver->commandLine()->isReadOnly());
    QVERIFY(driver->replyCommandLine()->isReadOnly());
    QVERIFY(driver->replyEdit()->isReadOnly());
    QCOMPARE(driver->replyText(), QString());

    auto *manager = window->findChild<CIOManager *>();
    QVERIFY(manager);
    // The I/O manager is a child of the window, so it goes away with each window.
    QCOMPARE(manager->parent(), window);
    QCOMPARE(int(manager->queueOptions()), 0x61);
    QCOMPARE(manager->closeTimeout(), 300);

    // the resource is linked in with the window's library
    QVERIFY(QFile::exists(QStringLiteral(":/icons/VrTest.png")));
    QVERIFY(!QIcon(QStringLiteral(":/icons/VrTest.png")).isNull());
    // Opening the window alone must send nothing to the controller.
    QCOMPARE(emulator->requestCount(), 0);
}

void TstCVrTestWindow::reply_data()
{
    linkColumns();
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QByteArray>("sentPayload");
    QTest::addColumn<char>("status");
    QTest::addColumn<QByteArray>("replyPayload");
    QTest::addColumn<QStringList>("lines");

    // Every case is repeated over three links and two protocols, 7 cases giving 42 rows.
    for (const char *link : {"tcp", "udp", "pty"}) {
        for (int protocol : {7, 9}) {
            const auto row = [&](const char *name) {
                // Names the row, fills the link and protocol columns and returns that row so the
                // case's own columns can be appended to it.
                return &(QTest::addRow("%s v%d %s", link, protocol, name) << QString::fromLatin1(link) << protocol);
            };
            *row("payload") << QStringLiteral("Ж0") << QStringLiteral("%01%02Ж") << QByteArray("\x01\x02\xC6") << '0'
                            << QByteArray("Привет, табло") << QStringList{QStringLiteral("Привет, табло")};
            *row("empty payload") << "AB"
                                  << "" << QByteArray() << '0' << QByteArray() << QStringList{QString()};
            *row("zero byte") << "AB"
                              << "" << QByteArray() << '0' << QByteArray("ok\0tail", 7)
                              << QStringList{QStringLiteral("ok")};
            *row("status 1") << "AB"
                             << "x" << QByteArray("x") << '1' << QByteArray()
                             << QStringList{QStringLiteral("Команда не выполнена")};
            *row("status 2") << "AB"
                             << "" << QByteArray() << '2' << QByteArray()
                             << QStringList{QStringLiteral("Команда не поддерживается")};
            *row("status 3") << "AB"
                             << "" << QByteArray() << '3' << QByteArray()
                             << QStringList{QStringLiteral("Неверные данные в команде")};
            *row("no reply wanted") << "A#"
                                    << "%B3%B4" << QByteArray("\xB3\xB4") << '#' << QByteArray()
                                    << QStringList{QStringLiteral("Команда без ответа")};
        }
    }
}

void TstCVrTestWindow::reply()
{
    QFETCH(QString, link);
    QFETCH(int, protocol);
    QFETCH(QString, command);
    QFETCH(QString, payload);
    QFETCH(QByteArray, sentPayload);
    QFETCH(char, status);
    QFETCH(QByteArray, replyPayload);
    QFETCH(QStringList, lines);

    useLink(link);
    // The answer is queued before sending so that it is the one used for this command's request.
    emulator->enqueue(Action::answer(replyPayload, status));
    driver->typeCommand(command, payload);
    QVERIFY(driver->send(protocol));
    QVERIFY2(waitForResult(), qPrintable(driver->replyText()));
    QVERIFY2(ConsoleDriver::replyPattern(lines).match(driver->replyText()).hasMatch(), qPrintable(driver->replyText()));
    // The reply command is the sent command's first character followed by the status character,
    // e.g. "A#" with status '#' shows "A#".
    QCOMPARE(driver->replyCommand(), command.left(1) + QLatin1Char(status));

    // The emulator's record may land after the window has already shown its result, hence the
    // retrying compare.
    QTRY_COMPARE(emulator->requestCount(), 1);
    const ControllerEmulator::Request request = emulator->lastRequest();
    QVERIFY(request.valid);
    QCOMPARE(int(request.protocol), protocol);
    QCOMPARE(request.address, quint8(7));
    // The two command characters must arrive as the request's command and subcommand bytes in
    // Windows-1251.
    QCOMPARE(QByteArray(1, request.command) + request.subcommand,
             QTextCodec::codecForName("Windows-1251")->fromUnicode(command));
    QCOMPARE(request.payload, sentPayload);
}

void TstCVrTestWindow::resultLines_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("error");
    QTest::addColumn<char>("status");
    QTest::addColumn<QStringList>("lines");

    for (int protocol : {7, 9}) {
        const auto row = [&](const char *name) { return &(QTest::addRow("v%d %s", protocol, name) << protocol); };
        *row("start error") << int(CIORequest::StartError) << '0' << QStringList{QStringLiteral("Нет соединения")};
        *row("connect error") << int(CIORequest::ConnectError) << '0' << QStringList{QStringLiteral("Нет соединения")};
        *row("timeout") << int(CIORequest::TimeoutError) << '0' << QStringList{QStringLiteral("Нет ответа")};
        *row("reset") << int(CIORequest::ResetError) << '0' << QStringList();
        *row("undefined") << int(CIORequest::UndefinedError) << '0' << QStringList();
        *row("unlisted code") << 42 << '0' << QStringList();
        *row("done") << int(CIORequest::NoError) << '0' << QStringList{QStringLiteral("abc")};
        *row("done, status 2") << int(CIORequest::NoError) << '2'
                               << QStringList{QStringLiteral("Команда не поддерживается")};
        *row("reply error, status 1") << int(CIORequest::ReplyError) << '1'
                                      << QStringList{QStringLiteral("Команда не выполнена")};
        *row("reply error, status 0") << int(CIORequest::ReplyError) << '0' << QStringList{QStringLiteral("abc")};
        *row("unknown status") << int(CIORequest::NoError) << 'Z' << QStringList();
        *row("unknown status, reply error") << int(CIORequest::ReplyError) << '9' << QStringList();
        *row("no reply wanted") << int(CIORequest::NoError) << '#' << QStringList{QStringLiteral("Команда без ответа")};
    }
}

// The status table on its own, for the codes and status characters a controller cannot produce on demand.
void TstCVrTestWindow::resultLines()
{
    QFETCH(int, protocol);
    QFETCH(int, error);
    QFETCH(char, status);
    QFETCH(QStringList, lines);

    static const QByteArray payload("abc\0def", 7);
    // The request is deleted through its CIORequest base when the test ends, after the slot has
    // run.
    std::unique_ptr<CIORequest> request(protocol == 7 ? fakeReply<CVoranIORequestV7>(status, payload)
                                                      : fakeReply<CVoranIORequestV9>(status, payload));
    // The slot for the request's own protocol is chosen as a string so the old-style connect below
    // can be used.
    const QByteArray slot = protocol == 7 ? SLOT(requestFinished7(int, int)) : SLOT(requestFinished9(int, int));
    QVERIFY(connect(request.get(), SIGNAL(finished(int, int)), window, slot.constData()));
    // The checks follow finish with no event wait, so they rely on the connection calling the slot
    // directly.
    request->finish(error);
    QVERIFY2(ConsoleDriver::replyPattern(lines).match(driver->replyText()).hasMatch(), qPrintable(driver->replyText()));
    // "Q" comes from the command that fakeReply places in every reply record.
    QCOMPARE(driver->replyCommand(), QStringLiteral("Q") + QLatin1Char(status));
}

void TstCVrTestWindow::foreignSender()
{
    CVoranIORequestV9 v9;
    CVoranIORequestV7 v7;
    // Each request is wired to the other protocol's slot; the window must ignore both, and also
    // the direct call below that has no sender at all.
    QVERIFY(connect(&v9, SIGNAL(finished(int, int)), window, SLOT(requestFinished7(int, int))));
    QVERIFY(connect(&v7, SIGNAL(finished(int, int)), window, SLOT(requestFinished9(int, int))));
    v9.finish(CIORequest::TimeoutError);
    v7.finish(CIORequest::TimeoutError);
    QVERIFY(QMetaObject::invokeMethod(window, "requestFinished7", Q_ARG(int, 3), Q_ARG(int, 0)));
    QCOMPARE(driver->replyText(), QString());
    QCOMPARE(driver->replyCommand(), QString());
}

void TstCVrTestWindow::silentController_data()
{
    linkColumns();
    QTest::newRow("tcp v7") << "tcp" << 7;
    QTest::newRow("udp v9") << "udp" << 9;
    QTest::newRow("pty v9") << "pty" << 9;
}

// the request's own time-outs, 1500 ms and once more 1500 ms after the repeat
void TstCVrTestWindow::silentController()
{
    QFETCH(QString, link);
    QFETCH(int, protocol);

    emulator->setDefaultAction(Action::silent());
    useLink(link);
    driver->typeCommand(QStringLiteral("AB"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(driver->send(protocol));
    QVERIFY(waitForResult(10000));
    // Two time-outs of 1500 ms total 3000; the bound 2900 leaves room for timer slack.
    QVERIFY(clock.elapsed() >= 2900);
    QVERIFY2(ConsoleDriver::replyPattern({QStringLiteral("Нет ответа")}).match(driver->replyText()).hasMatch(),
             qPrintable(driver->replyText()));
    // One request plus one repeat after the first time-out.
    QCOMPARE(emulator->requestCount(), 2);
}

// a reply with a status no controller should send is no answer: the request waits it out
void TstCVrTestWindow::unknownStatus()
{
    emulator->setDefaultAction(Action::answer("x", 'Z'));
    useLink(QStringLiteral("tcp"));
    driver->typeCommand(QStringLiteral("AB"));
    QVERIFY(driver->send(9));
    QVERIFY(waitForResult(10000));
    QVERIFY2(ConsoleDriver::replyPattern({QStringLiteral("Нет ответа")}).match(driver->replyText()).hasMatch(),
             qPrintable(driver->replyText()));
    // Even with no accepted answer, the reply command still shows the status character that came
    // back.
    QCOMPARE(driver->replyCommand(), QStringLiteral("AZ"));
}

void TstCVrTestWindow::noConnection_data()
{
    linkColumns();
    QTest::newRow("refused tcp port, v7") << "tcp" << 7;
    QTest::newRow("refused tcp port, v9") << "tcp" << 9;
    QTest::newRow("missing serial device, v7") << "pty" << 7;
    QTest::newRow("missing serial device, v9") << "pty" << 9;
}

void TstCVrTestWindow::noConnection()
{
    QFETCH(QString, link);
    QFETCH(int, protocol);
    if (link == QLatin1String("tcp")) {
        QTcpServer closed;
        // Listening on any free port and then closing it leaves a port with no listener, so the
        // connect is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        driver->useTcp(QHostAddress::LocalHost, port);
    } else {
        driver->useSerial(QStringLiteral("/dev/pts/vrtest-missing"));
    }
    driver->typeCommand(QStringLiteral("AB"));
    QVERIFY(driver->send(protocol));
    QVERIFY(waitForResult());
    QVERIFY2(ConsoleDriver::replyPattern({QStringLiteral("Нет соединения")}).match(driver->replyText()).hasMatch(),
             qPrintable(driver->replyText()));
}

void TstCVrTestWindow::shortCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("empty") << QString();
    QTest::newRow("one character") << QStringLiteral("B");
}

void TstCVrTestWindow::shortCommand()
{
    QFETCH(QString, command);
    useLink(QStringLiteral("tcp"));
    // The first command's answer is held back 600 ms so the short command is sent while it is
    // still pending.
    emulator->enqueue(Action::delay(600, "late"));
    driver->typeCommand(QStringLiteral("AA"));
    QVERIFY(driver->send(7));
    QTRY_COMPARE(emulator->requestCount(), 1);

    driver->typeCommand(command);
    QVERIFY(driver->send(9));
    // A command of fewer than two characters is refused at once and never reaches the link, so the
    // emulator still counts one request.
    QCOMPARE(driver->replyText(), QStringLiteral("Неверная команда"));
    QCOMPARE(driver->replyCommand(), QString());

    // the earlier run goes on and shows its own result
    QVERIFY(waitForResult());
    QVERIFY2(ConsoleDriver::replyPattern({QStringLiteral("late")}).match(driver->replyText()).hasMatch(),
             qPrintable(driver->replyText()));
    QCOMPARE(emulator->requestCount(), 1);
}

void TstCVrTestWindow::sendWhileWaiting_data()
{
    linkColumns();
    QTest::newRow("tcp") << "tcp" << 7;
    QTest::newRow("udp") << "udp" << 9;
    QTest::newRow("pty") << "pty" << 7;
}

void TstCVrTestWindow::sendWhileWaiting()
{
    QFETCH(QString, link);
    QFETCH(int, protocol);
    useLink(link);
    // The first request gets no answer, so it is still running when the second command is sent.
    emulator->enqueue({Action::silent(), Action::answer("second")});
    driver->typeCommand(QStringLiteral("AA"));
    QVERIFY(driver->send(protocol));
    QTRY_COMPARE(emulator->requestCount(), 1);

    driver->typeCommand(QStringLiteral("BB"));
    QVERIFY(driver->send(protocol));
    // the first request ended with ResetError while the send cleared the manager
    QVERIFY2(ConsoleDriver::replyPattern({}).match(driver->replyText()).hasMatch(), qPrintable(driver->replyText()));

    // The second answer arrives later, so the check is retried until it is shown.
    QTRY_VERIFY2(ConsoleDriver::replyPattern({QStringLiteral("second")}).match(driver->replyText()).hasMatch(),
                 qPrintable(driver->replyText()));
    // The status shown is '0' for the default answer sent to command 'B'.
    QCOMPARE(driver->replyCommand(), QStringLiteral("B0"));
    QCOMPARE(emulator->requestCount(), 2);
    QCOMPARE(emulator->lastRequest().command, 'B');
}

void TstCVrTestWindow::progressTrace()
{
    useLink(QStringLiteral("tcp"));
    driver->typeCommand(QStringLiteral("AB"));
    debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    const bool sent = driver->send(7);
    const bool done = waitForResult();
    // The old handler goes back before any check, since a failing QVERIFY returns at once and
    // would leave collectDebug installed.
    qInstallMessageHandler(previous);
    QVERIFY(sent && done);

    // Each window trace line must carry two integers, possibly negative, after progressChanged.
    const QRegularExpression pattern(QStringLiteral("^CVrTestWindow::progressChanged (-?\\d+) (-?\\d+)$"));
    QStringList trace;
    for (const QString &line : qAsConst(debugLines)) {
        if (line.startsWith(QLatin1String("CVrTestWindow::")))
            trace << line;
    }
    QVERIFY(!trace.isEmpty());
    for (const QString &line : qAsConst(trace))
        QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
    const QRegularExpressionMatch last = pattern.match(trace.last());
    // The two numbers of the final trace line must be equal.
    QCOMPARE(last.captured(1), last.captured(2));
}

void TstCVrTestWindow::restartAfterCloseWhileRunning()
{
    // A geometry set before the close must come back as the size of the next window.
    const QRect geometry(130, 90, 720, 430);
    window->setGeometry(geometry);
    useLink(QStringLiteral("tcp"), 9);
    // The silent answer keeps the request running when the window is destroyed, so storing
    // settings cannot wait for it.
    emulator->enqueue(Action::silent());
    driver->typeCommand(QStringLiteral("AB"));
    QVERIFY(driver->send(7));
    QTRY_COMPARE(emulator->requestCount(), 1);
    destroyWindow();

    QFile file(QSettings().fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(file.readAll());
    for (const QString &line :
         {QStringLiteral("type=2"), QStringLiteral("target=9"), QStringLiteral("serialRate=9600"),
          QStringLiteral("hostAddress=%1").arg(emulator->tcpAddress().toString()),
          QStringLiteral("hostPort=%1").arg(emulator->tcpPort()), QStringLiteral("windowGeometry=@ByteArray(")}) {
        // The "(^|\n)" prefix makes each key match only at the start of a line, not inside a
        // longer key.
        QVERIFY2(stored.contains(QRegularExpression(QStringLiteral("(^|\\n)") + QRegularExpression::escape(line))),
                 qPrintable(stored));
    }
    // serialName must be present; its value is not checked.
    QVERIFY(stored.contains(QRegularExpression(QStringLiteral("(^|\\n)serialName="))));

    // The new window reads the stored settings: size, the TCP page, address and port on both
    // network pages, and device address 9 from useLink's second argument.
    createWindow();
    QCOMPARE(window->size(), geometry.size());
    QCOMPARE(driver->currentPage(), QStringLiteral("TCP"));
    for (const QString &page : {QStringLiteral("TCP"), QStringLiteral("UDP")}) {
        QCOMPARE(driver->field<QLineEdit>(page, QStringLiteral("IP адрес"))->text(), emulator->tcpAddress().toString());
        QCOMPARE(driver->field(page, QStringLiteral("Порт"))->property("value").toInt(), int(emulator->tcpPort()));
    }
    QCOMPARE(driver->field(QString(), QStringLiteral("Адрес устройства"))->property("value").toInt(), 9);
}

void TstCVrTestWindow::damagedGeometry_data()
{
    QTest::addColumn<QByteArray>("geometry");
    QTest::newRow("header and part of a rectangle") << QByteArray::fromHex("01d9d0cb000300007fffffff");
    QWidget widget;
    widget.resize(500, 300);
    // A real saved geometry with its last byte cut off is whole except at its end.
    QByteArray whole = widget.saveGeometry();
    whole.chop(1);
    QTest::newRow("one byte short") << whole;
}

// a stored geometry that does not read whole leaves the size a fresh store gives
void TstCVrTestWindow::damagedGeometry()
{
    QFETCH(QByteArray, geometry);
    // The size a freshly cleared store gives, taken from the window made in init.
    const QSize fresh = window->size();
    destroyWindow();
    QSettings().setValue(QStringLiteral("windowGeometry"), geometry);
    createWindow();
    QCOMPARE(window->size(), fresh);
}

// the program itself comes up into its window and stays there
void TstCVrTestWindow::program()
{
    QTemporaryDir settings;
    QVERIFY(settings.isValid());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform needs no display, and the temporary config home keeps the program's
    // settings out of the user's own store.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VRTEST_PROGRAM), QStringList());
    QVERIFY(process.waitForStarted());
    // A false result here means the program was still running after 1500 ms, which is the pass
    // condition; it is then killed.
    QVERIFY(!process.waitForFinished(1500));
    process.kill();
    QVERIFY(process.waitForFinished());
}

VR_TEST_MAIN_IMPL(TstCVrTestWindow, TestApplication)
#include "tst_cvrtestwindow.moc"
