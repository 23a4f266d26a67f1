#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the main window shows after a selection, decided without widgets: the
// window copies these values into its controls.

// A summary label "LE" + Number on the left strip; its top edge is Number * 25 + 40.
struct TSummaryLabel {
    int Number = 0;
    int Left = 0;
    QString Text;
    int Top() const { return Number * 25 + 40; }
    bool operator==(const TSummaryLabel&) const = default;
};

struct TListItem {
    QString Caption;
    int Image = 0;
    QStringList SubItems;
    bool operator==(const TListItem&) const = default;
};

// The paging bar under the record list.
struct TPagingBar {
    bool Visible = false;
    bool First = false, Prior = false, Next = false, Last = false;
    QString FirstHint, PriorHint, NextHint, LastHint;
};

// A document a field of the shown record points to, for one of the viewer tabs.
struct TViewerLoad {
    enum Kind { Media, Flash, Picture, Web, Notepad };
    Kind Viewer = Media;
    QString Value;
    bool operator==(const TViewerLoad&) const = default;
};

// Enabled and visible states of the record commands. A visibility without a
// value stays as it was.
struct TCommandStates {
    bool NavUp = false, NavBack = false, NavForward = false;
    bool Del = false, Property = false, New = false;
    std::optional<bool> DelVisible, NewVisible;
};

struct TBrowserView {
    enum Pane { Nothing, List, Detail };
    Pane Shown = Nothing;

    QString Title;   // LabelTitle: at most 12 bytes, then "..."
    QString Caption; // the main window's caption: the whole node text
    QList<TSummaryLabel> Labels;

    // List pane.
    QStringList Columns;
    QList<TListItem> Items;
    // Widths set while the rows were added: the last item decides them.
    QList<int> ColumnWidths;
    TPagingBar Paging;
    std::optional<QString> StatusText;

    // Detail pane.
    int ActiveTab = 0;
    QList<QPair<QString, QString>> Grid;
    QString DataStat;
    QList<TViewerLoad> Loads;

    TCommandStates Commands;
};
