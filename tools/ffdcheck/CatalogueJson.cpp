/*
 * Turns a loaded project catalogue or a system list into the JSON text that ffdcheck prints. Both
 * functions hand their values one by one to a small writer that builds the object as UTF-8 text,
 * so the order of the Add calls is the order of the keys. Finish closes the object and gives the
 * text back. Password values are replaced before they reach the writer, which itself hides
 * nothing.
 */
#include "CatalogueJson.h"

#include "TConnectString.h"
#include "TINIParams.h"
#include "TSystemList.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Writes members in the order they are added; QJsonObject would sort them.
class OrderedObject {
public:
    void Add(const char* name, const QJsonValue& value)
    {
        // An empty buffer marks the first member: a then b gives "{", a, ",", b, and Finish adds
        // the closing brace.
        out_ += out_.isEmpty() ? "{\n" : ",\n";
        out_ += "  \"" + QByteArray(name) + "\": " + Serialize(value);
    }
    void Add(const char* name, const QStringList& list)
    {
        Add(name, QJsonArray::fromStringList(list));
    }
    QByteArray Finish() const { return (out_.isEmpty() ? "{" : out_ + "\n") + "}\n"; }

private:
    static QByteArray Serialize(const QJsonValue& value)
    {
        // QJsonDocument serializes only arrays and objects: wrap and unwrap.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Cuts the array's two brackets off: "[5]" has size 3, so mid(1, 1) leaves "5".
        return wrapped.mid(1, wrapped.size() - 2);
    }
    QByteArray out_;
};

} // namespace

QByteArray CatalogueJson(const TINIParams& c, const QString& tablePrefix)
{
    OrderedObject o;
    o.Add("ParamSetuped", c.ParamSetuped);
    o.Add("SystemType", c.SystemType);
    o.Add("QuillmerName", c.QuillmerName);
    o.Add("RootNodeName", c.RootNodeName);
    o.Add("DBParamsNameOptions", c.DBParamsNameOptions);
    // Passwords are never printed: a parameter named like one, and the
    // connection string's, show as "***".
    QStringList values = c.DBParamsValueOptions;
    // Names and values pair by position; value(i) gives an empty name where the name list is
    // shorter.
    for (qsizetype i = 0; i < values.size(); ++i)
        if (TConnectString::IsPasswordKey(c.DBParamsNameOptions.value(i)))
            values[i] = QStringLiteral("***");
    o.Add("DBParamsValueOptions", values);
    o.Add("DBParamsCount", c.DBParamsCount);
    o.Add("ConnectString", TConnectString::Masked(c.ConnectString));
    o.Add("TableCount", c.TableCount);
    o.Add("TableName", c.TableName);
    o.Add("TableAuthorityOptions", c.TableAuthorityOptions);
    o.Add("TableTreeNameOptions", c.TableTreeNameOptions);
    o.Add("TableIndexOptions", c.TableIndexOptions);
    for (const TPerTableSection& s : PlusListSections())
        o.Add(s.section, c.*s.list);
    o.Add("ToolCount", c.ToolCount);
    o.Add("ToolsRunOptions", c.ToolsRunOptions);
    o.Add("ToolsNameOptions", c.ToolsNameOptions);
    o.Add("TablePrefix", tablePrefix);
    return o.Finish();
}

QByteArray SystemListJson(const TSystemList& s)
{
    OrderedObject o;
    o.Add("SystemCount", s.SystemCount);
    o.Add("SystemProjects", s.SystemProjects);
    o.Add("SystemNames", s.SystemNames);
    return o.Finish();
}
