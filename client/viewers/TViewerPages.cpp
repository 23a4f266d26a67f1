/*
 * Creates the five viewers, hangs them as tabs on the given tab widget and hands each record value
 * to the viewer its entry names. Load resolves relative values against ProgramFolder at the time
 * of the call, so that folder has to be set beforehand; while it is empty they pass on unchanged.
 * SelectionChanged only stops the Flash timer and leaves the loaded pages alone.
 */
#include "TViewerPages.h"

#include "TFlashViewer.h"
#include "TMediaViewer.h"
#include "TNotepadViewer.h"
#include "TPictureViewer.h"
#include "TViewerFiles.h"
#include "TWebViewer.h"

#include <QStyle>
#include <QTabWidget>
#include <QTimer>

TViewerPages::TViewerPages(QTabWidget* pageControl)
    : Media(new TMediaViewer(pageControl)), Flash(new TFlashViewer(pageControl)),
      Picture(new TPictureViewer(pageControl)), Web(new TWebViewer(pageControl)),
      Notepad(new TNotepadViewer(pageControl))
{
    QStyle* style = pageControl->style();
    // addTab appends, so the row order here is the tab order, after any tabs already there.
    const struct {
        QWidget* page;
        const char* name;
        const char* caption;
        QStyle::StandardPixmap icon;
    } pages[] = {
        {Media, "TabSheetMedia", "视频播放器", QStyle::SP_MediaPlay},
        {Flash, "TabSheetFlash", "Flash播放器", QStyle::SP_MediaSeekForward},
        {Picture, "TabSheetPic", "图象显示器", QStyle::SP_DesktopIcon},
        {Web, "TabSheetWeb", "网页浏览器", QStyle::SP_DriveNetIcon},
        {Notepad, "TabSheetNotePad", "记事本", QStyle::SP_FileDialogContentsView},
    };
    for (const auto& page : pages) {
        page.page->setObjectName(QLatin1String(page.name));
        pageControl->addTab(page.page, style->standardIcon(page.icon),
                            QString::fromUtf8(page.caption));
    }
}

void TViewerPages::Load(const QList<TViewerLoad>& loads)
{
    for (const TViewerLoad& load : loads) {
        const QString path = ViewerFiles::Resolve(load.Value, ProgramFolder);
        switch (load.Viewer) {
        case TViewerLoad::Media:
            Media->LoadMediaViewer(path);
            break;
        case TViewerLoad::Flash:
            Flash->LoadFlashViewer(path);
            break;
        case TViewerLoad::Picture:
            Picture->LoadPictureViewer(path);
            break;
        case TViewerLoad::Web:
            Web->LoadWebViewer(ViewerFiles::ResolveAddress(load.Value, ProgramFolder));
            break;
        case TViewerLoad::Notepad:
            Notepad->LoadNotepadViewer(path);
            break;
        }
    }
}

void TViewerPages::SelectionChanged()
{
    Flash->TimerFlash->stop();
}
