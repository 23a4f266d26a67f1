#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class TDBDataModule;

// Makes a system of tables that already exist: reads their columns and keys
// from the database, writes the project file "Projects/NAME/NAME.FFD" and
// adds the system to "system.ini". Every rule is checked before anything is
// written; the database is changed only when asked to add RecFlag columns.
class TNewSystem {
public:
    struct Options {
        QString SystemIni;                 // the list to add to; its folder is the program folder
        QString Name;                      // project name and display name
        QString Connection;                // the project's connection string
        QStringList Tables;                // the chain, top table first
        QMap<QString, QString> Keys;       // table -> key column
        QMap<QString, QString> NameFields; // table -> tree-name column
        bool AddRecFlag = false;
    };
    enum class Failure { None, Usage, Database, Files };

    using Report = std::function<void(const QString&)>;
    explicit TNewSystem(Report report);

    // Reaches the database through `module`, whose program folder must be
    // the folder of Options::SystemIni.
    bool Run(TDBDataModule& module, const Options& options);
    Failure failure() const { return failure_; }
    const QString& Error() const { return error_; }

private:
    bool fail(Failure failure, const QString& why);

    Report report_;
    Failure failure_ = Failure::None;
    QString error_;
};
