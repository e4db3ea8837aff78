/*
 * Times the protocol 9 and protocol 7 codecs on one image chunk, the splitting of a whole 2048 x
 * 2048 pixel stream, and a full chunk command through CIOManager to a local TCP server. Test data
 * comes from pixels(), a fixed-seed generator, so every run encodes the same bytes. The codec
 * benchmarks call the encode and decode helpers here in tight loops. The round-trip ones start a
 * FixedReplyServer that answers each request-sized block of bytes with a prebuilt reply frame,
 * then run one enqueued request again and again through the manager's event-driven path.
 */
#include "ciomanager.h"
#include "cvoraniorequestv7.h"
#include "cvoraniorequestv9.h"
#include "vr7pack.h"
#include "vr9pack.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Pixel bytes in one chunk; chunkPayload puts an 8-byte header in front, so a chunk payload is 258
// bytes.
const int ChunkPixels = 250;
const int Side = 2048;

// Palette bytes as the dithering produces them, reproducible from run to run.
QByteArray pixels(int count, bool avoidFrameBytes)
{
    QByteArray data(count, Qt::Uninitialized);
    // A linear congruential generator with a fixed seed: the arithmetic wraps modulo 2^32 because
    // state is quint32, and the top 8 bits of each step become the byte.
    quint32 state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        char c = char(state >> 24);
        // a protocol 7 reply payload cannot hold ETX
        if (avoidFrameBytes && (c == 0x03 || c == 0x0D))
            c = 0x00;
        data[i] = c;
    }
    return data;
}

// One "x!" chunk: the 8-byte header (2048 x 2048, offset 0) and its pixel bytes.
QByteArray chunkPayload()
{
    return QByteArray::fromHex("0008000803000000") + pixels(ChunkPixels, false);
}

// The request's own encoding steps: body with its CRC, then the escaped frame sized exactly.
QByteArray v9Encode(quint8 address, char command, char subcommand, const QByteArray &payload)
{
    // Body layout: byte 0 for the CRC, then address, command, subcommand and the payload.
    QByteArray body;
    body.reserve(payload.size() + 5);
    body.append(char(0));
    body.append(char(address));
    body.append(command);
    body.append(subcommand);
    body.append(payload);
    // Byte 0 is still zero while vr9BodyCrc runs over the body, and then receives its result;
    // v9Decode compares byte 0 with vr9BodyCrc of the finished body.
    body[0] = char(vr9BodyCrc(body));
    // vr9FrameLength sizes the buffer for the escaped frame, and the frame is then cut to the
    // count that vr9FrameWrite reports.
    QByteArray frame(vr9FrameLength(body.constData(), body.size()), Qt::Uninitialized);
    frame.resize(vr9FrameWrite(body.constData(), body.size(), frame.data(), frame.size()));
    return frame;
}

// The request's decoding steps: unescape one frame and check its CRC; true for a good reply.
bool v9Decode(const QByteArray &data, QByteArray *body, Vr9Pack *reply)
{
    // The reader gets room of the frame's size for the unescaped bytes; body comes from the caller
    // so one buffer serves every iteration.
    body->resize(data.size());
    int length = 0;
    int status = 0;
    const int consumed = vr9FrameRead(data.constData(), data.size(), body->data(), &length, &status);
    body->resize(consumed > 0 ? length : 0);
    // Fails when no frame was read, the status is not '0', the body lacks its 4 header bytes, or
    // byte 0 does not match the recomputed CRC; with no frame read, body is left empty.
    if (consumed <= 0 || status != '0' || body->size() < 4 || quint8(body->at(0)) != vr9BodyCrc(*body))
        return false;
    reply->crc = quint8(body->at(0));
    reply->address = quint8(body->at(1));
    reply->command = body->at(2);
    reply->subcommand = body->at(3);
    // reply->data points into body, so the reply stays valid only while body is kept unchanged.
    reply->data = body->constData() + 4;
    reply->size = body->size() - 4;
    return true;
}

