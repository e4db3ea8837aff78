/*
 * Exercises the queue that runs requests one after another, both as the manager itself and as a
 * plain queue handed to a manager. It covers order, StopOnError, clear and reset, removal and
 * deletion of queued requests, progress and description forwarding, data routing, the meta-object
 * surface, and receivers that re-enter the queue from inside its own signals. ScriptedRequest ends
 * each run with a chosen code and counts its starts, so a test can tell whether, when and how
 * often the queue started a request. Each test that needs a manager gets a fresh queue from
 * makeQueue, and cleanup destroys it and flushes deferred deletes before the next test. The
 * helpers code and time read the first and second arguments of a recorded finished signal.
 */
#include "vrtestmain.h"

#include "ciodelayrequest.h"
#include "ciomanager.h"
#include "ciorequestqueue.h"

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>
#include <numeric>
#include <utility>

namespace {

// Ends each run with a scripted code: at once, from the event loop (as a
// reply would), or never (someone else finishes it).
class ScriptedRequest : public CIORequest
{
public:
    // AtOnce finishes inside execImplementation, Later finishes from a zero-delay timer on the
    // next event-loop pass, and Never stays running until a test or the queue calls finish on it.
    enum Mode { AtOnce, Later, Never };

    // The defaults give a request that succeeds at once; a nonempty text becomes the error string,
    // set just before finishing so receivers of finished already see it.
    explicit ScriptedRequest(int code = NoError, Mode mode = AtOnce, const QString &text = QString())
        : m_code(code), m_mode(mode), m_text(text)
    {
    }

    // Counts the calls to execImplementation; tests compare it to see whether and how often the
    // queue started this request.
    int starts = 0;
    // Every chunk handed to readImplementation, appended in call order.
    QByteArray received;
    // What readImplementation returns as the number of bytes taken; 0 unless a test sets it.
    int consume = 0;
    // called as each run starts, before the request does anything
    std::function<void(ScriptedRequest *)> onStart;

protected:
    // Counts the start and calls the hook before ending in the chosen mode; it returns true in
    // every mode, so a start failure in these tests comes from a plain CIORequest instead.
    bool execImplementation() override
    {
        // The run number is captured so that a timer left from an earlier run can tell it is stale
        // once the request has been started again.
        const int run = ++starts;
        if (onStart)
            onStart(this);
        if (m_mode == AtOnce)
            end();
        else if (m_mode == Later)
            QTimer::singleShot(0, this, [this, run] {
                // Example: run 1 is started, then reset, then run 2 starts; run 1's timer now sees
                // starts == 2 and does nothing, and a timer whose request was already finished by
                // someone else sees isRunning() false and does nothing either.
                if (run == starts && isRunning())
                    end();
            });
        return true;
    }

    // Records the data and reports consume bytes as taken, so a test can check both what arrived
    // and what the queue passes back.
    int readImplementation(const QByteArray &data) override
    {
        received += data;
        return consume;
    }

private:
    // Ends the current run with the scripted code, setting the text first when there is one.
    void end()
    {
        // An empty text leaves whatever error string the request already has.
        if (!m_text.isEmpty())
            setErrorString(m_text);
        finish(m_code);
    }

    int m_code;
    Mode m_mode;
    QString m_text;
};

// The result code of the i-th recorded finished signal, its first argument.
int code(const QSignalSpy &spy, int i = 0)
{
    return spy.at(i).at(0).toInt();
}

// The execution time of the i-th recorded finished signal, its second argument; tests expect 0 for
// requests that never started.
int time(const QSignalSpy &spy, int i = 0)
{
    return spy.at(i).at(1).toInt();
}

} // namespace

// Lets the Mode enum travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(ScriptedRequest::Mode)

// Running requests one after another: order, errors, clearing, removal, progress.
class TestCIORequestQueue : public QObject
{
    Q_OBJECT

    std::unique_ptr<CIOManager> manager;
    // Holds the plain queue between makeQueue and cleanup; it is reset before the manager it was
    // given.
    std::unique_ptr<CIORequestQueue> plainQueue;

    // The queue under test: the manager itself, or a plain queue that a manager runs.
    // The manager runs without a device either way.
    CIORequestQueue *makeQueue(bool plain, CIORequestQueue::Options options = CIORequestQueue::NoOptions)
    {
        // Each call replaces the previous manager, destroying it and anything it still owns.
        manager.reset(new CIOManager);
        // Set here first so the manager runs without a device even when the queue under test is
        // the plain queue.
        manager->setQueueOptions(CIORequestQueue::IgnoreDevice);
        if (!plain) {
            // The test's options are combined with IgnoreDevice so the manager keeps running
            // without a device.
            manager->setQueueOptions(options | CIORequestQueue::IgnoreDevice);
            return manager.get();
        }
        // The plain queue gets only the test's options and uses the manager to run its requests.
        plainQueue.reset(new CIORequestQueue);
        plainQueue->setQueueOptions(options);
        plainQueue->setManager(manager.get());
        return plainQueue.get();
    }

private slots:
    // The plain queue goes before the manager it refers to, then pending deleteLater calls run so
    // requests cleared by one test are gone before the next one starts.
    void cleanup()
    {
        plainQueue.reset();
        manager.reset();
        // Cleared requests wait for this: clearIdleQueue and clearOnFinish show they are still
        // alive until deferred deletions are processed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A default queue is empty, has no manager, points at no request (index -1), has no timeout or
    // progress, and is neither running nor finished.
    void initialState()
    {
        CIORequestQueue q;
        QCOMPARE(q.progressMin(), 0);
        QCOMPARE(q.progressMax(), 0);
        QCOMPARE(q.progressValue(), 0);
        QCOMPARE(q.timeout(), 0);
        QCOMPARE(q.currentIndex(), -1);
        QCOMPARE(q.requestCount(), 0);
        QCOMPARE(q.queueOptions(), CIORequestQueue::Options(CIORequestQueue::NoOptions));
        QVERIFY(!q.isFinished());
        QVERIFY(!q.manager());
    }

    // With nothing queued, exec succeeds and sends NoError before it returns, without the event
    // loop, leaving the queue finished and idle.
    void emptyQueueFinishesAtOnce()
    {
        CIORequestQueue q;
        QSignalSpy spy(&q, &CIORequest::finished);
        QVERIFY(q.exec());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(code(spy), int(CIORequest::NoError));
        QVERIFY(q.isFinished());
        QVERIFY(!q.isRunning());
    }

    // Without a manager, exec returns false, the queue and its request both finish with
    // StartError, and the request never runs: starts stays 0 and its reported time is 0.
    void withoutManagerStartError()
    {
        CIORequestQueue q;
        auto *r = new ScriptedRequest;
        q.enqueue(r);
        QSignalSpy queueSpy(&q, &CIORequest::finished);
        QSignalSpy requestSpy(r, &CIORequest::finished);
        QVERIFY(!q.exec());
        QCOMPARE(queueSpy.count(), 1);
        QCOMPARE(code(queueSpy), int(CIORequest::StartError));
        QCOMPARE(requestSpy.count(), 1);
        QCOMPARE(code(requestSpy), int(CIORequest::StartError));
        QCOMPARE(time(requestSpy), 0);
        QCOMPARE(r->starts, 0);
    }

    // Every combination of queue kind, finishing mode and StopOnError: 2 × 2 × 2 = 8 rows.
    void secondFails_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<ScriptedRequest::Mode>("mode");
        QTest::addColumn<bool>("stopOnError");
        for (bool plain : {false, true}) {
            for (auto mode : {ScriptedRequest::AtOnce, ScriptedRequest::Later}) {
                for (bool stop : {true, false}) {
                    const QString row =
                        QStringLiteral("%1, %2, %3")
                            .arg(plain ? "queue" : "manager", mode == ScriptedRequest::AtOnce ? "at once" : "later",
                                 stop ? "StopOnError" : "go on");
                    QTest::newRow(qPrintable(row)) << plain << mode << stop;
                }
            }
        }
    }

