/*
 * Sends the file, colour and font questions to the installed TDialogs, or to the standard dialogs
 * while none is installed. Callers fetch the object through Instance(); the standard class opens
 * real dialogs, while the scripted one takes its answers from lists. Both report a cancel as an
 * empty optional.
 */
#include "TDialogs.h"

#include "TFontColourDialog.h"

#include <QColorDialog>
#include <QFileDialog>

namespace {
TDialogs* installed = nullptr;
}

TDialogs& TDialogs::Instance()
{
    static TStandardDialogs standard;
    return installed ? *installed : standard;
}

TDialogs* TDialogs::Install(TDialogs* dialogs)
{
    // Handing back the previous pointer lets TScopedDialogAnswers objects nest, provided they are
    // destroyed in the reverse order of their creation.
    TDialogs* previous = installed;
    installed = dialogs;
    return previous;
}

std::optional<QString> TStandardDialogs::OpenFileName(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QColor> TStandardDialogs::ChooseColour(const QColor& initial, QWidget* parent)
{
    const QColor colour = QColorDialog::getColor(initial, parent);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

QString TStandardDialogs::NameFilters(const QString& pairs)
{
    // The patterns go into the entry's parentheses, blank-separated, as the
    // dialog reads them; the description stays as written.
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    // "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log);;All (*.*)". The i + 1 bound drops a
    // last description that has no pattern, and makes an empty string give no filter at all.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters.append(parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') +
                       u')');
    return filters.join(QStringLiteral(";;"));
}

std::optional<QString> TStandardDialogs::AskFile(const FileQuestion& question, QWidget* parent)
{
    const QString filters = NameFilters(question.Filter);
    const QString path =
        question.Save ? QFileDialog::getSaveFileName(parent, QString(), question.Start, filters)
                      : QFileDialog::getOpenFileName(parent, QString(), question.Start, filters);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<TFontChoice> TStandardDialogs::ChooseFont(const TFontChoice& initial, QWidget* parent)
{
    TFontColourDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

std::optional<QString> TScopedDialogAnswers::AskFile(const FileQuestion& question, QWidget*)
{
    ++fileQuestions;
    asked.append(question);
    // A scripted entry may itself be an empty optional, which plays a cancel in the middle of a
    // script.
    return files.isEmpty() ? std::nullopt : files.takeFirst();
}

std::optional<TFontChoice> TScopedDialogAnswers::ChooseFont(const TFontChoice& initial, QWidget*)
{
    ++fontQuestions;
    fontStarts.append(initial);
    return fonts.isEmpty() ? std::nullopt : fonts.takeFirst();
}

std::optional<QString> TScopedDialogAnswers::OpenFileName(QWidget*)
{
    // Shares its list and counter with AskFile(), so a script must hold the answers in the order
    // of both kinds of call; nothing is added to `asked` here.
    ++fileQuestions;
    return files.isEmpty() ? std::nullopt : files.takeFirst();
}

std::optional<QColor> TScopedDialogAnswers::ChooseColour(const QColor&, QWidget*)
{
    ++colourQuestions;
    return colours.isEmpty() ? std::nullopt : colours.takeFirst();
}
