/*
 * Keeps window geometry in the user's settings and handles background colours written as
 * style-sheet text. Saving and restoring open the same settings store and share key names within a
 * group, so the two have to change together. The colour functions turn numbers into one fixed
 * spelling of the declaration and back, and scaling goes through both directions.
 */
#include "app/WidgetSettings.h"

#include <QPoint>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>
#include <QWidget>

const char *const settingsOrganization = "Vexmoor Qrin";
const char *const settingsApplication = "Sorbentine";

namespace {
const QString backgroundKey = QStringLiteral("background-color: rgb(");
}

void saveWidgetGeometry(QWidget *window, const QString &group, bool popUp)
{
    QSettings settings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication));
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("size"), window->size());
    settings.setValue(QStringLiteral("pos"), window->pos());
    // A hidden or closed window is stored as not visible and comes back hidden, so the moment of
    // saving matters.
    settings.setValue(QStringLiteral("visible"), window->isVisible());
    settings.setValue(QStringLiteral("popUp"), popUp);
    settings.endGroup();
}

void restoreWidgetGeometry(QWidget *window, const QString &group, bool &popUp)
{
    QSettings settings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication));
    settings.beginGroup(group);
    window->resize(settings.value(QStringLiteral("size"), QSize(400, 400)).toSize());
    window->move(settings.value(QStringLiteral("pos"), QPoint(200, 200)).toPoint());
    // Shown only after the resize and the move, so that the window appears at its restored place.
    // A group without stored values gives a visible 400 by 400 window at (200, 200) with popUp
    // true.
    window->setVisible(settings.value(QStringLiteral("visible"), true).toBool());
    popUp = settings.value(QStringLiteral("popUp"), true).toBool();
    settings.endGroup();
}

bool hasBackgroundColor(const QString &style)
{
    return style.contains(backgroundKey);
}

QString backgroundColorStyleFromRgb(const QList<int> &rgb)
{
    // Missing components become 0, and values are not clamped here: {10, 20} gives
    // "background-color: rgb(10, 20, 0);".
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

// The style has to contain the key, which scaledBackgroundStyle checks first; the start position
// is computed from where it was found. Commas become blanks, so "10, 20,30" splits into the same
// three numbers whatever the spacing between them.
QList<int> parseBackgroundColor(const QString &style)
{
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

// Fractions are cut off before clamping: rgb(101, 200, 10) times 1.5 gives 151, 255 and 15. The
// result holds the background declaration alone, without other declarations of the style.
QString scaledBackgroundStyle(const QString &style, double factor)
{
    if (!hasBackgroundColor(style))
        return style;
    QList<int> rgb = parseBackgroundColor(style);
    for (int &v : rgb)
        v = clampByte(int(v * factor));
    return backgroundColorStyleFromRgb(rgb);
}