    // r2 fails with TimeoutError and the text "no reply" between two requests that succeed; the
    // rows check what happens to r3 and to the queue's own result.
    void secondFails()
    {
        QFETCH(bool, plain);
        QFETCH(ScriptedRequest::Mode, mode);
        QFETCH(bool, stopOnError);
        CIORequestQueue *q = makeQueue(plain, stopOnError ? CIORequestQueue::StopOnError : CIORequestQueue::NoOptions);
        auto *r1 = new ScriptedRequest(CIORequest::NoError, mode);
        auto *r2 = new ScriptedRequest(CIORequest::TimeoutError, mode, QStringLiteral("no reply"));
        auto *r3 = new ScriptedRequest(CIORequest::NoError, mode);
        q->enqueue(CIORequestList{r1, r2, r3});
        QCOMPARE(q->requestCount(), 3);
        // Enqueued requests become children of the queue.
        QCOMPARE(r2->parent(), q);
        QSignalSpy s1(r1, &CIORequest::finished);
        QSignalSpy s2(r2, &CIORequest::finished);
        QSignalSpy s3(r3, &CIORequest::finished);
        QSignalSpy sq(q, &CIORequest::finished);

        QVERIFY(q->exec());
        // QTRY_COMPARE spins the event loop, which the Later rows need for their timers to finish
        // the requests.
        QTRY_COMPARE(sq.count(), 1);
        QCOMPARE(s1.count(), 1);
        QCOMPARE(code(s1), int(CIORequest::NoError));
        QCOMPARE(s2.count(), 1);
        QCOMPARE(code(s2), int(CIORequest::TimeoutError));
        QCOMPARE(s3.count(), 1);
        QCOMPARE(r1->starts, 1);
        QCOMPARE(r2->starts, 1);
        // With StopOnError r3 never starts but still receives one finished carrying r2's code with
        // time 0; the queue takes over r2's code and text and its index stays on the failing
        // request, 1.
        if (stopOnError) {
            QCOMPARE(r3->starts, 0);
            QCOMPARE(code(s3), int(CIORequest::TimeoutError));
            QCOMPARE(time(s3), 0);
            QCOMPARE(code(sq), int(CIORequest::TimeoutError));
            QCOMPARE(q->error(), int(CIORequest::TimeoutError));
            QCOMPARE(q->errorString(), QStringLiteral("no reply"));
            QCOMPARE(q->currentIndex(), 1);
        } else {
            // Without StopOnError r3 runs, the queue ends with NoError and an empty text, and the
            // index ends one past the last request, 3 == requestCount.
            QCOMPARE(r3->starts, 1);
            QCOMPARE(code(s3), int(CIORequest::NoError));
            QCOMPARE(code(sq), int(CIORequest::NoError));
            QVERIFY(q->errorString().isEmpty());
            QCOMPARE(q->currentIndex(), 3);
        }
        QVERIFY(!q->isRunning());
        // Both cases end with progressValue equal to progressMax, so requests skipped by
        // StopOnError count as done.
        QCOMPARE(q->progressMax(), 3);
        QCOMPARE(q->progressValue(), 3);
        // nothing starts afterwards
        QTest::qWait(10);
        QCOMPARE(sq.count(), 1);
        QCOMPARE(r1->starts + r2->starts, 2);
    }

    // After a run that StopOnError ended at r2, a second exec starts again at r1 rather than at
    // the failing request: both end with two starts and the second run ends with the same
    // ReplyError.
    void rerunStartsFromFirst()
    {
        CIORequestQueue *q = makeQueue(true, CIORequestQueue::StopOnError);
        auto *r1 = new ScriptedRequest;
        auto *r2 = new ScriptedRequest(CIORequest::ReplyError, ScriptedRequest::Later, QStringLiteral("status E"));
        q->enqueue(CIORequestList{r1, r2});
        QSignalSpy sq(q, &CIORequest::finished);
        QVERIFY(q->exec());
        QTRY_COMPARE(sq.count(), 1);
        QVERIFY(q->exec());
        QTRY_COMPARE(sq.count(), 2);
        QCOMPARE(code(sq, 1), int(CIORequest::ReplyError));
        QCOMPARE(r1->starts, 2);
        QCOMPARE(r2->starts, 2);
    }

    void sameRequestTwice_data()
    {
        QTest::addColumn<ScriptedRequest::Mode>("mode");
        QTest::newRow("at once") << ScriptedRequest::AtOnce;
        QTest::newRow("later") << ScriptedRequest::Later;
    }

    // One pointer enqueued twice takes two places in the list and in progress, and the queue runs
    // it twice.
    void sameRequestTwice()
    {
        QFETCH(ScriptedRequest::Mode, mode);
        CIORequestQueue *q = makeQueue(true);
        auto *r = new ScriptedRequest(CIORequest::NoError, mode);
        q->enqueue(r);
        q->enqueue(r);
        QCOMPARE(q->requestCount(), 2);
        QCOMPARE(q->progressMax(), 2);
        QSignalSpy rs(r, &CIORequest::finished);
        QSignalSpy sq(q, &CIORequest::finished);
        // Both start at values the check rejects, so the checks also fail if this receiver never
        // runs.
        int startsAtQueueEnd = -1;
        bool runningAtQueueEnd = true;
        // Captures the request's state at the moment the queue reports the end of its run.
        connect(q, &CIORequest::finished, this, [&] {
            startsAtQueueEnd = r->starts;
            runningAtQueueEnd = r->isRunning();
        });
        QVERIFY(q->exec());
        QTRY_COMPARE(sq.count(), 1);
        QCOMPARE(code(sq), int(CIORequest::NoError));
        // connected once: each of its finishes advances the queue by one place only
        QCOMPARE(startsAtQueueEnd, 2);
        QVERIFY(!runningAtQueueEnd);
        QCOMPARE(rs.count(), 2);
        QCOMPARE(q->progressValue(), 2);
    }

