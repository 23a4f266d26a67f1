#pragma once

#include <QFrame>

class QHBoxLayout;
class QToolButton;

// The dark grey strip with lime captions under each viewer; its tool tip
// holds the viewer's current path.
class TStatusStrip : public QFrame {
    Q_OBJECT
public:
    TStatusStrip(const QString& name, QWidget* parent);

    // A flat button on `row` (the strip's own row unless given).
    QToolButton* AddButton(const QString& name, const QString& caption, QHBoxLayout* row = nullptr);
    QHBoxLayout* Row;
};
