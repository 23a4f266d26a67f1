/*
 * Builds the strip and its buttons; the style sheet selects by object name, so the strip's name
 * must be set and be usable as a style sheet identifier.
 */
#include "TStatusStrip.h"

#include <QHBoxLayout>
#include <QToolButton>

TStatusStrip::TStatusStrip(const QString& name, QWidget* parent) : QFrame(parent)
{
    setObjectName(name);
    setStyleSheet(QStringLiteral("#%1 { background: rgb(64, 64, 64); }"
                                 "#%1 QToolButton, #%1 QLabel { color: lime; }")
                      .arg(name));
    setAttribute(Qt::WA_StyledBackground);
    Row = new QHBoxLayout(this);
    Row->setContentsMargins(2, 1, 2, 1);
    Row->setSpacing(2);
}

QToolButton* TStatusStrip::AddButton(const QString& name, const QString& caption, QHBoxLayout* row)
{
    // The strip is the parent, so the strip's colours reach the button.
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setAutoRaise(true);
    (row ? row : Row)->addWidget(button);
    return button;
}
