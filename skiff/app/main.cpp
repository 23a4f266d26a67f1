// Skiff: with no arguments the window, otherwise the command line.
#include "TMessageBoxes.h"
#include "TSkiffCommandLine.h"
#include "uClientMain.h"
#include "uCommon.h"
#include "uSocketCommon.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (argc > 1) {
        QCoreApplication application(argc, argv);
        return RunSkiffCommandLine(application.arguments().mid(1),
                                   QCoreApplication::applicationDirPath());
    }
    QApplication application(argc, argv);
    MakeSureOfFolder(ReceivedFilesFolder(QCoreApplication::applicationDirPath()));
    QCoreApplication::setApplicationName(QStringLiteral("澄川文件传输机1.0"));
    TMessageBoxes messages;
    TMessages::Install(&messages);
    TFClientMain window(ReceivedFilesFolder(QCoreApplication::applicationDirPath()), OwnAddress());
    window.show();
    const int code = QApplication::exec();
    TMessages::Install(nullptr);
    return code;
}
