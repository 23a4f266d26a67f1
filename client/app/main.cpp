// Client: the program entry.
#include "ChineseTranslation.h"
#include "InitMSGUnit.h"
#include "MainUnit.h"
#include "TDBDataModule.h"
#include "TLauncher.h"
#include "TMessageBoxes.h"
#include "TPasswordStore.h"
#include "TStandardOptions.h"
#include "UnitLogin.h"

#include <QApplication>

namespace {

const QString Usage = QStringLiteral("usage: Client      open the systems of system.ini\n"
                                     "       Client R    open the recycle bin");

} // namespace

int main(int argc, char** argv)
{
    // --help and --version need no display: they are answered before the window system starts.
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    if (const auto answered = TStandardOptions::Answer(raw, QStringLiteral("Client"), Usage))
        return *answered;
    // The web viewer's engine shares the window system's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The toolkit has taken its own options (-platform, -style, ...) by now;
    // what is left are operands, of which a first "R" opens the recycle bin.
    TStandardOptions::TOptions options({}, {}, true);
    if (!options.Parse(app.arguments().mid(1)))
        return TStandardOptions::UsageError(
            QStringLiteral("Client"), QStringLiteral("unknown option ") + options.Wrong(), Usage);
    InstallChineseTranslation(app);
    TMessageBoxes messages;
    TMessages::Install(&messages);
    TDesktopLauncher launcher;
    TLauncher::Install(&launcher);

    // Creation order: the main window, the reading-data window, the database
    // module; the main window's creation must not touch the database.
    TCMainForm form(QApplication::applicationFilePath(), options.Positional());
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
