#pragma once

#include <QSize>
#include <QString>

// The picture viewer's rules that need no window.
namespace PictureFit {

// The size the picture shows at in an area of `area`: natural size unless
// stretched (fill the area) or proportional (keep the aspect ratio: a
// stretched picture fills as much of the area as it can, an unstretched one
// shrinks only when it is larger than the area).
QSize DisplaySize(QSize picture, QSize area, bool stretch, bool proportional);

// The open and save dialogs' filters ("description|patterns|..."): every
// format the image reader (or writer) supports, all of them first.
QString DialogFilter(bool save);

} // namespace PictureFit
