#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The open-file dialog of the send command (one file at a time). The program
// installs the desktop's dialog; tests install answers of their own.
class TOpenDialog {
public:
    virtual ~TOpenDialog() = default;
    // The chosen file's full path; empty when the user cancelled.
    virtual QString ChooseFile(QWidget* parent) = 0;

    // The installed instance; the desktop's dialog until something else is installed.
    static TOpenDialog& Instance();
    // Installs `dialog` (not owned; nullptr restores the default) and returns the previous one.
    static TOpenDialog* Install(TOpenDialog* dialog);
};

// Answers with the files it was given, one per question, then with nothing.
class TScopedOpenDialogAnswers : public TOpenDialog {
public:
    explicit TScopedOpenDialogAnswers(QStringList answers);
    ~TScopedOpenDialogAnswers() override;
    TScopedOpenDialogAnswers(const TScopedOpenDialogAnswers&) = delete;
    TScopedOpenDialogAnswers& operator=(const TScopedOpenDialogAnswers&) = delete;

    QString ChooseFile(QWidget* parent) override;
    int asked = 0;

private:
    QStringList answers_;
    TOpenDialog* previous_;
};
