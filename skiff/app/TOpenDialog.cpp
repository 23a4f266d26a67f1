/*
 * Keeps one replaceable open-file dialog for the program: callers ask Instance(), which is the
 * desktop's dialog unless Install() has put another in its place.
 */
#include "TOpenDialog.h"

#include <QFileDialog>

namespace {

class TDesktopOpenDialog : public TOpenDialog {
public:
    QString ChooseFile(QWidget* parent) override { return QFileDialog::getOpenFileName(parent); }
};

TDesktopOpenDialog desktopDialog;
TOpenDialog* installed = &desktopDialog;

} // namespace

TOpenDialog& TOpenDialog::Instance()
{
    return *installed;
}

TOpenDialog* TOpenDialog::Install(TOpenDialog* dialog)
{
    TOpenDialog* previous = installed;
    installed = dialog ? dialog : &desktopDialog;
    return previous;
}

TScopedOpenDialogAnswers::TScopedOpenDialogAnswers(QStringList answers)
    : answers_(std::move(answers)), previous_(TOpenDialog::Install(this))
{
}

// Puts back the dialog found at construction, so nested objects must end in reverse order of their
// creation.
TScopedOpenDialogAnswers::~TScopedOpenDialogAnswers()
{
    TOpenDialog::Install(previous_);
}

QString TScopedOpenDialogAnswers::ChooseFile(QWidget*)
{
    ++asked;
    return answers_.isEmpty() ? QString() : answers_.takeFirst();
}
