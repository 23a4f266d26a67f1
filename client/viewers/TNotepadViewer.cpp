/*
 * Lets the user open, edit and save one text file. Opening runs through TNotepadFile::Read, which
 * hands the text to the editor and the encoding and line-break style to File; saving sends the
 * editor's text back through File, so the two must come from the same read. Both ways of replacing
 * the text first ask mayReplaceText, which may itself run a save. The path lives in the status
 * strip's tool tip, where CurrentPath reads it to start the file dialogs.
 */
#include "TNotepadViewer.h"

#include "SongFont.h"
#include "TDialogs.h"
#include "TMessages.h"
#include "TStatusStrip.h"
#include "TTextEditor.h"
#include "TViewerFiles.h"
#include "ViewersLog.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

const QString TNotepadViewer::Filter =
    QStringLiteral("文本文件(*.txt)|*.txt|网页文件(*.htm,*.html,*.asp)|*.htm;*.html;*.asp|"
                   "配置文件(*.ini)|*.ini|所有格式|*.*");

TNotepadViewer::TNotepadViewer(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    NotePadPlayerPanel = new QWidget(this);
    NotePadPlayerPanel->setObjectName(QStringLiteral("NotePadPlayerPanel"));
    auto* panelLayout = new QVBoxLayout(NotePadPlayerPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    RichEdit = new TTextEditor(NotePadPlayerPanel);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    RichEdit->setFont(SongFont());
    QPalette palette = RichEdit->palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    RichEdit->setPalette(palette);
    panelLayout->addWidget(RichEdit);
    layout->addWidget(NotePadPlayerPanel, 1);

    NotePadStatPanel = new TStatusStrip(QStringLiteral("NotePadStatPanel"), this);
    connect(
        NotePadStatPanel->AddButton(QStringLiteral("SpeedButton28"), QStringLiteral("打开文件")),
        &QToolButton::clicked, this, &TNotepadViewer::SpeedButton28Click);
    connect(
        NotePadStatPanel->AddButton(QStringLiteral("SpeedButton29"), QStringLiteral("保存文件")),
        &QToolButton::clicked, this, &TNotepadViewer::SpeedButton29Click);
    NotePadStatPanel->Row->addStretch(1);
    layout->addWidget(NotePadStatPanel);
}

QString TNotepadViewer::CurrentPath() const
{
    return NotePadStatPanel->toolTip();
}

QString TNotepadViewer::Text() const
{
    return RichEdit->Text();
}

bool TNotepadViewer::Modified() const
{
    return RichEdit->IsModified();
}

// Unmodified text may go without a question. Answering yes counts as permission only when saveText
// really wrote the file: a cancelled file dialog or a failed write gives false, and the edits stay
// in the editor.
bool TNotepadViewer::mayReplaceText()
{
    if (!Modified())
        return true;
    switch (TMessages::Instance().QuestionWithCancel(QStringLiteral("文件已修改，是否保存？"))) {
    case TMessages::Answer::Yes:
        return saveText();
    case TMessages::Answer::No:
        return true;
    case TMessages::Answer::Cancel:
        break;
    }
    return false;
}

void TNotepadViewer::LoadNotepadViewer(const QString& value)
{
    if (!mayReplaceText())
        return;
    // Path and text are cleared before the read, so a blank or unreadable `value` leaves an empty
    // editor with no path rather than the previous file's.
    NotePadStatPanel->setToolTip(QString());
    RichEdit->SetText(QString());
    if (ViewerFiles::IsBlank(value))
        return;
    QString text, error;
    bool tooLarge = false;
    if (!TNotepadFile::Read(value, File, text, error, &tooLarge)) {
        qCInfo(lcViewers).noquote() << "no text from" << value << "--" << error;
        // A file too large says how large a file may be.
        TMessages::Instance().Error(tooLarge ? error : QStringLiteral("无效的文件！"));
        return;
    }
    RichEdit->SetText(text);
    NotePadStatPanel->setToolTip(value);
}

void TNotepadViewer::SpeedButton28Click()
{
    if (!mayReplaceText())
        return;
    const std::optional<QString> chosen =
        TDialogs::Instance().AskFile({false, CurrentPath(), Filter}, this);
    if (!chosen)
        return;
    QString text, error;
    // Read assigns File only when it succeeds, so a refused file leaves the shown text and its
    // encoding as they were.
    if (!TNotepadFile::Read(*chosen, File, text, error)) {
        TMessages::Instance().Error(error);
        return;
    }
    RichEdit->SetText(text);
}

void TNotepadViewer::SpeedButton29Click()
{
    saveText();
}

// The dialog is shown for every save, starting from the current path. A cancelled dialog gives
// false without a message, a failed write gives false with one.
bool TNotepadViewer::saveText()
{
    const std::optional<QString> chosen =
        TDialogs::Instance().AskFile({true, CurrentPath(), Filter}, this);
    if (!chosen)
        return false;
    QString error;
    if (!File.Save(*chosen, Text(), error)) {
        TMessages::Instance().Error(error);
        return false;
    }
    // Only after the write has succeeded: until then the edits still count as unsaved and
    // mayReplaceText goes on asking about them.
    RichEdit->MarkUnmodified();
    return true;
}
