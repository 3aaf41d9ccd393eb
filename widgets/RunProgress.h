#ifndef SORBENTINE_RUNPROGRESS_H
#define SORBENTINE_RUNPROGRESS_H

// The progress of the pass under way inside a panel: a bar with the part done and the
// estimated time left, as the main window's status line writes them, and a Stop button. It
// shows while a pass reports and hides when the pass ends, keeping its room so that the
// panel's rows stay where they are. Stop only says that it was clicked; the owner stops the
// pass as its own Stop would. A note in place of the bar says how a pass ended (showNote) until
// the next pass reports.

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class RunProgress : public QWidget
{
    Q_OBJECT

public:
    explicit RunProgress(QWidget *parent = nullptr);

    QProgressBar *bar() const { return progressBar; }
    QPushButton *stopButton() const { return stop; }

public slots:
    // The pass has done `done` of `total` steps (total < 1: an amount not known in advance);
    // the first report after an end starts the clock of the estimate.
    void progressed(qint64 done, qint64 total);
    void ended();
    // The note in place of the bar and its Stop, shown through the end of the pass.
    void showNote(const QString &text);

public:
    QString note() const;

signals:
    void stopClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QProgressBar *progressBar;
    QPushButton *stop;
    QLabel *noteLabel;
    QElapsedTimer clock;
    bool running = false;
    qint64 firstDone = 0;
};

#endif
