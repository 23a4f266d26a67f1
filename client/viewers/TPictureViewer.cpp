/*
 * Shows one picture in a scroll area and saves it again, in its own or another format. Reading
 * decodes the file once into picture_; every later change of toggle or panel size goes through
 * display, which builds a fresh pixmap from that image, so masking and scaling do not pile up.
 * Saving encodes picture_ itself, not the masked or scaled pixmap on screen. The strip's tool tip
 * holds the path that the dialogs start from.
 */
#include "TPictureViewer.h"

#include "TDialogs.h"
#include "TMessages.h"
#include "TPictureFit.h"
#include "TSafeFile.h"
#include "TStatusStrip.h"
#include "TViewerFiles.h"
#include "ViewersLog.h"

#include <QBitmap>
#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

TPictureViewer::TPictureViewer(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PicPlayerPanel = new QScrollArea(this);
    PicPlayerPanel->setObjectName(QStringLiteral("PicPlayerPanel"));
    PicPlayerPanel->setAlignment(Qt::AlignCenter);
    PicPlayerPanel->setBackgroundRole(QPalette::Mid);
    // The viewport is watched rather than this widget, because its size is what display fits the
    // picture to, and it also changes when scroll bars come or go.
    PicPlayerPanel->viewport()->installEventFilter(this);
    Image = new QLabel;
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAttribute(Qt::WA_TranslucentBackground);
    PicPlayerPanel->setWidget(Image);
    layout->addWidget(PicPlayerPanel, 1);

    PicStatPanel = new TStatusStrip(QStringLiteral("PicStatPanel"), this);
    connect(PicStatPanel->AddButton(QStringLiteral("SpeedButton30"), QStringLiteral("打开图象")),
            &QToolButton::clicked, this, &TPictureViewer::SpeedButton30Click);
    connect(PicStatPanel->AddButton(QStringLiteral("SpeedButton31"), QStringLiteral("保存图象")),
            &QToolButton::clicked, this, &TPictureViewer::SpeedButton31Click);
    // These three buttons are kept as members because their click handlers change their captions.
    SpeedButton17 =
        PicStatPanel->AddButton(QStringLiteral("SpeedButton17"), QStringLiteral("设为透明"));
    SpeedButton20 =
        PicStatPanel->AddButton(QStringLiteral("SpeedButton20"), QStringLiteral("满画布显示"));
    SpeedButton19 =
        PicStatPanel->AddButton(QStringLiteral("SpeedButton19"), QStringLiteral("实际比例显示"));
    connect(SpeedButton17, &QToolButton::clicked, this, &TPictureViewer::SpeedButton17Click);
    connect(SpeedButton20, &QToolButton::clicked, this, &TPictureViewer::SpeedButton20Click);
    connect(SpeedButton19, &QToolButton::clicked, this, &TPictureViewer::SpeedButton19Click);
    PicStatPanel->Row->addStretch(1);
    layout->addWidget(PicStatPanel);
}

QString TPictureViewer::CurrentPath() const
{
    return PicStatPanel->toolTip();
}

// At natural size the pixmap does not depend on the panel, so only a stretched or proportional
// picture is built again. The event is passed on either way.
bool TPictureViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PicPlayerPanel->viewport() && event->type() == QEvent::Resize &&
        (Stretch || Proportional))
        display();
    return QWidget::eventFilter(watched, event);
}

bool TPictureViewer::read(const QString& path, QString& error)
{
    const std::unique_ptr<QFile> file = ViewerFiles::OpenRegular(path, error);
    if (!file)
        return false;
    // Every format is told by its content, as a reader given the name does.
    QImageReader reader(file.get());
    QImage picture = reader.read();
    if (picture.isNull()) {
        error = reader.errorString();
        return false;
    }
    // Format and picture change together and only after a successful decode, so format_ describes
    // the picture held, which SpeedButton31Click relies on.
    format_ = reader.format();
    picture_ = std::move(picture);
    display();
    return true;
}

