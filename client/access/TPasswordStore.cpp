#include "TPasswordStore.h"

#include "AccessLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <sodium.h>

namespace {

const QString Group = QStringLiteral(".334");
const QString Key = QStringLiteral(".334/.443");
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void InitSodium()
{
    // sodium_init is idempotent, but once is enough.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        qFatal("libsodium could not be initialised");
}

// Creates the file empty and private before QSettings first writes it, since
// QSettings would create it with the default (world-readable) mode but keeps
// the mode of a file that exists.
bool EnsurePrivateFile(const QString& path, QString& error)
{
    const QFileInfo info(path);
    QDir folder = info.dir();
    if (!folder.exists()) {
        if (!folder.mkpath(QStringLiteral("."))) {
            error = QStringLiteral("无法创建文件夹: ") + folder.path();
            return false;
        }
        QFile::setPermissions(folder.path(), OwnerOnly | QFileDevice::ExeOwner);
    }
    if (!info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly)) {
            error = QStringLiteral("无法创建文件: ") + path;
            return false;
        }
    }
    return true;
}

} // namespace

const QString TPasswordStore::NotSetMarker = QString(38, u'j');

TPasswordStore::TPasswordStore(const QString& filePath) : filePath_(filePath)
{
    InitSodium();
}

QString TPasswordStore::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Shell/ClientLogin.ini");
}

QString TPasswordStore::ReadStoredValue()
{
    bool entryExists = false;
    QString value;
    {
        const QSettings settings(filePath_, QSettings::IniFormat);
        entryExists = settings.childGroups().contains(Group);
        value = settings.value(Key).toString();
    }
    if (entryExists)
        return value;
    // A failed write only means the marker is not kept; registering the
    // first password reports the fault.
    WriteValue(NotSetMarker);
    return NotSetMarker;
}

bool TPasswordStore::WritePassword(const QString& password)
{
    const QString hash = Hash(password);
    if (hash.isEmpty()) {
        qCInfo(lcAccess) << "libsodium could not hash the password";
        lastError_ = QStringLiteral("无法计算密码的散列值");
        return false;
    }
    return WriteValue(hash);
}

bool TPasswordStore::WriteValue(const QString& value)
{
    lastError_.clear();
    if (!EnsurePrivateFile(filePath_, lastError_)) {
        qCInfo(lcAccess).noquote()
            << "the password store" << filePath_ << "cannot be made private --" << lastError_;
        return false;
    }
    QSettings::Status status;
    {
        QSettings settings(filePath_, QSettings::IniFormat);
        const QVariant previous = settings.value(Key);
        settings.setValue(Key, value);
        settings.sync();
        status = settings.status();
        // QSettings keeps an unwritten change in its process-wide cache and
        // writes it with some later sync: a refused password must not turn
        // up in the store afterwards, so the pending change is taken back.
        if (status != QSettings::NoError) {
            if (previous.isValid())
                settings.setValue(Key, previous);
            else
                settings.remove(Key);
        }
    }
    // A file that someone made readable to others is made private again.
    const bool private_ = QFile::setPermissions(filePath_, OwnerOnly);
    if (status != QSettings::NoError || !private_) {
        qCInfo(lcAccess).noquote()
            << "the password store" << filePath_ << "was not written --"
            << (status == QSettings::AccessError   ? "access refused"
                : status == QSettings::FormatError ? "not a settings file"
                                                   : "its permissions could not be set");
        lastError_ = QStringLiteral("无法写入文件: ") + filePath_;
        return false;
    }
    return true;
}

QString TPasswordStore::Hash(const QString& password)
{
    InitSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool TPasswordStore::IsHash(const QString& stored)
{
    // The whole PHC string that libsodium writes and reads: a clear-text
    // password of an earlier installation will not look like this.
    static const QRegularExpression form(QStringLiteral(
        R"(^\$argon2id?\$v=\d+\$m=\d+,t=\d+,p=\d+\$[A-Za-z0-9+/]+\$[A-Za-z0-9+/]+$)"));
    return form.match(stored).hasMatch();
}

bool TPasswordStore::IsClearText(const QString& stored)
{
    return stored != NotSetMarker && !IsHash(stored);
}

bool TPasswordStore::Verify(const QString& typed, const QString& stored)
{
    if (stored.isEmpty() || stored == NotSetMarker)
        return false;
    if (!IsHash(stored))
        return typed == stored;
    InitSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}
