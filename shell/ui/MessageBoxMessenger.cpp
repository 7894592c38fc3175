#include "shell/ui/MessageBoxMessenger.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>

namespace {

QMessageBox::Icon toIcon(IMessenger::Icon icon)
{
    switch (icon) {
    case IMessenger::Warning:
        return QMessageBox::Warning;
    case IMessenger::Critical:
        return QMessageBox::Critical;
    case IMessenger::Question:
        return QMessageBox::Question;
    case IMessenger::Information:
        break;
    }
    return QMessageBox::Information;
}

// The text with a zero-width break after every LongestRun characters of a
// run the line may not break in (a path, a value quoted from a file), so
// that the box wraps it instead of growing past the screen.
QString breakable(const QString& text)
{
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    QString out;
    out.reserve(text.size() + text.size() / MessageBoxMessenger::LongestRun);
    int run = 0;
    qsizetype from = 0;
    for (qsizetype to = characters.toNextBoundary(); to != -1; to = characters.toNextBoundary()) {
        lines.setPosition(from);
        if (lines.isAtBoundary()) {
            run = 0;
        } else if (run >= MessageBoxMessenger::LongestRun) {
            out += MessageBoxMessenger::BreakMark;
            run = 0;
        }
        out += QStringView(text).mid(from, to - from);
        ++run;
        from = to;
    }
    return out;
}

// Where a text may be cut: not inside a surrogate pair.
qsizetype cutPoint(const QString& text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at - 1 : at;
}

// The beginning and the end of a text, with a mark where the middle was left out.
QString shortened(const QString& text, qsizetype keep)
{
    const qsizetype head = cutPoint(text, keep * 2 / 3);
    const qsizetype tail = cutPoint(text, text.size() - (keep - keep * 2 / 3));
    return text.left(head) + QStringLiteral(" …… ") + text.mid(tail);
}

// The text as the box shows it: breakable, and shortened in the middle
// when even wrapped it would make the box taller than the screen.
QString shownText(const QString& text, const QFont& font, const QScreen* screen, bool* cut)
{
    // The box is as wide as half the screen, up to 500 pixels; the icon
    // and the margins take at most 120 of that. The title bar, the buttons
    // and the button for the whole text take at most 250 of the height.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int width = std::max(160, std::min(available.width() / 2, 500) - 120);
    const int height = std::max(100, available.height() - 250);
    const QFontMetrics metrics(font);
    const auto tall = [&](const QString& shown) {
        return metrics.boundingRect(QRect(0, 0, width, 1 << 24), Qt::TextWordWrap, shown).height() > height;
    };
    // A text of many screens is measured from its first pieces only.
    qsizetype keep = std::min<qsizetype>(text.size(), qsizetype(width) * height / 16);
    QString shown = breakable(keep < text.size() ? shortened(text, keep) : text);
    *cut = keep < text.size();
    while (tall(shown) && keep > 20) {
        keep = keep * 4 / 5;
        shown = breakable(shortened(text, keep));
        *cut = true;
    }
    return shown;
}

// A box of the program: at least the minimum width (the box sizes itself
// to its layout, so the width is held by a spacer across its columns), its
// text shown as it is (never read as markup) and wrapped inside the screen.
int execBox(QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons)
{
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(icon, title, QString(), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    bool cut = false;
    box.setText(
        shownText(text, box.font(), parent ? parent->screen() : QGuiApplication::primaryScreen(), &cut));
    // What was left out of the middle is there to read in full.
    if (cut)
        box.setDetailedText(text);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(MessageBoxMessenger::MinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    return box.exec();
}

} // namespace

void MessageBoxMessenger::showMessage(const QString& text, Icon icon)
{
    execBox(toIcon(icon), QStringLiteral("提示"), text, QMessageBox::Ok);
}

IMessenger::Button MessageBoxMessenger::ask(const QString& text, int buttons, Icon icon)
{
    return askTitled(QStringLiteral("提示"), text, buttons, icon);
}

IMessenger::Button MessageBoxMessenger::askTitled(const QString& title, const QString& text, int buttons,
                                                  Icon icon)
{
    QMessageBox::StandardButtons sb;
    if (buttons & Ok)
        sb |= QMessageBox::Ok;
    if (buttons & Cancel)
        sb |= QMessageBox::Cancel;
    if (buttons & Yes)
        sb |= QMessageBox::Yes;
    if (buttons & No)
        sb |= QMessageBox::No;
    switch (execBox(toIcon(icon), title, text, sb)) {
    case QMessageBox::Ok:
        return Ok;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        return Cancel;
    }
}
