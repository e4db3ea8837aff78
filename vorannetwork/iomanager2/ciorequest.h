#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class CIOManager;

// One asynchronous operation on a controller link: started with exec(),
// ended once per run with finished(error, time).
class CIORequest : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString connection READ connection WRITE setConnection NOTIFY connectionChanged STORED true)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged STORED true)
    Q_PROPERTY(int error READ error WRITE setError STORED false)
    Q_PROPERTY(QString errorString READ errorString WRITE setErrorString STORED false)
    Q_PROPERTY(qlonglong executionTime READ executionTime STORED false)
    Q_PROPERTY(bool finished READ isFinished WRITE setFinished STORED false)
    Q_PROPERTY(int progressMin READ progressMin WRITE setProgressMin STORED false)
    Q_PROPERTY(int progressMax READ progressMax WRITE setProgressMax STORED false)
    Q_PROPERTY(int progressValue READ progressValue WRITE setProgressValue STORED false)
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout STORED true)

public:
    enum Error {
        NoError = 0,
        StartError = 1,
        ConnectError = 2,
        TimeoutError = 3,
        ReplyError = 4,
        ResetError = 5,
        UndefinedError = 6,
        ErrorCount = 7
    };
    Q_ENUM(Error)

    enum Define {
        DefaultConnTimeout = 10000,
        DefaultExecTimeout = 1500,
        DefaultProgressMin = 0,
        DefaultProgressMax = 1
    };
    Q_ENUM(Define)

    explicit CIORequest(QObject *parent = nullptr);
    ~CIORequest() override;

    QString connection() const { return m_connection; }
    QString description() const { return m_description; }
    int error() const { return m_error; }
    void setError(int error) { m_error = error; }
    QString errorString() const { return m_errorString; }
    void setErrorString(const QString &text) { m_errorString = text; }
    qint64 executionTime() const;
    bool isFinished() const { return m_finished; }
    void setFinished(bool finished);

    int progressMin() const { return m_progressMin; }
    int progressMax() const { return m_progressMax; }
    int progressValue() const { return m_progressValue; }
    void setProgressMin(int value) { setProgressRange(value, m_progressMax); }
    void setProgressMax(int value) { setProgressRange(m_progressMin, value); }
    void setProgressValue(int value);
    void setProgressRange(int min, int max);

    int timeout() const;
    void setTimeout(int ms);

    // true while a run is in progress
    bool isRunning() const { return elapsedTimer.isValid(); }

    CIOManager *manager() const;
    void setManager(CIOManager *manager);

    bool flush();

signals:
    void connectionChanged(QString conn);
    void descriptionChanged(QString text);
    void finished(int error = 0, int time = 0);
    void progressChanged(int value = 0, int min = 0, int max = 0);

public slots:
    void setConnection(QString conn);
    void setDescription(QString text);
    virtual bool exec();
    virtual void finish(int error = 0);
    virtual void reset();

protected slots:
    virtual bool execImplementation();
    virtual int readImplementation(const QByteArray &data);
    virtual void timeoutImplementation();

protected:
    friend class CIOManager;
    friend class CIORequestQueue;

    QString m_connection;
    QString m_description;
    QString m_errorString;
    int m_error = NoError;
    bool m_finished = false;
    int m_progressMin = DefaultProgressMin;
    int m_progressMax = DefaultProgressMax;
    int m_progressValue = 0;
    qint64 m_executionTime = 0;
    QElapsedTimer elapsedTimer;
    QPointer<QTimer> timeoutTimer;
    QPointer<CIOManager> m_manager;
    // Changes whenever the request starts, ends or is reset. A step that emits a signal takes it first and
    // compares it afterwards: a receiver may have started, ended or reset the request meanwhile.
    quint64 m_run = 0;

    // true while the run whose m_run was taken goes on: nothing has ended, reset or restarted it since
    bool isCurrentRun(quint64 run) const { return run == m_run && isRunning(); }
    // true inside the finished signal of the request's present state, false inside an emission that a
    // receiver connected before has overtaken by starting or resetting the request
    bool finishedIsCurrent() const { return m_signalRun == m_run; }
    // the run has ended: finished, or its finished about to go out
    bool hasEnded() const { return m_finished || m_endPending; }

    // The first steps of reset and clear: a run in progress ends with ResetError (and so does a run that a
    // receiver of that ending starts), then no time is kept and no time-out counts.
    void abortRun();

    // Shared by the protocol requests: write a whole frame through the
    // manager and flush it (false when it did not go out whole, and then the
    // run has ended with ConnectError), drop what waits on an open device,
    // and restart a positive time-out.
    bool sendFrame(const QByteArray &frame);
    void discardInput();
    void restartTimeout();
    // Ends the request by a reply's status character ('0' done, '1' to '3'
    // device errors); false for any other status, which is ignored.
    bool finishByStatus(char status, int address, const char *function);
    // One more send of frame after a silence; finishes with error and
    // returns false once repeatCount reaches repeatLimit.
    bool repeatFrame(const QByteArray &frame, int &repeatCount, int repeatLimit, int error, const char *function);

private:
    int clampProgress(int value) const;
    // emits the finished signal that an ended run still owes
    void sendEnd();
    void emitFinished(int error, int time);

    // finish() has ended the run and emits progressChanged before finished: a receiver of that progress
    // that resets or restarts the request sends the run's finished first, with the code it ended with
    bool m_endPending = false;
    int m_endError = NoError;
    // the m_run of the finished signal being delivered
    quint64 m_signalRun = 0;
};