// pack.data borrows payload's bytes, so payload must outlive the vr7PackBytes call.
QByteArray v7Encode(quint8 address, char command, char subcommand, const QByteArray &payload)
{
    Vr7Pack pack;
    pack.address = address;
    pack.address2 = 0xFF;
    pack.command = command;
    pack.subcommand = subcommand;
    pack.data = payload.constData();
    pack.size = payload.size();
    return vr7PackBytes(&pack);
}

// A reply is good when vr7PackRead consumes bytes and reports status '0'; reply holds whatever
// vr7PackRead wrote.
bool v7Decode(const QByteArray &data, Vr7Pack *reply)
{
    int status = 0;
    return vr7PackRead(data.constData(), data.size(), reply, &status) > 0 && status == '0';
}

// A controller-style reply frame: address 1, the request's command, subcommand '0' and an optional
// payload, built by the same encoder as requests.
QByteArray v9Reply(char command, const QByteArray &payload = QByteArray())
{
    return v9Encode(1, command, '0', payload);
}

QByteArray v7Reply(char command, const QByteArray &payload = QByteArray())
{
    return v7Encode(1, command, '0', payload);
}

// Bytes processed count the payload, not the escaped frame, so the rate is per chunk byte.
void BM_V9EncodeChunk(benchmark::State &state)
{
    const QByteArray payload = chunkPayload();
    for (auto _ : state)
        benchmark::DoNotOptimize(v9Encode(1, 'x', '!', payload));
    state.SetBytesProcessed(state.iterations() * payload.size());
}

// One body buffer and one reply are reused across iterations; here the rate counts the whole
// escaped frame.
void BM_V9DecodeChunk(benchmark::State &state)
{
    const QByteArray frame = v9Reply('x', chunkPayload());
    QByteArray body;
    Vr9Pack reply;
    for (auto _ : state) {
        if (!v9Decode(frame, &body, &reply))
            state.SkipWithError("the frame did not decode");
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}

void BM_V7EncodeChunk(benchmark::State &state)
{
    const QByteArray payload = chunkPayload();
    for (auto _ : state)
        benchmark::DoNotOptimize(v7Encode(1, 'x', '!', payload));
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void BM_V7DecodeChunk(benchmark::State &state)
{
    // The same 258 bytes as chunkPayload, but generated with avoidFrameBytes so the payload holds
    // neither of the bytes pixels() replaces.
    const QByteArray frame = v7Reply('x', pixels(ChunkPixels + 8, true));
    Vr7Pack reply;
    for (auto _ : state) {
        if (!v7Decode(frame, &reply))
            state.SkipWithError("the frame did not decode");
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}

// The codec work that one image chunk costs: encode the command, decode the controller's reply.
void BM_V9ChunkCodec(benchmark::State &state)
{
    const QByteArray payload = chunkPayload();
    // An empty-payload reply; no byte rate is set, so the figure is the time for one encode plus
    // one decode.
    const QByteArray replyFrame = v9Reply('x');
    QByteArray body;
    Vr9Pack reply;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v9Encode(1, 'x', '!', payload));
        if (!v9Decode(replyFrame, &body, &reply))
            state.SkipWithError("the reply did not decode");
    }
}

void BM_V7ChunkCodec(benchmark::State &state)
{
    const QByteArray payload = chunkPayload();
    const QByteArray replyFrame = v7Reply('x');
    Vr7Pack reply;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v7Encode(1, 'x', '!', payload));
        if (!v7Decode(replyFrame, &reply))
            state.SkipWithError("the reply did not decode");
    }
}

void BM_V9SplitPayload(benchmark::State &state)
{
    // Side * Side = 4194304 bytes, one per pixel of a 2048 x 2048 picture.
    const QByteArray stream = pixels(Side * Side, false);
    size_t chunks = 0;
    for (auto _ : state) {
        const QList<QByteArray> list = vr9SplitPayload(stream);
        chunks = size_t(list.size());
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    // chunks holds the list size from the last iteration, reported as a counter beside the timing.
    state.counters["chunks"] = double(chunks);
}

// Answers every request frame of a known length with one fixed reply, the way a quick controller would.
class FixedReplyServer : public QObject
{
public:
    FixedReplyServer(int frameSize, const QByteArray &reply) : m_frameSize(frameSize), m_reply(reply)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // LowDelayOption turns off Nagle's algorithm, so each small reply leaves at once.
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // m_received counts bytes across reads and across all sockets; each whole
                    // m_frameSize of it earns one reply and the rest carries over. With
                    // m_frameSize 270, reads of 200 and then 340 bytes give no reply, then two
                    // replies with 0 left.
                    m_received += socket->bytesAvailable();
                    socket->readAll();
                    for (; m_received >= m_frameSize; m_received -= m_frameSize)
                        socket->write(m_reply);
                });
                // Each socket deletes itself once its peer disconnects.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    int m_frameSize;
    QByteArray m_reply;
    qint64 m_received = 0;
};

