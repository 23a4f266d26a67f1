#pragma once

#include "TNotepadFile.h"

#include <QWidget>

class TStatusStrip;
class TTextEditor;

// "记事本": a plain-text editor over one file, saved back in the encoding and
// line breaks it was read with.
class TNotepadViewer : public QWidget {
    Q_OBJECT
public:
    explicit TNotepadViewer(QWidget* parent = nullptr);

    static const QString Filter;

    void LoadNotepadViewer(const QString& value);
    void SpeedButton28Click(); // 打开文件
    void SpeedButton29Click(); // 保存文件

    QString CurrentPath() const;
    // The text as the editor holds it, lines joined by "\n".
    QString Text() const;
    // Whether the text differs from the file last read or written.
    bool Modified() const;
    // How the text shown was read, and so how it is written.
    TNotepadFile File;

    QWidget* NotePadPlayerPanel;
    TTextEditor* RichEdit;
    TStatusStrip* NotePadStatPanel;

private:
    // Before the text is replaced: unsaved edits are saved, dropped or kept
    // as the user answers; false when they are kept.
    bool mayReplaceText();
    // "保存文件"; false when nothing was written.
    bool saveText();
};
