#pragma once

#include <QImage>
#include <QSize>

// Skiff's pictures, drawn when asked for, so the repository carries no image files.
namespace TSkiffArtwork {

// The banner behind the program's name in the main window.
QImage Banner(const QSize& size);
// The program's icon, `size` pixels square: the banner's colours and stripes
// in a rounded square, with a skiff under sail.
QImage Icon(int size);

} // namespace TSkiffArtwork
