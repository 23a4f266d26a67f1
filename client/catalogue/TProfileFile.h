#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// A Windows profile (INI) file in the GBK code page, read once into an index.
// The reading rules:
// - section and key names match without regard to letter case, and the first
//   matching line counts;
// - a section header is "[" name "]" (the last "]" of the line closes it); a
//   line that opens with "[" but has no "]" is no header;
// - a key line is key "=" value, split at the first "="; blanks around both
//   are removed, and lines without "=" carry no key;
// - a value is at most 2047 bytes, longer ones are cut there;
// - a missing section or key gives the caller's default;
// - numbers are decimal or, after "0x"/"0X", hexadecimal; anything else
//   gives the default; booleans are numbers, 0 false and others true.
class TProfileFile {
public:
    static constexpr qsizetype MaxValueBytes = 2047;

    TProfileFile() = default;
    // A file that cannot be read gives an index without keys.
    static TProfileFile Load(const QString& path);
    static TProfileFile Parse(const QByteArray& gbkBytes);

    bool Contains(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    qint32 ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // The number rule on its own: decimal or "0x" hexadecimal, whole text.
    static bool ParseInteger(const QString& text, qint32* value);

    // Many keys of one section: the section is looked up once and each key is
    // given in index form (IndexName), so that nothing is lower-cased again.
    // Names and values are views into the file's text, which the index keeps:
    // reading a file makes no string per line.
    using Section = QHash<QStringView, QStringView>;
    // The section's keys, or nullptr when the file has no such section.
    const Section* FindSection(const QString& section) const;
    // The form section and key names are matched in: each character lowered.
    static QString IndexName(QStringView name);
    static QString ReadString(const Section* section, const QString& indexedKey,
                              const QString& defaultValue);

private:
    const QStringView* Find(const QString& section, const QString& key) const;
    // `value` cut to MaxValueBytes, as a view that lives as long as the index.
    QStringView fit(QStringView value);

    QString text_;       // the decoded file
    QString folded_;     // the same, each character lowered: the names are read here
    QList<QString> cut_; // values that a cut changed beyond a prefix
    // Lowered section -> lowered key -> value.
    QHash<QStringView, Section> sections_;
};
