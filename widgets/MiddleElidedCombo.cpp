/*
 * Takes over the painting of a combo box through an event filter, so that long text is cut in the
 * middle without subclassing the box. The filter is a child of the combo and goes with it.
 */
#include "widgets/MiddleElidedCombo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// Paints the box in its owner's place: the frame and arrow as the style draws them, then the
// current text, cut in the middle to the width of the text field.
class MiddleElider : public QObject
{
public:
    explicit MiddleElider(QComboBox *combo)
        : QObject(combo)
        , combo(combo)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Editable boxes and all other events pass through to the combo's normal handling.
        if (watched != combo || event->type() != QEvent::Paint || combo->isEditable())
            return false;
        QStylePainter p(combo);
        QStyleOptionComboBox opt;
        // initFrom() fills in only what every widget has, so the combo's own fields are set by
        // hand below.
        opt.initFrom(combo);
        opt.editable = false;
        opt.frame = combo->hasFrame();
        opt.subControls = QStyle::SC_All;
        if (combo->view()->isVisible())
            opt.state |= QStyle::State_On;
        opt.currentText = combo->currentText();
        opt.currentIcon = combo->itemIcon(combo->currentIndex());
        opt.iconSize = combo->iconSize();
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                           QStyle::SC_ComboBoxEditField, combo);
        int room = field.width() - 2;
        // The icon and its gap share the text field: 120 pixels wide with a 16 pixel icon leaves
        // 120 - 2 - 16 - 4 = 98.
        if (!opt.currentIcon.isNull())
            room -= opt.iconSize.width() + 4;
        opt.currentText = combo->fontMetrics().elidedText(opt.currentText, Qt::ElideMiddle, room);
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
        // Stops the combo's own paintEvent, which would draw the uncut text over this.
        return true;
    }

private:
    QComboBox *combo;
};

} // namespace

void elideInTheMiddle(QComboBox *combo)
{
    combo->installEventFilter(new MiddleElider(combo));
    combo->view()->setTextElideMode(Qt::ElideMiddle);
    QObject::connect(combo, &QComboBox::currentTextChanged, combo, &QWidget::setToolTip);
}
