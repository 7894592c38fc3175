#include "platform/SimVisualCardPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

QString TSimVisualCard::ToImageText() const
{
    QString text;
    for (int i = 0; i < 3; ++i)
        text += QStringLiteral("track%1=%2\n").arg(i + 1).arg(Tracks[i]);
    return text + QStringLiteral("surface=") + Surface + QLatin1Char('\n');
}

// Reads leniently: lines without '=' and unknown keys are skipped, missing keys leave their field
// empty, and the last of repeated keys wins. Empty text therefore gives a blank card.
TSimVisualCard TSimVisualCard::FromImageText(const QString& text)
{
    TSimVisualCard card;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Only the first '=' separates, so "track2=A=B" gives track 2 the text "A=B".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Trimming also removes a carriage return at the line end, but blanks around a track text
        // are lost on reloading.
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("surface"))
            card.Surface = value;
        for (int i = 0; i < 3; ++i)
            if (key == QStringLiteral("track%1").arg(i + 1))
                card.Tracks[i] = value;
    }
    return card;
}

TSimVisualCardPrinter& TSimVisualCardPrinter::Shared()
{
    static TSimVisualCardPrinter printer;
    return printer;
}

void TSimVisualCardPrinter::SetAttached(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_attached = on;
}

bool TSimVisualCardPrinter::Attached() const
{
    QMutexLocker lock(&m_mutex);
    return m_attached;
}

void TSimVisualCardPrinter::SetBusyMs(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_busyMs = ms;
}

int TSimVisualCardPrinter::BusyMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_busyMs;
}

bool TSimVisualCardPrinter::ReadTrack(int track, QString& text)
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    // Tracks count from 1 and the array from 0, so the range must be tested before track - 1 is
    // used.
    if (!m_card || track < 1 || track > 3)
        return false;
    text = m_card->Tracks[track - 1];
    return true;
}

bool TSimVisualCardPrinter::WriteTrack(int track, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    if (!m_card || track < 1 || track > 3)
        return false;
    m_card->Tracks[track - 1] = text;
    SaveToFileLocked();
    return true;
}

void TSimVisualCardPrinter::CardIn()
{
    QMutexLocker lock(&m_mutex);
    // The card stays where it is; only the slot or the card file decides whether one is present.
    ++m_cardIns;
}

void TSimVisualCardPrinter::CardOut()
{
    QMutexLocker lock(&m_mutex);
    ++m_cardOuts;
}

bool TSimVisualCardPrinter::Erase()
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    if (!m_card)
        return false;
    // Only the surface is erased; the magnetic tracks keep their texts.
    m_card->Surface.clear();
    m_card->Face = QImage();
    ++m_card->Erasures;
    SaveToFileLocked();
    const QString picture = FacePictureFileLocked();
    // Without this the picture would go on showing a face the card no longer has.
    if (!picture.isEmpty())
        QFile::remove(picture);
    return true;
}

QString TSimVisualCardPrinter::FacePictureFileLocked() const
{
    const QString card = m_image.Path();
    // Without a card file there is no place for a picture, and callers take the empty name as a
    // sign to skip it.
    if (card.isEmpty())
        return QString();
    const QFileInfo info(card);
    // Only the last suffix is replaced: SimVisualCard.txt gives SimVisualCard.png in the same
    // folder.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".png"));
}

QString TSimVisualCardPrinter::FacePictureFile() const
{
    QMutexLocker lock(&m_mutex);
    // Erase and PrintFace call the Locked form directly, since they hold the mutex already and
    // QMutex can't be locked twice by one thread.
    return FacePictureFileLocked();
}

bool TSimVisualCardPrinter::PrintFace(const QImage& face, const QStringList& lines, bool overPrint)
{
    QMutexLocker lock(&m_mutex);
    RefreshFromFileLocked();
    if (!m_attached || !m_card || face.isNull())
        return false;
    // A white card with the face over it (over the old face when printing on).
    const bool onOld = overPrint && m_card->Face.size() == face.size();
    // Printing on the old face needs equal sizes. With another size the picture starts white
    // again, even when overPrint is set.
    QImage surface = onOld ? m_card->Face : QImage(face.size(), QImage::Format_RGB32);
    if (!onOld)
        surface.fill(Qt::white);
    // The temporary painter ends with this statement, so the image is finished before it is stored
    // and saved.
    QPainter(&surface).drawImage(0, 0, face);
    m_card->Face = surface;
    QStringList text;
    if (overPrint && !m_card->Surface.isEmpty())
        text << m_card->Surface;
    // With "A" on the surface and lines B and C, printing over gives "A | B | C", otherwise "B |
    // C". This follows overPrint alone, not the picture sizes.
    m_card->Surface = (text + lines).join(QStringLiteral(" | "));
    ++m_facePrints;
    SaveToFileLocked();
    const QString picture = FacePictureFileLocked();
    if (!picture.isEmpty())
        surface.save(picture, "PNG");
    return true;
}

void TSimVisualCardPrinter::Clean()
{
    QMutexLocker lock(&m_mutex);
    ++m_cleanings;
}

int TSimVisualCardPrinter::CardIns() const
{
    QMutexLocker lock(&m_mutex);
    return m_cardIns;
}

int TSimVisualCardPrinter::CardOuts() const
{
    QMutexLocker lock(&m_mutex);
    return m_cardOuts;
}

int TSimVisualCardPrinter::Cleanings() const
{
    QMutexLocker lock(&m_mutex);
    return m_cleanings;
}

int TSimVisualCardPrinter::FacePrints() const
{
    QMutexLocker lock(&m_mutex);
    return m_facePrints;
}

std::shared_ptr<IVisualCardFacePrinter> CreateVisualCardFacePrinter(const QString& programFolder)
{
    TSimVisualCardPrinter& printer = TSimVisualCardPrinter::Shared();
    printer.SetCardImageFile(programFolder + TSimVisualCardPrinter::CardFileName());
    return std::make_shared<TSimVisualCardFacePrinter>(printer);
}
