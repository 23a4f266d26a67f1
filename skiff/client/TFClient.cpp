/*
 * Shows one piece's progress in a small modal dialog and lets the user cancel it. Run creates the
 * sender, which writes to the bar and status line through two small adapters and whose signals set
 * the title, turn the status text black and end the dialog. The outcome is read from the sender,
 * not from the dialog's result code, so the sender is kept after the dialog has ended.
 */
#include "TFClient.h"

#include "SongFont.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

const QString TFClient::ConnectingText = QStringLiteral("正在尝试与对方建立连接，请稍侯...");

// Lets the sender drive a QProgressBar through the TProgressBar interface. The widget belongs to
// the panel, not to this adapter.
class TFClient::TBar : public TProgressBar {
public:
    explicit TBar(QProgressBar* bar) : bar_(bar) {}
    int Minimum() const override { return bar_->minimum(); }
    int Maximum() const override { return bar_->maximum(); }
    int Position() const override { return bar_->value(); }
    void SetMinimum(int value) override { bar_->setMinimum(value); }
    void SetMaximum(int value) override { bar_->setMaximum(value); }
    void SetPosition(int value) override { bar_->setValue(value); }

private:
    QProgressBar* bar_;
};

class TFClient::TLabel : public TProgressLabel {
public:
    explicit TLabel(QLabel* label) : label_(label) {}
    void SetText(const QString& text) override { label_->setText(text); }

private:
    QLabel* label_;
};

TFClient::TFClient(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(TPieceSender::TitleCreated);
    setFont(SongFont());
    setFixedSize(286, 68);

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(0, 0, 286, 68);

    ProgressBar1 = new QProgressBar(panel);
    ProgressBar1->setGeometry(8, 8, 273, 20);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    LabelFileName = new QLabel(panel);
    LabelFileName->setGeometry(8, 32, 270, 14);

    Label1 = new QLabel(ConnectingText, panel);
    Label1->setGeometry(8, 48, 198, 14);
    // Blue while connecting; black once the peer has answered.
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    Label1->setPalette(palette);

    ButtonCancel = new QPushButton(QStringLiteral("取消发送"), panel);
    ButtonCancel->setGeometry(208, 42, 75, 22);
    ButtonCancel->setDefault(true);
    ButtonCancel->setFocus();
    connect(ButtonCancel, &QPushButton::clicked, this, &TFClient::ButtonCancelClick);

    bar_ = std::make_unique<TBar>(ProgressBar1);
    label_ = std::make_unique<TLabel>(Label1);
    move(x(), DesignTop());
}

TFClient::~TFClient()
{
    // The record and its open piece go with the sender, before the widgets it reports to.
    sender_.reset();
}

// Centres the window vertically in the primary screen's available area: with 1040 pixels from top
// 0, (1040 - 68) / 2 = 486. Without a screen it gives 0.
int TFClient::DesignTop() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const QRect area = screen->availableGeometry();
    return area.top() + (area.height() - height()) / 2;
}

TPieceOutcome TFClient::Run(const TPieceSettings& settings)
{
    const int k = PieceIndexOf(settings.PiecePath);
    const QRect area = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect();
    // Each piece sits about a third of the window's height lower than the one before: 22, 45 and
    // 68 pixels for k = 1, 2 and 3. Multiplying before dividing keeps the rounding from adding up.
    move(area.left() + (area.width() - width()) / 2, DesignTop() + k * height() / 3);

    sender_ = std::make_unique<TPieceSender>(settings, bar_.get(), label_.get());
    connect(sender_.get(), &TPieceSender::TitleChanged, this, &QWidget::setWindowTitle);
    connect(sender_.get(), &TPieceSender::OpeningDone, this, [this] {
        QPalette palette = Label1->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        Label1->setPalette(palette);
    });
    connect(sender_.get(), &TPieceSender::PieceEnded, this, [this] { done(Accepted); });
    if (!sender_->Open())
        return sender_->Outcome();

    LabelFileName->setText(QStringLiteral("正在发送文件：") + sender_->Data()->PieceName);
    // If the piece has already ended, its signal has passed and could no longer close a loop
    // started now.
    if (!sender_->Ended())
        exec();
    return sender_->Outcome();
}

// With a sender the window is not closed here; it goes when the sender reports PieceEnded.
void TFClient::ButtonCancelClick()
{
    if (sender_)
        sender_->Cancel();
    else
        done(Rejected);
}

// The end of a piece calls done(), which does not pass through here, so blocking Escape does not
// block that.
void TFClient::reject()
{
    if (!sender_ || sender_->Ended())
        QDialog::reject();
}

void TFClient::closeEvent(QCloseEvent* event)
{
    if (sender_ && !sender_->Ended())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

TPieceEnd TWindowRunner::RunPiece(const TPieceSettings& settings)
{
    TFClient window;
    const TPieceOutcome outcome = window.Run(settings);
    // The note is taken while the window, and the sender it owns, still exist.
    return {outcome, window.Sender()->Note()};
}
