#pragma once

#include "TLineLayouts.h"
#include "TTextLines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QTextLayout>

#include <functional>

// A plain-text editor without wrapping over TTextLines. It lays out only the
// lines it shows, so opening a file of hundreds of thousands of lines costs
// little more than decoding it. It has what a user expects of a notepad: a
// cursor and selection by keys and mouse, typing and input methods, the
// clipboard, undo and redo, and a context menu.
class TTextEditor : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Position = TTextLines::Position;

    explicit TTextEditor(QWidget* parent = nullptr);

    // Replaces the text, forgets the undo and puts the cursor at the start.
    void SetText(const QString& text);
    QString Text() const { return lines_.Text(); }
    const TTextLines& Lines() const { return lines_; }
    // Whether the text differs from the one set or last marked as saved.
    bool IsModified() const { return lines_.IsModified(); }
    void MarkUnmodified() { lines_.MarkUnmodified(); }

    Position Cursor() const { return cursor_; }
    // Moves the cursor; with `select` the selection's other end stays.
    void SetCursor(Position p, bool select = false);
    QString SelectedText() const { return lines_.Between(anchor_, cursor_); }
    // Replaces the selection by `text`, as typing or pasting does.
    void Insert(const QString& text, bool typing = false);

    void SelectAll();
    void Copy() const;
    void Cut();
    void Paste();
    void Undo();
    void Redo();

    // The line shown at the top.
    qsizetype FirstShownLine() const;
    // Pieces of lines laid out since the start, for tests and benchmarks.
    qsizetype LayoutsMade() const { return layouts_.LayoutsMade(); }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TTextEditorAccessible;
    // What a key does here, or nothing when the editor leaves it to others.
    std::function<void()> keyAction(const QKeyEvent* e);
    void moveRows(qsizetype rows, bool select);
    void afterEdit(Position cursor);
    qreal lineWidth(qsizetype line) const;
    qreal cursorX(Position p) const;
    Position positionAt(QPoint viewportPoint) const;
    QRect cursorRect() const;
    // Where the character at `p` is drawn, in the viewport.
    QRect characterRect(Position p) const;
    // Offers the selection to other programs as the X11 primary selection.
    void publishSelection() const;
    int rowsShown() const;
    void widen(qreal width);
    void updateMetrics();
    void updateScrollBars();
    void ensureCursorVisible();
    void restartBlink();
    // Repaints and tells the input method where the cursor now is.
    void refresh();
    // Ends a composition in progress: the input method commits it, or, when
    // none answers, what was composed stays as typed text.
    void commitComposition();
    void dropComposition();

    TTextLines lines_;
    Position cursor_;
    Position anchor_;
    // The x the cursor keeps over a run of up and down moves.
    qreal wantedX_ = -1;
    // The composition of an input method, shown at the cursor but not yet
    // text, with its formats (positions within it) and its own cursor.
    QString preedit_;
    QList<QTextLayout::FormatRange> preeditFormats_;
    int preeditCursor_ = 0;
    bool preeditCursorShown_ = true;
    // Laid out lazily, also from the const queries of input methods.
    mutable TLineLayouts layouts_{lines_, cursor_, preedit_, preeditFormats_};
    int lineHeight_ = 1;
    qreal ascent_ = 0;
    // The widest line known: the longest by characters when the text was
    // set, and any wider one shown or edited since.
    qreal widest_ = 0;
    // A press this soon after a double click, this near, is a triple click.
    QElapsedTimer sinceDoubleClick_;
    QPoint doubleClickAt_;
    QBasicTimer blink_;
    bool caretShown_ = true;
};
