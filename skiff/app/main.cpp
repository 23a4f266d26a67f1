// Skiff: with no arguments the window, otherwise the command line.
#include "ChineseTranslation.h"
#include "TMessageBoxes.h"
#include "TProgramFolders.h"
#include "TSkiffArtwork.h"
#include "TSkiffCommandLine.h"
#include "uClientMain.h"
#include "uCommon.h"
#include "uSocketCommon.h"

#include <QApplication>
#include <QPixmap>

int main(int argc, char** argv)
{
    // Each piece's lockstep exchange runs in the event loop; the plain poll
    // loop takes fewer system calls per message than the GLib one.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    if (argc > 1) {
        QCoreApplication application(argc, argv);
        return RunSkiffCommandLine(application.arguments().mid(1),
                                   QCoreApplication::applicationDirPath());
    }
    QApplication application(argc, argv);
    InstallChineseTranslation(application);
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString received = TProgramFolders::ReceivedFilesFolder(programFolder);
    MakeSureOfFolder(received);
    QCoreApplication::setApplicationName(QStringLiteral("澄川文件传输机1.0"));
    TMessageBoxes messages;
    TMessages::Install(&messages);
    application.setWindowIcon(QPixmap::fromImage(TSkiffArtwork::Icon(64)));
    TFClientMain window(received, OwnAddress(), TSkiffHost::FolderLineFor(received, programFolder));
    window.show();
    const int code = QApplication::exec();
    TMessages::Install(nullptr);
    return code;
}
