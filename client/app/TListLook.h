#pragma once

#include <QColor>
#include <QFont>

class QListWidget;
class QStackedWidget;
class QTreeWidget;

// The look of the record list, which shows in one of two widgets: the icon
// and list styles in a list widget, the details style in a tree widget. Each
// setting applies to both, so a style change keeps the others.
class TListLook {
public:
    // List view styles, in the order of their actions.
    enum Style { LargeIcons, SmallIcons, ListOnly, Report };

    TListLook(QStackedWidget* stack, QListWidget* icons, QTreeWidget* report);

    void SetStyle(Style style);
    // Whole-row selection: off, only the caption of a row is selected.
    void SetRowSelect(bool on);
    void SetGrid(bool on);
    void SetBackground(const QColor& colour);
    // The font of the items' text, and the colour that text is written in.
    void SetFont(const QFont& font, const QColor& colour);

    Style CurrentStyle() const { return style_; }
    bool RowSelect() const { return rowSelect_; }
    bool Grid() const { return grid_; }
    QColor Background() const;
    QFont Font() const;
    QColor FontColour() const;

private:
    QStackedWidget* stack_;
    QListWidget* icons_;
    QTreeWidget* report_;
    Style style_ = LargeIcons;
    bool rowSelect_ = false;
    bool grid_ = false;
};
