// Client: the program entry.
#include "ChineseTranslation.h"
#include "InitMSGUnit.h"
#include "MainUnit.h"
#include "TDBDataModule.h"
#include "TLauncher.h"
#include "TMessageBoxes.h"
#include "TPasswordStore.h"
#include "UnitLogin.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallChineseTranslation(app);
    TMessageBoxes messages;
    TMessages::Install(&messages);
    TDesktopLauncher launcher;
    TLauncher::Install(&launcher);

    // Creation order: the main window, the reading-data window, the database
    // module; the main window's creation must not touch the database.
    TCMainForm form(QApplication::applicationFilePath(), app.arguments().mid(1));
    TInitMSGFORM reading;
    TDBDataModule db(form.ProgramFolder);
    form.SetCompanions(&reading, &db);

    TPasswordStore store;
    form.Login = [&] { return TFormLogin::Run(store, &form); };
    if (!form.FormShow())
        return 0;
    form.showMaximized();
    const int status = app.exec();
    TMessages::Install(nullptr);
    TLauncher::Install(nullptr);
    return status;
}
