#include "TDialogs.h"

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

std::optional<QString> TScopedDialogAnswers::OpenFileName(QWidget*)
{
    ++fileQuestions;
    return files.isEmpty() ? std::nullopt : files.takeFirst();
}

std::optional<QColor> TScopedDialogAnswers::ChooseColour(const QColor&, QWidget*)
{
    ++colourQuestions;
    return colours.isEmpty() ? std::nullopt : colours.takeFirst();
}
