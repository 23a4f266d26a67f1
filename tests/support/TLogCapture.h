#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The lines the "shell.*" log categories write while it lives, taken from
// Qt's message handler, from any thread. With Rules::On every level of those
// categories is turned on, as QT_LOGGING_RULES="shell.*=true" turns them on;
// with Rules::Default they keep the levels the program gives them.
class TLogCapture {
public:
    enum class Rules { On, Default };
    struct Line {
        QString category;
        QtMsgType type;
        QString text;
    };

    explicit TLogCapture(Rules rules = Rules::On);
    ~TLogCapture();
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    QList<Line> Lines() const;
    // The texts of the lines of `category` of that type.
    QStringList Texts(const QString& category, QtMsgType type) const;
    // Every line's category and text, one a line, for failure messages.
    QString Dump() const;

    // Rules from the environment outrank the program's own: a check of the
    // default levels means nothing under them.
    static bool RulesFromEnvironment();

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    mutable QMutex mutex_;
    QList<Line> lines_;
    QtMessageHandler previous_;
    bool rulesSet_;
};
