#pragma once

#include "TBrowserView.h"

#include <QList>
#include <QString>

class QTabWidget;
class TFlashViewer;
class TMediaViewer;
class TNotepadViewer;
class TPictureViewer;
class TWebViewer;

// The five viewer tabs after "基本信息", and the hand-over of a shown record's
// files to them: each viewer a field addresses loads it, in field order; the
// others keep what they show.
class TViewerPages {
public:
    explicit TViewerPages(QTabWidget* pageControl);

    void Load(const QList<TViewerLoad>& loads);
    // Every change of the tree selection switches the animation's timer off.
    void SelectionChanged();

    TMediaViewer* Media;
    TFlashViewer* Flash;
    TPictureViewer* Picture;
    TWebViewer* Web;
    TNotepadViewer* Notepad;
    // Relative paths in records are read against it.
    QString ProgramFolder;
};
