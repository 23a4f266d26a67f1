#pragma once

#include <QAccessibleWidget>

class TTextEditor;

// What screen readers read of the notepad's editor: its text, cursor,
// selection and where each character stands. Offsets count characters of the
// whole text, a line break counting one.
class TTextEditorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TTextEditorAccessible(TTextEditor* editor);

    // Makes the editors answer through this interface.
    static void Install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TTextEditor* editor() const;
};
