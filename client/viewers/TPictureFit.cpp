/*
 * Works out the size a picture is shown at and builds the filter strings for the picture dialogs,
 * from its arguments and Qt's format lists alone.
 */
#include "TPictureFit.h"

#include <QImageReader>
#include <QImageWriter>
#include <QStringList>

namespace PictureFit {

QSize DisplaySize(QSize picture, QSize area, bool stretch, bool proportional)
{
    if (picture.isEmpty() || area.isEmpty())
        return picture;
    if (!proportional)
        return stretch ? area : picture;
    if (!stretch && picture.width() <= area.width() && picture.height() <= area.height())
        return picture;
    // The largest size of the picture's shape inside the area: 800x600 in 400x400 gives 400x300.
    return picture.scaled(area, Qt::KeepAspectRatio);
}

QString DialogFilter(bool save)
{
    const QList<QByteArray> formats =
        save ? QImageWriter::supportedImageFormats() : QImageReader::supportedImageFormats();
    QStringList all, entries;
    for (const QByteArray& format : formats) {
        const QString pattern = QStringLiteral("*.") + QString::fromLatin1(format).toLower();
        all.append(pattern);
        // "png" gives the entry "PNG(*.png)|*.png".
        entries.append(QString::fromLatin1(format).toUpper() +
                       QStringLiteral("(%1)|%1").arg(pattern));
    }
    const QString patterns = all.join(u';');
    return QStringLiteral("所有图象(%1)|%1|").arg(patterns) + entries.join(u'|');
}

} // namespace PictureFit
