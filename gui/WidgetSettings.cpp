/*
 * Keeps window geometry in QSettings under a group the caller names, puts it back on the screens
 * present now, and writes and reads background-colour style text. restoreWindowPlace clamps the
 * whole frame first and then applies it through moveFrame. While the window manager's frame is
 * still unknown, a FramePlacer child of the window waits for it and corrects the place; it is
 * found by its object name, and a later moveFrame replaces it.
 */
#include "gui/WidgetSettings.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSize>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <optional>

// Both names choose the QSettings store; changed, the places saved before are no longer found. The
// header's extern declaration gives these const pointers external linkage.
const char *const settingsOrganization = "Vexmoor Qrin";
const char *const settingsApplication = "Sorbentine";

namespace {
// Room kept above a window for a title bar the window manager has not yet drawn.
constexpr int titleAllowance = 30;
// Searched for literally: a style with "background-color:rgb(", without the blank, does not count
// as having a background.
const QString backgroundKey = QStringLiteral("background-color: rgb(");
}

void saveWidgetGeometry(QWidget *window, const QString &group, bool popUp)
{
    QSettings settings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication));
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("size"), window->size());
    settings.setValue(QStringLiteral("pos"), window->pos());
    settings.setValue(QStringLiteral("visible"), window->isVisible());
    settings.setValue(QStringLiteral("popUp"), popUp);
    settings.endGroup();
}

// With nothing stored the window gets 400 x 400 at (200, 200), is shown, and popUp is true.
// Visibility comes last so that the window appears in its place.
void restoreWidgetGeometry(QWidget *window, const QString &group, bool &popUp)
{
    QSettings settings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication));
    settings.beginGroup(group);
    window->resize(settings.value(QStringLiteral("size"), QSize(400, 400)).toSize());
    window->move(settings.value(QStringLiteral("pos"), QPoint(200, 200)).toPoint());
    window->setVisible(settings.value(QStringLiteral("visible"), true).toBool());
    popUp = settings.value(QStringLiteral("popUp"), true).toBool();
    settings.endGroup();
}

bool restoreWindowPlace(QWidget *window, const QString &group, const QList<QRect> &screens)
{
    QSettings settings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication));
    settings.beginGroup(group);
    const QVariant pos = settings.value(QStringLiteral("pos"));
    const QVariant size = settings.value(QStringLiteral("size"));
    settings.endGroup();
    if (!pos.canConvert<QPoint>() || !size.canConvert<QSize>() || !size.toSize().isValid())
        return false;
    // The frame: the saved size is the window's own, below its title bar.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    // An unframed window reports a difference of 0 x 0 and is given 0 x 30. A saved 800 x 600 is
    // then clamped as 800 x 630, and on a screen 600 high the window ends as 800 x 570.
    const QSize title(std::max(0, frame.width()), std::max(titleAllowance, frame.height()));
    const QRect place = clampedToScreens(QRect(pos.toPoint(), size.toSize() + title), screens);
    window->resize(place.size() - title);
    moveFrame(window, place.topLeft());
    return true;
}

namespace {
// Gives a window's frame its place again once the window manager has framed the window.
class FramePlacer : public QObject
{
public:
    FramePlacer(QWidget *window, std::optional<QPoint> at)
        : QObject(window)
        , window(window)
        , at(at)
    {
        setObjectName(QStringLiteral("framePlacer"));
        window->installEventFilter(this);
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { check(); });
        if (window->isVisible())
            start();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            start();
        return false;
    }

private:
    static constexpr int patienceMs = 3000;
    void start()
    {
        // Time before the first showing does not count, and a further showing starts the count
        // anew.
        shown.start();
        timer.start();
    }
    void check()
    {
        // A frame is known when it is larger than the window.
        QRect frame = window->frameGeometry();
        if (frame.size() != window->geometry().size()) {
            // Where the place was worked out for a frame not yet known, the frame is kept on its
            // screen, the window made smaller (down to its least size) where it is larger.
            QPoint to = at.value_or(frame.topLeft());
            if (const QScreen *s = window->screen()) {
                const QRect free = s->availableGeometry();
                // A frame of 1000 x 1100 on a free area of 1920 x 1040 is over by 0 x 60, so the
                // window loses 60 in height. The frame is read again because the minimum size may
                // stop the resize short.
                const QSize over = (frame.size() - free.size()).expandedTo(QSize(0, 0));
                if (over.width() > 0 || over.height() > 0) {
                    window->resize(window->size() - over);
                    frame = window->frameGeometry();
                }
                if (frame.width() <= free.width())
                    to.setX(std::max(free.left(), std::min(to.x(), free.right() + 1 - frame.width())));
                if (frame.height() <= free.height())
                    to.setY(std::max(free.top(), std::min(to.y(), free.bottom() + 1 - frame.height())));
                // A frame still larger than the screen skips the limits above; its left and top
                // edges win here, which keeps the title bar in view.
                to.setX(std::max(to.x(), free.left()));
                to.setY(std::max(to.y(), free.top()));
            }
            if (frame.topLeft() != to)
                window->move(to);
            finish();
        } else if (shown.elapsed() > patienceMs) {
            finish();
        }
    }
    void finish()
    {
        timer.stop();
        window->removeEventFilter(this);
        // This runs inside the timer's own timeout, so deletion has to wait for the event loop;
        // with the filter gone, no Show can restart the timer meanwhile.
        deleteLater();
    }

