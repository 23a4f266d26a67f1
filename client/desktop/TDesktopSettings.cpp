/*
 * Loads the support addresses from an INI file over the built-in defaults and derives the site's
 * root from the address. Read only reads; nothing is written back.
 */
#include "TDesktopSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

TDesktopSettings TDesktopSettings::Read(const QString& path)
{
    TDesktopSettings settings;
    if (!QFileInfo::exists(path))
        return settings;
    const QSettings file(path, QSettings::IniFormat);
    // The current member serves as the fallback for a missing key; a key that is present but empty
    // replaces it with an empty string.
    settings.SupportSiteAddress =
        file.value(QStringLiteral("Support/SupportSiteAddress"), settings.SupportSiteAddress)
            .toString();
    settings.SupportMailAddress =
        file.value(QStringLiteral("Support/SupportMailAddress"), settings.SupportMailAddress)
            .toString();
    return settings;
}

QString TDesktopSettings::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Shell/Client.ini");
}

QString TDesktopSettings::SupportSiteRoot() const
{
    const QUrl url(SupportSiteAddress, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
        return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                            QUrl::RemoveFragment);
    // No scheme: "host/page" keeps its host.
    return SupportSiteAddress.section(u'/', 0, 0);
}
