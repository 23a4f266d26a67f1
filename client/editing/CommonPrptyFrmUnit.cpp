/*
 * Provides a modal dialog frame with a decorated strip at the bottom holding the OK and cancel
 * buttons. The constructor creates the controls, and resizeEvent gives the strip its size and
 * picture, so the strip is drawn anew whenever the dialog changes size.
 */
#include "CommonPrptyFrmUnit.h"

#include "SongFont.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>

namespace {

constexpr int StripTop = 395;
constexpr int ButtonTop = 401;
constexpr int ButtonHeight = 35;
constexpr int ButtonWidth = 90;

QPixmap StripPicture(int width, int height)
{
    // A pixmap of zero width or height would be null and could not be painted on, hence at least
    // one pixel each way.
    QPixmap pixmap(std::max(1, width), std::max(1, height));
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, QColor(0xF4, 0xF1, 0xE4));
    gradient.setColorAt(1, QColor(0xD8, 0xCF, 0xB0));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(QColor(0xB0, 0xA4, 0x80));
    painter.drawLine(0, 0, width, 0);
    return pixmap;
}

} // namespace

TCommonPrptyForm::TCommonPrptyForm(QWidget* parent) : QDialog(parent)
{
    // CustomizeWindowHint switches off the default decorations, leaving just the title, system
    // menu and close button listed here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(SongFont());
    // The dialog is still hidden, so Qt delays the resize event until it is shown; by then
    // ImagePropertyB, which resizeEvent uses, exists.
    resize(ClientWidth, ClientHeight);

    ImagePropertyB = new QLabel(this);
    ImagePropertyB->setObjectName(QStringLiteral("ImagePropertyB"));
    ImagePropertyB->setScaledContents(true);

    const auto button = [this](const char* name, const QString& caption, int left) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setAutoRaise(true);
        b->setGeometry(left, ButtonTop, ButtonWidth, ButtonHeight);
        return b;
    };
    ButtonOk = button("ButtonOk", QStringLiteral("确定"), 176);
    ButtonCancel = button("ButtonCancel", QStringLiteral("取消"), 288);
    // Only the cancel button gets a handler in this constructor.
    connect(ButtonCancel, &QToolButton::clicked, this, &TCommonPrptyForm::SpeedButton2Click);
}

void TCommonPrptyForm::SpeedButton2Click()
{
    reject();
}

void TCommonPrptyForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The strip keeps to the bottom edge; the buttons keep their places on it.
    const int height = std::max(1, this->height() - StripTop);
    ImagePropertyB->setGeometry(0, StripTop, width(), height);
    ImagePropertyB->setPixmap(StripPicture(width(), height));
    // Keeps the strip beneath the buttons and other sibling controls that overlap it.
    ImagePropertyB->lower();
}

void TCommonPrptyForm::CentreOnScreen()
{
    // Without a screen the dialog stays where it is. The available area leaves out task bars, and
    // the frame is used because move() positions the window including its frame.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
