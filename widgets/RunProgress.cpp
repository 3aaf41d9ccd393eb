/*
 * Shows a running pass as a bar with a Stop button, or a note in their place. The first
 * progressed() call starts the clock, later ones feed the time estimate, and ended() makes the
 * next report count as a new start. Whether the note label is hidden serves as the state that
 * tells bar from note.
 */
#include "widgets/RunProgress.h"

#include "widgets/WorkProgress.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

RunProgress::RunProgress(QWidget *parent)
    : QWidget(parent)
    , progressBar(new QProgressBar(this))
    , stop(new QPushButton(this))
    , noteLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("runProgress"));
    progressBar->setObjectName(QStringLiteral("runProgressBar"));
    stop->setObjectName(QStringLiteral("runProgressStop"));
    progressBar->setTextVisible(true);
    // Room for "100%, about 59 min 59 s left" in either language.
    progressBar->setMinimumWidth(220);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(progressBar, 1);
    layout->addWidget(stop);
    noteLabel->setObjectName(QStringLiteral("runProgressNote"));
    noteLabel->hide();
    layout->addWidget(noteLabel, 1);
    connect(stop, &QPushButton::clicked, this, &RunProgress::stopClicked);
    retranslate();
    QSizePolicy policy = sizePolicy();
    // Lets the layout keep the widget's room while it is hidden.
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
}

void RunProgress::progressed(qint64 done, qint64 total)
{
    // isHidden() tells whether the label itself was hidden, even while the whole panel is not on
    // screen.
    if (!noteLabel->isHidden()) {
        noteLabel->hide();
        progressBar->show();
        stop->show();
    }
    if (!running) {
        running = true;
        // A pass may first report with steps already done; the estimate gets this starting count
        // along with the time since.
        firstDone = done;
        clock.start();
    }
    if (total < 1) {
        progressBar->setRange(0, 0); // busy, amount unknown
        progressBar->setFormat(QString());
    } else {
        progressBar->setRange(0, 1000);
        // In thousandths, held within 0 to 1000: 3 of 8 gives 375.
        progressBar->setValue(int(qBound<qint64>(0, done * 1000 / total, 1000)));
        progressBar->setFormat(
            WorkProgress::barText(WorkProgress::secondsLeft(firstDone, done, total, clock.elapsed())));
    }
    show();
}

void RunProgress::ended()
{
    running = false;
    // A note set before the end keeps the widget on show.
    if (noteLabel->isHidden())
        hide();
}

void RunProgress::showNote(const QString &text)
{
    noteLabel->setText(text);
    noteLabel->setToolTip(text);
    progressBar->hide();
    stop->hide();
    noteLabel->show();
    show();
}

QString RunProgress::note() const
{
    return noteLabel->isHidden() ? QString() : noteLabel->text();
}

void RunProgress::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void RunProgress::retranslate()
{
    stop->setText(tr("Stop"));
}
