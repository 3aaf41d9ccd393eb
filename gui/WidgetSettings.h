#ifndef SORBENTINE_WIDGETSETTINGS_H
#define SORBENTINE_WIDGETSETTINGS_H

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

// Window size, position, visibility and pop-up flag, kept per group in the user's settings.
void saveWidgetGeometry(QWidget *window, const QString &group, bool popUp);
void restoreWidgetGeometry(QWidget *window, const QString &group, bool &popUp);

// A window's place (the top-left corner of its frame and its size) as saveWidgetGeometry keeps it
// under `group`, put back on the screens present (restoreWindowPlace); false, and the window left
// as it is, when none was kept.
bool restoreWindowPlace(QWidget *window, const QString &group, const QList<QRect> &screens);

// A window's frame `saved` as it is put back on the screens present, given by their free areas:
// on the screen it overlaps most (the first when it overlaps none), no larger than that screen,
// and moved just enough to lie wholly on it. Without screens it is returned as it is.
QRect clampedToScreens(QRect saved, const QList<QRect> &screens);

// Puts the frame of the top-level `window` (its title bar included) at `frameTopLeft`. A window
// manager that frames a window only once it is shown takes a place given before for the place of
// the window below its title bar, so that the title bar ends above it: the place is then given
// again as soon as the frame is known, within a few seconds of the window's showing.
void moveFrame(QWidget *window, QPoint frameTopLeft);
// Once the window manager has framed `window`, makes it no larger than its screen's free area
// (down to its least size) and moves its frame wholly onto it.
void fitFrameOnScreen(QWidget *window);

// The free areas of the screens present.
QList<QRect> availableScreenAreas();

// The style-sheet declaration "background-color: rgb(r, g, b);".
bool hasBackgroundColor(const QString &style);
QString backgroundColorStyleFromRgb(const QList<int> &rgb);
QString backgroundColorStyleFromColor(const QColor &colour);
int clampByte(int value);
void applyStyleSheet(QWidget *widget, const QString &style);
QList<int> parseBackgroundColor(const QString &style);
QString scaledBackgroundStyle(const QString &style, double factor);

extern const char *const settingsOrganization;
extern const char *const settingsApplication;

#endif
