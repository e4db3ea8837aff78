#pragma once

#include "ciomanager.h"
#include "cvoraniorequestv7.h"
#include "cvoraniorequestv9.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// Runs one command on a manager the way the console window sends it, and keeps what the
// request reported; shared by the long-run and fault tests.
struct CommandRun
{
    int error = -1;
    char command = 0;
    char status = 0;
    QByteArray payload;
    bool finished = false;
    qint64 time = 0;

    template <typename Request> static CommandRun take(const Request *request)
    {
        CommandRun run;
        run.error = request->error();
        run.command = request->reply.command;
        run.status = request->reply.subcommand;
        run.payload = QByteArray(request->reply.data, request->reply.size);
        run.finished = request->isFinished();
        run.time = request->executionTime();
        return run;
    }
};

template <typename Request> Request *newCommandOf(char command, char subcommand, const QByteArray &payload)
{
    auto *request = new Request;
    request->pack.command = command;
    request->pack.subcommand = subcommand;
    request->payload = payload;
    return request;
}

// A protocol 7 or 9 request for command and subcommand, without parent or connection of its own.
inline CIORequest *newCommand(int protocol, char command, char subcommand, const QByteArray &payload = QByteArray())
{
    if (protocol == 7)
        return newCommandOf<CVoranIORequestV7>(command, subcommand, payload);
    return newCommandOf<CVoranIORequestV9>(command, subcommand, payload);
}

inline CommandRun resultOf(const CIORequest *request)
{
    if (auto *v7 = qobject_cast<const CVoranIORequestV7 *>(request))
        return CommandRun::take(v7);
    if (auto *v9 = qobject_cast<const CVoranIORequestV9 *>(request))
        return CommandRun::take(v9);
    return CommandRun();
}

// Clears the manager, points it at conn, runs request and waits at most limitMs for its finish.
// The result is read in the finished signal, as the window reads it.
inline CommandRun runCommand(CIOManager *manager, const QString &conn, CIORequest *request, int limitMs = 10000)
{
    CommandRun result;
    QEventLoop loop;
    QObject::connect(request, &CIORequest::finished, &loop, [&] {
        result = resultOf(request);
        loop.quit();
    });
    manager->clear();
    manager->setConnection(conn);
    manager->enqueue(request);
    manager->exec();
    if (!result.finished) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return result;
}

// Runs the event loop until condition holds, at most limitMs; unlike QTRY it returns as soon as
// the condition holds, which matters across thousands of waits.
template <typename Condition> bool waitUntil(Condition condition, int limitMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(10);
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
