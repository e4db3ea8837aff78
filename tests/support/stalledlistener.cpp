#include "stalledlistener.h"

#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Handshakes the kernel has completed on the listener's behalf and queued for accept.
int queuedConnections(int listenFd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(listenFd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return -1;
    // a listening socket reports its accept queue's length here
    return int(info.tcpi_unacked);
}

} // namespace

StalledListener::StalledListener() = default;

StalledListener::~StalledListener()
{
    for (const int fd : m_fillers)
        ::close(fd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool StalledListener::open()
{
    if (m_listenFd >= 0)
        return false;
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 0) != 0 || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);

    // A backlog of 0 still queues one connection; once the queue is full the kernel drops
    // further handshakes, and their connects keep waiting.
    const sockaddr_in to = loopback(m_port);
    QElapsedTimer clock;
    clock.start();
    while (queuedConnections(m_listenFd) < 1 || m_fillers.size() < 3) {
        if (clock.elapsed() > 5000)
            return false;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        m_fillers.push_back(fd);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        QThread::msleep(5);
    }
    return true;
}
