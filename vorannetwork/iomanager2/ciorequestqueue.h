#pragma once

#include "ciorequest.h"

#include <QList>

class CIORequestQueue;
using CIORequestList = QList<CIORequest *>;

// Runs a list of child requests one after another and finishes after the
// last one, or at the first failure when told to stop on errors.
class CIORequestQueue : public CIORequest
{
    Q_OBJECT
    Q_PROPERTY(int requestCount READ requestCount STORED false)
    Q_PROPERTY(Options queueOptions READ queueOptions WRITE setQueueOptions STORED true)
    Q_PROPERTY(int currentIndex READ currentIndex STORED false)

public:
    enum Option {
        NoOptions = 0x00,
        StopOnError = 0x01,
        ClearOnFinish = 0x02,
        ExecOnEnqueue = 0x10,
        CloseOnFinish = 0x20,
        IgnoreDevice = 0x80,
        ManagerConn = 0x40
    };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    explicit CIORequestQueue(QObject *parent = nullptr);
    ~CIORequestQueue() override;

    int requestCount() const { return requests.count(); }
    Options queueOptions() const { return m_queueOptions; }
    int currentIndex() const { return m_currentIndex; }
    // the queued requests in running order
    CIORequestList requestList() const { return requests; }

public slots:
    void enqueue(CIORequest *request);
    virtual void enqueue(const CIORequestList &list);
    virtual void clear();
    virtual void remove(CIORequest *request);
    void reset() override;
    void setQueueOptions(Options options) { m_queueOptions = options; }
    void finish(int error = 0) override;

protected slots:
    virtual bool execCurrentRequest();
    virtual void requestFinished(int error, int time);
    virtual void requestDescChanged(QString text);
    virtual void requestProgChanged(int value, int min, int max);
    virtual void updateQueueProgress();

protected:
    bool execImplementation() override;
    int readImplementation(const QByteArray &data) override;

    // the request at currentIndex, or null
    CIORequest *currentRequest() const;

    int m_currentIndex = -1;
    Options m_queueOptions = NoOptions;
    CIORequestList requests;

private:
    bool m_finishing = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CIORequestQueue::Options)
