#pragma once

#include <QList>
#include <QString>

class QLabel;
class QPainter;
class QPixmap;
class QRect;
class QWidget;

// The surfaces that wear an interface scheme. The main window fills one of
// these with its controls once and hands it to every ApplyScheme.
struct TSchemeTargets {
    // The cool-bar bands that take the bar tile, tiled over the band in
    // place of its own background (its controls paint over it as usual):
    // the tool bar's band and the bands of Panel0 ... Panel5 (bands 0 and 2
    // to 7; band 1 keeps its own picture and is not listed).
    QList<QWidget*> bands;
    // The pictures that show the background stretched: ImageTree, ImageX,
    // Image0 ... Image5 and the about window's ImageAbout. Labels with
    // scaled contents.
    QList<QLabel*> images;
    // Repainted after every change: the tree and the status bar (whose
    // panel PaintStatusPanel draws from ImageTree's picture).
    QList<QWidget*> repaint;
};

// Dresses the targets in skin `index` of TSkins (0 "金色回忆", 1 "蓝色梦幻",
// 2 "清溪绿草"); TSkins::SystemColours (-1, "视窗本色") takes every skin off,
// so that the bars and panels show the system's own colours. Every call
// first takes the previous skin off; an index outside 0 to 2 acts as -1.
// The main window calls it from ActionColor1Execute ... ActionColor4Execute
// (with TSkins::Schemes()[i].skin), at start and on refresh.
void ApplyScheme(int index, const TSchemeTargets& targets);

// Draws the owner-drawn status-bar panel: `picture` (ImageTree's current
// picture) stretched over `rect`, then `text` over it in the painter's pen,
// 2 pixels from the left and 3 from the top, with a transparent background.
// A null picture leaves the background as it is.
void PaintStatusPanel(QPainter& painter, const QRect& rect, const QPixmap& picture,
                      const QString& text);
