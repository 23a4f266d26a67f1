/*
 * Builds the 9-point font, its families listed in order of preference.
 */
#include "SongFont.h"

#include <QStringList>

QFont SongFont()
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPointSize(9);
    return font;
}
