#pragma once

#include <QImage>

// The product's pictures, drawn when asked for, so the repository carries
// no image files.
namespace TArtwork {

// The splash picture, 480 x 320: light in its lower part, where the
// version and support labels stand.
QImage SplashPicture();
// The product icon, 57 x 49, transparent around the drawing.
QImage ProductIcon();
// The same sign for the desktop's menus, `size` pixels square.
QImage ProductIcon(int size);
// The picture of the reading-data window, 343 x 78: an hourglass on the
// left, a calm field on the right under the text.
QImage ReadingPicture();

} // namespace TArtwork
