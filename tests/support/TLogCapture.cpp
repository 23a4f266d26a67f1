/*
 * Puts a handler in front of Qt's message handler and stores the "shell." lines, passing other
 * messages to the handler it replaced. Qt's handler is a plain function, so it finds the capture
 * through one global pointer; only one capture may live at a time.
 */
#include "TLogCapture.h"

#include <QLoggingCategory>
#include <QMutexLocker>

#include <atomic>

namespace {
std::atomic<TLogCapture*> current = nullptr;
} // namespace

TLogCapture::TLogCapture(Rules rules) : rulesSet_(rules == Rules::On)
{
    // Set before the handler is installed, so Handle finds the capture from its first message.
    current = this;
    previous_ = qInstallMessageHandler(&TLogCapture::Handle);
    if (rulesSet_)
        QLoggingCategory::setFilterRules(QStringLiteral("shell.*=true"));
}

TLogCapture::~TLogCapture()
{
    if (rulesSet_)
        QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous_);
    current = nullptr;
}

void TLogCapture::Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    TLogCapture* capture = current;
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    // The dot matters: "shell.db" is stored, while "shellfish" goes on to the previous handler.
    if (!capture || !category.startsWith(QLatin1String("shell."))) {
        if (capture && capture->previous_)
            capture->previous_(type, context, text);
        return;
    }
    QMutexLocker lock(&capture->mutex_);
    capture->lines_.append({category, type, text});
}

QList<TLogCapture::Line> TLogCapture::Lines() const
{
    // Returns a copy made under the lock, so Texts and Dump can loop while other threads log.
    QMutexLocker lock(&mutex_);
    return lines_;
}

QStringList TLogCapture::Texts(const QString& category, QtMsgType type) const
{
    QStringList texts;
    for (const Line& line : Lines()) {
        if (line.category == category && line.type == type)
            texts.append(line.text);
    }
    return texts;
}

QString TLogCapture::Dump() const
{
    QString dump;
    for (const Line& line : Lines())
        dump += line.category + QStringLiteral(": ") + line.text + u'\n';
    return dump;
}

bool TLogCapture::RulesFromEnvironment()
{
    return qEnvironmentVariableIsSet("QT_LOGGING_RULES") ||
           qEnvironmentVariableIsSet("QT_LOGGING_CONF");
}
