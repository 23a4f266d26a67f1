/*
 * Checks how TDesktopSettings gets its two support addresses from an ini file and how it cuts the
 * site address down to its root. The Read tests name or write small ini files in a test folder and
 * compare both fields, so fallback and override are seen side by side. The root test needs no
 * file: it sets the field on a fresh object and asks for the root.
 */
#include "TDesktopSettings.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

TEST(TDesktopSettings, PlaceholdersWithoutAFile)
{
    TTestFolder folder;
    const TDesktopSettings settings =
        TDesktopSettings::Read(folder.Path(QStringLiteral("missing.ini")));
    EXPECT_EQ(settings.SupportSiteAddress, QStringLiteral("http://www.example.com/shell/"));
    EXPECT_EQ(settings.SupportMailAddress, QStringLiteral("support@example.com"));
}

TEST(TDesktopSettings, FileOverridesWhatItNames)
{
    TTestFolder folder;
    const QString both =
        folder.WriteBytes(QStringLiteral("both.ini"),
                          "[Support]\nSupportSiteAddress=https://help.example.org/a/b.html\n"
                          "SupportMailAddress=help@example.org\n");
    TDesktopSettings settings = TDesktopSettings::Read(both);
    EXPECT_EQ(settings.SupportSiteAddress, QStringLiteral("https://help.example.org/a/b.html"));
    EXPECT_EQ(settings.SupportMailAddress, QStringLiteral("help@example.org"));

    // The site key is absent here, so its default must come back although the previous Read gave
    // another address: nothing carries over between reads.
    const QString mailOnly = folder.WriteBytes(QStringLiteral("mail.ini"),
                                               "[Support]\nSupportMailAddress=desk@example.net\n");
    settings = TDesktopSettings::Read(mailOnly);
    EXPECT_EQ(settings.SupportSiteAddress, QStringLiteral("http://www.example.com/shell/"));
    EXPECT_EQ(settings.SupportMailAddress, QStringLiteral("desk@example.net"));
}

TEST(TDesktopSettings, SiteRootDropsThePagePath)
{
    struct Case {
        QString site;
        QString root;
    };
    // Scheme, host and port stay while user info, path, query and fragment go; an address without
    // a scheme is cut at its first slash.
    const Case cases[] = {
        {QStringLiteral("http://support.example.com/shell/index.html"),
         QStringLiteral("http://support.example.com")},
        {QStringLiteral("https://example.org:8443/a/b?c=d#e"),
         QStringLiteral("https://example.org:8443")},
        {QStringLiteral("http://user:pw@example.org/x"), QStringLiteral("http://example.org")},
        {QStringLiteral("http://example.org"), QStringLiteral("http://example.org")},
        {QStringLiteral("www.example.org/help/index.htm"), QStringLiteral("www.example.org")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site.toStdString());
        TDesktopSettings settings;
        settings.SupportSiteAddress = c.site;
        EXPECT_EQ(settings.SupportSiteRoot(), c.root);
    }
}
