#ifndef SORBENTINE_JOBS_STOPSIGNALS_H
#define SORBENTINE_JOBS_STOPSIGNALS_H

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP as a Qt signal: the handler only writes a byte into a pipe, whose reading
// end a socket notifier watches in the event loop. Once one has come, stopping() stays true.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // Whether a stop signal has come, also one the event loop has not yet delivered.
    bool stopping();

signals:
    void stopRequested();

private:
    void drain();

    QSocketNotifier *notifier = nullptr;
    bool stopped = false;
};

#endif