// Rebuilds what the label shows from picture_ and the three toggles; to be called after any of
// them changes. Without a picture the label shrinks to nothing.
void TPictureViewer::display()
{
    if (picture_.isNull()) {
        Image->clear();
        Image->resize(0, 0);
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(picture_);
    if (Transparent) {
        // The colour of the bottom-left pixel is the picture's transparent colour.
        const QColor key = picture_.pixelColor(0, picture_.height() - 1);
        // Masked before scaling: smooth scaling blends neighbouring colours, and blended pixels
        // would no longer match the key colour exactly.
        pixmap.setMask(pixmap.createMaskFromColor(key, Qt::MaskInColor));
    }
    const QSize size = PictureFit::DisplaySize(picture_.size(), PicPlayerPanel->viewport()->size(),
                                               Stretch, Proportional);
    // The aspect ratio is ignored here because DisplaySize has already settled it; keeping it
    // again could miss the wanted size by rounding.
    if (size != picture_.size())
        pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Image->setPixmap(pixmap);
    // The scroll area does not resize its widget by itself in this mode, so the label takes the
    // pixmap's size here, and the scroll bars follow from it.
    Image->resize(size);
}

// The old picture and path go first, so a blank or unreadable `value` leaves an empty panel. The
// detailed reason is logged, while the user gets a general message.
void TPictureViewer::LoadPictureViewer(const QString& value)
{
    PicStatPanel->setToolTip(QString());
    picture_ = QImage();
    display();
    if (ViewerFiles::IsBlank(value))
        return;
    QString error;
    if (!read(value, error)) {
        qCInfo(lcViewers).noquote() << "no picture from" << value << "--" << error;
        TMessages::Instance().Error(QStringLiteral("无效的图象格式！"));
        return;
    }
    PicStatPanel->setToolTip(value);
}

// Unlike LoadPictureViewer, this clears nothing beforehand: after a cancelled dialog or a failed
// read the former picture stays on show.
void TPictureViewer::SpeedButton30Click()
{
    const std::optional<QString> chosen =
        TDialogs::Instance().AskFile({false, CurrentPath(), PictureFit::DialogFilter(false)}, this);
    QString error;
    if (chosen && !read(*chosen, error))
        TMessages::Instance().Error(error);
}

void TPictureViewer::SpeedButton31Click()
{
    const std::optional<QString> chosen =
        TDialogs::Instance().AskFile({true, CurrentPath(), PictureFit::DialogFilter(true)}, this);
    if (!chosen)
        return;
    // In the picture's own format unless the name asks for another one.
    QByteArray suffix = QFileInfo(*chosen).suffix().toLower().toLatin1();
    // "a.JPG" gives "jpg", which is used if Qt can write it. A name without a suffix gives an
    // empty string, which is not in the list, so the format the picture was read in is used.
    if (!QImageWriter::supportedImageFormats().contains(suffix))
        suffix = format_;
    // The picture is encoded into memory first, so an encoder that fails leaves the chosen file
    // untouched; only complete bytes are handed to TSafeFile.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, suffix);
    QString error;
    if (!writer.write(picture_))
        error = writer.errorString();
    else
        TSafeFile::Write(*chosen, bytes, error);
    // `error` carries the outcome of both steps, the encoding and the write; empty means neither
    // reported anything.
    if (!error.isEmpty())
        TMessages::Instance().Error(error);
}

// As with the other two toggles, the caption names what the next click will do, not the present
// state.
void TPictureViewer::SpeedButton17Click()
{
    Transparent = !Transparent;
    SpeedButton17->setText(Transparent ? QStringLiteral("设为不透明") : QStringLiteral("设为透明"));
    display();
}

void TPictureViewer::SpeedButton20Click()
{
    Stretch = !Stretch;
    SpeedButton20->setText(Stretch ? QStringLiteral("实际大小显示") : QStringLiteral("满画布显示"));
    display();
}

void TPictureViewer::SpeedButton19Click()
{
    Proportional = !Proportional;
    SpeedButton19->setText(Proportional ? QStringLiteral("画布比例显示")
                                        : QStringLiteral("实际比例显示"));
    display();
}
