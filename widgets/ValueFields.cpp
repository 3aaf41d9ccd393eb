/*
 * Keeps values readable in narrow line edits. Text widths are compared with the room the style
 * leaves inside the frame; from that a field gets a larger minimum width, or a filter object
 * attached to it shrinks its font as text or size changes. Reserve width before attaching the
 * filter, because the reservation measures with the field's current font, which may already be
 * shrunk. A tool tip can carry the value as well.
 */
#include "widgets/ValueFields.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVariant>

#include <cmath>

namespace {

// QLineEdit keeps this many pixels free on either side of its text, inside the contents rectangle.
constexpr int lineEditMargin = 2;

constexpr double smallestScale = 0.6;

QStyleOptionFrame frameOption(const QLineEdit *field)
{
    QStyleOptionFrame opt;
    opt.initFrom(field);
    opt.rect = field->rect();
    opt.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (field->isReadOnly())
        opt.state |= QStyle::State_ReadOnly;
    opt.features = QStyleOptionFrame::None;
    return opt;
}

// The width the field has for its text, as QLineEdit lays the text out.
int textRoom(const QLineEdit *field)
{
    const QStyleOptionFrame opt = frameOption(field);
    const QRect r = field->style()->subElementRect(QStyle::SE_LineEditContents, &opt, field);
    const QMargins tm = field->textMargins();
    return r.width() - 2 * lineEditMargin - tm.left() - tm.right();
}

double sizeOf(const QFont &f)
{
    return f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize();
}

void setSize(QFont &f, double size)
{
    // A font set in pixels reports a point size of -1, so the size is written back in the unit it
    // came in.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(size);
    else
        f.setPixelSize(qMax(1, int(size)));
}

class WholeTextKeeper : public QObject
{
public:
    // The font the field has now is the full size for good; a font set on the field later is
    // replaced at the next fit.
    explicit WholeTextKeeper(QLineEdit *field)
        : QObject(field)
        , field(field)
        , ownFont(field->font())
    {
        field->setMinimumWidth(qMax(field->minimumWidth(), field->minimumSizeHint().width()));
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, &WholeTextKeeper::fit);
        fit();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == field && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            fit();
        return false;
    }

private:
    void fit()
    {
        const int room = textRoom(field);
        // Measuring with the original font lets the text grow back once it is shorter or the field
        // wider.
        const int need = QFontMetrics(ownFont).horizontalAdvance(field->text());
        QFont font = ownFont;
        if (need > room && need > 0) {
            // Half-point steps, so that a layout that answers a new font with a new width
            // settles after a step or two.
            const double own = sizeOf(ownFont);
            // With a 10 point font, 50 pixels of room and 60 needed, 8.33 rounds down to 8; the
            // lower bound here is 6.
            double size = std::floor(own * room / need * 2) / 2;
            size = qMax(size, std::ceil(own * smallestScale * 2) / 2);
            setSize(font, size);
            while (sizeOf(font) > own * smallestScale && QFontMetrics(font).horizontalAdvance(field->text()) > room)
                setSize(font, sizeOf(font) - 0.5);
        }
        // Setting a font can cause a relayout and so another resize; an unchanged font ends that
        // cycle.
        if (field->font() != font)
            field->setFont(font);
    }

    QLineEdit *field;
    QFont ownFont;
};

const char ownToolTipKey[] = "sorbentineOwnToolTip";

} // namespace

QString widestSixDigitText()
{
    // -0.000888888: sign, ten digits and the point, as long as -8.88888e-88 and wider.
    return QStringLiteral("-0.000888888");
}

int wholeTextWidth(const QLineEdit *field, const QString &text)
{
    // Everything that is not text room: a field 80 wide with 70 of room adds 10 to the text's
    // width.
    const int frame = field->width() - textRoom(field);
    return QFontMetrics(field->font()).horizontalAdvance(text) + frame;
}

bool showsWholeText(const QLineEdit *field)
{
    return field->fontMetrics().horizontalAdvance(field->text()) <= textRoom(field);
}

void reserveWidthFor(QLineEdit *field, const QString &sample)
{
    field->setMinimumWidth(qMax(field->minimumWidth(), wholeTextWidth(field, sample)));
}

void keepTextWhole(QLineEdit *field)
{
    // The field is the parent and deletes the keeper with itself.
    new WholeTextKeeper(field);
}

void showValueInToolTip(QWidget *w, const QString &value)
{
    // The tool tip found at the first call is kept in a property, so later values replace each
    // other instead of piling up.
    QVariant own = w->property(ownToolTipKey);
    if (!own.isValid()) {
        own = w->toolTip();
        w->setProperty(ownToolTipKey, own);
    }
    const QString tip = own.toString();
    const int body = tip.lastIndexOf(QLatin1String("</body>"));
    if (tip.isEmpty())
        w->setToolTip(value);
    else if (tip.startsWith(QLatin1String("<html>")) && body >= 0)
        w->setToolTip(QString(tip).insert(body, QStringLiteral("<p>%1</p>").arg(value.toHtmlEscaped())));
    else
        w->setToolTip(tip + QLatin1Char('\n') + value);
}