    QWidget *window;
    std::optional<QPoint> at; // none: where the window manager put it
    QTimer timer;
    QElapsedTimer shown;
};
} // namespace

void fitFrameOnScreen(QWidget *window)
{
    if (!window->findChild<QObject *>(QStringLiteral("framePlacer"), Qt::FindDirectChildrenOnly))
        new FramePlacer(window, std::optional<QPoint>());
}

void moveFrame(QWidget *window, QPoint frameTopLeft)
{
    // The last place asked for holds.
    delete window->findChild<QObject *>(QStringLiteral("framePlacer"), Qt::FindDirectChildrenOnly);
    window->move(frameTopLeft);
    // A visible window with a known frame is already placed by move(). Otherwise a placer repeats
    // the place once the frame is there; child widgets have no frame.
    if (window->isWindow() && !(window->isVisible() && window->frameGeometry().size() != window->size()))
        new FramePlacer(window, frameTopLeft);
}

QRect clampedToScreens(QRect saved, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return saved;
    QRect screen = screens.first();
    // Only a strictly larger overlap changes the screen, so equal overlaps keep the earlier one.
    qint64 most = 0;
    for (const QRect &s : screens) {
        const QRect common = s.intersected(saved);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > most) {
            most = area;
            screen = s;
        }
    }
    // The size is limited first so that the moves below can satisfy both edges of an axis. On a
    // 1920 x 1040 screen at (0, 0), a 400 x 300 frame saved at x 1800 has right() 2199 and moves
    // to x 1520.
    QRect r(saved.topLeft(), saved.size().boundedTo(screen.size()).expandedTo(QSize(1, 1)));
    if (r.right() > screen.right())
        r.moveRight(screen.right());
    if (r.bottom() > screen.bottom())
        r.moveBottom(screen.bottom());
    if (r.left() < screen.left())
        r.moveLeft(screen.left());
    if (r.top() < screen.top())
        r.moveTop(screen.top());
    return r;
}

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen *s : QGuiApplication::screens())
        areas.append(s->availableGeometry());
    return areas;
}

bool hasBackgroundColor(const QString &style)
{
    return style.contains(backgroundKey);
}

QString backgroundColorStyleFromRgb(const QList<int> &rgb)
{
    // Missing components count as 0 and none is clamped: {255, 128} gives "background-color:
    // rgb(255, 128, 0);".
    return backgroundKey + QStringLiteral("%1, ").arg(rgb.value(0, 0)) + QStringLiteral("%1, ").arg(rgb.value(1, 0))
           + QStringLiteral("%1);").arg(rgb.value(2, 0));
}

QString backgroundColorStyleFromColor(const QColor &colour)
{
    return backgroundColorStyleFromRgb({colour.red(), colour.green(), colour.blue()});
}

int clampByte(int value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

void applyStyleSheet(QWidget *widget, const QString &style)
{
    widget->setStyleSheet(style);
}

QList<int> parseBackgroundColor(const QString &style)
{
    // Expects a style that hasBackgroundColor accepts, which scaledBackgroundStyle checks
    // beforehand. The first occurrence is read; in "10, 20, 30" the commas become blanks, and runs
    // of blanks separate the three numbers.
    const int a = style.indexOf(backgroundKey) + backgroundKey.size();
    int d = style.indexOf(QLatin1Char(')'), a);
    if (d < 0)
        d = style.size();
    QString inner = style.mid(a, d - a);
    inner.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList parts = inner.split(QRegularExpression(QStringLiteral("\\s+")));
    QList<int> rgb;
    for (int i = 0; i < 3; ++i)
        rgb << parts.value(i).toInt(); // 0 when missing or not an integer
    return rgb;
}

QString scaledBackgroundStyle(const QString &style, double factor)
{
    if (!hasBackgroundColor(style))
        return style;
    QList<int> rgb = parseBackgroundColor(style);
    // The product is cut to an int before clamping: (200, 100, 50) times 1.5 gives (255, 150, 75).
    // Other declarations in the style are not carried into the result.
    for (int &v : rgb)
        v = clampByte(int(v * factor));
    return backgroundColorStyleFromRgb(rgb);
}
