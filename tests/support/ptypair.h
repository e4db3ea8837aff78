#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// Pseudo-terminal whose slave end stands in for a serial port that the code under test opens by name.
class PtyPair : public QObject
{
    Q_OBJECT

public:
    explicit PtyPair(QObject *parent = nullptr);
    ~PtyPair() override;

    // Opens the pair in raw mode. The slave stays open here unless keepSlave is false, so that the
    // terminal survives until (and between) the client's opens and a client close is no hang-up.
    bool open(bool keepSlave = true);
    bool isOpen() const { return m_masterFd >= 0; }

    QString slavePath() const { return m_slavePath; }

    int masterFd() const { return m_masterFd; }
    qint64 write(const QByteArray &data);
    QByteArray readAll();
    qint64 bytesAvailable() const { return m_readBuffer.size(); }

    // Closing the master is a hang-up for whoever has the slave open; the slave node disappears.
    void closeMaster();
    void closeSlave();
    bool isSlaveOpen() const { return m_slaveFd >= 0; }

signals:
    void readyRead();
    // Reading the master failed because no slave descriptor is open any more.
    void slaveClosed();

private:
    void readMaster();
    void writePending();

    int m_masterFd = -1;
    int m_slaveFd = -1;
    QString m_slavePath;
    QByteArray m_readBuffer;
    QByteArray m_writeBuffer;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_retryTimer = nullptr;
    bool m_slaveClosedReported = false;
};
