// One command after another against the test controller, over TCP, UDP and a pseudo-terminal: the
// manager with protocol 9 requests beside a bare Qt event-loop client and a blocking-socket client on
// the same controller, so that the ratios at the end come from one run.

#include "ciomanager.h"
#include "controlleremulator.h"
#include "cvoraniorequestv9.h"
#include "ratioreporter.h"
#include "vr9pack.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char Command = 'V';
const char Subcommand = '?';
// The controller answers every request with this payload, and goodReply checks for it.
const QByteArray ReplyPayload("v1.0");

// The controller answers from its own thread, so that a blocking client can wait for it.
class Controller
{
public:
    Controller()
    {
        // The emulator is moved before the thread starts, so all its setup runs in that thread;
        // the blocking call returns only after m_ok is set.
        m_emulator = new ControllerEmulator;
        m_emulator->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_emulator,
            [this] {
                m_emulator->setDefaultAction(ControllerEmulator::Action::answer(ReplyPayload));
                m_emulator->setRecording(false);
                // m_ok is true only if TCP, UDP and the pseudo-terminal all opened; && stops at
                // the first that fails.
                m_ok = m_emulator->listenTcp() && m_emulator->bindUdp() && m_emulator->openPty();
            },
            Qt::BlockingQueuedConnection);
    }

    ~Controller()
    {
        // The delete must run in the emulator's thread and before quit(): once that thread's loop
        // has stopped, a blocking queued call would never be served and the destructor would hang.
        QMetaObject::invokeMethod(
            m_emulator, [this] { delete m_emulator; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool ok() const { return m_ok; }
    ControllerEmulator *emulator() const { return m_emulator; }

private:
    QThread m_thread;
    ControllerEmulator *m_emulator = nullptr;
    bool m_ok = false;
};

// Set in main before the benchmarks run and cleared after; every benchmark dereferences it, so
// none may run outside that span.
Controller *controller = nullptr;

enum class Link { Tcp, Udp, Pty };

QString connectionText(Link link)
{
    switch (link) {
    case Link::Tcp:
        return controller->emulator()->tcpConnectionText(1);
    case Link::Udp:
        return controller->emulator()->udpConnectionText(1);
    case Link::Pty:
        return controller->emulator()->serialConnectionText(1, 115200);
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

QByteArray requestFrame()
{
    return ControllerEmulator::v9Frame(1, Command, Subcommand);
}

// True once buffer holds a whole reply frame; what it decodes to is checked by the caller.
bool replyComplete(const QByteArray &buffer, QByteArray *body)
{
    // The reader gets room of the buffer's size; on an incomplete frame body keeps that size, and
    // the caller reads more and calls again with the grown buffer.
    body->resize(buffer.size());
    int length = 0;
    int status = 0;
    const int consumed = vr9FrameRead(buffer.constData(), buffer.size(), body->data(), &length, &status);
    if (consumed <= 0 || status != '0')
        return false;
    body->resize(length);
    return true;
}

bool goodReply(const QByteArray &body)
{
    // Body layout is CRC, address, command, subcommand, payload; with the 4-byte "v1.0" the body
    // must be 8 bytes. CRC and address are not checked here.
    return body.size() == 4 + ReplyPayload.size() && body.at(2) == Command && body.at(3) == '0' &&
           body.mid(4) == ReplyPayload;
}

// The system's own path, as the console window takes it for each command.
void managerLoop(benchmark::State &state, Link link)
{
    CIOManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                            CIORequestQueue::ManagerConn);
    manager.setCloseTimeout(300);
    const QString text = connectionText(link);

    auto runOne = [&]() -> bool {
        // A new request per command; the manager is cleared and given the connection text again
        // before each one.
        auto *request = new CVoranIORequestV9;
        request->pack.command = Command;
        request->pack.subcommand = Subcommand;
        QEventLoop loop;
        QObject::connect(request, &CIORequest::finished, &loop, &QEventLoop::quit);
        manager.clear();
        manager.setConnection(text);
        manager.enqueue(request);
        manager.exec();
        // exec() can finish the request before returning, so the loop runs only while a reply is
        // still awaited.
        if (!request->isFinished())
            loop.exec();
        return request->error() == CIORequest::NoError && request->reply.subcommand == '0' &&
               QByteArray(request->reply.data, request->reply.size) == ReplyPayload;
    };

    // the first command opens the line
    if (!runOne()) {
        state.SkipWithError("the first command failed");
        return;
    }
    for (auto _ : state) {
        if (!runOne()) {
            state.SkipWithError("a command failed");
            break;
        }
    }
    // Cleared and closed after the timed loop, so the line is shut before the next benchmark.
    manager.clear();
    manager.close();
}

// What a hand-written Qt client costs: write the frame, wait in an event loop for the reply.
void qtLoop(benchmark::State &state, Link link)
{
    ControllerEmulator *emulator = controller->emulator();
    // The device is owned here and destroyed when the function returns, which closes the line.
    std::unique_ptr<QIODevice> device;
    if (link == Link::Pty) {
        auto *port = new QSerialPort(emulator->ptyPath());
        port->setBaudRate(115200);
        device.reset(port);
        if (!port->open(QIODevice::ReadWrite)) {
            state.SkipWithError("the pseudo-terminal did not open");
            return;
        }
    } else {
        QAbstractSocket *socket = nullptr;
        if (link == Link::Tcp) {
            socket = new QTcpSocket;
            device.reset(socket);
            socket->connectToHost(emulator->tcpAddress(), emulator->tcpPort());
        } else {
            socket = new QUdpSocket;
            device.reset(socket);
            // connectToHost on a UDP socket fixes the peer, so plain write() and readAll() work
            // with the controller.
            socket->connectToHost(emulator->udpAddress(), emulator->udpPort());
        }
        if (!socket->waitForConnected(5000)) {
            state.SkipWithError("the socket did not connect");
            return;
        }
    }

    const QByteArray frame = requestFrame();
    QByteArray buffer;
    QByteArray body;
    bool complete = false;
    QEventLoop *running = nullptr;
    // Bytes arrive only while an event loop runs; the slot gathers them and quits the loop that
    // running points to once a whole frame is in.
    QObject::connect(device.get(), &QIODevice::readyRead, [&] {
        buffer += device->readAll();
        if (replyComplete(buffer, &body)) {
            complete = true;
            if (running)
                running->quit();
        }
    });

    for (auto _ : state) {
        buffer.clear();
        complete = false;
        device->write(frame);
        QEventLoop loop;
        running = &loop;
        if (!complete)
            loop.exec();
        running = nullptr;
        if (!goodReply(body)) {
            state.SkipWithError("a reply was wrong");
            break;
        }
    }
}

int openBlocking(Link link)
{
    ControllerEmulator *emulator = controller->emulator();
    if (link == Link::Pty) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the process's controlling terminal;
        // cfmakeraw then turns off line editing and echo so frame bytes pass unchanged.
        const int fd = ::open(QFile::encodeName(emulator->ptyPath()).constData(), O_RDWR | O_NOCTTY);
        termios t;
        if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
        // The descriptor is returned even if the terminal settings could not be read.
        return fd;
    }
    const bool tcp = link == Link::Tcp;
    const int fd = ::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(tcp ? emulator->tcpPort() : emulator->udpPort());
    // toIPv4Address gives the address in host order; htonl and htons put address and port into
    // network order.
    to.sin_addr.s_addr = htonl((tcp ? emulator->tcpAddress() : emulator->udpAddress()).toIPv4Address());
    // On failure the descriptor is closed and -1 returned, as for a failed socket(); a connected
    // UDP socket has a fixed peer, so write and read need no address.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    if (tcp) {
        // TCP_NODELAY sends each small frame at once instead of holding it under Nagle's
        // algorithm.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

// The limit on this machine: a blocking write and read per command, no event loop.
void blockingLoop(benchmark::State &state, Link link)
{
    const int fd = openBlocking(link);
    if (fd < 0) {
        state.SkipWithError("the blocking line did not open");
        return;
    }
    const QByteArray frame = requestFrame();
    QByteArray buffer;
    QByteArray body;
    char chunk[512];
    for (auto _ : state) {
        buffer.clear();
        // A short or failed write ends the run as an error.
        if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size()) {
            state.SkipWithError("a write failed");
            break;
        }
        bool ok = true;
        while (!replyComplete(buffer, &body)) {
            // For UDP each read returns one datagram of up to 512 bytes; over TCP or the
            // pseudo-terminal a reply may take several reads, appended until replyComplete accepts
            // it.
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            // End of stream (0) or an error (-1) from read ends the run.
            if (n <= 0) {
                ok = false;
                break;
            }
            buffer.append(chunk, int(n));
        }
        if (!ok || !goodReply(body)) {
            state.SkipWithError("a reply was wrong");
            break;
        }
    }
    ::close(fd);
}

// Each command waits for the controller thread, so the wall clock is the measure.
#define VR_ROUNDTRIP(link)                                                                                             \
    BENCHMARK_CAPTURE(managerLoop, link, Link::link)->UseRealTime()->Unit(benchmark::kMicrosecond);                    \
    BENCHMARK_CAPTURE(qtLoop, link, Link::link)->UseRealTime()->Unit(benchmark::kMicrosecond);                         \
    BENCHMARK_CAPTURE(blockingLoop, link, Link::link)->UseRealTime()->Unit(benchmark::kMicrosecond)

// Each line registers managerLoop, qtLoop and blockingLoop under names such as managerLoop/Tcp,
// which the rows in main refer to.
VR_ROUNDTRIP(Tcp);
VR_ROUNDTRIP(Udp);
VR_ROUNDTRIP(Pty);

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // the manager logs a line on every connect; keep the figures readable
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // The controller is built after the argument checks and lives until main returns, past every
    // benchmark.
    Controller line;
    if (!line.ok()) {
        std::fprintf(stderr, "the test controller could not open its links\n");
        return 1;
    }
    controller = &line;
    std::vector<RatioReporter::Row> rows;
    for (const std::string link : {"Tcp", "Udp", "Pty"})
        rows.push_back({link, {"managerLoop/" + link, "qtLoop/" + link, "blockingLoop/" + link}});
    RatioReporter reporter("per command (us)", {"manager", "Qt", "blocking"}, rows);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Cleared before the Controller goes out of scope at the end of main.
    controller = nullptr;
    benchmark::Shutdown();
    return 0;
}
