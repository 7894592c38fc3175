/*
 * Puts a bold, word-wrapped text on a white panel at the end of a given layout and returns the
 * label, through which the caller can change the text later.
 */
#include "online/ui/WhiteHeaderPanel.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

QLabel* AddWhiteHeaderPanel(QBoxLayout* layout, QWidget* owner, const QString& text)
{
    auto* panel = new QFrame(owner);
    panel->setObjectName(QStringLiteral("pnlHeader"));
    // Without this the panel would not paint its own Window colour, and the white set below would
    // not show.
    panel->setAutoFillBackground(true);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 14, 16, 14);
    auto* label = new QLabel(text, panel);
    label->setObjectName(QStringLiteral("lblHeader"));
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    panelLayout->addWidget(label);
    layout->addWidget(panel);
    return label;
}
