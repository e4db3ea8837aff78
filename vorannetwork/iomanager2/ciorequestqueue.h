#pragma once

#include "ciorequest.h"

#include <QHash>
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

    // Moves the run past its current request, which has ended well (or without StopOnError); false when
    // the run cannot go on, and then it ends with StartError. The queue steps to the next one in its list.
    virtual bool advance();
    // Puts request in the place of the entry at index. The entry there leaves the queue, as remove()
    // would take it out, and is deleted later when it stands nowhere else; one progress update for both.
    void replaceRequest(int index, CIORequest *request);
    // stores the progress and emits progressChanged when anything of it changed
    void setQueueProgress(int min, int max, int value);

    int m_currentIndex = -1;
    Options m_queueOptions = NoOptions;
    CIORequestList requests;

    // the queued request whose signal is being handled: sender() walks every
    // connection into the queue, which made long queues quadratic
    CIORequest *signalSender() const;

private:
    // What the queue knows of one queued request: how often it stands in the
    // list and the progress it reported last, so the sums never need a walk.
    struct Entry
    {
        int count = 0;
        int min = 0;
        int max = 0;
        int value = 0;
    };

    void adopt(CIORequest *request);
    void account(CIORequest *request);
    // Takes times of the request's places out of the progress sums; returns how many it still has, and
    // forgets it when none are left.
    int release(QHash<CIORequest *, Entry>::iterator it, int times);
    bool runLoop();
    void forgetAll();

    QHash<CIORequest *, Entry> m_entries;
    qint64 m_sumMin = 0;
    qint64 m_sumMax = 0;
    qint64 m_sumValue = 0;
    CIORequest *m_sender = nullptr;
    bool m_finishing = false;
    // the run whose loop in runLoop() is on the stack, and whether that loop is to start the next request
    quint64 m_loopRun = 0;
    bool m_advance = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CIORequestQueue::Options)
