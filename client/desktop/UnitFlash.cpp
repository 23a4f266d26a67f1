/*
 * Shows a splash window for a set time and offers two support links on it. The constructor places
 * the labels over a picture that fills the window, connects the clicks and hover signals, and
 * finally fills in the system count. ShowFor then holds the caller in a local event loop until its
 * timer fires. The links go through the installed TLauncher.
 */
#include "UnitFlash.h"

#include "CentreOnScreen.h"
#include "SongFont.h"
#include "TArtwork.h"
#include "TClickLabel.h"
#include "TLauncher.h"
#include "TSystemList.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// The label type is a parameter so that plain labels and clickable ones share the same placing
// code.
template <typename Label>
Label* Place(QWidget* parent, const char* name, int left, int top, const QString& text)
{
    auto* label = new Label(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

void MakeLink(QLabel* label)
{
    // Changes a copy of the label's current font, so family and size stay as inherited.
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
}

} // namespace

TFormFlash::TFormFlash(const TSystemList& systems, const TDesktopSettings& settings,
                       QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), settings_(settings)
{
    setObjectName(QStringLiteral("FormFlash"));
    setFixedSize(480, 320);
    QFont font = SongFont();
    font.setPixelSize(12);
    // Comes before the labels are made: they inherit this font, and Place measures their text with
    // it.
    setFont(font);

    Image1 = new TClickLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(TArtwork::SplashPicture()));

    // Labels have no background of their own: the picture shows through.
    LabelSysCount = Place<QLabel>(this, "LabelSysCount", 8, 224, {});
    Label2 = Place<QLabel>(this, "Label2", 8, 256, QStringLiteral("软件版本:2003.1.9"));
    Label3 = Place<QLabel>(this, "Label3", 168, 224, QStringLiteral("支持网站:"));
    Label4 = Place<TClickLabel>(this, "Label4", 232, 224, settings_.SupportSiteAddress);
    Label5 = Place<QLabel>(this, "Label5", 168, 256, QStringLiteral("联系Email:"));
    Label6 = Place<TClickLabel>(this, "Label6", 232, 256, settings_.SupportMailAddress);
    MakeLink(Label4);
    MakeLink(Label6);

    connect(Image1, &TClickLabel::Clicked, this, &TFormFlash::Image1Click);
    connect(Label4, &TClickLabel::Clicked, this, &TFormFlash::Label4Click);
    connect(Label6, &TClickLabel::Clicked, this, &TFormFlash::Label6Click);
    connect(Label4, &TClickLabel::MouseEntered, this, &TFormFlash::Label4MouseEnter);
    connect(Label4, &TClickLabel::MouseLeft, this, &TFormFlash::Label4MouseLeave);
    connect(Label6, &TClickLabel::MouseEntered, this, &TFormFlash::Label6MouseEnter);
    connect(Label6, &TClickLabel::MouseLeft, this, &TFormFlash::Label6MouseLeave);

    // Has to follow the creation of LabelSysCount, which it writes to.
    FormCreate(systems);
}

void TFormFlash::FormCreate(const TSystemList& systems)
{
    LabelSysCount->setText(QStringLiteral("子系统数目:") + QString::number(systems.SystemCount));
    // The label was placed with an empty text, so it must be measured again to show the count in
    // full.
    LabelSysCount->adjustSize();
}

void TFormFlash::ShowFor(int milliseconds)
{
    CentreOnScreen(*this);
    show();
    raise();
    // Paints now instead of waiting for the event loop, so the picture is there from the start.
    repaint();
    // The start-up waits here; only painting and the window system's own
    // events are served meanwhile.
    QEventLoop wait;
    // The timer is tied to `wait`, so it ends this loop alone and leaves an outer one running.
    QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
    // Mouse and key events are held back during the loop, so Image1Click and the links cannot cut
    // the wait short.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    hide();
}

void TFormFlash::Image1Click()
{
    // Only hides the window; the object and its controls stay alive.
    hide();
}

// A failed open is not reported: the links are a courtesy.
void TFormFlash::Label4Click()
{
    // Calls Launch directly instead of RunProgram, so a returned code is dropped. An opener that
    // starts and gives up later is still reported by TDesktopLauncher::open.
    TLauncher::Instance().Launch(settings_.SupportSiteAddress, {});
}

void TFormFlash::Label6Click()
{
    // The setting holds the bare mail address; the prefix turns it into an address the desktop
    // opener can handle.
    TLauncher::Instance().Launch(QStringLiteral("mailto:") + settings_.SupportMailAddress, {});
}

void TFormFlash::Label4MouseEnter()
{
    // Set on the whole form; the label shows it as long as it has no cursor of its own.
    setCursor(Qt::PointingHandCursor);
}

void TFormFlash::Label4MouseLeave()
{
    unsetCursor();
}

void TFormFlash::Label6MouseEnter()
{
    setCursor(Qt::PointingHandCursor);
}

void TFormFlash::Label6MouseLeave()
{
    unsetCursor();
}
