#ifndef SORBENTINE_WIDGETSETTINGS_H
#define SORBENTINE_WIDGETSETTINGS_H

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

// Window size, position, visibility and pop-up flag, kept per group in the user's settings.
void saveWidgetGeometry(QWidget *window, const QString &group, bool popUp);
void restoreWidgetGeometry(QWidget *window, const QString &group, bool &popUp);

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
