#pragma once

#include <QString>

// The product's support addresses, shown by the splash and about windows.
// Read from group "Support" of the program's settings file; a key that is
// not there keeps its built-in value.
struct TDesktopSettings {
    QString SupportSiteAddress = QStringLiteral("http://www.example.com/shell/");
    QString SupportMailAddress = QStringLiteral("support@example.com");

    static TDesktopSettings Read(const QString& path = DefaultPath());
    // The program's settings file in the user's configuration folder.
    static QString DefaultPath();

    // The site's root: the address without its page path ("http://host").
    QString SupportSiteRoot() const;
};
