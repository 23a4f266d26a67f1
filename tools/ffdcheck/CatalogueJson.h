#pragma once

#include <QByteArray>

struct TINIParams;
struct TSystemList;

// One JSON object per catalogue, keys in declaration order, texts in UTF-8.
QByteArray CatalogueJson(const TINIParams& catalogue, const QString& tablePrefix);
QByteArray SystemListJson(const TSystemList& systems);
