/*
 * Applies the view settings of a record list to the two widgets that can show it. The style picks
 * the visible widget of the stack, while colours and font are written to both, so the hidden one
 * is up to date when it is switched in. Row selection and grid lines concern the report alone; the
 * grid is drawn by a delegate that the constructor installs and SetGrid later switches.
 */
#include "TListLook.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

// Draws each cell as usual, then, with grid lines on, its right and bottom
// edges, so the cells form a grid.
class TGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool grid = false;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!grid)
            return;
        // The view uses one painter for many cells, so the pen must not leak into the next.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        const QRect r = option.rect;
        // Two edges are enough: a neighbour's right or bottom line serves as this cell's left or
        // top one.
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

} // namespace

TListLook::TListLook(QStackedWidget* stack, QListWidget* icons, QTreeWidget* report)
    : stack_(stack), icons_(icons), report_(report)
{
    // The view does not own its delegate; the parent given here deletes it.
    report_->setItemDelegate(new TGridDelegate(report_));
    report_->setAllColumnsShowFocus(false);
    SetRowSelect(false);
    SetStyle(LargeIcons);
}

void TListLook::SetStyle(Style style)
{
    style_ = style;
    stack_->setCurrentWidget(style == Report ? static_cast<QWidget*>(report_) : icons_);
    icons_->setViewMode(style == LargeIcons ? QListView::IconMode : QListView::ListMode);
    icons_->setIconSize(style == LargeIcons ? QSize(32, 32) : QSize(16, 16));
    // ListOnly fills a column downwards before starting the next; the icon styles fill rows.
    icons_->setFlow(style == ListOnly ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setResizeMode(QListView::Adjust);
}

void TListLook::SetRowSelect(bool on)
{
    rowSelect_ = on;
    report_->setSelectionBehavior(on ? QAbstractItemView::SelectRows
                                     : QAbstractItemView::SelectItems);
    // A row selected before keeps its selection in the new way.
    if (QTreeWidgetItem* item = report_->currentItem()) {
        // Clears what the old behaviour selected, so that just the current row, or its caption
        // cell in column 0, is selected again.
        report_->clearSelection();
        if (on)
            report_->setCurrentItem(item);
        else
            report_->setCurrentItem(item, 0);
    }
}

void TListLook::SetGrid(bool on)
{
    grid_ = on;
    // The cast relies on the constructor's delegate still being installed; another delegate on the
    // report would break it.
    static_cast<TGridDelegate*>(report_->itemDelegate())->grid = on;
    // The view cannot notice a flag changed inside its delegate, so the repaint is asked for here.
    report_->viewport()->update();
}

void TListLook::SetBackground(const QColor& colour)
{
    for (QWidget* list : {static_cast<QWidget*>(icons_), static_cast<QWidget*>(report_)}) {
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, colour);
        list->setPalette(palette);
    }
}

void TListLook::SetFont(const QFont& font, const QColor& colour)
{
    for (QWidget* list : {static_cast<QWidget*>(icons_), static_cast<QWidget*>(report_)}) {
        list->setFont(font);
        QPalette palette = list->palette();
        palette.setColor(QPalette::Text, colour);
        list->setPalette(palette);
    }
}

// The setters write both widgets alike, so reading the report is enough.
QColor TListLook::Background() const
{
    return report_->palette().color(QPalette::Base);
}

QFont TListLook::Font() const
{
    return report_->font();
}

QColor TListLook::FontColour() const
{
    return report_->palette().color(QPalette::Text);
}