    // kind 0 enqueues a null pointer, 1 an empty list, 2 a list holding only null pointers.
    void enqueueNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("null pointer") << 0;
        QTest::newRow("empty list") << 1;
        QTest::newRow("list of null pointers") << 2;
    }

    // None of these changes the list or sends progressChanged; progressMax stays 1, the share of
    // the one request with its default range.
    void enqueueNothing()
    {
        QFETCH(int, kind);
        CIORequestQueue q;
        auto *r = new ScriptedRequest;
        q.enqueue(r);
        QSignalSpy progress(&q, &CIORequest::progressChanged);
        if (kind == 0)
            q.enqueue(static_cast<CIORequest *>(nullptr));
        else if (kind == 1)
            q.enqueue(CIORequestList());
        else
            q.enqueue(CIORequestList{nullptr, nullptr});
        QCOMPARE(q.requestCount(), 1);
        QCOMPARE(q.requestList(), CIORequestList{r});
        QCOMPARE(progress.count(), 0);
        QCOMPARE(q.progressMax(), 1);
    }

    // A request appended during a run joins that run: progressMax grows to 2 at once and finishing
    // r0 by hand starts r1, which ends the run before finish returns.
    void enqueueWhileRunning()
    {
        CIORequestQueue *q = makeQueue(true);
        auto *r0 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        q->enqueue(r0);
        QSignalSpy sq(q, &CIORequest::finished);
        QVERIFY(q->exec());
        auto *r1 = new ScriptedRequest;
        q->enqueue(r1);
        QCOMPARE(q->progressMax(), 2);
        // r0 was made with Never, so only this call advances the queue; r1 then starts
        // synchronously and, being AtOnce, finishes the queue too.
        r0->finish();
        QCOMPARE(r1->starts, 1);
        QCOMPARE(sq.count(), 1);

        // a finished queue does not start again by itself
        auto *r2 = new ScriptedRequest;
        q->enqueue(r2);
        QCOMPARE(r2->starts, 0);
        QCOMPARE(sq.count(), 1);
        QVERIFY(!q->isRunning());
    }

    // which indexes the requests, with 4 the stray object never enqueued and -1 a null pointer;
    // index and count are the expected currentIndex and requestCount afterwards, and progress
    // tells whether progressChanged is sent once.
    void remove_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("progress");
        // Removing the running request r[2] leaves the index at 1; removing r[0] shifts it from 2
        // to 1 so it still points at r[2]; removing r[3] leaves it at 2; an absent or null request
        // changes nothing and sends no progress.
        QTest::newRow("current") << 2 << 1 << 3 << true;
        QTest::newRow("before current") << 0 << 1 << 3 << true;
        QTest::newRow("after current") << 3 << 2 << 3 << true;
        QTest::newRow("absent") << 4 << 2 << 4 << false;
        QTest::newRow("null") << -1 << 2 << 4 << false;
    }

    // r[0] and r[1] finish at once, so exec returns with r[2] running at index 2 and r[3] waiting.
    void remove()
    {
        QFETCH(int, which);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(bool, progress);
        CIORequestQueue *q = makeQueue(true);
        QList<ScriptedRequest *> r;
        for (auto mode :
             {ScriptedRequest::AtOnce, ScriptedRequest::AtOnce, ScriptedRequest::Never, ScriptedRequest::Never})
            r << new ScriptedRequest(CIORequest::NoError, mode);
        q->enqueue(CIORequestList{r[0], r[1], r[2], r[3]});
        // A stack object that is never enqueued, appended to r so that which == 4 selects it.
        ScriptedRequest stray;
        r << &stray;
        QVERIFY(q->exec());
        QCOMPARE(q->currentIndex(), 2);
        QSignalSpy progressSpy(q, &CIORequest::progressChanged);

        // which -1 passes a null pointer.
        q->remove(which < 0 ? nullptr : r[which]);
        QCOMPARE(q->currentIndex(), index);
        QCOMPARE(q->requestCount(), count);
        QCOMPARE(q->progressMax(), count);
        QCOMPARE(progressSpy.count(), progress ? 1 : 0);
        if (which >= 0 && which < 4) {
            QVERIFY(!q->requestList().contains(r[which]));
            // A removed request stays a child of the queue; remove does not delete it.
            QCOMPARE(r[which]->parent(), q);
        }

        // Once the running request is removed, its finish no longer reaches the queue, which keeps
        // running until the clear at the end.
        if (which == 2) {
            // its finish no longer advances the queue
            r[2]->finish();
            QCOMPARE(q->currentIndex(), 1);
            QCOMPARE(r[3]->starts, 0);
            QVERIFY(q->isRunning());
        } else {
            QSignalSpy sq(q, &CIORequest::finished);
            // In the other rows r[2] is still queued and current, so its finish moves on to r[3],
            // or ends the run when r[3] was the one removed.
            r[2]->finish();
            if (which != 3) {
                QCOMPARE(r[3]->starts, 1);
                r[3]->finish();
            }
            QCOMPARE(sq.count(), 1);
            QCOMPARE(q->progressValue(), count);
        }
        // Ends the run that the which == 2 row leaves open and empties the list in every row.
        q->clear();
    }

    // remove drops every entry of a pointer: [r, other, r] becomes [other], and progressMax falls
    // from 3 to 1.
    void removeEveryOccurrence()
    {
        CIORequestQueue q;
        auto *r = new ScriptedRequest;
        auto *other = new ScriptedRequest;
        q.enqueue(CIORequestList{r, other, r});
        QCOMPARE(q.requestCount(), 3);
        q.remove(r);
        QCOMPARE(q.requestList(), CIORequestList{other});
        QCOMPARE(q.currentIndex(), -1);
        QCOMPARE(q.progressMax(), 1);
        // remove left r a child of the idle queue, so the test deletes it itself.
        delete r;
    }

    // clear or reset, manager or plain queue, with or without StopOnError: 8 rows.
    void clearOrResetWhileRunning_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("stopOnError");
        QTest::addColumn<bool>("clear");
        for (bool clear : {true, false})
            for (bool plain : {false, true})
                for (bool stop : {true, false})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                                 .arg(clear ? "clear" : "reset", plain ? "queue" : "manager",
                                                      stop ? "StopOnError" : "go on")))
                        << plain << stop << clear;
    }

    // r[0] succeeds at once, r[1] runs until something ends it, and r[2] waits behind it; clear or
    // reset is called while r[1] runs.
    void clearOrResetWhileRunning()
    {
        QFETCH(bool, plain);
        QFETCH(bool, stopOnError);
        QFETCH(bool, clear);
        CIORequestQueue *q = makeQueue(plain, stopOnError ? CIORequestQueue::StopOnError : CIORequestQueue::NoOptions);
        QList<ScriptedRequest *> r{
            new ScriptedRequest, new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never), new ScriptedRequest};
        q->enqueue(CIORequestList{r[0], r[1], r[2]});
        // QSignalSpy cannot be copied, so the spies are kept in lists through shared pointers.
        QList<std::shared_ptr<QSignalSpy>> finished;
        QList<std::shared_ptr<QSignalSpy>> destroyed;
        for (ScriptedRequest *request : r) {
            finished << std::make_shared<QSignalSpy>(request, &CIORequest::finished);
            destroyed << std::make_shared<QSignalSpy>(request, &QObject::destroyed);
        }
        QSignalSpy sq(q, &CIORequest::finished);
        QVERIFY(q->exec());
        QCOMPARE(q->currentIndex(), 1);
        // Spins the event loop until r[1] has run at least 10 ms, so the reported times below can
        // be told apart from 0.
        QTRY_VERIFY(r[1]->executionTime() >= 10);

        if (clear)
            q->clear();
        else
            q->reset();

        // r[0] keeps its single NoError; the running r[1] ends with ResetError and its real time,
        // the waiting r[2] with ResetError and time 0.
        QCOMPARE(finished[0]->count(), 1);
        QCOMPARE(code(*finished[0]), int(CIORequest::NoError));
        QCOMPARE(finished[1]->count(), 1);
        QCOMPARE(code(*finished[1]), int(CIORequest::ResetError));
        QVERIFY(time(*finished[1]) >= 10);
        QCOMPARE(finished[2]->count(), 1);
        QCOMPARE(code(*finished[2]), int(CIORequest::ResetError));
        QCOMPARE(time(*finished[2]), 0);
        // no further request starts, with or without StopOnError
        QCOMPARE(r[2]->starts, 0);
        QCOMPARE(sq.count(), 1);
        QCOMPARE(code(sq), int(CIORequest::ResetError));
        QVERIFY(time(sq) >= 10);

        // After either call the queue is back in its initial state: idle, not finished, index -1,
        // no error or text, time 0 and progress value 0.
        QVERIFY(!q->isRunning());
        QVERIFY(!q->isFinished());
        QCOMPARE(q->currentIndex(), -1);
        QCOMPARE(q->error(), int(CIORequest::NoError));
        QVERIFY(q->errorString().isEmpty());
        QCOMPARE(q->executionTime(), qint64(0));
        QCOMPARE(q->progressMin(), 0);
        QCOMPARE(q->progressValue(), 0);
        // clear also empties the list and drops progressMax to 0; its requests are deleted only
        // when deferred deletions run, so no destroyed arrives before the flush and one each after
        // it.
        if (clear) {
            QCOMPARE(q->requestCount(), 0);
            QCOMPARE(q->progressMax(), 0);
            for (const auto &spy : destroyed)
                QCOMPARE(spy->count(), 0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (const auto &spy : destroyed)
                QCOMPARE(spy->count(), 1);
        } else {
            // reset keeps all three requests, each set back to unfinished with progress value 0.
            QCOMPARE(q->requestCount(), 3);
            QCOMPARE(q->progressMax(), 3);
            for (ScriptedRequest *request : r) {
                QVERIFY(!request->isFinished());
                QCOMPARE(request->progressValue(), 0);
            }
            // Nothing left scheduled may start r[2] after the reset.
            QTest::qWait(10);
            QCOMPARE(r[2]->starts, 0);
            // the list stays and runs again from its first request
            QVERIFY(q->exec());
            // r[0] finishes at once and r[1] runs again, so the second run again stops at index 1.
            QCOMPARE(r[0]->starts, 2);
            QCOMPARE(r[1]->starts, 2);
            QCOMPARE(q->currentIndex(), 1);
        }
    }

    void finishWhileRunning_data()
    {
        QTest::addColumn<bool>("stopOnError");
        QTest::newRow("StopOnError") << true;
        QTest::newRow("go on") << false;
    }

    // the queue's own finish never starts the next request; with StopOnError it takes over the text
    void finishWhileRunning()
    {
        // r0 runs until finished and r1 waits; finishing the queue itself must end both without
        // starting r1.
        QFETCH(bool, stopOnError);
        CIORequestQueue *q = makeQueue(true, stopOnError ? CIORequestQueue::StopOnError : CIORequestQueue::NoOptions);
        auto *r0 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        auto *r1 = new ScriptedRequest;
        q->enqueue(CIORequestList{r0, r1});
        QSignalSpy s1(r1, &CIORequest::finished);
        QSignalSpy sq(q, &CIORequest::finished);
        QVERIFY(q->exec());
        // The text is set on r0 before the queue is finished, so with StopOnError the queue can
        // take it over from r0.
        r0->setErrorString(QStringLiteral("checksum mismatch"));
        q->finish(CIORequest::ReplyError);
        // The queue's code is passed down to the running request, and r1 gets a finished with the
        // same code.
        QCOMPARE(r0->error(), int(CIORequest::ReplyError));
        QCOMPARE(r1->starts, 0);
        QCOMPARE(s1.count(), 1);
        QCOMPARE(code(s1), int(CIORequest::ReplyError));
        QCOMPARE(sq.count(), 1);
        QCOMPARE(code(sq), int(CIORequest::ReplyError));
        QCOMPARE(q->errorString(), stopOnError ? QStringLiteral("checksum mismatch") : QString());
        // Both places count as done after the queue's own finish.
        QCOMPARE(q->progressValue(), 2);
    }

    // On a plain queue, ExecOnEnqueue does not start anything: after enqueue the request has no
    // starts and the queue is neither running nor finished.
    void plainQueueIgnoresExecOnEnqueue()
    {
        CIORequestQueue *q = makeQueue(true, CIORequestQueue::ExecOnEnqueue);
        auto *r = new ScriptedRequest;
        q->enqueue(r);
        QCOMPARE(r->starts, 0);
        QVERIFY(!q->isRunning());
        QVERIFY(!q->isFinished());
    }

    // Clearing an idle queue sends no finished from the queue or its request; the request is
    // deleted only once deferred deletions run, which the QPointer shows.
    void clearIdleQueue()
    {
        CIORequestQueue q;
        QPointer<CIORequest> r = new ScriptedRequest;
        q.enqueue(r.data());
        QSignalSpy sq(&q, &CIORequest::finished);
        QSignalSpy rs(r.data(), &CIORequest::finished);
        q.clear();
        QCOMPARE(sq.count(), 0);
        QCOMPARE(rs.count(), 0);
        QCOMPARE(q.requestCount(), 0);
        QVERIFY(r);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!r);
    }

    // withManager false removes the manager so the run ends with StartError; failure is r2's code
    // and expected the code the queue must end with.
    void clearOnFinish_data()
    {
        QTest::addColumn<bool>("withManager");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("expected");
        QTest::newRow("success") << true << int(CIORequest::NoError) << int(CIORequest::NoError);
        QTest::newRow("failure") << true << int(CIORequest::ReplyError) << int(CIORequest::ReplyError);
        QTest::newRow("no manager") << false << int(CIORequest::NoError) << int(CIORequest::StartError);
    }

    // With StopOnError and ClearOnFinish, receivers of the queue's finished still see the full
    // list and the error text, and the list is emptied after they return.
    void clearOnFinish()
    {
        QFETCH(bool, withManager);
        QFETCH(int, failure);
        QFETCH(int, expected);
        const CIORequestQueue::Options options = CIORequestQueue::StopOnError | CIORequestQueue::ClearOnFinish;
        CIORequestQueue *q = makeQueue(true, options);
        if (!withManager)
            q->setManager(nullptr);
        QPointer<CIORequest> r1 = new ScriptedRequest;
        // finishing inside exec() keeps the event loop, and so deferred deletion, out of the run
        QPointer<CIORequest> r2 = new ScriptedRequest(failure, ScriptedRequest::AtOnce, QStringLiteral("status E"));
        q->enqueue(CIORequestList{r1.data(), r2.data()});
        QSignalSpy sq(q, &CIORequest::finished);
        QString seenText;
        int seenCount = -1;
        connect(q, &CIORequest::finished, this, [&] {
            seenText = q->errorString();
            seenCount = q->requestCount();
        });
        // The return value is not checked because the no-manager row fails to start.
        q->exec();
        QCOMPARE(sq.count(), 1);
        QCOMPARE(code(sq), expected);
        // Two requests were still queued while finished was being delivered.
        QCOMPARE(seenCount, 2);
        // Only a failing r2 supplies "status E"; the no-manager row ends with StartError yet has
        // an empty text, because r2 never ran.
        QCOMPARE(seenText, failure != CIORequest::NoError ? QStringLiteral("status E") : QString());
        QCOMPARE(q->requestCount(), 0);
        QCOMPARE(q->currentIndex(), -1);
        QCOMPARE(q->progressMax(), 0);
        // After the clear the queue is back in its initial state: empty, index -1, progressMax 0
        // and not finished.
        QVERIFY(!q->isFinished());
        // Both requests survive until deferred deletions are processed.
        QVERIFY(r1 && r2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!r1 && !r2);
    }

    // Finishing a queue that is already finished sends no second finished; with ClearOnFinish set
    // in between, the list is nevertheless empty afterwards.
    void clearOnFinishOfFinishedQueue()
    {
        CIORequestQueue q;
        QSignalSpy sq(&q, &CIORequest::finished);
        // An idle, empty queue can be finished directly, which sends finished once.
        q.finish();
        QCOMPARE(sq.count(), 1);
        q.enqueue(new ScriptedRequest);
        q.setQueueOptions(CIORequestQueue::ClearOnFinish);
        q.finish();
        QCOMPARE(sq.count(), 1);
        QCOMPARE(q.requestCount(), 0);
    }

    // which is the request to delete and index the currentIndex expected afterwards: -1 before any
    // run, 2 falling to 1 when r[0] or the running r[2] goes, and 2 kept when r[3] goes.
    void deletedWhileQueued_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("index");
        QTest::newRow("before the run") << false << 1 << -1;
        QTest::newRow("before current") << true << 0 << 1;
        QTest::newRow("current") << true << 2 << 1;
        QTest::newRow("after current") << true << 3 << 2;
    }

    // Deleting a queued request removes it from the list and from progress at once, while the
    // queue is idle or running.
    void deletedWhileQueued()
    {
        QFETCH(bool, running);
        QFETCH(int, which);
        QFETCH(int, index);
        CIORequestQueue *q = makeQueue(true);
        QList<ScriptedRequest *> r;
        for (auto mode :
             {ScriptedRequest::AtOnce, ScriptedRequest::AtOnce, ScriptedRequest::Never, ScriptedRequest::Never})
            r << new ScriptedRequest(CIORequest::NoError, mode);
        q->enqueue(CIORequestList{r[0], r[1], r[2], r[3]});
        if (running)
            QVERIFY(q->exec());

        // takeAt also drops it from r, so r mirrors the queue's list for the checks that follow.
        delete r.takeAt(which);
        QCOMPARE(q->requestCount(), 3);
        QCOMPARE(q->progressMax(), 3);
        QCOMPARE(q->currentIndex(), index);
        QCOMPARE(q->requestList(), CIORequestList({r[0], r[1], r[2]}));

        QSignalSpy sq(q, &CIORequest::finished);
        // Without a prior run, exec finishes r[0] at once and stops at r[1], which was made with
        // Never; finishing r[1] and then r[2] completes the run.
        if (!running) {
            QVERIFY(q->exec());
            r[1]->finish();
            r[2]->finish();
            QCOMPARE(sq.count(), 1);
        } else if (which == 2) {
            // nothing advances a queue whose current request is gone
            QCOMPARE(r[2]->starts, 0);
            QVERIFY(q->isRunning());
            // Only clear ends such a run, with ResetError.
            q->clear();
            QCOMPARE(sq.count(), 1);
            QCOMPARE(code(sq), int(CIORequest::ResetError));
        } else {
            // The other rows finish each request from the new index to the end; example: deleting
            // r[3] leaves index 2, so only r[2] needs finishing.
            for (int i = index; i < 3; ++i)
                r[i]->finish();
            QCOMPARE(sq.count(), 1);
            QCOMPARE(code(sq), int(CIORequest::NoError));
            QCOMPARE(q->progressValue(), 3);
        }
    }

    // Deleting the queue deletes the requests it owns as their parent, without waiting for
    // deferred deletion.
    void deletedQueueDeletesItsRequests()
    {
        auto *q = new CIORequestQueue;
        QPointer<CIORequest> r = new ScriptedRequest;
        q->enqueue(r.data());
        delete q;
        QVERIFY(!r);
    }

    void progressSums_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("1") << 1;
        QTest::newRow("3") << 3;
        QTest::newRow("10") << 10;
    }

    // Each request with its default range adds 1 to progressMax; the run then sends one
    // progressChanged per finished request with arguments (value, min, max).
    void progressSums()
    {
        QFETCH(int, n);
        CIORequestQueue *q = makeQueue(true);
        QSignalSpy progress(q, &CIORequest::progressChanged);
        CIORequestList list;
        for (int i = 0; i < n; ++i)
            list << new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Later);
        q->enqueue(list);
        // One signal for the whole list; for n = 3 it carries (0, 0, 3).
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.at(0), QVariantList({0, 0, n}));
        progress.clear();

        QSignalSpy sq(q, &CIORequest::finished);
        QVERIFY(q->exec());
        QTRY_COMPARE(sq.count(), 1);
        QList<QVariantList> expected;
        // For n = 3 the run must send (1, 0, 3), (2, 0, 3), (3, 0, 3) and nothing else.
        for (int i = 1; i <= n; ++i)
            expected << QVariantList({i, 0, n});
        QCOMPARE(QList<QVariantList>(progress), expected);
    }

    // r0 has range 0..10 and r1 the default range, so progressMax is 10 + 1 = 11.
    void progressFollowsCurrentAndSumsAll()
    {
        CIORequestQueue *q = makeQueue(true);
        auto *r0 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        auto *r1 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        r0->setProgressRange(0, 10);
        q->enqueue(CIORequestList{r0, r1});
        QCOMPARE(q->progressMax(), 11);
        QVERIFY(q->exec());
        QSignalSpy progress(q, &CIORequest::progressChanged);
        r0->setProgressValue(4);
        QCOMPARE(q->progressValue(), 4);
        // only the current request is followed ...
        r1->setProgressValue(1);
        QCOMPARE(q->progressValue(), 4);
        QCOMPARE(progress.count(), 1);
        // ... but every request is summed
        r0->finish();
        QCOMPARE(r1->starts, 1);
        // After r0 finishes the sum is 10 + 1 = 11, r1 still holding the 1 set above; once r1 has
        // started the value is 10, which leaves 0 as r1's share.
        QCOMPARE(QList<QVariantList>(progress), QList<QVariantList>({{4, 0, 11}, {11, 0, 11}, {10, 0, 11}}));
    }

    // a request standing twice counts twice, also after its range changed, until it is removed
    void progressOfRepeatedAndRemovedRequests()
    {
        CIORequestQueue *q = makeQueue(true);
        auto *twice = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        auto *once = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        q->enqueue(CIORequestList{twice, once, twice});
        QCOMPARE(q->progressMax(), 3);
        twice->setProgressRange(0, 10);
        twice->setProgressValue(4);
        QCOMPARE(q->progressMax(), 3); // not current: nothing followed yet
        q->enqueue(new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never));
        // The enqueue recomputes from all four places: max 10 + 1 + 10 + 1 = 22, value 4 + 0 + 4 +
        // 0 = 8.
        QCOMPARE(q->progressMax(), 22);
        QCOMPARE(q->progressValue(), 8);
        q->remove(twice);
        QCOMPARE(q->requestCount(), 2);
        // Removing twice drops both its places, leaving max 1 + 1 = 2 and value 0.
        QCOMPARE(q->progressMax(), 2);
        QCOMPARE(q->progressValue(), 0);
        q->enqueue(twice);
        // twice enqueued once more counts once: max 1 + 1 + 10 = 12, value 4.
        QCOMPARE(q->progressMax(), 12);
        QCOMPARE(q->progressValue(), 4);
    }

    // The queue's description mirrors the current request's: a change to r1 while r0 runs is
    // ignored, and once r1 becomes current its latest text "other" is shown.
    void descriptionFollowsCurrent()
    {
        CIORequestQueue *q = makeQueue(true);
        auto *r0 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        auto *r1 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        r0->setDescription(QStringLiteral("first"));
        r1->setDescription(QStringLiteral("second"));
        q->enqueue(CIORequestList{r0, r1});
        QSignalSpy desc(q, &CIORequest::descriptionChanged);
        QVERIFY(q->exec());
        QCOMPARE(q->description(), QStringLiteral("first"));
        r1->setDescription(QStringLiteral("other"));
        QCOMPARE(q->description(), QStringLiteral("first"));
        r0->setDescription(QStringLiteral("first, half done"));
        QCOMPARE(q->description(), QStringLiteral("first, half done"));
        r0->finish();
        QCOMPARE(q->description(), QStringLiteral("other"));
        // Three changes: "first" when the run starts, "first, half done", and "other" after r0
        // finishes.
        QCOMPARE(desc.count(), 3);
    }

    // readImplementation is reached by name through the meta-object; data read before any run
    // reaches no request and returns 0.
    void readGoesToCurrentRequest()
    {
        CIORequestQueue *q = makeQueue(true);
        auto *r0 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        r0->consume = 2;
        q->enqueue(r0);
        int rc = -1;
        QVERIFY(QMetaObject::invokeMethod(q, "readImplementation", Q_RETURN_ARG(int, rc),
                                          Q_ARG(QByteArray, QByteArray("abc"))));
        QCOMPARE(rc, 0);
        QVERIFY(r0->received.isEmpty());
        QVERIFY(q->exec());
        QVERIFY(QMetaObject::invokeMethod(q, "readImplementation", Q_RETURN_ARG(int, rc),
                                          Q_ARG(QByteArray, QByteArray("abc"))));
        // During the run the data goes to r0, and r0's consume value of 2 comes back as the
        // result.
        QCOMPARE(rc, 2);
        QCOMPARE(r0->received, QByteArray("abc"));
    }

    // Options is a registered flag enum; its keys are listed in declaration order, where
    // IgnoreDevice (0x80) comes before ManagerConn (0x40).
    void optionsEnum()
    {
        const QMetaObject &mo = CIORequestQueue::staticMetaObject;
        const QMetaEnum e = mo.enumerator(mo.indexOfEnumerator("Options"));
        QVERIFY(e.isValid());
        QVERIFY(e.isFlag());
        QCOMPARE(e.name(), "Options");
        QStringList keys;
        QList<int> values;
        for (int i = 0; i < e.keyCount(); ++i) {
            keys << QLatin1String(e.key(i));
            values << e.value(i);
        }
        QCOMPARE(keys, QStringList({"NoOptions", "StopOnError", "ClearOnFinish", "ExecOnEnqueue", "CloseOnFinish",
                                    "IgnoreDevice", "ManagerConn"}));
        QCOMPARE(values, QList<int>({0x00, 0x01, 0x02, 0x10, 0x20, 0x80, 0x40}));
        // 0x61 is 0x01 + 0x20 + 0x40, which valueToKeys turns into those three keys in declaration
        // order.
        QCOMPARE(e.valueToKeys(0x61), QByteArray("StopOnError|CloseOnFinish|ManagerConn"));
    }

    void properties_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("stored");
        QTest::newRow("requestCount") << QByteArray("requestCount") << false << false;
        QTest::newRow("queueOptions") << QByteArray("queueOptions") << true << true;
        QTest::newRow("currentIndex") << QByteArray("currentIndex") << false << false;
    }

    // requestCount and currentIndex are read-only, not stored properties; queueOptions is writable
    // and stored.
    void properties()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, writable);
        QFETCH(bool, stored);
        const QMetaObject &mo = CIORequestQueue::staticMetaObject;
        const QMetaProperty p = mo.property(mo.indexOfProperty(name));
        QVERIFY(p.isValid());
        QVERIFY(p.isReadable());
        QCOMPARE(p.isWritable(), writable);
        QCOMPARE(p.isStored(), stored);
    }

    // queueOptions is a flag property that accepts a plain int: writing 0x01 | 0x02 reads back as
    // 0x03.
    void optionsProperty()
    {
        CIORequestQueue q;
        const QMetaProperty p = q.metaObject()->property(q.metaObject()->indexOfProperty("queueOptions"));
        QVERIFY(p.isFlagType());
        QVERIFY(p.write(&q, int(CIORequestQueue::StopOnError | CIORequestQueue::ClearOnFinish)));
        QCOMPARE(q.queueOptions(), CIORequestQueue::StopOnError | CIORequestQueue::ClearOnFinish);
        QCOMPARE(p.read(&q).toInt(), 0x03);
    }

    // Each listed slot must exist and their meta-object indexes must rise in the listed order.
    void slotsInOrder()
    {
        const QMetaObject &mo = CIORequestQueue::staticMetaObject;
        const char *expected[] = {"enqueue(CIORequest*)",
                                  "enqueue(CIORequestList)",
                                  "clear()",
                                  "remove(CIORequest*)",
                                  "reset()",
                                  "setQueueOptions(Options)",
                                  "execCurrentRequest()",
                                  "requestFinished(int,int)",
                                  "requestDescChanged(QString)",
                                  "requestProgChanged(int,int,int)",
                                  "updateQueueProgress()"};
        // The bound starts just below the first method of the queue class, so a missing slot,
        // whose index is -1, fails the check.
        int previous = mo.methodOffset() - 1;
        for (const char *signature : expected) {
            const int index = mo.indexOfSlot(signature);
            QVERIFY2(index > previous, signature);
            previous = index;
        }
        // execCurrentRequest is protected and clear public, as seen by the meta-object.
        QCOMPARE(mo.method(mo.indexOfSlot("execCurrentRequest()")).access(), QMetaMethod::Protected);
        QCOMPARE(mo.method(mo.indexOfSlot("clear()")).access(), QMetaMethod::Public);
    }

    void invokeByName_data()
    {
        QTest::addColumn<bool>("isManager");
        QTest::newRow("queue") << false;
        QTest::newRow("manager") << true;
    }

    // Both the plain queue and the manager accept enqueue and remove by name; a direct call acts
    // at once and makes the queue the request's parent.
    void invokeByName()
    {
        QFETCH(bool, isManager);
        std::unique_ptr<CIORequestQueue> q(isManager ? new CIOManager : new CIORequestQueue);
        auto *r = new ScriptedRequest;
        QVERIFY(QMetaObject::invokeMethod(q.get(), "enqueue", Q_ARG(CIORequest *, r)));
        QCOMPARE(q->requestList(), CIORequestList{r});
        QCOMPARE(r->parent(), q.get());
        QVERIFY(QMetaObject::invokeMethod(q.get(), "remove", Q_ARG(CIORequest *, r)));
        QCOMPARE(q->requestCount(), 0);

        // a queued call needs the pointer type by name; Qt registers it on first use
        QVERIFY(QMetaObject::invokeMethod(q.get(), "enqueue", Qt::QueuedConnection, Q_ARG(CIORequest *, r)));
        // The queued enqueue does nothing until the event loop delivers it.
        QCOMPARE(q->requestCount(), 0);
        QTRY_COMPARE(q->requestCount(), 1);
        QVERIFY(QMetaType::type("CIORequest*") != QMetaType::UnknownType);
    }

    void runOfImmediateFinishes_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("kind");
        QTest::newRow("manager/at once") << false << QStringLiteral("at once");
        QTest::newRow("manager/start error") << false << QStringLiteral("start error");
        QTest::newRow("queue/delay 0") << true << QStringLiteral("delay");
    }

    // requests that finish while they start advance the queue without nesting one call per request
    void runOfImmediateFinishes()
    {
        QFETCH(bool, plain);
        QFETCH(QString, kind);
        const int n = 50000;
        CIORequestQueue *q = makeQueue(plain);
        CIORequestList list;
        list.reserve(n);
        for (int i = 0; i < n; ++i) {
            // A delay request with timeout 0 still ends before exec returns, since the spy is
            // checked with no event loop in between.
            if (kind == QLatin1String("delay")) {
                auto *delay = new CIODelayRequest;
                delay->setTimeout(0);
                list << delay;
            } else {
                // The start error rows finish each request with StartError at once; with no
                // StopOnError the run goes on and still ends with NoError.
                list << new ScriptedRequest(kind == QLatin1String("at once") ? CIORequest::NoError
                                                                             : CIORequest::StartError);
            }
        }
        q->enqueue(list);
        QVector<int> order;
        order.reserve(n + 1);
        for (int i = 0; i < n; ++i)
            connect(list.at(i), &CIORequest::finished, this, [&order, i] { order << i; });
        connect(q, &CIORequest::finished, this, [&order] { order << -1; });
        QSignalSpy sq(q, &CIORequest::finished);
        QVERIFY(q->exec());
        QCOMPARE(sq.count(), 1);
        QCOMPARE(code(sq), int(CIORequest::NoError));
        // The index ends one past the last request, n.
        QCOMPARE(q->currentIndex(), n);
        QCOMPARE(q->progressValue(), n);
        QVector<int> expected(n + 1);
        // Fills 0 .. n-1 into all but the last slot, which holds the queue's -1.
        std::iota(expected.begin(), expected.end() - 1, 0);
        expected.last() = -1;
        QVERIFY(order == expected);
    }

    void restartInsideStart_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("nextStarts");
        QTest::addColumn<bool>("receiverFirst");
        // how the first run ends: cleared, or stopped by the queue before the receiver is called
        QTest::addColumn<int>("firstEnd");
        const int reset = CIORequest::ResetError;
        QTest::newRow("at once, next runs") << QStringLiteral("at once") << true << false << reset;
        QTest::newRow("at once, next runs, receiver before the queue")
            << QStringLiteral("at once") << true << true << reset;
        QTest::newRow("delay 0, next runs") << QStringLiteral("delay") << true << false << reset;
        QTest::newRow("delay 0, next cannot start") << QStringLiteral("delay") << false << false << reset;
        QTest::newRow("start error, next runs, receiver before the queue")
            << QStringLiteral("start error") << true << true << reset;
        QTest::newRow("start error, next cannot start")
            << QStringLiteral("start error") << false << false << int(CIORequest::StartError);
    }

    // A receiver of a request that ends while it starts clears the manager and runs another request:
    // that request starts inside the receiver, and exec() tells whether it did.
    void restartInsideStart()
    {
        QFETCH(QString, first);
        QFETCH(bool, nextStarts);
        QFETCH(bool, receiverFirst);
        QFETCH(int, firstEnd);
        // The manager itself, with StopOnError.
        CIORequestQueue *q = makeQueue(false, CIORequestQueue::StopOnError);
        CIORequest *r0 = nullptr;
        if (first == QLatin1String("delay")) {
            r0 = new CIODelayRequest;
            r0->setTimeout(0);
        } else if (first == QLatin1String("at once")) {
            r0 = new ScriptedRequest;
        } else {
            // A plain CIORequest, which fails to start.
            r0 = new CIORequest;
        }
        auto *later = new ScriptedRequest;
        // a plain request fails to start
        QPointer<CIORequest> next(nextStarts ? new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never)
                                             : new CIORequest);
        QSignalSpy sq(q, &CIORequest::finished);
        QSignalSpy sn(next.data(), &CIORequest::finished);
        // These start at the opposite of what the checks expect, so they fail if restart never
        // runs.
        bool execResult = !nextStarts;
        bool runningInside = !nextStarts;
        int finishedInside = -1;
        // Clears the manager and runs next from inside r0's finished, recording what the inner
        // exec left behind.
        auto restart = [&] {
            q->clear();
            q->enqueue(next.data());
            execResult = q->exec();
            runningInside = next->isRunning();
            finishedInside = sn.count();
        };
        if (receiverFirst)
            connect(r0, &CIORequest::finished, this, restart);
        q->enqueue(CIORequestList{r0, later});
        if (!receiverFirst)
            connect(r0, &CIORequest::finished, this, restart);

        // The outer result is not checked; the inner exec's result is, through execResult.
        q->exec();
        QCOMPARE(execResult, nextStarts);
        QCOMPARE(runningInside, nextStarts);
        // A next that cannot start has already sent its StartError finished inside the inner exec.
        QCOMPARE(finishedInside, nextStarts ? 0 : 1);
        // The clear drops later, so it never starts.
        QCOMPARE(later->starts, 0);
        QVERIFY(next);
        QCOMPARE(q->requestList(), CIORequestList{next.data()});
        // the first run ends once; the new one is running, or has ended with its StartError
        QCOMPARE(sq.count(), nextStarts ? 1 : 2);
        QCOMPARE(code(sq), firstEnd);
        // The new run stays on next until it is finished by hand, then ends once with NoError.
        if (nextStarts) {
            QVERIFY(q->isRunning());
            next->finish();
            QCOMPARE(sq.count(), 2);
            QCOMPARE(code(sq, 1), int(CIORequest::NoError));
        } else {
            QCOMPARE(code(sn), int(CIORequest::StartError));
            QCOMPARE(code(sq, 1), int(CIORequest::StartError));
            QVERIFY(!q->isRunning());
        }
        // Nothing may arrive late: two queue finished signals in all, and one for next.
        QTest::qWait(10);
        QCOMPARE(sq.count(), 2);
        QCOMPARE(sn.count(), 1);
    }

    void clearInsideStop_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("manager") << false;
        QTest::newRow("queue") << true;
    }

    // StopOnError ends the later requests with the first one's StartError; a receiver of one of them
    // clears the queue, which ends the run with ResetError, and that is the run's one finished
    void clearInsideStop()
    {
        QFETCH(bool, plain);
        // Runs with the manager and with a plain queue.
        CIORequestQueue *q = makeQueue(plain, CIORequestQueue::StopOnError);
        // a plain request fails to start
        auto *r0 = new CIORequest;
        auto *r1 = new ScriptedRequest;
        auto *r2 = new ScriptedRequest;
        q->enqueue(CIORequestList{r0, r1, r2});
        QSignalSpy s1(r1, &CIORequest::finished);
        QSignalSpy s2(r2, &CIORequest::finished);
        QSignalSpy sq(q, &CIORequest::finished);
        // clear is called from r1's finished, which StopOnError sends with r0's StartError.
        connect(r1, &CIORequest::finished, q, &CIORequestQueue::clear);

        // exec returns false because the first request could not start.
        QVERIFY(!q->exec());
        QCOMPARE(s1.count(), 1);
        // r1 gets the StartError passed on; r2 was still waiting when the clear ended it with
        // ResetError.
        QCOMPARE(code(s1), int(CIORequest::StartError));
        QCOMPARE(s2.count(), 1);
        QCOMPARE(code(s2), int(CIORequest::ResetError));
        QCOMPARE(sq.count(), 1);
        QCOMPARE(code(sq), int(CIORequest::ResetError));
        // cleared: back in the initial state, and it stays there
        QVERIFY(!q->isRunning());
        QVERIFY(!q->isFinished());
        QCOMPARE(q->requestCount(), 0);
        QCOMPARE(q->error(), int(CIORequest::NoError));
        // Neither ScriptedRequest was ever started.
        QCOMPARE(r1->starts + r2->starts, 0);
        // the cleared requests are deleted here
        QTest::qWait(10);
        // No second finished follows the deferred deletions.
        QCOMPARE(sq.count(), 1);
    }

    // a receiver connected before the queue changes the progress inside its slot
    void progressChangedByEarlierReceiver()
    {
        // Connected before enqueue, this receiver runs before the queue's own and changes r0's
        // range to 0..10 while the queue is handling r0's progress.
        CIORequestQueue *q = makeQueue(true);
        auto *r0 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        auto *r1 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        connect(r0, &CIORequest::progressChanged, this, [r0] { r0->setProgressRange(0, 10); });
        q->enqueue(CIORequestList{r0, r1});
        QVERIFY(q->exec());
        r0->setProgressValue(1);
        QCOMPARE(r0->progressMax(), 10);
        int sumMin = 0;
        int sumMax = 0;
        int sumValue = 0;
        // The queue's sums must match a fresh sum over its requests after the range change: max 10
        // + 1 = 11.
        for (CIORequest *r : q->requestList()) {
            sumMin += r->progressMin();
            sumMax += r->progressMax();
            sumValue += r->progressValue();
        }
        QCOMPARE(q->progressMin(), sumMin);
        QCOMPARE(q->progressMax(), sumMax);
        QCOMPARE(q->progressValue(), sumValue);
        QCOMPARE(q->progressMax(), 11);
    }

    // a receiver of a request's finished restarts the queue while the queue ends its run
    void restartFromFinishInsideQueueFinish()
    {
        // Both requests run until finished; q->finish passes its code down to r0, as
        // finishWhileRunning shows.
        CIORequestQueue *q = makeQueue(true, CIORequestQueue::StopOnError);
        auto *r0 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        auto *r1 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        q->enqueue(CIORequestList{r0, r1});
        QSignalSpy sq(q, &CIORequest::finished);
        bool restarted = false;
        connect(r0, &CIORequest::finished, this, [&] {
            // std::exchange returns the old value and sets true, so only the first finished of r0
            // calls exec.
            if (!std::exchange(restarted, true))
                q->exec();
        });
        QVERIFY(q->exec());
        q->finish(CIORequest::ReplyError);
        QVERIFY(restarted);
        // the old run ended with ResetError when the new one started; the new one goes on
        QCOMPARE(sq.count(), 1);
        QCOMPARE(code(sq), int(CIORequest::ResetError));
        QVERIFY(q->isRunning());
        // The new run starts again at index 0 with r0 started a second time, and then completes
        // normally.
        QVERIFY(r0->isRunning());
        QCOMPARE(r0->starts, 2);
        QCOMPARE(q->currentIndex(), 0);
        r0->finish();
        QVERIFY(r1->isRunning());
        r1->finish();
        QCOMPARE(sq.count(), 2);
        QCOMPARE(code(sq, 1), int(CIORequest::NoError));
    }

    void receiverActsOnRun_data()
    {
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("later");
        // the codes of the runs: the first one, and the one the receiver starts
        QTest::addColumn<QList<int>>("codes");
        // Each receiver is paired with each action, in both finishing modes: 5 × 5 × 2 = 50 rows.
        const int reset = CIORequest::ResetError;
        // the new run stops where the first would have: r1 fails
        const QList<std::pair<QString, QList<int>>> actions{
            {QStringLiteral("exec"), {reset, int(CIORequest::TimeoutError)}},
            {QStringLiteral("clear"), {reset}},
            {QStringLiteral("reset"), {reset}},
            {QStringLiteral("clear, enqueue, exec"), {reset, int(CIORequest::NoError)}},
            {QStringLiteral("finish"), {int(CIORequest::NoError)}},
        };
        const QStringList receivers{QStringLiteral("description of r1"), QStringLiteral("progress at the stop"),
                                    QStringLiteral("r0 finished, before the queue"),
                                    QStringLiteral("r0 finished, after the queue"),
                                    QStringLiteral("r0 progress, before the queue")};
        for (const QString &receiver : receivers)
            for (const auto &action : actions)
                for (bool later : {false, true})
                    QTest::addRow("%s: %s, %s", qPrintable(receiver), qPrintable(action.first),
                                  later ? "later" : "at once")
                        << receiver << action.first << later << action.second;
    }

    // A receiver of one of the queue's signals, or of its first request's, acts on the run from inside it,
    // once. Every run ends with one finished; no request starts unless it is the current one of a running
    // run, and never beside another one that runs; every start ends in one finished of that request.
    void receiverActsOnRun()
    {
        QFETCH(QString, receiver);
        QFETCH(QString, action);
        QFETCH(bool, later);
        QFETCH(QList<int>, codes);
        CIORequestQueue *q = makeQueue(false, CIORequestQueue::StopOnError);
        const ScriptedRequest::Mode mode = later ? ScriptedRequest::Later : ScriptedRequest::AtOnce;
        // QPointer entries become null once a cleared request is deleted, so the checks skip it.
        QList<QPointer<ScriptedRequest>> all;
        QStringList faults;
        // Set to 1 when a request starts and back to 0 when it sends finished.
        QHash<const CIORequest *, int> open;
        auto make = [&](const QString &name, int code) {
            auto *r = new ScriptedRequest(code, mode);
            r->setDescription(name);
            all << r;
            // Checks at every start that the queue is running, that the request is the current
            // one, that no other watched request is running, and that it is not starting again
            // before its finished.
            r->onStart = [&, q](ScriptedRequest *started) {
                const QString name = started->description();
                if (!q->isRunning())
                    faults << name + QStringLiteral(" started while the queue is idle");
                // value gives a null pointer for an index outside the list, so a start with no
                // valid current index is reported too.
                if (q->requestList().value(q->currentIndex()) != started)
                    faults << name + QStringLiteral(" started but is not the current request");
                for (const QPointer<ScriptedRequest> &other : all)
                    if (other && other != started && other->isRunning())
                        faults << name + QStringLiteral(" started beside ") + other->description();
                if (open.value(started))
                    faults << name + QStringLiteral(" started again before its finished");
                open[started] = 1;
            };
            connect(r, &CIORequest::finished, this, [&open, r] { open[r] = 0; });
            return r;
        };
        ScriptedRequest *r0 = make(QStringLiteral("r0"), CIORequest::NoError);
        CIORequest *r1 = make(QStringLiteral("r1"), CIORequest::TimeoutError);
        CIORequest *r2 = make(QStringLiteral("r2"), CIORequest::NoError);
        bool acted = false;
        // Runs the action once, however often the chosen signal fires.
        auto act = [&] {
            if (std::exchange(acted, true))
                return;
            if (action == QLatin1String("exec")) {
                q->exec();
            } else if (action == QLatin1String("clear")) {
                q->clear();
            } else if (action == QLatin1String("reset")) {
                q->reset();
            } else if (action == QLatin1String("finish")) {
                q->finish();
            } else {
                q->clear();
                // The new request is made through make, so its starts are checked as well.
                q->enqueue(make(QStringLiteral("n"), CIORequest::NoError));
                q->exec();
            }
        };
        // Connected before enqueue, this receiver is called before the queue's own connection to
        // r0; the other r0 receiver is connected after it.
        if (receiver == QLatin1String("r0 finished, before the queue"))
            connect(r0, &CIORequest::finished, this, act);
        if (receiver == QLatin1String("r0 progress, before the queue"))
            connect(r0, &CIORequest::progressChanged, this, [&act, r0](int value) {
                // Acts only on the progressChanged that brings r0 to its maximum.
                if (value == r0->progressMax())
                    act();
            });
        q->enqueue(CIORequestList{r0, r1, r2});
        if (receiver == QLatin1String("r0 finished, after the queue"))
            connect(r0, &CIORequest::finished, this, act);
        if (receiver == QLatin1String("description of r1"))
            connect(q, &CIORequest::descriptionChanged, this, [&act](const QString &text) {
                if (text == QLatin1String("r1"))
                    act();
            });
        if (receiver == QLatin1String("progress at the stop"))
            connect(q, &CIORequest::progressChanged, this, [&act, q](int value, int, int max) {
                // max > 0 skips the signal of an emptied queue, and isRunning skips signals sent
                // after the run ended.
                if (value == max && max > 0 && q->isRunning())
                    act();
            });
        QSignalSpy sq(q, &CIORequest::finished);

        q->exec();
        // QTRY_COMPARE lets the Later rows finish their requests through the event loop.
        QTRY_COMPARE(sq.count(), codes.size());
        // nothing more happens afterwards: no start, no second finished
        QTest::qWait(20);
        QVERIFY(acted);
        QCOMPARE(sq.count(), codes.size());
        QList<int> ended;
        // qAsConst keeps the range-for from detaching the spy's list.
        for (const QList<QVariant> &args : qAsConst(sq))
            ended << args.at(0).toInt();
        QCOMPARE(ended, codes);
        QVERIFY(!q->isRunning());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // Every request that started must have sent its finished.
        for (auto it = open.cbegin(); it != open.cend(); ++it)
            QVERIFY2(!it.value(), "a request's run ended without its finished");
        for (const QPointer<ScriptedRequest> &r : all)
            QVERIFY(!r || !r->isRunning());
    }

    void restartInsideEnding_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("clear") << QStringLiteral("clear");
        QTest::newRow("reset") << QStringLiteral("reset");
        QTest::newRow("exec") << QStringLiteral("exec");
    }

    // A receiver of the ResetError that clear, reset or exec sends starts the queue again from inside it:
    // that run ends too before the call goes on, so each start still ends in one finished.
    void restartInsideEnding()
    {
        // r0 finishes at once, r1 runs until finished, and a third request waits; the receiver
        // calls exec once, on r1's ResetError.
        QFETCH(QString, action);
        CIORequestQueue *q = makeQueue(false, CIORequestQueue::StopOnError);
        auto *r0 = new ScriptedRequest;
        auto *r1 = new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Never);
        q->enqueue(CIORequestList{r0, r1, new ScriptedRequest});
        bool restarted = false;
        connect(r1, &CIORequest::finished, this, [&](int error) {
            if (error == CIORequest::ResetError && !std::exchange(restarted, true))
                q->exec();
        });
        QSignalSpy sq(q, &CIORequest::finished);
        // The run stops at r1, which stays running.
        QVERIFY(q->exec());
        QVERIFY(r1->isRunning());

        if (action == QLatin1String("clear"))
            q->clear();
        else if (action == QLatin1String("reset"))
            q->reset();
        else
            q->exec();
        QVERIFY(restarted);
        const bool runs = action == QLatin1String("exec");
        // Only exec leaves a run going; after clear or reset the queue is idle.
        QCOMPARE(q->isRunning(), runs);
        // Both the interrupted run and the one the receiver started end with ResetError.
        QCOMPARE(sq.count(), 2);
        QCOMPARE(code(sq, 0), int(CIORequest::ResetError));
        QCOMPARE(code(sq, 1), int(CIORequest::ResetError));
        // clear empties the list; reset and exec keep all three requests.
        QCOMPARE(q->requestCount(), action == QLatin1String("clear") ? 0 : 3);
        if (runs) {
            QVERIFY(r1->isRunning());
            // The run left by exec goes on from r1 and ends with NoError once r1 is finished.
            r1->finish();
            QCOMPARE(sq.count(), 3);
            QCOMPARE(code(sq, 2), int(CIORequest::NoError));
        } else if (action == QLatin1String("reset")) {
            QVERIFY(!r1->isRunning());
            // After reset no request runs and the index is back to -1.
            QCOMPARE(q->currentIndex(), -1);
        }
    }

    // as many requests as the chunks of a large image, each finishing on a later event
    void longQueue()
    {
        // 20000 requests made with Later, each finishing from its own timer.
        const int n = 20000;
        CIORequestQueue *q = makeQueue(false, CIORequestQueue::StopOnError);
        CIORequestList list;
        list.reserve(n);
        for (int i = 0; i < n; ++i)
            list << new ScriptedRequest(CIORequest::NoError, ScriptedRequest::Later);
        q->enqueue(list);
        QCOMPARE(q->progressMin(), 0);
        QCOMPARE(q->progressMax(), n);
        QSignalSpy sq(q, &CIORequest::finished);
        QVERIFY(q->exec());
        // generous: shared machines and sanitizer builds are slow
        QTRY_COMPARE_WITH_TIMEOUT(sq.count(), 1, 120000);
        QCOMPARE(code(sq), int(CIORequest::NoError));
        QCOMPARE(q->progressMin(), 0);
        QCOMPARE(q->progressMax(), n);
        QCOMPARE(q->progressValue(), n);
        QCOMPARE(q->currentIndex(), n);
        // Each request is started exactly once.
        for (CIORequest *r : list)
            QCOMPARE(static_cast<ScriptedRequest *>(r)->starts, 1);
    }
};

// The moc include that follows is needed because the Q_OBJECT test class is declared in this
// source file.
VR_TEST_MAIN_CORE(TestCIORequestQueue)
#include "tst_ciorequestqueue.moc"
