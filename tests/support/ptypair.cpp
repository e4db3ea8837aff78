#include "ptypair.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

bool makeRaw(int fd)
{
    termios t;
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// QSerialPort's lock file for a port, in each of the folders it may choose.
bool serialLockExists(const QString &slavePath)
{
    static const char *const folders[] = {"/var/lock", "/etc/locks",        "/var/spool/locks", "/var/spool/uucp",
                                          "/tmp",      "/var/lock/lockdev", "/run/lock"};
    QString name = slavePath.startsWith(QLatin1String("/dev/")) ? slavePath.mid(5) : slavePath;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char *folder : folders)
        if (QFileInfo::exists(QLatin1String(folder) + QLatin1String("/LCK..") + name))
            return true;
    return false;
}

// A closing QSerialPort closes its terminal before it removes its lock file, so another process may
// be handed the terminal's number while that lock still stands, and then no QSerialPort opens it.
// Such numbers are held aside until a free one comes; the other process drops its lock meanwhile.
bool openFreePty(int &master, int &slave, char *name, size_t size)
{
    std::vector<std::pair<int, int>> heldAside;
    bool opened = false;
    for (int attempt = 0; attempt < 32 && !opened; ++attempt) {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            break;
        if (::ttyname_r(slave, name, size) != 0) {
            ::close(master);
            ::close(slave);
            break;
        }
        if (serialLockExists(QFile::decodeName(name)))
            heldAside.emplace_back(master, slave);
        else
            opened = true;
    }
    for (const auto &fds : heldAside) {
        ::close(fds.first);
        ::close(fds.second);
    }
    return opened;
}

} // namespace

PtyPair::PtyPair(QObject *parent) : QObject(parent) {}

PtyPair::~PtyPair()
{
    closeMaster();
}

bool PtyPair::open(bool keepSlave)
{
    if (isOpen())
        return false;
    int master = -1;
    int slave = -1;
    char name[128];
    if (!openFreePty(master, slave, name, sizeof name))
        return false;
    if (!makeRaw(master) || !makeRaw(slave)) {
        ::close(master);
        ::close(slave);
        return false;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    m_masterFd = master;
    m_slaveFd = slave;
    m_slavePath = QFile::decodeName(name);
    m_slaveClosedReported = false;
    if (!keepSlave)
        closeSlave();

    m_readNotifier = new QSocketNotifier(m_masterFd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyPair::readMaster);
    m_writeNotifier = new QSocketNotifier(m_masterFd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyPair::writePending);
    // Without any slave descriptor the master reports EIO at once and for ever; look again later
    // instead of spinning on the notifier.
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(20);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_readNotifier)
            m_readNotifier->setEnabled(true);
    });
    return true;
}

qint64 PtyPair::write(const QByteArray &data)
{
    if (!isOpen())
        return -1;
    m_writeBuffer.append(data);
    writePending();
    return data.size();
}

QByteArray PtyPair::readAll()
{
    QByteArray result;
    result.swap(m_readBuffer);
    return result;
}

void PtyPair::closeMaster()
{
    // Deferred, since this may run inside the read notifier's own signal.
    if (m_readNotifier) {
        m_readNotifier->setEnabled(false);
        m_readNotifier->deleteLater();
        m_readNotifier = nullptr;
    }
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(false);
        m_writeNotifier->deleteLater();
        m_writeNotifier = nullptr;
    }
    delete m_retryTimer;
    m_retryTimer = nullptr;
    m_writeBuffer.clear();
    closeFd(m_masterFd);
    closeFd(m_slaveFd);
}

void PtyPair::closeSlave()
{
    closeFd(m_slaveFd);
}

void PtyPair::readMaster()
{
    char chunk[4096];
    bool got = false;
    for (;;) {
        const ssize_t n = ::read(m_masterFd, chunk, sizeof chunk);
        if (n > 0) {
            m_readBuffer.append(chunk, int(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EIO) {
            m_readNotifier->setEnabled(false);
            m_retryTimer->start();
            if (!m_slaveClosedReported) {
                m_slaveClosedReported = true;
                emit slaveClosed();
            }
        }
        break;
    }
    if (got) {
        m_slaveClosedReported = false;
        emit readyRead();
    }
}

void PtyPair::writePending()
{
    while (!m_writeBuffer.isEmpty() && m_masterFd >= 0) {
        const ssize_t n = ::write(m_masterFd, m_writeBuffer.constData(), size_t(m_writeBuffer.size()));
        if (n > 0) {
            m_writeBuffer.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            m_writeBuffer.clear(); // nobody on the slave side: the bytes are lost, as on a real line
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_writeBuffer.isEmpty());
}
