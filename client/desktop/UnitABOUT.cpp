/*
 * Builds the about window from fixed positions: a background label over the whole area, a sunken
 * panel with icon and texts, and a button that closes it. The background starts without a picture
 * and gets one from outside.
 */
#include "UnitABOUT.h"

#include "CentreOnScreen.h"
#include "TArtwork.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

// Sizes the label to its text, as no layout does it here.
QLabel* Place(QWidget* parent, const char* name, int left, int top, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

} // namespace

TAboutBox::TAboutBox(const TDesktopSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于..."));
    setFixedSize(296, 211);

    ImageAbout = new QLabel(this);
    ImageAbout->setObjectName(QStringLiteral("ImageAbout"));
    // Relies on setFixedSize above, so rect() is already 296 x 211. Being created first, this
    // label lies beneath the panel and the button.
    ImageAbout->setGeometry(rect());
    ImageAbout->setScaledContents(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 281, 161);
    Panel1->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    // Without this the panel would not fill its own area and the background picture would show
    // behind the texts.
    Panel1->setAutoFillBackground(true);
    QPalette panel = Panel1->palette();
    // The panel borrows the tooltip colours; its labels inherit the text colour through the
    // palette.
    panel.setColor(QPalette::Window, panel.color(QPalette::ToolTipBase));
    panel.setColor(QPalette::WindowText, panel.color(QPalette::ToolTipText));
    Panel1->setPalette(panel);

    Image = new QLabel(Panel1);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(16, 8, 57, 49);
    Image->setPixmap(QPixmap::fromImage(TArtwork::ProductIcon()));

    ProductName = Place(Panel1, "ProductName", 96, 16, QStringLiteral("澄川管理专家"));
    Version = Place(Panel1, "Version", 136, 40, QStringLiteral("v2.10"));
    Label2 = Place(Panel1, "Label2", 40, 120, QStringLiteral("请访问我们的网站以获得更多信息:"));
    Label3 = Place(Panel1, "Label3", 40, 136, settings.SupportSiteRoot());

    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(104, 176, 81, 25);
    OKButton->setFlat(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    CentreOnScreen(*this);
}

void TAboutBox::OKButtonClick()
{
    // Ends a modal exec() with the result Accepted.
    accept();
}