// One chunk command through the manager to a controller on 127.0.0.1 and back, on an open line.
template <typename Request> void roundTrip(benchmark::State &state, const QByteArray &frame, const QByteArray &reply)
{
    // The server replies once per frame.size() bytes, so frame must be exactly the bytes the
    // request sends.
    FixedReplyServer server(frame.size(), reply);
    if (!server.isListening()) {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    CIOManager manager;
    manager.setQueueOptions(CIORequestQueue::StopOnError | CIORequestQueue::CloseOnFinish |
                            CIORequestQueue::ManagerConn);
    manager.setCloseTimeout(300);
    manager.setConnection(QStringLiteral("tcp://1@127.0.0.1:%1").arg(server.port()));

    auto *request = new Request;
    request->pack.command = 'x';
    request->pack.subcommand = '!';
    request->payload = chunkPayload();
    manager.enqueue(request);

    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // After 5000 ms the watchdog quits the loop with done still false, so a silent server fails
    // the run instead of hanging it.
    watchdog.setInterval(5000);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool done = false;
    int error = CIORequest::NoError;
    QObject::connect(request, &CIORequest::finished, &loop, [&](int code) {
        done = true;
        error = code;
        loop.quit();
    });
    // the queue runs its request again on the line it keeps open
    auto runOnce = [&] {
        done = false;
        watchdog.start();
        // exec() may finish the request before returning; done is then already true and the loop
        // is not entered.
        manager.exec();
        if (!done)
            loop.exec();
        watchdog.stop();
        return done && error == CIORequest::NoError;
    };

    // This first run, outside the timed loop, opens the connection, so the timings cover only runs
    // on an open line.
    if (!runOnce()) {
        state.SkipWithError("no connection to the reply server");
        return;
    }
    for (auto _ : state) {
        if (!runOnce()) {
            state.SkipWithError("the round trip failed");
            break;
        }
    }
}

void BM_V9RoundTripTcp(benchmark::State &state)
{
    const QByteArray payload = chunkPayload();
    // The encoded request is passed so the server counts incoming bytes in frames of its length.
    roundTrip<CVoranIORequestV9>(state, v9Encode(1, 'x', '!', payload), v9Reply('x'));
}

void BM_V7RoundTripTcp(benchmark::State &state)
{
    const QByteArray payload = chunkPayload();
    roundTrip<CVoranIORequestV7>(state, v7Encode(1, 'x', '!', payload), v7Reply('x'));
}

void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only debug messages are dropped; warnings and worse still reach stderr.
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

BENCHMARK(BM_V9EncodeChunk);
BENCHMARK(BM_V9DecodeChunk);
BENCHMARK(BM_V7EncodeChunk);
BENCHMARK(BM_V7DecodeChunk);
BENCHMARK(BM_V9ChunkCodec);
BENCHMARK(BM_V7ChunkCodec);
BENCHMARK(BM_V9SplitPayload)->Unit(benchmark::kMillisecond);
// Real time, because a round trip mostly waits on the socket and the event loop, which CPU time
// would not show.
BENCHMARK(BM_V9RoundTripTcp)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_V7RoundTripTcp)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char *argv[])
{
    // Must exist before any benchmark runs, since the round trips use QEventLoop and sockets.
    QCoreApplication app(argc, argv);
    // the manager's connection lines would drown the table
    qInstallMessageHandler(quietDebug);
    benchmark::Initialize(&argc, argv);
    // Flags the benchmark library does not know end the program with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
